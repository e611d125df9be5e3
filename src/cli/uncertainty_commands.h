// Rate uncertainties on the command line: the section "uncertainties" of a document read by the
// command line's document reader (the records and their numbers: cli/uncertainty_inputs.h).
#pragma once

#include "cli/document_reader.h"
#include "cli/uncertainty_inputs.h"

#include <optional>
#include <string>

namespace tarvena::cli {

// The section's records read and checked; an error names the file and the line that does not
// fit (a record for a resonance beyond `resonanceCount`, when given, or a second record for the
// same resonance or fit). No section: no uncertainties.
std::optional<DocumentUncertainties> UncertaintiesOfDocument(
    const DocumentData &document, std::string &error,
    std::optional<int> resonanceCount = std::nullopt);

} // namespace tarvena::cli
