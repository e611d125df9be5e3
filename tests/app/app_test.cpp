// The application shell: launcher choices, the window registry, quitting, the constants window
// and the headless driver.
#include "app/batch.h"
#include "app/ui/shellwindows.h"
#include "common/backgroundrun.h"
#include "common/messages.h"
#include "common/windows.h"
#include "reaction/reaction.h"
#include "reaction/ui/frmconstants.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMargins>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextStream>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

using namespace tarvena;

namespace {

// Each test starts headless with an empty message log, a fresh registry holding every window,
// default physical constants and the source tree's data folder. TearDown unloads everything and
// drops the data-folder override, so no window carries over into the next test.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Messages::setHeadless(true);
    Messages::clearLog();
    WindowRegistry::reset();
    RegisterAllWindows();
    physicalConstants() = PhysicalConstants{};
    qputenv("TARVENA_DATA_DIR", TARVENA_SOURCE_DIR "/data");
  }
  void TearDown() override {
    WindowRegistry::reset();
    qunsetenv("TARVENA_DATA_DIR");
  }
  // The launcher is loaded through the registry, so it is the same instance later looked up by
  // name.
  Demarrage *launcher() { return qobject_cast<Demarrage *>(WindowRegistry::load("Demarrage")); }
};

TEST_F(ShellTest, LauncherOffersSixChoicesWithTheirLabels) {
  Demarrage *d = launcher();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->windowTitle(), "Choose an application");
  // Choices are indexed 0 to 5 in the control names Label1(i) and Picture1(i), and their texts and
  // tooltips are compared exactly as the window sets them.
  const char *labels[6] = {"Connection to the KESTO server (its bundled copy works offline)",
                           "Rate calculation (Resonant and non resonant)",
                           "R-matrix calculation ",
                           "Potential calculation ",
                           "Tarvena Web site",
                           "Quit"};
  const char *tips[6] = {"Coonects to the KESTO server to download data",
                         "Performs rate calculation",
                         "Performs R-matrix calculations",
                         "Performs potential calculations",
                         "Conects to the Tarvena web site",
                         ""};
  for (int i = 0; i < 6; ++i) {
    auto *label = control<QLabel>(d, QString("Label1(%1)").arg(i));
    auto *picture = control<QToolButton>(d, QString("Picture1(%1)").arg(i));
    ASSERT_TRUE(label && picture) << "choice " << i;
    EXPECT_EQ(label->text(), labels[i]) << "choice " << i;
    EXPECT_EQ(picture->toolTip(), tips[i]) << "choice " << i;
  }
  // The Quit label carries a tooltip of its own, while its picture's tooltip is empty.
  EXPECT_EQ(control<QLabel>(d, "Label1(5)")->toolTip(), "Exits Tarvena");
}

TEST_F(ShellTest, ChoosingAWindowTwiceShowsTheSameWindowWithItsState) {
  Demarrage *d = launcher();
  d->show();
  // Choice 1 opens frmRate and hides the launcher.
  d->choose(1);
  QWidget *rate = WindowRegistry::loaded("frmRate");
  ASSERT_NE(rate, nullptr);
  EXPECT_TRUE(rate->isVisible());
  EXPECT_FALSE(d->isVisible()) << "the rate choice hides the launcher";
  // A dynamic property stands for state typed into the window; it survives hiding and choosing
  // again only if the registry hands back the same object rather than a new one.
  rate->setProperty("typedBefore", 42);
  rate->hide(); // "New application"
  WindowRegistry::showLauncher();
  d->choose(1);
  EXPECT_EQ(WindowRegistry::loaded("frmRate"), rate);
  EXPECT_EQ(rate->property("typedBefore").toInt(), 42);
  WindowRegistry::showLauncher();
  // Choice 0 opens frmMain while the launcher stays shown.
  d->choose(0);
  EXPECT_TRUE(WindowRegistry::loaded("frmMain")->isVisible());
  EXPECT_TRUE(d->isVisible()) << "the server choice leaves the launcher visible";
}

