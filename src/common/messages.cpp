/*
 * Routes message boxes, yes/no/cancel questions and file dialogs either to Qt dialogs or, in
 * headless mode, to lines on standard error and answers queued in advance. Messages and questions
 * go to two separate logs in both modes. One FIFO holds every queued answer, and takeAnswer picks
 * the oldest one that fits the asking dialog, so answers for several dialogs may be queued
 * interleaved.
 */
#include "messages.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QQueue>

#include <cstdio>
#include <optional>

namespace tarvena {

namespace {
bool g_headless = false;
QStringList g_log;
QStringList g_questions;
QQueue<QString> g_answers;
const char *const kTitle = "Tarvena";

// The dialog a queued answer is meant for, read from its text; nothing for "cancel", which any
// dialog takes.
std::optional<AnswerFor> dialogOfAnswer(const QString &answer) {
  const QString word = answer.trimmed().toLower();
  if (word == "cancel") return std::nullopt;
  if (word == "yes" || word == "no") return AnswerFor::Question;
  if (word == "import") return AnswerFor::ImportDialog;
  // Checked after the keywords, so any other text holding a semicolon counts as a REACLIB entry
  // and everything left is taken as a path.
  if (answer.contains(';')) return AnswerFor::ReaclibEntry;
  return AnswerFor::FileDialog;
}

// Serves both file dialogs: an empty QString stands for cancel, both when nothing fitting a file
// dialog is queued and when the answer taken is "cancel" in any letter case.
QString headlessAnswer(const char *what) {
  const QString a = Messages::takeAnswer(AnswerFor::FileDialog);
  if (a.isNull()) {
    std::fprintf(stderr, "note: no answer queued for the %s; taken as cancel\n", what);
    return {};
  }
  return a.compare("cancel", Qt::CaseInsensitive) == 0 ? QString() : a;
}
} // namespace

void Messages::show(const QString &text, MessageKind kind, QWidget *parent) {
  // Logged before the mode test, so the log holds every message in both modes.
  g_log << text;
  if (g_headless) {
    std::fprintf(stderr, "message: %s\n", text.toUtf8().constData());
    std::fflush(stderr);
    return;
  }
  if (kind == MessageKind::Critical)
    QMessageBox::critical(parent, kTitle, text);
  else
    QMessageBox::information(parent, kTitle, text);
}

Answer Messages::ask(const QString &text, QWidget *parent) {
  g_questions << text;
  if (g_headless) {
    std::fprintf(stderr, "question: %s\n", text.toUtf8().constData());
    // Only an answer meant for a question is taken: a queued path or "import" belongs to the
    // dialog that follows.
    const QString answer = takeAnswer(AnswerFor::Question).trimmed().toLower();
    if (answer.isEmpty())
      std::fprintf(stderr, "note: no answer queued for the question; taken as no\n");
    std::fflush(stderr);
    if (answer == "yes") return Answer::Yes;
    if (answer == "cancel") return Answer::Cancel;
    return Answer::No;
  }
  const auto button = QMessageBox::question(
      parent, kTitle, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
      QMessageBox::Yes);
  if (button == QMessageBox::Yes) return Answer::Yes;
  if (button == QMessageBox::No) return Answer::No;
  return Answer::Cancel;
}

void Messages::setHeadless(bool headless) {
  g_headless = headless;
}
bool Messages::headless() {
  return g_headless;
}
const QStringList &Messages::log() {
  return g_log;
}
void Messages::clearLog() {
  // The answer queue is left as it is; drainAnswers empties it.
  g_log.clear();
  g_questions.clear();
}
const QStringList &Messages::questionLog() {
  return g_questions;
}
void Messages::queueAnswer(const QString &answer) {
  g_answers.enqueue(answer);
}
QString Messages::takeAnswer(AnswerFor dialog) {
  // Scans from the oldest and removes only the first fit. Example: with "out.ttp" then "yes"
  // queued, takeAnswer(Question) skips the path, returns "yes" and leaves "out.ttp" for the next
  // file dialog.
  for (qsizetype k = 0; k < g_answers.size(); ++k) {
    const std::optional<AnswerFor> meantFor = dialogOfAnswer(g_answers[k]);
    if (!meantFor || *meantFor == dialog) return g_answers.takeAt(k);
  }
  return {};
}
bool Messages::hasAnswer() {
  return !g_answers.isEmpty();
}
QStringList Messages::drainAnswers() {
  QStringList left(g_answers.begin(), g_answers.end());
  g_answers.clear();
  return left;
}

QString FileDialogs::qtFilter(const QString &filter) {
  const QStringList parts = filter.split('|');
  QStringList out;
  // Parts pair up as description and pattern, and an odd last part is dropped. Example: "Tarvena
  // 1.0 (*.ttp)|*.ttp|All|*.*" gives "Tarvena 1.0 (*.ttp);;All (*.*)", the first description kept
  // as it stands because it already holds a parenthesis.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString desc = parts[i];
    if (!desc.contains('(')) desc += " (" + parts[i + 1] + ")";
    out << desc;
  }
  // A filter with no '|' is passed through unchanged.
  if (out.isEmpty()) out << filter;
  return out.join(";;");
}

QString FileDialogs::openFile(QWidget *parent, const QString &filter, const QString &caption) {
  if (Messages::headless()) return headlessAnswer("open-file dialog");
  return QFileDialog::getOpenFileName(parent, caption.isEmpty() ? "Open" : caption, QString(),
                                      qtFilter(filter));
}

QString FileDialogs::saveFile(QWidget *parent, const QString &filter, const QString &caption) {
  if (Messages::headless()) return headlessAnswer("save dialog");
  return QFileDialog::getSaveFileName(parent, caption.isEmpty() ? "Save as" : caption, QString(),
                                      qtFilter(filter));
}

} // namespace tarvena
