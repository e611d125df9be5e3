#include "chart_fixture.h"

#include "charts/chart.h"

#include <QTest>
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
  EXPECT_FALSE(chart.plot()->graph(1)->visible());
  EXPECT_TRUE(chart.plot()->graph(0)->visible());
  int hiddenErrorBars = 0;
  for (int i = 0; i < chart.plot()->plottableCount(); ++i)
    if (auto *bars = qobject_cast<QCPErrorBars *>(chart.plot()->plottable(i)))
      hiddenErrorBars += bars->visible() ? 0 : 1;
  EXPECT_EQ(hiddenErrorBars, 1);

  EXPECT_EQ(chart.plot()->graph(0)->lineStyle(), QCPGraph::lsNone);
  chart.setSeriesLineStyle(0, true);
  EXPECT_EQ(chart.plot()->graph(0)->lineStyle(), QCPGraph::lsLine);
  EXPECT_TRUE(chart.seriesLineStyle(0));
}

} // namespace
} // namespace tarvena
