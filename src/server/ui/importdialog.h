// frmImport: the dialog through which every data import passes. It shows the raw text of the
// file, lets the user edit it, and ends with "Import" or "Cancel" (closing it by its frame or with
// Escape is "Cancel"). It never runs an event loop of its own: begin() opens it and returns,
// and the continuation is called when the user has decided.
#pragma once

#include <QDialog>

#include <functional>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tarvena {

class ImportDialog : public QDialog {
  Q_OBJECT
 public:
  explicit ImportDialog(QWidget *parent = nullptr);
  ~ImportDialog() override;

  QPlainTextEdit *textBox() const { return text_; }

  // Shows `text` under `caption` and opens the dialog (or, in headless mode with an answer
  // queued, takes that answer at once: "import" or "cancel"). `finished` is called exactly
  // once, with true when the import was cancelled, after the dialog has been hidden.
  void begin(const QString &caption, const QString &text,
             std::function<void(bool cancelled)> finished);

  // Marks lines of the text (0-based) that the import will skip, with a note beside the buttons
  // saying why; an empty list removes the marks. The marks stand until the next begin().
  void markLines(const std::vector<int> &lines, const QString &note);
  const std::vector<int> &markedLines() const { return marked_; }

  // Ends the pending import as the buttons do; does nothing when none is pending.
  void finish(bool cancelled);

 public slots:
  void reject() override; // the frame's close button and Escape

 protected:
  void resizeEvent(QResizeEvent *event) override;

 private:
  int twips(int value) const; // twips to pixels
  void layOut();
  void showMarks();

  QLabel *label_;
  QPlainTextEdit *text_;
  QPushButton *importButton_;
  QPushButton *cancelButton_;
  QLabel *note_;
  std::vector<int> marked_;
  bool keepMarks_ = false; // markLines() came just before begin()
  std::function<void(bool)> finished_;
};

} // namespace tarvena