TEST_F(ShellTest, EveryChoiceRereadsTheListsAndStopsWhenOneIsBroken) {
  QTemporaryDir dir;
  // Only list_kesto is broken here, since list_ca88 is an intact copy, so the one message must
  // name list_kesto.
  ASSERT_TRUE(QFile::copy(TARVENA_SOURCE_DIR "/data/list_ca88", dir.filePath("list_ca88")));
  QFile kesto(dir.filePath("list_kesto"));
  ASSERT_TRUE(kesto.open(QIODevice::WriteOnly));
  kesto.write("c12(p,g)n13 1.944 0.007 54 1 12 6 1 1 1\n1 2 3\n"); // record cut short
  kesto.close();
  qputenv("TARVENA_DATA_DIR", dir.path().toLocal8Bit());
  Demarrage *d = launcher();
  // Both the rate choice (1) and Quit (5) reread the lists first, so each gets exactly one message
  // and is not carried out.
  for (int choice : {1, 5}) {
    Messages::clearLog();
    d->choose(choice);
    ASSERT_EQ(Messages::log().size(), 1) << "choice " << choice;
    EXPECT_TRUE(Messages::log()[0].contains(dir.filePath("list_kesto")))
        << Messages::log()[0].toStdString();
    EXPECT_EQ(WindowRegistry::loaded("frmRate"), nullptr) << "the choice is not carried out";
    EXPECT_NE(WindowRegistry::loaded("Demarrage"), nullptr) << "quit is not carried out either";
  }
  // With list_ca88 removed as well, the single message names it, which shows that list_ca88 is
  // read first and reading stops at the first broken list.
  QFile::remove(dir.filePath("list_ca88"));
  Messages::clearLog();
  d->choose(1);
  ASSERT_EQ(Messages::log().size(), 1);
  EXPECT_TRUE(Messages::log()[0].contains(dir.filePath("list_ca88")));
}

TEST_F(ShellTest, CloseAllWindowsUnloadsTheMostRecentFirst) {
  Demarrage *d = launcher();
  d->show();
  // The windows load in the order launcher, frmconstants, frmRmat (choice 2) and frmpot (choice
  // 3), and closeAllWindows must destroy them in the reverse of that order.
  WindowRegistry::load("frmconstants");
  d->choose(2);
  d->choose(3);
  QStringList unloaded;
  // The name is copied into the lambda when connecting, not read from the object while it is being
  // destroyed.
  for (QWidget *w : WindowRegistry::loadedWindows())
    QObject::connect(w, &QObject::destroyed,
                     [&unloaded, name = w->objectName()] { unloaded << name; });
  WindowRegistry::closeAllWindows();
  EXPECT_TRUE(WindowRegistry::loadedWindows().isEmpty());
  EXPECT_EQ(unloaded, (QStringList{"frmpot", "frmRmat", "frmconstants", "Demarrage"}));
}

TEST_F(ShellTest, ClosingTheLauncherByItsFrameEndsEverything) {
  Demarrage *d = launcher();
  d->show();
  d->choose(1);
  WindowRegistry::showLauncher();
  d->close();
  // Closing the launcher unloads the windows through deferred deletes, which run only once the
  // posted DeferredDelete events are sent.
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(WindowRegistry::loadedWindows().isEmpty());
}

TEST_F(ShellTest, ClosingAWorkWindowShowsTheLauncher) {
  Demarrage *d = launcher();
  d->show();
  d->choose(2);
  EXPECT_FALSE(d->isVisible());
  // Closing frmRmat by its frame brings the hidden launcher back.
  WindowRegistry::loaded("frmRmat")->close();
  EXPECT_TRUE(d->isVisible());
}

