// Clebsch-Gordan coefficients and 6-j symbols by Racah's closed formulas. All angular momenta and
// projections arrive doubled (2j, 2m), so half-integers are integers; every half-sum used as a
// factorial index is checked to be a whole number before it is used.
#include "numerics/phystm.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace tarvena {

namespace {

// k! for k = 0 ... 170 (the double range); one table per thread, grown on demand, so that every
// call sizes it for its own arguments and no caller can disturb another.
constexpr int kLargestFactorial = 170;

class FactorialTable {
 public:
  // Makes k! available for k <= kMax; false when kMax is beyond the double range.
  bool Reserve(int kMax) {
    if (kMax > kLargestFactorial) return false;
    if (values_.empty()) values_.push_back(1.0);
    while (static_cast<int>(values_.size()) <= kMax)
      values_.push_back(values_.back() * static_cast<double>(values_.size()));
    return true;
  }
  double operator()(int k) const { return values_[static_cast<std::size_t>(k)]; }

 private:
  std::vector<double> values_;
};

FactorialTable &factorials() {
  thread_local FactorialTable table;
  return table;
}

bool isEven(int n) {
  return n % 2 == 0;
}

// triangle rule |a - b| <= c <= a + b for doubled a, b, c, with an even doubled sum so that the
// three can couple.
bool triad(int a, int b, int c) {
  return a >= 0 && b >= 0 && c >= 0 && c <= a + b && c >= std::abs(a - b) && isEven(a + b + c);
}

double triangle(const FactorialTable &fact, int a, int b, int c) {
  return std::sqrt(fact((a + b - c) / 2) * fact((a - b + c) / 2) * fact((-a + b + c) / 2) /
                   fact((a + b + c) / 2 + 1));
}

bool clebschGordanAllowed(int j1x2, int j2x2, int Jx2, int m1x2, int m2x2, int Mx2) {
  if (m1x2 + m2x2 != Mx2) return false;
  if (!triad(j1x2, j2x2, Jx2)) return false;
  if (std::abs(m1x2) > j1x2 || std::abs(m2x2) > j2x2 || std::abs(Mx2) > Jx2) return false;
  // Each projection must differ from its angular momentum by a whole number.
  return isEven(j1x2 + m1x2) && isEven(j2x2 + m2x2) && isEven(Jx2 + Mx2);
}

} // namespace

std::optional<double> ClebschGordan(int j1x2, int j2x2, int Jx2, int m1x2, int m2x2, int Mx2) {
  if (!clebschGordanAllowed(j1x2, j2x2, Jx2, m1x2, m2x2, Mx2)) return 0.0;
  FactorialTable &fact = factorials();
  if (!fact.Reserve((j1x2 + j2x2 + Jx2) / 2 + 1)) return std::nullopt;

  // Undoubled combinations; each is a whole number once the selection rules hold.
  const int j1PlusM1 = (j1x2 + m1x2) / 2;
  const int j1MinusM1 = (j1x2 - m1x2) / 2;
  const int j2PlusM2 = (j2x2 + m2x2) / 2;
  const int j2MinusM2 = (j2x2 - m2x2) / 2;
  const int JPlusM = (Jx2 + Mx2) / 2;
  const int JMinusM = (Jx2 - Mx2) / 2;
  const int j2PlusJMinusM1 = (j2x2 + Jx2 - m1x2) / 2;
  const int JMinusJ2MinusM1 = (Jx2 - j2x2 - m1x2) / 2;

  const double prefactor = (Jx2 + 1.0) * fact((j1x2 + j2x2 - Jx2) / 2) * fact(j1MinusM1) *
                           fact(j2MinusM2) * fact(JPlusM) * fact(JMinusM) /
                           (fact((j1x2 - j2x2 + Jx2) / 2) * fact((-j1x2 + j2x2 + Jx2) / 2) *
                            fact(j1PlusM1) * fact(j2PlusM2) * fact((j1x2 + j2x2 + Jx2) / 2 + 1));

  const int kMin = std::max({0, -j1PlusM1, JMinusJ2MinusM1});
  const int kMax = std::min({j2PlusJMinusM1, j1MinusM1, JMinusM});
  double sum = 0.0;
  for (int k = kMin; k <= kMax; ++k) {
    const double term =
        fact(j1PlusM1 + k) * fact(j2PlusJMinusM1 - k) /
        (fact(k) * fact(JMinusM - k) * fact(j1MinusM1 - k) * fact(k - JMinusJ2MinusM1));
    sum += isEven(k + j1MinusM1) ? term : -term;
  }
  const double value = std::sqrt(prefactor) * sum;
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<double> TriangleCoef(int a, int b, int c) {
  if (!triad(a, b, c)) return 0.0;
  FactorialTable &fact = factorials();
  if (!fact.Reserve((a + b + c) / 2 + 1)) return std::nullopt;
  return triangle(fact, a, b, c);
}

std::optional<double> SixJ(int a, int b, int c, int d, int e, int f) {
  if (!triad(a, b, c) || !triad(c, d, e) || !triad(b, d, f) || !triad(a, f, e)) return 0.0;
  const int t1 = (a + b + c) / 2;
  const int t2 = (a + f + e) / 2;
  const int t3 = (b + d + f) / 2;
  const int t4 = (c + d + e) / 2;
  const int q1 = (a + b + d + e) / 2;
  const int q2 = (b + c + f + e) / 2;
  const int q3 = (a + d + c + f) / 2;
  const int kMin = std::max({t1, t2, t3, t4});
  const int kMax = std::min({q1, q2, q3});
  FactorialTable &fact = factorials();
  if (!fact.Reserve(std::max(kMin, kMax) + 1)) return std::nullopt;

  double sum = 0.0;
  for (int k = kMin; k <= kMax; ++k) {
    const double term = fact(k + 1) / (fact(k - t1) * fact(k - t2) * fact(k - t3) * fact(k - t4) *
                                       fact(q1 - k) * fact(q2 - k) * fact(q3 - k));
    sum += isEven(k) ? term : -term;
  }
  const double value = sum * triangle(fact, a, b, c) * triangle(fact, c, d, e) *
                       triangle(fact, b, d, f) * triangle(fact, a, f, e);
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

} // namespace tarvena
