// Work must never be lost in the rate window: a cancelled or refused import changes nothing, the
// unsaved changes are offered for saving before they would go, a failed save keeps the old file,
// a document brings back its fits and switched-off points and recomputes to the grid it holds, and
// a number too large for a double never gets into a grid.
#include "charts/chart.h"
#include "charts/sheet.h"
#include "common/backgroundrun.h"
#include "common/checkedwrite.h"
#include "common/format.h"
#include "common/messages.h"
#include "common/windows.h"
#include "rate/ui/frmrate.h"
#include "reaction/compilations.h"
#include "support/headless_windows.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace tarvena;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os) {
  *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList &list, std::ostream *os) {
  *os << '{' << list.join("; ").toStdString() << '}';
}
QT_END_NAMESPACE

namespace {

QString example(const QString &name) {
  return QString(TARVENA_SOURCE_DIR) + "/data/examples/" + name;
}

QByteArray readBytes(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

// The cells of a grid as "row,column=text", in order.
QStringList gridCells(const Sheet *sheet) {
  QStringList cells;
  for (int r = 1; r <= sheet->usedRows(); ++r)
    for (int c = 1; c <= sheet->usedColumns(); ++c)
      if (!sheet->text(r, c).isEmpty())
        cells << QString("%1,%2=%3").arg(r).arg(c).arg(sheet->text(r, c));
  return cells;
}

class RateWorkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tarvena::testing::startHeadlessWindows();
    registerRateWindow();
    window = qobject_cast<FrmRate *>(WindowRegistry::load("frmRate"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(dir.isValid());
  }
  void TearDown() override {
    setInjectedWriteFault(std::nullopt);
    WindowRegistry::reset();
  }

  template <class T>
  T *ctl(const QString &name) const {
    T *c = control<T>(window, name);
    EXPECT_NE(c, nullptr) << name.toStdString();
    return c;
  }
  Sheet *sheet(const QString &name) const { return ctl<Sheet>(name); }
  void trigger(const QString &name) { ctl<QAction>(name)->trigger(); }
  void click(const QString &name) {
    ctl<QAbstractButton>(name)->click();
    BackgroundRun::waitAll(); // a rate is computed off the interface thread
  }

  // A window with work in it: a reaction, three points, an order-1 fit chosen for the rate.
  void makeWork() {
    const QStringList record = {"1", "1", "12", "6", "1", "0"};
    for (int i = 0; i < 6; ++i) ctl<QLineEdit>(QString("Text2(%1)").arg(i))->setText(record[i]);
    Sheet *grid = sheet("Spreadsheet1(0)");
    const QList<QStringList> points = {
        {"0.1", "1.5", "0.1"}, {"0.2", "1.4", "0.1"}, {"0.3", "1.2", "0.1"}};
    for (int i = 0; i < points.size(); ++i)
      for (int c = 0; c < 3; ++c) grid->setText(i + 2, c + 1, points[i][c]);
    grid->setText(2, 4, "ref");
    ctl<QLineEdit>("Text1")->setText("1");
    click("Command2");
    ctl<QComboBox>("Combo1")->setCurrentIndex(1);
  }

  // What the user would call the work: the reaction, the grids, the fits and their formulas.
  QStringList work() const {
    QStringList s;
    for (int i = 0; i < 6; ++i)
      s << control<QLineEdit>(window, QString("Text2(%1)").arg(i))->text();
    for (const char *grid : {"Spreadsheet1(0)", "Spreadsheet1(1)", "Spreadsheet3"})
      s << gridCells(control<Sheet>(window, grid));
    const auto *combo = control<QComboBox>(window, "Combo1");
    s << QString("combo %1 of %2").arg(combo->currentIndex()).arg(combo->count());
    s << QString("fits %1").arg(window->fits().count());
    s << control<QTextEdit>(window, "RichTextBox1")->toPlainText();
    return s;
  }

  QString title() const { return window->windowTitle(); }

  FrmRate *window = nullptr;
  QTemporaryDir dir;
};

const QString kTitle = "Tarvena 1.0 - Rate Calculation - ";

// Every way an import can end without going through leaves the window as it was.
TEST_F(RateWorkTest, ACancelledOrRefusedImportChangesNothing) {
  makeWork();
  const QStringList before = work();
  const QString document = dir.filePath("a document.ttp");
  writeBytes(document, "\"1\",#TRUE#\r\n\"1\",#TRUE#\r\n");
  const QString binary = dir.filePath("binary.dat");
  writeBytes(binary, QByteArray("\x00\x01\x02\xff\xfe", 5));
  struct Case {
    const char *name;
    QStringList answers; // the question first, then the dialogs
    const char *message; // part of the refusal, or nothing
  };
  const std::vector<Case> cases = {
      {"Cancel at Save changes?", {"cancel"}, nullptr},
      {"file dialog cancelled", {"no", "cancel"}, nullptr},
      {"import dialog cancelled", {"no", example("c12pg_rolfs1974.dat"), "cancel"}, nullptr},
      {"a document file", {"no", document, "import"}, "six numbers"},
      {"a binary file", {"no", binary}, "not a text file"},
  };
  for (const int index : {0, 1})
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.name) + (index ? " (resonances)" : " (S-factors)"));
      Messages::clearLog();
      for (const QString &answer : c.answers) Messages::queueAnswer(answer);
      trigger(QString("mnuFileImport(%1)").arg(index));
      Messages::drainAnswers();
      EXPECT_EQ(work(), before);
      EXPECT_EQ(title(), kTitle + "document1.ttp *");
      if (c.message) {
        ASSERT_EQ(Messages::log().size(), 1);
        EXPECT_TRUE(Messages::log().front().contains(c.message))
            << Messages::log().front().toStdString();
      } else {
        EXPECT_TRUE(Messages::log().isEmpty()) << Messages::log().join("; ").toStdString();
      }
    }
}

