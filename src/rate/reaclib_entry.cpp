/*
 * Turns a computed rate table into a REACLIB library entry. ReactionOfRecord names the reaction
 * from the record's mass numbers and charges and an optional product list. TemperaturesBeyond and
 * RatesBeyond supply rates outside the fitted range, and NarrowCandidates turns the selected
 * resonance rows into narrow-resonance candidates. FitReaclibEntry passes these to FitReaclib,
 * reports the fit as notices and writes the sets with WriteReaclib. Failures come back as text:
 * through `error` from ReactionOfRecord and in `failure` of the entry.
 */
#include "rate/reaclib_entry.h"

#include "common/format.h"
#include "rate/reaclib_compare.h"
#include "rate/reaclib_nuclides.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tarvena::reaclib {

namespace {

std::string joined(const std::vector<std::string> &names, const char *separator) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) text += (i ? separator : "") + names[i];
  return text;
}

// Example: 0.0123 gives "1.23 %".
std::string percentText(double fraction) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f %%", 100 * fraction);
  return buffer;
}

// A temperature or an energy as a reader writes it ("0.45", not the grid's 0.45000000000000007).
std::string shortNumber(double x) {
  char buffer[32];
  // %g keeps six significant digits, so 0.45000000000000007 prints as "0.45".
  std::snprintf(buffer, sizeof buffer, "%g", x);
  return buffer;
}

std::string kindText(const FittedSet &set) {
  switch (set.kind) {
    case FittedSetKind::NonResonant: return "non-resonant";
    case FittedSetKind::NarrowResonance:
      return "narrow resonance at " + shortNumber(set.resonanceEnergy) + " MeV";
    case FittedSetKind::BroadResonance: return "broad resonance or tail";
  }
  // Reached only for a kind outside the listed enumerators.
  return "";
}

} // namespace

std::string ReaclibReaction::text() const {
  return ReactionText(reactants, products);
}

std::optional<ReaclibReaction> ReactionOfRecord(const std::array<std::string, 6> &record,
                                                const std::string &products, std::string &error,
                                                const std::string &option) {
  // The record holds A1, Z1, A2, Z2 at indices 0 to 3.
  const double A1 = Val(record[0]), Z1 = Val(record[1]), A2 = Val(record[2]), Z2 = Val(record[3]);
  const auto capture = CaptureReactionNames(A1, Z1, A2, Z2);
  if (!capture) {
    error = "The nuclei of the reaction record (A1=" + record[0] + " Z1=" + record[1] +
            ", A2=" + record[2] + " Z2=" + record[3] + ") have no nuclide names.";
    return std::nullopt;
  }
  ReaclibReaction reaction{capture->reactants, capture->products};
  // A product list of only spaces, commas and tabs, or an empty one, keeps the capture's single
  // product.
  if (products.find_first_not_of(" ,\t") == std::string::npos) return reaction;

  // Other products: their mass numbers and charges must add up to those of the entrance channel,
  // as in every reaction between nuclei.
  reaction.products.clear();
  int A = 0, Z = 0;
  std::string name;
  // Parses the name gathered so far, appends the name NuclideName gives for its A and Z, and adds
  // to the sums; an empty name from repeated separators does nothing.
  const auto take = [&]() -> bool {
    if (name.empty()) return true;
    const auto nuclide = ParseNuclideName(name);
    if (!nuclide) {
      error = option + ": \"" + name + "\" is not a nuclide name (n, p, d, t, or an element " +
              "symbol and a mass number such as he4 or n13)";
      return false;
    }
    reaction.products.push_back(*NuclideName(nuclide->A, nuclide->Z));
    A += nuclide->A;
    Z += nuclide->Z;
    name.clear();
    return true;
  };
  for (const char ch : products) {
    if (ch == ' ' || ch == ',' || ch == '\t') {
      if (!take()) return std::nullopt;
    } else {
      name += ch;
    }
  }
  // The last name has no trailing separator, so it is taken here.
  if (!take()) return std::nullopt;
  // The compound nucleus of the capture carries the mass number and charge of the reactants.
  const auto entrance = ParseNuclideName(capture->products.front());
  if (!entrance) {
    error = "The compound nucleus " + capture->products.front() + " has no mass number.";
    return std::nullopt;
  }
  if (A != entrance->A || Z != entrance->Z) {
    error = option + " " + joined(reaction.products, " ") +
            ": the products have A = " + std::to_string(A) + ", Z = " + std::to_string(Z) +
            " and the reactants " + joined(reaction.reactants, " + ") +
            " have A = " + std::to_string(entrance->A) + ", Z = " + std::to_string(entrance->Z) +
            "; mass number and charge must add up.";
    return std::nullopt;
  }
  // Products that are the reactants again describe scattering, which changes no abundance: a
  // library entry of it would be read by a network as a reaction.
  auto sortedReactants = reaction.reactants, sortedProducts = reaction.products;
  std::sort(sortedReactants.begin(), sortedReactants.end());
  std::sort(sortedProducts.begin(), sortedProducts.end());
  // Sorting makes order irrelevant, so the products "c12 p" equal the reactants p + c12.
  if (sortedReactants == sortedProducts) {
    error = option + " " + joined(reaction.products, " ") +
            ": the products are the reactants (scattering, not a reaction of a rate library).";
    return std::nullopt;
  }
  // ChapterOf returns 0 for a count of reactants and products that has no chapter.
  if (ChapterOf(static_cast<int>(reaction.reactants.size()),
                static_cast<int>(reaction.products.size())) == 0) {
    error = option + ": " + std::to_string(reaction.products.size()) +
            " products of two reactants fit no chapter of a rate library (1 to 4 are possible).";
    return std::nullopt;
  }
  return reaction;
}

