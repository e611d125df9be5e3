/*
 * Builds frmImport by hand with twips-based geometry and runs one pending import at a time through
 * the stored continuation finished_. begin() first ends any import still waiting as cancelled,
 * loads the new text, paints marks set by a markLines() call made just before, and then either
 * opens the dialog without blocking or, in headless mode, takes a queued answer at once. finish()
 * is the single exit: it takes the continuation out before hiding the dialog and calling it. So
 * the buttons, reject(), a superseding begin() and the destructor together call it at most once
 * per import.
 */
#include "server/ui/importdialog.h"

#include "common/messages.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace tarvena {

namespace {
// Layout in twips, the unit of the dialog's stored layout.
constexpr int kMargin = 120;
constexpr int kTextTop = 600;
constexpr int kTextBottomReserve = 2500; // the text box leaves this much of the height
constexpr int kButtonsFromBottom = 1200;
constexpr int kButtonWidth = 1300, kButtonHeight = 400;
// These set only the starting size, because layOut() recomputes every position from the current
// width and height.
constexpr int kDesignWidth = 9600, kDesignHeight = 7200;
} // namespace

ImportDialog::ImportDialog(QWidget *parent)
    : QDialog(parent),
      label_(new QLabel("You can modify this file before importing. ", this)),
      text_(new QPlainTextEdit(this)),
      importButton_(new QPushButton("Import", this)),
      cancelButton_(new QPushButton("Cancel", this)),
      note_(new QLabel(this)) {
  setObjectName("frmImport");
  setWindowTitle("Import file...");
  label_->setObjectName("Label1");
  text_->setObjectName("RichTextBox1");
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  importButton_->setObjectName("Command1_0");
  cancelButton_->setObjectName("Command1_1");
  note_->setObjectName("Label2");
  note_->setWordWrap(true);
  note_->setStyleSheet("color: #a00000");
  // Neither button becomes the dialog's default, so Enter does not press Import on the dialog's
  // behalf.
  importButton_->setAutoDefault(false);
  cancelButton_->setAutoDefault(false);
  // Import passes cancelled false and Cancel passes true; both go through finish(), which does
  // nothing when no import is pending.
  connect(importButton_, &QPushButton::clicked, this, [this] { finish(false); });
  connect(cancelButton_, &QPushButton::clicked, this, [this] { finish(true); });
  // The children are laid out at once for the starting size, without waiting for a resize event.
  resize(twips(kDesignWidth), twips(kDesignHeight));
  layOut();
}

ImportDialog::~ImportDialog() {
  // A dialog unloaded while an import waits on it ends that import as cancelled.
  if (auto finished = std::exchange(finished_, nullptr)) finished(true);
}

// Scales by the horizontal logical DPI, with 1440 twips to the inch: at 96 dpi kMargin 120 becomes
// 120*96/1440 = 8 pixels, and integer division truncates.
int ImportDialog::twips(int value) const {
  return value * logicalDpiX() / 1440;
}

// The label and text box span the width less two margins, the buttons sit kButtonsFromBottom above
// the bottom edge, and the note fills what lies right of both buttons; std::max keeps sizes
// non-negative when the dialog is made very small.
void ImportDialog::layOut() {
  const int w = width(), h = height();
  const int margin = twips(kMargin);
  label_->setGeometry(margin, twips(kMargin), std::max(0, w - 2 * margin), twips(300));
  text_->setGeometry(margin, twips(kTextTop), std::max(0, w - 2 * margin),
                     std::max(0, h - twips(kTextBottomReserve)));
  const int buttonsTop = std::max(0, h - twips(kButtonsFromBottom));
  importButton_->setGeometry(margin, buttonsTop, twips(kButtonWidth), twips(kButtonHeight));
  cancelButton_->setGeometry(margin + twips(kButtonWidth + kMargin), buttonsTop,
                             twips(kButtonWidth), twips(kButtonHeight));
  // The note starts after two button slots, each a button width plus a margin: at 96 dpi that is 8
  // + 2*94 = 196 pixels.
  const int noteLeft = margin + 2 * twips(kButtonWidth + kMargin);
  note_->setGeometry(noteLeft, buttonsTop, std::max(0, w - noteLeft - margin),
                     twips(2 * kButtonHeight));
}

// Only stores the lines and the note; showMarks() paints them in begin() after the new text is
// set, because block numbers refer to that text.
void ImportDialog::markLines(const std::vector<int> &lines, const QString &note) {
  marked_ = lines;
  note_->setText(lines.empty() ? QString() : note);
  keepMarks_ = true;
}

// Each marked line gets a pale red background across the whole width of the text box.
void ImportDialog::showMarks() {
  QList<QTextEdit::ExtraSelection> selections;
  QTextDocument *document = text_->document();
  for (const int line : marked_) {
    const QTextBlock block = document->findBlockByNumber(line);
    // Line numbers beyond the end of the text are skipped rather than marked.
    if (!block.isValid()) continue;
    QTextEdit::ExtraSelection selection;
    selection.cursor = QTextCursor(block);
    selection.format.setBackground(QColor(255, 200, 200));
    selection.format.setProperty(QTextFormat::FullWidthSelection, true);
    selections << selection;
  }
  text_->setExtraSelections(selections);
}

void ImportDialog::resizeEvent(QResizeEvent *event) {
  QDialog::resizeEvent(event);
  layOut();
}

void ImportDialog::begin(const QString &caption, const QString &text,
                         std::function<void(bool cancelled)> finished) {
  finish(true); // an import still waiting on the dialog is superseded
  // Marks from a markLines() call just before this begin() survive, and otherwise the previous
  // marks and note are cleared; keepMarks_ is reset so they last only this once.
  if (!keepMarks_) markLines({}, {});
  keepMarks_ = false;
  text_->setPlainText(text);
  showMarks();
  setWindowTitle(caption);
  finished_ = std::move(finished);
  // A queued answer finishes the import without showing the dialog: only "import", in any case and
  // with surrounding blanks, imports, and any other answer cancels. With no answer queued the
  // dialog opens as usual.
  if (Messages::headless()) {
    if (const QString answer = Messages::takeAnswer(AnswerFor::ImportDialog); !answer.isNull()) {
      finish(answer.trimmed().compare("import", Qt::CaseInsensitive) != 0);
      return;
    }
  }
  // open() shows the dialog window-modal and returns at once; the result arrives later through the
  // buttons or reject().
  open();
}

void ImportDialog::finish(bool cancelled) {
  // Taking the continuation out before calling it makes any second finish a no-op, including one
  // made from inside the continuation.
  auto finished = std::exchange(finished_, nullptr);
  if (!finished) return;
  hide();
  finished(cancelled);
}

// With an import pending, Escape or the frame ends it as cancelled and hides the dialog without
// QDialog's own rejection; otherwise the dialog rejects as a plain dialog.
void ImportDialog::reject() {
  if (finished_)
    finish(true);
  else
    QDialog::reject();
}

} // namespace tarvena
