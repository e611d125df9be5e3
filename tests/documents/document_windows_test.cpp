// The windows and the document library agree: a value changed in a document read without a
// window is what the window shows after opening it, the window saves the very bytes the library
// writes, and a window whose controls differ from the layout of its documents refuses to save or
// open one.
#include "common/messages.h"
#include "common/windows.h"
#include "documents/document_reader.h"
#include "documents/document_writer.h"
#include "documents/documentio.h"
#include "potential/ui/frmpot.h"
#include "rate/ui/frmrate.h"
#include "rmatrix/ui/frmrmat.h"
#include "rmatrix/ui/frmrmatdata.h"
#include "test_window.h"

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tarvena {
namespace {

QByteArray readBytes(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class DocumentWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Messages::setHeadless(true);
    Messages::clearLog();
    ASSERT_TRUE(dir.isValid());
  }
  QTemporaryDir dir;
};

struct WindowCase {
  DocumentType type;
  const char *example;
  const char *window, *box, *value;
  std::function<std::unique_ptr<QWidget>()> make;
  bool companion;
};

TEST_F(DocumentWindowsTest, ABoxChangedInTheDocumentOpensInTheWindow) {
  const WindowCase cases[] = {
      {DocumentType::Rate, "n14pg_rate.ttp", "frmRate", "Text3_1", "0.07",
       [] { return std::make_unique<FrmRate>(); }, false},
      {DocumentType::RMatrix, "c12pg_rmatrix.trm", "frmRmat", "Text1_6", "5.25",
       [] { return std::make_unique<FrmRmat>(); }, true},
      {DocumentType::Potential, "n12c_capture.tpm", "frmpot", "Text3_0", "-55.5",
       [] { return std::make_unique<FrmPot>(); }, true},
  };
  for (const WindowCase &c : cases) {
    SCOPED_TRACE(c.example);
    const std::string example = std::string(TARVENA_SOURCE_DIR) + "/data/examples/" + c.example;
    auto read = ReadDocumentFile(c.type, example);
    ASSERT_TRUE(read.document) << read.error;
    ASSERT_NE(read.document->slot(c.window, c.box).text, c.value);
    read.document->setText(c.window, c.box, c.value);
    const DocumentWriteResult written = WriteDocumentText(*read.document);
    ASSERT_EQ(written.reason, "");
    const QString changed = dir.filePath(QString("changed_") + c.example);
    {
      QFile f(changed);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(written.text.data(), qint64(written.text.size()));
    }

    auto window = c.make();
    auto data = c.companion ? std::make_unique<FrmRmatdata>() : nullptr;
    ASSERT_TRUE(DocumentIO(DocAction::Open, changed, window.get(), data.get()))
        << Messages::log().join("\n").toStdString();
    const auto *box = window->findChild<QLineEdit *>(c.box);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text().toStdString(), c.value);

    // Saved again by the window, it is the file the library wrote.
    const QString saved = dir.filePath(QString("saved_") + c.example);
    ASSERT_TRUE(DocumentIO(DocAction::Save, saved, window.get(), data.get()))
        << Messages::log().join("\n").toStdString();
    EXPECT_EQ(readBytes(saved), readBytes(changed));
  }
}

// The test window under the name of the rate window: its controls are not those of a rate
// document, so neither Save nor Open touches a file, and the message names the first position
// that differs.
TEST_F(DocumentWindowsTest, AWindowWhoseControlsDifferFromItsLayoutIsRefused) {
  test::TestWindow w;
  w.setObjectName("frmRate");
  const QString target = dir.filePath("rate.ttp");
  EXPECT_FALSE(DocumentIO(DocAction::Save, target, &w));
  EXPECT_FALSE(QFile::exists(target));
  const QString example = QString(TARVENA_SOURCE_DIR) + "/data/examples/n14pg_rate.ttp";
  const QStringList before = test::snapshot(w);
  EXPECT_FALSE(DocumentIO(DocAction::Open, example, &w));
  EXPECT_EQ(test::snapshot(w), before);
  ASSERT_EQ(Messages::log().size(), 2);
  for (const QString &message : Messages::log())
    EXPECT_TRUE(
        message.contains("the window frmRate holds Text1_0 at position 1 of its document, "
                         "where the layout of its documents has frmRate.Text2_0"))
        << message.toStdString();
}

// The R-matrix window without its data window lacks the last control of its documents.
TEST_F(DocumentWindowsTest, TheRMatrixWindowWithoutItsDataWindowIsRefused) {
  FrmRmat w;
  EXPECT_FALSE(DocumentIO(DocAction::Save, dir.filePath("c12pg.trm"), &w));
  ASSERT_EQ(Messages::log().size(), 1);
  EXPECT_TRUE(Messages::log().front().contains(
      "holds nothing at position 24 of its document, where the layout of its documents has "
      "frmRmatdata.Spreadsheet1"))
      << Messages::log().front().toStdString();
}

} // namespace
} // namespace tarvena
