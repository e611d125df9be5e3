#include "cli/command_line.h"

#include "cli/document_reader.h"
#include "cli/document_requests.h"
#include "cli/reaclib_commands.h"
#include "cli/strict_number.h"
#include "cli/table_output.h"
#include "cli/uncertainty_commands.h"
#include "common/format.h"
#include "potential/potential_inputs.h"
#include "rate/reaclib_nuclides.h"
#include "reaction/compilations.h"
#include "reaction/reaction.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <unistd.h>

namespace tarvena::cli {

namespace {

// The message of a calculation that ended in a fault, as the windows show it.
const char *const kGeneralFault = "An error occured somewhere. Please check your data.";

struct UsageError {
  std::string message;
};
struct Refused {
  std::string message;
};

// ---------------------------------------------------------------------------------------------
// Help texts.

const char *const kMainHelp =
    "Usage: tarvena [COMMAND FILE [OPTIONS]]\n"
    "Without a command, starts the workbench. The commands run a saved document without a\n"
    "display and print its numbers:\n"
    "  tarvena rate FILE.ttp        reaction rates of a rate document\n"
    "  tarvena rmatrix FILE.trm     R-matrix S-factor (and fit) of an R-matrix document\n"
    "  tarvena potential FILE.tpm   potential-model S-factor of a potential document\n"
    "  tarvena COMMAND --help       the options of a command\n"
    "Exit status: 0 success, 1 input refused, 2 usage error.\n";

const char *const kCommonOptions =
    "  --format csv|tsv|json   output format (default csv; CSV and TSV start with '#' header\n"
    "                          lines naming the reaction, the method and the units)\n"
    "  --out FILE              write to FILE (replaced only once completely written)\n"
    "  --help                  this text\n"
    "Numbers are printed at full precision. Notices of the calculation go to standard error.\n"
    "Exit status: 0 success, 1 input refused, 2 usage error.\n";

std::string rateHelp() {
  return std::string(
             "Usage: tarvena rate FILE.ttp [OPTIONS]\n"
             "Thermonuclear reaction rate N_A<sigma v> (cm3 mol-1 s-1) of a rate document.\n"
             "  --method approximation|non-resonant|resonant|total\n"
             "                          total: the non-resonant rate plus every resonance,\n"
             "                          each term in its own column;\n"
             "                          default: the method of the rates saved in the document,\n"
             "                          else non-resonant when an S-factor fit is chosen\n"
             "  --t9 LIST|MIN:MAX:STEP  temperatures in GK: a comma-separated list, or a grid of\n"
             "                          at most 60 (default: the grid of the document)\n"
             "  --reaclib LIBRARY       add the column REACLIB: the summed rate of the sets of\n"
             "                          the document's reaction in the REACLIB file LIBRARY\n"
             "                          (either layout); the header names the sets used\n"
             "  --format reaclib        fit the rate at all temperatures of the run with\n"
             "                          seven-parameter sets and write them as a REACLIB entry\n"
             "                          (newer layout); the fit's deviations go to standard\n"
             "                          error, exit 0 even above 5 %, 1 when no fit is possible\n"
             "  --q MEV                 Q value of the reaction for --format reaclib (required:\n"
             "                          a rate document does not hold it)\n"
             "  --label NAME            label of the sets, at most 4 characters (default trva)\n"
             "  --products \"NAMES\"      products of the reaction for --format reaclib and\n"
             "                          --reaclib, e.g. \"he4 c11\" (default: the compound\n"
             "                          nucleus of the capture)\n"
             "  --samples N             sample the uncertain inputs N times (e.g. 10000) and\n"
             "                          print per temperature the rate of the central inputs,\n"
             "                          the 0.16, 0.50, 0.84 quantiles low, median, high, the\n"
             "                          lognormal mu, sigma, f.u. = exp(sigma), the\n"
             "                          Anderson-Darling A2 of ln rate against a normal law,\n"
             "                          taken on the first 5000 samples whatever N (above 1\n"
             "                          the lognormal fits poorly), and each input's share of\n"
             "                          the rate; any N runs in bounded memory (beyond 20000\n"
             "                          samples the quantiles come from a histogram of ln rate\n"
             "                          with bins of 1E-4)\n"
             "  --seed S                seed of the random streams (default 20100401); the same\n"
             "                          seed gives the same numbers on any number of cores\n"
             "  --format starlib        a STARLIB table: the reaction (REACLIB naming), then 60\n"
             "                          rows T9, median rate, f.u.; without --samples the rate\n"
             "                          of the central inputs and \"unsampled\" instead of f.u.\n"
             "                          (--q required, --label and --products as for reaclib)\n") +
         kCommonOptions;
}

std::string rmatrixHelp() {
  return std::string(
             "Usage: tarvena rmatrix FILE.trm [OPTIONS]\n"
             "R-matrix S-factor (MeV b) of an R-matrix document, in its saved mode.\n"
             "  --fit                   minimise chi-square over the document's data; the\n"
             "                          parameters marked as varied in the window are varied\n"
             "                          and printed with their errors (JSON: also their\n"
             "                          covariance matrix, in the order of the parameters)\n"
             "  --energies MIN:MAX:STEP S-factor at these energies (MeV, centre of mass)\n") +
         kCommonOptions;
}

std::string potentialHelp() {
  return std::string(
             "Usage: tarvena potential FILE.tpm [OPTIONS]\n"
             "Potential-model capture S-factor (MeV b) of a potential document.\n"
             "  --energies MIN:MAX:STEP energies (MeV, centre of mass); default: the "
             "document's\n") +
         kCommonOptions;
}

// ---------------------------------------------------------------------------------------------
// Options.

struct Options {
  std::string command;
  std::string file;
  std::optional<std::string> method, t9, energies, out;
  OutputFormat format = OutputFormat::Csv;
  bool reaclibFormat = false; // --format reaclib: the fitted sets instead of a table
  bool starlibFormat = false; // --format starlib: a table of 60 rows with factor uncertainties
  std::optional<int> samples;
  std::optional<std::uint64_t> seed;
  std::optional<std::string> reaclibLibrary, products, label;
  std::optional<double> Q;
  bool fit = false;
  bool help = false;
};

std::vector<std::string> split(const std::string &text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const auto at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

struct Range {
  double min = 0, max = 0, step = 0;
};

// MIN:MAX:STEP, three numbers (a usage error when it is not).
Range parseRange(const std::string &option, const std::string &text) {
  const auto parts = split(text, ':');
  if (parts.size() != 3) throw UsageError{option + " wants MIN:MAX:STEP, not \"" + text + "\""};
  Range r;
  double *fields[] = {&r.min, &r.max, &r.step};
  for (int i = 0; i < 3; ++i) {
    const auto x = StrictNumber(parts[static_cast<std::size_t>(i)]);
    if (!x)
      throw UsageError{option + ": \"" + parts[static_cast<std::size_t>(i)] + "\" is not a number"};
    *fields[i] = *x;
  }
  return r;
}

Options parseOptions(const std::vector<std::string> &args) {
  Options o;
  o.command = args[1];
  const std::set<std::string> valued = {"--method", "--t9",      "--energies", "--format",
                                        "--out",    "--reaclib", "--products", "--label",
                                        "--q",      "--samples", "--seed"};
  const std::map<std::string, std::set<std::string>> allowed = {
      {"rate",
       {"--method", "--t9", "--format", "--out", "--help", "--reaclib", "--products", "--label",
        "--q", "--samples", "--seed"}},
      {"rmatrix", {"--fit", "--energies", "--format", "--out", "--help"}},
      {"potential", {"--energies", "--format", "--out", "--help"}}};
  const std::set<std::string> &accepted = allowed.at(o.command);
  for (std::size_t i = 2; i < args.size(); ++i) {
    std::string arg = args[i], value;
    bool hasValue = false;
    if (arg.rfind("--", 0) == 0) {
      if (const auto eq = arg.find('='); eq != std::string::npos) {
        value = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
        hasValue = true;
      }
      if (arg == "-h") arg = "--help";
      if (!accepted.count(arg))
        throw UsageError{"unknown option " + arg + " for tarvena " + o.command};
      if (valued.count(arg) && !hasValue) {
        if (i + 1 >= args.size()) throw UsageError{"the option " + arg + " wants a value"};
        value = args[++i];
      } else if (!valued.count(arg) && hasValue) {
        throw UsageError{"the option " + arg + " takes no value"};
      }
      if (arg == "--help")
        o.help = true;
      else if (arg == "--fit")
        o.fit = true;
      else if (arg == "--method")
        o.method = value;
      else if (arg == "--t9")
        o.t9 = value;
      else if (arg == "--energies")
        o.energies = value;
      else if (arg == "--out")
        o.out = value;
      else if (arg == "--reaclib")
        o.reaclibLibrary = value;
      else if (arg == "--products")
        o.products = value;
      else if (arg == "--label")
        o.label = value;
      else if (arg == "--q") {
        o.Q = StrictNumber(value);
        if (!o.Q) throw UsageError{"--q: \"" + value + "\" is not a number (MeV)"};
      } else if (arg == "--samples") {
        const auto n = StrictNumber(value);
        if (!n || *n != std::floor(*n) || *n < 2 || *n > 10000000)
          throw UsageError{"--samples wants a whole number from 2 to 10000000, not \"" + value +
                           "\""};
        o.samples = static_cast<int>(*n);
      } else if (arg == "--seed") {
        std::uint64_t seed = 0;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seed);
        if (value.empty() || ec != std::errc() || end != value.data() + value.size())
          throw UsageError{"--seed wants a whole number from 0 to 18446744073709551615, not \"" +
                           value + "\""};
        o.seed = seed;
      } else if (arg == "--format") {
        o.reaclibFormat = false;
        o.starlibFormat = false;
        if (value == "reaclib" && o.command == "rate")
          o.reaclibFormat = true;
        else if (value == "starlib" && o.command == "rate")
          o.starlibFormat = true;
        else if (value == "csv")
          o.format = OutputFormat::Csv;
        else if (value == "tsv")
          o.format = OutputFormat::Tsv;
        else if (value == "json")
          o.format = OutputFormat::Json;
        else
          throw UsageError{std::string(o.command == "rate"
                                           ? "--format wants csv, tsv, json, reaclib or starlib"
                                           : "--format wants csv, tsv or json") +
                           ", not \"" + value + "\""};
      }
    } else if (arg == "-h") {
      o.help = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw UsageError{"unknown option " + arg + " for tarvena " + o.command};
    } else if (o.file.empty()) {
      o.file = arg;
    } else {
      throw UsageError{"one document at a time: \"" + arg + "\" follows \"" + o.file + "\""};
    }
  }
  if (!o.help && o.file.empty()) throw UsageError{"tarvena " + o.command + " wants a document"};
  if (!o.help && o.starlibFormat) {
    if (!o.Q)
      throw UsageError{
          "--format starlib wants the Q value of the reaction: give it with --q MEV "
          "(a rate document does not hold it)"};
    if (o.reaclibLibrary)
      throw UsageError{
          "--reaclib adds a column to a csv, tsv or json table; --format starlib "
          "writes no such table"};
  }
  if (o.seed && !o.samples) throw UsageError{"--seed belongs to --samples"};
  if (o.samples && o.reaclibFormat)
    throw UsageError{
        "--format reaclib fits the rate itself; --samples gives its uncertainty "
        "as a table or as --format starlib"};
  if (o.samples && o.reaclibLibrary)
    throw UsageError{
        "--reaclib adds a column to the rate table; with --samples the table is "
        "the one of the uncertainties"};
  if (!o.help && o.reaclibFormat) {
    // Q is the energy a network releases per reaction and the base of its reverse rates; a rate
    // document does not hold it (the E_f of a resonance is the final state of its gamma
    // transition, not necessarily the ground state), so it is never guessed.
    if (!o.Q)
      throw UsageError{
          "--format reaclib wants the Q value of the reaction: give it with --q MEV "
          "(a rate document does not hold it)"};
    if (o.reaclibLibrary)
      throw UsageError{
          "--reaclib adds a column to a csv, tsv or json table; --format reaclib "
          "writes no table"};
  }
  if (!o.reaclibFormat && !o.starlibFormat && (o.Q || o.label))
    throw UsageError{std::string(o.Q ? "--q" : "--label") +
                     " belongs to --format reaclib or --format starlib"};
  if (o.products && !o.reaclibFormat && !o.starlibFormat && !o.reaclibLibrary)
    throw UsageError{"--products belongs to --format reaclib, --format starlib or --reaclib"};
  if (o.label && (o.label->empty() || o.label->size() > 4 ||
                  o.label->find_first_of(" \t\r\n") != std::string::npos))
    throw UsageError{"--label wants 1 to 4 characters without blanks, not \"" + *o.label + "\""};
  if (o.method && *o.method != "approximation" && *o.method != "non-resonant" &&
      *o.method != "resonant" && *o.method != "total")
    throw UsageError{"--method wants approximation, non-resonant, resonant or total, not \"" + *o.method +
                     "\""};
  return o;
}

// ---------------------------------------------------------------------------------------------
// Shared pieces.

// Progress on standard error, only when it is a terminal.
struct Progress {
  bool shown = isatty(STDERR_FILENO) != 0;
  std::string what;
  bool drawn = false;
  RunContext context() {
    RunContext c;
    if (shown)
      c.progress = [this](int done, int total) {
        std::fprintf(stderr, "\r%s: %d of %d", what.c_str(), done, total);
        std::fflush(stderr);
        drawn = true;
      };
    return c;
  }
  ~Progress() {
    if (drawn) std::fprintf(stderr, "\r\033[K");
  }
};

// The folder of the shipped data (compilation lists): TARVENA_DATA_DIR, else "data" beside the
// executable or one level up, else the source tree's.
std::string dataFolder() {
  if (const char *env = std::getenv("TARVENA_DATA_DIR"); env && *env) return env;
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec)
    for (const char *candidate : {"data", "../data"}) {
      const auto folder = exe.parent_path() / candidate;
      if (std::filesystem::exists(folder / "list_ca88", ec)) return folder.string();
    }
  return TARVENA_SOURCE_DATA_DIR;
}

void printNotices(const std::vector<std::string> &notices) {
  for (const auto &n : notices) std::cerr << n << "\n";
}

std::string reactionLabel(const std::array<std::string, 6> &r) {
  return EntranceChannelLabel(Val(r[0]), Val(r[1]), Val(r[2]), Val(r[3]));
}

DocumentData readDocument(DocumentType type, const std::string &file) {
  DocumentReadResult read = ReadDocumentFile(type, file);
  if (!read.document) throw Refused{read.error};
  return std::move(*read.document);
}

int emitText(const std::string &text, const Options &o) {
  if (o.out) {
    const std::string reason = WriteFileChecked(*o.out, text);
    if (!reason.empty())
      throw Refused{"The file " + *o.out + " could not be written (" + reason +
                    "); an earlier file of that name is kept."};
  } else {
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) != 0) throw Refused{"The results could not be written."};
  }
  return kExitSuccess;
}

