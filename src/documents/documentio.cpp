/*
 * Connects a window's tagged controls to document files. DocumentIO picks the action, and for Save
 * and Open documentControls first lists the controls in file order, refusing a window whose list
 * differs from its document type's fixed layout. save gathers each control's value into a
 * DocumentData, has it written to text and then to disk. open reads a size-bounded file, parses it
 * against the same layout and checks the sections, and only then applies the controls and the
 * sections. New clears the controls, and Export writes an optional header line followed by the
 * rows of each grid.
 */
#include "documents/documentio.h"

#include "common/boundedread.h"
#include "common/checkedwrite.h"
#include "common/messages.h"
#include "common/windows.h"
#include "documents/control_records.h"
#include "documents/document_reader.h"
#include "documents/document_writer.h"

#include <QFile>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace tarvena {

namespace {

// One control of the document, the kind of its records and the form in which its grid is written.
struct DocumentControl {
  // The control the file position belongs to; gatherControl and applyControl use it together with
  // `kind` and `form`.
  TaggedControl control;
  SlotKind kind;
  SheetForm form;
};

// The controls of a document in file order, and the layout they give.
struct DocumentControls {
  // `controls` and `layout` are filled in step, so index i of one matches index i of the other and
  // of the document's values.
  std::vector<DocumentControl> controls;
  std::vector<DocumentSlot> layout;
};

// The controls of the document in file order: the window's tagged controls, then the grids of
// the companion. A window that writes one of the work documents must list its controls as the
// layout of that document does, or its files would not be the documents the command line and the
// other windows read: a difference is refused here, on every Save and Open. `problem` says what
// does not fit when nothing is returned.
std::optional<DocumentControls> documentControls(const QWidget *window, const TaggedWindow &tagged,
                                                 const QWidget *companion,
                                                 const TaggedWindow *taggedCompanion,
                                                 QString &problem) {
  // `add` returns false when slotKindOf cannot give the control a kind; slotKindOf has then set
  // `problem`, and the whole list is abandoned.
  DocumentControls out;
  const auto add = [&](const TaggedControl &c, const QWidget *owner, SheetForm form) {
    const auto kind = slotKindOf(c, problem);
    if (!kind) return false;
    out.controls.push_back({c, *kind, form});
    out.layout.push_back(
        {owner->objectName().toStdString(), controlName(c.widget).toStdString(), *kind, {}});
    return true;
  };
  // Controls without a widget are skipped and take no position in the file. The window's controls
  // come first and are written as used ranges; the companion adds only its grids, in companion
  // form.
  for (const TaggedControl &c : tagged.taggedControls())
    if (c.widget && !add(c, window, SheetForm::UsedRange)) return std::nullopt;
  if (taggedCompanion)
    for (const TaggedControl &c : taggedCompanion->taggedControls())
      if (c.widget && c.tag == Tag::Sheet && !add(c, companion, SheetForm::Companion))
        return std::nullopt;

  const auto type = DocumentTypeOfWindow(window->objectName().toStdString());
  // A window with no known document type keeps the layout built from its own controls, unchecked.
  if (!type) return out;
  const std::vector<DocumentSlot> &fixed = DocumentLayout(*type);
  // Runs to the longer of the two lists so that a missing or extra control at the end is caught
  // too: with 5 controls against a 6-entry layout, position 6 reports "nothing" held.
  for (std::size_t i = 0; i < std::max(fixed.size(), out.layout.size()); ++i) {
    const bool same = i < fixed.size() && i < out.layout.size() &&
                      fixed[i].name == out.layout[i].name && fixed[i].kind == out.layout[i].kind;
    if (same) continue;
    const QString held =
        i < out.layout.size() ? QString::fromStdString(out.layout[i].name) : QString("nothing");
    const QString listed =
        i < fixed.size() ? QString::fromStdString(fixed[i].label()) : QString("nothing");
    problem = QString(
                  "the window %1 holds %2 at position %3 of its document, where the layout of "
                  "its documents has %4")
                  .arg(window->objectName(), held)
                  .arg(i + 1)
                  .arg(listed);
    return std::nullopt;
  }
  // Names and kinds already agree position by position, so this swaps in the fixed entries whose
  // labels match the ones the reader and the messages use.
  out.layout = fixed; // named as the command line names them
  return out;
}

// Always returns false, so callers can report and fail in one `return fail(...)`.
bool fail(const QString &text, QWidget *parent) {
  Messages::show(text, MessageKind::Critical, parent);
  return false;
}

// Only windows that also implement DocumentListener are told; others are left alone.
void notifyRestored(QWidget *window, DocAction action) {
  if (auto *listener = dynamic_cast<DocumentListener *>(window)) listener->documentRestored(action);
}

// writeFileChecked returns an empty text on success; any other text is the reason shown in the
// failure message.
bool writeFile(const QString &fileName, const std::string &text, QWidget *parent) {
  const QString reason =
      writeFileChecked(fileName, QByteArray(text.data(), qsizetype(text.size())));
  if (!reason.isEmpty()) return fail(failedWriteMessage(fileName, reason), parent);
  return true;
}

bool save(const QString &fileName, const std::optional<DocumentControls> &controls,
          const QString &problem, const DocumentSections *sections, QWidget *parent) {
  const auto refuse = [&](const QString &reason) {
    return fail(QString("The document %1 could not be saved: %2.").arg(fileName, reason), parent);
  };
  // With no controls, `problem` holds the reason documentControls gave.
  if (!controls) return refuse(problem);
  // The values start empty for each layout slot and are then overwritten by index.
  DocumentData document = DocumentData::empty(controls->layout);
  for (std::size_t i = 0; i < controls->controls.size(); ++i) {
    const DocumentControl &c = controls->controls[i];
    document.values[i] = gatherControl(c.control, c.kind, c.form);
  }
  // documentSections() returns a fresh vector, so its names and records can be moved out.
  if (sections)
    for (DocumentSection &section : sections->documentSections())
      document.sections.push_back({std::move(section.name), 0, std::move(section.records)});
  const DocumentWriteResult written = WriteDocumentText(document);
  if (!written.reason.empty()) return refuse(QString::fromStdString(written.reason));
  return writeFile(fileName, written.text, parent);
}

// Every check comes before the first change: the bounded read, the parse against the layout, the
// refusal of sections nobody can take, and the window's own section check. Only after all of them
// pass are the controls and then the sections applied.
bool open(const QString &fileName, const std::optional<DocumentControls> &controls,
          const QString &problem, DocumentSections *extra, QWidget *parent) {
  const auto refuse = [&](const QString &reason) {
    return fail(QString("The file %1 is not a document of this window or it is damaged: %2. "
                        "Nothing was changed.")
                    .arg(fileName, reason),
                parent);
  };
  if (!controls) return refuse(problem);
  // Bounded before it is read whole: a file of gigabytes or a device never fills memory.
  BoundedRead file = readFileBounded(QFile::encodeName(fileName).toStdString());
  if (!file.ok())
    return fail(QString("The document %1 cannot be read (%2).")
                    .arg(fileName, QString::fromLocal8Bit(file.reason.c_str())),
                parent);
  const DocumentReadResult read =
      ReadDocumentText(controls->layout, file.bytes, fileName.toStdString());
  if (!read.document) return refuse(QString::fromStdString(read.reason));
  std::vector<DocumentSection> sections;
  for (const DocumentSectionData &section : read.document->sections)
    sections.push_back({section.name, section.records});
  // A window that keeps no sections cannot take any, so a file carrying them is refused rather
  // than partly applied.
  if (!extra && !sections.empty()) return refuse("sections follow the last control");
  if (extra) {
    const QString sectionProblem = extra->checkDocumentSections(sections);
    if (!sectionProblem.isEmpty()) return refuse(sectionProblem);
  }
  for (std::size_t i = 0; i < controls->controls.size(); ++i) {
    const DocumentControl &c = controls->controls[i];
    // Values are indexed in step with the layout that was passed to ReadDocumentText.
    applyControl(c.control, c.kind, read.document->values[i]);
  }
  // Sections are applied last, after every control already holds its new value.
  if (extra) extra->applyDocumentSections(sections);
  return true;
}

// Only controls tagged as grids contribute rows; the header, when present, comes first and is
// written as returned.
bool exportData(const QString &fileName, const std::vector<TaggedControl> &controls,
                const ExportHeader *header, QWidget *parent) {
  std::string text = header ? header->exportHeader() : std::string();
  for (const TaggedControl &c : controls)
    if (c.widget && c.tag == Tag::Sheet) text += exportSheetRows(c);
  return writeFile(fileName, text, parent);
}

} // namespace

