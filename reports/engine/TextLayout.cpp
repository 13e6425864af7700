#include "reports/engine/TextLayout.h"

#include <QFontMetricsF>
#include <QImage>
#include <QTextLayout>

#include <limits>

namespace lumeno::reports {

namespace {

constexpr double kLayoutDpi = 1200;
constexpr double kPxPerMm = kLayoutDpi / 25.4;

// The device the text is measured on: only its resolution matters.
QPaintDevice* layoutDevice()
{
    static QImage device = [] {
        QImage img(1, 1, QImage::Format_RGB32);
        img.setDotsPerMeterX(int(kLayoutDpi / 0.0254 + 0.5));
        img.setDotsPerMeterY(int(kLayoutDpi / 0.0254 + 0.5));
        return img;
    }();
    return &device;
}

} // namespace

QFont reportFont(const FontSpec& spec)
{
    QFont f;
    QStringList families;
    for (const QString& name : {spec.family, QString::fromLatin1(kDefaultFontFamily), QString::fromLatin1(kFallbackFontFamily)}) {
        if (!name.isEmpty() && !families.contains(name, Qt::CaseInsensitive))
            families << name;
    }
    f.setFamilies(families);
    f.setPointSizeF(spec.size > 0 ? spec.size : 10);
    f.setBold(spec.bold);
    f.setItalic(spec.italic);
    f.setUnderline(spec.underline);
    // Unhinted outlines scale linearly, so widths measured here hold at any resolution.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferOutline);
    return f;
}

double textWidth(const QString& text, const QFont& font)
{
    return QFontMetricsF(font, layoutDevice()).horizontalAdvance(text) / kPxPerMm;
}

LaidOutText layoutText(
    const QString& text, const QFont& font, const QRectF& box, Qt::Alignment alignment, bool wordWrap, bool canGrow)
{
    LaidOutText out;
    out.box = box;
    QString normalized = text;
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalized.replace(u'\n', QChar::LineSeparator);

    const double innerWidthMm = qMax(0.0, box.width() - 2 * kTextPaddingX);
    QTextLayout layout(normalized, font, layoutDevice());
    QTextOption option;
    option.setWrapMode(wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);

    struct Measured {
        QString text;
        double y; // mm from the top of the text
        double ascent;
        double height;
        double width;
    };
    QList<Measured> measured;
    double y = 0;
    // A box that cannot grow shows what fits from its top: lines below it are never shown, so
    // they are not laid out either (a long text in a narrow box would otherwise cost a line per
    // few characters, every row).
    const double shownHeight = canGrow ? std::numeric_limits<double>::infinity() : box.height() - 2 * kTextPaddingY + 0.01;
    bool cut = false;
    layout.beginLayout();
    for (;;) {
        if (!measured.isEmpty() && y > shownHeight) {
            cut = true;
            break;
        }
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(wordWrap ? innerWidthMm * kPxPerMm : 1e9);
        line.setPosition(QPointF(0, y * kPxPerMm));
        QString s = normalized.mid(line.textStart(), line.textLength());
        while (!s.isEmpty() && (s.back().isSpace() || s.back() == QChar::LineSeparator))
            s.chop(1);
        measured << Measured{s, y, line.ascent() / kPxPerMm, line.height() / kPxPerMm, line.naturalTextWidth() / kPxPerMm};
        y += line.height() / kPxPerMm;
    }
    layout.endLayout();

    const double contentHeight = y;
    const double needed = contentHeight + 2 * kTextPaddingY;
    if (canGrow && needed > box.height())
        out.box.setHeight(needed);

    const double innerTop = out.box.top() + kTextPaddingY;
    const double innerHeight = out.box.height() - 2 * kTextPaddingY;
    double top = innerTop;
    if (alignment & Qt::AlignVCenter)
        top = innerTop + (innerHeight - contentHeight) / 2;
    else if (alignment & Qt::AlignBottom)
        top = innerTop + innerHeight - contentHeight;
    top = qMax(top, innerTop); // text taller than its box starts at the top and is cut below

    out.overflow = cut;
    const double bottomLimit = out.box.bottom() + 0.01;
    for (int i = 0; i < measured.size(); ++i) {
        const Measured& m = measured.at(i);
        if (i > 0 && top + m.y + m.height > bottomLimit) {
            out.overflow = true;
            break;
        }
        double x = out.box.left() + kTextPaddingX;
        if (alignment & Qt::AlignHCenter)
            x += (innerWidthMm - m.width) / 2;
        else if (alignment & Qt::AlignRight)
            x += innerWidthMm - m.width;
        if (m.text.isEmpty())
            continue;
        out.lines << TextLine{m.text, QPointF(x, top + m.y + m.ascent), m.ascent, m.height - m.ascent};
    }
    return out;
}

} // namespace lumeno::reports