TEST_F(RateWorkTest, AnImportThatGoesThroughReplacesTheWork) {
  makeWork();
  Messages::queueAnswer("no");
  Messages::queueAnswer(example("c12pg_rolfs1974.dat"));
  Messages::queueAnswer("import");
  trigger("mnuFileImport(0)");
  EXPECT_EQ(Messages::questionLog(), QStringList{"Save changes?"});
  EXPECT_EQ(ctl<QLineEdit>("Text2(2)")->text(), "12");
  EXPECT_EQ(sheet("Spreadsheet1(0)")->text(2, 4), "Rolfs74_0deg");
  EXPECT_EQ(window->fits().count(), 0);
  EXPECT_EQ(ctl<QComboBox>("Combo1")->count(), 1);
  EXPECT_EQ(title(), kTitle + "document1.ttp *");
}

// New, Open, an import, closing by the frame and Quit ask before unsaved work would go.
TEST_F(RateWorkTest, UnsavedChangesAreOfferedForSavingBeforeTheyGo) {
  const QString saved = dir.filePath("work.ttp");
  const auto quit = [] { WindowRegistry::closeAllWindows(); };
  const auto close = [this] { window->close(); };
  const auto menu = [this](const char *name) { return [this, name] { trigger(name); }; };
  struct Action {
    const char *name;
    std::function<void()> run;
    QStringList dialogsAfterNo; // answers the action's own dialogs take after "No"
  };
  const std::vector<Action> actions = {
      {"New rate...", menu("mnuFileNew"), {}},
      {"Open...", menu("mnuFileOpen"), {example("n14pg_rate.ttp")}},
      {"Import", menu("mnuFileImport(0)"), {example("c12pg_rolfs1974.dat"), "import"}},
      {"close by the frame", close, {}},
      {"Quit", quit, {}},
  };
  for (const Action &action : actions) {
    SCOPED_TRACE(action.name);
    window->show();
    makeWork();
    const QStringList before = work();
    EXPECT_EQ(title(), kTitle + "document1.ttp *");

    // Cancel: nothing happens.
    Messages::clearLog();
    Messages::queueAnswer("cancel");
    action.run();
    ASSERT_EQ(WindowRegistry::loaded("frmRate"), window) << "the window is still loaded";
    EXPECT_EQ(Messages::questionLog(), QStringList{"Save changes?"});
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(work(), before);

    // Yes: the document is saved under a chosen name before the action goes on.
    QFile::remove(saved);
    Messages::queueAnswer("yes");
    Messages::queueAnswer(saved);
    for (const QString &answer : action.dialogsAfterNo) Messages::queueAnswer(answer);
    action.run();
    Messages::drainAnswers();
    EXPECT_TRUE(QFile::exists(saved));
    if (WindowRegistry::loaded("frmRate") != window) {
      // Closed: reopened, the window holds a new document and the saved file holds the work.
      window = qobject_cast<FrmRate *>(WindowRegistry::load("frmRate"));
      EXPECT_EQ(title(), kTitle + "document1.ttp");
      Messages::queueAnswer(saved);
      trigger("mnuFileOpen");
      EXPECT_EQ(work(), before);
      continue;
    }
    // Saved; an import then brings in new, unsaved data.
    EXPECT_EQ(title().endsWith("*"), QString(action.name) == "Import") << title().toStdString();

    // No: the action goes on without saving.
    makeWork();
    QFile::remove(saved);
    Messages::queueAnswer("no");
    for (const QString &answer : action.dialogsAfterNo) Messages::queueAnswer(answer);
    action.run();
    Messages::drainAnswers();
    EXPECT_FALSE(QFile::exists(saved));
    EXPECT_NE(work(), before);
    // Leave the window without unsaved changes for the next action.
    Messages::queueAnswer("no");
    trigger("mnuFileNew");
  }
}

