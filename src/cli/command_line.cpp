/*
 * Runs the three document commands, rate, rmatrix and potential, without a display. RunCommandLine
 * handles help and version, then parseOptions checks each option against the command's allowed set
 * and checks their combinations, throwing UsageError for the usage exit status. Each run function
 * reads the document, turns its texts into the engine's typed input as the windows do, computes,
 * and lays the result out as a ResultTable, which emit formats and writes to standard output or a
 * file. An input the run cannot take is thrown as Refused with its notices, and any other
 * exception is reported as a fault together with the outsized numbers of the last document read.
 * Two statics are shared: that list of outsized numbers and the Progress of the run under way,
 * which printNotices clears before writing.
 */
#include "cli/command_line.h"

#include "cli/document_reader.h"
#include "cli/document_requests.h"
#include "cli/reaclib_commands.h"
#include "cli/strict_number.h"
#include "cli/table_output.h"
#include "cli/uncertainty_commands.h"
#include "common/checkedwrite_core.h"
#include "common/format.h"
#include "potential/potential_inputs.h"
#include "rate/curve_uncertainty.h"
#include "rate/reaclib_nuclides.h"
#include "reaction/compilations.h"
#include "reaction/reaction.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <unistd.h>

namespace tarvena::cli {

namespace {

// The message of a calculation that ended in a fault, as the windows show it.
const char *const kGeneralFault = "An error occured somewhere. Please check your data.";

// The longest list of --t9: every temperature of a list is a run of its own.
constexpr std::size_t kMaxTemperatureList = 1000;
// The most sampled rates (samples times temperatures) of one run. The memory is bounded whatever
// the count (histograms of ln rate beyond the first samples); the limit bounds the work: about
// 2E7 rates a second on two cores, so a run at the limit takes a minute and a half.
constexpr std::uint64_t kMaxSampledRates = 2000000000;
// The hottest temperature (GK) at which a rate of nuclei in their ground states is a stellar rate.
constexpr double kHottestPhysicalT9 = 10;

// Caught in RunCommandLine, printed with a pointer to the command's --help and ended with the
// usage exit status.
struct UsageError {
  std::string message;
};
// Its message is printed as it stands, with the refused exit status.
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
    "  tarvena --version            the version of the program\n"
    "Exit status: 0 success, 1 input refused, 2 usage error.\n";

// Appended to each command's own help text.
const char *const kCommonOptions =
    "  --format csv|tsv|json   output format (default csv; CSV and TSV start with '#' header\n"
    "                          lines naming the reaction, the method and the units)\n"
    "  --out FILE              write to FILE (replaced only once completely written; a\n"
    "                          folder, device, FIFO or the document itself is refused;\n"
    "                          - is standard output)\n"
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
             "  --t9 LIST|MIN:MAX:STEP  temperatures in GK: a comma-separated list of at most\n"
             "                          1000, or a grid of at most 60 (default: the grid of the\n"
             "                          document); above 10 GK a notice says that the rate is no\n"
             "                          longer a stellar rate\n"
             "  --macs LIST             a neutron reaction's Maxwellian-averaged cross section\n"
             "                          <sigma v>/v_T (mb) at the comma-separated kT (keV), e.g.\n"
             "                          5,10,30,100: prints kT and MACS\n"
             "  --hold-below            hold a neutron curve's S-factor below its first energy\n"
             "                          (default: continue the cross section there as 1/v)\n"
             "  --reaclib LIBRARY       add the column REACLIB: the summed rate of the sets of\n"
             "                          the document's reaction in the REACLIB file LIBRARY\n"
             "                          (either layout); the header names the sets used\n"
             "  --format reaclib        fit the rate at all temperatures of the run with\n"
             "                          seven-parameter sets and write them as a REACLIB entry\n"
             "                          (newer layout); the fit's deviations go to standard\n"
             "                          error, exit 0 even above 5 %, 1 when no fit is possible;\n"
             "                          from T9 = 10 to 20 and 0.001 to 0.01 (outside the run's\n"
             "                          temperatures) the entry stays within a factor 2 of the\n"
             "                          rate computed there\n"
             "  --unbounded             with --format reaclib: fit without that bound\n"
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
             "                          with bins of 1E-4; samples times temperatures at most\n"
             "                          2E9)\n"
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
             "                          covariance matrix, in the order of the parameters), with\n"
             "                          the 68 % interval of each from the chi-square profile\n"
             "                          (columns error, lower, upper); a fit that stopped\n"
             "                          before a minimum says so and gives no errors\n"
             "  --scale-errors          with --fit: errors scaled by sqrt(chi2/nu) (profile\n"
             "                          where chi2 rises by chi2/nu); default unscaled\n"
             "                          (chi2 rises by 1)\n"
             "  --energies MIN:MAX:STEP S-factor at these energies (MeV, centre of mass)\n"
             "  --rate                  with --fit: the rate N_A<sigma v> (cm3 mol-1 s-1) of the\n"
             "                          fitted curve at --energies (default 0.005 MeV steps up\n"
             "                          to the last data point), integrated as the rate window\n"
             "                          integrates a handed curve\n"
             "  --t9 LIST|MIN:MAX:STEP  temperatures (GK); default the standard 60\n"
             "  --samples N             the rate's uncertainty: N draws of the fitted parameters\n"
             "                          from their covariance, each curve recomputed; columns\n"
             "                          low, median, high, f.u.\n"
             "  --seed S                seed of the draws (default 20100401)\n") +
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
  // Kept as the raw text; each is parsed by the command that uses it, so a malformed value is
  // reported only when that command reads it.
  std::optional<std::string> method, t9, energies, out;
  OutputFormat format = OutputFormat::Csv;
  bool reaclibFormat = false; // --format reaclib: the fitted sets instead of a table
  bool starlibFormat = false; // --format starlib: a table of 60 rows with factor uncertainties
  std::optional<int> samples;
  std::optional<std::uint64_t> seed;
  std::optional<std::string> reaclibLibrary, products, label, macs;
  std::optional<double> Q;
  bool holdBelow = false; // --hold-below: a neutron curve held below its first energy
  bool fit = false;
  bool scaleErrors = false; // rmatrix --fit: errors scaled by sqrt(chi2 / nu)
  bool rate = false;        // rmatrix --fit --rate: the rate of the fitted curve
  bool help = false;
  bool unbounded = false; // --unbounded: the REACLIB fit without the bound beyond its range
};

// Empty fields are kept: "a,,b" gives {"a", "", "b"} and "" gives {""}, so an empty item reaches
// the number check as an empty string instead of vanishing.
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

