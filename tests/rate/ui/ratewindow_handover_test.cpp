// A curve handed to the rate calculation by the R-matrix or potential window: it becomes a new,
// untitled rate document that never writes over the source's file, it asks before unsaved rate
// work goes, and the rate is computed from the handed curve itself.
#include "charts/chart.h"
#include "charts/sheet.h"
#include "common/backgroundrun.h"
#include "common/format.h"
#include "common/handover.h"
#include "common/messages.h"
#include "common/windows.h"
#include "documents/documentio.h"
#include "rate/ui/frmrate.h"
#include "rate/ui/ratechart.h"
#include "support/headless_windows.h"
#include "support/reference_table.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tarvena;

namespace {

QString example(const QString &name) {
  return QString(TARVENA_SOURCE_DIR) + "/data/examples/" + name;
}

QByteArray readBytes(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A flat S-factor curve of p + 14N, as an R-matrix window would hand it.
HandedCurve flatCurve(int points = 600) {
  HandedCurve curve;
  for (int k = 0; k < points; ++k) {
    curve.energy.push_back(0.001 + 5.0 * k / (points - 1));
    curve.sfactor.push_back(2e-3);
  }
  curve.reaction = {"1", "1", "14", "7", "1", "2"};
  curve.source = "R-matrix";
  return curve;
}

class RateHandoverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tarvena::testing::startHeadlessWindows();
    registerRateWindow(); // installs the rate calculation's receiver
    ASSERT_TRUE(dir.isValid());
  }
  void TearDown() override {
    setRateCurveReceiver({});
    WindowRegistry::reset();
  }
  FrmRate *window() const { return qobject_cast<FrmRate *>(WindowRegistry::loaded("frmRate")); }
  template <class T>
  T *ctl(const QString &name) const {
    T *c = control<T>(window(), name);
    EXPECT_NE(c, nullptr) << name.toStdString();
    return c;
  }
  Sheet *sheet(const QString &name) const { return ctl<Sheet>(name); }
  void openDocument(const QString &path) {
    WindowRegistry::load("frmRate");
    Messages::queueAnswer(path);
    ctl<QAction>("mnuFileOpen")->trigger();
  }
  QTemporaryDir dir;
};

const QString kTitle = "Tarvena 1.0 - Rate Calculation - ";