TEST_F(RateWorkTest, TheTitleMarksUnsavedChangesUntilTheyAreSaved) {
  EXPECT_EQ(title(), kTitle + "document1.ttp");
  ctl<QLineEdit>("Text2(0)")->setText("4");
  EXPECT_EQ(title(), kTitle + "document1.ttp *");
  const QString path = dir.filePath("marked.ttp");
  Messages::queueAnswer(path);
  trigger("mnuFileSave"); // a new document asks for its name
  EXPECT_EQ(title(), kTitle + path);
  sheet("Spreadsheet1(0)")->setCurrentSelection(2, 2, 1);
  sheet("Spreadsheet1(0)")->setText(2, 1, "0.1");
  trigger("mnuFileSave");
  EXPECT_EQ(title(), kTitle + path);
  trigger("mnuload(3)"); // a point switched off is a change too
  EXPECT_EQ(title(), kTitle + path + " *");
  // Nothing is asked when there is nothing to lose.
  trigger("mnuFileSave");
  Messages::clearLog();
  trigger("mnuFileNew");
  EXPECT_TRUE(Messages::questionLog().isEmpty());
}

// A full disk or a file-size limit: the old document and the old data file stay whole, the
// message gives the reason, and the window still holds its unsaved changes.
TEST_F(RateWorkTest, AFailedSaveKeepsTheOldFilesAndTheChanges) {
  makeWork();
  const QString document = dir.filePath("old.ttp");
  const QString data = dir.filePath("old.nr");
  writeBytes(document, "old document");
  writeBytes(data, "old data");
  for (const int error : {ENOSPC, EFBIG}) {
    SCOPED_TRACE(std::strerror(error));
    Messages::clearLog();
    setInjectedWriteFault(InjectedWriteFault{10, error});
    Messages::queueAnswer(document);
    trigger("mnuFileSaveAs");
    Messages::queueAnswer(data);
    trigger("mnuload(4)");
    setInjectedWriteFault(std::nullopt);
    EXPECT_EQ(readBytes(document), "old document");
    EXPECT_EQ(readBytes(data), "old data");
    EXPECT_EQ(title(), kTitle + "document1.ttp *");
    ASSERT_EQ(Messages::log().size(), 2);
    EXPECT_TRUE(Messages::log()[0].contains(document));
    EXPECT_TRUE(Messages::log()[1].contains(data));
    for (const QString &m : Messages::log())
      EXPECT_TRUE(m.contains(QString::fromLocal8Bit(std::strerror(error)))) << m.toStdString();
  }
}

// The fits (order, log flag, coefficients), the chosen fit and the red points come back exactly.
TEST_F(RateWorkTest, FitsAndSwitchedOffPointsComeBackWithTheDocument) {
  makeWork();
  ctl<QCheckBox>("Check1")->setChecked(true); // a second fit, of log(S)
  ctl<QLineEdit>("Text1")->setText("2");
  click("Command2");
  ASSERT_EQ(window->fits().count(), 2);
  ctl<QComboBox>("Combo1")->setCurrentIndex(2);
  sheet("Spreadsheet1(0)")->setFontColor(3, 1, 255);
  const FitRegistry fits = window->fits();
  const QString path = dir.filePath("fits.ttp");
  Messages::queueAnswer(path);
  trigger("mnuFileSaveAs");
  trigger("mnuFileNew");
  ASSERT_EQ(window->fits().count(), 0);
  ASSERT_EQ(sheet("Spreadsheet1(0)")->fontColor(3, 1), 0);

  Messages::queueAnswer(path);
  trigger("mnuFileOpen");
  // A record of mass numbers opens unchanged with its notice; nothing else is said.
  for (const QString &message : Messages::log())
    EXPECT_TRUE(message.startsWith("mass numbers in place of atomic masses")) << message.toStdString();
  ASSERT_EQ(window->fits().count(), 2);
  for (int f = 1; f <= 2; ++f) {
    EXPECT_EQ(window->fits().fit(f)->order, fits.fit(f)->order);
    EXPECT_EQ(window->fits().fit(f)->logS, fits.fit(f)->logS);
    EXPECT_EQ(window->fits().fit(f)->coef, fits.fit(f)->coef) << "full precision";
  }
  EXPECT_EQ(ctl<QComboBox>("Combo1")->currentIndex(), 2);
  EXPECT_EQ(ctl<QComboBox>("Combo1")->itemText(2), "Fit 2");
  EXPECT_EQ(sheet("Spreadsheet1(0)")->fontColor(3, 1), 255);
  EXPECT_EQ(sheet("Spreadsheet1(0)")->fontColor(2, 1), 0);
  EXPECT_EQ(title(), kTitle + path);
}

