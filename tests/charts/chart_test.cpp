#include "charts/chart.h"

#include "chart_fixture.h"

#include <QTest>
#include <qcustomplot.h>

#include <cmath>
#include <limits>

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
  const char *cells[5][3] = {{"0.3", "2.0", "0.2"},
                             {"0.1", "1.0", "0.1"},
                             {"n/a", "9", "9"},
                             {"0.5", ""},
                             {"0.7", "4", ""}};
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

// An uncertainty band: the area between the low and the high curve is shaded, and only there.
TEST_F(ChartsFixture, BandBetweenTwoSeriesIsShaded) {
  Chart chart;
  const int high = chart.addSeries({1, 2, 3}, {2, 4, 8}, "high", true);
  const int median = chart.addSeries({1, 2, 3}, {1.5, 3, 6}, "median", true);
  const int low = chart.addSeries({1, 2, 3}, {1, 2, 4}, "low", true);
  chart.fillBetween(low, high);
  const auto graph = [&chart](const QString &name) -> QCPGraph * {
    for (int g = 0; g < chart.plot()->graphCount(); ++g)
      if (chart.plot()->graph(g)->name() == name) return chart.plot()->graph(g);
    return nullptr;
  };
  ASSERT_TRUE(graph("low") && graph("median") && graph("high"));
  EXPECT_EQ(graph("low")->channelFillGraph(), graph("high"));
  EXPECT_NE(graph("low")->brush().style(), Qt::NoBrush);
  EXPECT_EQ(graph("median")->brush().style(), Qt::NoBrush);
  EXPECT_EQ(graph("high")->channelFillGraph(), nullptr);
  chart.fillBetween(median, 99); // no such series: nothing changes
  EXPECT_EQ(graph("median")->brush().style(), Qt::NoBrush);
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
  // 1e400 overflows a double: that point is left out, counted and said in the chart.
  EXPECT_EQ(chart.skippedPoints(k), 1);
  EXPECT_EQ(chart.notice(), "1 point not drawn: a value too large for a number");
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
  sheet.setText(4, 1, "0.3");  // and the overflowing energy corrected
  QCoreApplication::processEvents();
  EXPECT_EQ(chart.notice(), "");
  EXPECT_EQ(chart.seriesSwitchedOff(k), QVector<bool>({false, false, false, false}));
  EXPECT_EQ(chart.plot()->graph(1)->dataCount(), 0);
}

// The labelled ticks of an axis after a redraw at a usual size.
QVector<double> ticksOf(Chart &chart, QCPAxis *axis) {
  chart.resize(600, 450);
  chart.show();
  chart.plot()->replot();
  return axis->tickVector();
}

TEST_F(ChartsFixture, LogarithmicAxesLabelledBetweenDecades) {
  Chart chart;
  chart.addSeries({1, 2}, {0.2, 8}, "S", false);
  chart.setAxisLog(Chart::Axis::Y, true);
  struct Case {
    double low, high;
    QVector<double> ticks;
  } const cases[] = {
      // Inside two decades: 1, 2 and 5 times each power of ten.
      {0.15, 9, {0.2, 0.5, 1, 2, 5}},
      // Inside one decade: still three labels.
      {1.5, 9, {2, 5}},
      // Eight decades: the powers of ten.
      {1e-5, 1e3, {1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1, 10, 100, 1000}},
  };
  for (const auto &c : cases) {
    chart.setAxisRange(Chart::Axis::Y, c.low, c.high);
    const QVector<double> ticks = ticksOf(chart, chart.plot()->yAxis);
    ASSERT_EQ(ticks.size(), c.ticks.size()) << c.low << " " << c.high;
    for (qsizetype i = 0; i < ticks.size(); ++i)
      EXPECT_NEAR(ticks[i], c.ticks[i], 1e-12 * c.ticks[i]) << c.low << " " << i;
  }
  // Forty decades: at most ten labels, still powers of ten.
  chart.setAxisRange(Chart::Axis::Y, 1e-20, 1e20);
  const QVector<double> wide = ticksOf(chart, chart.plot()->yAxis);
  EXPECT_LE(wide.size(), 10);
  EXPECT_GE(wide.size(), 4);
  for (const double t : wide) EXPECT_NEAR(std::log10(t), std::round(std::log10(t)), 1e-9);
}

