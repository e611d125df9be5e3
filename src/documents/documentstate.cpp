/*
 * Keeps the per-window document status. The name and the modified flag are changed only through
 * reset, setFile and setModified, and each change ends in updateCaption, which sets the window
 * title and calls onCaptionChanged. track connects control signals to setModified(true), and
 * confirmDiscard uses the flag to decide whether to ask before the work is replaced.
 */
#include "documents/documentstate.h"

#include "charts/sheet.h"
#include "common/messages.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTextEdit>
#include <QWidget>

#include <utility>

namespace tarvena {

// Parented to the window, so it is destroyed with it; the caption is set at once so a new window
// already shows the default name.
DocumentState::DocumentState(QWidget *window, QString captionPrefix, QString defaultName)
    : QObject(window),
      window_(window),
      captionPrefix_(std::move(captionPrefix)),
      defaultName_(std::move(defaultName)),
      name_(defaultName_) {
  updateCaption();
}

void DocumentState::reset() {
  name_ = defaultName_;
  modified_ = false;
  updateCaption();
}

void DocumentState::setFile(const QString &name) {
  name_ = name;
  modified_ = false;
  updateCaption();
}

void DocumentState::setModified(bool modified) {
  // Setting the same state again changes nothing and does not call onCaptionChanged, so edits
  // after the first one cost no caption update.
  if (modified_ == modified) return;
  modified_ = modified;
  updateCaption();
}

// The first matching widget type decides the signal, and widgets of any other type are not
// tracked. The connections use `this` as context, so they end when this object is destroyed.
void DocumentState::track(const std::vector<TaggedControl> &controls) {
  const auto touched = [this] { setModified(true); };
  for (const TaggedControl &c : controls) {
    QWidget *w = c.widget;
    if (auto *line = qobject_cast<QLineEdit *>(w))
      connect(line, &QLineEdit::textChanged, this, touched);
    else if (auto *edit = qobject_cast<QTextEdit *>(w))
      connect(edit, &QTextEdit::textChanged, this, touched);
    else if (auto *button = qobject_cast<QAbstractButton *>(w))
      connect(button, &QAbstractButton::toggled, this, touched);
    else if (auto *list = qobject_cast<QListWidget *>(w))
      connect(list, &QListWidget::itemSelectionChanged, this, touched);
    else if (auto *combo = qobject_cast<QComboBox *>(w))
      connect(combo, &QComboBox::currentIndexChanged, this, touched);
    else if (auto *sheet = qobject_cast<Sheet *>(w))
      connect(sheet, &Sheet::contentsEdited, this, touched);
  }
}

// With nothing unsaved there is no question at all. On Yes the result of `save` is returned, so a
// failed save keeps the caller from discarding the work.
bool DocumentState::confirmDiscard(const std::function<bool()> &save) {
  if (!modified_) return true;
  switch (Messages::ask("Save changes?", window_)) {
    case Answer::Yes: return save();
    case Answer::No: return true;
    case Answer::Cancel: return false;
  }
  // Reached only if ask returns a value outside the three handled, which is treated like Cancel.
  return false;
}

void DocumentState::updateCaption() {
  // For example, "R-matrix calculation - " and "document1.trm" with unsaved changes give "R-matrix
  // calculation - document1.trm *".
  window_->setWindowTitle(captionPrefix_ + name_ + (modified_ ? " *" : ""));
  if (onCaptionChanged) onCaptionChanged();
}

} // namespace tarvena