int emit(const ResultTable &table, const Options &o) {
  return emitText(FormatTable(table, o.format), o);
}

std::string refusedRun(const std::string &file, const std::vector<std::string> &notices,
                       bool fault) {
  std::string text = "The calculation of " + file + " was refused";
  if (fault) text = "The calculation of " + file + " ended in a fault: " + kGeneralFault;
  for (const auto &n : notices) text += "\n" + n;
  return text;
}

// ---------------------------------------------------------------------------------------------
// tarvena rate

std::string refusedFit(const std::vector<std::string> &notices, const std::string &why) {
  std::string text;
  for (const auto &n : notices) text += n + "\n";
  return text + why;
}

const char *methodName(RateMethod m) {
  switch (m) {
    case RateMethod::Simple: return "approximation";
    case RateMethod::NonResonant: return "non-resonant";
    case RateMethod::Resonant: return "resonant";
    case RateMethod::Total: return "total";
  }
  return "";
}

// Column names and units of the results grid's headers. A resonance writes "Tail " before the
// header of its narrow term "<Er> MeV"; both get the resonance energy in their names.
std::vector<Column> rateColumns(const std::vector<std::string> &headers) {
  const std::string rateUnit = "cm3 mol-1 s-1";
  std::vector<Column> columns;
  for (std::size_t i = 0; i < headers.size(); ++i) {
    std::string h = headers[i];
    while (!h.empty() && h.back() == ' ') h.pop_back();
    if (h == "T9")
      columns.push_back({"T9", "GK"});
    else if (h == "Eg")
      columns.push_back({"E0", "MeV"});
    else if (h == "De")
      columns.push_back({"DeltaE0", "MeV"});
    else if (h == "Accuracy")
      columns.push_back({"Accuracy", "1"});
    else if (h == "Tail") {
      const bool narrowFollows = i + 1 < headers.size() && headers[i + 1].size() > 4 &&
                                 headers[i + 1].substr(headers[i + 1].size() - 4) == " MeV";
      columns.push_back(
          {narrowFollows ? "Tail " + headers[i + 1] : "Tail (subthreshold)", rateUnit});
    } else if (h.size() > 4 && h.substr(h.size() - 4) == " MeV")
      columns.push_back({"Narrow " + h, rateUnit});
    else
      columns.push_back({h, rateUnit});
  }
  return columns;
}