TEST_F(ChartsFixture, ViewFittedWithAMarginAndResetAfterZoom) {
  Chart chart;
  chart.addSeries({1.0, 2.0, 3.0}, {10.0, 20.0, 15.0}, "S", false, {1.0, 2.0, 1.0});
  chart.rescaleToData();
  // 5 % of the span on each side: x 1..3 -> 0.9..3.1; y with bars 9..22 -> 8.35..22.65.
  EXPECT_NEAR(chart.axisMin(Chart::Axis::X), 0.9, 1e-12);
  EXPECT_NEAR(chart.axisMax(Chart::Axis::X), 3.1, 1e-12);
  EXPECT_NEAR(chart.axisMin(Chart::Axis::Y), 8.35, 1e-12);
  EXPECT_NEAR(chart.axisMax(Chart::Axis::Y), 22.65, 1e-12);

  // On a logarithmic axis the margin is a factor: x 0.1..10 widened by 100^0.05 = 1.2589.
  Chart log;
  log.addSeries({0.1, 10.0}, {1, 2}, "S", false);
  log.setAxisLog(Chart::Axis::X, true);
  log.rescaleToData();
  EXPECT_NEAR(log.axisMin(Chart::Axis::X), 0.1 / std::pow(10.0, 0.1), 1e-12);
  EXPECT_NEAR(log.axisMax(Chart::Axis::X), 10.0 * std::pow(10.0, 0.1), 1e-10);

  // A zoom by the program or the mouse; a double click brings back the fitted view.
  chart.resize(600, 450);
  chart.show();
  chart.setAxisRange(Chart::Axis::X, 1.9, 2.1);
  QTest::mouseDClick(chart.plot(), Qt::LeftButton, {}, QPoint(300, 200));
  EXPECT_NEAR(chart.axisMin(Chart::Axis::X), 0.9, 1e-12);
  EXPECT_NEAR(chart.axisMax(Chart::Axis::Y), 22.65, 1e-12);
}

TEST_F(ChartsFixture, MarkersOnTheEdgeDrawnWholeAndPointsOutsideNotAtAll) {
  Chart chart;
  // Points at x = 1 (left edge of the view), 5 (inside) and 12 (beyond the right edge), y = 5.
  chart.addSeries({1.0, 5.0, 12.0}, {5.0, 5.0, 5.0}, "S", false);
  chart.setAxisRange(Chart::Axis::X, 1, 10);
  chart.setAxisRange(Chart::Axis::Y, 0, 10);
  chart.resize(600, 450);
  chart.show();
  chart.plot()->replot();
  const QImage picture = chart.plot()->toPixmap(600, 450).toImage();
  const QCPGraph *graph = chart.plot()->graph(0);
  const QColor marker = graph->scatterStyle().pen().color();
  // Pixels of about the marker's colour (antialiased edges included).
  auto markerColoured = [&](const QPoint &p) {
    const QColor c = picture.pixelColor(p);
    return std::abs(c.red() - marker.red()) + std::abs(c.green() - marker.green()) +
               std::abs(c.blue() - marker.blue()) <
           90;
  };
  // ... in a box of 9 x 9 pixels around a point.
  auto markerPixels = [&](double x, double y) {
    const QPoint centre = graph->coordsToPixels(x, y).toPoint();
    int count = 0;
    for (int dx = -4; dx <= 4; ++dx)
      for (int dy = -4; dy <= 4; ++dy) {
        const QPoint p = centre + QPoint(dx, dy);
        if (picture.rect().contains(p) && markerColoured(p)) ++count;
      }
    return count;
  };
  const int whole = markerPixels(5, 5);
  ASSERT_GT(whole, 4);
  // Not cut in half by the frame (cut, about 40 % is left); the axis line drawn over it covers
  // a column of the marker.
  EXPECT_GE(markerPixels(1, 5), whole * 2 / 3);
  const int frameRight = chart.plot()->axisRect()->rect().right();
  // Nothing of the point beyond the edge (about 100 pixels right of the frame) appears there.
  int outside = 0;
  for (int x = frameRight + 2; x < picture.width(); ++x)
    for (int y = 0; y < picture.height(); ++y)
      if (markerColoured(QPoint(x, y))) ++outside;
  EXPECT_EQ(outside, 0);
}

