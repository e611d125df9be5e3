#include "chart_fixture.h"

#include "charts/chart.h"
#include "charts/export.h"
#include "charts/plotdata.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gif_lib.h>

namespace tarvena {
namespace {

using testing::ChartsFixture;

class Export : public ChartsFixture {
protected:
  void SetUp() override {
    ChartsFixture::SetUp();
    ASSERT_TRUE(dir.isValid());
    testing::fillDataGrid(grid, testing::threeReferences());
    int seriesCount = 0;
    PlotData(&grid, &chart, seriesCount, false);
    chart.setAxisLog(Chart::Axis::X, true);
    chart.setAxisLog(Chart::Axis::Y, true);
    chart.setAxisRange(Chart::Axis::X, 0.01, 10);
    chart.setAxisRange(Chart::Axis::Y, 0.1, 10);
  }
  QByteArray head(const QString &path, int n) const {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(n) : QByteArray();
  }

  QTemporaryDir dir;
  Sheet grid;
  Chart chart;
};

// Reads a GIF with giflib itself: screen size and the first image's size and palette.
struct GifInfo {
  bool read = false;
  int width = 0, height = 0, imageCount = 0, colors = 0;
};

GifInfo readGif(const QString &path) {
  GifInfo info;
  int error = 0;
  GifFileType *gif = DGifOpenFileName(QFile::encodeName(path).constData(), &error);
  if (!gif) return info;
  info.read = DGifSlurp(gif) == GIF_OK;
  info.width = gif->SWidth;
  info.height = gif->SHeight;
  info.imageCount = gif->ImageCount;
  info.colors = gif->SColorMap ? gif->SColorMap->ColorCount : 0;
  DGifCloseFile(gif, &error);
  return info;
}

TEST_F(Export, GifOfThreeReferencesWithLogAxes) {
  ASSERT_TRUE(chart.seriesHasErrorBars(0));
  const QString path = dir.filePath("figure.gif");
  ASSERT_TRUE(chart.exportPicture(path, 600, 800));
  const GifInfo gif = readGif(path);
  ASSERT_TRUE(gif.read);
  EXPECT_EQ(gif.width, 600);
  EXPECT_EQ(gif.height, 800);
  EXPECT_EQ(gif.imageCount, 1);
  EXPECT_EQ(gif.colors, 256);
  EXPECT_TRUE(head(path, 6).startsWith("GIF8"));
  // The picture is not blank: the series' colours survive quantisation.
  const QImage image(path);
  ASSERT_FALSE(image.isNull());
  QSet<QRgb> colors;
  for (int y = 0; y < image.height(); y += 4)
    for (int x = 0; x < image.width(); x += 4) colors.insert(image.pixel(x, y));
  EXPECT_GT(colors.size(), 2);
}

TEST_F(Export, FormatFollowsTheSuffix) {
  const struct {
    const char *name, *magic;
  } cases[] = {{"figure.png", "\x89PNG"}, {"figure.pdf", "%PDF"}, {"figure.GIF", "GIF8"}};
  for (const auto &c : cases) {
    const QString path = dir.filePath(c.name);
    ASSERT_TRUE(chart.exportPicture(path, 600, 800)) << c.name;
    EXPECT_GT(QFile(path).size(), 100) << c.name;
    EXPECT_TRUE(head(path, 4).startsWith(c.magic)) << c.name;
  }
  EXPECT_EQ(QImage(dir.filePath("figure.png")).size(), QSize(600, 800));
  if (!Chart::svgSupported()) return;
  const QString svg = dir.filePath("figure.svg");
  ASSERT_TRUE(chart.exportPicture(svg, 600, 800));
  EXPECT_TRUE(head(svg, 400).contains("<svg"));
}

TEST_F(Export, ExportFigureAsksForAFileAndReportsFailures) {
  const QString path = dir.filePath("chosen.gif");
  Messages::queueAnswer(path);
  ExportFigure(nullptr, &chart);
  EXPECT_EQ(readGif(path).width, 600);
  EXPECT_TRUE(Messages::log().isEmpty());

  Messages::queueAnswer("cancel");
  ExportFigure(nullptr, &chart);
  EXPECT_TRUE(Messages::log().isEmpty());
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);

  const QString unwritable = dir.filePath("missing/sub/figure.gif");
  Messages::queueAnswer(unwritable);
  ExportFigure(nullptr, &chart);
  ASSERT_EQ(Messages::log().size(), 1);
  EXPECT_TRUE(Messages::log().first().contains(unwritable));
  EXPECT_FALSE(QFile::exists(unwritable));
}

TEST_F(Export, PrintInHeadlessModeDoesNothing) {
  PrintChart(nullptr, &chart);
  for (QWidget *w : QApplication::topLevelWidgets())
    EXPECT_FALSE(w->inherits("QPrintDialog")) << "no print dialog in headless mode";
}

} // namespace
} // namespace tarvena
