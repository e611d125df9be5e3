#include "cli/document_requests.h"

#include "common/format.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace tarvena::cli {

namespace {

std::string trimmed(const std::string &s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

bool isIntegerIn(const RecordField &f, int low, int high) {
  return f.isInteger() && f.toInt() >= low && f.toInt() <= high;
}

// The switched-off points: a cell of the data grid and its font colour per record.
std::string checkSwitchedOff(const DocumentSectionData &section) {
  for (std::size_t i = 0; i < section.records.size(); ++i) {
    const Record &r = section.records[i];
    if (r.size() != 3 || !isIntegerIn(r[0], 1, 20000) || !isIntegerIn(r[1], 1, 26) ||
        !isIntegerIn(r[2], 0, 0xFFFFFF))
      return "record " + std::to_string(i + 1) + " of the section \"switched off\" (line " +
             std::to_string(section.line + 1 + static_cast<int>(i)) +
             ") is not a cell of the data grid with its colour";
  }
  return {};
}

// The fits: the chosen item of "S-factor fit", then per fit its number of coefficients m, the
// log flag and c(1) ... c(m).
std::string checkFits(const DocumentSectionData &section) {
  const std::string where = "the section \"fits\" on line " + std::to_string(section.line);
  if (section.records.empty()) return where + " has no chosen fit";
  const int fits = static_cast<int>(section.records.size()) - 1;
  if (fits > kMaxFits) return where + " holds more than " + std::to_string(kMaxFits) + " fits";
  const Record &chosen = section.records[0];
  if (chosen.size() != 1 || !isIntegerIn(chosen[0], -1, fits))
    return where + ": the chosen fit (line " + std::to_string(section.line + 1) +
           ") is not one of its fits";
  for (int f = 1; f <= fits; ++f) {
    const Record &r = section.records[static_cast<std::size_t>(f)];
    bool fine = r.size() >= 3 && isIntegerIn(r[0], 1, kMaxFitCoefficients) &&
                r.size() == static_cast<std::size_t>(r[0].toInt()) + 2 && r[1].isBoolean();
    for (std::size_t j = 2; fine && j < r.size(); ++j)
      fine = r[j].isNumber() && std::isfinite(r[j].number);
    if (!fine)
      return where + ": fit " + std::to_string(f) + " (line " +
             std::to_string(section.line + 1 + f) +
             ") is not an order, a log flag and its coefficients";
  }
  return {};
}

// The method whose rates the results grid shows: resonance columns follow "Accuracy" only in a
// resonant run, and only the simple approximation leaves "Test fit" without numbers.
std::optional<RateMethod> savedMethod(const SlotValue &results) {
  int rateColumn = 0;
  for (int c = 1; c <= 26; ++c)
    if (trimmed(results.cell(1, c)) == "Rate") rateColumn = c;
  if (rateColumn == 0 || results.cell(2, rateColumn).empty()) return std::nullopt;
  if (trimmed(results.cell(1, rateColumn + 3)) == "Non-resonant") return RateMethod::Total;
  if (!results.cell(1, rateColumn + 3).empty()) return RateMethod::Resonant;
  if (!results.cell(2, rateColumn + 1).empty()) return RateMethod::NonResonant;
  return RateMethod::Simple;
}

// The varied parameters: a red cell per record, C (row 1, column 4) or an observed E, G or Gg
// (columns 1 to 3) of a pole row.
std::string checkVariedParameters(const DocumentSectionData &section) {
  for (std::size_t i = 0; i < section.records.size(); ++i) {
    const Record &r = section.records[i];
    const bool fine =
        r.size() == 2 && r[0].isInteger() && r[1].isInteger() &&
        ((r[0].toInt() == 1 && r[1].toInt() == 4) ||
         (r[0].toInt() >= rmatrix::kFirstPoleRow &&
          r[0].toInt() < rmatrix::kFirstPoleRow + rmatrix::kMaxPoles && isIntegerIn(r[1], 1, 3)));
    if (!fine)
      return "record " + std::to_string(i + 1) + " of the section \"varied parameters\" (line " +
             std::to_string(section.line + 1 + static_cast<int>(i)) + ") is not a parameter cell";
  }
  return {};
}

// The data rows below an empty energy cell: row, column and the cell's text per record.
std::string checkDataRows(const DocumentSectionData &section) {
  for (std::size_t i = 0; i < section.records.size(); ++i) {
    const Record &r = section.records[i];
    if (r.size() != 3 || !isIntegerIn(r[0], 2, 20000) || !isIntegerIn(r[1], 1, 26) ||
        !r[2].isString() || r[2].text.size() > 4000)
      return "record " + std::to_string(i + 1) + " of the section \"data rows\" (line " +
             std::to_string(section.line + 1 + static_cast<int>(i)) +
             ") is not a cell of the data grid";
  }
  return {};
}

} // namespace

std::optional<RateDocument> RateFromDocument(const DocumentData &d, std::string &error) {
  constexpr std::string_view w = "frmRate";
  RateDocument out;
  RateRequest &q = out.request;
  for (int i = 0; i < 6; ++i) q.reaction[i] = d.slot(w, "Text2_" + std::to_string(i)).text;
  q.standardGrid = d.slot(w, "Option1_1").checked;
  q.gridCount = d.slot(w, "Text3_0").text;
  q.gridStart = d.slot(w, "Text3_1").text;
  q.gridStep = d.slot(w, "Text3_2").text;
  // A greyed box (2) is not checked.
  q.ca88 = d.slot(w, "Check2_0").value == 1;
  q.kesto = d.slot(w, "Check2_1").value == 1;
  q.S0 = d.slot(w, "txts0_0").text;
  q.S1 = d.slot(w, "txts0_1").text;
  q.S2 = d.slot(w, "txts0_2").text;
  q.widths = d.slot(w, "Text4_0").text;
  q.points = d.slot(w, "Text4_1").text;
  q.degree = d.slot(w, "Text4_2").text;
  q.logS = d.slot(w, "Check1").value == 1;
  q.fitEachResonance = d.slot(w, "optfit_0").checked;

  for (const char *name : {"switched off", "fits"}) {
    const DocumentSectionData *s = d.section(name);
    if (!s) continue;
    const std::string problem = s->name == "fits" ? checkFits(*s) : checkSwitchedOff(*s);
    if (!problem.empty()) {
      error = "The file " + d.fileName +
              " is not a document of this kind or it is damaged: " + problem + ".";
      return std::nullopt;
    }
  }
  if (const DocumentSectionData *off = d.section("switched off"))
    out.switchedOffPoints = static_cast<int>(off->records.size());

  // The chosen curve: with a fits section its first record; without one (an older document) the
  // list holds only "Linear interpolation", which the saved choice may name.
  if (const DocumentSectionData *fits = d.section("fits")) {
    q.fitIndex = fits->records[0][0].toInt();
    for (std::size_t f = 1; f < fits->records.size(); ++f) {
      const Record &r = fits->records[f];
      SFactorFit fit;
      fit.order = r[0].toInt();
      fit.logS = r[1].boolean;
      for (std::size_t j = 2; j < r.size(); ++j) fit.coef.push_back(r[j].number);
      out.fits.add(std::move(fit));
    }
  } else {
    const SlotValue &combo = d.slot(w, "Combo1");
    q.fitIndex = combo.value == 0 || combo.text == "Linear interpolation" ? 0 : -1;
  }

  // The data grid from row 2 down to the first empty energy cell.
  const SlotValue &data = d.slot(w, "Spreadsheet1_0");
  for (int row = 2; !trimmed(data.cell(row, 1)).empty(); ++row)
    q.dataRows.push_back({data.cell(row, 1), data.cell(row, 2), data.cell(row, 3)});

  // One resonance per item of the list, at most 100, selected as the list is.
  const SlotValue &list = d.slot(w, "List1");
  const SlotValue &resonances = d.slot(w, "Spreadsheet1_1");
  const int count = std::min(static_cast<int>(list.items.size()), kMaxResonances);
  for (int k = 1; k <= count; ++k) {
    std::array<std::string, 9> row;
    for (int c = 0; c < 9; ++c) row[static_cast<std::size_t>(c)] = resonances.cell(k + 1, c + 1);
    q.resonanceRows.push_back(row);
    q.resonanceSelected.push_back(list.items[static_cast<std::size_t>(k - 1)].second);
  }
  if (const DocumentSectionData *shapes = d.section(kTreatmentSection)) {
    q.resonanceShapes.assign(q.resonanceRows.size(), std::string());
    for (const Record &r : shapes->records)
      if (r.size() == 2 && r[0].isInteger() && r[0].toInt() >= 1 &&
          r[0].toInt() <= static_cast<int>(q.resonanceShapes.size()) && r[1].isString())
        q.resonanceShapes[static_cast<std::size_t>(r[0].toInt() - 1)] = r[1].text;
  }

  out.savedMethod = savedMethod(d.slot(w, "Spreadsheet3"));
  return out;
}

RateRequest RateRequestFor(RateMethod method, const RateDocument &document) {
  RateRequest q = document.request;
  const bool total = method == RateMethod::Total;
  if (!((method == RateMethod::NonResonant || total) && q.fitIndex == 0)) q.dataRows.clear();
  if (method != RateMethod::Resonant && !total) {
    q.resonanceRows.clear();
    q.resonanceSelected.clear();
    q.resonanceShapes.clear();
  }
  return q;
}

std::optional<RateInput> RateInputOfDocument(RateMethod method, const RateRequest &request,
                                             const RateDocument &document,
                                             std::vector<std::string> &notices) {
  return RateInputOf(method, request, document.fits, PhysicalConstants{}, notices);
}

std::optional<RMatrixDocument> RMatrixFromDocument(const DocumentData &d, std::string &error) {
  constexpr std::string_view w = "frmRmat";
  for (const char *name : {"varied parameters", "data rows"}) {
    const DocumentSectionData *s = d.section(name);
    if (!s) continue;
    const std::string problem =
        s->name == "data rows" ? checkDataRows(*s) : checkVariedParameters(*s);
    if (!problem.empty()) {
      error = "The file " + d.fileName +
              " is not a document of this kind or it is damaged: " + problem + ".";
      return std::nullopt;
    }
  }

  RMatrixDocument out;
  rmatrix::RMatrixRequest &q = out.request;
  for (int i = 0; i < 6; ++i) q.reaction[i] = d.slot(w, "Text2_" + std::to_string(i)).text;
  for (int i = 0; i < 7; ++i) q.transition[i] = d.slot(w, "Text1_" + std::to_string(i)).text;
  for (int i = 0; i < 5; ++i)
    if (d.slot(w, "Option1_" + std::to_string(i)).checked) q.mode = static_cast<rmatrix::Mode>(i);
  for (int i = 0; i < 3; ++i) q.energyGrid[i] = d.slot(w, "Text3_" + std::to_string(i)).text;

  // The red cells of the parameter grid: a document written before they were kept varies none.
  std::set<std::pair<int, int>> red;
  if (const DocumentSectionData *varied = d.section("varied parameters"))
    for (const Record &r : varied->records) red.insert({r[0].toInt(), r[1].toInt()});

  const SlotValue &g = d.slot(w, "Spreadsheet2");
  q.npole = g.cell(1, 2);
  q.C = g.cell(1, 4);
  q.CRed = red.count({1, 4}) > 0;
  // Pole rows as far as they hold anything, at most one more than the largest pole count.
  for (int p = 0; p <= rmatrix::kMaxPoles; ++p) {
    const int row = rmatrix::kFirstPoleRow + p;
    std::array<std::string, 6> cells;
    bool any = false;
    for (int c = 0; c < 6; ++c) {
      cells[static_cast<std::size_t>(c)] = trimmed(g.cell(row, c + 1));
      any = any || !cells[static_cast<std::size_t>(c)].empty();
    }
    if (!any) break;
    q.poleRows.push_back(cells);
    q.poleRed.push_back(
        {red.count({row, 1}) > 0, red.count({row, 2}) > 0, red.count({row, 3}) > 0});
  }
  for (int k = 0; k < 3 * rmatrix::kMaxPoles + 1; ++k) {
    const int row = rmatrix::kFirstPoleRow + k;
    q.bounds.push_back(
        {g.cell(row, rmatrix::kBoundMinColumn), g.cell(row, rmatrix::kBoundMaxColumn)});
  }

  // The data window's grid as the window shows it after opening: the cells of the control down to
  // the first empty energy cell, then the document's "data rows" below it. Every row that holds an
  // energy, an S or a dS is a point; one without an energy is refused by the engine by its row.
  std::map<std::pair<int, int>, std::string> data = d.slot("frmRmatdata", "Spreadsheet1").cells;
  if (const DocumentSectionData *rows = d.section("data rows"))
    for (const Record &r : rows->records) data[{r[0].toInt(), r[1].toInt()}] = r[2].text;
  const auto cell = [&](int row, int column) {
    const auto it = data.find({row, column});
    return it == data.end() ? std::string() : it->second;
  };
  const auto holdsPoint = [&](int row) {
    for (int c = 1; c <= 3; ++c)
      if (!trimmed(cell(row, c)).empty()) return true;
    return false;
  };
  int last = 1;
  for (const auto &[at, text] : data)
    if (at.first >= 2 && at.second <= 3 && !trimmed(text).empty()) last = std::max(last, at.first);
  for (int row = 2; row <= last; ++row)
    if (holdsPoint(row))
      q.data.push_back({cell(row, 1), cell(row, 2), cell(row, 3), cell(row, 5), row});
  return out;
}

PotentialTexts PotentialFromDocument(const DocumentData &d) {
  constexpr std::string_view w = "frmpot";
  PotentialTexts in;
  for (int i = 0; i < 6; ++i) in.reaction[i] = d.slot(w, "Text2_" + std::to_string(i)).text;
  in.digits = d.slot(w, "Text1_0").text;
  in.npoint = d.slot(w, "Text1_1").text;
  in.step = d.slot(w, "Text1_2").text;
  in.emin = d.slot(w, "Text1_3").text;
  in.emax = d.slot(w, "Text1_4").text;
  in.estep = d.slot(w, "Text1_5").text;
  in.multipole = d.slot(w, "Text1_6").text;
  in.expFormat = d.slot(w, "Check1").value == 1;
  // The combo boxes list the potential forms: the saved index when it names one, else the form
  // of the saved text, else none.
  const auto form = [&](std::string_view name) {
    const SlotValue &combo = d.slot(w, name);
    const auto &types = PotentialTypes();
    if (combo.value >= 0 && combo.value < static_cast<int>(types.size())) return combo.value;
    for (std::size_t i = 0; i < types.size(); ++i)
      if (combo.text == types[i].name) return static_cast<int>(i);
    return -1;
  };
  in.finalForm = form("Combo1_0");
  in.initialForm = form("Combo1_1");
  for (int i = 0; i < 3; ++i)
    in.finalParameters[static_cast<std::size_t>(i)] = d.slot(w, "Text3_" + std::to_string(i)).text;
  in.finalL = d.slot(w, "Text4_0").text;
  in.channelSpin = d.slot(w, "Text4_1").text;
  in.finalJ = d.slot(w, "Text4_2").text;
  in.spectroscopicFactor = d.slot(w, "Text4_3").text;
  in.coulombRadius = d.slot(w, "Text4_4").text;
  in.nodes = d.slot(w, "Text7").text;
  in.stateCount = d.slot(w, "Text8").text;
  const SlotValue &states = d.slot(w, "Spreadsheet2");
  // Clamped before the conversion, so that no count overflows an int.
  const double count = Val(in.stateCount);
  const int M = count >= 1 ? static_cast<int>(std::min(count, double(kMaxInitialStates))) : 0;
  for (int s = 1; s <= M; ++s) {
    std::array<std::string, 5> column;
    for (int r = 0; r < 5; ++r) column[static_cast<std::size_t>(r)] = states.cell(r + 2, s + 1);
    in.initialStates.push_back(column);
  }
  return in;
}

} // namespace tarvena::cli