TEST_F(RateWorkTest, DamagedSectionsAreRefusedAndChangeNothing) {
  makeWork();
  const QString path = dir.filePath("sections.ttp");
  Messages::queueAnswer(path);
  trigger("mnuFileSaveAs");
  const QByteArray good = readBytes(path);
  const int sections = good.indexOf("\"switched off\"");
  ASSERT_GT(sections, 0);
  const QByteArray positional = good.left(sections);
  const std::vector<std::pair<const char *, QByteArray>> cases = {
      {"chosen fit beyond the fits", "\"fits\",2\r\n3\r\n2,#FALSE#,1,2\r\n"},
      {"no coefficient", "\"fits\",2\r\n1\r\n0,#FALSE#\r\n"},
      {"coefficients fewer than the order", "\"fits\",2\r\n1\r\n3,#FALSE#,1,2\r\n"},
      {"a coefficient that is text", "\"fits\",2\r\n1\r\n2,#FALSE#,1,\"x\"\r\n"},
      {"a coefficient 1e400", "\"fits\",2\r\n1\r\n2,#FALSE#,1,1e400\r\n"},
      {"eleven fits", "\"fits\",12\r\n0\r\n" + QByteArray("1,#FALSE#,1\r\n").repeated(11)},
      {"a point in row 0", "\"switched off\",1\r\n0,1,255\r\n"},
      {"a point in row 2147483647", "\"switched off\",1\r\n2147483647,1,255\r\n"},
      {"a section longer than the file", "\"switched off\",3\r\n2,1,255\r\n"},
      {"a section head without its count", "\"fits\"\r\n"},
  };
  for (const auto &[name, tail] : cases) {
    SCOPED_TRACE(name);
    writeBytes(dir.filePath("bad.ttp"), positional + tail);
    const QStringList before = work();
    const QString titleBefore = title();
    Messages::clearLog();
    Messages::queueAnswer(dir.filePath("bad.ttp")); // saved: no question is asked
    trigger("mnuFileOpen");
    EXPECT_EQ(work(), before);
    EXPECT_EQ(title(), titleBefore);
    ASSERT_EQ(Messages::log().size(), 1);
    EXPECT_TRUE(Messages::log().front().contains("Nothing was changed"));
  }
  // A document of the positional records alone (as written before the sections) opens, with no fit.
  writeBytes(dir.filePath("older.ttp"), positional);
  Messages::clearLog();
  Messages::queueAnswer(dir.filePath("older.ttp"));
  trigger("mnuFileOpen");
  // A record of mass numbers opens unchanged with its notice; nothing else is said.
  for (const QString &message : Messages::log())
    EXPECT_TRUE(message.startsWith("mass numbers in place of atomic masses")) << message.toStdString();
  EXPECT_EQ(window->fits().count(), 0);
  EXPECT_EQ(ctl<QLineEdit>("Text2(2)")->text(), "12");
}