TEST_F(ShellTest, ConstantsWindowConfirmsOnlyNumbers) {
  auto *w = qobject_cast<FrmConstants *>(WindowRegistry::load("frmconstants"));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Physical constants");
  EXPECT_EQ(control<QLineEdit>(w, "Text1(2)")->text(), "197.327");
  // The labels name the quantities: 137.036 = hbar*c/e^2 = 1/alpha, 931.494 MeV = 1 u, and
  // 11.6049 = 1/k in 10^9 K per MeV (k = 8.617E-11 MeV/K).
  EXPECT_EQ(control<QLabel>(w, "Label2(0)")->text(), "hc/e2=");
  EXPECT_EQ(control<QLabel>(w, "Label1(1)")->text(), "Atomic mass unit");
  EXPECT_EQ(control<QLabel>(w, "Label3(3)")->text(), "GK/MeV");
  w->show();
  control<QLineEdit>(w, "Text1(2)")->setText("197.3");
  // Text1(4) holds text that is not a number, and one refused box blocks the whole confirmation:
  // one message, hbarC keeps its default and the window stays open.
  control<QLineEdit>(w, "Text1(4)")->setText("fast");
  control<QPushButton>(w, "Command1")->click();
  EXPECT_EQ(Messages::log().size(), 1);
  EXPECT_EQ(physicalConstants().hbarC, 197.327) << "nothing changes while a box is refused";
  EXPECT_TRUE(w->isVisible());
  // With every box holding a number, Command1 applies the edits and hides the window.
  control<QLineEdit>(w, "Text1(4)")->setText("2.99792458E+23");
  control<QPushButton>(w, "Command1")->click();
  EXPECT_EQ(physicalConstants().hbarC, 197.3);
  EXPECT_FALSE(w->isVisible());
  // Closed by its frame: unloaded, the constants in force stay; loaded again it shows defaults.
  w->show();
  control<QLineEdit>(w, "Text1(2)")->setText("100");
  w->close();
  // close() deletes the window later; sending the deferred deletes makes the unload visible before
  // the checks.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(WindowRegistry::loaded("frmconstants"), nullptr);
  EXPECT_EQ(physicalConstants().hbarC, 197.3);
  auto *again = WindowRegistry::load("frmconstants");
  // A fresh load shows the default values, not the constants in force.
  EXPECT_EQ(control<QLineEdit>(again, "Text1(2)")->text(), "197.327");
}

TEST_F(ShellTest, HelpWindowIsTitledOnceAndNamesThePage) {
  auto *help = qobject_cast<FrmHelp *>(WindowRegistry::load("frmHelp"));
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->windowTitle(), "Tarvena help");
  // Choosing a page appends that page's name to the base title once.
  help->browser()->setSource(QUrl("rate.html"));
  EXPECT_EQ(help->windowTitle(), "Tarvena help - The rate window");
}

TEST(WindowPlacement, CentredOnTheAnchorAndKeptOnScreen) {
  const QRect screen(0, 0, 1000, 800);
  struct Case {
    const char *what;
    QSize size;
    QRect anchor;
    QPoint expected; // worked by hand: anchor centre minus half the size, then clamped
  } cases[] = {
      {"centred on the screen", {400, 200}, screen, {300, 300}},
      {"centred on a window", {200, 100}, {100, 100, 400, 300}, {200, 200}},
      {"pushed back from the right and bottom edges", {300, 300}, {800, 650, 200, 150}, {700, 500}},
      {"pushed back from the left and top edges", {300, 300}, {0, 0, 100, 100}, {0, 0}},
      {"larger than the screen: top-left corner on screen", {1200, 900}, screen, {0, 0}},
  };
  // Trace of the third case: the anchor's centre, 900 by 725, less half of 300 x 300 gives 750,
  // 575, beyond the 700, 500 that such a window may reach on a 1000 x 800 screen, so it is clamped
  // there.
  for (const auto &c : cases) {
    const QPoint got = CentredPosition(c.size, c.anchor, screen);
    EXPECT_EQ(got, c.expected) << c.what << ": got " << got.x() << "," << got.y();
  }
}

// Cases worked by hand: the client area shrinks to what the screen leaves beside the frame, and
// the frame's top-left corner is pulled back so that the whole frame lies on the screen.
TEST(WindowPlacement, WindowsAreFittedIntoTheAvailableScreen) {
  const QRect screen(0, 0, 1280, 800);
  struct Case {
    const char *what;
    QRect geometry;
    QMargins frame;
    QSize minimum;
    QRect area, expected;
  } cases[] = {
      {"1440 x 820 on 1280 x 800: 1280 - 8 = 1272 wide, 800 - 34 = 766 high",
       {4, 30, 1440, 820},
       {4, 30, 4, 4},
       {0, 0},
       screen,
       {4, 30, 1272, 766}},
      {"fits, but sticks out at the bottom right: moved to 1280 - 600, 800 - 400",
       {1000, 700, 600, 400},
       {},
       {0, 0},
       screen,
       {680, 400, 600, 400}},
      {"cannot shrink below its minimum: as small as it may be, top-left on screen",
       {0, 0, 1440, 820},
       {},
       {1300, 500},
       screen,
       {0, 0, 1300, 800}},
      {"a panel takes the top 40 pixels",
       {100, 10, 800, 600},
       {},
       {0, 0},
       {0, 40, 1280, 760},
       {100, 40, 800, 600}},
      {"already inside: unchanged",
       {50, 60, 700, 500},
       {2, 20, 2, 2},
       {0, 0},
       screen,
       {50, 60, 700, 500}},
  };
  // Trace of the panel case: the area begins at y 40, so the top edge is pulled from 10 down to
  // 40, and the 600 pixels of height still end within 800.
  for (const auto &c : cases) {
    const QRect got = FittedGeometry(c.geometry, c.frame, c.minimum, c.area);
    EXPECT_EQ(got, c.expected) << c.what << ": got " << got.x() << "," << got.y() << " "
                               << got.width() << "x" << got.height();
  }
}

