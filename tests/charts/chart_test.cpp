#include "chart_fixture.h"

#include "charts/chart.h"

#include <QTest>
#include <limits>
#include <qcustomplot.h>

namespace tarvena {
namespace {

using testing::ChartsFixture;

TEST_F(ChartsFixture, ChartStartsEmptyAndHoldsOneChart) {
  Chart chart;
  EXPECT_EQ(chart.chartCount(), 0);
  EXPECT_EQ(chart.seriesCount(), 0);
  chart.addChart();
  chart.addChart();
  EXPECT_EQ(chart.chartCount(), 1);
  EXPECT_EQ(chart.chartType(), 22);
  EXPECT_EQ(chart.addSeries(), 0);
  EXPECT_EQ(chart.addSeries(), 1);
  chart.setSeriesName(0, "first");
  chart.setSeriesName(1, "second");
  chart.deleteSeries(0);
  ASSERT_EQ(chart.seriesCount(), 1);
  EXPECT_EQ(chart.seriesName(0), "second");
  chart.deleteChart();
  EXPECT_EQ(chart.chartCount(), 0);
  EXPECT_EQ(chart.seriesCount(), 0);
}

TEST_F(ChartsFixture, ChartAxesTitleAndLegendAsSet) {
  Chart chart;
  chart.addChart();
  chart.setAxisTitle(Chart::Axis::X, "Ecm (MeV)");
  chart.setAxisTitle(Chart::Axis::Y, "S (MeV-b)");
  chart.setAxisTitleVisible(Chart::Axis::Y, false);
  chart.setAxisLog(Chart::Axis::Y, true);
  chart.setAxisRange(Chart::Axis::X, 0.01, 3);
  chart.setTitle("12C(p,g)13N");
  chart.setLegendVisible(true);
  const int k = chart.addSeries();
  chart.setSeriesName(k, "Smith 1990");

  EXPECT_EQ(chart.axisTitle(Chart::Axis::X), "Ecm (MeV)");
  EXPECT_EQ(chart.plot()->xAxis->label(), "Ecm (MeV)");
  EXPECT_EQ(chart.plot()->yAxis->label(), ""); // hidden title
  chart.setAxisTitleVisible(Chart::Axis::Y, true);
  EXPECT_EQ(chart.plot()->yAxis->label(), "S (MeV-b)");
  EXPECT_TRUE(chart.axisLog(Chart::Axis::Y));
  EXPECT_FALSE(chart.axisLog(Chart::Axis::X));
  EXPECT_DOUBLE_EQ(chart.axisMin(Chart::Axis::X), 0.01);
  EXPECT_DOUBLE_EQ(chart.axisMax(Chart::Axis::X), 3.0);
  EXPECT_EQ(chart.title(), "12C(p,g)13N");
  EXPECT_TRUE(chart.legendVisible());
  ASSERT_EQ(chart.plot()->legend->itemCount(), 1);
  EXPECT_TRUE(chart.plot()->legend->hasItemWithPlottable(chart.plot()->graph(0)));
  chart.setTitle({});
  EXPECT_EQ(chart.title(), "");
}

TEST_F(ChartsFixture, BoundSeriesFollowsTheGridAndSkipsNonNumbers) {
  Sheet sheet;
  // Rows 2-6; row 4 holds a text energy and row 5 an empty S: both are skipped.
  const char *cells[5][3] = {
      {"0.3", "2.0", "0.2"}, {"0.1", "1.0", "0.1"}, {"n/a", "9", "9"}, {"0.5", ""}, {"0.7", "4", ""}};
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 3; ++c)
      if (cells[r][c]) sheet.setText(r + 2, c + 1, cells[r][c]);
  Chart chart;
  const int k = chart.addSeries();
  chart.bindSeries(k, &sheet, "A2:A6", "B2:B6", "C2:C6");
  EXPECT_EQ(chart.chartCount(), 1);
  // Points in order of energy, each keeping its own error (empty error cell reads 0).
  EXPECT_EQ(chart.seriesX(k), QVector<double>({0.1, 0.3, 0.7}));
  EXPECT_EQ(chart.seriesY(k), QVector<double>({1.0, 2.0, 4.0}));
  EXPECT_EQ(chart.seriesErrors(k), QVector<double>({0.1, 0.2, 0.0}));
  EXPECT_TRUE(chart.seriesHasErrorBars(k));
  EXPECT_EQ(chart.seriesXRange(k), "A2:A6");

