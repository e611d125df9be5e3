// frmMain, "Web access to the Kesto server": the reactions of the compilation server grouped by
// reaction type in the menus of "&Load"; a chosen reaction's S-factor data go into the grid and
// the chart, its reference text under "References" and its six reaction numbers into the boxes.
#pragma once

#include "common/windows.h"
#include "documents/documentio.h"
#include "server/reactionlist.h"

#include <QMainWindow>

#include <array>
#include <vector>

class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class QTextEdit;

namespace tarvena {

class Chart;
class Sheet;

class FrmMain : public QMainWindow, public TaggedWindow, public ExportHeader {
  Q_OBJECT
 public:
  explicit FrmMain(QWidget *parent = nullptr);

  std::vector<TaggedControl> taggedControls() const override;
  // The reaction's six numbers, so that the rate window imports the exported file.
  std::string exportHeader() const override;

  // Captions of the seven category menus from the list (categories 0 to 6, in file order);
  // element 0 of an empty category stays hidden.
  void fillReactionMenus(const ServerReactionList &list);

  // Loads entry `item` of the reaction list; `caption` names it in the chart title.
  void menu(int item, const QString &caption);

  // The seven category menus' control-array names, in the order of "&Load".
  static const std::array<const char *, kShownCategories> &categoryMenuNames();

 protected:
  void closeEvent(QCloseEvent *event) override;

 private:
  void buildMenus();
  QWidget *buildCentre();
  QAction *categoryElement(int category, int index);
  void categoryClick(int category, int index);
  void mnuExport_Click();
  void mnuHelpContents_Click();
  void setLoadEnabled(bool enabled);

  std::array<QLineEdit *, 6> Text2{};
  Sheet *Spreadsheet1 = nullptr;
  Chart *ChartSpace1 = nullptr;
  QPushButton *Command1 = nullptr;
  QTextEdit *RichTextBox1 = nullptr;
  QMenu *loadMenu_ = nullptr;
  std::array<QMenu *, kShownCategories> mnuload{};
  std::array<std::vector<QAction *>, kShownCategories> elements_;
  int seriesCount_ = -1;
};

} // namespace tarvena
