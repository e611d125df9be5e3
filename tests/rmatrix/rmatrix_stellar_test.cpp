// The shipped 12C(p,g) example's R-matrix curve at stellar energies, and a non-resonant rate
// integral built from it, against tests/data/rmatrix/stellar_reference.py (mpmath at 60 digits).
// Below 0.03 MeV the penetration factor is below 1E-20 and the formal pole lies below threshold
// (1 - S R < 0): the external amplitude hangs on a resonant phase that a double cannot add to pi.
#include "rate/rate_physics.h"
#include "rmatrix/rmatrix_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace tarvena::rmatrix {
namespace {

struct StellarReference {
  std::vector<std::pair<double, double>> S; // E, S(E)
  struct Rate {
    double T9, Emin, Emax, integral;
  };
  std::vector<Rate> rates;
};

StellarReference ReadReference() {
  StellarReference r;
  std::ifstream in(std::string(TARVENA_TEST_DATA_DIR) + "/rmatrix/stellar_reference.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    if (kind == "S") {
      double E = 0, S = 0;
      fields >> E >> S;
      r.S.emplace_back(E, S);
    } else if (kind == "rate") {
      StellarReference::Rate rate{};
      fields >> rate.T9 >> rate.Emin >> rate.Emax >> rate.integral;
      r.rates.push_back(rate);
    }
  }
  return r;
}

// The example document: p + 12C, 1/2+ entrance (Li = 0), E1 to the 1/2- ground state of 13N.
struct Example {
  ReactionQuantities q = ReactionConstants(1, 12, 1, 6, 1, 0, PhysicalConstants{});
  Transition t{0, 1, 1, 1, 1, -1.9435, 5.0};
  double C = -0.40191544801381;
  PoleSet observed;
  Example() {
    observed.resize(1);
    observed.E[0] = 0.422204511975036;
    observed.W[0] = -0.0357897890734143;
    observed.G[0] = 9.49337460645646E-09;
  }
  // S(E) at each energy, or NAN where the model has no value.
  std::vector<double> S(const std::vector<double> &energies) const {
    Model m;
    std::vector<double> out(energies.size(), NAN);
    if (m.setup(q, t, true) != ModelStatus::Ok || m.buildTable(energies) != ModelStatus::Ok)
      return out;
    PoleSet formal;
    if (m.link(observed, formal, false).status != ModelStatus::Ok) return out;
    for (std::size_t i = 0; i < energies.size(); ++i) {
      SPoint p;
      if (m.sfactor(static_cast<int>(i), formal, C, true, p)) out[i] = p.S;
    }
    return out;
  }
};

TEST(RmatrixStellar, ExampleCurveFromFiveKeV) {
  const StellarReference ref = ReadReference();
  ASSERT_GE(ref.S.size(), 10u);
  std::vector<double> energies;
  for (const auto &[E, S] : ref.S) energies.push_back(E);
  const std::vector<double> S = Example().S(energies);
  for (std::size_t i = 0; i < energies.size(); ++i) {
    // The bound-state tail (WhittakerW) holds 1E-5; the direct capture dominates below 0.3 MeV.
    EXPECT_NEAR(S[i], ref.S[i].second, 5e-5 * ref.S[i].second) << "E = " << energies[i];
  }
}

TEST(RmatrixStellar, NonResonantIntegralOfTheCurve) {
  const StellarReference ref = ReadReference();
  ASSERT_EQ(ref.rates.size(), 3u);
  const Example example;
  const ReactionQuantities &q = example.q;
  for (const auto &r : ref.rates) {
    // The Gamow window of the reference, E0 -+ Delta, with the model's curve evaluated where
    // the integral asks.
    GamowPeak g;
    g.T9 = r.T9;
    g.E0 = (r.Emin + r.Emax) / 2;
    g.width = (r.Emax - r.Emin) / 2;
    constexpr int kPoints = 2000;
    const auto curve = [&example](double E) -> std::optional<double> {
      const double s = example.S({E})[0];
      if (!std::isfinite(s)) return std::nullopt;
      return s;
    };
    const std::optional<double> rate = NonResonantIntegral(g, curve, 1.0, kPoints, q);
    ASSERT_TRUE(rate) << "T9 = " << r.T9;
    // Back from the rate to the integral of S exp(-2 pi eta - E/kT) dE.
    const double integral = *rate * std::sqrt(q.mu * r.T9 * r.T9 * r.T9) / q.Cnr;
    // Rectangles of 1/2000 of the window: the first-order error is below 1E-3 here.
    EXPECT_NEAR(integral, r.integral, 2e-3 * r.integral) << "T9 = " << r.T9;
  }
}

} // namespace
} // namespace tarvena::rmatrix