// The work windows opened on a 1280 x 800 screen (the offscreen platform configured with one):
// each fits. The R-matrix window alone asks for 1440 x 820.
TEST(WindowPlacement, EveryWorkWindowOpensWithinA1280By800Screen) {
  // The offscreen platform reads its one screen from this JSON file, and each window runs in its
  // own batch process so that the screen applies from the start.
  QTemporaryDir dir;
  QFile config(dir.filePath("screen.json"));
  ASSERT_TRUE(config.open(QIODevice::WriteOnly));
  config.write(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 1280, "height": 800,
                   "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
  config.close();
  for (const char *window : {"frmRmat", "frmpot", "frmRate", "frmMain", "Demarrage"}) {
    const QString picture = dir.filePath(QString(window) + ".png");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName());
    env.insert("TARVENA_DATA_DIR", TARVENA_SOURCE_DIR "/data");
    p.setProcessEnvironment(env);
    // The screenshot's size is what is checked against the 1280 x 800 screen.
    p.start(TARVENA_BATCH, {"--window", window, "--screenshot", picture});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << window << ": " << p.readAllStandardError().toStdString();
    const QImage shot(picture);
    ASSERT_FALSE(shot.isNull()) << window;
    EXPECT_LE(shot.width(), 1280) << window;
    EXPECT_LE(shot.height(), 800) << window;
  }
}

TEST_F(ShellTest, LauncherAndHelpOpenCentred) {
  Demarrage *d = launcher();
  d->show();
  QCoreApplication::processEvents();
  const QRect area = d->screen()->availableGeometry();
  // Two pixels of rounding are allowed between the frame's centre and the centre of the available
  // area.
  EXPECT_LE((d->frameGeometry().center() - area.center()).manhattanLength(), 2);
  QWidget *help = WindowRegistry::load("frmHelp");
  help->show();
  QCoreApplication::processEvents();
  EXPECT_TRUE(area.contains(help->frameGeometry())) << "help window kept on screen";
  // The help window is centred on the launcher's frame, not on the screen, by the same function
  // tested above.
  const QPoint expected = CentredPosition(help->frameGeometry().size(), d->frameGeometry(), area);
  EXPECT_EQ(help->frameGeometry().topLeft(), expected);
}

TEST_F(ShellTest, AboutBoxShowsTheVersion) {
  QWidget *about = WindowRegistry::load("frmAbout");
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(control<QLabel>(about, "lblTitle")->text(), "Tarvena for Windows");
  EXPECT_EQ(control<QLabel>(about, "lblVersion")->text(), "Version 1.0.10");
}

// The headless driver, run as a separate program as a user would.
struct BatchRun {
  // The exit code of the batch program: 0, 1 or 2 in the tests below.
  int status;
  QString out, err;
};
// Runs the built batch program with the given steps, waiting up to 60 seconds, and collects its
// status and both outputs as UTF-8.
BatchRun runBatch(const QStringList &args) {
  QProcess p;
  p.start(TARVENA_BATCH, args);
  p.waitForFinished(60000);
  return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
          QString::fromUtf8(p.readAllStandardError())};
}

