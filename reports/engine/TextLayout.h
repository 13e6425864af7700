#pragma once
// Text of report objects laid out once, in millimetres, at a fixed high resolution so that the
// lines break the same way on screen, on paper and in PDF files.

#include "reports/engine/PreparedReport.h"
#include "reports/engine/ReportTemplate.h"

#include <QFont>
#include <QRectF>

namespace lumeno::reports {

inline constexpr double kTextPaddingX = 0.5; // mm inside a text box, left and right
inline constexpr double kTextPaddingY = 0.3; // mm, top and bottom

// The font a FontSpec describes, falling back to the report fonts for Chinese text.
QFont reportFont(const FontSpec& spec);

struct LaidOutText {
    QList<TextLine> lines; // positioned on the paper
    QRectF box; // the box, taller than asked when the text may grow and needs it
    bool overflow = false; // lines were left out because the box is too small
};

// Lays out the text in the box: wrapped at words (or anywhere in a word too long for the box)
// when wordWrap is set, aligned as asked; '\n' breaks lines.
LaidOutText layoutText(
    const QString& text, const QFont& font, const QRectF& box, Qt::Alignment alignment, bool wordWrap, bool canGrow);

// The advance width of one line of text, in mm.
double textWidth(const QString& text, const QFont& font);

} // namespace lumeno::reports
