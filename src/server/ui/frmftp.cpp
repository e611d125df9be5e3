/*
 * Lets the user pick one server reaction in a combo box and imports its data for the window that
 * opened the dialog. showtot reuses the single registered frmFtp, stores that window's grid, chart
 * and callback, and keeps OK disabled while the list is fetched. Command1_Click imports the chosen
 * entry with its divisors, passes the six reaction numbers on with the result, then unloads the
 * dialog. pending_ covers both the fetch and the import and blocks a second start until a callback
 * clears it.
 */
#include "server/ui/frmftp.h"

#include "charts/chart.h"
#include "charts/plotdata.h"
#include "charts/sheet.h"
#include "common/messages.h"
#include "common/windows.h"
#include "server/ui/serverconnection.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tarvena {

FrmFtp::FrmFtp(QWidget *parent) : QDialog(parent) {
  setObjectName("frmFtp");
  setWindowTitle("Choose a reaction");
  setModal(false);
  auto *layout = new QVBoxLayout(this);
  Label1 = new QLabel(
      "Choose data which will be downloaded from the KESTO server (click on the arrow to "
      "select) :",
      this);
  Label1->setObjectName("Label1");
  Label1->setWordWrap(true);
  Combo1 = new QComboBox(this);
  Combo1->setObjectName("Combo1");
  Command1 = new QPushButton("OK", this);
  Command1->setObjectName("Command1");
  layout->addWidget(Label1);
  layout->addWidget(Combo1);
  layout->addWidget(Command1, 0, Qt::AlignRight);
  connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
  resize(420, 150);
}

bool FrmFtp::showtot(QWidget *caller, Sheet *grid, Chart *chart, Imported imported) {
  auto *window = qobject_cast<FrmFtp *>(WindowRegistry::load("frmFtp"));
  if (!window) return false;
  // While a fetch or import is pending, or another transfer runs, the stored caller, grid and
  // chart are not replaced, so the running callback still serves the window that asked.
  if (window->pending_ || TransferRunning()) {
    window->show();
    window->raise();
    return false;
  }
  window->caller_ = caller;
  window->grid_ = grid;
  window->chart_ = chart;
  window->imported_ = std::move(imported);
  window->Combo1->clear();
  window->Command1->setEnabled(false);
  window->pending_ = true;
  window->show();
  window->raise();
  // If frmFtp is unloaded before the fetch ends, the guarded callback does nothing; otherwise OK
  // is enabled only when the combo holds entries by then.
  const QPointer<FrmFtp> self(window);
  GetReactionList("ftp", [self](bool) {
    if (!self) return;
    self->pending_ = false;
    self->Command1->setEnabled(self->Combo1->count() > 0);
  });
  return true;
}

void FrmFtp::fillReactionList(const ServerReactionList &list) {
  Combo1->clear();
  for (const std::string &name : list.Names) Combo1->addItem(QString::fromStdString(name));
  if (Combo1->count() > 0) Combo1->setCurrentIndex(0);
}

void FrmFtp::Command1_Click() {
  if (pending_) return;
  const ServerReactionList &list = serverReactionList();
  // An empty combo reports index -1, which max turns into 0; the size check then returns, as with
  // n = 0 against a list of 0 names.
  const int n = std::max(0, Combo1->currentIndex());
  if (n >= static_cast<int>(list.Names.size())) return;
  if (caller_) {
    caller_->show();
    caller_->raise();
  }
  ImportRequest request;
  request.source = QString::fromStdString(list.Names[n]);
  request.fromServer = true;
  request.grid = grid_;
  request.energyFactor = list.Numbers[n][6];
  request.sFactorFactor = list.Numbers[n][7];
  request.parent = caller_;
  // The entry's reaction goes with the imported data: the window that asked for them reads it
  // from the result, not from this list, which may be gone or show another entry by then.
  std::array<double, 6> reaction{};
  for (std::size_t i = 0; i < reaction.size(); ++i) reaction[i] = list.Numbers[n][i];
  pending_ = true;
  Command1->setEnabled(false);
  const QPointer<FrmFtp> self(this);
  ImportData(request, [self, reaction](const ImportResult &imported) {
    if (!self) return;
    self->pending_ = false;
    self->Command1->setEnabled(true);
    if (!imported.cancelled) {
      ImportResult result = imported;
      result.reaction = reaction;
      // A callback given to showtot replaces the default PlotData drawing; without one, nothing is
      // drawn once the grid or chart is gone.
      if (self->imported_)
        self->imported_(result);
      else if (self->grid_ && self->chart_)
        PlotData(self->grid_, self->chart_, self->seriesCount_, false);
    }
    // frmFtp goes once the choice is made; not from inside its own handler.
    QTimer::singleShot(0, [self] {
      if (self) WindowRegistry::unload(self);
    });
  });
}

} // namespace tarvena