struct RateRun {
  RateResult result;
  std::vector<std::string> headers; // row 1 of the grid
};

// The document's texts become the engine's typed input (the window's checks first), the engine
// computes on numbers, and its result is laid out as the window's grid: the columns and their
// headers, with each number at full precision from the typed result.
RateRun runRate(RateMethod method, const RateRequest &request, const RateDocument &doc,
                const CompilationLists &lists, Progress &progress) {
  RateRun run;
  std::vector<std::string> refusals;
  const std::optional<RateInput> input = RateInputOfDocument(method, request, doc, refusals);
  if (!input) {
    run.result.stopped = true;
    run.result.notices = std::move(refusals);
    return run;
  }
  const RunContext context = progress.context();
  run.result = RateCells(*input, ComputeRates(*input, lists, &context));
  int columns = 0;
  for (const CellText &c : run.result.cells)
    if (c.row == 1) columns = std::max(columns, c.column);
  run.headers.assign(static_cast<std::size_t>(columns), std::string());
  for (const CellText &c : run.result.cells)
    if (c.row == 1) run.headers[static_cast<std::size_t>(c.column - 1)] = c.text;
  return run;
}

// "The calculation of FILE ended in a fault: <general message>" with the failure's reason on the
// next line, or "... was refused"; then the notices.
std::string refusedRate(const std::string &file, const std::vector<std::string> &notices,
                        const RateResult &result) {
  if (!result.fault) return refusedRun(file, notices, false);
  std::string text = "The calculation of " + file + " ended in a fault: " +
                     withReason(kGeneralFault, result.failure.value_or(Failure{}));
  for (const auto &n : notices) text += "\n" + n;
  return text;
}

