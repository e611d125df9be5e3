// Documents: the state of a work window saved to a text file of positional records, read back,
// cleared ("New") and its grids exported. The file has no keys and no header: one group of
// records per tagged control, in the order the window lists them (TaggedWindow::taggedControls),
// so a document is tied to the layout of the window that wrote it.
#pragma once

#include <QString>

class QWidget;

namespace tarvena {

enum class DocAction { Save, Open, New, Export };

// Runs one document action on `window` (a TaggedWindow). `companion`, when given, is a second
// window whose grids are saved and read after the window's own controls (the experimental-data
// window of the R-matrix and potential windows).
// Every call first sets the caption of the rate window to "Tarvena 1.0 - Rate Calculation - "
// followed by fileName. Open applies nothing unless the whole file matches the window's
// controls; Save replaces the file only once it is completely written.
// Returns false when the action failed; the message naming the file has then been shown
// through Messages::show and the window and the file on disk are as they were.
bool DocumentIO(DocAction action, const QString &fileName, QWidget *window,
                QWidget *companion = nullptr);

// The name of the current document, shared by all windows for the whole run. DocumentIO does
// not change it: the callers set it (New, Open, Save as), as their menus decide.
QString &currentDocumentName();

// A window that derives state from its controls (enabled commands, charts, cached fits)
// implements this as well as TaggedWindow: after a successful Open or New, DocumentIO calls
// documentRestored() on the window and on the companion. While DocumentIO writes the controls
// their signals are blocked, so change handlers do not fire; this is the one place to refresh.
class DocumentListener {
public:
  virtual ~DocumentListener() = default;
  virtual void documentRestored(DocAction action) = 0;
};

} // namespace tarvena
