// "Export rates...": the results grid of the rate window as a CSV or TSV table, every number at
// full precision, under a comment header that names the reaction and the source of each column.
#pragma once

#include "rate/reaclib_fit.h"

#include <QString>

#include <array>
#include <functional>
#include <vector>

class QLineEdit;
class QWidget;

namespace tarvena {

class Sheet;

// The rate the window computes at the given temperatures from the inputs of its last run: the
// bound of a REACLIB entry beyond its fitted range (reaclib::RatesBeyond).
using RatesAtTemperatures =
    std::function<std::vector<reaclib::RatePoint>(const std::vector<double> &T9)>;

// The table text: comment lines starting with "#", then one header line (titles with units),
// then one line per temperature. `separator` is ',' or '\t'.
QString RatesTable(const Sheet &results, const std::array<QLineEdit *, 6> &record, QChar separator);

// Asks for a file name (.csv for commas, .tsv or .txt for tabs; no suffix means .csv) and writes
// the table; .reaclib writes the fitted REACLIB entry instead (rate/ui/reaclibexport.h). Cancelling
// writes nothing; another suffix is refused with a message; a failed write gives the message of
// every failed save and keeps any previous file.
// `bindingEnergy` (MeV) is the default Q of a REACLIB entry, empty when the window knows none;
// `resonances` are the narrow-resonance candidates of its fit, `ratesBeyond` its bound.
void ExportRates(QWidget *parent, const Sheet &results, const std::array<QLineEdit *, 6> &record,
                 const QString &bindingEnergy = QString(),
                 const std::vector<reaclib::FitResonance> &resonances = {},
                 const RatesAtTemperatures &ratesBeyond = {});

} // namespace tarvena