// The numbers of the grid's rows 2 ... N+1, in the given columns (1-based).
void appendRows(const RateResult &result, std::size_t columnCount, ResultTable &table) {
  std::map<int, std::vector<std::optional<double>>> rows;
  for (const CellText &c : result.cells) {
    if (c.row < 2 || !c.numeric || c.column < 1 || static_cast<std::size_t>(c.column) > columnCount)
      continue;
    auto &row = rows[c.row];
    row.resize(columnCount);
    row[static_cast<std::size_t>(c.column - 1)] = c.value;
  }
  for (auto &[r, row] : rows) table.rows.push_back(std::move(row));
}

// The uncertainty of the rate: the inputs of the method sampled --samples times at the
// temperatures of the run (or of the STARLIB grid), the summary as a table or a STARLIB table.
int runUncertainty(const Options &o, RateMethod method, const RateRequest &request,
                   const RateDocument &doc, const DocumentData &data, const ResultTable &rates,
                   const std::optional<ReaclibReaction> &reaction, std::vector<std::string> notices,
                   Progress &progress) {
  std::string error;
  const auto uncertainties = UncertaintiesOfDocument(data, error);
  if (!uncertainties) throw Refused{error};
  // The model of the same typed input the rate was computed from, the uncertainties laid over it.
  std::vector<std::string> refusals;
  const std::optional<RateInput> input = RateInputOfDocument(method, request, doc, refusals);
  if (!input) throw Refused{refusedRun(o.file, refusals, false)};
  const Outcome<InputUncertainties> spreads = InputUncertaintiesOf(*uncertainties);
  if (!spreads) throw Refused{refusedFit(notices, spreads.failure().reason())};
  const Outcome<UncertaintyModel> uncertain = UncertaintyModelOf(*input, *spreads);
  if (!uncertain) throw Refused{refusedFit(notices, uncertain.failure().reason())};
  const RateModel *model = &uncertain->model;
  notices.insert(notices.end(), uncertain->notices.begin(), uncertain->notices.end());

  std::vector<double> T9;
  if (o.starlibFormat) {
    const auto &grid = StarlibTemperatures();
    T9.assign(grid.begin(), grid.end());
  } else {
    for (const auto &row : rates.rows)
      if (!row.empty() && row[0]) T9.push_back(*row[0]);
  }

  UncertaintyResult result;
  if (o.samples) {
    UncertaintySettings settings;
    settings.samples = *o.samples;
    if (o.seed) settings.seed = *o.seed;
    progress.what = "tarvena rate " + o.file + ", samples";
    const RunContext context = progress.context();
    result = SampleRateUncertainty(*model, T9, settings, &context);
    if (result.failure)
      throw Refused{refusedFit(
          notices, "The sampling of " + o.file + " was refused: " + result.failure->detail)};
  }
  // One notice for each kind of row: where the lognormal fits poorly, and where samples gave
  // no positive rate (a rate that underflows far below the Gamow window).
  std::string poor, nonPositive;
  for (const TemperatureUncertainty &row : result.rows) {
    if (row.poorLognormal)
      poor += (poor.empty() ? "" : ", ") + NumberText(row.T9) +
              " (A2 = " + NumberText(std::round(row.andersonDarling * 100) / 100) + ")";
    if (row.nonPositive > 0)
      nonPositive += (nonPositive.empty() ? "" : ", ") + NumberText(row.T9) + " (" +
                     std::to_string(row.nonPositive) + ")";
  }
  if (!poor.empty())
    notices.push_back("A2 > 1, the lognormal describes the sampled rates poorly, at T9 = " + poor +
                      ".");
  if (!nonPositive.empty())
    notices.push_back("Samples without a positive rate, left out of mu, sigma and A2, at T9 = " +
                      nonPositive + ".");

  if (o.starlibFormat) {
    std::vector<StarlibRow> rows;
    if (o.samples) {
      rows = StarlibRowsFromSamples(result);
    } else {
      const RateModelRates central = EvaluateRateModel(*model, T9);
      if (central.failure)
        throw Refused{refusedFit(
            notices, "The calculation of " + o.file + " was refused: " + central.failure->detail)};
      std::vector<double> rate;
      for (const RateTerms &t : central.terms) rate.push_back(t.total);
      rows = StarlibRowsWithoutSampling(rate);
      notices.push_back(
          "No sampling was run (--samples): the table gives the rate of the "
          "central inputs without a factor uncertainty.");
    }
    StarlibReaction header;
    header.label = o.label.value_or("trva");
    header.Q = *o.Q;
    std::vector<std::string> names = reaction->reactants;
    names.insert(names.end(), reaction->products.begin(), reaction->products.end());
    for (const std::string &name : names) {
      const auto nuclide = reaclib::ParseNuclideName(name);
      if (!nuclide) throw Refused{"The nuclide " + name + " has no mass number."};
      header.nuclides.push_back({nuclide->A, nuclide->Z});
    }
    header.chapter = reaclib::ChapterOf(static_cast<int>(reaction->reactants.size()),
                                        static_cast<int>(reaction->products.size()));
    const StarlibText text = WriteStarlib(header, rows);
    if (text.failure) throw Refused{refusedFit(notices, *text.failure)};
    printNotices(notices);
    return emitText(text.text, o);
  }

  ResultTable table;
  table.reaction = rates.reaction;
  table.method = rates.method + ", uncertainty from " + std::to_string(*o.samples) + " samples";
  table.details = rates.details;
  table.details.push_back({"seed", std::to_string(o.seed.value_or(UncertaintySettings{}.seed))});
  table.details.push_back({"quantiles", "low 0.16, median 0.50, high 0.84; f.u. = exp(sigma)"});
  table.columns = UncertaintyColumns(uncertain->resonanceNumbers);
  AppendUncertaintyRows(result, table);
  table.notices = notices;
  printNotices(notices);
  return emit(table, o);
}

