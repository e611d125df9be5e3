/*
 * Tests PlotData, which reads a Sheet whose columns 1 to 4 hold energy, S, dS and a reference
 * label, and turns it into a Chart with one series per labelled block of rows. The same call also
 * fills the global SeriesTable and PlotBounds, and it ticks checkboxes and writes bound text boxes
 * on the FrmOptionRate singleton. Each test fills a grid through fillDataGrid and calls PlotData
 * with a seriesCount out-parameter and a computed-curve flag. It then reads the chart, the globals
 * and the form controls. That state is shared, so each test reads it right after its own PlotData
 * call.
 */
#include "charts/plotdata.h"

#include "chart_fixture.h"
#include "charts/chart.h"
#include "charts/ui/figureoptions.h"
#include "common/format.h"

#include <QCheckBox>
#include <QLineEdit>

#include <cmath>
#include <string>

namespace tarvena {
namespace {

using testing::ChartsFixture;
using testing::DataPoint;
using testing::fillDataGrid;

// Looks a series checkbox up by its object name, Check2(k). Tests compare the result with nullptr
// to show that a box was removed.
QCheckBox *seriesBox(int k) {
  return control<QCheckBox>(FrmOptionRate::instance(), QString("Check2(%1)").arg(k));
}

// Reads the bound box Text1(i). The expectations below show the order 0 = XMin, 1 = YMin, 2 =
// XMax, 3 = YMax.
QString boundBox(int i) {
  return control<QLineEdit>(FrmOptionRate::instance(), QString("Text1(%1)").arg(i))->text();
}

TEST_F(ChartsFixture, ThreeReferencesGiveThreeSeriesAndTickedBoxes) {
  Sheet grid;
  fillDataGrid(grid, testing::threeReferences());
  Chart chart;
  // Starts at 99 so the check below proves that PlotData overwrites the count rather than adding
  // to it.
  int seriesCount = 99;
  PlotData(&grid, &chart, seriesCount, false);

  // seriesCount is the index of the last series, not the number of series. Three references give
  // 2, one gives 0 and an empty grid gives -1.
  EXPECT_EQ(seriesCount, 2);
  ASSERT_EQ(chart.seriesCount(), 3);
  EXPECT_TRUE(chart.legendVisible());
  EXPECT_EQ(chart.axisTitle(Chart::Axis::X), "Ecm (MeV)");
  EXPECT_EQ(chart.axisTitle(Chart::Axis::Y), "S (MeV-b)");
  const struct {
    int first, last;
    const char *name, *xRange, *errorRange;
    int points;
  } expected[] = {{2, 6, "Smith 1990", "A2:A6", "C2:C6", 5},
                  {7, 7, "Jones 2001", "A7:A7", "C7:C7", 1},
                  {8, 14, "Wu 2015", "A8:A14", "C8:C14", 7}};
  // The labels sit on rows 2, 7 and 8, so each block runs up to the row before the next label. The
  // second block is the single row 7.
  for (int k = 0; k < 3; ++k) {
    const auto &e = expected[k];
    const SeriesRecord &record = SeriesTable[static_cast<std::size_t>(k)];
    EXPECT_EQ(record.firstRow, e.first) << k;
    EXPECT_EQ(record.lastRow, e.last) << k;
    // Every series reads the same four sheet columns: energy 1, S 2, dS 3 and reference 4.
    EXPECT_EQ(std::vector<int>(
                  {record.energyColumn, record.sColumn, record.dsColumn, record.referenceColumn}),
              std::vector<int>({1, 2, 3, 4}));
    EXPECT_EQ(chart.seriesName(k), e.name);
    EXPECT_EQ(chart.seriesXRange(k), e.xRange);
    EXPECT_EQ(chart.seriesErrorRange(k), e.errorRange);
    EXPECT_EQ(chart.seriesX(k).size(), e.points) << k;
    QCheckBox *box = seriesBox(k);
    ASSERT_NE(box, nullptr) << k;
    EXPECT_EQ(box->text(), e.name);
    EXPECT_TRUE(box->isChecked());
    EXPECT_FALSE(box->isHidden());
  }
  // Only three references exist, so no fourth box is created.
  EXPECT_EQ(seriesBox(3), nullptr);
  // The single point keeps its error bar.
  EXPECT_EQ(chart.seriesY(1), QVector<double>({3.9}));
  EXPECT_EQ(chart.seriesErrors(1), QVector<double>({0.5}));
  // With the computed-curve flag false, measured data are drawn without lines.
  EXPECT_FALSE(chart.seriesLineStyle(0));

  // Extremes read off the fixture: energies 0.05 .. 2.5, S 0.21 .. 3.9.
  EXPECT_DOUBLE_EQ(PlotBounds.XMin, 0.05);
  EXPECT_DOUBLE_EQ(PlotBounds.XMax, 2.5);
  EXPECT_DOUBLE_EQ(PlotBounds.YMin, 0.21);
  EXPECT_DOUBLE_EQ(PlotBounds.YMax, 3.9);
  // Each box shows a bound as short text. For example, 0.05 is written "0.05" and not in exponent
  // form.
  EXPECT_EQ(boundBox(0), "0.05");
  EXPECT_EQ(boundBox(1), "0.21");
  EXPECT_EQ(boundBox(2), "2.5");
  EXPECT_EQ(boundBox(3), "3.9");
}

// Every comparison includes the starting values. Energies 1500 and 2000 leave XMin at 1000,
// because 1000 is below both. S values of -2 and -1 leave YMax at 0. A single point at 0.3 and 5
// lowers XMin and YMin to it and raises XMax and YMax to it.
TEST_F(ChartsFixture, BoundsAreLimitedByTheirStartingValues) {
  struct Case {
    const char *what;
    std::vector<DataPoint> points;
    PlotExtent expected;
  };
  // Starting values XMin = YMin = 1000, XMax = YMax = 0 take part in every comparison.
  const Case cases[] = {
      {"energies above 1000",
       {{"1500", "2", "0", "A"}, {"2000", "3", "0", ""}},
       {1000, 2000, 2, 3}},
      {"negative S only", {{"0.5", "-2", "0", "A"}, {"0.7", "-1", "0", ""}}, {0.5, 0.7, -2, 0}},
      {"single point", {{"0.3", "5", "1", "A"}}, {0.3, 0.3, 5, 5}},
  };
  // Each case holds one reference, so seriesCount is 0 every time.
  for (const auto &c : cases) {
    Sheet grid;
    fillDataGrid(grid, c.points);
    Chart chart;
    int seriesCount = 0;
    PlotData(&grid, &chart, seriesCount, false);
    EXPECT_EQ(seriesCount, 0) << c.what;
    EXPECT_DOUBLE_EQ(PlotBounds.XMin, c.expected.XMin) << c.what;
    EXPECT_DOUBLE_EQ(PlotBounds.XMax, c.expected.XMax) << c.what;
    EXPECT_DOUBLE_EQ(PlotBounds.YMin, c.expected.YMin) << c.what;
    EXPECT_DOUBLE_EQ(PlotBounds.YMax, c.expected.YMax) << c.what;
  }
}

// A later plot must remove the boxes of series that no longer exist. The form's box count follows
// the newest plot, here 3 boxes drop to 1.
TEST_F(ChartsFixture, LaterPlotWithFewerReferencesLeavesOnlyItsBoxes) {
  Sheet first;
  fillDataGrid(first, testing::threeReferences());
  Chart chart;
  int seriesCount = 0;
  PlotData(&first, &chart, seriesCount, false);
  ASSERT_NE(seriesBox(2), nullptr);

  Sheet second;
  fillDataGrid(second, {{"0.1", "1", "0.1", "Lee 1985"}, {"0.2", "2", "0.1", ""}});
  PlotData(&second, &chart, seriesCount, false);
  EXPECT_EQ(seriesCount, 0);
  EXPECT_EQ(chart.seriesCount(), 1);
  EXPECT_EQ(FrmOptionRate::instance()->seriesBoxCount(), 1);
  EXPECT_EQ(seriesBox(1), nullptr);
  EXPECT_EQ(seriesBox(0)->text(), "Lee 1985");
}

// Plots three references first so there are bounds and boxes for an empty plot to leave alone.
TEST_F(ChartsFixture, GridWithoutDataDrawsNothingAndKeepsBounds) {
  Sheet data;
  fillDataGrid(data, testing::threeReferences());
  Chart chart;
  int seriesCount = 0;
  PlotData(&data, &chart, seriesCount, false);
  const PlotExtent before = PlotBounds;

  // One pass uses a grid holding only titles and the other a blank sheet. Both give seriesCount -1
  // and an empty chart. The bounds and box texts stay as before. Box 0 stays but is hidden, while
  // box 1 is removed.
  for (const bool titlesOnly : {true, false}) {
    Sheet empty;
    if (titlesOnly) fillDataGrid(empty, {});
    PlotData(&empty, &chart, seriesCount, false);
    EXPECT_EQ(seriesCount, -1);
    EXPECT_EQ(chart.seriesCount(), 0);
    EXPECT_DOUBLE_EQ(PlotBounds.XMin, before.XMin);
    EXPECT_DOUBLE_EQ(PlotBounds.YMax, before.YMax);
    EXPECT_EQ(boundBox(2), "2.5");
    EXPECT_EQ(seriesBox(1), nullptr);
    EXPECT_TRUE(seriesBox(0)->isHidden());
  }
}

// Twenty-four labels with a limit of 21 series give indices 0 to 20, so seriesCount is 20. One log
// message reports the 24 - 21 = 3 references left out.
TEST_F(ChartsFixture, MoreThanTwentyOneReferencesPlotsTheFirstAndReports) {
  Sheet grid;
  std::vector<std::string> labels;
  std::vector<DataPoint> points;
  // All labels are stored before any pointer is taken from them. DataPoint keeps c_str() pointers,
  // and growing the vector afterwards could move the strings.
  for (int i = 0; i < 24; ++i) labels.push_back("Ref " + std::to_string(i));
  for (const auto &label : labels) points.push_back({"0.5", "1", "0.1", label.c_str()});
  fillDataGrid(grid, points);
  Chart chart;
  int seriesCount = 0;
  PlotData(&grid, &chart, seriesCount, false);
  EXPECT_EQ(seriesCount, 20);
  EXPECT_EQ(chart.seriesCount(), 21);
  EXPECT_EQ(chart.seriesName(20), "Ref 20");
  EXPECT_EQ(FrmOptionRate::instance()->seriesBoxCount(), 21);
  ASSERT_EQ(Messages::log().size(), 1);
  EXPECT_TRUE(Messages::log().first().contains("3 more")) << Messages::log().first().toStdString();
}

// Row 1 holds titles, so the five points fill rows 2 to 6. Block A is rows 2 to 3. Unlabelled row
// 5 forms its own series. B starts at row 6, so seriesCount is 2 for three series.
TEST_F(ChartsFixture, RowsAfterABreakStillBelongToABlock) {
  Sheet grid;
  // A blank row 4 ends the first block; the numbers below it form a block of their own.
  fillDataGrid(grid, {{"0.1", "1", "0.1", "A"},
                      {"0.2", "2", "0.1", ""},
                      {"", "", "", ""},
                      {"0.4", "4", "0.1", ""},
                      {"0.5", "5", "0.1", "B"}});
  Chart chart;
  int seriesCount = 0;
  PlotData(&grid, &chart, seriesCount, false);
  ASSERT_EQ(seriesCount, 2);
  EXPECT_EQ(SeriesTable[0].lastRow, 3);
  EXPECT_EQ(SeriesTable[1].firstRow, 5);
  EXPECT_EQ(SeriesTable[1].lastRow, 5);
  EXPECT_EQ(SeriesTable[2].firstRow, 6);
  EXPECT_DOUBLE_EQ(PlotBounds.XMin, 0.1); // the blank row does not count as energy 0
}

// With the flag true, series are drawn as lines. Empty dS cells read as zero errors.
TEST_F(ChartsFixture, ComputedCurveStyleDrawsLines) {
  Sheet grid;
  fillDataGrid(grid, {{"0.1", "1", "", "R-matrix"}, {"0.2", "2", "", ""}});
  Chart chart;
  int seriesCount = 0;
  PlotData(&grid, &chart, seriesCount, true);
  ASSERT_EQ(chart.seriesCount(), 1);
  EXPECT_TRUE(chart.seriesLineStyle(0));
  EXPECT_EQ(chart.seriesErrors(0), QVector<double>({0.0, 0.0}));
}

// The middle point, sheet row 3, overflows a double in one column for each case. That point is
// left out of the series and counted in skippedPoints. A single notice names the row, while the
// finite points are still plotted.
TEST_F(ChartsFixture, NumbersBeyondADoubleAreSkippedWithANotice) {
  const std::string longNumber(100000, '9'); // 1E100000 reads as +inf
  struct Case {
    const char *what, *energy, *s, *ds;
  } const cases[] = {{"energy 1e400", "1e400", "2", "0.1"},
                     {"S -1e400", "0.3", "-1e400", "0.1"},
                     {"dS 1e400", "0.3", "2", "1E+400"},
                     {"100 000 digits", "0.3", longNumber.c_str(), "0.1"}};
  for (const auto &c : cases) {
    Messages::clearLog();
    Sheet grid;
    fillDataGrid(grid,
                 {{"0.1", "1.5", "0.1", "A"}, {c.energy, c.s, c.ds, ""}, {"0.5", "3", "0.2", ""}});
    Chart chart;
    int seriesCount = 0;
    PlotData(&grid, &chart, seriesCount, false);
    ASSERT_EQ(seriesCount, 0) << c.what;
    EXPECT_EQ(chart.seriesX(0), QVector<double>({0.1, 0.5})) << c.what;
    EXPECT_EQ(chart.skippedPoints(0), 1) << c.what;
    ASSERT_EQ(Messages::log().size(), 1) << c.what;
    EXPECT_TRUE(Messages::log().first().contains("rows 3 "))
        << Messages::log().first().toStdString();
    // The extent and its boxes hold the finite points only.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(IsNumber(boundBox(i).toStdString())) << c.what << i;
    EXPECT_DOUBLE_EQ(PlotBounds.XMax, 0.5) << c.what;
    EXPECT_TRUE(std::isfinite(PlotBounds.YMin) && std::isfinite(PlotBounds.YMax)) << c.what;
  }
}

// The Y axis turns logarithmic when S stays positive and sHigh/sLow exceeds 100. For 10/0.0999 ≈
// 100.1 it is logarithmic. For 10/0.1 = 100 exactly it stays linear. Any negative S keeps it
// linear, and X never becomes logarithmic.
TEST_F(ChartsFixture, LogarithmicSAxisWhenTheDataSpanMoreThanTwoDecades) {
  struct Case {
    const char *what, *sLow, *sHigh;
    bool logarithmic;
  } const cases[] = {{"three decades", "0.01", "10", true},
                     {"just over two", "0.0999", "10", true},
                     {"exactly two", "0.1", "10", false},
                     {"one decade", "0.5", "5", false},
                     {"a negative S", "-1", "1000", false}};
  // The form's Check1(1) box must mirror the chart's Y-axis scale.
  auto *logY = control<QCheckBox>(FrmOptionRate::instance(), "Check1(1)");
  for (const auto &c : cases) {
    Sheet grid;
    fillDataGrid(grid, {{"0.1", c.sLow, "0", "A"}, {"0.2", c.sHigh, "0", ""}});
    Chart chart;
    int seriesCount = 0;
    PlotData(&grid, &chart, seriesCount, false);
    EXPECT_EQ(chart.axisLog(Chart::Axis::Y), c.logarithmic) << c.what;
    EXPECT_EQ(logY->isChecked(), c.logarithmic) << c.what;
    EXPECT_FALSE(chart.axisLog(Chart::Axis::X)) << c.what;
  }
}

} // namespace
} // namespace tarvena
