// The results of a command-line run as a table of numbers, written as CSV, TSV or JSON: a header
// naming the reaction, the method and each column's unit, then one row per temperature or energy
// with every number at full precision (the shortest text that reads back to the same double).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvena::cli {

enum class OutputFormat { Csv, Tsv, Json };

// The name of the column that says why a row is marked.
inline constexpr const char *kFlagColumn = "flag";

struct Column {
  std::string name;
  std::string unit; // "1" for a pure number
};

// A named number with its standard uncertainty (a fitted parameter), or a named number alone.
struct NamedValue {
  std::string name;
  double value = 0;
  std::optional<double> error;
  std::string unit;
};

// A fitted parameter's 68 % interval from the chi-square profile: the sides that were found.
struct ParameterInterval {
  std::optional<double> lower, upper;
};

struct ResultTable {
  std::string reaction;
  std::string method;
  std::vector<std::pair<std::string, std::string>> details; // further header lines: key, text
  std::vector<NamedValue> quantities; // numbers of the whole run (chi-square, pole parameters)
  std::vector<NamedValue> parameters; // fitted parameters with their standard errors
  std::vector<ParameterInterval> intervals; // by parameter, when profile intervals were found
  // The covariance matrix of the fitted parameters, rows and columns in their order (JSON only).
  std::vector<std::vector<double>> covariance;
  std::vector<Column> columns;
  std::vector<std::vector<std::optional<double>>> rows; // empty cells stay empty (null in JSON)
  // When not empty, one text per row naming why the row is marked ("" for a row that is not),
  // written as a last column "flag" (a string or null in JSON).
  std::vector<std::string> flags;
  std::vector<std::string> notices;
};

// Shortest round-trip text of a double ("nan"/"inf" never occur: engines refuse them).
std::string NumberText(double x);

std::string FormatTable(const ResultTable &table, OutputFormat format);

} // namespace tarvena::cli