int runRateCommand(const Options &o) {
  const DocumentData data = readDocument(DocumentType::Rate, o.file);
  std::string error;
  const auto doc = RateFromDocument(data, error);
  if (!doc) throw Refused{error};

  RateMethod method = RateMethod::NonResonant;
  if (o.method) {
    method = *o.method == "approximation" ? RateMethod::Simple
             : *o.method == "resonant"    ? RateMethod::Resonant
             : *o.method == "total"       ? RateMethod::Total
                                          : RateMethod::NonResonant;
  } else if (doc->savedMethod) {
    method = *doc->savedMethod;
  } else if (doc->request.fitIndex < 0 && !doc->request.resonanceRows.empty()) {
    method = RateMethod::Resonant;
  } else if (doc->request.fitIndex < 0) {
    method = RateMethod::Simple;
  }
  RateRequest request = RateRequestFor(method, *doc);

  // The reaction as a rate library names it, and the user's library, before any long run.
  std::optional<ReaclibReaction> reaction;
  std::vector<reaclib::ReaclibSet> library;
  if (o.reaclibFormat || o.starlibFormat || o.reaclibLibrary) {
    std::string error;
    reaction = ReactionOfRecord(request.reaction, o.products.value_or(""), error);
    if (!reaction) throw Refused{error};
  }
  if (o.reaclibLibrary) {
    reaclib::ReaclibReadResult read = reaclib::ReadReaclibFile(*o.reaclibLibrary);
    if (read.failure)
      throw Refused{read.failure->code == reaclib::ReaclibFailure::Code::CannotOpen
                        ? "The REACLIB library " + *o.reaclibLibrary + " could not be read."
                        : "The REACLIB library " + *o.reaclibLibrary +
                              " was refused: " + read.failure->detail + "."};
    library = std::move(read.sets);
  }

  std::vector<std::string> ownNotices;
  // Temperatures: a grid MIN:MAX:STEP runs as the document's own grid; a list runs one
  // temperature at a time, without the analytic fit over the grid.
  std::vector<double> list;
  if (o.t9) {
    if (o.t9->find(':') != std::string::npos) {
      const Range r = parseRange("--t9", *o.t9);
      if (!(r.min > 0) || !(r.step > 0) || r.max < r.min)
        throw Refused{"--t9 " + *o.t9 + ": the grid wants 0 < MIN <= MAX and STEP > 0"};
      const double count = std::floor((r.max - r.min) / r.step * (1 + 1e-12) + 1e-9) + 1;
      if (count > kMaxTemperatures)
        throw Refused{"--t9 " + *o.t9 + " gives " + NumberText(count) +
                      " temperatures; at most 60 fit one grid (give a list instead)"};
      request.standardGrid = false;
      // The analytic fit of the rates has degree + 1 coefficients: a shorter grid cannot fix
      // them, so the degree is lowered to what the grid determines.
      if (method == RateMethod::NonResonant && Val(request.degree) > count - 1) {
        request.degree = NumberText(count - 1);
        ownNotices.push_back("The analytic fit of the rate has degree " + request.degree + " for " +
                             NumberText(count) + " temperatures.");
      }
      request.gridCount = NumberText(count);
      request.gridStart = NumberText(r.min);
      request.gridStep = NumberText(r.step);
    } else {
      for (const std::string &part : split(*o.t9, ',')) {
        const auto x = StrictNumber(part);
        if (!x) throw UsageError{"--t9: \"" + part + "\" is not a number"};
        if (!(*x > 0)) throw Refused{"--t9: the temperature " + part + " is not above 0"};
        list.push_back(*x);
      }
    }
  }

  CompilationLists lists;
  if (request.ca88 || request.kesto) {
    const std::string problem = LoadCompilationLists(dataFolder(), lists);
    if (!problem.empty()) std::cerr << problem << "\n";
  }

  Progress progress;
  progress.what = "tarvena rate " + o.file;
  ResultTable table;
  table.reaction = reactionLabel(request.reaction);
  table.method = methodName(method);
  if (method == RateMethod::NonResonant || method == RateMethod::Total) {
    const SFactorFit *chosen = doc->fits.fit(request.fitIndex);
    table.details.push_back({"S-factor", request.fitIndex == 0
                                             ? std::string("linear interpolation of the data")
                                         : chosen ? SFactorFitText(chosen->coef, chosen->logS)
                                                  : "fit " + std::to_string(request.fitIndex)});
  }
  if (method == RateMethod::Simple)
    table.details.push_back(
        {"S(0), S'(0), S''(0)", request.S0 + ", " + request.S1 + ", " + request.S2});

  std::vector<std::string> notices = ownNotices;
  const auto addNotices = [&notices](const std::vector<std::string> &more) {
    for (const auto &n : more)
      if (std::find(notices.begin(), notices.end(), n) == notices.end()) notices.push_back(n);
  };
  int rateColumn = 0; // "Rate", from 1
  if (list.empty()) {
    const RateRun run = runRate(method, request, *doc, lists, progress);
    rateColumn = run.result.rateColumn;
    addNotices(run.result.notices);
    if (run.result.stopped || run.result.fault)
      throw Refused{refusedRate(o.file, notices, run.result)};
    table.columns = rateColumns(run.headers);
    appendRows(run.result, run.headers.size(), table);
    if (run.result.formulaNonResonant)
      table.details.push_back({"analytic fit", *run.result.formulaNonResonant});
    if (!run.result.formulaResonant.empty())
      table.details.push_back({"analytic fit", run.result.formulaResonant});
  } else {
    // One temperature per run: the analytic fit has a single coefficient and is not shown.
    request.standardGrid = false;
    request.gridCount = "1";
    request.gridStep = "0";
    request.degree = "0";
    request.fitEachResonance = true;
    for (const double T : list) {
      request.gridStart = NumberText(T);
      const RateRun run = runRate(method, request, *doc, lists, progress);
      addNotices(run.result.notices);
      if (run.result.stopped || run.result.fault)
        throw Refused{refusedRate(o.file, notices, run.result)};
      std::vector<std::string> headers = run.headers;
      const std::size_t total = headers.size();
      const int c = run.result.rateColumn;
      rateColumn = c;
      headers.erase(headers.begin() + c, headers.begin() + c + 2); // "Test fit", "Accuracy"
      if (table.columns.empty()) table.columns = rateColumns(headers);
      ResultTable one;
      appendRows(run.result, total, one);
      for (auto &row : one.rows) {
        row.erase(row.begin() + c, row.begin() + c + 2);
        table.rows.push_back(std::move(row));
      }
    }
  }

  if (o.samples || o.starlibFormat)
    return runUncertainty(o, method, request, *doc, data, table, reaction, notices, progress);

  if (o.reaclibFormat) {
    // The rate at every temperature of the run, fitted; the sets alone go to the output, since a
    // library file has no place for comments.
    std::vector<double> T9, rate;
    for (const auto &row : table.rows) {
      const std::size_t c = static_cast<std::size_t>(rateColumn - 1);
      if (rateColumn < 1 || c >= row.size() || !row[0] || !row[c]) continue;
      T9.push_back(*row[0]);
      rate.push_back(*row[c]);
    }
    const std::vector<reaclib::FitResonance> resonances =
        method == RateMethod::Resonant ? NarrowCandidates(request)
                                       : std::vector<reaclib::FitResonance>{};
    const ReaclibEntry entry = FitReaclibEntry(T9, rate, request.reaction, resonances, *reaction,
                                               o.label.value_or("trva"), *o.Q);
    addNotices(entry.notices);
    if (entry.failure) throw Refused{refusedFit(notices, *entry.failure)};
    printNotices(notices);
    return emitText(entry.text, o);
  }
  if (o.reaclibLibrary && rateColumn >= 1)
    if (const auto notFound = AddReaclibColumn(table, static_cast<std::size_t>(rateColumn - 1),
                                               library, *o.reaclibLibrary, *reaction))
      addNotices({*notFound});

  table.notices = notices;
  printNotices(notices);
  return emit(table, o);
}

