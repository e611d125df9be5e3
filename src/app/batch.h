// The headless driver: runs the real windows under the offscreen platform and acts on their
// controls step by step, as a user would, so that whole calculations can be scripted and tested.
#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

class QWidget;
class QObject;

namespace tarvena {

class BatchDriver {
 public:
  explicit BatchDriver(QTextStream &out);

  // Runs the steps left to right. Returns 0 when every step ran, 1 when every step ran but a
  // calculation ended in the general fault ("An error occured somewhere. Please check your
  // data.") or an answer was left unused (each is named on standard error), 2 when a step names an unknown window or control or is malformed (a message saying
  // which is written to standard error).
  int run(const QStringList &arguments);

  // The usage text.
  static QString usage();

 private:
  bool step(const QString &option, const QString &value);
  bool setControl(const QString &name, const QString &text);
  bool setCell(const QString &reference, bool colour);
  bool fillGrid(const QString &gridName, const QString &file);
  bool setSelection(const QString &gridName, const QString &range);
  bool selectItems(const QString &listName, const QString &indices);
  bool click(const QString &name);
  bool doubleClick(const QString &reference);
  bool print(const QString &name);
  bool screenshot(const QString &file);
  // Without a current window: the registered windows; with one: its controls and their kinds.
  void list();

  QObject *findControl(const QString &name) const;
  bool fail(const QString &message);
  void settle();

  QTextStream &out_;
  QWidget *current_ = nullptr;
  QString currentName_;
};

} // namespace tarvena