ReaclibEntry FitReaclibEntry(const std::vector<double> &T9, const std::vector<double> &rate,
                             const std::array<std::string, 6> &record,
                             const std::vector<FitResonance> &resonances,
                             const ReaclibReaction &reaction, const std::string &label, double Q,
                             double inverseBoltzmann, const std::vector<RatePoint> &beyond,
                             bool unconstrained) {
  ReaclibEntry entry;
  ReaclibFitInput input;
  input.T9 = T9;
  input.rate = rate;
  // The fit input takes the record as numbers in the order A1, Z1, A2, Z2.
  input.reaction = {Val(record[0]), Val(record[1]), Val(record[2]), Val(record[3])};
  input.resonances = resonances;
  input.inverseBoltzmann = inverseBoltzmann;
  input.beyond = beyond;
  input.unconstrained = unconstrained;
  const ReaclibFitResult fit = FitReaclib(input);
  entry.notices = fit.notices;
  // A failed fit still carries the fit's notices.
  if (fit.failure) {
    entry.failure = "No REACLIB fit of the rate could be made: " + *fit.failure + ".";
    return entry;
  }
  // The deviation is set only for a successful fit.
  entry.maxDeviation = fit.maxDeviation;

  std::vector<std::string> kinds;
  for (const auto &set : fit.sets) kinds.push_back(kindText(set));
  entry.notices.push_back(
      "REACLIB fit of " + reaction.text() + " at " + std::to_string(fit.T9.size()) +
      " temperatures, T9 = " + shortNumber(fit.T9.front()) + " to " + shortNumber(fit.T9.back()) +
      ": " + std::to_string(fit.sets.size()) + (fit.sets.size() == 1 ? " set (" : " sets (") +
      joined(kinds, ", ") + "); maximum deviation " + percentText(fit.maxDeviation) + " at T9 = " +
      shortNumber(fit.maxDeviationT9) + ", rms " + percentText(fit.rmsDeviation) + ".");
  if (!fit.above5.empty())
    entry.notices.push_back("The fit deviates from the rate by more than 5 % at " +
                            std::to_string(fit.above5.size()) +
                            (fit.above5.size() == 1 ? " temperature" : " temperatures") +
                            " (listed above); the entry is written all the same.");
  if (fit.beyondChecked) {
    char factor[32];
    std::snprintf(factor, sizeof factor, "%.2f", fit.beyondFactor);
    // The factor 2 decides the wording; the notice is added either way.
    const bool kept = fit.beyondFactor <= 2.0;
    entry.notices.push_back(
        std::string(kept ? "Outside the fitted range" : "Outside the fitted range the entry is "
                                                         "not within a factor 2 of the rate:") +
        " the entry is at most a factor " + factor + " from the rate computed there (at T9 = " +
        shortNumber(fit.beyondFactorT9) + ")" + (unconstrained ? ", fitted without bounds." : "."));
  }

  // Fitted sets become library sets named by `label` with the reaction's Q, and a write failure
  // replaces the entry text.
  const auto sets = ToReaclibSets(fit, reaction.reactants, reaction.products, label, Q);
  ReaclibWriteResult written = WriteReaclib(sets);
  if (written.failure) {
    entry.failure = "The REACLIB entry could not be written: " + written.failure->detail + ".";
    return entry;
  }
  entry.text = std::move(written.text);
  return entry;
}

