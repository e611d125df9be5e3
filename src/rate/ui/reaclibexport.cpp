/*
 * Writes a REACLIB entry fitted to the computed rate. ExportReaclib collects T9 and rate from the
 * grid down to the first blank temperature, derives default products from the record, and asks for
 * Q, label and products through AskReaclibEntry. Each input is checked in turn, and the first
 * failure ends the export with a message. FitReaclibEntry, given the resonances and the optional
 * bound beyond the fitted range, returns either a failure with notices or the text that is written
 * to the path.
 */
#include "rate/ui/reaclibexport.h"

#include "charts/export.h"
#include "charts/sheet.h"
#include "common/checkedwrite.h"
#include "common/format.h"
#include "common/messages.h"
#include "common/settings.h"
#include "rate/reaclib_entry.h"
#include "rate/reaclib_nuclides.h"
#include "rate/ui/ratechart.h"
#include "reaction/reaction.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QLineEdit>

#include <cmath>

namespace tarvena {

std::optional<ReaclibExportChoice> AskReaclibEntry(QWidget *parent,
                                                   const ReaclibExportChoice &defaults) {
  // Without a dialog, the answer is taken from Messages. No answer keeps the defaults, and
  // "cancel" aborts. Otherwise "Q;label;products" fills the fields in that order, and blank fields
  // keep their defaults. Example: "2.5;;n13" sets Q to 2.5 and products to n13 and keeps the
  // default label.
  if (Messages::headless()) {
    ReaclibExportChoice choice = defaults;
    const QString answer = Messages::takeAnswer(AnswerFor::ReaclibEntry);
    if (answer.isNull()) return choice;
    if (answer.compare("cancel", Qt::CaseInsensitive) == 0) return std::nullopt;
    const QStringList fields = answer.split(';');
    QString *boxes[] = {&choice.Q, &choice.label, &choice.products};
    for (int i = 0; i < 3 && i < fields.size(); ++i)
      if (!fields[i].trimmed().isEmpty()) *boxes[i] = fields[i].trimmed();
    return choice;
  }
  QDialog dialog(parent);
  dialog.setObjectName("dlgReaclibEntry");
  dialog.setWindowTitle("REACLIB entry");
  auto *form = new QFormLayout(&dialog);
  auto box = [&](const char *name, const QString &text, const QString &tip) {
    auto *edit = new QLineEdit(text);
    edit->setObjectName(name);
    edit->setToolTip(tip);
    return edit;
  };
  QLineEdit *Q = box("txtReaclibQ", defaults.Q, "Q value of the reaction, MeV (required)");
  QLineEdit *label = box("txtReaclibLabel", defaults.label, "Label of the sets, 4 characters");
  QLineEdit *products =
      box("txtReaclibProducts", defaults.products,
          "Products, e.g. n13 or he4 c11; their mass numbers and charges add up to the reactants'");
  form->addRow("Q (MeV):", Q);
  form->addRow("Label:", label);
  form->addRow("Products:", products);
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  form->addRow(buttons);
  // Cancelling or closing the dialog returns no choice. The texts are trimmed, as headless answers
  // are.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return ReaclibExportChoice{Q->text().trimmed(), label->text().trimmed(),
                             products->text().trimmed()};
}

void ExportReaclib(QWidget *parent, const Sheet &results, const std::array<QLineEdit *, 6> &record,
                   const QString &path, const QString &defaultQ,
                   const std::vector<reaclib::FitResonance> &resonances,
                   const RatesAtTemperatures &ratesBeyond) {
  auto say = [parent](const QString &text, MessageKind kind = MessageKind::Info) {
    Messages::show(text, kind, parent);
  };
  const RateColumns c = FindRateColumns(results);
  std::vector<double> T9, rate;
  // A missing T9 or Rate column ends the loop at once and leaves T9 empty.
  for (int row = 2; c.t9 > 0 && c.rate > 0 && row <= results.usedRows(); ++row) {
    if (results.text(row, c.t9).trimmed().isEmpty()) break;
    T9.push_back(results.preciseValue(row, c.t9));
    rate.push_back(results.preciseValue(row, c.rate));
  }
  if (T9.empty()) {
    say("There are no rates to export: compute a rate first.");
    return;
  }
  std::array<std::string, 6> texts;
  for (std::size_t i = 0; i < 6; ++i) texts[i] = record[i]->text().trimmed().toStdString();

  std::string error;
  // The first pass gives no products; it only checks the record and supplies the default, whose
  // first product fills the dialog.
  const auto capture = reaclib::ReactionOfRecord(texts, "", error, "Products");
  if (!capture) {
    say(QString::fromStdString(error));
    return;
  }
  ReaclibExportChoice defaults{defaultQ, reaclibLabel(),
                               QString::fromStdString(capture->products.front())};
  const auto choice = AskReaclibEntry(parent, defaults);
  if (!choice) return;
  // Q is required, and the message quotes any text that is not a number.
  if (choice->Q.isEmpty() || !IsNumber(choice->Q.toStdString())) {
    say(QString("The REACLIB entry needs the Q value of the reaction in MeV%1.")
            .arg(choice->Q.isEmpty() ? QString() : ": \"" + choice->Q + "\" is not a number"));
    return;
  }
  if (const std::string why = reaclib::LabelRefusal(choice->label.toStdString()); !why.empty()) {
    say("The label of a REACLIB set: " + QString::fromStdString(why) + ".");
    return;
  }
  // The record is read again with the chosen products, which can fail even where the default
  // passed.
  const auto reaction =
      reaclib::ReactionOfRecord(texts, choice->products.toStdString(), error, "Products");
  if (!reaction) {
    say(QString::fromStdString(error));
    return;
  }
  const std::vector<reaclib::RatePoint> beyond =
      ratesBeyond ? ratesBeyond(T9) : std::vector<reaclib::RatePoint>{};
  const reaclib::ReaclibEntry entry = reaclib::FitReaclibEntry(
      T9, rate, texts, resonances, *reaction, choice->label.toStdString(),
      Val(choice->Q.toStdString()), physicalConstants().invBoltzmann, beyond);
  QStringList notices;
  for (const auto &n : entry.notices) notices << QString::fromStdString(n);
  // The fit's notices are shown together with the failure in one critical message.
  if (entry.failure) {
    notices << QString::fromStdString(*entry.failure);
    say(notices.join('\n'), MessageKind::Critical);
    return;
  }
  // The label is stored after a successful fit but before the write, so a failed write does not
  // undo it.
  setReaclibLabel(choice->label);
  const QString reason = writeFileChecked(path, QByteArray::fromStdString(entry.text));
  if (!reason.isEmpty()) {
    say(failedSaveMessage(path, reason), MessageKind::Critical);
    return;
  }
  // Any notices from the fit are shown with the confirmation.
  notices << "Written to " + QDir::toNativeSeparators(path) + ".";
  say(notices.join('\n'));
}

} // namespace tarvena
