/*
 * Holds the three fixed slot tables and the lookups over them. The order of each table is the
 * order of the file: the reader takes one slot's records after another in exactly this order, so
 * moving, adding or removing an entry changes which records every later control takes from an
 * existing document. An entry's kind decides what records the reader expects there, so changing a
 * kind makes old files fail at that slot. A control is found by window and name together, because
 * one name can occur in two windows of the same layout, as Spreadsheet1 of frmpot and of
 * frmRmatdata in the potential table.
 */
#include "documents/document_layout.h"

namespace tarvena {

namespace {

using K = SlotKind;

// The rate window: reaction record, fit and rate parameters, the data, resonance and results
// grids. Its sections ("switched off", "fits") follow the last slot.
const std::vector<DocumentSlot> kRate = {
    {"frmRate", "Text2_0", K::Text, "A1, mass number of the projectile"},
    {"frmRate", "Text2_1", K::Text, "Z1, charge of the projectile"},
    {"frmRate", "Text2_2", K::Text, "A2, mass number of the target"},
    {"frmRate", "Text2_3", K::Text, "Z2, charge of the target"},
    {"frmRate", "Text2_4", K::Text, "I1, spin of the projectile (doubled when half-integer)"},
    {"frmRate", "Text2_5", K::Text, "I2, spin of the target (doubled when half-integer)"},
    {"frmRate", "Text1", K::Text, "order of the next polynomial S-factor fit"},
    {"frmRate", "RichTextBox1", K::Text, "formula of the last S-factor fit"},
    {"frmRate", "RichTextBox2", K::Text, "analytic fit of the non-resonant rate"},
    {"frmRate", "RichTextBox3", K::Text, "formula of the chosen S-factor fit"},
    {"frmRate", "RichTextBox4", K::Text, "analytic fit of the resonant rate"},
    {"frmRate", "txts0_0", K::Text, "S(0) of the simple approximation, MeV b"},
    {"frmRate", "txts0_1", K::Text, "S'(0) of the simple approximation, b"},
    {"frmRate", "txts0_2", K::Text, "S''(0) of the simple approximation, b/MeV"},
    {"frmRate", "Text4_0", K::Text, "integration range in Gamow widths"},
    {"frmRate", "Text4_1", K::Text, "integration points"},
    {"frmRate", "Text4_2", K::Text, "degree of the analytic rate fit"},
    {"frmRate", "Text3_0", K::Text, "number of temperatures of the own grid"},
    {"frmRate", "Text3_1", K::Text, "first T9 of the own grid"},
    {"frmRate", "Text3_2", K::Text, "T9 step of the own grid"},
    {"frmRate", "Label3_0", K::Text, "file of the theoretical curve"},
    {"frmRate", "Label3_1", K::Text, "normalisation to the theoretical curve"},
    {"frmRate", "Check1", K::Check, "fit of ln S (also the interpolation of ln S)"},
    {"frmRate", "optfit_0", K::Radio, "fit of each resonance"},
    {"frmRate", "optfit_1", K::Radio, "multiresonance fit"},
    {"frmRate", "Option1_0", K::Radio, "own temperature grid"},
    {"frmRate", "Option1_1", K::Radio, "standard temperature grid"},
    {"frmRate", "Check2_0", K::Check, "compare with CA88"},
    {"frmRate", "Check2_1", K::Check, "compare with KESTO"},
    {"frmRate", "List1", K::List, "resonances, selected ones take part"},
    {"frmRate", "Combo1", K::Combo, "chosen S-factor fit: 0 interpolation, f fit f"},
    {"frmRate", "Spreadsheet1_0", K::Sheet, "non-resonant data: E, S, dS (MeV, MeV b)"},
    {"frmRate", "Spreadsheet1_1", K::Sheet, "resonances: l, J, E, Gp, Gg, Gtot, a, Ef, lambda"},
    {"frmRate", "Spreadsheet3", K::Sheet, "results of the last rate calculation"},
    {"frmRate", "ChartSpace1", K::Chart, "data chart"},
};

// The R-matrix window, then the grid of the experimental-data window.
const std::vector<DocumentSlot> kRMatrix = {
    {"frmRmat", "Spreadsheet2", K::Sheet, "Npole, C, poles (observed, formal), bounds, results"},
    {"frmRmat", "Text2_0", K::Text, "A1"},
    {"frmRmat", "Text2_1", K::Text, "Z1"},
    {"frmRmat", "Text2_2", K::Text, "A2"},
    {"frmRmat", "Text2_3", K::Text, "Z2"},
    {"frmRmat", "Text2_4", K::Text, "I1"},
    {"frmRmat", "Text2_5", K::Text, "I2"},
    {"frmRmat", "Option1_0", K::Radio, "observed -> calculated"},
    {"frmRmat", "Option1_1", K::Radio, "calculated -> observed"},
    {"frmRmat", "Option1_2", K::Radio, "S-factor at the experimental points"},
    {"frmRmat", "Option1_3", K::Radio, "S-factor at energies"},
    {"frmRmat", "Option1_4", K::Radio, "minimisation"},
    {"frmRmat", "Text3_0", K::Text, "first energy, MeV"},
    {"frmRmat", "Text3_1", K::Text, "last energy, MeV"},
    {"frmRmat", "Text3_2", K::Text, "energy step, MeV"},
    {"frmRmat", "Text1_0", K::Text, "Li, orbital momentum of the entrance channel"},
    {"frmRmat", "Text1_1", K::Text, "Ji, spin of the resonance (doubled)"},
    {"frmRmat", "Text1_2", K::Text, "L, multipolarity"},
    {"frmRmat", "Text1_3", K::Text, "Lf, orbital momentum of the final state"},
    {"frmRmat", "Text1_4", K::Text, "Jf, spin of the final state (doubled)"},
    {"frmRmat", "Text1_5", K::Text, "Ef, energy of the final state, MeV"},
    {"frmRmat", "Text1_6", K::Text, "a, channel radius, fm"},
    {"frmRmat", "ChartSpace1", K::Chart, "S-factor chart"},
    {"frmRmatdata", "Spreadsheet1", K::Sheet, "data: E, S, dS, reference, selection"},
};

// The potential window, then the grid of the experimental-data window.
const std::vector<DocumentSlot> kPotential = {
    {"frmpot", "Spreadsheet1", K::Sheet, "results of the last S-factor run"},
    {"frmpot", "Spreadsheet2", K::Sheet, "initial states: V0, r0, a, l, J per column"},
    {"frmpot", "Text1_0", K::Text, "decimals of the results"},
    {"frmpot", "Text1_1", K::Text, "mesh points N"},
    {"frmpot", "Text1_2", K::Text, "mesh step h, fm"},
    {"frmpot", "Text1_3", K::Text, "first energy, MeV"},
    {"frmpot", "Text1_4", K::Text, "last energy, MeV"},
    {"frmpot", "Text1_5", K::Text, "energy step, MeV"},
    {"frmpot", "Text1_6", K::Text, "multipolarity lambda"},
    {"frmpot", "Text2_0", K::Text, "A1"},
    {"frmpot", "Text2_1", K::Text, "Z1"},
    {"frmpot", "Text2_2", K::Text, "A2"},
    {"frmpot", "Text2_3", K::Text, "Z2"},
    {"frmpot", "Text2_4", K::Text, "I1"},
    {"frmpot", "Text2_5", K::Text, "I2"},
    {"frmpot", "Text3_0", K::Text, "V0 of the final well, MeV"},
    {"frmpot", "Text3_1", K::Text, "r0 of the final well, fm"},
    {"frmpot", "Text3_2", K::Text, "a of the final well, fm"},
    {"frmpot", "Text4_0", K::Text, "lf"},
    {"frmpot", "Text4_1", K::Text, "channel spin I (doubled)"},
    {"frmpot", "Text4_2", K::Text, "Jf (doubled)"},
    {"frmpot", "Text4_3", K::Text, "spectroscopic factor"},
    {"frmpot", "Text4_4", K::Text, "Coulomb radius Rc, fm"},
    {"frmpot", "Text6", K::Text, "energy of the bound state"},
    {"frmpot", "Text7", K::Text, "nodes of the bound state"},
    {"frmpot", "Text8", K::Text, "number of initial states M"},
    {"frmpot", "Check1", K::Check, "exponential format of the results"},
    {"frmpot", "Combo1_0", K::Combo, "form of the final well"},
    {"frmpot", "Combo1_1", K::Combo, "form of the initial wells"},
    {"frmpot", "Label3_0", K::Text, "parameter caption"},
    {"frmpot", "Label3_1", K::Text, "parameter caption"},
    {"frmpot", "Label3_2", K::Text, "parameter caption"},
    {"frmpot", "Label4_0", K::Text, "formula of the final well"},
    {"frmpot", "Label4_1", K::Text, "formula of the initial wells"},
    {"frmpot", "ChartSpace1", K::Chart, "S-factor chart"},
    {"frmRmatdata", "Spreadsheet1", K::Sheet, "data: E, S, dS, reference, selection"},
};

} // namespace

const std::vector<DocumentSlot> &DocumentLayout(DocumentType type) {
  // Each enumerator maps to its own table, and the returned reference points into a static vector,
  // so it stays valid for the whole run and callers may keep it.
  switch (type) {
    case DocumentType::Rate: return kRate;
    case DocumentType::RMatrix: return kRMatrix;
    case DocumentType::Potential: return kPotential;
  }
  // Reached only by a value outside the three enumerators, such as an integer cast to
  // DocumentType; it then gets the rate layout rather than no layout.
  return kRate;
}

int SlotIndex(const std::vector<DocumentSlot> &layout, std::string_view window,
              std::string_view name) {
  // The first entry matching both window and name wins. Matching the name alone would be
  // ambiguous: in the potential table "Spreadsheet1" matches at index 0 for frmpot and at the last
  // index for frmRmatdata.
  for (std::size_t i = 0; i < layout.size(); ++i)
    if (layout[i].window == window && layout[i].name == name) return static_cast<int>(i);
  // The result is -1 rather than an exception, so callers can test for it; indexOf in
  // document_format.cpp turns it into std::logic_error.
  return -1;
}

int SlotIndex(DocumentType type, std::string_view window, std::string_view name) {
  // The same search as above, run on the table DocumentLayout returns for the type.
  return SlotIndex(DocumentLayout(type), window, name);
}

std::optional<DocumentType> DocumentTypeOfWindow(std::string_view window) {
  // Only each table's first entry is compared, giving frmRate, frmRmat and frmpot. frmRmatdata
  // stands at the end of two tables but at the front of none, so it yields nothing: the data
  // window is not taken to write a document of its own.
  for (const DocumentType type :
       {DocumentType::Rate, DocumentType::RMatrix, DocumentType::Potential})
    if (DocumentLayout(type).front().window == window) return type;
  // Any window that heads no table, including an empty name, gets no type.
  return std::nullopt;
}

std::string DocumentSlot::label() const {
  // For window "frmRate" and name "Text1" this gives "frmRate.Text1"; for an empty window it gives
  // "Text1" alone, with no leading dot.
  return window.empty() ? name : window + "." + name;
}

} // namespace tarvena
