#pragma once
// The one routine that paints prepared pages, for the preview, the printer and files: PDF
// through QPdfWriter, and page images.

#include "reports/engine/PreparedReport.h"

#include <QImage>
#include <QString>

class QPainter;

namespace lumeno::reports {

// Paints the page with the paper's top-left corner at the painter's origin and pxPerMm device
// pixels to the millimetre. Fonts keep their size on paper at any resolution and zoom.
void paintPage(QPainter& painter, const PreparedPage& page, double pxPerMm);

// The page on white at the given resolution.
QImage renderPage(const PreparedPage& page, double dpi);

// Every page into one PDF file, each with its own paper size; throws ReportError when the
// file cannot be written.
void writePdf(const PreparedReport& report, const QString& path);

} // namespace lumeno::reports
