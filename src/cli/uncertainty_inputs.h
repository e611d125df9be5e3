// The uncertain inputs of a rate document, shared by the command line and the rate window: the
// uncertainties it keeps (its section "uncertainties"), the rate model of a method for the
// sampler, and the columns of a sampling run's table.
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
#include "rate/rate_adapter.h"
#include "rate/starlib.h"
#include "rate/uncertainty.h"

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
// which record does not fit (its line) and what is wrong.
std::optional<DocumentUncertainties> UncertaintiesOfRecords(const std::vector<Record> &records,
                                                            int line, std::string &error);
// The records of the section for these uncertainties (none when there are none).
std::vector<Record> UncertaintyRecords(const DocumentUncertainties &uncertainties);

// The rate model of one method: the selected resonances with their uncertainties for the resonant
// rate, the chosen polynomial S-factor fit with its covariance and normalisation for the
// non-resonant rate. std::nullopt with `error` when the method has no model (the simple
// approximation, the linear interpolation of the data) or an uncertainty is not a number.
// `notices` say which inputs carry no uncertainty.
std::optional<RateModel> UncertaintyModel(RateMethod method, const RateRequest &request,
                                          const FitRegistry &fits,
                                          const DocumentUncertainties &uncertainties,
                                          std::vector<std::string> &notices, std::string &error);

// The names of the contribution columns: "non-resonant", then "resonance k" with k the number of
// the resonance in the table (the model holds the selected ones only).
std::vector<Column> UncertaintyColumns(const std::vector<int> &resonanceNumbers);

// The numbers of a run as rows of a table (every column of UncertaintyColumns).
void AppendUncertaintyRows(const UncertaintyResult &result, ResultTable &table);

// The resonance numbers (from 1) of the selected rows, in table order.
std::vector<int> SelectedResonances(const RateRequest &request);

} // namespace tarvena::cli
