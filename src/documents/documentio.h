// Documents: the state of a work window saved to a text file of positional records, read back,
// cleared ("New") and its grids exported. The file has no keys and no header: one group of
// records per tagged control, in the order the window lists them (TaggedWindow::taggedControls),
// so a document is tied to the layout of the window that wrote it. The windows of the three work
// documents (rate, R-matrix, potential) must list their controls as documents/document_layout.h
// does: Save and Open refuse when they differ. The records are read and written by the
// window-free reader and writer (documents/document_reader.h, document_writer.h).
#pragma once

#include "documents/record_codec.h"

#include <QString>

#include <string>
#include <vector>

class QWidget;

namespace tarvena {

enum class DocAction { Save, Open, New, Export };

// Runs one document action on `window` (a TaggedWindow). `companion`, when given, is a second
// window whose grids are saved and read after the window's own controls (the experimental-data
// window of the R-matrix and potential windows).
// Open applies nothing unless the whole file matches the window's controls; Save replaces the
// file only once it is completely written. The document's name and the caption that shows it
// belong to each window (documents/documentstate.h): DocumentIO changes neither.
// Returns false when the action failed; the message naming the file has then been shown
// through Messages::show and the window and the file on disk are as they were.
bool DocumentIO(DocAction action, const QString &fileName, QWidget *window,
                QWidget *companion = nullptr);

// A window that derives state from its controls (enabled commands, charts, cached fits)
// implements this as well as TaggedWindow: after a successful Open or New, DocumentIO calls
// documentRestored() on the window and on the companion. While DocumentIO writes the controls
// their signals are blocked, so change handlers do not fire; this is the one place to refresh.
class DocumentListener {
 public:
  virtual ~DocumentListener() = default;
  virtual void documentRestored(DocAction action) = 0;
};

// A window whose exported data need a first line before the grid rows (the server window's
// reaction record, which an import into the rate window reads first) implements this as well as
// TaggedWindow. The line is written as given, its line end included; an empty text writes none.
class ExportHeader {
 public:
  virtual ~ExportHeader() = default;
  virtual std::string exportHeader() const = 0;
};

// State a window keeps outside its tagged controls (the rate window's S-factor fits and which
// data points are switched off) travels in sections appended after the positional records: a
// head record with the section's name and its number of records, then those records. A
// document without sections reads as before; sections of unknown names are skipped.
struct DocumentSection {
  std::string name;
  std::vector<Record> records;
};

class DocumentSections {
 public:
  virtual ~DocumentSections() = default;
  virtual std::vector<DocumentSection> documentSections() const = 0;
  // Checks the sections read from a file (possibly none) without changing anything: an empty
  // text when they fit the window, otherwise what is wrong, for the refusal message.
  virtual QString checkDocumentSections(const std::vector<DocumentSection> &sections) const = 0;
  // Applies checked sections (none for a document that has none), after the controls.
  virtual void applyDocumentSections(const std::vector<DocumentSection> &sections) = 0;
};

} // namespace tarvena
