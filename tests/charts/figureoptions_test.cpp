/*
 * Tests the figure options dialog FrmOptionRate, a registered window whose controls are found by
 * object name. ApplyFigureOptions shows the dialog without blocking. Only on OK or on closing the
 * window are its settings written to the chart and the optional callback run. Defaults refills the
 * bounds and keeps the dialog open. A refused value is logged and leaves the dialog shown. Each
 * test first plots the three-reference grid with PlotData.
 */
#include "charts/ui/figureoptions.h"

#include "chart_fixture.h"
#include "charts/chart.h"
#include "charts/plotdata.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace tarvena {
namespace {

using testing::ChartsFixture;

class FigureOptions : public ChartsFixture {
 protected:
  void SetUp() override {
    ChartsFixture::SetUp();
    testing::fillDataGrid(grid, testing::threeReferences());
    PlotData(&grid, &chart, seriesCount, false);
    // The dialog is fetched after PlotData, so it exists for the plotted chart before any control
    // is read.
    dialog = FrmOptionRate::instance();
  }
  // Check1 0, 1 and 2 are the logX, logY and legend boxes, as the captions test shows; Check2(k)
  // belongs to series k.
  QCheckBox *check1(int i) const {
    return control<QCheckBox>(dialog, QString("Check1(%1)").arg(i));
  }
  QCheckBox *check2(int k) const {
    return control<QCheckBox>(dialog, QString("Check2(%1)").arg(k));
  }
  // Text1 0 to 3 are xmin, ymin, xmax and ymax, as ApplyRunsAfterOkWithoutBlocking shows.
  QLineEdit *text1(int i) const { return control<QLineEdit>(dialog, QString("Text1(%1)").arg(i)); }
  // Command1(0) is Defaults and Command1(1) is OK.
  void click(int command) const {
    QTest::mouseClick(control<QPushButton>(dialog, QString("Command1(%1)").arg(command)),
                      Qt::LeftButton);
  }

