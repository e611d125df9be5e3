// The physicist's whole path from an R-matrix fit to a stellar rate, through the headless driver:
// the shipped 12C(p,g)13N document opened in the R-matrix window, its S-factor computed at
// energies 0.005 ... 1 MeV, "Compute rate", and the non-resonant rate of the handed curve (linear
// interpolation) at T9 = 0.01 ... 0.1. The rates are compared with the rate integral of the same
// fitted curve computed independently with mpmath (tests/data/rmatrix/stellar_reference.py,
// which writes rmatrix_rate_reference.txt).
#include "support/batch_run.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

using tarvena::testing::BatchRun;
using tarvena::testing::runBatch;

// T9 -> N_A <sigma v> (cm^3 mol^-1 s^-1) of the reference.
std::map<double, double> referenceRates() {
  std::map<double, double> rates;
  QFile file(TARVENA_TEST_DATA_DIR "/rmatrix/rmatrix_rate_reference.txt");
  EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
  QTextStream in(&file);
  while (!in.atEnd()) {
    const QStringList f = in.readLine().split(' ', Qt::SkipEmptyParts);
    if (f.size() == 3 && f[0] == "rate") rates[f[1].toDouble()] = f[2].toDouble();
  }
  return rates;
}

// The linear interpolation of a curve on 5 keV steps lies above the convex curve by at most
// S'' h^2 / 8: from the second differences of the reference's S values, 5E-5 of S near 0.01 MeV
// and 3E-4 near 0.2 MeV, where the integrand at T9 = 0.1 has a small part of its weight; the
// integrand below 5 keV, where the end value is held, is 1E-10 of its peak at T9 = 0.01. The
// window prints three digits (a rounding of up to 0.5 %): the rates must agree to 1 %.
TEST(RMatrixToRate, FittedCurveGivesTheStellarRateOfItsIntegral) {
  const std::map<double, double> reference = referenceRates();
  ASSERT_EQ(reference.size(), 10u);
  const BatchRun run = runBatch({"--window", "frmRmat",
                                 "--answer", TARVENA_SOURCE_DIR "/data/examples/c12pg_rmatrix.trm",
                                 "--click",  "mnuFileOpen",
                                 "--set",    "Option1(3)=1",
                                 "--set",    "Text3(0)=0.005",
                                 "--set",    "Text3(1)=1",
                                 "--set",    "Text3(2)=0.005",
                                 "--click",  "Command1",
                                 "--click",  "Command4",
                                 "--window", "frmRate",
                                 "--set",    "Option1(0)=1",
                                 "--set",    "Text3(0)=10",
                                 "--set",    "Text3(1)=0.01",
                                 "--set",    "Text3(2)=0.01",
                                 "--click",  "Command4(0)",
                                 "--print",  "Combo1",
                                 "--print",  "Spreadsheet3"});
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
  // The handed curve is the chosen S-factor: the list holds "Linear interpolation" first.
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_EQ(lines[0], "Linear interpolation");
  int header = -1;
  for (int i = 0; i < lines.size() && header < 0; ++i)
    if (lines[i].startsWith("T9\t")) header = i;
  ASSERT_GE(header, 0) << run.out.toStdString();
  const int rateColumn = static_cast<int>(lines[header].split('\t').indexOf("Rate"));
  ASSERT_GT(rateColumn, 0) << lines[header].toStdString();
  int compared = 0;
  for (int i = header + 1; i < lines.size(); ++i) {
    const QStringList cells = lines[i].split('\t');
    if (cells.size() <= rateColumn) continue;
    bool okT = false, okRate = false;
    const double T9 = cells[0].trimmed().toDouble(&okT);
    const double rate = cells[rateColumn].trimmed().toDouble(&okRate);
    if (!okT || !okRate) continue;
    const auto ref = reference.lower_bound(T9 - 1e-9);
    ASSERT_NE(ref, reference.end()) << "T9 = " << T9;
    ASSERT_NEAR(ref->first, T9, 1e-9);
    EXPECT_NEAR(rate / ref->second, 1, 0.01)
        << "T9 = " << T9 << ": " << rate << " against " << ref->second;
    ++compared;
  }
  EXPECT_EQ(compared, 10) << run.out.toStdString();
}

} // namespace
