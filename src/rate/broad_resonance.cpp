/*
 * Computes a resonance's rate by integrating its Breit-Wigner cross section with energy-dependent
 * widths against exp(-E/kT), and names and parses the per-resonance treatment. ChannelSpans first
 * gathers the energy span each (l, radius) channel needs, then tables() builds one
 * PenetrationTable per span, from which the Integrand reads P_l. BroadResonanceRate cuts the range
 * from BroadIntegrationRange into panels, maps those near Er to theta, evaluates each with
 * applyRule and keeps halving the panel of largest error.
 */
#include "rate/broad_resonance.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

namespace tarvena {

// ---------------------------------------------------------------------------------------------
// Penetration factors of one channel.

PenetrationTable::PenetrationTable(int l, double radius, double low, double high,
                                   const ReactionQuantities &q)
    : l_(l), radius_(radius), quantities_(q) {
  // The grid runs two steps past each end of [low, high] so at() has its four-point stencil there;
  // e.g. low 0.01, high 1 gives u0 ≈ -4.645 and 236 nodes.
  const double uLow = std::log(low) - 2 * step_, uHigh = std::log(high) + 2 * step_;
  const int n = static_cast<int>(std::ceil((uHigh - uLow) / step_)) + 1;
  u0_ = uLow;
  lnP_.resize(static_cast<std::size_t>(std::max(n, 4)));
  for (std::size_t j = 0; j < lnP_.size(); ++j) {
    const auto P = PenetrationFactor(l, radius, std::exp(u0_ + step_ * static_cast<double>(j)), q);
    // A failed or non-positive P is stored as -infinity, which at() refuses to interpolate
    // through.
    lnP_[j] = P && *P > 0 ? std::log(*P) : -std::numeric_limits<double>::infinity();
  }
}

bool PenetrationTable::covers(double low, double high) const {
  if (lnP_.empty()) return false;
  const double uHigh = u0_ + step_ * static_cast<double>(lnP_.size() - 1);
  // The given range must keep at least one node below and two above, so at() interpolates across
  // all of it.
  return std::log(low) >= u0_ + step_ && std::log(high) <= uHigh - 2 * step_;
}

double PenetrationTable::at(double E) const {
  const double x = (std::log(E) - u0_) / step_;
  const double cell = std::floor(x);
  const auto i = static_cast<long>(cell);
  // Interpolation needs nodes i-1 to i+2, all inside the table, with t placing E between nodes i
  // and i+1.
  if (i >= 1 && i + 2 < static_cast<long>(lnP_.size())) {
    const double *y = &lnP_[static_cast<std::size_t>(i - 1)];
    if (std::isfinite(y[0]) && std::isfinite(y[1]) && std::isfinite(y[2]) && std::isfinite(y[3])) {
      const double t = x - cell;
      // Four-point Lagrange interpolation on the nodes -1, 0, 1, 2.
      const double lnP = -t * (t - 1) * (t - 2) / 6 * y[0] + (t + 1) * (t - 1) * (t - 2) / 2 * y[1] -
                         (t + 1) * t * (t - 2) / 2 * y[2] + (t + 1) * t * (t - 1) / 6 * y[3];
      return std::exp(lnP);
    }
    // Both nodes bracketing E are -infinity, so P is taken as 0 without calling the Coulomb code.
    if (!std::isfinite(y[1]) && !std::isfinite(y[2])) return 0.0; // far below the barrier
  }
  // Outside the table, or where only some stencil nodes are -infinity, P is computed directly; a
  // failed computation counts as 0.
  const auto P = PenetrationFactor(l_, radius_, E, quantities_);
  return P ? *P : 0.0;
}

// ---------------------------------------------------------------------------------------------
// The integral.

BroadRange BroadIntegrationRange(double Er, double width, const GamowPeak &g,
                                 const ReactionQuantities &q) {
  BroadRange range;
  // A nonzero C2pieta marks a Coulomb barrier, under which the integrand vanishes well above zero;
  // without one the lower end reaches a millionth of kT.
  const bool barrier = q.C2pieta != 0;
  range.low = barrier ? g.E0 / 25.0 : 1E-6 * g.kT;
  if (Er > 0) range.low = std::min(range.low, barrier ? Er / 10.0 : 1E-6 * Er);
  range.high = g.E0 + 12.0 * g.width;
  // E.g. E0 0.1, Gamow width 0.05, Er 0.3, kT 0.01, width 0.02 gives high = max(0.7, 0.76) = 0.76.
  if (Er > 0) range.high = std::max(range.high, Er + 40.0 * g.kT + 3.0 * width);
  return range;
}

namespace {

// Gauss-Kronrod 7-15 (Piessens et al., QUADPACK, 1983): the 15 Kronrod abscissae on [-1, 1]
// (the odd-numbered ones are the 7 Gauss points) and their weights.
constexpr double kXgk[8] = {0.991455371120812639206854697526329, 0.949107912342758524526189684047851,
                            0.864864423359769072789712788640926, 0.741531185599394439863864773280788,
                            0.586087235467691130294144845693013, 0.405845151377397166906606412076961,
                            0.207784955007898467600689403773245, 0.000000000000000000000000000000000};
constexpr double kWgk[8] = {0.022935322010529224963732008058970, 0.063092092629978553290700663189204,
                            0.104790010322250183839876322541518, 0.140653259715525918745189590510238,
                            0.169004726639267902826583426598550, 0.190350578064785409913256402421014,
                            0.204432940075298892414161999234649, 0.209482141084727828012999174891714};
constexpr double kWg[4] = {0.129484966168869693270611432679082, 0.279705391489276667901467771423780,
                           0.381830050505118944950369775488975, 0.417959183673469387755102040816327};

// One piece of the integral: its ends, in E or, when theta is set, in theta, and the rule's value
// and error estimate.
struct Panel {
  double a = 0, b = 0;
  bool theta = false; // in theta = atan((E - Er) / halfWidth) rather than E
  double value = 0, error = 0;
};

class Integrand {
 public:
  Integrand(const TailResonance &r, const GamowPeak &g, const PenetrationTable &P,
            const ReactionQuantities &q)
      : r_(r), P_(P), invKT_(q.constants.invBoltzmann / g.T9) {
    // Dividing by P_l(Er) makes Gp(E) = Gp P_l(E) / P_l(Er), the given width at Er.
    gp_ = r.particleWidth / r.penetrationAtEr;
    exponent_ = 2.0 * r.multipolarity + 1.0;
    const double whole = std::nearbyint(exponent_);
    // Whole exponents 1 to 25 use repeated products; any other goes through std::pow, marked by
    // integerPower_ 0.
    integerPower_ = whole == exponent_ && whole >= 1 && whole <= 25 ? static_cast<int>(whole) : 0;
    gg_ = r.gammaWidth / power(r.Er - r.Ef);
    halfWidth_ = 0.5 * (r.particleWidth + r.gammaWidth + r.otherWidth);
  }
  double halfWidth() const { return halfWidth_; }
  // Gp(E) Gg(E) / ((E - Er)^2 + Gamma(E)^2/4) exp(-E/kT), MeV^-... per MeV of E.
  double operator()(double E) const {
    const double Gp = gp_ * P_.at(E);
    const double Gg = gg_ * power(E - r_.Ef);
    const double Gamma = Gp + Gg + r_.otherWidth, offset = E - r_.Er;
    return Gp * Gg / (offset * offset + 0.25 * Gamma * Gamma) * std::exp(-E * invKT_);
  }
  // The same in theta, times dE/dtheta.
  double inTheta(double t) const {
    double sine = 0, c = 0;
    sincos(t, &sine, &c);
    // E = Er + halfWidth tan t, so dE/dt = halfWidth / cos^2 t, the factor returned.
    const double E = r_.Er + halfWidth_ * sine / c;
    return (*this)(E) * halfWidth_ / (c * c);
  }