TEST(BatchDriverTest, PrintsControlsAndReportsBadSteps) {
  // The steps open a window and then print one control's text on standard output.
  auto r = runBatch({"--window", "frmconstants", "--print", "Text1(3)"});
  EXPECT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, "11.6049\n");
  // The underscore form of a control name is accepted as well.
  r = runBatch({"--window", "frmconstants", "--print", "Text1_1"});
  EXPECT_EQ(r.out, "931.49386\n");
  struct Bad {
    QStringList args;
    const char *says;
  } bad[] = {
      {{"--window", "frmNothing"}, "unknown window"},
      {{"--window", "frmconstants", "--print", "Text7(0)"}, "unknown control"},
      {{"--window", "frmconstants", "--set", "Text1(0)"}, "malformed"},
      {{"--window"}, "needs a value"},
      {{"frmconstants"}, "malformed"},
      {{"--window", "frmconstants", "--frobnicate", "x"}, "unknown step"},
      {{"--frobnicate"}, "unknown step '--frobnicate'"},
      {{"--window", "frmconstants", "--lsit"}, "unknown step '--lsit'"},
  };
  // Every malformed or unknown step ends the run with status 2 and an explanation on standard
  // error.
  for (const auto &b : bad) {
    r = runBatch(b.args);
    EXPECT_EQ(r.status, 2) << b.args.join(' ').toStdString();
    EXPECT_TRUE(r.err.contains(b.says)) << r.err.toStdString();
  }
}

TEST(BatchDriverTest, ListsTheWindowsThenTheControlsOfOne) {
  auto r = runBatch({"--list"});
  EXPECT_EQ(r.status, 0) << r.err.toStdString();
  // Each line of the window list is a name, a tab and a description.
  const QStringList windows = r.out.split('\n', Qt::SkipEmptyParts);
  for (const char *line : {"Demarrage\tthe launcher", "frmRate\tthe rate calculation",
                           "frmconstants\tthe physical constants", "frmHelp\tthe help pages"})
    EXPECT_TRUE(windows.contains(line)) << line << " in " << r.out.toStdString();
  r = runBatch({"--window", "frmconstants", "--list"});
  EXPECT_EQ(r.status, 0) << r.err.toStdString();
  const QStringList controls = r.out.split('\n', Qt::SkipEmptyParts);
  for (const char *line : {"Text1(0)\ttext box", "Text1(5)\ttext box", "Command1\tbutton"})
    EXPECT_TRUE(controls.contains(line)) << line << " in " << r.out.toStdString();
  // Every listed control can be named in a step.
  for (const QString &line : controls) {
    // The name is the part before the tab, and printing it must not be refused as an unknown
    // control.
    const QString name = line.section('\t', 0, 0);
    const auto printed = runBatch({"--window", "frmconstants", "--print", name});
    EXPECT_FALSE(printed.err.contains("unknown control")) << name.toStdString();
  }
}

TEST(BatchDriverTest, PlatformNoiseStaysOffStandardError) {
  QTemporaryDir dir;
  const QString picture = dir.filePath("launcher.png");
  const auto r = runBatch({"--window", "Demarrage", "--screenshot", picture});
  EXPECT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_TRUE(QFile::exists(picture));
  // Standard error must stay empty, so any platform warning fails this check.
  EXPECT_FALSE(r.err.contains("This plugin does not support")) << r.err.toStdString();
  EXPECT_EQ(r.err, "") << r.err.toStdString();
}

// An answer belongs to the next step that acts on a window, and only a dialog of its kind takes
// it. The path given for a step refused before any dialog (a rate without a chosen fit) is not
// kept for the Save As that follows: nothing is written and the run ends with status 1 naming it.
TEST(BatchDriverTest, AnAnswerIsTakenOnlyByItsStepAndItsKindOfDialog) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString picture = dir.filePath("contrib_chart.png");
  // Command4(0) is refused by a message before any dialog opens, so its queued path is reported
  // unused, the following Save As gets no answer and writes nothing, and the unused answer makes
  // the status 1.
  auto r = runBatch({"--window", "frmRate", "--answer", picture, "--click", "Command4(0)",
                     "--click", "mnuFileSaveAs"});
  EXPECT_EQ(r.status, 1) << r.err.toStdString();
  EXPECT_FALSE(QFile::exists(picture));
  EXPECT_TRUE(r.err.contains("message: ")) << "the rate was refused: " << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("answers left unused: '" + picture +
                             "' (given for --click Command4(0))"))
      << r.err.toStdString();

  // A "yes" queued before a path is no file name: the save dialog takes the path, the question
  // never asked leaves "yes" unused.
  const QString document = dir.filePath("saved.ttp");
  r = runBatch({"--window", "frmRate", "--answer", "yes", "--answer", document, "--click",
                "mnuFileSaveAs"});
  EXPECT_EQ(r.status, 1) << r.err.toStdString();
  EXPECT_TRUE(QFile::exists(document));
  EXPECT_TRUE(r.err.contains("answers left unused: 'yes' (given for --click mnuFileSaveAs)"))
      << r.err.toStdString();

  // Every answer used, or one given after the last step.
  r = runBatch({"--window", "frmRate", "--answer", dir.filePath("again.ttp"), "--click",
                "mnuFileSaveAs"});
  EXPECT_EQ(r.status, 0) << r.err.toStdString();
  // An answer after the final step is never used, which also gives status 1.
  r = runBatch({"--window", "frmRate", "--print", "Text2(0)", "--answer", "no"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.contains("'no' (given after the last step)")) << r.err.toStdString();
}

