// A work document turned into the request of its engine, as the window builds the request from
// the same controls after opening the document in a fresh window.
#pragma once

#include "cli/document_reader.h"
#include "potential/potential_adapter.h"
#include "rate/rate_adapter.h"
#include "rmatrix/rmatrix_adapter.h"

#include <optional>
#include <string>
#include <vector>

namespace tarvena::cli {

struct RateDocument {
  RateRequest request; // the data rows and the resonance rows both filled; see RateRequestFor
  FitRegistry fits;    // the S-factor fits kept in the document
  // The method of the rates saved in the document's results grid, when it holds any.
  std::optional<RateMethod> savedMethod;
  int switchedOffPoints = 0; // data cells switched off (they only change new fits)
};

struct RMatrixDocument {
  // The request as the window reads it: the varied (red) parameters marked in poleRed and CRed
  // from the document's "varied parameters", the data points from the data grid and the
  // document's "data rows" (the points below an empty energy cell).
  rmatrix::RMatrixRequest request;
};

// Each gives std::nullopt and sets `error` (naming the file and what is wrong) when the
// document's sections do not fit.
std::optional<RateDocument> RateFromDocument(const DocumentData &document, std::string &error);
std::optional<RMatrixDocument> RMatrixFromDocument(const DocumentData &document,
                                                   std::string &error);
PotentialTexts PotentialFromDocument(const DocumentData &document);

// The request for one method: the data rows only when the linear interpolation of the data is
// the chosen curve of a non-resonant rate, the resonance rows only for the resonant rate, as the
// window reads its grids for each command.
RateRequest RateRequestFor(RateMethod method, const RateDocument &document);

// The engine's typed input for `request` (RateRequestFor, perhaps changed by command-line
// options) with the document's fits: the texts read with `Val` after the window's checks.
// std::nullopt, with the checks' messages in `notices`, when a check refuses.
std::optional<RateInput> RateInputOfDocument(RateMethod method, const RateRequest &request,
                                             const RateDocument &document,
                                             std::vector<std::string> &notices);

} // namespace tarvena::cli