TEST_F(ChartsFixture, LegendStandsWhereItHidesNoPoints) {
  Chart chart;
  // A cloud in the upper right and one point in the lower left of a 0..10 square.
  QVector<double> x, y;
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) {
      x << 8 + 0.4 * i;
      y << 8 + 0.4 * j;
    }
  x << 0.5;
  y << 0.5;
  chart.addSeries(x, y, "a reference with a long name", false);
  chart.setLegendVisible(true);
  chart.setAxisRange(Chart::Axis::X, 0, 10);
  chart.setAxisRange(Chart::Axis::Y, 0, 10);
  ticksOf(chart, chart.plot()->xAxis); // a redraw at 600 x 450
  chart.plot()->replot();
  const Qt::Alignment corner = chart.legendCorner();
  EXPECT_TRUE(corner == (Qt::AlignTop | Qt::AlignLeft) ||
              corner == (Qt::AlignBottom | Qt::AlignRight))
      << corner;
  // Nothing drawn under the legend where it stands.
  const QRect legend = chart.plot()->legend->outerRect();
  for (qsizetype i = 0; i < x.size(); ++i)
    EXPECT_FALSE(legend.contains(chart.plot()->graph(0)->coordsToPixels(x[i], y[i]).toPoint()))
        << i;
}

// A drawn line hides as much as a point: a curve that crosses the upper left corner between two
// points beyond the frame (as the steep flank of a bound state does) keeps the legend from that
// corner, as the cloud keeps it from the upper right. When every corner holds data (two crossed
// dense curves), the legend stands beside the plotting area.
TEST_F(ChartsFixture, LegendHidesNoLineAndGoesBesideThePlotWhenEveryCornerIsTaken) {
  auto crossesLegend = [](Chart &chart) {
    const QRectF legend = chart.plot()->legend->outerRect();
    for (int g = 0; g < chart.plot()->graphCount(); ++g) {
      const QCPGraph *graph = chart.plot()->graph(g);
      QPointF previous;
      for (int i = 0; i < graph->dataCount(); ++i) {
        const QPointF p = graph->coordsToPixels(graph->dataMainKey(i), graph->dataMainValue(i));
        if (legend.contains(p)) return true;
        if (i > 0 && graph->lineStyle() != QCPGraph::lsNone) {
          // Sample the segment finely: any sample under the legend is data hidden.
          for (int k = 1; k < 200; ++k)
            if (legend.contains(previous + (p - previous) * (k / 200.0))) return true;
        }
        previous = p;
      }
    }
    return false;
  };
  {
    Chart chart;
    QVector<double> x, y;
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 5; ++j) {
        x << 8 + 0.4 * i;
        y << 8 + 0.4 * j;
      }
    chart.addSeries(x, y, "cloud", false);
    chart.addSeries({-1, 2}, {8, 11}, "flank", true);
    chart.setLegendVisible(true);
    chart.setAxisRange(Chart::Axis::X, 0, 10);
    chart.setAxisRange(Chart::Axis::Y, 0, 10);
    ticksOf(chart, chart.plot()->xAxis);
    chart.plot()->replot();
    EXPECT_FALSE(chart.legendOutside());
    EXPECT_EQ(chart.legendCorner() & Qt::AlignBottom, Qt::AlignBottom) << chart.legendCorner();
    EXPECT_FALSE(crossesLegend(chart));
  }
  {
    Chart chart;
    QVector<double> x, rising, falling;
    for (int i = 0; i <= 100; ++i) {
      x << 0.1 * i;
      rising << 0.1 * i;
      falling << 10 - 0.1 * i;
    }
    chart.addSeries(x, rising, "rising", true);
    chart.addSeries(x, falling, "falling", true);
    chart.setLegendVisible(true);
    chart.setAxisRange(Chart::Axis::X, 0, 10);
    chart.setAxisRange(Chart::Axis::Y, 0, 10);
    ticksOf(chart, chart.plot()->xAxis);
    chart.plot()->replot();
    EXPECT_TRUE(chart.legendOutside());
    EXPECT_FALSE(chart.plot()->legend->outerRect().intersects(chart.plot()->axisRect()->rect()));
    EXPECT_FALSE(crossesLegend(chart));
  }
}

} // namespace
} // namespace tarvena