// args[1] is one of the three commands, checked by RunCommandLine before this is called, so
// allowed.at finds it.
Options parseOptions(const std::vector<std::string> &args) {
  Options o;
  o.command = args[1];
  // These take a value, either as --opt=value or in the next argument; all others are flags.
  const std::set<std::string> valued = {"--method", "--t9",      "--energies", "--format",
                                        "--out",    "--reaclib", "--products", "--label",
                                        "--q",      "--samples", "--seed",     "--macs"};
  const std::map<std::string, std::set<std::string>> allowed = {
      {"rate",
       {"--method", "--t9", "--format", "--out", "--help", "--reaclib", "--products", "--label",
        "--q", "--samples", "--seed", "--macs", "--hold-below", "--unbounded"}},
      {"rmatrix",
       {"--fit", "--scale-errors", "--rate", "--t9", "--samples", "--seed", "--energies",
        "--format", "--out", "--help"}},
      {"potential", {"--energies", "--format", "--out", "--help"}}};
  const std::set<std::string> &accepted = allowed.at(o.command);
  for (std::size_t i = 2; i < args.size(); ++i) {
    std::string arg = args[i], value;
    bool hasValue = false;
    if (arg.rfind("--", 0) == 0) {
      // The split is at the first '=', so any further '=' stays in the value.
      if (const auto eq = arg.find('='); eq != std::string::npos) {
        value = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
        hasValue = true;
      }
      if (arg == "-h") arg = "--help";
      if (!accepted.count(arg))
        throw UsageError{"unknown option " + arg + " for tarvena " + o.command};
      // The next argument is taken as the value whatever it looks like: "--out --help" writes to a
      // file named "--help".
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
      else if (arg == "--unbounded")
        o.unbounded = true;
      else if (arg == "--scale-errors")
        o.scaleErrors = true;
      else if (arg == "--rate")
        o.rate = true;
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
      else if (arg == "--macs")
        o.macs = value;
      else if (arg == "--hold-below")
        o.holdBelow = true;
      else if (arg == "--q") {
        o.Q = StrictNumber(value);
        if (!o.Q) throw UsageError{"--q: \"" + value + "\" is not a number (MeV)"};
      } else if (arg == "--samples") {
        const auto n = StrictNumber(value);
        // Whole numbers from 2 to 10000000: 2.5 fails the floor test and 1 the lower bound.
        if (!n || *n != std::floor(*n) || *n < 2 || *n > 10000000)
          throw UsageError{"--samples wants a whole number from 2 to 10000000, not \"" + value +
                           "\""};
        o.samples = static_cast<int>(*n);
      } else if (arg == "--seed") {
        std::uint64_t seed = 0;
        // from_chars reads unsigned decimal digits only: a sign, spaces or trailing text fail the
        // end check, and a number above 2^64 - 1 gives an out-of-range error.
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seed);
        if (value.empty() || ec != std::errc() || end != value.data() + value.size())
          throw UsageError{"--seed wants a whole number from 0 to 18446744073709551615, not \"" +
                           value + "\""};
        o.seed = seed;
      } else if (arg == "--format") {
        // Both flags are reset on each --format, so the last --format given wins: "--format
        // reaclib --format csv" writes a CSV table.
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
      // A lone "-" is not taken as an option, since only arguments longer than one character are;
      // it becomes the document name.
      o.help = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw UsageError{"unknown option " + arg + " for tarvena " + o.command};
    } else if (o.file.empty()) {
      o.file = arg;
    } else {
      throw UsageError{"one document at a time: \"" + arg + "\" follows \"" + o.file + "\""};
    }
  }
  // The combination checks run after every argument is read, so the order of the options does not
  // matter. --help skips the document and format-value checks, but the checks that follow it
  // (--seed without --samples, for one) apply even with --help.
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
  // Each check names the option that depends on another, so the message says what is missing.
  if (o.seed && !o.samples) throw UsageError{"--seed belongs to --samples"};
  if (o.command == "rmatrix" && (o.rate && !o.fit))
    throw UsageError{"--rate is the rate of a fitted curve: it wants --fit"};
  if (o.command == "rmatrix" && !o.rate && (o.t9 || o.samples))
    throw UsageError{"--t9 and --samples belong to --rate"};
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
  // --q 1.9 without a REACLIB or STARLIB format is refused naming --q; with --label alone, --label
  // is named.
  if (!o.reaclibFormat && !o.starlibFormat && (o.Q || o.label))
    throw UsageError{std::string(o.Q ? "--q" : "--label") +
                     " belongs to --format reaclib or --format starlib"};
  if (o.unbounded && !o.reaclibFormat) throw UsageError{"--unbounded belongs to --format reaclib"};
  if (o.products && !o.reaclibFormat && !o.starlibFormat && !o.reaclibLibrary)
    throw UsageError{"--products belongs to --format reaclib, --format starlib or --reaclib"};
  // LabelRefusal gives an empty string for a label it accepts, otherwise the reason.
  if (o.label)
    if (const std::string why = reaclib::LabelRefusal(*o.label); !why.empty())
      throw UsageError{"--label: " + why};
  if (o.method && *o.method != "approximation" && *o.method != "non-resonant" &&
      *o.method != "resonant" && *o.method != "total")
    throw UsageError{"--method wants approximation, non-resonant, resonant or total, not \"" + *o.method +
                     "\""};
  return o;
}

// ---------------------------------------------------------------------------------------------
// Shared pieces.

// Progress on standard error, only when it is a terminal and only for a step that has taken more
// than a second: "tarvena rate FILE, samples: 4000 of 20000". The line is cleared when the step
// ends, so that the notices after it start on a clean line.
struct Progress {
  using Clock = std::chrono::steady_clock;
  // Decided once, when the object is made: with standard error redirected to a file or pipe
  // nothing is ever drawn.
  bool shown = isatty(STDERR_FILENO) != 0;
  std::string what;
  bool drawn = false;
  Clock::time_point start = Clock::now();
  // A new step: its name, and the second of grace starts again.
  void begin(std::string step) {
    clear();
    what = std::move(step);
    start = Clock::now();
  }
  // Reaching the total clears the line. Before one second has passed nothing is drawn; once drawn,
  // every later call redraws. "\r\033[K" returns to the line's start and erases it, so each draw
  // overwrites the last.
  void draw(int done, int total) {
    if (!shown) return;
    if (done >= total) {
      clear();
      return;
    }
    if (!drawn && Clock::now() - start < std::chrono::seconds(1)) return;
    std::fprintf(stderr, "\r\033[K%s: %d of %d", what.c_str(), done, total);
    std::fflush(stderr);
    drawn = true;
  }
  void clear() {
    if (!drawn) return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    drawn = false;
  }
  // The callback exists only when drawing is possible, so a run whose standard error is not a
  // terminal passes the engine no callback at all.
  RunContext context() {
    RunContext c;
    if (shown) c.progress = [this](int done, int total) { draw(done, total); };
    return c;
  }
  // The progress of the run under way, which notices clear before they are written.
  static Progress *&current() {
    static Progress *running = nullptr;
    return running;
  }
  Progress() { current() = this; }
  Progress(const Progress &) = delete;
  Progress &operator=(const Progress &) = delete;
  ~Progress() {
    clear();
    if (current() == this) current() = nullptr;
  }
};

