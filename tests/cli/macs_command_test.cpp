// `tarvena rate FILE --macs LIST` on a neutron capture: a rate document made with tarvena-batch
// (n + 12C typed by name, a 1/v S-factor tabulated from 10 keV up), whose Maxwellian-averaged
// cross section at kT = 5, 30, 100 keV is sigma(kT) for 1/v (tests/data/rate/make_masses_cases.py,
// mpmath with the NUBASE2020 masses).
#include "cli/cli_support.h"
#include "support/reference_table.h"

#include <QTemporaryDir>

#include <cmath>

namespace tarvena::clitest {
namespace {

TEST(CommandLineMacs, ANeutronCurveGivesKTAndMacs) {
  QTemporaryDir dir;
  const QString doc = dir.filePath("n12c_rate.ttp");
  // sigma_th = 3.53 mb at 0.0253 eV (lab): S = sigma_th sqrt(Eth E), Eth in the centre of mass with
  // the atomic masses that typing "n" and "12C" fills in.
  const double mn = 1.0086649159442136063, mc = 12.0;
  const double Eth = 0.0253e-6 * mc / (mn + mc);
  QStringList steps = {"--window", "frmRate", "--set", "Text2(0)=n", "--set", "Text2(2)=12C"};
  for (int k = 0; k <= 140; ++k) {
    const double E = 0.01 * std::pow(10.0, k / 40.0);
    steps << "--cell" << QString("Spreadsheet1(0)[%1,1]=%2").arg(k + 2).arg(E, 0, 'g', 17)
          << "--cell"
          << QString("Spreadsheet1(0)[%1,2]=%2").arg(k + 2).arg(3.53e-3 * std::sqrt(Eth * E), 0,
                                                                  'g', 17);
  }
  steps << "--set" << "Combo1=Linear interpolation" << "--answer" << doc << "--click"
        << "mnuFileSaveAs";
  const auto made = tarvena::testing::runBatch(steps);
  ASSERT_EQ(made.status, 0) << made.err.toStdString();

  const CliRun run = runTarvena({"rate", doc, "--macs", "5,30,100"});
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  const Csv csv = parseCsv(run.out);
  EXPECT_EQ(csv.header, (QStringList{"kT", "MACS"}));
  const auto reference = tarvena::testing::ReadTable("rate/masses_neutron_macs.txt");
  ASSERT_EQ(csv.rows.size(), reference.size());
  for (std::size_t i = 0; i < reference.size(); ++i) {
    const double kT = std::stod(reference[i].fields[0]), want = std::stod(reference[i].fields[1]);
    EXPECT_NEAR(csv.rows[i].at("kT").toDouble(), kT, 1e-12);
    // The rate of the interpolated curve: 1E-4 low at most (linear interpolation of sqrt(E)).
    EXPECT_NEAR(csv.rows[i].at("MACS").toDouble(), want, 1e-3 * want) << "kT = " << kT;
  }
  EXPECT_TRUE(run.err.contains("continues as 1/v")) << run.err.toStdString();

  // Held below 10 keV instead, sigma falls as 1/E there: at kT = 5 keV the MACS is higher.
  const CliRun held = runTarvena({"rate", doc, "--macs", "5", "--hold-below"});
  ASSERT_EQ(held.status, 0) << held.err.toStdString();
  EXPECT_GT(parseCsv(held.out).rows.at(0).at("MACS").toDouble(), 1.01 * std::stod(reference[0].fields[1]));

  // A charged-particle reaction has no MACS; --macs with --t9 is a usage error.
  EXPECT_EQ(runTarvena({"rate", kExamples + "n14pg_rate.ttp", "--macs", "30"}).status, 1);
  EXPECT_EQ(runTarvena({"rate", doc, "--macs", "30", "--t9", "0.1"}).status, 2);
  EXPECT_EQ(runTarvena({"rate", doc, "--macs", "thirty"}).status, 2);
}

} // namespace
} // namespace tarvena::clitest
