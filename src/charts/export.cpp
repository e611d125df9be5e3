#include "charts/export.h"

#include "charts/chart.h"
#include "common/messages.h"

#include <QPrintDialog>
#include <QPrinter>
#include <memory>
#include <qcustomplot.h>

namespace tarvena {

namespace {

constexpr int kExportWidth = 600;
constexpr int kExportHeight = 800;

// Draws the chart at its on-screen size, scaled to fit the printable area of one page.
void printOnOnePage(QPrinter &printer, QCustomPlot &plot) {
  const int width = plot.width() > 0 ? plot.width() : kExportWidth;
  const int height = plot.height() > 0 ? plot.height() : kExportHeight;
  QCPPainter painter;
  if (!painter.begin(&printer)) return;
  painter.setMode(QCPPainter::pmVectorized);
  painter.setMode(QCPPainter::pmNoCaching);
  const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
  const double scale = std::min(double(page.width()) / width, double(page.height()) / height);
  painter.scale(scale, scale);
  plot.toPainter(&painter, width, height);
  painter.end();
}

} // namespace

void ExportFigure(QWidget *parent, Chart *chart) {
  if (!chart) return;
  const QString path = FileDialogs::saveFile(parent, "Gif file (*.gif)|*.gif");
  if (path.isEmpty()) return;
  if (!chart->exportPicture(path, kExportWidth, kExportHeight))
    Messages::show(QString("The figure could not be written to %1.").arg(path),
                   MessageKind::Critical, parent);
}

void PrintChart(QWidget *parent, Chart *chart) {
  if (!chart || Messages::headless()) return;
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
