// The record positions the command line reads a document by, against the windows that write it:
// the same controls, in the same order, of the same kinds, so that the two cannot drift apart.
#include "cli/document_layout.h"

#include "common/windows.h"
#include "potential/ui/frmpot.h"
#include "rate/ui/frmrate.h"
#include "rmatrix/ui/frmrmat.h"
#include "rmatrix/ui/frmrmatdata.h"

#include <QCheckBox>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <memory>

using namespace tarvena;
using tarvena::cli::DocumentType;
using tarvena::cli::SlotKind;

namespace {

// The kind of records the document code writes for a tagged control.
SlotKind kindOf(const TaggedControl &c) {
  switch (c.tag) {
    case Tag::Texte:
    case Tag::Label: return SlotKind::Text;
    case Tag::Option:
      return qobject_cast<const QRadioButton *>(c.widget) ? SlotKind::Radio : SlotKind::Check;
    case Tag::Liste: return SlotKind::List;
    case Tag::Combo: return SlotKind::Combo;
    case Tag::Sheet: return SlotKind::Sheet;
    case Tag::Chart: return SlotKind::Chart;
  }
  return SlotKind::Chart;
}

struct Expected {
  std::string window, name;
  SlotKind kind;
};

// The document's controls as the document code collects them: the window's tagged controls, then
// the grids of the companion window.
std::vector<Expected> documentControls(const QString &windowName, const TaggedWindow &window,
                                       const TaggedWindow *companion = nullptr) {
  std::vector<Expected> list;
  for (const TaggedControl &c : window.taggedControls())
    if (c.widget)
      list.push_back({windowName.toStdString(), c.widget->objectName().toStdString(), kindOf(c)});
  if (companion)
    for (const TaggedControl &c : companion->taggedControls())
      if (c.widget && c.tag == Tag::Sheet)
        list.push_back({"frmRmatdata", c.widget->objectName().toStdString(), kindOf(c)});
  return list;
}

void expectLayout(DocumentType type, const std::vector<Expected> &controls) {
  const auto &layout = cli::DocumentLayout(type);
  ASSERT_EQ(layout.size(), controls.size());
  for (std::size_t i = 0; i < layout.size(); ++i) {
    SCOPED_TRACE("position " + std::to_string(i) + ": " + controls[i].name);
    EXPECT_EQ(layout[i].window, controls[i].window);
    EXPECT_EQ(layout[i].name, controls[i].name);
    EXPECT_EQ(layout[i].kind, controls[i].kind);
  }
}

TEST(DocumentLayout, RateWindow) {
  auto window = std::make_unique<FrmRate>();
  expectLayout(DocumentType::Rate, documentControls("frmRate", *window));
}

TEST(DocumentLayout, RMatrixWindowAndItsDataWindow) {
  auto window = std::make_unique<FrmRmat>();
  auto data = std::make_unique<FrmRmatdata>();
  expectLayout(DocumentType::RMatrix, documentControls("frmRmat", *window, data.get()));
}

TEST(DocumentLayout, PotentialWindowAndItsDataWindow) {
  auto window = std::make_unique<FrmPot>();
  auto data = std::make_unique<FrmRmatdata>();
  expectLayout(DocumentType::Potential, documentControls("frmpot", *window, data.get()));
}

} // namespace
