/*
 * Runs a script of command-line steps against the program's windows without a user. run walks the
 * arguments, pairs each option with its value and hands it to step, which dispatches to a handler
 * that finds a named control in the current window and sets, clicks, fills or prints it. settle
 * runs between steps so that background work and queued events finish first. The state shared
 * across steps is the current window and its name, which only --window sets; answers queued with
 * --answer belong to the next step that acts on a window. Malformed or failing steps stop the run
 * with status 2, while leftover answers or a general-fault message logged during the run give
 * status 1.
 */
#include "batch.h"

#include "charts/chart.h"
#include "charts/sheet.h"
#include "common/backgroundrun.h"
#include "common/boundedread.h"
#include "common/format.h"
#include "common/messages.h"
#include "common/windows.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMap>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTextEdit>

#include <algorithm>
#include <cstdio>
#include <map>

namespace tarvena {

namespace {
// "GRID[ROW,COL]" with the grid named in either form.
bool parseCellReference(const QString &reference, QString &grid, int &row, int &column) {
  // Example: "Grid1 [ 3 , 2 ]" gives grid "Grid1", row 3 and column 2. Both indices are 1-based,
  // so a 0 is rejected by the return below, and a number too large for int also turns into 0
  // there.
  static const QRegularExpression re(R"(^\s*(.+?)\s*\[\s*(\d+)\s*,\s*(\d+)\s*\]\s*$)");
  const auto m = re.match(reference);
  if (!m.hasMatch()) return false;
  grid = m.captured(1);
  row = m.captured(2).toInt();
  column = m.captured(3).toInt();
  return row >= 1 && column >= 1;
}

// Steps that take a value, as the usage text lists them.
bool takesValue(const QString &option) {
  // Only these options consume the following argument; run handles --list before asking, and any
  // other "--" option is reported as unknown.
  static const QStringList steps = {"--window", "--set",       "--cell",   "--color",
                                    "--grid",   "--selection", "--select", "--answer",
                                    "--click",  "--dblclick",  "--print",  "--screenshot"};
  return steps.contains(option);
}

// What each window is, for --list.
QString windowRole(const QString &name) {
  // A name missing from the map yields an empty string, which list prints without a role column.
  static const QMap<QString, QString> roles = {
      {"Demarrage", "the launcher"},
      {"frmSplash", "the picture shown at start-up"},
      {"frmAbout", "the About box"},
      {"frmHelp", "the help pages"},
      {"frmBrowser", "the web site (a new one each time)"},
      {"frmconstants", "the physical constants"},
      {"frmRate", "the rate calculation"},
      {"frmRmat", "the R-matrix calculation"},
      {"frmRmatdata", "the experimental data of the R-matrix and potential calculations"},
      {"frmrmatmini", "the log of the R-matrix minimisation"},
      {"frmpot", "the potential calculation"},
      {"frmPlot1", "the data behind a plot of the potential calculation"},
      {"frmPlot2", "the wave functions, integrands and integrals of the potential calculation"},
      {"frmMain", "the compilation server's data"},
      {"frmFtp", "the list of the server's reactions"},
      {"frmconnect", "the connection to the compilation server"},
      {"frmImport", "the import dialog"},
      {"frmOptionRate", "the figure options"},
  };
  return roles.value(name);
}

// The kind of a control as the steps see it; empty for objects that are no control.
QString controlKind(const QObject *object) {
  // The order matters: check boxes and option buttons derive from QAbstractButton and so are
  // tested before it, leaving "button" for the rest. Chart is matched by class name, and an empty
  // result makes list skip the object.
  if (qobject_cast<const Sheet *>(object)) return "grid";
  if (qobject_cast<const QLineEdit *>(object)) return "text box";
  if (qobject_cast<const QTextEdit *>(object) || qobject_cast<const QPlainTextEdit *>(object))
    return "rich text box";
  if (qobject_cast<const QCheckBox *>(object)) return "check box";
  if (qobject_cast<const QRadioButton *>(object)) return "option button";
  if (qobject_cast<const QComboBox *>(object)) return "combo box";
  if (qobject_cast<const QListWidget *>(object)) return "list";
  if (qobject_cast<const QTabWidget *>(object)) return "tab control";
  if (qobject_cast<const QAbstractButton *>(object)) return "button";
  if (qobject_cast<const QAction *>(object)) return "menu item";
  if (qobject_cast<const QLabel *>(object)) return "label";
  if (object->inherits("tarvena::Chart")) return "chart";
  return {};
}

// "Text2_0" is shown as the program names it, "Text2(0)".
QString displayName(const QString &objectName) {
  // A name without a trailing underscore and digits, or one starting with a digit, is returned
  // unchanged.
  static const QRegularExpression re(R"(^([A-Za-z][A-Za-z0-9]*)_(\d+)$)");
  const auto m = re.match(objectName);
  return m.hasMatch() ? m.captured(1) + "(" + m.captured(2) + ")" : objectName;
}

// The steps that change or press something in a window and may so raise a dialog; the others
// (--window, --print, --screenshot, --list and --answer itself) raise none.
bool actsOnWindow(const QString &option) {
  // run drains the answer queue only after these steps, so an --answer before a passive step such
  // as --print stays queued for the next acting one.
  static const QStringList acting = {"--set",       "--cell",   "--color", "--grid",
                                     "--selection", "--select", "--click", "--dblclick"};
  return acting.contains(option);
}

// Example: "Grid1[2,3]=a=b" splits into "Grid1[2,3]" and "a=b", and "Text1=x=y" splits into
// "Text1" and "x=y". A blank left part fails, but an empty right part is accepted, so "Text1="
// clears a box.
bool splitAssignment(const QString &value, QString &left, QString &right) {
  // The control part never holds "=", the text may: split at the first one after a closing "]"
  // or at the first one.
  const int bracket = value.indexOf(']');
  const int eq = value.indexOf('=', bracket < 0 ? 0 : bracket);
  if (eq < 0) return false;
  left = value.left(eq);
  right = value.mid(eq + 1);
  return !left.trimmed().isEmpty();
}
} // namespace

// Only a reference is kept, so the stream must outlive the driver.
BatchDriver::BatchDriver(QTextStream &out) : out_(out) {}

QString BatchDriver::usage() {
  return "usage: tarvena-batch STEP...\n"
         "  --window NAME            make NAME the current window (loaded hidden on first use)\n"
         "  --set CONTROL=TEXT       text box, check box (0/1/2), option (1), combo (text or #N), "
         "tab index\n"
         "  --cell GRID[ROW,COL]=TEXT   --color GRID[ROW,COL]=N   --grid GRID=FILE\n"
         "  --selection GRID=R1:R2,C --select LIST=I,J,...|none\n"
         "  --answer TEXT            answer for a dialog of the next step that acts on a window:"
         "\n"
         "                           a file dialog (path or cancel), the import dialog (import "
         "or\n"
         "                           cancel), a question (yes, no or cancel), the REACLIB entry\n"
         "                           (Q;label;products or cancel); taken in order, each only by\n"
         "                           its kind of dialog; one left unused makes the run exit 1\n"
         "  --click CONTROL          --dblclick GRID[ROW,COL]\n"
         "  --print CONTROL          grid (tab-separated), box, label, list or combo; a menu "
         "array\n"
         "                           named without index (menupg) prints its captions\n"
         "  --screenshot FILE        shows the current window and saves a picture of it (PNG)\n"
         "  --list                   the windows; after --window, the controls of that window\n";
}

// Always returns false, so that handlers can end with return fail(...).
bool BatchDriver::fail(const QString &message) {
  std::fprintf(stderr, "tarvena-batch: %s\n", message.toUtf8().constData());
  return false;
}

void BatchDriver::settle() {
  // A step that started background work (a rate loop, a minimisation, a transfer) finishes
  // before the next one, its result written and its messages shown.
  BackgroundRun::waitAll();
  // Let queued work (continuations, deferred deletions) run before the next step.
  for (int i = 0; i < 3; ++i) {
    // Each round first deletes the objects scheduled with deleteLater and then runs the other
    // pending events. Work posted during one round is picked up by the next, which is why the loop
    // repeats.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
}

int BatchDriver::run(const QStringList &arguments) {
  // Only messages logged from here on are searched for the general fault, so messages from before
  // this run do not change its status.
  const qsizetype earlierMessages = Messages::log().size();
  QStringList unused;
  for (int i = 0; i < arguments.size(); ++i) {
    const QString option = arguments[i];
    // Status 2 stops the run at once, without the checks for leftover answers or faults below.
    if (!option.startsWith("--")) {
      fail("malformed step '" + option + "'");
      return 2;
    }
    // --list takes no value, so the index is not advanced.
    if (option == "--list") {
      list();
      settle();
      continue;
    }
    if (!takesValue(option)) {
      fail("unknown step '" + option + "'");
      return 2;
    }
    if (i + 1 >= arguments.size()) {
      fail("the step " + option + " needs a value");
      return 2;
    }
    // The pre-increment consumes the value, so the next iteration starts at the following option.
    const QString value = arguments[++i];
    if (!step(option, value)) return 2;
    settle();
    // Answers belong to the next step that acts on a window; what it left unused is dropped,
    // so that it can never answer a later, unrelated dialog.
    if (actsOnWindow(option))
      for (const QString &answer : Messages::drainAnswers())
        unused << "'" + answer + "' (given for " + option + " " + value + ")";
  }
  // Catches answers that no acting step followed, such as a trailing "--answer yes".
  for (const QString &answer : Messages::drainAnswers())
    unused << "'" + answer + "' (given after the last step)";
  out_.flush();
  int status = 0;
  // Leftover answers set status 1, but the fault check still runs and can only confirm that
  // status.
  if (!unused.isEmpty()) {
    fail("answers left unused: " + unused.join(", "));
    status = 1;
  }
  // A calculation that ended in the general fault ran, but its result cannot be used: scripts
  // must be able to tell that from a clean run. The message may carry the failure's reason on a
  // second line.
  const QString generalFault = QString::fromUtf8(kGeneralFault);
  const QStringList messages = Messages::log().mid(earlierMessages);
  if (std::any_of(messages.begin(), messages.end(), [&generalFault](const QString &message) {
        // Only the first line is compared, because a fault message may carry its reason on a
        // second line.
        return message.section('\n', 0, 0) == generalFault;
      })) {
    fail("a calculation ended in a fault (\"" + QString::fromUtf8(kGeneralFault) + "\")");
    status = 1;
  }
  return status;
}

bool BatchDriver::step(const QString &option, const QString &value) {
  if (option == "--window") {
    // The registry check comes first so that an unknown name and a load that returns nothing give
    // different messages.
    if (!WindowRegistry::isRegistered(value)) return fail("unknown window '" + value + "'");
    current_ = WindowRegistry::load(value);
    currentName_ = value;
    return current_ ? true : fail("window '" + value + "' could not be loaded");
  }
  if (option == "--answer") {
    Messages::queueAnswer(value);
    return true;
  }
  if (!current_ && option != "--answer") {
    // A window closed by an earlier step is gone; so is a step without a window.
    return fail("no current window for " + option + " (use --window NAME first)");
  }
  QString left, right;
  if (option == "--set") {
    if (!splitAssignment(value, left, right)) return fail("malformed --set '" + value + "'");
    return setControl(left, right);
  }
  // --cell and --color share one parser and differ only in the flag that chooses text or font
  // colour.
  if (option == "--cell") return setCell(value, false);
  if (option == "--color") return setCell(value, true);
  if (option == "--grid") {
    if (!splitAssignment(value, left, right)) return fail("malformed --grid '" + value + "'");
    return fillGrid(left, right);
  }
  if (option == "--selection") {
    if (!splitAssignment(value, left, right)) return fail("malformed --selection '" + value + "'");
    return setSelection(left, right);
  }
  if (option == "--select") {
    if (!splitAssignment(value, left, right)) return fail("malformed --select '" + value + "'");
    return selectItems(left, right);
  }
  if (option == "--click") return click(value);
  if (option == "--dblclick") return doubleClick(value);
  if (option == "--print") return print(value);
  if (option == "--screenshot") return screenshot(value);
  // Reached only if takesValue admits an option that none of the branches above dispatches.
  return fail("unknown step '" + option + "'");
}

void BatchDriver::list() {
  // Without a current window this prints the registered names, each with its role when windowRole
  // knows one.
  if (!current_) {
    for (const QString &name : WindowRegistry::registeredNames()) {
      const QString role = windowRole(name);
      out_ << name << (role.isEmpty() ? QString() : "\t" + role) << '\n';
    }
    out_.flush();
    return;
  }
  QStringList seen;
  for (QObject *object : current_->findChildren<QObject *>()) {
    const QString name = object->objectName();
    // Qt's internal "qt_" children and repeated names are skipped, so the first object found under
    // a name is the one listed. Objects that controlKind does not recognise are left out as well.
    if (name.isEmpty() || name.startsWith("qt_") || seen.contains(name)) continue;
    const QString kind = controlKind(object);
    if (kind.isEmpty()) continue;
    seen << name;
    out_ << displayName(name) << '\t' << kind << '\n';
  }
  out_.flush();
}

QObject *BatchDriver::findControl(const QString &name) const {
  if (!current_) return nullptr;
  // The window itself also matches its own name, so printing it falls through to the QWidget
  // branch and prints its title.
  const QString objectName = controlObjectName(name);
  if (current_->objectName() == objectName) return current_;
  return current_->findChild<QObject *>(objectName);
}

bool BatchDriver::setControl(const QString &name, const QString &text) {
  QObject *object = findControl(name);
  if (!object) return fail("unknown control '" + name + "' in " + currentName_);
  if (auto *line = qobject_cast<QLineEdit *>(object)) {
    line->setText(text);
    // setText does not emit editingFinished, so the signal is emitted here to run the handlers a
    // user's edit would run.
    emit line->editingFinished();
  } else if (auto *edit = qobject_cast<QTextEdit *>(object)) {
    edit->setPlainText(text);
  } else if (auto *plain = qobject_cast<QPlainTextEdit *>(object)) {
    plain->setPlainText(text);
  } else if (auto *check = qobject_cast<QCheckBox *>(object)) {
    // A value that is not a number reads as 0, meaning unchecked. The box is clicked only when its
    // state differs, so its clicked handlers run as for a user and a box already in the right
    // state is left alone.
    const int v = text.trimmed().toInt();
    if (v == 2) {
      check->setTristate(true);
      check->setCheckState(Qt::PartiallyChecked);
    } else if (check->isChecked() != (v == 1)) {
      check->click();
    }
  } else if (auto *radio = qobject_cast<QRadioButton *>(object)) {
    // "1" clicks the button, which checks it and runs its handlers; any other value unchecks it
    // without a click.
    if (text.trimmed() == "1")
      radio->click();
    else
      radio->setChecked(false);
  } else if (auto *combo = qobject_cast<QComboBox *>(object)) {
    int index = -1;
    // "#2" selects index 2; any other text must match an item exactly.
    if (text.startsWith('#'))
      index = text.mid(1).toInt();
    else
      index = combo->findText(text);
    if (index < 0 || index >= combo->count()) return fail("no item '" + text + "' in " + name);
    combo->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which is the user-interaction signal, so it is
    // emitted here for the window's handlers.
    emit combo->activated(index);
  } else if (auto *tabs = qobject_cast<QTabWidget *>(object)) {
    // Tab indices are 0-based, while grid rows and columns are 1-based.
    const int index = text.trimmed().toInt();
    if (index < 0 || index >= tabs->count()) return fail("no tab " + text + " in " + name);
    tabs->setCurrentIndex(index);
  } else if (auto *label = qobject_cast<QLabel *>(object)) {
    label->setText(text);
  } else {
    return fail("control '" + name + "' cannot be set");
  }
  return true;
}

bool BatchDriver::setCell(const QString &value, bool colour) {
  QString left, right, grid;
  int row = 0, column = 0;
  if (!splitAssignment(value, left, right) || !parseCellReference(left, grid, row, column))
    return fail("malformed cell step '" + value + "'");
  auto *sheet = qobject_cast<Sheet *>(findControl(grid));
  if (!sheet) return fail("unknown grid '" + grid + "' in " + currentName_);
  // The colour value is trimmed and read as an integer, while cell text is written untrimmed, so
  // its spaces are kept.
  if (colour)
    sheet->setFontColor(row, column, right.trimmed().toInt());
  else
    sheet->setText(row, column, right);
  return true;
}

bool BatchDriver::fillGrid(const QString &gridName, const QString &file) {
  auto *sheet = qobject_cast<Sheet *>(findControl(gridName));
  if (!sheet) return fail("unknown grid '" + gridName + "' in " + currentName_);
  const BoundedRead in = readFileBounded(QFile::encodeName(file).toStdString());
  if (!in.ok())
    return fail("cannot read " + file + " (" + QString::fromLocal8Bit(in.reason.c_str()) + ")");
  const QStringList lines =
      QString::fromUtf8(in.bytes.data(), qsizetype(in.bytes.size())).split('\n');
  // Every line, blank or not, advances the row, so line k of the file fills row k. A trailing
  // newline yields a last empty line that writes nothing.
  int row = 0;
  for (QString line : lines) {
    if (line.endsWith('\r')) line.chop(1);
    ++row;
    // Any tab on a line makes it tab-separated; otherwise runs of spaces separate the fields.
    // Empty fields leave their cells as they were, so "1\t\t3" fills columns 1 and 3 only.
    const QStringList fields =
        line.contains('\t') ? line.split('\t') : line.split(' ', Qt::SkipEmptyParts);
    for (int c = 0; c < fields.size(); ++c)
      if (!fields[c].trimmed().isEmpty()) sheet->setText(row, c + 1, fields[c].trimmed());
  }
  return true;
}

bool BatchDriver::setSelection(const QString &gridName, const QString &range) {
  auto *sheet = qobject_cast<Sheet *>(findControl(gridName));
  if (!sheet) return fail("unknown grid '" + gridName + "' in " + currentName_);
  static const QRegularExpression re(R"(^\s*(\d+)\s*:\s*(\d+)\s*,\s*(\d+)\s*$)");
  const auto m = re.match(range);
  if (!m.hasMatch()) return fail("malformed selection '" + range + "' (R1:R2,C)");
  // Example: "2:5,3" passes 2, 5 and 3 to the sheet as given.
  sheet->setCurrentSelection(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  return true;
}

bool BatchDriver::selectItems(const QString &listName, const QString &indices) {
  auto *list = qobject_cast<QListWidget *>(findControl(listName));
  if (!list) return fail("unknown list '" + listName + "' in " + currentName_);
  // The list is cleared first, so that exactly the given items end up selected; "none" leaves it
  // empty.
  list->clearSelection();
  if (indices.trimmed() == "none") return true;
  for (const QString &token : indices.split(',', Qt::SkipEmptyParts)) {
    bool ok = false;
    const int index = token.trimmed().toInt(&ok);
    // Indices are 0-based. A bad token fails the step after the earlier tokens have already been
    // selected.
    if (!ok || index < 0 || index >= list->count())
      return fail("no item " + token + " in " + listName);
    list->item(index)->setSelected(true);
  }
  return true;
}

bool BatchDriver::click(const QString &name) {
  QObject *object = findControl(name);
  if (!object) return fail("unknown control '" + name + "' in " + currentName_);
  // Check boxes and option buttons also land here, so clicking them toggles their state.
  if (auto *button = qobject_cast<QAbstractButton *>(object)) {
    button->click();
  } else if (auto *action = qobject_cast<QAction *>(object)) {
    action->trigger();
  } else {
    return fail("control '" + name + "' cannot be clicked");
  }
  return true;
}

bool BatchDriver::doubleClick(const QString &reference) {
  QString grid;
  int row = 0, column = 0;
  if (!parseCellReference(reference, grid, row, column))
    return fail("malformed --dblclick '" + reference + "'");
  auto *sheet = qobject_cast<Sheet *>(findControl(grid));
  if (!sheet) return fail("unknown grid '" + grid + "' in " + currentName_);
  // The step is 1-based while the sheet's current cell and signal use 0-based indices, so
  // GRID[1,1] becomes (0,0).
  sheet->setCurrentCell(row - 1, column - 1);
  emit sheet->cellDoubleClicked(row - 1, column - 1);
  return true;
}

bool BatchDriver::screenshot(const QString &file) {
  // Shows the current window as a user sees it and saves a picture of it.
  current_->show();
  current_->raise();
  settle();
  const QPixmap picture = current_->grab();
  if (picture.isNull() || !picture.save(file)) return fail("cannot write the picture " + file);
  return true;
}

bool BatchDriver::print(const QString &name) {
  QObject *object = findControl(name);
  // This fallback runs only when no control has the exact name. For "menupg" it gathers
  // "menupg_0", "menupg_12" and so on.
  if (!object && current_) {
    // A menu control array named without an index: the captions of its shown elements, one a
    // line, in the order of their indices.
    const QRegularExpression element("^" + QRegularExpression::escape(name) + "_(\\d+)$");
    // The ordered map sorts the indices numerically, so 2 comes before 10. A submenu with the same
    // index as an action replaces that action.
    std::map<int, QAction *> elements; // items, or the items that open submenus
    for (QAction *action : current_->findChildren<QAction *>(element))
      elements[element.match(action->objectName()).captured(1).toInt()] = action;
    for (QMenu *menu : current_->findChildren<QMenu *>(element))
      elements[element.match(menu->objectName()).captured(1).toInt()] = menu->menuAction();
    if (!elements.empty()) {
      for (const auto &[index, action] : elements)
        if (action->isVisible()) out_ << action->text() << '\n';
      out_.flush();
      return true;
    }
  }
  if (!object) return fail("unknown control '" + name + "' in " + currentName_);
  if (auto *sheet = qobject_cast<Sheet *>(object)) {
    // Rows and columns are 1-based up to the used extent; empty cells still give their
    // tab-separated field, so every line has the same number of columns.
    const int rows = sheet->usedRows(), columns = sheet->usedColumns();
    for (int r = 1; r <= rows; ++r) {
      QStringList cells;
      for (int c = 1; c <= columns; ++c) cells << sheet->text(r, c);
      out_ << cells.join('\t') << '\n';
    }
  } else if (auto *chart = qobject_cast<Chart *>(object)) {
    // One line per drawn point: series name, x, y and, when the series has them, the error.
    for (int k = 0; k < chart->seriesCount(); ++k) {
      const QVector<double> x = chart->seriesX(k), y = chart->seriesY(k);
      const QVector<double> e = chart->seriesErrors(k);
      auto number = [](double v) {
        // The shortest representation that reads back as the same double.
        return QString::number(v, 'g', QLocale::FloatingPointShortest);
      };
      for (qsizetype i = 0; i < x.size(); ++i) {
        out_ << chart->seriesName(k) << '\t' << number(x[i]) << '\t' << number(y[i]);
        if (chart->seriesHasErrorBars(k)) out_ << '\t' << number(e[i]);
        out_ << '\n';
      }
    }
  } else if (auto *line = qobject_cast<QLineEdit *>(object)) {
    out_ << line->text() << '\n';
  } else if (auto *edit = qobject_cast<QTextEdit *>(object)) {
    out_ << edit->toPlainText() << '\n';
  } else if (auto *plain = qobject_cast<QPlainTextEdit *>(object)) {
    out_ << plain->toPlainText() << '\n';
  } else if (auto *label = qobject_cast<QLabel *>(object)) {
    out_ << label->text() << '\n';
  } else if (auto *list = qobject_cast<QListWidget *>(object)) {
    // Selected items are marked with a leading "*".
    for (int i = 0; i < list->count(); ++i)
      out_ << (list->item(i)->isSelected() ? "*" : "") << list->item(i)->text() << '\n';
  } else if (auto *combo = qobject_cast<QComboBox *>(object)) {
    // Prints every item of the combo box, not only the current one.
    for (int i = 0; i < combo->count(); ++i) out_ << combo->itemText(i) << '\n';
  } else if (auto *check = qobject_cast<QCheckBox *>(object)) {
    // Uses the same 0/1/2 coding that --set accepts, so a printed value can be fed back.
    out_ << static_cast<int>(check->checkState() == Qt::Checked            ? 1
                             : check->checkState() == Qt::PartiallyChecked ? 2
                                                                           : 0)
         << '\n';
  } else if (auto *radio = qobject_cast<QRadioButton *>(object)) {
    out_ << (radio->isChecked() ? 1 : 0) << '\n';
  } else if (auto *button = qobject_cast<QAbstractButton *>(object)) {
    out_ << button->text() << '\n';
  } else if (auto *action = qobject_cast<QAction *>(object)) {
    out_ << action->text() << '\n';
  } else if (auto *widget = qobject_cast<QWidget *>(object)) {
    // Catches any other widget, including the current window named by its own name.
    out_ << widget->windowTitle() << '\n';
  } else {
    return fail("control '" + name + "' cannot be printed");
  }
  out_.flush();
  return true;
}

} // namespace tarvena
