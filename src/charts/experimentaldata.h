// The experimental-data window that the calculation windows share, as a service they reach
// without knowing whose window it is: the grid of measured S-factor points (energy, S, dS,
// reference and selection from row 2) that a calculation draws beside its curves, saves with its
// document and imports into. The data window serves one calculation window at a time, the one
// whose document holds the points now; only that window learns of edits of the grid. The window
// library that owns the data window installs the service when the application registers its
// windows; until then there is no data window and the calls below return nothing.
#pragma once

#include <functional>

class QObject;
class QWidget;

namespace tarvena {

class Sheet;

// Called after every change of the grid's cells while the data window serves the claimant.
using DataEdited = std::function<void()>;

struct ExperimentalDataService {
  // The data window, created on first use; nullptr when it cannot be.
  std::function<QWidget *()> window;
  // Its grid of points; nullptr without a window.
  std::function<Sheet *()> grid;
  // Makes the data window serve `client` until another window claims it: from now on an edit of
  // the grid calls `edited` (and no earlier claimant's). The claim ends when `client` is
  // destroyed. Returns the window, nullptr when there is none.
  std::function<QWidget *(QObject *client, DataEdited edited)> claim;
};

// Installs the service (an empty one removes it).
void setExperimentalDataService(ExperimentalDataService service);

// The calls of a calculation window, through the installed service. Without one they return
// nullptr and change nothing; the caller tells the user (kNoExperimentalDataMessage).
QWidget *experimentalDataWindow();
Sheet *experimentalDataGrid();
QWidget *claimExperimentalData(QObject *client, DataEdited edited);

inline const char *const kNoExperimentalDataMessage =
    "The experimental-data window is not available in this program.";

} // namespace tarvena