// Actions other than New and Export need the control list, so `controls` is a lambda that builds
// it only when called.
bool DocumentIO(DocAction action, const QString &fileName, QWidget *window, QWidget *companion) {
  const auto *tagged = dynamic_cast<const TaggedWindow *>(window);
  if (!tagged)
    return fail(QString("The window cannot be saved to or read from %1.").arg(fileName), window);
  const auto *taggedCompanion = dynamic_cast<const TaggedWindow *>(companion);
  auto *sections = dynamic_cast<DocumentSections *>(window);

  QString problem;
  // `problem` is captured by reference and also passed to save and open by const reference, so
  // whatever documentControls writes into it is visible there, whichever call argument is
  // evaluated first.
  const auto controls = [&] {
    return documentControls(window, *tagged, companion, taggedCompanion, problem);
  };
  switch (action) {
    case DocAction::Save:
      if (!save(fileName, controls(), problem, sections, window)) return false;
      break;
    case DocAction::Open:
      if (!open(fileName, controls(), problem, sections, window)) return false;
      // Listeners run only after a successful Open, on the window first and then on the companion.
      notifyRestored(window, action);
      if (companion) notifyRestored(companion, action);
      break;
    case DocAction::New:
      // New clears only the window's own tagged controls, not the companion's grids, and resets
      // the sections with an empty list; only the window is notified.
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
