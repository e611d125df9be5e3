// frmFtp, "Choose a reaction": picks one reaction of the compilation server and imports its
// data into the grid of the window that opened it, then draws them in that window's chart.
#pragma once

#include "server/reactionlist.h"
#include "server/ui/importdata.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;

namespace tarvena {

class Chart;
class Sheet;

class FrmFtp : public QDialog {
  Q_OBJECT
 public:
  explicit FrmFtp(QWidget *parent = nullptr);

  using Imported = std::function<void(const ImportResult &)>;

  // The entry point of the calculation windows' "K&esto server..." item: remembers the caller
  // window, its data grid and its chart, fetches the reaction list and shows frmFtp. After a
  // confirmed import the data are drawn with PlotData, or, when `imported` is given, the caller
  // draws them itself in that call. Returns false, doing nothing but raising frmFtp, while
  // an earlier choice is still loading.
  static bool showtot(QWidget *caller, Sheet *grid, Chart *chart, Imported imported = {});

  void fillReactionList(const ServerReactionList &list);
  bool pending() const { return pending_; }

 private:
  void Command1_Click();

  QLabel *Label1 = nullptr;
  QComboBox *Combo1 = nullptr;
  QPushButton *Command1 = nullptr;
  QPointer<QWidget> caller_;
  QPointer<Sheet> grid_;
  QPointer<Chart> chart_;
  Imported imported_;
  bool pending_ = false; // the list or a chosen reaction is loading
  int seriesCount_ = -1;
};

} // namespace tarvena
