/*
 * Tests picture export of a chart plotted from the three-reference grid. exportPicture picks GIF,
 * PNG, PDF or, where supported, SVG from the file suffix. ExportFigure takes its path from the
 * headless answer queue and reports failures to the message log. Each test gets a fresh temporary
 * directory, grid and chart with both axes logarithmic. Results are checked by reading the files
 * back: leading bytes through head, GIF structure through giflib, modes through stat, and the log
 * for the messages.
 */
#include "charts/export.h"

#include "chart_fixture.h"
#include "charts/chart.h"
#include "charts/plotdata.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <csignal>
#include <cstring>
#include <gif_lib.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace tarvena {
namespace {

using testing::ChartsFixture;

class Export : public ChartsFixture {
 protected:
  // The base SetUp runs first so the log and queued answers are empty before plotting; the ASSERT
  // ends the test early if no temporary directory could be made.
  void SetUp() override {
    ChartsFixture::SetUp();
    ASSERT_TRUE(dir.isValid());
    testing::fillDataGrid(grid, testing::threeReferences());
    int seriesCount = 0;
    PlotData(&grid, &chart, seriesCount, false);
    chart.setAxisLog(Chart::Axis::X, true);
    chart.setAxisLog(Chart::Axis::Y, true);
    // The ranges hold all the data: energies 0.05 to 2.5 and S 0.21 to 3.9, as counted in
    // threeReferences.
    chart.setAxisRange(Chart::Axis::X, 0.01, 10);
    chart.setAxisRange(Chart::Axis::Y, 0.1, 10);
  }
  // Returns an empty array when the file cannot be opened, so a missing file fails the startsWith
  // checks instead of reading garbage.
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

// read is false when the file opens but DGifSlurp fails; the sizes then come from the screen
// header alone. When opening fails, every field keeps its zero default.
GifInfo readGif(const QString &path) {
  GifInfo info;
  int error = 0;
  GifFileType *gif = DGifOpenFileName(QFile::encodeName(path).constData(), &error);
  if (!gif) return info;
  info.read = DGifSlurp(gif) == GIF_OK;
  info.width = gif->SWidth;
  info.height = gif->SHeight;
  info.imageCount = gif->ImageCount;
  // A GIF without a global colour map reports 0 colours.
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
  // Every fourth pixel in each direction is sampled; more than two distinct colours means more
  // than a background and one ink were drawn.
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
  // The queued answer stands in for the file dialog; ExportFigure chooses the size itself, and the
  // GIF comes out 600 wide.
  Messages::queueAnswer(path);
  ExportFigure(nullptr, &chart);
  EXPECT_EQ(readGif(path).width, 600);
  EXPECT_TRUE(Messages::log().isEmpty());

  // A cancelled choice writes nothing and logs nothing, so chosen.gif stays the only file.
  Messages::queueAnswer("cancel");
  ExportFigure(nullptr, &chart);
  EXPECT_TRUE(Messages::log().isEmpty());
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);

  // The parent directories do not exist: one message names the path and no file appears.
  const QString unwritable = dir.filePath("missing/sub/figure.gif");
  Messages::queueAnswer(unwritable);
  ExportFigure(nullptr, &chart);
  ASSERT_EQ(Messages::log().size(), 1);
  EXPECT_TRUE(Messages::log().first().contains(unwritable));
  EXPECT_FALSE(QFile::exists(unwritable));
}

TEST_F(Export, UnknownSuffixRefusedAndNoSuffixMeansGif) {
  // The .jpg suffix is refused both ways: ExportFigure logs a message naming the file, and
  // exportPicture returns false with a reason naming the suffix.
  const QString jpeg = dir.filePath("chart.jpg");
  Messages::queueAnswer(jpeg);
  ExportFigure(nullptr, &chart);
  ASSERT_EQ(Messages::log().size(), 1);
  EXPECT_TRUE(Messages::log().first().contains("chart.jpg"));
  EXPECT_FALSE(QFile::exists(jpeg));
  QString reason;
  EXPECT_FALSE(chart.exportPicture(jpeg, 600, 800, &reason));
  EXPECT_TRUE(reason.contains(".jpg")) << reason.toStdString();
  EXPECT_FALSE(QFile::exists(jpeg));

  Messages::clearLog();
  // A path without a suffix is written as a GIF with .gif appended.
  Messages::queueAnswer(dir.filePath("chart"));
  ExportFigure(nullptr, &chart);
  EXPECT_TRUE(Messages::log().isEmpty());
  EXPECT_TRUE(head(dir.filePath("chart.gif"), 4).startsWith("GIF8"));
}

TEST_F(Export, FilesGetTheUsualPermissions) {
  // A fixed umask makes the expected mode 0644 independent of the environment.
  const mode_t previous = ::umask(022);
  for (const char *name : {"figure.gif", "figure.png", "figure.pdf"}) {
    const QString path = dir.filePath(name);
    ASSERT_TRUE(chart.exportPicture(path, 600, 800)) << name;
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u) << name; // 0666 less the umask 022
  }
  ::umask(previous);
}

// A write that fails midway (here a file-size limit of 2 KB, as a full disk would) leaves the
// previous file as it was and reports the system's reason.
TEST_F(Export, FailedWriteKeepsThePreviousFile) {
  const QString path = dir.filePath("figure.png");
  {
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("previous figure");
  }
  // The limit of 2048 bytes makes the PNG write fail partway. SIGXFSZ is ignored so the write
  // fails with EFBIG instead of ending the process. Both are restored right after ExportFigure,
  // before any assertion.
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 2048;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  Messages::queueAnswer(path);
  ExportFigure(nullptr, &chart);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);

  ASSERT_EQ(Messages::log().size(), 1);
  const QString message = Messages::log().first();
  EXPECT_TRUE(message.contains(path)) << message.toStdString();
  EXPECT_TRUE(message.contains(QString::fromLocal8Bit(std::strerror(EFBIG))))
      << message.toStdString();
  EXPECT_EQ(head(path, 100), QByteArray("previous figure"));
  // The failed export leaves no second file beside the old one.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"figure.png"})); // no leftovers
}

TEST_F(Export, PrintInHeadlessModeDoesNothing) {
  PrintChart(nullptr, &chart);
  for (QWidget *w : QApplication::topLevelWidgets())
    EXPECT_FALSE(w->inherits("QPrintDialog")) << "no print dialog in headless mode";
}

} // namespace
} // namespace tarvena
