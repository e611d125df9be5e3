// "Export rates..." as a REACLIB entry: the computed rates of the results grid fitted with sets
// that carry physics and written in the newer layout, for nucleosynthesis networks. A small
// dialog asks for Q, the label and the products.
#pragma once

#include "rate/reaclib_fit.h"
#include "rate/ui/rateexport.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

class QLineEdit;
class QWidget;

namespace tarvena {

class Sheet;

struct ReaclibExportChoice {
  QString Q;        // MeV; required
  QString label;    // 4 characters at most
  QString products; // library names separated by blanks or commas
};

// The dialog "REACLIB entry" with the three boxes filled from `defaults`; nothing when cancelled.
// Headless it takes one queued answer "Q;label;products" (an empty field keeps its default,
// "cancel" cancels).
std::optional<ReaclibExportChoice> AskReaclibEntry(QWidget *parent,
                                                   const ReaclibExportChoice &defaults);

// Fits the "Rate" column of `results` at its temperatures and writes the entry to `path`. The
// reaction is the record's capture into the compound nucleus unless other products are chosen;
// the fit takes the window's Boltzmann constant. A message gives the fit's maximum and rms
// deviation and every temperature where it deviates by more than 5 %.
// `defaultQ` fills the dialog's Q (the binding energy when the window knows it); `resonances` are
// the narrow-resonance candidates of the fit (the selected resonances with their strengths);
// `ratesBeyond` gives the rate outside the grid's range, where the entry stays within a factor 2.
void ExportReaclib(QWidget *parent, const Sheet &results, const std::array<QLineEdit *, 6> &record,
                   const QString &path, const QString &defaultQ = QString(),
                   const std::vector<reaclib::FitResonance> &resonances = {},
                   const RatesAtTemperatures &ratesBeyond = {});

} // namespace tarvena