TEST(BatchDriverTest, MessagesGoToStandardError) {
  // Text1(0) is set to empty; the refusal appears on standard error after "message: " and leaves
  // the status 0.
  const auto r =
      runBatch({"--window", "frmconstants", "--set", "Text1(0)=", "--click", "Command1"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.err.contains(
      "message: The value of \"Inverse fine structure constant\" () must be a positive number."))
      << r.err.toStdString();
}

} // namespace

namespace {

// A calculation ending in the general fault makes the run's status 1 (the steps all ran, the
// result cannot be used); any other message leaves it 0.
TEST(BatchDriverTest, AFaultOfACalculationGivesStatusOne) {
  Messages::setHeadless(true);
  WindowRegistry::reset();
  for (const auto &[name, text] :
       {std::pair{"frmFaulty", kGeneralFault}, std::pair{"frmNotice", "No bound state"}}) {
    // Each throwaway window has a button that shows its text as a critical message: kGeneralFault
    // in frmFaulty and an ordinary notice in frmNotice.
    WindowRegistry::registerWindow(name, [text = QString::fromUtf8(text)] {
      auto *w = new QWidget;
      auto *button = new QPushButton("Compute", w);
      button->setObjectName("Command1");
      QObject::connect(button, &QPushButton::clicked,
                       [text] { Messages::show(text, MessageKind::Critical); });
      return w;
    });
  }
  QString printed;
  QTextStream out(&printed);
  // Only the general fault raises the status, so the notice run ends with 0.
  EXPECT_EQ(BatchDriver(out).run({"--window", "frmNotice", "--click", "Command1"}), 0);
  EXPECT_EQ(BatchDriver(out).run({"--window", "frmFaulty", "--click", "Command1"}), 1);
  // A later run starts clean.
  EXPECT_EQ(BatchDriver(out).run({"--window", "frmNotice", "--click", "Command1"}), 0);
  // An unknown control is a bad step and gives status 2 whatever window it names.
  EXPECT_EQ(BatchDriver(out).run({"--window", "frmFaulty", "--print", "Command9"}), 2);
  WindowRegistry::reset();
}

} // namespace

namespace {

// An exception leaving the work of a background run (memory exhausted) does not end the
// program: the window shows the general message and the run ends without a result.
TEST(BackgroundRunTest, AnExceptionInTheWorkBecomesTheGeneralMessage) {
  Messages::setHeadless(true);
  Messages::clearLog();
  // A plain widget serves as the owner of the run.
  QWidget window;
  bool delivered = false;
  // The work throws std::bad_alloc; start still returns true because the run did begin.
  ASSERT_TRUE(BackgroundRun::start<int>(
      &window, {}, [](const RunContext &) -> int { throw std::bad_alloc(); },
      [&delivered](int &&) { delivered = true; }));
  // waitAll lets the run end and its outcome be handled before the checks.
  BackgroundRun::waitAll();
  EXPECT_FALSE(delivered);
  // After the exception the window is free again for a new run.
  EXPECT_FALSE(BackgroundRun::busy(&window));
  // The log holds exactly the general fault message and nothing else.
  EXPECT_EQ(Messages::log(), QStringList{kGeneralFault});
}

} // namespace