// The user's steps: open the shipped 14N(p,g) document (its "Fit 2" chosen, its rates on screen),
// compute a rate from the R-matrix window, then Ctrl+S.
TEST_F(RateHandoverTest, AHandedCurveIsANewUntitledDocumentThatNeverWritesOverTheSource) {
  const QString document = dir.filePath("n14pg_rate.ttp");
  ASSERT_TRUE(QFile::copy(example("n14pg_rate.ttp"), document));
  openDocument(document);
  ASSERT_EQ(window()->windowTitle(), kTitle + document);
  ASSERT_EQ(ctl<QComboBox>("Combo1")->currentText(), "Fit 2");
  ASSERT_GT(sheet("Spreadsheet3")->usedRows(), 1);

  // The R-matrix window's own document, whose name the rate window once took over.
  const QString source = dir.filePath("c12pg.trm");
  {
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("an R-matrix document\n");
  }
  const QByteArray sourceBytes = readBytes(source), documentBytes = readBytes(document);

  Messages::clearLog();
  const HandedCurve curve = flatCurve();
  ASSERT_TRUE(handCurveToRate(curve));
  EXPECT_TRUE(Messages::questionLog().isEmpty()) << "the opened document had no unsaved change";
  EXPECT_EQ(window()->windowTitle(), kTitle + "document1.ttp");
  // The curve's record holds the mass numbers 1 and 14: a second notice says what they do.
  ASSERT_EQ(Messages::log().size(), 2);
  EXPECT_EQ(Messages::log().front(), "600 points of the R-matrix S-factor, 0.001–5.001 MeV, "
                                     "loaded; rate by linear interpolation");
  EXPECT_TRUE(Messages::log().back().startsWith(
      "mass numbers in place of atomic masses: the rate is 8.6 % too high at T9 = 0.1"))
      << Messages::log().back().toStdString();
  EXPECT_TRUE(ctl<QLabel>("Panel1")->text().contains("rate by linear interpolation"));

  // Every point is the data, with the source as the series' name; the record is the curve's.
  const Sheet *data = sheet("Spreadsheet1(0)");
  EXPECT_EQ(data->usedRows(), 601);
  EXPECT_DOUBLE_EQ(data->value(601, 1), 5.001);
  EXPECT_EQ(data->text(2, 4), "R-matrix");
  // The handed numbers keep their digits and their columns show them whole, not cut to "0...".
  for (const int column : {1, 2})
    for (const int row : {3, 300, 601})
      EXPECT_GE(data->columnWidth(column - 1),
                data->fontMetrics().horizontalAdvance(data->text(row, column)))
          << data->text(row, column).toStdString();
  EXPECT_EQ(ctl<Chart>("ChartSpace1")->seriesName(0), "R-matrix");
  EXPECT_EQ(ctl<QLineEdit>("Text2(5)")->text(), "2");
  // The handed curve is chosen; the fits, results and formulas of the old data are gone.
  EXPECT_EQ(ctl<QComboBox>("Combo1")->currentIndex(), 0);
  EXPECT_EQ(ctl<QComboBox>("Combo1")->count(), 1);
  EXPECT_EQ(window()->fits().count(), 0);
  EXPECT_TRUE(sheet("Spreadsheet3")->text(2, 1).isEmpty());
  EXPECT_EQ(ctl<QTextEdit>("RichTextBox2")->toPlainText(), kNoRateFitText);
  EXPECT_TRUE(ctl<QTextEdit>("RichTextBox1")->toPlainText().isEmpty());

  // Ctrl+S asks for a name and writes there; neither the source nor the opened file is touched.
  const QString saved = dir.filePath("handed.ttp");
  Messages::queueAnswer(saved);
  ctl<QAction>("mnuFileSave")->trigger();
  EXPECT_FALSE(Messages::hasAnswer()) << "Save asked for a name";
  EXPECT_TRUE(QFile::exists(saved));
  EXPECT_EQ(readBytes(source), sourceBytes);
  EXPECT_EQ(readBytes(document), documentBytes);
  EXPECT_EQ(window()->windowTitle(), kTitle + saved);
}

