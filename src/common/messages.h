// One service for every message box and file dialog of the program. In the workbench they are Qt
// dialogs; in the headless driver and in tests a message becomes the line "message: TEXT" on
// standard error and dialogs take answers queued in advance.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace tarvena {

enum class MessageKind { Info, Critical };

// The answer to a yes/no/cancel question.
enum class Answer { Yes, No, Cancel };

// The kinds of dialog that take answers queued in advance.
enum class AnswerFor { FileDialog, ImportDialog, Question, ReaclibEntry };

// The general failure of a calculation driver.
inline const char *const kGeneralFault = "An error occured somewhere. Please check your data.";

class Messages {
 public:
  // Shows an OK-only message box (Critical draws the critical icon). Returns when dismissed.
  static void show(const QString &text, MessageKind kind = MessageKind::Info,
                   QWidget *parent = nullptr);

  // Asks a question with the buttons Yes, No and Cancel (closing the box is Cancel). Headless:
  // takes the next queued answer when it is "yes", "no" or "cancel"; otherwise (nothing queued,
  // or a path or "import" queued for the dialog that follows) the answer is No, so that a
  // script that never saves goes on as before, and a note says so.
  static Answer ask(const QString &text, QWidget *parent = nullptr);

  // Headless mode: no dialog is ever shown; messages go to standard error and dialogs read
  // queued answers. Set by tarvena-batch and by the test fixtures.
  static void setHeadless(bool headless);
  static bool headless();

  // Every message shown since the last clearLog(), oldest first (kept in both modes).
  static const QStringList &log();
  // Every question asked since the last clearLog(), oldest first (kept apart from the messages).
  static const QStringList &questionLog();
  static void clearLog();

  // Answers given in advance for the next dialogs, in order: a path or "cancel" for a file
  // dialog, "import" or "cancel" for the import dialog, "yes", "no" or "cancel" for a question,
  // "Q;label;products" or "cancel" for the REACLIB entry. The text says which dialog an answer is
  // for ("cancel" suits every one).
  static void queueAnswer(const QString &answer);
  // Takes the oldest queued answer meant for `dialog` ("cancel" is meant for any); a null QString
  // when none is. Answers meant for other kinds of dialog stay queued: an answer never answers a
  // question it was not given for.
  static QString takeAnswer(AnswerFor dialog);
  static bool hasAnswer();
  // Empties the queue and returns what it held, oldest first.
  static QStringList drainAnswers();
};

class FileDialogs {
 public:
  // `filter` is written as "Description (*.ext)|*.ext"; an empty result means cancelled.
  static QString openFile(QWidget *parent, const QString &filter, const QString &caption = {});
  static QString saveFile(QWidget *parent, const QString &filter, const QString &caption = {});
  // Converts "Tarvena 1.0 (*.ttp)|*.ttp|All|*.*" into the Qt filter form.
  static QString qtFilter(const QString &filter);
};

} // namespace tarvena
