/*
 * Query helpers over prepared pages: they return text primitives as plain strings, either all of
 * them or one template object's, and the placements of one band, each in stored order.
 */
#include "reports/engine/PreparedReport.h"

namespace lumeno::reports {

QString PagePrimitive::plainText() const
{
    QStringList parts;
    for (const TextLine& l : lines)
        parts << l.text;
    return parts.join(u'\n');
}

QStringList PreparedPage::texts(const QString& object) const
{
    QStringList out;
    for (const PagePrimitive& p : items) {
        // An empty object name selects the texts of every object.
        if (p.kind == PagePrimitive::Kind::Text && (object.isEmpty() || p.object == object))
            out << p.plainText();
    }
    return out;
}

QList<BandPlacement> PreparedPage::placements(const QString& band) const
{
    QList<BandPlacement> out;
    for (const BandPlacement& b : bands) {
        if (b.band == band)
            out << b;
    }
    return out;
}

} // namespace lumeno::reports
