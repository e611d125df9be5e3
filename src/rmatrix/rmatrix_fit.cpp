// Levenberg-Marquardt fit of the observed pole parameters and C to the selected S-factor data.
#include "rmatrix/rmatrix_fit.h"

#include "common/format.h"
#include "numerics/phystm.h"

#include <cmath>

namespace tarvena::rmatrix {

namespace {

constexpr int kMaxIterations = 30;
constexpr double kAcceptTolerance = 0.01; // a trial worse by no more than this is accepted
constexpr double kMaxDamping = 10.0;
constexpr double kMaxRelativeStep = 3.0;
// Forward-difference step, relative to the parameter. A resonance energy stepped by 1E-3 of
// itself moves by a tenth of a 30 keV width, and the curvature of the line shape then spoils the
// derivatives: on the 12C(p,g) 1/2+ resonance the standard error of C came out ten times too
// small (3.4E-4 against 3.2E-3, the value that steps of 1E-5 ... 1E-7 agree on) and fits from a
// few widths away stopped short of the minimum. Steps of 1E-6 leave the derivatives exact to
// the accuracy of the Coulomb functions.
constexpr double kRelativeDerivativeStep = 1e-6;
constexpr double kAbsoluteDerivativeStep = 0.001; // for a parameter at zero

PoleSet observedPoles(const std::vector<double> &x) {
  PoleSet p;
  const int npole = static_cast<int>(x.size()) / 3;
  p.resize(npole);
  for (int k = 0; k < npole; ++k) {
    p.E[k] = x[3 * k];
    p.W[k] = x[3 * k + 1];
    p.G[k] = x[3 * k + 2];
  }
  return p;
}

// "Iteration n " and the varied parameters, each followed by a blank; the caller appends
// " chi2=" and the value.
std::string logLine(int number, const std::vector<double> &x, const std::vector<int> &vary) {
  std::string line = "Iteration " + std::to_string(number) + " ";
  for (std::size_t j = 0; j < x.size(); ++j)
    if (vary[j] == 1) line += fmtsci3(x[j]) + " ";
  return line;
}

} // namespace

std::string ifailMessage(int ifail) {
  return "Ifail=" + std::to_string(ifail) + ". Try other starting values";
}

bool functAll(const Model &model, const FitData &data, const std::vector<double> &x,
              std::vector<double> &y, LinkOutcome &link, FitCounters *counters) {
  PoleSet formal;
  link = model.link(observedPoles(x), formal, false);
  if (counters) {
    ++counters->linkCalls;
    counters->modelEvaluations += data.size();
  }
  if (link.status != ModelStatus::Ok) return false;
  const double C = x.back();
  y.assign(data.size(), 0.0);
  for (int k = 0; k < data.size(); ++k) {
    SPoint s;
    if (!model.sfactor(data.rows[k], formal, C, true, s)) return false;
    y[k] = s.S;
  }
  return true;
}

Chi2Outcome chi2tot(const Model &model, const FitData &data, const std::vector<double> &x,
                    const std::vector<int> &vary, bool withDerivatives, FitCounters *counters) {
  Chi2Outcome out;
  const int n = static_cast<int>(x.size());
  const int N = data.size();
  out.alpha.assign(n, std::vector<double>(n, 0.0));
  out.beta.assign(n, 0.0);
  for (int i = 0; i < n; ++i)
    if (vary[i] != 1) out.alpha[i][i] = 1; // a fixed parameter keeps an identity row
  if (N == 0) {
    out.status = ModelStatus::Fault;
    return out;
  }
  auto failed = [&out](const LinkOutcome &link) {
    out.link = link;
    out.status = link.status != ModelStatus::Ok ? link.status : ModelStatus::Fault;
    return out;
  };
  std::vector<double> y;
  LinkOutcome link;
  if (!functAll(model, data, x, y, link, counters)) return failed(link);

  // Model values with each varied parameter stepped forward, one vector per parameter.
  std::vector<std::vector<double>> stepped(n);
  std::vector<double> h(n, 0.0);
  if (withDerivatives) {
    for (int j = 0; j < n; ++j) {
      if (vary[j] != 1) continue;
      h[j] = x[j] != 0 ? kRelativeDerivativeStep * x[j] : kAbsoluteDerivativeStep;
      std::vector<double> xj = x;
      xj[j] = x[j] + h[j];
      if (!functAll(model, data, xj, stepped[j], link, counters)) return failed(link);
    }
  }
  std::vector<double> d(n, 0.0);
  double chi2 = 0;
  for (int k = 0; k < N; ++k) {
    if (!(data.dS[k] != 0)) return failed({});
    const double w = 1 / (data.dS[k] * data.dS[k]);
    const double r = data.Sexp[k] - y[k];
    chi2 += r * r * w;
    if (!withDerivatives) continue;
    for (int j = 0; j < n; ++j)
      if (vary[j] == 1) d[j] = (stepped[j][k] - y[k]) / h[j];
    for (int j = 0; j < n; ++j) {
      if (vary[j] != 1) continue;
      out.beta[j] += r * d[j] * w;
      for (int l = 0; l < n; ++l)
        if (vary[l] == 1) out.alpha[j][l] += d[j] * d[l] * w;
    }
  }
  out.chi2 = chi2 / N;
  if (!std::isfinite(out.chi2)) return failed({});
  return out;
}

MinimeResult minime(const Model &model, const FitData &data, std::vector<double> x,
                    const std::vector<int> &vary, const std::vector<std::string> &lo,
                    const std::vector<std::string> &hi, int &iteration, const RunContext *context) {
  MinimeResult result;
  result.x = x;
  const int n = static_cast<int>(x.size());
  auto stop = [&result](const Chi2Outcome &c) {
    result.status = c.status;
    result.link = c.link;
    return result;
  };
  auto say = [&](const std::string &line) {
    result.logLines.push_back(line);
    if (context) context->say(line);
  };

  Chi2Outcome current = chi2tot(model, data, x, vary, true, &result.counters);
  if (current.status != ModelStatus::Ok) return stop(current);
  double chi2 = current.chi2;
  say(logLine(1, x, vary) + " chi2=" + fmtGeneral(chi2));
  double lambda = 0.1;

  // The rank of each varied parameter selects its bounds.
  std::vector<int> rank(n, -1);
  for (int j = 0, r = 0; j < n; ++j)
    if (vary[j] == 1) rank[j] = r++;
  auto boundText = [](const std::vector<std::string> &texts, int r) -> std::string {
    return r >= 0 && r < static_cast<int>(texts.size()) ? Trim(texts[r]) : std::string();
  };

  while (true) {
    ++iteration;
    result.iterations = iteration;
    if (context) context->report(iteration, kMaxIterations);
    if (iteration > kMaxIterations) {
      result.ifail = 2;
      return result;
    }
    Matrix damped(n);
    for (int j = 0; j < n; ++j)
      for (int l = 0; l < n; ++l)
        damped(j + 1, l + 1) = current.alpha[j][l] * (j == l ? 1 + lambda : 1.0);
    double det = 0;
    if (MatrixInvert(damped, n, det) != NumStatus::Ok) {
      result.status = ModelStatus::Fault;
      return result;
    }
    std::vector<double> trial = x;
    for (int j = 0; j < n; ++j) {
      if (vary[j] != 1) continue;
      double delta = 0;
      for (int l = 0; l < n; ++l) delta += damped(j + 1, l + 1) * current.beta[l];
      // A varied parameter at zero leaves no relative step to judge.
      if (x[j] == 0 || !std::isfinite(delta)) {
        result.status = ModelStatus::Fault;
        return result;
      }
      if (std::fabs(delta / x[j]) > kMaxRelativeStep) {
        result.ifail = 3;
        return result;
      }
      trial[j] = x[j] + delta;
      const std::string hiText = boundText(hi, rank[j]);
      const std::string loText = boundText(lo, rank[j]);
      if (!hiText.empty() && trial[j] > Val(hiText)) trial[j] = Val(hiText);
      if (!loText.empty() && trial[j] < Val(loText)) trial[j] = Val(loText);
    }
    Chi2Outcome attempt = chi2tot(model, data, trial, vary, true, &result.counters);
    if (attempt.status == ModelStatus::Fault) return stop(attempt);
    // A trial whose poles cannot be converted (a width beyond what the channel allows) lies
    // outside the physical region: it is rejected like a worse chi-square.
    const bool outside = attempt.status != ModelStatus::Ok;
    say(outside ? logLine(iteration + 1, x, vary) + " chi2=(" + attempt.link.message() + ")"
                : logLine(iteration + 1, x, vary) + " chi2=" + fmtGeneral(attempt.chi2));
    const double previous = chi2;
    const double trialChi2 = attempt.chi2;
    if (outside || trialChi2 > chi2 + kAcceptTolerance) {
      lambda *= 10;
    } else {
      lambda /= 10;
      x = trial;
      result.x = x;
      current = std::move(attempt);
    }
    // The reference of the next acceptance test is the chi-square of the accepted vector: a
    // rejected trial must not lower the bar for the next one.
    chi2 = current.chi2;
    result.chi2 = chi2;
    if ((!outside && std::fabs(trialChi2 - previous) < kAcceptTolerance) || lambda > kMaxDamping)
      break;
    if (context && context->cancelled()) {
      result.cancelled = true;
      return result;
    }
  }
  if (lambda > kMaxDamping) {
    result.ifail = 1;
    return result;
  }
  Matrix covariance(n);
  for (int j = 0; j < n; ++j)
    for (int l = 0; l < n; ++l) covariance(j + 1, l + 1) = current.alpha[j][l];
  double det = 0;
  if (MatrixInvert(covariance, n, det) != NumStatus::Ok) {
    result.status = ModelStatus::Fault;
    return result;
  }
  result.err.assign(n, 0.0);
  for (int j = 0; j < n; ++j) {
    const double v = covariance(j + 1, j + 1);
    if (!(v >= 0) || !std::isfinite(v)) {
      result.status = ModelStatus::Fault;
      return result;
    }
    result.err[j] = std::sqrt(v);
  }
  result.chi2 = chi2;
  for (const std::string &line : result.logLines) result.log += line + "\r\n";
  return result;
}

} // namespace tarvena::rmatrix