  Sheet grid;
  Chart chart;
  int seriesCount = 0;
  FrmOptionRate *dialog = nullptr;
};

TEST_F(FigureOptions, DialogControlsAndCaptions) {
  EXPECT_EQ(dialog->objectName(), "frmOptionRate");
  EXPECT_EQ(dialog->windowTitle(), "Figure options");
  EXPECT_EQ(check1(0)->text(), "logX scale");
  EXPECT_EQ(check1(1)->text(), "logY scale");
  EXPECT_EQ(check1(2)->text(), "Show legend");
  EXPECT_EQ(control<QPushButton>(dialog, "Command1(0)")->text(), "Defaults");
  EXPECT_EQ(control<QPushButton>(dialog, "Command1(1)")->text(), "OK");
  EXPECT_EQ(WindowRegistry::loaded("frmOptionRate"), dialog);
  EXPECT_EQ(FrmOptionRate::instance(), dialog);
}

TEST_F(FigureOptions, ApplyRunsAfterOkWithoutBlocking) {
  bool finished = false;
  // Values typed before the call are the ones applied after OK.
  text1(0)->setText("0.01");
  text1(2)->setText("3");
  text1(1)->setText("0.1");
  text1(3)->setText("10");
  check1(1)->setChecked(true);
  check1(2)->setChecked(false);
  // Unticking series 1 both hides it and leaves it out of fits.
  check2(1)->setChecked(false);
  ApplyFigureOptions(&chart, [&] { finished = true; });
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(finished); // nothing applied while the dialog is open
  EXPECT_TRUE(chart.legendVisible());

  click(1);
  EXPECT_TRUE(finished);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_FALSE(chart.axisLog(Chart::Axis::X));
  EXPECT_TRUE(chart.axisLog(Chart::Axis::Y));
  EXPECT_DOUBLE_EQ(chart.axisMin(Chart::Axis::X), 0.01);
  EXPECT_DOUBLE_EQ(chart.axisMax(Chart::Axis::X), 3.0);
  EXPECT_DOUBLE_EQ(chart.axisMin(Chart::Axis::Y), 0.1);
  EXPECT_DOUBLE_EQ(chart.axisMax(Chart::Axis::Y), 10.0);
  EXPECT_FALSE(chart.legendVisible());
  // Exactly the unticked series is hidden.
  EXPECT_TRUE(chart.seriesVisible(0));
  EXPECT_FALSE(chart.seriesVisible(1));
  EXPECT_TRUE(chart.seriesVisible(2));
  EXPECT_TRUE(Messages::log().isEmpty());
  EXPECT_TRUE(dialog->seriesIncludedInFits(0));
  EXPECT_FALSE(dialog->seriesIncludedInFits(1));
  // An index with no box reads as included.
  EXPECT_TRUE(dialog->seriesIncludedInFits(7)); // no such box
  EXPECT_DOUBLE_EQ(dialog->plotXMin(), 0.01);
  EXPECT_DOUBLE_EQ(dialog->plotXMax(), 3.0);
}

TEST_F(FigureOptions, LogScaleWithZeroMinimumStopsAfterTheHorizontalAxis) {
  chart.setAxisRange(Chart::Axis::X, 0.2, 0.8);
  chart.setAxisRange(Chart::Axis::Y, 1, 2);
  // Both log boxes are ticked and the y minimum is 0. The X log switch is applied before the zero
  // is refused. The Y switch, the ranges, the legend and the series tick are all left as they
  // were.
  check1(0)->setChecked(true);
  check1(1)->setChecked(true);
  check1(2)->setChecked(false);
  check2(0)->setChecked(false);
  text1(0)->setText("0.05");
  text1(1)->setText("0");
  ApplyFigureOptions(&chart);
  click(1);

  ASSERT_EQ(Messages::log().size(), 1);
  EXPECT_EQ(Messages::log().first(),
            "Negative or zero values are not allowed for logarithmic scale");
  EXPECT_TRUE(chart.axisLog(Chart::Axis::X)); // applied before the refusal
  EXPECT_FALSE(chart.axisLog(Chart::Axis::Y));
  EXPECT_DOUBLE_EQ(chart.axisMin(Chart::Axis::X), 0.2);
  EXPECT_DOUBLE_EQ(chart.axisMax(Chart::Axis::X), 0.8);
  EXPECT_DOUBLE_EQ(chart.axisMin(Chart::Axis::Y), 1.0);
  EXPECT_TRUE(chart.legendVisible());
  EXPECT_TRUE(chart.seriesVisible(0));
}

TEST_F(FigureOptions, BoundThatIsNotANumberIsRefusedAndTheDialogStays) {
  bool finished = false;
  // A decimal comma is not read as a number.
  text1(2)->setText("3,5");
  ApplyFigureOptions(&chart, [&] { finished = true; });
  click(1);
  ASSERT_EQ(Messages::log().size(), 1);
  EXPECT_EQ(Messages::log().first(), "The value of xmax is not a number.");
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(finished);

  Messages::clearLog();
  // The value overflows a double and is refused as too large, not as a non-number; the callback
  // still waits for a valid value.
  text1(2)->setText("-1e400");
  click(1);
  ASSERT_EQ(Messages::log().size(), 1);
  EXPECT_EQ(Messages::log().first(), "The value of xmax is too large.");
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(finished);

  text1(2)->setText("3.5");
  click(1);
  EXPECT_TRUE(finished);
  EXPECT_DOUBLE_EQ(chart.axisMax(Chart::Axis::X), 3.5);
}

TEST_F(FigureOptions, ClosingByTheFrameContinuesAndKeepsTheDialog) {
  bool finished = false;
  // Closing by the frame applies the settings as OK does, and the same dialog survives with its
  // text.
  text1(3)->setText("7");
  ApplyFigureOptions(&chart, [&] { finished = true; });
  dialog->close();
  QTest::qWait(1); // a deferred deletion would happen here
  EXPECT_TRUE(finished);
  EXPECT_DOUBLE_EQ(chart.axisMax(Chart::Axis::Y), 7.0);
  EXPECT_EQ(FrmOptionRate::instance(), dialog);
  EXPECT_EQ(text1(3)->text(), "7");
}

TEST_F(FigureOptions, DefaultsRestoresTheExtentOfTheLastPlotOfAnyWindow) {
  Sheet otherGrid;
  // Defaults takes its extent from the last PlotData call in any window. Here that is this other
  // grid, energies 0.02 to 0.9 and S 6 to 8, not the chart passed to ApplyFigureOptions.
  testing::fillDataGrid(otherGrid, {{"0.02", "8", "1", "Kim 2010"}, {"0.9", "6", "1", ""}});
  Chart otherChart;
  int otherCount = 0;
  PlotData(&otherGrid, &otherChart, otherCount, false);

  ApplyFigureOptions(&chart);
  // The 123 entries show that Defaults overwrites all four bounds.
  for (int i = 0; i < 4; ++i) text1(i)->setText("123");
  click(0);
  EXPECT_TRUE(dialog->isVisible()); // Defaults keeps the dialog open
  // The other window's data: energies 0.02 .. 0.9, S 6 .. 8.
  EXPECT_EQ(text1(0)->text(), "0.02");
  EXPECT_EQ(text1(1)->text(), "6");
  EXPECT_EQ(text1(2)->text(), "0.9");
  EXPECT_EQ(text1(3)->text(), "8");
  click(1);
  EXPECT_FALSE(dialog->isVisible());
}

} // namespace
} // namespace tarvena