// ---------------------------------------------------------------------------------------------
// tarvena rmatrix

std::string parameterName(int j, int npole) {
  if (j == 3 * npole + 1) return "C";
  static const char *const names[] = {"E", "G", "Gg"};
  return std::string(names[(j - 1) % 3]) + std::to_string((j - 1) / 3 + 1);
}

// Pole energies and widths in MeV; the bound-state amplitude C as the grid holds it.
std::string parameterUnit(int j, int npole) {
  return j == 3 * npole + 1 ? "1" : "MeV";
}

// The document's texts read as the window reads them, refused with the window's messages.
rmatrix::RMatrixProblem readRMatrixProblem(const std::string &file,
                                           const rmatrix::RMatrixRequest &q,
                                           std::vector<std::string> &notices) {
  rmatrix::ProblemReading read = rmatrix::ReadProblem(q, PhysicalConstants{});
  notices.insert(notices.end(), read.refusals.begin(), read.refusals.end());
  if (read.fault || !read.problem) throw Refused{refusedRun(file, notices, read.fault)};
  // The command line keeps the fitted values at full precision, not at the digits of the cells.
  read.problem->keepFitted = nullptr;
  return std::move(*read.problem);
}

rmatrix::RMatrixSolution solveRMatrix(const std::string &file,
                                      const rmatrix::RMatrixProblem &problem, Progress &progress,
                                      std::vector<std::string> &notices) {
  const RunContext context = progress.context();
  const Outcome<rmatrix::RMatrixSolution> solved = rmatrix::SolveRMatrix(problem, &context);
  if (!solved) {
    const Failure &f = solved.failure();
    // The answers of the physics (no coupling, a pole that cannot be converted) are refusals, as
    // in the window; the others are faults with their reason.
    const bool refusal = f.code == FailureCode::NoSolution || f.code == FailureCode::NotConverged;
    notices.push_back(f.reason());
    throw Refused{refusedRun(file, notices, !refusal)};
  }
  notices.insert(notices.end(), solved->notices.begin(), solved->notices.end());
  return *solved;
}

