#include "reaction/ui/reactionui.h"

#include "common/messages.h"
#include "common/windows.h"
#include "reaction/reaction.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace tarvena {

QWidget *ReactionRecordRow(std::array<QLineEdit *, 6> &boxes) {
  static const std::array<const char *, 6> labels = {"A1=", "Z1=", "A2=", "Z2=", "I1=", "I2="};
  static const std::array<const char *, 6> tips = {"Mass of nucleus 1",
                                                   "Charge of nucleus 1",
                                                   "Mass of nucleus 2",
                                                   "Charge of nucleus 2",
                                                   "spin of nucleus 1 (*2 if half-integer)",
                                                   "spin of nucleus 2 (*2 if half-integer)"};
  auto *row = new QWidget;
  auto *h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  for (int i = 0; i < 6; ++i) {
    auto *label = named(new QLabel(labels[i]), QString("Label2(%1)").arg(i));
    label->setToolTip(tips[i]);
    boxes[i] = named(new QLineEdit, QString("Text2(%1)").arg(i));
    boxes[i]->setMaximumWidth(70);
    boxes[i]->setToolTip(tips[i]);
    label->setBuddy(boxes[i]);
    h->addWidget(label);
    h->addWidget(boxes[i]);
    h->addSpacing(8);
  }
  h->addStretch(1);
  return row;
}

std::array<std::string, 6> ReactionTexts(const QWidget *form) {
  std::array<std::string, 6> texts;
  for (int i = 0; i < 6; ++i) {
    if (auto *box = control<QLineEdit>(form, QString("Text2_%1").arg(i)))
      texts[i] = box->text().toStdString();
  }
  return texts;
}

bool CheckNuclei(QWidget *form) {
  const NucleiCheck check = CheckNuclei(ReactionTexts(form));
  for (const auto &message : check.messages)
    Messages::show(QString::fromStdString(message), MessageKind::Info, form);
  return check.bad;
}

} // namespace tarvena
