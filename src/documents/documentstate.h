// The document a work window holds: its own file name (each window has its own, so that a save in
// one window never writes over another window's document), whether it has unsaved changes, the
// caption that shows both, and the "Save changes?" question before the work is replaced or the
// window goes.
#pragma once

#include "common/windows.h"

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace tarvena {

class DocumentState : public QObject {
 public:
  // `captionPrefix` is the window's caption before the document name ("R-matrix calculation - ");
  // `defaultName` the name of a new, never saved document ("document1.trm").
  DocumentState(QWidget *window, QString captionPrefix, QString defaultName);

  const QString &name() const { return name_; }
  // A new or handed-over document that has no file of its own yet: Save asks for a name.
  bool isUntitled() const { return name_.isEmpty() || name_ == defaultName_; }
  const QString &defaultName() const { return defaultName_; }
  bool isModified() const { return modified_; }

  // A new document (the default name), unmodified.
  void reset();
  // The document now is the file `name` (after Open or Save), unmodified.
  void setFile(const QString &name);
  void setModified(bool modified);

  // Marks the document modified whenever one of `controls` changes (typing, toggling, choosing,
  // editing a grid cell). A window that fills its controls from code blocks their signals while
  // it does, so that only the user's changes count.
  void track(const std::vector<TaggedControl> &controls);

  // Asks "Save changes?" when there are unsaved changes; on Yes calls `save`, which returns true
  // when the document was written. True when the caller may go on (nothing unsaved, saved, or the
  // user chose No); false on Cancel or a failed save.
  bool confirmDiscard(const std::function<bool()> &save);

  // Called after every change of the caption (a window may refresh its status line).
  std::function<void()> onCaptionChanged;

 private:
  void updateCaption();

  QWidget *window_;
  QString captionPrefix_, defaultName_, name_;
  bool modified_ = false;
};

} // namespace tarvena
