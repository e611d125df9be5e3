#include "documents/documentio.h"

#include "common/boundedread.h"
#include "common/checkedwrite.h"
#include "common/format.h"
#include "common/messages.h"
#include "common/windows.h"
#include "documents/control_records.h"

#include <QFile>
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

bool fail(const QString &text, QWidget *parent) {
  Messages::show(text, MessageKind::Critical, parent);
  return false;
}

void notifyRestored(QWidget *window, DocAction action) {
  if (auto *listener = dynamic_cast<DocumentListener *>(window)) listener->documentRestored(action);
}

bool writeFile(const QString &fileName, const std::string &text, QWidget *parent) {
  const QString reason =
      writeFileChecked(fileName, QByteArray(text.data(), qsizetype(text.size())));
  if (!reason.isEmpty()) return fail(failedWriteMessage(fileName, reason), parent);
  return true;
}

void writeSections(RecordWriter &writer, const DocumentSections *sections) {
  if (!sections) return;
  for (const DocumentSection &section : sections->documentSections()) {
    writer.write({RecordField::fromString(section.name),
                  RecordField::fromInteger(qsizetype(section.records.size()))});
    for (const Record &record : section.records) writer.write(record);
  }
}

bool save(const QString &fileName, const std::vector<DocumentControl> &controls,
          const DocumentSections *sections, QWidget *parent) {
  RecordWriter writer;
  try {
    for (const DocumentControl &c : controls) saveControl(writer, c.control, c.form);
    writeSections(writer, sections);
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

struct DocumentContents {
  std::vector<ControlState> states;
  std::vector<DocumentSection> sections;
};

// The sections after the last control: each a head record (name, count) and its records. Only
// empty lines may stand between them.
std::vector<DocumentSection> readSections(RecordReader &reader) {
  std::vector<DocumentSection> sections;
  while (!reader.atEnd()) {
    const int line = reader.line();
    const auto head = reader.next();
    if (head && head->empty()) continue;
    if (!head || head->size() != 2 || !(*head)[0].isString() || !(*head)[1].isInteger() ||
        (*head)[1].toInt() < 0)
      throw DocumentMismatch{QString("line %1 follows the last control").arg(line)};
    DocumentSection section{(*head)[0].text, {}};
    for (int i = 0; i < (*head)[1].toInt(); ++i) {
      const int recordLine = reader.line();
      auto record = reader.next();
      if (!record)
        throw DocumentMismatch{QString("the section \"%1\" opened on line %2 ends at line %3")
                                   .arg(QString::fromStdString(section.name))
                                   .arg(line)
                                   .arg(recordLine)};
      for (const RecordField &field : *record)
        if (field.outOfRange)
          throw DocumentMismatch{QString("line %1 of the section \"%2\" holds the value %3, a "
                                         "number beyond the range of a double")
                                     .arg(recordLine)
                                     .arg(QString::fromStdString(section.name))
                                     .arg(QString::fromStdString(field.text))};
      section.records.push_back(std::move(*record));
    }
    sections.push_back(std::move(section));
  }
  return sections;
}

// Reads every control's state and the sections; throws DocumentMismatch when the file does not
// fit the window.
DocumentContents readDocument(const std::string &text, const std::vector<DocumentControl> &controls,
                              const DocumentSections *extra) {
  RecordReader reader(text);
  DocumentContents contents;
  contents.states.reserve(controls.size());
  for (const DocumentControl &c : controls)
    contents.states.push_back(readControl(reader, c.control));
  contents.sections = readSections(reader);
  if (!extra) {
    if (!contents.sections.empty())
      throw DocumentMismatch{QString("sections follow the last control")};
    return contents;
  }
  const QString problem = extra->checkDocumentSections(contents.sections);
  if (!problem.isEmpty()) throw DocumentMismatch{problem};
  return contents;
}

bool open(const QString &fileName, const std::vector<DocumentControl> &controls,
          DocumentSections *extra, QWidget *parent) {
  // Bounded before it is read whole: a file of gigabytes or a device never fills memory.
  BoundedRead file = readFileBounded(QFile::encodeName(fileName).toStdString());
  if (!file.ok())
    return fail(QString("The document %1 cannot be read (%2).")
                    .arg(fileName, QString::fromLocal8Bit(file.reason.c_str())),
                parent);
  const std::string text =
      fileText(QByteArray::fromRawData(file.bytes.data(), qsizetype(file.bytes.size())));
  DocumentContents contents;
  try {
    contents = readDocument(text, controls, extra);
  } catch (const DocumentMismatch &e) {
    return fail(QString("The file %1 is not a document of this window or it is damaged: %2. "
                        "Nothing was changed.")
                    .arg(fileName, e.reason),
                parent);
  }
  for (std::size_t i = 0; i < controls.size(); ++i)
    applyControl(controls[i].control, contents.states[i]);
  if (extra) extra->applyDocumentSections(contents.sections);
  return true;
}

bool exportData(const QString &fileName, const std::vector<TaggedControl> &controls,
                const ExportHeader *header, QWidget *parent) {
  std::string text = header ? header->exportHeader() : std::string();
  for (const TaggedControl &c : controls)
    if (c.widget && c.tag == Tag::Sheet) text += exportSheetRows(c);
  return writeFile(fileName, text, parent);
}

} // namespace

bool DocumentIO(DocAction action, const QString &fileName, QWidget *window, QWidget *companion) {
  const auto *tagged = dynamic_cast<const TaggedWindow *>(window);
  if (!tagged)
    return fail(QString("The window cannot be saved to or read from %1.").arg(fileName), window);
  const auto *taggedCompanion = dynamic_cast<const TaggedWindow *>(companion);
  auto *sections = dynamic_cast<DocumentSections *>(window);

  switch (action) {
    case DocAction::Save:
      if (!save(fileName, documentControls(*tagged, taggedCompanion), sections, window))
        return false;
      break;
    case DocAction::Open:
      if (!open(fileName, documentControls(*tagged, taggedCompanion), sections, window))
        return false;
      notifyRestored(window, action);
      if (companion) notifyRestored(companion, action);
      break;
    case DocAction::New:
      for (const TaggedControl &c : tagged->taggedControls())
        if (c.widget) clearControl(c);
      if (sections) sections->applyDocumentSections({});
      notifyRestored(window, action);
      break;
    case DocAction::Export:
      if (!exportData(fileName, tagged->taggedControls(),
                      dynamic_cast<const ExportHeader *>(window), window))
        return false;
      break;
  }
  return true;
}

} // namespace tarvena
