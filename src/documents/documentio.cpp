#include "documents/documentio.h"

#include "common/format.h"
#include "common/messages.h"
#include "common/windows.h"
#include "documents/control_records.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QWidget>

namespace tarvena {

namespace {

// One control of the document, with the form in which its grid is written.
struct DocumentControl {
  TaggedControl control;
  SheetForm form;
};

// The controls of the document in file order: the window's tagged controls, then the grids of
// the companion.
std::vector<DocumentControl> documentControls(const TaggedWindow &window,
                                              const TaggedWindow *companion) {
  std::vector<DocumentControl> controls;
  for (const TaggedControl &c : window.taggedControls())
    if (c.widget) controls.push_back({c, SheetForm::UsedRange});
  if (companion)
    for (const TaggedControl &c : companion->taggedControls())
      if (c.widget && c.tag == Tag::Sheet) controls.push_back({c, SheetForm::Companion});
  return controls;
}

void setRateCaption(const QString &fileName) {
  if (!WindowRegistry::isRegistered("frmRate")) return;
  if (QWidget *rate = WindowRegistry::load("frmRate"))
    rate->setWindowTitle("Tarvena 1.0 - Rate Calculation - " + fileName);
}

bool fail(const QString &text, QWidget *parent) {
  Messages::show(text, MessageKind::Critical, parent);
  return false;
}

void notifyRestored(QWidget *window, DocAction action) {
  if (auto *listener = dynamic_cast<DocumentListener *>(window)) listener->documentRestored(action);
}

bool writeFile(const QString &fileName, const std::string &text, QWidget *parent) {
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !file.commit())
    return fail(QString("The file %1 could not be written (%2). Any previous file of that name "
                        "is unchanged.")
                    .arg(fileName, file.errorString()),
                parent);
  return true;
}

bool save(const QString &fileName, const std::vector<DocumentControl> &controls, QWidget *parent) {
  RecordWriter writer;
  try {
    for (const DocumentControl &c : controls) saveControl(writer, c.control, c.form);
  } catch (const DocumentMismatch &e) {
    return fail(QString("The document %1 could not be saved: %2.").arg(fileName, e.reason), parent);
  }
  return writeFile(fileName, writer.text(), parent);
}

// The file's text as UTF-8: documents are written in UTF-8; a file that is not valid UTF-8 is
// read as Latin-1, the encoding of older documents.
std::string fileText(const QByteArray &bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString text = utf8.decode(bytes);
  if (!utf8.hasError()) return bytes.toStdString();
  return QString::fromLatin1(bytes).toStdString();
}

// Reads every control's state; throws DocumentMismatch when the file does not fit the window.
std::vector<ControlState> readDocument(const std::string &text,
                                       const std::vector<DocumentControl> &controls) {
  RecordReader reader(text);
  std::vector<ControlState> states;
  states.reserve(controls.size());
  for (const DocumentControl &c : controls) states.push_back(readControl(reader, c.control));
  // Nothing may follow the last control but empty lines.
  while (!reader.atEnd()) {
    const int line = reader.line();
    const auto record = reader.next();
    if (!record || !record->empty())
      throw DocumentMismatch{QString("line %1 follows the last control").arg(line)};
  }
  return states;
}

bool open(const QString &fileName, const std::vector<DocumentControl> &controls, QWidget *parent) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    return fail(QString("The document %1 cannot be read (%2).").arg(fileName, file.errorString()),
                parent);
  const std::string text = fileText(file.readAll());
  std::vector<ControlState> states;
  try {
    states = readDocument(text, controls);
  } catch (const DocumentMismatch &e) {
    return fail(QString("The file %1 is not a document of this window or it is damaged: %2. "
                        "Nothing was changed.")
                    .arg(fileName, e.reason),
                parent);
  }
  for (std::size_t i = 0; i < controls.size(); ++i) applyControl(controls[i].control, states[i]);
  return true;
}

bool exportData(const QString &fileName, const std::vector<TaggedControl> &controls,
                QWidget *parent) {
  std::string text;
  for (const TaggedControl &c : controls)
    if (c.widget && c.tag == Tag::Sheet) text += exportSheetRows(c);
  return writeFile(fileName, text, parent);
}

} // namespace

QString &currentDocumentName() {
  static QString name;
  return name;
}

bool DocumentIO(DocAction action, const QString &fileName, QWidget *window, QWidget *companion) {
  setRateCaption(fileName);
  const auto *tagged = dynamic_cast<const TaggedWindow *>(window);
  if (!tagged)
    return fail(QString("The window cannot be saved to or read from %1.").arg(fileName), window);
  const auto *taggedCompanion = dynamic_cast<const TaggedWindow *>(companion);

  switch (action) {
  case DocAction::Save:
    return save(fileName, documentControls(*tagged, taggedCompanion), window);
  case DocAction::Open:
    if (!open(fileName, documentControls(*tagged, taggedCompanion), window)) return false;
    notifyRestored(window, action);
    if (companion) notifyRestored(companion, action);
    return true;
  case DocAction::New:
    for (const TaggedControl &c : tagged->taggedControls())
      if (c.widget) clearControl(c);
    notifyRestored(window, action);
    return true;
  case DocAction::Export:
    return exportData(fileName, tagged->taggedControls(), window);
  }
  return false;
}

} // namespace tarvena