int runRMatrixCommand(const Options &o) {
  const DocumentData data = readDocument(DocumentType::RMatrix, o.file);
  std::string error;
  std::optional<RMatrixDocument> doc = RMatrixFromDocument(data, error);
  if (!doc) throw Refused{error};
  rmatrix::RMatrixRequest &q = doc->request;
  std::optional<Range> energies;
  if (o.energies) {
    energies = parseRange("--energies", *o.energies);
    if (!(energies->step > 0) || energies->max < energies->min)
      throw Refused{"--energies " + *o.energies + ": the grid wants MIN <= MAX and STEP > 0"};
  }

  Progress progress;
  progress.what = "tarvena rmatrix " + o.file;
  std::vector<std::string> notices;
  ResultTable table;
  table.reaction = reactionLabel(q.reaction);

  std::optional<rmatrix::RMatrixSolution> fitRun;
  if (o.fit) {
    // The parameters marked red in the window are varied, exactly as its minimisation does.
    q.mode = rmatrix::Mode::Minimization;
    fitRun = solveRMatrix(o.file, readRMatrixProblem(o.file, q, notices), progress, notices);
    const int npole = static_cast<int>(fitRun->observed.size());
    if (fitRun->fit && fitRun->fit->stop == rmatrix::FitStop::Converged) {
      const rmatrix::FitOutcome &fit = *fitRun->fit;
      for (const int j : fit.varied) {
        const auto k = static_cast<std::size_t>(j);
        table.parameters.push_back({parameterName(j + 1, npole), fit.parameters[k], fit.errors[k],
                                    parameterUnit(j + 1, npole)});
      }
      table.covariance = fit.covariance;
    }
    if (fitRun->chi2) table.quantities.push_back({"chi2", *fitRun->chi2, std::nullopt, "1"});
    if (table.parameters.empty()) notices.push_back("The minimisation gave no fitted parameters.");
  }
  if (energies) {
    q.mode = rmatrix::Mode::AtEnergies;
    q.energyGrid = {NumberText(energies->min), NumberText(energies->max),
                    NumberText(energies->step)};
  }
  rmatrix::RMatrixSolution result;
  if (!o.fit || energies) {
    if (!o.fit && q.mode == rmatrix::Mode::Minimization)
      q.mode = rmatrix::Mode::AtExperimentalPoints;
    rmatrix::RMatrixProblem problem = readRMatrixProblem(o.file, q, notices);
    // The fitted poles and C carry over to a calculation at energies, at full precision.
    if (fitRun) {
      problem.C = fitRun->C;
      for (std::size_t p = 0; p < problem.poles.size(); ++p)
        problem.poles[p] = {fitRun->observed.E[p], fitRun->observed.W[p], fitRun->observed.G[p]};
    }
    result = solveRMatrix(o.file, problem, progress, notices);
  } else {
    result = *fitRun;
  }
  static const char *const modeNames[] = {"observed -> calculated", "calculated -> observed",
                                          "S-factor at the experimental points",
                                          "S-factor at energies", "minimisation"};
  table.method = std::string("R-matrix, ") + modeNames[static_cast<int>(q.mode)];
  if (o.fit && energies) table.method = "R-matrix, minimisation, then S-factor at energies";

  // The mean chi-square of the run, when it compared with the data (once per table).
  if (!fitRun && result.chi2) table.quantities.push_back({"chi2", *result.chi2, std::nullopt, "1"});
  // The poles after the run, in both forms, and C.
  for (int p = 0; p < result.observed.size(); ++p) {
    static const char *const names[] = {"E", "G", "Gg"};
    const std::array<double, 6> v = {result.observed.E[p], result.observed.W[p],
                                     result.observed.G[p], result.formal.E[p],
                                     result.formal.W[p],   result.formal.G[p]};
    for (int c = 0; c < 6; ++c)
      table.quantities.push_back(
          {std::string(c < 3 ? "observed " : "formal ") + names[c % 3] + std::to_string(p + 1),
           v[static_cast<std::size_t>(c)], std::nullopt, "MeV"});
  }
  table.quantities.push_back({"C", result.C, std::nullopt, "1"});

  const bool atData = q.mode != rmatrix::Mode::AtEnergies &&
                      q.mode != rmatrix::Mode::ObservedToCalculated &&
                      q.mode != rmatrix::Mode::CalculatedToObserved;
  table.columns = {{"E", "MeV"}};
  if (atData) {
    table.columns.push_back({"S exp", "MeV b"});
    table.columns.push_back({"excluded", "1"});
  }
  for (const Column &c : std::vector<Column>{
           {"S th", "MeV b"}, {"delta", "deg"}, {"S int", "MeV b"}, {"S ext", "MeV b"}})
    table.columns.push_back(c);
  for (const rmatrix::SFactorRow &r : result.rows) {
    std::vector<std::optional<double>> values = {r.E};
    if (atData) {
      values.push_back(r.Sexp);
      values.push_back(r.removed ? 1.0 : 0.0);
    }
    for (const double x : {r.S, r.deltaDeg, r.Sint, r.Sext}) values.push_back(x);
    table.rows.push_back(values);
  }
  table.notices = notices;
  printNotices(notices);
  return emit(table, o);
}

