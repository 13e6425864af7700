#pragma once
// Barcodes of report objects, encoded by the Zint library and kept as vector shapes (bars as a
// filled path, the human-readable text as text lines) fitted into the object's box.

#include "reports/engine/PreparedReport.h"

#include <QFont>
#include <QPainterPath>
#include <QRectF>
#include <QStringList>

namespace lumeno::reports {

struct BarcodeDrawing {
    QPainterPath bars; // mm on the paper
    QList<TextLine> texts;
    QFont font;
};

// The symbology names a template may use: Code128, Code39, Code93, EAN13, UPCA, ITF14,
// Interleaved2of5, Codabar, QRCode, DataMatrix, PDF417, Aztec (matched without regard to case).
QStringList barcodeSymbologies();
bool isKnownSymbology(const QString& name);

// Throws ReportError with the reason when the symbology is unknown or the data does not suit it.
// Linear symbols stretch to the box; two-dimensional ones keep their squares and are centred.
BarcodeDrawing drawBarcode(const QString& symbology, const QString& data, const QRectF& box, bool showText);

} // namespace lumeno::reports
