#include "reaction/ui/reactionui.h"

#include "common/messages.h"
#include "common/windows.h"
#include "reaction/reaction.h"

#include <QLineEdit>

namespace tarvena {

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
