#include "messages.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QQueue>

#include <cstdio>

namespace tarvena {

namespace {
bool g_headless = false;
QStringList g_log;
QStringList g_questions;
QQueue<QString> g_answers;
const char *const kTitle = "Tarvena";

QString headlessAnswer(const char *what) {
  if (g_answers.isEmpty()) {
    std::fprintf(stderr, "note: no answer queued for the %s; taken as cancel\n", what);
    return {};
  }
  const QString a = g_answers.dequeue();
  return a.compare("cancel", Qt::CaseInsensitive) == 0 ? QString() : a;
}
} // namespace

void Messages::show(const QString &text, MessageKind kind, QWidget *parent) {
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
    QString answer;
    const QString next = g_answers.isEmpty() ? QString() : g_answers.head().trimmed().toLower();
    if (next == "yes" || next == "no" || next == "cancel") {
      g_answers.dequeue();
      answer = next;
    } else {
      std::fprintf(stderr, "note: no answer queued for the question; taken as no\n");
    }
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
  g_log.clear();
  g_questions.clear();
}
const QStringList &Messages::questionLog() {
  return g_questions;
}
void Messages::queueAnswer(const QString &answer) {
  g_answers.enqueue(answer);
}
QString Messages::takeAnswer() {
  return g_answers.isEmpty() ? QString() : g_answers.dequeue();
}
bool Messages::hasAnswer() {
  return !g_answers.isEmpty();
}

QString FileDialogs::qtFilter(const QString &filter) {
  const QStringList parts = filter.split('|');
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString desc = parts[i];
    if (!desc.contains('(')) desc += " (" + parts[i + 1] + ")";
    out << desc;
  }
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