 private:
  // x^(2 lambda + 1), by repeated products for the usual whole multipolarities.
  double power(double x) const {
    if (integerPower_ == 0) return std::pow(x, exponent_);
    double p = x;
    for (int j = 1; j < integerPower_; ++j) p *= x;
    return p;
  }
  const TailResonance &r_;
  const PenetrationTable &P_;
  double invKT_, gp_ = 0, gg_ = 0, exponent_ = 0, halfWidth_ = 0;
  int integerPower_ = 0;
};

// The Kronrod sum of a panel and QUADPACK's estimate of its error from the difference to the
// Gauss sum, scaled by the variation of the integrand over the panel (resasc).
void applyRule(const Integrand &f, Panel &p) {
  // The 15 points are the centre and seven pairs centre ± half kXgk[j]; values keeps them for the
  // variation estimate.
  const double centre = 0.5 * (p.a + p.b), half = 0.5 * (p.b - p.a);
  const auto at = [&](double x) { return p.theta ? f.inTheta(x) : f(x); };
  double values[15];
  values[14] = at(centre);
  double kronrod = values[14] * kWgk[7], gauss = values[14] * kWg[3];
  for (int j = 0; j < 7; ++j) {
    const double dx = half * kXgk[j];
    values[2 * j] = at(centre - dx);
    values[2 * j + 1] = at(centre + dx);
    const double sum = values[2 * j] + values[2 * j + 1];
    kronrod += kWgk[j] * sum;
    // Indices 1, 3, 5 are the Gauss points and take kWg[0..2]; the centre takes kWg[3].
    if (j % 2 == 1) gauss += kWg[j / 2] * sum;
  }
  // The Kronrod weights sum to 2, so half their sum is the integrand's mean over the panel.
  const double mean = 0.5 * kronrod;
  double resasc = kWgk[7] * std::fabs(values[14] - mean);
  for (int j = 0; j < 7; ++j)
    resasc += kWgk[j] * (std::fabs(values[2 * j] - mean) + std::fabs(values[2 * j + 1] - mean));
  resasc *= std::fabs(half);
  p.value = kronrod * half;
  double error = std::fabs((kronrod - gauss) * half);
  // The Gauss-Kronrod difference is rescaled by the panel's variation, skipped when either is zero
  // to avoid 0/0.
  if (resasc != 0 && error != 0) error = resasc * std::min(1.0, std::pow(200.0 * error / resasc, 1.5));
  p.error = error;
}

constexpr double kRelativeTolerance = 1E-6;
constexpr int kMostPanels = 2000;

} // namespace

std::optional<double> BroadResonanceRate(const TailResonance &r, const GamowPeak &g,
                                         const PenetrationTable &penetration,
                                         const ReactionQuantities &q) {
  // Er = Ef leaves no scale for Gg(E), and P_l(Er) must be positive to scale Gp(E).
  if (r.Er == r.Ef || !(r.penetrationAtEr > 0)) return std::nullopt;
  const Integrand f(r, g, penetration, q);
  const double halfWidth = f.halfWidth();
  const BroadRange range = BroadIntegrationRange(r.Er, 2.0 * halfWidth, g, q);
  const double lo = range.low, hi = range.high;
  // Cuts: the Gamow window, the resonance in units of its width, and kT above the resonance.
  std::vector<double> cuts = {lo, hi};
  for (const double n : {-2.0, 0.0, 2.0}) cuts.push_back(g.E0 + n * g.width);
  // Without a barrier the integrand reaches down near zero energy, so cuts at small fractions of
  // kT resolve it.
  if (q.C2pieta == 0)
    for (const double n : {1E-4, 1E-2, 0.3}) cuts.push_back(n * g.kT);
  const double core = 30.0; // widths on either side of Er integrated in theta
  if (r.Er > 0 && halfWidth > 0) {
    for (const double n : {-300.0, -core, -3.0, 0.0, 3.0, core, 300.0})
      cuts.push_back(r.Er + 2.0 * n * halfWidth);
    cuts.push_back(r.Er + 5.0 * g.kT);
  }
  std::sort(cuts.begin(), cuts.end());
  std::vector<Panel> panels;
  // Panels wholly within 30 widths of Er go into theta, where the Lorentzian is nearly flat; e.g.
  // Er 0.5, halfWidth 0.001 gives 0.44 to 0.56, and the panel 0.494 to 0.5 becomes atan(-6) ≈
  // -1.406 to 0.
  const double coreLow = r.Er - 2.0 * core * halfWidth, coreHigh = r.Er + 2.0 * core * halfWidth;
  for (std::size_t j = 0; j + 1 < cuts.size(); ++j) {
    // Cuts outside [lo, hi] are clipped to it; coinciding cuts give empty panels that are skipped.
    const double a = std::max(cuts[j], lo), b = std::min(cuts[j + 1], hi);
    if (!(b > a)) continue;
    Panel p;
    p.theta = r.Er > 0 && halfWidth > 0 && a >= coreLow && b <= coreHigh;
    p.a = p.theta ? std::atan((a - r.Er) / halfWidth) : a;
    p.b = p.theta ? std::atan((b - r.Er) / halfWidth) : b;
    if (!(p.b > p.a)) continue;
    applyRule(f, p);
    panels.push_back(p);
  }
  // Global adaptive bisection: the panel with the largest error estimate is halved until the
  // estimates add up to less than the tolerance relative to the integral.
  const auto total = [&panels](double Panel::*field) {
    double s = 0;
    for (const Panel &p : panels) s += p.*field;
    return s;
  };
  double value = total(&Panel::value), error = total(&Panel::error);
  // Stops once the summed error is within 1E-6 of the integral's magnitude or at 2000 panels,
  // converged or not; with no panels both sums are 0 and the loop never runs.
  while (error > kRelativeTolerance * std::fabs(value) &&
         static_cast<int>(panels.size()) < kMostPanels) {
    const auto worst =
        std::max_element(panels.begin(), panels.end(),
                         [](const Panel &x, const Panel &y) { return x.error < y.error; });
    Panel left = *worst, right = *worst;
    left.b = right.a = 0.5 * (worst->a + worst->b);
    applyRule(f, left);
    applyRule(f, right);
    value += left.value + right.value - worst->value;
    // The worst panel becomes its left half in place and the right half is appended, so panels
    // stays a partition of the range.
    error += left.error + right.error - worst->error;
    *worst = left;
    panels.push_back(right);
  }
  // Summed afresh, dropping rounding gathered by the incremental updates.
  value = total(&Panel::value);
  if (!std::isfinite(value)) return std::nullopt;
  const double rootMuT3 = std::sqrt(q.mu * g.T9 * g.T9 * g.T9);
  return kRatePi * q.Kh / 100.0 * q.Cnr / rootMuT3 * r.omega * value;
}

// ---------------------------------------------------------------------------------------------
// Choosing the treatment.

const char *ResonanceShapeName(ResonanceShape shape) {
  switch (shape) {
    case ResonanceShape::Automatic: return "automatic";
    case ResonanceShape::Narrow: return "narrow";
    case ResonanceShape::Broad: return "broad";
    case ResonanceShape::GamowPeakTail: return "Gamow-peak tail";
  }
  return "automatic";
}

std::optional<ResonanceShape> ResonanceShapeOf(const std::string &text) {
  std::string word;
  // Blanks and hyphens are dropped and letters lowered, so "Gamow-peak tail" becomes
  // "gamowpeaktail".
  for (const char c : text)
    if (!std::isspace(static_cast<unsigned char>(c)) && c != '-')
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (word.empty() || word == "automatic" || word == "auto") return ResonanceShape::Automatic;
  if (word == "narrow") return ResonanceShape::Narrow;
  if (word == "broad") return ResonanceShape::Broad;
  if (word == "gamowpeaktail" || word == "tail") return ResonanceShape::GamowPeakTail;
  return std::nullopt;
}

bool TailMattersAt(const TailResonance &r, const GamowPeak &g, double narrow,
                   double penetrationAtE0, const ReactionQuantities &q) {
  const auto tail = TailRate(r, g, penetrationAtE0, q);
  // A missing or NaN tail counts as mattering, since the negated <= is then true; e.g. narrow 1E-3
  // makes any tail above 1E-8 matter.
  return !tail || !(*tail <= kTailMatters * narrow);
}

void ChannelSpans::widen(int l, double radius, double low, double high) {
  if (!(high > low)) return;
  // A channel is matched by exact equality of l and radius, so radii differing by rounding get
  // separate spans.
  const auto same = std::find_if(spans_.begin(), spans_.end(),
                                 [&](const Span &s) { return s.l == l && s.a == radius; });
  if (same == spans_.end()) {
    spans_.push_back({l, radius, low, high});
  } else {
    same->low = std::min(same->low, low);
    // Spans join as a hull: widen(0, 5, 0.1, 1) then widen(0, 5, 0.5, 2) leaves [0.1, 2].
    same->high = std::max(same->high, high);
  }
}

std::vector<PenetrationTable> ChannelSpans::tables(const ReactionQuantities &q) const {
  std::vector<PenetrationTable> tables;
  tables.reserve(spans_.size());
  for (const Span &s : spans_) tables.emplace_back(s.l, s.a, s.low, s.high, q);
  return tables;
}

} // namespace tarvena