// ---------------------------------------------------------------------------------------------
// tarvena potential

int runPotentialCommand(const Options &o) {
  const DocumentData data = readDocument(DocumentType::Potential, o.file);
  PotentialTexts texts = PotentialFromDocument(data);
  if (o.energies) {
    const Range r = parseRange("--energies", *o.energies);
    texts.emin = NumberText(r.min);
    texts.emax = NumberText(r.max);
    texts.estep = NumberText(r.step);
  }
  // The document's boxes are checked as the window checks them, then read into the typed input.
  std::vector<std::string> refusals = CheckNuclei(texts.reaction).messages;
  if (refusals.empty())
    if (auto message = CheckPotentialInputs(texts, PotentialCommand::SFactor))
      refusals.push_back(*message);
  if (!refusals.empty()) throw Refused{refusedRun(o.file, refusals, false)};
  const PotentialInput input =
      ReadPotentialInput(texts, PhysicalConstants{}, PotentialCommand::SFactor);

  Progress progress;
  progress.what = "tarvena potential " + o.file;
  const RunContext context = progress.context();
  // Counted progress over the energies of every state, as each starts.
  const EnergyGrid &grid = input.energies;
  const double perState = std::floor((grid.Emax - grid.Emin) / grid.Estep + 1E-9) + 1;
  const int total = static_cast<int>(perState) * static_cast<int>(input.initialStates.size());
  int started = 0;
  SFactorProgress steps;
  steps.energy = [&context, &started, total](double, int) { context.report(++started, total); };
  const SFactorResult result = ComputeSFactor(input, &context, &steps);
  std::vector<std::string> notices(result.notCoulomb.size(), kNotCoulombMessage);
  if (result.failure || !result.finalState || result.totals.size() != result.energies.size()) {
    // An energy grid the run cannot use and an unbound final state refuse the document, with
    // the window's message and the reason; anything else ends in a fault.
    bool fault = true;
    if (!result.failure) {
      notices.push_back("the run ended before its totals");
    } else if (result.failure->input == kEnergyGridInput) {
      fault = false;
      notices.push_back(withReason(kEnergiesIncorrectMessage, *result.failure));
    } else if (!result.finalState) {
      fault = result.failure->code != FailureCode::NoSolution &&
              result.failure->code != FailureCode::NotConverged;
      notices.push_back(withReason(fault ? "" : kNoBoundStateText, *result.failure));
    } else if (result.failure->code == FailureCode::NoSolution) {
      notices.push_back(withReason(kSelectionRulesMessage, *result.failure));
    } else {
      notices.push_back(result.failure->reason());
    }
    throw Refused{refusedRun(o.file, notices, fault)};
  }
  if (result.tailWarning)
    notices.push_back(TailNotice(input.mesh.N * input.mesh.h, result.tailRatio));

  ResultTable table;
  table.reaction = reactionLabel(texts.reaction);
  table.method = "potential model, E" + texts.multipole + " capture";
  table.quantities.push_back(
      {"final state energy", result.finalState->energy, std::nullopt, "MeV"});
  table.columns.push_back({"E", "MeV"});
  for (std::size_t s = 0; s < result.states.size(); ++s)
    table.columns.push_back({"S state " + std::to_string(s + 1), "MeV b"});
  table.columns.push_back({"S total", "MeV b"});
  for (std::size_t i = 0; i < result.energies.size(); ++i) {
    std::vector<std::optional<double>> row = {result.energies[i]};
    for (const CaptureCurve &state : result.states)
      row.push_back(i < state.S.size() ? std::optional<double>(state.S[i]) : std::nullopt);
    row.push_back(result.totals[i]);
    table.rows.push_back(row);
  }
  table.notices = notices;
  printNotices(notices);
  return emit(table, o);
}

} // namespace

std::optional<int> RunCommandLine(const std::vector<std::string> &args) {
  if (args.size() < 2) return std::nullopt;
  const std::string &first = args[1];
  if (first == "--help" || first == "-h" || first == "help") {
    std::cout << kMainHelp;
    return kExitSuccess;
  }
  if (first != "rate" && first != "rmatrix" && first != "potential") return std::nullopt;
  try {
    const Options o = parseOptions(args);
    if (o.help) {
      std::cout << (o.command == "rate"      ? rateHelp()
                    : o.command == "rmatrix" ? rmatrixHelp()
                                             : potentialHelp());
      return kExitSuccess;
    }
    if (o.command == "rate") return runRateCommand(o);
    if (o.command == "rmatrix") return runRMatrixCommand(o);
    return runPotentialCommand(o);
  } catch (const UsageError &e) {
    std::cerr << "tarvena: " << e.message << "\nTry 'tarvena " << first << " --help'.\n";
    return kExitUsage;
  } catch (const Refused &e) {
    std::cerr << e.message << "\n";
    return kExitRefused;
  } catch (const std::exception &e) {
    std::cerr << "tarvena " << first << ": " << e.what() << "\n";
    return kExitRefused;
  }
}

} // namespace tarvena::cli
