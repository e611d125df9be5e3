/*
 * Turns the user's choice of file or printer into a call of the chart's own export or drawing.
 * Every figure export funnels into the panel overload, which asks for a path, refuses unknown
 * suffixes with a message and reports a failed write through failedSaveMessage. Printing uses a
 * non-blocking dialog.
 */
#include "charts/export.h"

#include "charts/chart.h"
#include "common/messages.h"

#include <QDir>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <qcustomplot.h>

#include <memory>

namespace tarvena {

namespace {

constexpr int kExportWidth = 600;
constexpr int kExportHeight = 800;

// Draws the chart at its on-screen size, scaled to fit the printable area of one page.
void printOnOnePage(QPrinter &printer, QCustomPlot &plot) {
  // A plot not yet laid out reports zero size, and the export size is used instead, which keeps
  // the ratios below from dividing by zero.
  const int width = plot.width() > 0 ? plot.width() : kExportWidth;
  const int height = plot.height() > 0 ? plot.height() : kExportHeight;
  QCPPainter painter;
  if (!painter.begin(&printer)) return;
  painter.setMode(QCPPainter::pmVectorized);
  painter.setMode(QCPPainter::pmNoCaching);
  const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
  // The smaller ratio keeps the whole chart on the page with its shape kept: a 600x800 plot on a
  // 4800x6000 page scales by min(8, 7.5) = 7.5.
  const double scale = std::min(double(page.width()) / width, double(page.height()) / height);
  painter.scale(scale, scale);
  plot.toPainter(&painter, width, height);
  painter.end();
}

} // namespace

const char *const kFigureFilter =
    "Gif file (*.gif)|*.gif|PNG picture (*.png)|*.png|"
    "SVG drawing (*.svg)|*.svg|PDF document (*.pdf)|*.pdf";

QString failedSaveMessage(const QString &path, const QString &reason) {
  return QString(
             "The file %1 could not be written (%2). Any previous file of that name "
             "is unchanged.")
      .arg(QDir::toNativeSeparators(path), reason);
}

void ExportFigure(QWidget *parent, Chart *chart) {
  ExportFigure(parent, chart, kExportWidth, kExportHeight);
}

void ExportFigure(QWidget *parent, Chart *chart, int width, int height) {
  if (!chart) return;
  ExportFigure(parent, {{chart, 1.0}}, width, height);
}

void ExportFigure(QWidget *parent, const std::vector<Chart::Panel> &panels, int width, int height) {
  QString path = FileDialogs::saveFile(parent, kFigureFilter);
  if (path.isEmpty()) return;
  // The suffix is added before the format test, so a bare name such as fig is written as fig.gif.
  if (QFileInfo(path).suffix().isEmpty()) path += ".gif";
  if (!Chart::exportFormatKnown(path)) {
    Messages::show(QString("The figure cannot be written as %1: the picture formats are GIF "
                           "(.gif), PNG (.png), SVG (.svg) and PDF (.pdf).")
                       .arg(QDir::toNativeSeparators(path)),
                   MessageKind::Info, parent);
    return;
  }
  QString reason;
  if (!Chart::exportStacked(panels, path, width, height, &reason))
    Messages::show(failedSaveMessage(path, reason), MessageKind::Critical, parent);
}

void PrintChart(QWidget *parent, Chart *chart) {
  if (!chart || Messages::headless()) return;
  // The printer is shared so that it lives on for the lambda, which runs after this call returns.
  // The QPointer skips printing when the chart was destroyed while the dialog was open.
  auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
  auto *dialog = new QPrintDialog(printer.get(), parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  const QPointer<Chart> target(chart);
  QObject::connect(dialog, &QDialog::accepted, dialog, [printer, target] {
    if (target) printOnOnePage(*printer, *target->plot());
  });
  dialog->open();
}

} // namespace tarvena
