#pragma once
// A prepared report: pages of drawing primitives in millimetres on the paper, laid out once,
// which the preview, the printer and the PDF writer all paint with the same routine.

#include "reports/engine/ReportTemplate.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace lumeno::reports {

struct TextLine {
    QString text;
    QPointF origin; // mm: left end of the baseline
    // The line's box: from ascent mm above the baseline to descent mm below it, where the next
    // line begins. A text split between pages is split between such boxes.
    double ascent = 0;
    double descent = 0;
    bool operator==(const TextLine&) const = default;
};

struct PagePrimitive {
    enum class Kind { Text, Line, Rect, Image, Path };
    Kind kind = Kind::Rect;
    QString band; // the band it was printed in; empty for page objects
    QString object; // the template object it came from
    QRectF rect; // mm: a text's box, a rectangle, an image's place, a path's bounds, a line's bounds
    QRectF clip; // mm: when not empty, nothing is painted outside it (a band cut at the page end)

    // Text
    QFont font; // its point size is the size on paper
    QColor color = Qt::black;
    QList<TextLine> lines;
    // Line, Rect: the pen (no pen when penWidth < 0); Rect, Path: the fill (none when invalid)
    QLineF line;
    double penWidth = 0.2;
    QColor penColor = Qt::black;
    Qt::PenStyle penStyle = Qt::SolidLine;
    QColor fill;
    // Image
    QImage image;
    // Path (barcode bars), in mm on the paper
    QPainterPath path;

    int patch = -1; // engine-internal: a text completed once the number of pages is known

    QString plainText() const; // the text's lines joined by line breaks
};

struct BandPlacement {
    QString band;
    BandType type = BandType::MasterData;
    QRectF rect; // mm on the paper
    bool clipped = false;
};

struct PreparedPage {
    QSizeF size; // mm, as printed (landscape already applied)
    bool landscape = false;
    QList<PagePrimitive> items; // in painting order
    QList<BandPlacement> bands; // in printing order

    QStringList texts(const QString& object = {}) const; // the texts of one object, or of all
    QList<BandPlacement> placements(const QString& band) const;
};

struct PreparedReport {
    QString title;
    QList<PreparedPage> pages;
    QStringList warnings; // bands cut at the page end, values that could not be computed, ...

    int pageCount() const { return int(pages.size()); }
};

} // namespace lumeno::reports