std::vector<double> TemperaturesBeyond(const std::vector<double> &T9) {
  std::vector<double> beyond;
  if (T9.empty()) return beyond;
  const double lowest = *std::min_element(T9.begin(), T9.end());
  const double highest = *std::max_element(T9.begin(), T9.end());
  // Example: a lowest fitted T9 of 0.005 adds 0.001 to 0.004.
  for (int k = 1; k <= 9; ++k)
    if (k * 0.001 < lowest) beyond.push_back(k * 0.001);
  // Example: a highest fitted T9 of 15.5 adds 16 to 20, and 10 adds 11 to 20.
  for (int k = 11; k <= 20; ++k)
    if (k > highest) beyond.push_back(k);
  return beyond;
}

std::vector<RatePoint> RatesBeyond(const RateInput &input, const std::vector<double> &fittedT9,
                                   const CompilationLists &lists) {
  RateInput outside = input;
  outside.T9 = TemperaturesBeyond(fittedT9);
  // Only the computed rates are used, so the compilation comparisons are turned off.
  outside.compareCA88 = outside.compareKesto = false;
  std::vector<RatePoint> rates;
  if (outside.T9.empty()) return rates;
  const RateOutput output = ComputeRates(outside, lists);
  for (const RateRow &row : output.rows)
    if (row.rate && *row.rate > 0 && std::isfinite(*row.rate)) rates.push_back({row.T9, *row.rate});
  return rates;
}

std::vector<FitResonance> NarrowCandidates(const RateRequest &request,
                                           const PhysicalConstants &constants) {
  const auto &r = request.reaction;
  // ReactionConstants takes both masses before both charges, so the record is read as indices 0,
  // 2, 1, 3, then the spins 4 and 5.
  const ReactionQuantities q = ReactionConstants(Val(r[0]), Val(r[2]), Val(r[1]), Val(r[3]),
                                                 Val(r[4]), Val(r[5]), constants);
  std::vector<FitResonance> candidates;
  for (std::size_t k = 0; k < request.resonanceRows.size(); ++k) {
    // A row without a selection flag, or with an unselected one, is skipped.
    if (k >= request.resonanceSelected.size() || !request.resonanceSelected[k]) continue;
    const auto &row = request.resonanceRows[k];
    const double J = Val(row[1]), Er = Val(row[2]), Gp = Val(row[3]), Gg = Val(row[4]),
                 Gtot = Val(row[5]);
    // Only resonances above threshold give a narrow term, matching ResonanceTermsAt.
    if (!(Er > 0)) continue;
    // A negative Gp is a strength entered directly, as in ResonanceTermsAt.
    double strength = -Gp;
    if (Gp >= 0) {
      const ResonanceStatistics s = ResonanceStatisticsOf(J, Er, Gp, Gg, Gtot, q);
      const double widthSum = Gp + Gg + s.otherWidth;
      // A width sum of 0 gives strength 0, which the next line drops.
      strength = widthSum > 0 ? s.omega * Gp * Gg / widthSum : 0.0;
    }
    if (strength > 0 && std::isfinite(strength)) candidates.push_back({Er, strength});
  }
  return candidates;
}

} // namespace tarvena::reaclib
