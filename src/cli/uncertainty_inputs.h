// The uncertain inputs of a rate document, shared by the command line and the rate window: the
// uncertainties it keeps (its section "uncertainties") as texts and as numbers, and the columns
// of a sampling run's table. The model sampled is rate/uncertainty_model.h's, built from the
// run's typed input.
//
// The section "uncertainties" follows the positional records, so that documents without it open
// as before. Its records:
//   "resonance", k, dE, dGp, dGg, UL   resonance k of the table (from 1): the texts of its
//                                       uncertainty cells (MeV, or a relative uncertainty such
//                                       as "10%") and whether Gp is an upper limit;
//   "fit", f, dN, C11, C12, ..., Cmm   S-factor fit f: the relative uncertainty dN of the
//                                       normalisation of its data, then the covariance of its m
//                                       coefficients row by row (none when not kept).
#pragma once

#include "cli/table_output.h"
#include "documents/record_codec.h"
#include "rate/starlib.h"
#include "rate/uncertainty.h"
#include "rate/uncertainty_model.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarvena::cli {

inline constexpr const char *kUncertaintySection = "uncertainties";

// An uncertainty as typed: empty (or "-", a placeholder in imported files) is none, "0.002" is in
// the quantity's unit, "10%" is relative. std::nullopt for a text that is neither or a negative
// value.
std::optional<Spread> ParseSpread(const std::string &text);

struct ResonanceUncertainty {
  std::string dE, dGp, dGg; // texts as typed
  bool upperLimit = false;
};

struct FitUncertainty {
  double normalisation = 0;       // relative standard deviation
  std::vector<double> covariance; // m x m, row by row; empty when not kept
};

struct DocumentUncertainties {
  std::map<int, ResonanceUncertainty> resonances; // by resonance number from 1
  std::map<int, FitUncertainty> fits;             // by fit number from 1
};

// The records of the section alone, the head record on line `line`; `error` says
// which record does not fit (its line) and what is wrong: a record that is neither form, a
// second record for the same resonance or fit, or (when `resonanceCount` is given) a record for
// a resonance the table does not have.
std::optional<DocumentUncertainties> UncertaintiesOfRecords(
    const std::vector<Record> &records, int line, std::string &error,
    std::optional<int> resonanceCount = std::nullopt);
// The records of the section for these uncertainties (none when there are none).
std::vector<Record> UncertaintyRecords(const DocumentUncertainties &uncertainties);

// The uncertainties as numbers, to be laid over the typed input of the run (UncertaintyModelOf):
// a relative dE stays relative to the resonance's energy. A failure names the resonance whose
// text is not a number, a percentage or empty.
Outcome<InputUncertainties> InputUncertaintiesOf(const DocumentUncertainties &uncertainties);

// The names of the contribution columns: "non-resonant", then "resonance k" with k the number of
// the resonance in the table (UncertaintyModel::resonanceNumbers: the model holds the selected
// ones only).
std::vector<Column> UncertaintyColumns(const std::vector<int> &resonanceNumbers);

// The numbers of a run as rows of a table (every column of UncertaintyColumns).
void AppendUncertaintyRows(const UncertaintyResult &result, ResultTable &table);

} // namespace tarvena::cli