  sheet.setText(5, 2, "3.5");
  sheet.setText(2, 3, "0.25");
  QTest::qWait(1); // the redraw runs once the edits are done
  EXPECT_EQ(chart.seriesX(k), QVector<double>({0.1, 0.3, 0.5, 0.7}));
  EXPECT_EQ(chart.seriesY(k), QVector<double>({1.0, 2.0, 3.5, 4.0}));
  EXPECT_EQ(chart.seriesErrors(k), QVector<double>({0.1, 0.25, 0.0, 0.0}));
  EXPECT_EQ(chart.plot()->graph(0)->dataCount(), 4);

  chart.bindSeries(k, &sheet, "A2:A6", "B2:B6");
  EXPECT_FALSE(chart.seriesHasErrorBars(k));
}

TEST_F(ChartsFixture, SeriesVisibilityAndLineStyle) {
  Sheet sheet;
  sheet.setText(2, 1, "1");
  sheet.setText(2, 2, "2");
  sheet.setText(2, 3, "0.1");
  Chart chart;
  for (int i = 0; i < 2; ++i) chart.bindSeries(chart.addSeries(), &sheet, "A2", "B2", "C2");
  chart.setSeriesVisible(1, false);
  EXPECT_TRUE(chart.seriesVisible(0));
  EXPECT_FALSE(chart.seriesVisible(1));
  // Each series draws its switched-on and switched-off points as two graphs, each with bars.
  int hiddenGraphs = 0, hiddenErrorBars = 0;
  for (int i = 0; i < chart.plot()->plottableCount(); ++i) {
    auto *plottable = chart.plot()->plottable(i);
    (qobject_cast<QCPErrorBars *>(plottable) ? hiddenErrorBars : hiddenGraphs) +=
        plottable->visible() ? 0 : 1;
  }
  EXPECT_EQ(hiddenGraphs, 2);
  EXPECT_EQ(hiddenErrorBars, 2);
  EXPECT_TRUE(chart.plot()->graph(0)->visible());

  EXPECT_EQ(chart.plot()->graph(0)->lineStyle(), QCPGraph::lsNone);
  chart.setSeriesLineStyle(0, true);
  EXPECT_EQ(chart.plot()->graph(0)->lineStyle(), QCPGraph::lsLine);
  EXPECT_TRUE(chart.seriesLineStyle(0));
}

TEST_F(ChartsFixture, SeriesFromArraysSkipsNonFinitePoints) {
  Chart chart;
  // A wave function u(r) with one point overflowing and one undefined; the error array is one
  // shorter than the points, so the last point gets no bar.
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const QVector<double> r = {0.5, 0.0, 1.5, 1.0, 2.0, 2.5, 3.0};
  const QVector<double> u = {0.40, 0.0, inf, 0.70, 0.90, nan, 0.2, 99.0}; // one extra y
  const QVector<double> du = {0.01, 0.0, 0.1, 0.02, 0.03, 0.1};
  const int k = chart.addSeries(r, u, "u(r) 1s", true, du);
  EXPECT_EQ(chart.chartCount(), 1);
  EXPECT_EQ(chart.seriesName(k), "u(r) 1s");
  EXPECT_TRUE(chart.seriesLineStyle(k));
  EXPECT_EQ(chart.plot()->graph(0)->lineStyle(), QCPGraph::lsLine);
  EXPECT_EQ(chart.skippedPoints(k), 2);
  EXPECT_EQ(chart.seriesX(k), QVector<double>({0.0, 0.5, 1.0, 2.0, 3.0}));
  EXPECT_EQ(chart.seriesY(k), QVector<double>({0.0, 0.40, 0.70, 0.90, 0.2}));
  EXPECT_EQ(chart.seriesErrors(k), QVector<double>({0.0, 0.01, 0.02, 0.03, 0.0}));
  EXPECT_TRUE(chart.seriesHasErrorBars(k));
  EXPECT_EQ(chart.plot()->graph(0)->dataCount(), 5);
  ASSERT_EQ(chart.plot()->legend->itemCount(), 1); // the name, once

  // A second series of points without errors beside the curve.
  const int p = chart.addSeries({1.0, 2.0}, {0.6, 0.8}, "measured", false);
  EXPECT_FALSE(chart.seriesLineStyle(p));
  EXPECT_FALSE(chart.seriesHasErrorBars(p));
  EXPECT_EQ(chart.skippedPoints(p), 0);

  // New arrays replace the points; a series bound to a sheet stops following it.
  Sheet sheet;
  sheet.setText(2, 1, "5");
  sheet.setText(2, 2, "6");
  chart.bindSeries(p, &sheet, "A2", "B2");
  EXPECT_EQ(chart.seriesX(p), QVector<double>({5.0}));
  EXPECT_EQ(chart.setSeriesData(p, {1.0, nan}, {2.0, 3.0}), 1);
  EXPECT_EQ(chart.seriesXRange(p), "");
  sheet.setText(2, 1, "7");
  QCoreApplication::processEvents();
  EXPECT_EQ(chart.seriesX(p), QVector<double>({1.0}));
  EXPECT_EQ(chart.seriesY(p), QVector<double>({2.0}));
}

TEST_F(ChartsFixture, SwitchedOffPointsDrawnApartAndFollowTheirColour) {
  Sheet sheet;
  const char *cells[4][2] = {{"0.1", "1"}, {"0.2", "2"}, {"1e400", "3"}, {"0.4", "4"}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 2; ++c) sheet.setText(r + 2, c + 1, cells[r][c]);
  sheet.setFontColor(3, 1, 255); // 0.2 MeV switched off
  Chart chart;
  const int k = chart.addSeries();
  chart.bindSeries(k, &sheet, "A2:A5", "B2:B5");
  // 1e400 overflows a double: that point is left out and counted.
  EXPECT_EQ(chart.skippedPoints(k), 1);
  EXPECT_EQ(chart.seriesX(k), QVector<double>({0.1, 0.2, 0.4}));
  EXPECT_EQ(chart.seriesSwitchedOff(k), QVector<bool>({false, true, false}));
  // Graph 0 holds the points switched on, graph 1 those switched off, hollow and grey.
  EXPECT_EQ(chart.plot()->graph(0)->dataCount(), 2);
  ASSERT_EQ(chart.plot()->graph(1)->dataCount(), 1);
  EXPECT_DOUBLE_EQ(chart.plot()->graph(1)->data()->at(0)->key, 0.2);
  const QCPScatterStyle off = chart.plot()->graph(1)->scatterStyle();
  EXPECT_EQ(off.brush().color(), QColor(Qt::white));
  EXPECT_EQ(off.pen().color().saturation(), 0); // grey
  EXPECT_FALSE(chart.plot()->legend->hasItemWithPlottable(chart.plot()->graph(1)));

  sheet.setFontColor(3, 1, 0); // switched on again
  QCoreApplication::processEvents();
  EXPECT_EQ(chart.seriesSwitchedOff(k), QVector<bool>({false, false, false}));
  EXPECT_EQ(chart.plot()->graph(1)->dataCount(), 0);
}

} // namespace
} // namespace tarvena