// The folder of the shipped data (compilation lists): TARVENA_DATA_DIR, else "data" beside the
// executable or one level up, else the source tree's.
std::string dataFolder() {
  // A non-empty TARVENA_DATA_DIR wins. /proc/self/exe names the running executable on Linux; a
  // candidate folder counts only when it holds list_ca88. When neither applies, the source tree's
  // folder compiled into the program is returned.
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

// The progress line is cleared first so that each notice starts at the beginning of a line.
void printNotices(const std::vector<std::string> &notices) {
  if (Progress *progress = Progress::current()) progress->clear();
  for (const auto &n : notices) std::cerr << n << "\n";
}

std::string reactionLabel(const std::array<std::string, 6> &r) {
  // The first four fields of the reaction record are read as numbers for the label.
  return EntranceChannelLabel(Val(r[0]), Val(r[1]), Val(r[2]), Val(r[3]));
}

// The numbers of the document that no quantity of a calculation reaches (|x| >= 1E100: an
// S-factor, a width, a spin or an energy of that size overflows once squared or exponentiated),
// each with its line: what a fault of the run most likely comes from.
std::vector<std::string> &outsizedNumbers() {
  // Filled at each readDocument and read by outsizedHint, including from the fault handler of
  // RunCommandLine, which has no document in hand.
  static std::vector<std::string> lines;
  return lines;
}

void noteOutsizedNumbers(const DocumentData &d) {
  constexpr double kOutsized = 1E100;
  std::vector<std::string> &found = outsizedNumbers();
  found.clear();
  const auto outsized = [](const std::string &text) {
    return IsNumber(text) && std::fabs(Val(text)) >= kOutsized;
  };
  for (std::size_t i = 0; i < d.values.size() && i < d.layout.size(); ++i) {
    const SlotValue &v = d.values[i];
    const std::string label = d.layout[i].label();
    if (d.layout[i].kind == SlotKind::Text && outsized(v.text))
      found.push_back("line " + std::to_string(v.line) + ": " + label + " = " + v.text);
    for (const auto &[cell, text] : v.cells)
      if (outsized(text)) {
        const auto at = v.cellLines.find(cell);
        found.push_back("line " + std::to_string(at == v.cellLines.end() ? 0 : at->second) +
                        ": cell (" + std::to_string(cell.first) + ", " +
                        std::to_string(cell.second) + ") of " + label + " = " + text);
      }
  }
}

// The hint that follows a fault: the outsized numbers of the document, when it has any.
std::string outsizedHint() {
  // At most ten lines are listed: with 13 found, ten lines and "and 3 more".
  const std::vector<std::string> &found = outsizedNumbers();
  if (found.empty()) return {};
  std::string text = "\nNumbers of the document beyond 1E100, which no quantity of the "
                     "calculation reaches:";
  for (std::size_t i = 0; i < found.size() && i < 10; ++i) text += "\n  " + found[i];
  if (found.size() > 10) text += "\n  and " + std::to_string(found.size() - 10) + " more";
  return text;
}

DocumentData readDocument(DocumentType type, const std::string &file) {
  DocumentReadResult read = ReadDocumentFile(type, file);
  // A document that cannot be read or is refused ends the run with its reader's message.
  if (!read.document) throw Refused{read.error};
  noteOutsizedNumbers(*read.document);
  return std::move(*read.document);
}

// "-" or no --out writes to standard output. The document and any REACLIB library are handed as
// inputs so that the output cannot replace them, and a failed write keeps an earlier file of that
// name. On standard output a failed flush refuses the run.
int emitText(const std::string &text, const Options &o) {
  if (o.out && *o.out != "-") {
    // The inputs of the run are never replaced by its output.
    std::vector<std::string> inputs = {o.file};
    if (o.reaclibLibrary) inputs.push_back(*o.reaclibLibrary);
    const std::string reason = WriteFileChecked(*o.out, text, inputs);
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

// A refusal and a fault differ in their first line; only a fault gets the hint about outsized
// numbers.
std::string refusedRun(const std::string &file, const std::vector<std::string> &notices,
                       bool fault) {
  std::string text = "The calculation of " + file + " was refused";
  if (fault) text = "The calculation of " + file + " ended in a fault: " + kGeneralFault;
  for (const auto &n : notices) text += "\n" + n;
  if (fault) text += outsizedHint();
  return text;
}

// ---------------------------------------------------------------------------------------------
// tarvena rate

std::string refusedFit(const std::vector<std::string> &notices, const std::string &why) {
  // Each notice on its own line, then the reason last.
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
  // Reached only for a value outside the enumerators.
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
    else if (h == kMacsHeader)
      columns.push_back({"MACS", "mb"});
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

// The table of --macs: kT (keV) and the MACS column of the rate run at the matching T9.
ResultTable macsTable(const ResultTable &rates, const std::vector<double> &kT) {
  ResultTable table;
  table.reaction = rates.reaction;
  table.method = rates.method;
  table.details = rates.details;
  table.columns = {{"kT", "keV"}, {"MACS", "mb"}};
  std::size_t column = 0;
  while (column < rates.columns.size() && rates.columns[column].name != "MACS") ++column;
  for (std::size_t i = 0; i < kT.size() && i < rates.rows.size(); ++i) {
    const auto &row = rates.rows[i];
    table.rows.push_back({kT[i], column < row.size() ? row[column] : std::nullopt});
  }
  return table;
}

struct RateRun {
  RateResult result;
  std::vector<std::string> headers; // row 1 of the grid
};

// The document's texts become the engine's typed input (the window's checks first), the engine
// computes on numbers, and its result is laid out as the window's grid: the columns and their
// headers, with each number at full precision from the typed result.
RateRun runRate(RateMethod method, const RateRequest &request, const RateDocument &doc,
                const CompilationLists &lists, Progress &progress, bool analyticFits = true) {
  RateRun run;
  std::vector<std::string> refusals;
  std::optional<RateInput> input = RateInputOfDocument(method, request, doc, refusals);
  if (!input) {
    run.result.stopped = true;
    run.result.notices = std::move(refusals);
    return run;
  }
  input->analyticFits = analyticFits;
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
  // Only a fault carries a failure reason; a refusal takes the general wording.
  if (!result.fault) return refusedRun(file, notices, false);
  std::string text = "The calculation of " + file + " ended in a fault: " +
                     withReason(kGeneralFault, result.failure.value_or(Failure{}));
  for (const auto &n : notices) text += "\n" + n;
  return text + outsizedHint();
}

// Why the window marks a row of its results grid, in the words of the column "flag"; empty for a
// row it does not mark.
std::string rowFlag(const RateResult &result, int gridRow) {
  std::string flag;
  const auto add = [&flag](const std::string &why) { flag += (flag.empty() ? "" : "; ") + why; };
  // The engine's marks (no rate, rate below the double range, no analytic fit there, fit off),
  // then the mark of data end values.
  for (const RateResult::MarkedRow &m : result.markedRows)
    if (m.row == gridRow) add(m.reason);
  const auto &outside = result.outsideRows;
  if (std::find(outside.begin(), outside.end(), gridRow) != outside.end())
    add("outside the data: more than 1 % of the rate from energies where the S-factor is held "
        "at its end value");
  return flag;
}

// The numbers of the grid's rows 2 ... N+1, in the given columns (1-based), and the flag of each.
void appendRows(const RateResult &result, std::size_t columnCount, ResultTable &table) {
  std::map<int, std::vector<std::optional<double>>> rows;
  for (const CellText &c : result.cells) {
    if (c.row < 2 || !c.numeric || c.column < 1 || static_cast<std::size_t>(c.column) > columnCount)
      continue;
    auto &row = rows[c.row];
    row.resize(columnCount);
    row[static_cast<std::size_t>(c.column - 1)] = c.value;
  }
  table.flags.resize(table.rows.size());
  for (auto &[r, row] : rows) {
    table.rows.push_back(std::move(row));
    table.flags.push_back(rowFlag(result, r));
  }
}

// The uncertainty of the rate: the inputs of the method sampled --samples times at the
// temperatures of the run (or of the STARLIB grid), the summary as a table or a STARLIB table.
int runUncertainty(const Options &o, RateMethod method, const RateRequest &request,
                   const RateDocument &doc, const DocumentData &data, const ResultTable &rates,
                   const std::optional<ReaclibReaction> &reaction, std::vector<std::string> notices,
                   Progress &progress) {
  std::string error;
  // The number of resonance rows is passed so that the uncertainties can be matched to them.
  const auto uncertainties =
      UncertaintiesOfDocument(data, error, static_cast<int>(doc.request.resonanceRows.size()));
  if (!uncertainties) throw Refused{error};
  // The model of the same typed input the rate was computed from, the uncertainties laid over it.
  std::vector<std::string> refusals;
  // Built again from the same method and request as the rate, so the sampled model is the one
  // whose rates are in the table.
  const std::optional<RateInput> input = RateInputOfDocument(method, request, doc, refusals);
  if (!input) throw Refused{refusedRun(o.file, refusals, false)};
  const std::string refusedSampling = "The sampling of " + o.file + " was refused: ";
  const Outcome<InputUncertainties> spreads = InputUncertaintiesOf(*uncertainties);
  if (!spreads) throw Refused{refusedFit(notices, refusedSampling + spreads.failure().reason())};
  const Outcome<UncertaintyModel> uncertain = UncertaintyModelOf(*input, *spreads);
  if (!uncertain)
    throw Refused{refusedFit(notices, refusedSampling + uncertain.failure().reason())};
  const RateModel *model = &uncertain->model;
  notices.insert(notices.end(), uncertain->notices.begin(), uncertain->notices.end());

  // STARLIB uses its own fixed grid; otherwise the T9 of each rate row that has one.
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
    // The product is taken in 64 bits: 10000000 samples at 1000 temperatures make 1E10, above the
    // limit and refused, where 20000 samples at 60 temperatures make 1.2E6.
    const std::uint64_t sampled = static_cast<std::uint64_t>(*o.samples) * T9.size();
    if (sampled > kMaxSampledRates)
      throw Refused{"--samples " + std::to_string(*o.samples) + " at " +
                    std::to_string(T9.size()) + " temperatures are " + std::to_string(sampled) +
                    " sampled rates; at most " + std::to_string(kMaxSampledRates) +
                    " are taken in one run: give fewer samples or temperatures."};
  }
  // With STARLIB but no --samples, result stays empty and the central rates are computed below
  // instead.
  if (o.samples) {
    UncertaintySettings settings;
    settings.samples = *o.samples;
    if (o.seed) settings.seed = *o.seed;
    progress.begin("tarvena rate " + o.file + ", samples");
    const RunContext context = progress.context();
    result = SampleRateUncertainty(*model, T9, settings, &context);
    if (result.failure) throw Refused{refusedFit(notices, refusedSampling + result.failure->detail)};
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
    // reaction was filled by runRateCommand whenever STARLIB is asked for, or the run was refused
    // there.
    std::vector<std::string> names = reaction->reactants;
    names.insert(names.end(), reaction->products.begin(), reaction->products.end());
    for (const std::string &name : names) {
      const auto nuclide = reaclib::ParseNuclideName(name);
      // A nuclide name without a mass number refuses the table.
      if (!nuclide) throw Refused{"The nuclide " + name + " has no mass number."};
      header.nuclides.push_back({nuclide->A, nuclide->Z});
    }
    header.chapter = reaclib::ChapterOf(static_cast<int>(reaction->reactants.size()),
                                        static_cast<int>(reaction->products.size()));
    const StarlibText text = WriteStarlib(header, rows);
    if (text.failure)
      throw Refused{refusedFit(notices, "The STARLIB table of " + o.file +
                                            " was refused: " + *text.failure)};
    printNotices(notices);
    return emitText(text.text, o);
  }

  ResultTable table;
  table.reaction = rates.reaction;
  // This table is reached only with --samples, since STARLIB without samples returned above.
  table.method = rates.method + ", uncertainty from " + std::to_string(*o.samples) + " samples";
  table.details = rates.details;
  // With no --seed the default of UncertaintySettings is recorded, so the table names the seed it
  // was made with.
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

  // An explicit --method wins; then the method saved with the document's rates; then, with no
  // S-factor fit chosen (fitIndex below 0), resonant when there are resonances and approximation
  // otherwise; else non-resonant.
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
  request.holdBelowFirstPoint = o.holdBelow;

  // The reaction as a rate library names it, and the user's library, before any long run.
  std::optional<ReaclibReaction> reaction;
  std::vector<reaclib::ReaclibSet> library;
  // The reaction's naming and the library are checked before any long computation, so a bad
  // product name or library fails at once.
  if (o.reaclibFormat || o.starlibFormat || o.reaclibLibrary) {
    std::string error;
    reaction = ReactionOfRecord(request.reaction, o.products.value_or(""), error);
    if (!reaction) throw Refused{error};
  }
  if (o.reaclibLibrary) {
    reaclib::ReaclibReadResult read = reaclib::ReadReaclibFile(*o.reaclibLibrary);
    // A file that cannot be opened and one whose contents are refused get different wording.
    if (read.failure)
      throw Refused{read.failure->code == reaclib::ReaclibFailure::Code::CannotOpen
                        ? "The REACLIB library " + *o.reaclibLibrary + " could not be read: " +
                              read.failure->detail + "."
                        : "The REACLIB library " + *o.reaclibLibrary +
                              " was refused: " + read.failure->detail + "."};
    library = std::move(read.sets);
  }

  std::vector<std::string> ownNotices;
  // Temperatures: a grid MIN:MAX:STEP runs as the document's own grid; a list runs one
  // temperature at a time, without the analytic fit over the grid.
  std::vector<double> list;
  std::vector<double> macsKT; // --macs: kT in keV, one temperature each
  if (o.macs) {
    if (o.t9) throw UsageError{"--macs and --t9 exclude each other: --macs gives the temperatures"};
    if (o.reaclibFormat || o.starlibFormat || o.samples)
      throw UsageError{"--macs prints kT and MACS only; it takes no --format reaclib|starlib or "
                       "--samples"};
    // Z1 and Z2 are fields 1 and 3 of the reaction record; a non-zero product means a Coulomb
    // barrier and is refused.
    if (Val(request.reaction[1]) * Val(request.reaction[3]) != 0)
      throw Refused{"--macs is for a reaction without Coulomb barrier (a neutron): Z1 Z2 = " +
                    NumberText(Val(request.reaction[1]) * Val(request.reaction[3])) + " here"};
    for (const std::string &part : split(*o.macs, ',')) {
      const auto kT = StrictNumber(part);
      if (!kT) throw UsageError{"--macs: \"" + part + "\" is not a number (kT in keV)"};
      if (!(*kT > 0)) throw Refused{"--macs: kT = " + part + " keV is not above 0"};
      macsKT.push_back(*kT);
      // kT in keV is turned into MeV and then into T9 with the inverse Boltzmann constant, giving
      // one single-temperature run each.
      list.push_back(*kT * 1E-3 * physicalConstants().invBoltzmann);
    }
  }
  if (o.t9) {
    // A colon marks a grid MIN:MAX:STEP; anything else is a list.
    if (o.t9->find(':') != std::string::npos) {
      const Range r = parseRange("--t9", *o.t9);
      if (!(r.min > 0) || !(r.step > 0) || r.max < r.min)
        throw Refused{"--t9 " + *o.t9 + ": the grid wants 0 < MIN <= MAX and STEP > 0"};
      // The tolerances absorb rounding: for 0.1:1:0.1, (1 - 0.1) / 0.1 is just under 9, the scaled
      // value passes 9, and the count is 10.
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
      const std::vector<std::string> parts = split(*o.t9, ',');
      if (parts.size() > kMaxTemperatureList)
        throw UsageError{"--t9 lists " + std::to_string(parts.size()) + " temperatures; at most " +
                         std::to_string(kMaxTemperatureList) +
                         " are computed in one run (each is a run of its own)"};
      for (const std::string &part : parts) {
        const auto x = StrictNumber(part);
        if (!x) throw UsageError{"--t9: \"" + part + "\" is not a number"};
        if (!(*x > 0)) throw Refused{"--t9: the temperature " + part + " is not above 0"};
        list.push_back(*x);
      }
    }
    // The rate formalism holds for a gas of nuclei in their ground states; far above 10 GK
    // (kT = 0.86 MeV) target nuclei are thermally excited and at 100 GK they come apart.
    const double hottest =
        list.empty() ? Val(request.gridStart) +
                           (Val(request.gridCount) - 1) * Val(request.gridStep)
                     : *std::max_element(list.begin(), list.end());
    if (hottest > kHottestPhysicalT9)
      ownNotices.push_back(
          "T9 = " + NumberText(hottest) + " lies above " + NumberText(kHottestPhysicalT9) +
          " GK: there target nuclei are thermally excited (and above 100 GK they come apart), so "
          "the rate of nuclei in their ground states is the formula's number, not a stellar "
          "rate; the grids of the compilations and rate libraries end at 10 GK.");
  }

  CompilationLists lists;
  // The compilation lists are loaded only when the request uses them; a loading problem is printed
  // and the run goes on.
  if (request.ca88 || request.kesto) {
    const std::string problem = LoadCompilationLists(dataFolder(), lists);
    if (!problem.empty()) std::cerr << problem << "\n";
  }

  // Constructed here, it becomes the current progress that printNotices clears.
  Progress progress;
  progress.what = "tarvena rate " + o.file;
  ResultTable table;
  table.reaction = reactionLabel(request.reaction);
  table.method = methodName(method);
  if (method == RateMethod::NonResonant || method == RateMethod::Total) {
    const SFactorFit *chosen = doc->fits.fit(request.fitIndex);
    // Fit index 0 is linear interpolation of the data; another index names the chosen fit's
    // formula, or just its number when no such fit exists.
    table.details.push_back({"S-factor", request.fitIndex == 0
                                             ? std::string("linear interpolation of the data")
                                         : chosen ? SFactorFitText(chosen->coef, chosen->logS)
                                                  : "fit " + std::to_string(request.fitIndex)});
  }
  if (method == RateMethod::Simple)
    table.details.push_back(
        {"S(0), S'(0), S''(0)", request.S0 + ", " + request.S1 + ", " + request.S2});

  std::vector<std::string> notices = ownNotices;
  // Notices already present are not added again, so a notice repeated by every temperature of a
  // list appears once.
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
    std::vector<std::string> failed; // temperatures whose run ended in a fault, with why
    progress.begin("tarvena rate " + o.file + ", temperatures");
    for (std::size_t i = 0; i < list.size(); ++i) {
      const double T = list[i];
      progress.draw(static_cast<int>(i), static_cast<int>(list.size()));
      request.gridStart = NumberText(T);
      // The runs of single temperatures show the progress over the list, not their own.
      const bool shown = progress.shown;
      progress.shown = false;
      const RateRun run = runRate(method, request, *doc, lists, progress, false);
      progress.shown = shown;
      // A fault at one temperature drops its row and is noted; a refusal (stopped) refuses the
      // whole run, since it does not depend on the temperature.
      if (run.result.fault && !run.result.stopped) {
        // One temperature the engine cannot take costs its row, not the table.
        failed.push_back("T9 = " + NumberText(T) + " (" +
                         run.result.failure.value_or(Failure{}).reason() + ")");
        continue;
      }
      addNotices(run.result.notices);
      if (run.result.stopped) throw Refused{refusedRate(o.file, notices, run.result)};
      std::vector<std::string> headers = run.headers;
      const std::size_t total = headers.size();
      const int c = run.result.rateColumn;
      rateColumn = c;
      // c is 1-based, so as a 0-based index it points just past "Rate": the two columns after it
      // are removed from the headers and from each row.
      headers.erase(headers.begin() + c, headers.begin() + c + 2); // "Test fit", "Accuracy"
      // The columns come from the first temperature that succeeded.
      if (table.columns.empty()) table.columns = rateColumns(headers);
      ResultTable one;
      appendRows(run.result, total, one);
      for (auto &row : one.rows) {
        row.erase(row.begin() + c, row.begin() + c + 2);
        table.rows.push_back(std::move(row));
      }
      table.flags.insert(table.flags.end(), one.flags.begin(), one.flags.end());
    }
    progress.clear();
    // When every temperature failed, the run is refused naming the first failure.
    if (table.rows.empty() && !failed.empty())
      throw Refused{"The calculation of " + o.file + " ended in a fault at every temperature: " +
                    failed.front()};
    for (const std::string &f : failed)
      notices.push_back("No rate at " + f + "; the other temperatures are computed.");
  }

  // The uncertainty run takes the rate table only for its temperatures; the MACS table and the
  // REACLIB column are not made on this path.
  if (o.samples || o.starlibFormat)
    return runUncertainty(o, method, request, *doc, data, table, reaction, notices, progress);

  if (o.reaclibFormat) {
    // The rate at every temperature of the run, fitted; the sets alone go to the output, since a
    // library file has no place for comments.
    std::vector<double> T9, rate;
    // Rows lacking a T9 or a rate are left out of the fit.
    for (const auto &row : table.rows) {
      const std::size_t c = static_cast<std::size_t>(rateColumn - 1);
      if (rateColumn < 1 || c >= row.size() || !row[0] || !row[c]) continue;
      T9.push_back(*row[0]);
      rate.push_back(*row[c]);
    }
    // Narrow resonances are candidates for sets of their own only for the resonant method.
    const std::vector<reaclib::FitResonance> resonances =
        method == RateMethod::Resonant ? NarrowCandidates(request)
                                       : std::vector<reaclib::FitResonance>{};
    // The rate from the same inputs where networks evaluate the entry beyond the run's range.
    std::vector<reaclib::RatePoint> beyond;
    std::vector<std::string> unused;
    // When the input cannot be built, the fit gets no points beyond the run's range; the refusals
    // of that attempt are discarded.
    if (const auto input = RateInputOfDocument(method, request, *doc, unused))
      beyond = reaclib::RatesBeyond(*input, T9, lists);
    const ReaclibEntry entry =
        FitReaclibEntry(T9, rate, request.reaction, resonances, *reaction, o.label.value_or("trva"),
                        *o.Q, PhysicalConstants{}.invBoltzmann, beyond, o.unbounded);
    addNotices(entry.notices);
    if (entry.failure) throw Refused{refusedFit(notices, *entry.failure)};
    printNotices(notices);
    return emitText(entry.text, o);
  }
  // --macs replaces the table by kT and MACS only, after the rate run filled it.
  if (!macsKT.empty()) table = macsTable(table, macsKT);
  if (o.reaclibLibrary && rateColumn >= 1) {
    const ReaclibColumn added = AddReaclibColumn(table, static_cast<std::size_t>(rateColumn - 1),
                                                 library, *o.reaclibLibrary, *reaction);
    addNotices(added.notices);
    if (added.refusal) throw Refused{refusedFit(notices, *added.refusal)};
  }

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
  // Refusals join the notices; the reading's fault flag decides between the refused and the fault
  // wording.
  rmatrix::ProblemReading read = rmatrix::ReadProblem(q, PhysicalConstants{});
  notices.insert(notices.end(), read.refusals.begin(), read.refusals.end());
  if (read.fault || !read.problem) throw Refused{refusedRun(file, notices, read.fault)};
  // The command line keeps the fitted values at full precision, not at the digits of the cells.
  read.problem->keepFitted = nullptr;
  return std::move(*read.problem);
}

// NoSolution and NotConverged are refusals and other failures faults; the failure's reason is the
// last notice either way.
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

// tarvena rmatrix --fit --rate: the rate of the fitted curve, and with --samples its
// uncertainty from the covariance of the fitted parameters.
int runRMatrixRate(const Options &o, const rmatrix::RMatrixRequest &q,
                   const std::optional<Range> &energyRange, const rmatrix::RMatrixSolution &fitRun,
                   ResultTable &table, std::vector<std::string> &notices) {
  // Only a converged fit has a rate, since its covariance and parameters are what the rate needs.
  if (!fitRun.fit || fitRun.fit->stop != rmatrix::FitStop::Converged) {
    notices.push_back("The fit did not converge: it has no rate.");
    throw Refused{refusedRun(o.file, notices, false)};
  }
  const rmatrix::FitOutcome &fit = *fitRun.fit;
  // The curve's energies: --energies, or 5 keV steps up to the last data point.
  std::vector<double> energies;
  if (energyRange) {
    // The count excludes the first point and k runs from 0 to it: 0.1:0.5:0.1 gives a scaled
    // quotient just over 4 and five energies.
    const double count =
        std::floor((energyRange->max - energyRange->min) / energyRange->step * (1 + 1e-12) + 1e-9);
    for (int k = 0; k <= static_cast<int>(count); ++k)
      energies.push_back(energyRange->min + k * energyRange->step);
  } else {
    // The last parsable data energy ends the default grid: with 0.0123 MeV the energies are 0.005
    // and 0.010, and with fewer than two the run is refused below.
    double last = 0;
    for (const rmatrix::DataRow &d : q.data)
      if (const auto E = StrictNumber(d.E)) last = std::max(last, *E);
    for (int k = 1; k * 0.005 <= last * (1 + 1e-12) && k <= rmatrix::kMaxEnergies; ++k)
      energies.push_back(k * 0.005);
  }
  if (energies.size() < 2) throw Refused{"--rate wants a curve of at least two energies"};
  // The problem is read again in the at-energies mode and given the fitted C, so the curves are
  // computed from the fitted state.
  rmatrix::RMatrixRequest atEnergies = q;
  atEnergies.mode = rmatrix::Mode::AtEnergies;
  rmatrix::RMatrixProblem problem = readRMatrixProblem(o.file, atEnergies, notices);
  problem.C = fitRun.C;
  const Outcome<rmatrix::SFactorCurves> curves = rmatrix::SFactorCurves::Make(problem, energies);
  if (!curves) {
    notices.push_back(curves.failure().reason());
    throw Refused{refusedRun(o.file, notices, true)};
  }
  FittedCurve handed;
  // All six reaction fields must be numbers, since the rate works on the numeric record.
  std::array<double, 6> record{};
  for (std::size_t i = 0; i < 6; ++i) {
    const auto v = StrictNumber(q.reaction[i]);
    if (!v) throw Refused{"the reaction record holds \"" + q.reaction[i] + "\", not a number"};
    record[i] = *v;
  }
  handed.reaction = {record[0], record[1], record[2], record[3], record[4], record[5]};
  handed.energies = energies;
  handed.centre = fit.parameters;
  handed.varied = fit.varied;
  handed.covariance = fit.covariance;
  // curves is captured by reference and lives until this function returns, which covers every use
  // of handed here. curveForThread copies it into a shared object per call, so each thread
  // evaluates its own copy.
  handed.curve = [&curves](const std::vector<double> &x, std::vector<double> &S) {
    return curves->curve(x, S);
  };
  handed.curveForThread = [&curves]() -> CurveOfParameters {
    auto own = std::make_shared<rmatrix::SFactorCurves>(*curves);
    return [own](const std::vector<double> &x, std::vector<double> &S) { return own->curve(x, S); };
  };
  std::vector<double> T9;
  if (o.t9) {
    if (o.t9->find(':') != std::string::npos) {
      const Range r = parseRange("--t9", *o.t9);
      if (!(r.min > 0) || !(r.step > 0) || r.max < r.min)
        throw Refused{"--t9 " + *o.t9 + ": the grid wants 0 < MIN <= MAX and STEP > 0"};
      // The same point count as --energies, without the grid size limit of the rate command.
      const double count = std::floor((r.max - r.min) / r.step * (1 + 1e-12) + 1e-9);
      for (int k = 0; k <= static_cast<int>(count); ++k) T9.push_back(r.min + k * r.step);
    } else {
      for (const std::string &part : split(*o.t9, ',')) {
        const auto x = StrictNumber(part);
        if (!x) throw UsageError{"--t9: \"" + part + "\" is not a number"};
        if (!(*x > 0)) throw Refused{"--t9: the temperature " + part + " is not above 0"};
        T9.push_back(*x);
      }
    }
  } else {
    // With no --t9 the STARLIB grid is used.
    const auto &grid = StarlibTemperatures();
    T9.assign(grid.begin(), grid.end());
  }
  table.method = "R-matrix, minimisation, then the rate of the fitted curve";
  table.details.push_back({"S-factor", "linear interpolation of the fitted curve at " +
                                           std::to_string(energies.size()) + " energies, " +
                                           NumberText(energies.front()) + " to " +
                                           NumberText(energies.back()) + " MeV"});
  table.columns = {{"T9", "GK"}, {"rate", "cm3 mol-1 s-1"}};
  // Without --samples the rate of the fitted parameters; with it, the central rate plus low,
  // median, high and f.u., in the order of the columns added.
  if (!o.samples) {
    const Outcome<std::vector<double>> rate = CurveRate(handed, fit.parameters, T9);
    if (!rate) {
      notices.push_back(rate.failure().reason());
      throw Refused{refusedRun(o.file, notices, true)};
    }
    for (std::size_t t = 0; t < T9.size(); ++t) table.rows.push_back({T9[t], (*rate)[t]});
  } else {
    const std::uint64_t seed = o.seed.value_or(UncertaintySettings{}.seed);
    const Outcome<CurveUncertainty> band = SampleCurveUncertainty(handed, T9, *o.samples, seed);
    if (!band) {
      notices.push_back(band.failure().reason());
      throw Refused{refusedRun(o.file, notices, true)};
    }
    table.details.push_back(
        {"samples",
         std::to_string(band->samples) + " draws of the fitted parameters from their covariance"});
    table.details.push_back({"seed", std::to_string(seed)});
    for (const char *c : {"low", "median", "high"}) table.columns.push_back({c, "cm3 mol-1 s-1"});
    table.columns.push_back({"f.u.", "1"});
    for (const TemperatureUncertainty &row : band->rows)
      table.rows.push_back(
          {row.T9, row.central, row.low, row.median, row.high, row.factorUncertainty});
  }
  table.notices = notices;
  printNotices(notices);
  return emit(table, o);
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
    // Only the step and the order are checked here; MIN itself may be any number.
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
    rmatrix::RMatrixProblem fitProblem = readRMatrixProblem(o.file, q, notices);
    fitProblem.scaleErrors = o.scaleErrors;
    fitRun = solveRMatrix(o.file, fitProblem, progress, notices);
    // The number of poles comes from the solution, for naming the parameters.
    const int npole = static_cast<int>(fitRun->observed.size());
    if (fitRun->fit && fitRun->fit->stop == rmatrix::FitStop::Converged) {
      const rmatrix::FitOutcome &fit = *fitRun->fit;
      // Varied indices are 0-based, hence j + 1 for the name and unit; a missing profile bound
      // leaves that side of the interval empty.
      for (const int j : fit.varied) {
        const auto k = static_cast<std::size_t>(j);
        table.parameters.push_back({parameterName(j + 1, npole), fit.parameters[k], fit.errors[k],
                                    parameterUnit(j + 1, npole)});
        ParameterInterval range;
        if (k < fit.lower.size()) range.lower = fit.lower[k];
        if (k < fit.upper.size()) range.upper = fit.upper[k];
        table.intervals.push_back(range);
      }
      table.covariance = fit.covariance;
      table.details.push_back({"fit", "converged"});
      table.details.push_back(
          {"errors", fit.errorsScaled ? "scaled by sqrt(chi2/nu) = " + NumberText(fit.errorScale) +
                                            " (profile intervals where chi2 rises by chi2/nu)"
                                      : "unscaled (profile intervals where chi2 rises by 1)"});
    } else if (fitRun->fit) {
      // A fit that stopped before a minimum says so beside its numbers.
      std::string why = "not converged";
      // The last notice starting with "Not converged" replaces the general wording.
      for (const std::string &n : fitRun->notices)
        if (n.rfind("Not converged", 0) == 0) why = n;
      table.details.push_back({"fit", why});
    }
    if (fitRun->chi2) table.quantities.push_back({"chi2", *fitRun->chi2, std::nullopt, "1"});
    if (table.parameters.empty()) notices.push_back("The minimisation gave no fitted parameters.");
  }
  // parseOptions allows --rate only with --fit, so fitRun is set here.
  if (o.rate) return runRMatrixRate(o, q, energies, *fitRun, table, notices);
  if (energies) {
    q.mode = rmatrix::Mode::AtEnergies;
    q.energyGrid = {NumberText(energies->min), NumberText(energies->max),
                    NumberText(energies->step)};
  }
  rmatrix::RMatrixSolution result;
  // A separate calculation is needed unless a fit ran without --energies, in which case the fit's
  // own solution is reported.
  if (!o.fit || energies) {
    // A document saved in minimisation mode but run without --fit is computed at the experimental
    // points instead.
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
  // Indexed by the value of the mode, so this list follows the order of the Mode enumerators.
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

  // Only the modes that compare with data get the experimental S-factor and the excluded column.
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
      // Excluded points are 1, kept points 0.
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
  // The energies replace the document's texts and are checked with the other inputs below.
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
  // Points per state: 0.1 to 1 in steps of 0.1 gives floor(9 + 1E-9) + 1 = 10; the total is that
  // times the number of initial states.
  const double perState = std::floor((grid.Emax - grid.Emin) / grid.Estep + 1E-9) + 1;
  const int total = static_cast<int>(perState) * static_cast<int>(input.initialStates.size());
  int started = 0;
  SFactorProgress steps;
  // Each energy that starts reports one more step of the total.
  steps.energy = [&context, &started, total](double, int) { context.report(++started, total); };
  const SFactorResult result = ComputeSFactor(input, &context, &steps);
  // One not-Coulomb notice per entry of result.notCoulomb.
  std::vector<std::string> notices(result.notCoulomb.size(), kNotCoulombMessage);
  if (result.failure || !result.finalState || result.totals.size() != result.energies.size()) {
    // An energy grid the run cannot use and an unbound final state refuse the document, with
    // the window's message and the reason; anything else ends in a fault.
    bool fault = true;
    // No failure but incomplete totals is a fault with its own notice.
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
  const RadialMesh &mesh = result.finalState->mesh; // chosen from the bound state, when asked
  // The warning names the mesh end, N * h.
  if (result.tailWarning) notices.push_back(TailNotice(mesh.N * mesh.h, result.tailRatio));

  ResultTable table;
  table.reaction = reactionLabel(texts.reaction);
  table.method = "potential model, E" + texts.multipole + " capture";
  table.quantities.push_back(
      {"final state energy", result.finalState->energy, std::nullopt, "MeV"});
  table.quantities.push_back({"mesh end", mesh.N * mesh.h, std::nullopt, "fm"});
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

// A word ending in a document extension, and longer than it, suggests the command of that kind
// with the word as its document: "a.ttp" gives "tarvena rate a.ttp".
std::string GuessCommand(const std::string &word) {
  // A document named where a command belongs: the command of its kind, with the document.
  for (const auto &[extension, command] : {std::pair<const char *, const char *>{".ttp", "rate"},
                                           {".trm", "rmatrix"},
                                           {".tpm", "potential"}}) {
    const std::string ext = extension;
    if (word.size() > ext.size() && word.compare(word.size() - ext.size(), ext.size(), ext) == 0)
      return std::string("tarvena ") + command + " " + word;
  }
  // Otherwise the command within two edits of the word (a letter more, less or changed).
  std::string best;
  // Starting at 3 admits only distances up to 2, and the strict comparison keeps the first command
  // in list order on a tie: "rat" gives "tarvena rate".
  std::size_t bestDistance = 3;
  for (const std::string command : {"rate", "rmatrix", "potential", "--help", "--version"}) {
    std::vector<std::size_t> row(command.size() + 1);
    for (std::size_t j = 0; j < row.size(); ++j) row[j] = j;
    // A single row of the edit-distance table: row[j] is the distance from the word's first i
    // letters to the command's first j, and diagonal holds the previous row's value at j - 1.
    for (std::size_t i = 1; i <= word.size(); ++i) {
      std::size_t diagonal = row[0];
      row[0] = i;
      for (std::size_t j = 1; j <= command.size(); ++j) {
        const std::size_t above = row[j];
        row[j] = std::min({row[j] + 1, row[j - 1] + 1,
                           diagonal + (word[i - 1] == command[j - 1] ? 0 : 1)});
        diagonal = above;
      }
    }
    if (row.back() < bestDistance) {
      bestDistance = row.back();
      best = "tarvena " + command;
    }
  }
  return best;
}

std::optional<int> RunCommandLine(const std::vector<std::string> &args) {
  // With no argument there is no command to run, and the caller receives no exit status.
  if (args.size() < 2) return std::nullopt;
  const std::string &first = args[1];
  if (first == "--help" || first == "-h" || first == "help") {
    std::cout << kMainHelp;
    return kExitSuccess;
  }
  if (first == "--version" || first == "-V" || first == "version") {
    std::cout << "tarvena " << TARVENA_VERSION << "\n";
    return kExitSuccess;
  }
  if (first != "rate" && first != "rmatrix" && first != "potential") {
    // Anything else is a mistake of the command line, never a reason to start the desktop.
    std::cerr << "tarvena: unknown command \"" << first << "\"";
    if (const std::string guess = GuessCommand(first); !guess.empty())
      std::cerr << "; did you mean \"" << guess << "\"?";
    std::cerr << "\n" << kMainHelp;
    return kExitUsage;
  }
  // Kept outside the try so that the fault message can name the document.
  std::string file; // the document of the run, once the options are read
  try {
    const Options o = parseOptions(args);
    file = o.file;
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
    // Refused and fault both end with the refused exit status; only their messages differ.
    return kExitRefused;
  } catch (const std::exception &e) {
    // A fault no check caught (a number of the document so large that a result is no longer a
    // number): the document and the reason, as the windows say it.
    std::cerr << "The calculation of " << (file.empty() ? "the document" : file)
              << " ended in a fault: " << kGeneralFault << " (" << e.what() << ")"
              << outsizedHint() << "\n";
    return kExitRefused;
  }
}

} // namespace tarvena::cli