// The shipped example reopened computes the grid it was saved with: its fit and its red points
// travel with it. The reference is the grid stored in the document itself.
TEST_F(RateWorkTest, TheShippedExampleRecomputesToItsSavedGrid) {
  // The example compares with both compilations, which the launcher loads.
  ASSERT_EQ(LoadCompilationLists(TARVENA_SOURCE_DIR "/data", compilationLists()), "");
  Messages::queueAnswer(example("n14pg_rate.ttp"));
  trigger("mnuFileOpen");
  ASSERT_TRUE(Messages::log().isEmpty()) << Messages::log().join("; ").toStdString();
  const QStringList saved = gridCells(sheet("Spreadsheet3"));
  ASSERT_GT(saved.size(), 60 * 5) << "the example holds a computed grid";
  ASSERT_EQ(ctl<QComboBox>("Combo1")->currentText(), "Fit 2");
  // The README's fits: S(E) = 1.938E-03 - 9.545E-05 E MeV b and the chosen refit of the points
  // switched on, S(E) = 1.318E-03 + 4.573E-03 E MeV b, which keeps its covariance.
  ASSERT_EQ(window->fits().count(), 2);
  EXPECT_NEAR(window->fits().fit(1)->coef[0], 1.938e-3, 0.0005e-3);
  EXPECT_NEAR(window->fits().fit(1)->coef[1], -9.545e-5, 0.0005e-5);
  EXPECT_NEAR(window->fits().fit(2)->coef[0], 1.318e-3, 0.0005e-3);
  EXPECT_NEAR(window->fits().fit(2)->coef[1], 4.573e-3, 0.0005e-3);
  EXPECT_EQ(window->fits().fit(2)->covariance.size(), 4u);
  // The points from 0.19 MeV up are switched off.
  const Sheet *data = sheet("Spreadsheet1(0)");
  int red = 0;
  for (int r = 2; !data->text(r, 1).isEmpty(); ++r) {
    EXPECT_EQ(data->fontColor(r, 1) != 0, data->value(r, 1) >= 0.19) << "row " << r;
    red += data->fontColor(r, 1) != 0;
  }
  EXPECT_GT(red, 0);

  sheet("Spreadsheet3")->clearAll();
  click("Command4(0)");
  EXPECT_TRUE(Messages::log().isEmpty()) << Messages::log().join("; ").toStdString();
  EXPECT_EQ(gridCells(sheet("Spreadsheet3")), saved);
}

// A document that holds rates shows them on the rate chart as soon as it is opened, and a new
// document empties the chart.
TEST_F(RateWorkTest, TheRateChartShowsTheRatesOfAnOpenedDocument) {
  Messages::queueAnswer(example("n14pg_rate.ttp"));
  trigger("mnuFileOpen");
  QApplication::processEvents();
  const Chart *chart = ctl<Chart>("RateChart1");
  ASSERT_GE(chart->seriesCount(), 1);
  EXPECT_EQ(chart->seriesName(0), "Rate");
  const Sheet *results = sheet("Spreadsheet3");
  ASSERT_EQ(chart->seriesX(0).size(), 60);
  EXPECT_DOUBLE_EQ(chart->seriesX(0).front(), 0.001);
  EXPECT_DOUBLE_EQ(chart->seriesY(0).back(), results->value(61, 8)); // "Rate" after CA88, KESTO
  trigger("mnuFileNew");
  QApplication::processEvents();
  EXPECT_EQ(chart->seriesCount(), 0);
}

// 1e400 typed or pasted into a cell never stays there.
TEST_F(RateWorkTest, ANumberTooLargeForADoubleIsRefusedInAnyGridCell) {
  const std::vector<std::pair<const char *, QString>> cases = {{"Spreadsheet1(0)", "1e400"},
                                                               {"Spreadsheet1(1)", "-2E999 MeV"},
                                                               {"Spreadsheet3", QString(400, '9')}};
  for (const auto &[grid, value] : cases) {
    SCOPED_TRACE(grid);
    Messages::clearLog();
    sheet(grid)->setText(3, 2, value);
    EXPECT_EQ(sheet(grid)->text(3, 2), "");
    ASSERT_EQ(Messages::log().size(), 1);
    EXPECT_TRUE(Messages::log().front().contains("cell B3"))
        << Messages::log().front().toStdString();
  }
  Messages::clearLog();
  sheet("Spreadsheet1(0)")->pasteBlock(2, 1, "0.1\t1e-400\t1.7E308\n");
  EXPECT_TRUE(Messages::log().isEmpty()) << "values that fit a double stay";
  EXPECT_EQ(sheet("Spreadsheet1(0)")->text(2, 3), "1.7E308");
}

// A resonance list of more rows than the window takes is cut to the first 100, with a message.
TEST_F(RateWorkTest, TheResonanceListHoldsAtMostOneHundredResonances) {
  Sheet *grid = sheet("Spreadsheet1(1)");
  for (int k = 1; k <= 150; ++k) grid->setText(k + 1, 3, QString::number(0.01 * k));
  auto *tabs = window->findChild<QTabWidget *>("SSTab1");
  tabs->setCurrentIndex(1);
  Messages::clearLog();
  tabs->setCurrentIndex(2);
  EXPECT_EQ(window->resonanceCount(), 100);
  ASSERT_EQ(Messages::log().size(), 1);
  EXPECT_TRUE(Messages::log().front().contains("150 rows"))
      << Messages::log().front().toStdString();
}

} // namespace