// The non-resonant rate integrates the handed curve, not the fit the document had chosen: the
// flat S-factor of 2E-3 MeV b gives the rates of tests/data/rate/physics_constant_s.txt (mpmath
// quad of the rate integral over 0 ... infinity; the program integrates +-3 Gamow widths, which
// differs by less than 1E-4 at these temperatures).
TEST_F(RateHandoverTest, TheRateIsComputedFromTheHandedCurve) {
  openDocument(example("n14pg_rate.ttp"));
  ASSERT_EQ(ctl<QComboBox>("Combo1")->currentText(), "Fit 2");
  ASSERT_TRUE(handCurveToRate(flatCurve()));
  ctl<QPushButton>("Command4(0)")->click();
  BackgroundRun::waitAll();
  const Sheet *results = sheet("Spreadsheet3");
  const int rate = FindRateColumns(*results).rate;
  ASSERT_GT(rate, 0);
  int checked = 0;
  for (const auto &row : tarvena::testing::ReadTable("rate/physics_constant_s.txt")) {
    const double T9 = std::stod(row.fields[0]), want = std::stod(row.fields[1]);
    for (int r = 2; r <= results->usedRows(); ++r) {
      if (std::fabs(results->preciseValue(r, 1) - T9) > 1e-12) continue;
      EXPECT_NEAR(results->preciseValue(r, rate), want, 1e-3 * want) << "T9 = " << T9;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 6);
  // At T9 = 10 the Gamow window (E0 = 2.0 MeV, Delta = 3.0 MeV) reaches past the curve's 5 MeV:
  // the row is marked; at T9 = 1 it lies within the curve.
  EXPECT_EQ(results->fontColor(61, 1), 255);
  EXPECT_EQ(results->fontColor(61, rate), 255);
  EXPECT_EQ(results->fontColor(46, 1), 0);
}

// Unsaved rate work is offered for saving before a handed curve replaces it; Cancel keeps it and
// the hand-over reports that the curve was not taken.
TEST_F(RateHandoverTest, UnsavedRateWorkIsOfferedForSavingFirst) {
  WindowRegistry::load("frmRate");
  ctl<QLineEdit>("Text2(0)")->setText("4");
  ASSERT_TRUE(window()->isModified());

  Messages::queueAnswer("cancel");
  EXPECT_FALSE(handCurveToRate(flatCurve()));
  EXPECT_EQ(Messages::questionLog(), QStringList{"Save changes?"});
  EXPECT_EQ(ctl<QLineEdit>("Text2(0)")->text(), "4");
  EXPECT_TRUE(sheet("Spreadsheet1(0)")->text(2, 1).isEmpty());

  const QString saved = dir.filePath("work.ttp");
  Messages::queueAnswer("yes");
  Messages::queueAnswer(saved);
  EXPECT_TRUE(handCurveToRate(flatCurve()));
  EXPECT_TRUE(QFile::exists(saved));
  EXPECT_EQ(ctl<QLineEdit>("Text2(0)")->text(), "1");
  EXPECT_FALSE(window()->isModified());
}

// An empty curve, one of unequal lengths, or one holding a non-finite number is refused with a
// message and changes nothing.
TEST_F(RateHandoverTest, AnEmptyOrNonFiniteCurveIsRefused) {
  WindowRegistry::load("frmRate");
  ctl<QLineEdit>("Text2(0)")->setText("4");
  HandedCurve empty = flatCurve(0);
  HandedCurve uneven = flatCurve(3);
  uneven.sfactor.pop_back();
  HandedCurve infinite = flatCurve(3);
  infinite.sfactor[1] = std::numeric_limits<double>::infinity();
  HandedCurve nan = flatCurve(3);
  nan.energy[2] = std::numeric_limits<double>::quiet_NaN();
  for (const HandedCurve *curve : {&empty, &uneven, &infinite, &nan}) {
    Messages::clearLog();
    EXPECT_FALSE(handCurveToRate(*curve));
    ASSERT_EQ(Messages::log().size(), 1);
    EXPECT_TRUE(Messages::log().front().endsWith("nothing was loaded."))
        << Messages::log().front().toStdString();
    EXPECT_TRUE(Messages::questionLog().isEmpty());
    EXPECT_EQ(ctl<QLineEdit>("Text2(0)")->text(), "4");
  }
}

// A curve longer than a rate document holds is thinned at the hand-over, which says so, and the
// work on it can be saved: 25 000 points become one in two with the last (12 501), the ends kept.
TEST_F(RateHandoverTest, ACurveLongerThanADocumentHoldsIsThinnedAtTheHandOver) {
  WindowRegistry::load("frmRate");
  Messages::clearLog();
  const HandedCurve curve = flatCurve(25000);
  ASSERT_TRUE(handCurveToRate(curve));
  // The thinning first; the notice of the record's mass numbers may follow it.
  ASSERT_GE(Messages::log().size(), 1);
  EXPECT_TRUE(Messages::log().front().startsWith(
      "The curve of 25000 points is more than the 19999 a rate document holds: one point in 2 "
      "was taken, with the last, 12501 points in all."))
      << Messages::log().front().toStdString();
  const Sheet *data = sheet("Spreadsheet1(0)");
  EXPECT_EQ(data->usedRows(), 12502);
  EXPECT_DOUBLE_EQ(data->value(2, 1), curve.energy.front());
  EXPECT_DOUBLE_EQ(data->value(12502, 1), curve.energy.back());

  Messages::clearLog();
  const QString saved = dir.filePath("long.ttp");
  Messages::queueAnswer(saved);
  ctl<QAction>("mnuFileSave")->trigger();
  EXPECT_TRUE(QFile::exists(saved));
  EXPECT_TRUE(Messages::log().isEmpty()) << Messages::log().join("\n").toStdString();

  // At the limit nothing is thinned.
  const HandedCurve limit = flatCurve(static_cast<int>(kMaxHandedPoints));
  EXPECT_TRUE(ThinHandedCurve(limit).thinned.isEmpty());
  EXPECT_EQ(ThinHandedCurve(limit).energy.size(), kMaxHandedPoints);
  // One point more: every other point and the last; the count stays within the limit.
  const HandedCurve over = ThinHandedCurve(flatCurve(static_cast<int>(kMaxHandedPoints) + 1));
  EXPECT_EQ(over.energy.size(), 10001u);
  EXPECT_LE(over.energy.size(), kMaxHandedPoints);
}

} // namespace
