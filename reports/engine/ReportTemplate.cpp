/*
 * Reads and writes report templates as XML. The Report root carries a version number, one Page
 * element holds the page setup and the page objects, and each Band element holds its object
 * elements. Writing goes through AttributeWriter, which leaves out any attribute equal to the
 * default for that object kind, band type or page setup. Reading goes through AttributeReader,
 * which fills the same defaults back in and throws ReportError naming the element on any value it
 * cannot read. Both directions share the name tables for band types, object kinds and paper sizes.
 * The PageSetup helpers derive the paper size, printable area and label cell width from the page
 * settings.
 */
#include "reports/engine/ReportTemplate.h"

#include "reports/engine/ReportError.h"

#include <QFile>
#include <QLocale>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace lumeno::reports {

namespace {

// The root element name, checked on reading and used in the root's error messages.
const QString kRoot = QStringLiteral("Report");

struct BandName {
    BandType type;
    const char* name;
};
// Used in both directions: bandTypeName looks up the name for a type, and bandTypeFromName looks
// up the type for a name, matching case exactly.
const BandName kBandNames[] = {{BandType::ReportTitle, "ReportTitle"}, {BandType::PageHeader, "PageHeader"},
    {BandType::MasterHeader, "MasterHeader"}, {BandType::MasterData, "MasterData"}, {BandType::MasterFooter, "MasterFooter"},
    {BandType::DetailHeader, "DetailHeader"}, {BandType::DetailData, "DetailData"}, {BandType::DetailFooter, "DetailFooter"},
    {BandType::GroupHeader, "GroupHeader"}, {BandType::GroupFooter, "GroupFooter"}, {BandType::Summary, "Summary"},
    {BandType::PageFooter, "PageFooter"}, {BandType::Overlay, "Overlay"}};

struct KindName {
    ObjectKind kind;
    const char* name;
};
const KindName kKindNames[] = {{ObjectKind::Text, "Text"}, {ObjectKind::Line, "Line"}, {ObjectKind::Rect, "Rect"},
    {ObjectKind::Picture, "Picture"}, {ObjectKind::Barcode, "Barcode"}};

struct PaperSize {
    const char* name;
    double width;
    double height;
};
// Portrait sizes in millimetres; paperSize matches these names without regard to case.
const PaperSize kPapers[]
    = {{"A3", 297, 420}, {"A4", 210, 297}, {"A5", 148, 210}, {"B5", 176, 250}, {"Letter", 215.9, 279.4}, {"Legal", 215.9, 355.6}};

QString number(double v)
{
    // Writes the shortest text that reads back to the same double, so 0.1 is written as "0.1". The
    // decimal point is always '.', which matches the C-locale parsing in AttributeReader::num.
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

QString colorName(const QColor& c)
{
    // An opaque colour is written as #rrggbb; a colour with any transparency is written with its
    // alpha as #aarrggbb, which QColor::fromString reads back.
    return c.alpha() == 255 ? c.name(QColor::HexRgb) : c.name(QColor::HexArgb);
}

QString penStyleName(Qt::PenStyle style)
{
    // Any style other than dash, dot or dash-dot is written as "solid".
    switch (style) {
    case Qt::DashLine:
        return QStringLiteral("dash");
    case Qt::DotLine:
        return QStringLiteral("dot");
    case Qt::DashDotLine:
        return QStringLiteral("dashdot");
    default:
        return QStringLiteral("solid");
    }
}

QString alignName(Qt::Alignment a)
{
    // HCenter is tested before Right and VCenter before Bottom. Flags that match neither give left
    // or top, so AlignRight|AlignBottom is written as "right bottom".
    const QString h = a & Qt::AlignHCenter ? QStringLiteral("center")
        : a & Qt::AlignRight               ? QStringLiteral("right")
                                           : QStringLiteral("left");
    const QString v = a & Qt::AlignVCenter ? QStringLiteral("middle")
        : a & Qt::AlignBottom              ? QStringLiteral("bottom")
                                           : QStringLiteral("top");
    return h + u' ' + v;
}

// Writes attributes that differ from the defaults.
class AttributeWriter {
public:
    explicit AttributeWriter(QXmlStreamWriter& w) : m_w(w) { }
    // An empty value against an empty default writes nothing.
    void text(const char* name, const QString& v, const QString& def = {})
    {
        if (v != def)
            m_w.writeAttribute(QLatin1String(name), v);
    }
    void num(const char* name, double v, double def)
    {
        // Doubles are compared exactly, so any deviation from the default, however small, is
        // written.
        if (v != def)
            m_w.writeAttribute(QLatin1String(name), number(v));
    }
    void integer(const char* name, int v, int def)
    {
        if (v != def)
            m_w.writeAttribute(QLatin1String(name), QString::number(v));
    }
    void flag(const char* name, bool v, bool def)
    {
        if (v != def)
            m_w.writeAttribute(QLatin1String(name), v ? QStringLiteral("true") : QStringLiteral("false"));
    }
    void color(const char* name, const QColor& v, const QColor& def)
    {
        // An invalid QColor (no colour) is written as "none", which AttributeReader::color turns
        // back into an invalid colour.
        if (v != def)
            m_w.writeAttribute(QLatin1String(name), v.isValid() ? colorName(v) : QStringLiteral("none"));
    }

private:
    QXmlStreamWriter& m_w;
};

// Reads attributes with their defaults; a value that does not read is an error naming it.
class AttributeReader {
public:
    // Copies the attributes when constructed, so the reader stays valid after the stream has moved
    // on to child elements. The element name is only used in error messages.
    AttributeReader(const QXmlStreamReader& r, QString element) : m_attrs(r.attributes()), m_element(std::move(element)) { }

    QString text(const char* name, const QString& def = {}) const
    {
        // An attribute that is present but empty gives an empty string, not the default.
        return m_attrs.hasAttribute(QLatin1String(name)) ? m_attrs.value(QLatin1String(name)).toString() : def;
    }
    double num(const char* name, double def) const
    {
        if (!has(name))
            return def;
        bool ok = false;
        // C-locale parsing reads "1.5" whatever the user's locale is. The isfinite test also
        // rejects values such as "inf" and "nan", which parse without error.
        const double v = QLocale::c().toDouble(text(name), &ok);
        if (!ok || !std::isfinite(v))
            bad(name);
        return v;
    }
    int integer(const char* name, int def) const
    {
        if (!has(name))
            return def;
        bool ok = false;
        // Base-10 integers only; "2.0" and blanks are errors.
        const int v = text(name).toInt(&ok);
        if (!ok)
            bad(name);
        return v;
    }
    bool flag(const char* name, bool def) const
    {
        if (!has(name))
            return def;
        const QString v = text(name);
        // Only the exact words true, 1, false and 0 are accepted; "True" or "yes" throws.
        if (v == QLatin1String("true") || v == QLatin1String("1"))
            return true;
        if (v == QLatin1String("false") || v == QLatin1String("0"))
            return false;
        bad(name);
    }
    QColor color(const char* name, const QColor& def) const
    {
        if (!has(name))
            return def;
        const QString v = text(name);
        if (v == QLatin1String("none"))
            return {};
        // QColor::fromString accepts both hex forms and colour names; any other text is an error.
        const QColor c = QColor::fromString(v);
        if (!c.isValid())
            bad(name);
        return c;
    }
    int frame(const char* name, int def) const
    {
        if (!has(name))
            return def;
        int sides = FrameNone;
        if (!frameSidesFromName(text(name), &sides))
            bad(name);
        return sides;
    }
    Qt::PenStyle penStyle(const char* name, Qt::PenStyle def) const
    {
        if (!has(name))
            return def;
        const QString v = text(name);
        if (v == QLatin1String("solid"))
            return Qt::SolidLine;
        if (v == QLatin1String("dash"))
            return Qt::DashLine;
        if (v == QLatin1String("dot"))
            return Qt::DotLine;
        if (v == QLatin1String("dashdot"))
            return Qt::DashDotLine;
        bad(name);
    }
    Qt::Alignment alignment(const char* name, Qt::Alignment def) const
    {
        if (!has(name))
            return def;
        Qt::Alignment a;
        bool h = false;
        bool vset = false;
        // Words are separated by spaces, may come in any order, and each axis may be named only
        // once. "left right" throws because the second horizontal word falls through to bad(). An
        // axis left out defaults to left or top, so "center" alone gives AlignHCenter|AlignTop.
        for (const QString& part : text(name).split(u' ', Qt::SkipEmptyParts)) {
            if (part == QLatin1String("left") && !h)
                a |= Qt::AlignLeft, h = true;
            else if (part == QLatin1String("center") && !h)
                a |= Qt::AlignHCenter, h = true;
            else if (part == QLatin1String("right") && !h)
                a |= Qt::AlignRight, h = true;
            else if (part == QLatin1String("top") && !vset)
                a |= Qt::AlignTop, vset = true;
            else if (part == QLatin1String("middle") && !vset)
                a |= Qt::AlignVCenter, vset = true;
            else if (part == QLatin1String("bottom") && !vset)
                a |= Qt::AlignBottom, vset = true;
            else
                bad(name);
        }
        if (!h)
            a |= Qt::AlignLeft;
        if (!vset)
            a |= Qt::AlignTop;
        return a;
    }

private:
    bool has(const char* name) const { return m_attrs.hasAttribute(QLatin1String(name)); }
    // Because bad() never returns, flag, penStyle and alignment can end without a return after
    // calling it. The message quotes the element, the attribute and the value as written.
    [[noreturn]] void bad(const char* name) const
    {
        throw ReportError(QStringLiteral("模板中 %1 的属性 %2 的值“%3”不对").arg(m_element, QLatin1String(name), text(name)));
    }

    QXmlStreamAttributes m_attrs;
    QString m_element;
};

void writeObject(QXmlStreamWriter& w, const ReportObject& o)
{
    // The defaults of the object's own kind decide which attributes are left out. A Rect framed on
    // all four sides therefore writes no frame attribute.
    const ReportObject d = ReportObject::defaults(o.kind);
    QString element;
    // Takes the element name from the kind table; a kind missing from the table would give an
    // empty element name.
    for (const auto& k : kKindNames) {
        if (k.kind == o.kind)
            element = QLatin1String(k.name);
    }
    w.writeStartElement(element);
    AttributeWriter a(w);
    a.text("name", o.name);
    // Position and size are measured against zero, not against the kind's defaults.
    a.num("x", o.rect.x(), 0);
    a.num("y", o.rect.y(), 0);
    a.num("width", o.rect.width(), 0);
    a.num("height", o.rect.height(), 0);
    a.text("text", o.text, d.text);
    a.text("format", o.format, d.format);
    a.text("font", o.font.family, d.font.family);
    a.num("fontSize", o.font.size, d.font.size);
    a.flag("bold", o.font.bold, d.font.bold);
    a.flag("italic", o.font.italic, d.font.italic);
    a.flag("underline", o.font.underline, d.font.underline);
    a.color("color", o.color, d.color);
    // Alignment, frame and pen style are written as words, and only when they differ from the
    // default.
    if (o.alignment != d.alignment)
        w.writeAttribute(QStringLiteral("align"), alignName(o.alignment));
    a.flag("wordWrap", o.wordWrap, d.wordWrap);
    a.flag("canGrow", o.canGrow, d.canGrow);
    if (o.frame != d.frame)
        w.writeAttribute(QStringLiteral("frame"), frameSidesName(o.frame));
    a.num("penWidth", o.penWidth, d.penWidth);
    a.color("penColor", o.penColor, d.penColor);
    if (o.penStyle != d.penStyle)
        w.writeAttribute(QStringLiteral("penStyle"), penStyleName(o.penStyle));
    a.color("fill", o.fill, d.fill);
    a.text("file", o.file, d.file);
    a.text("data", o.data, d.data);
    a.flag("keepAspect", o.keepAspect, d.keepAspect);
    a.text("symbology", o.symbology, d.symbology);
    a.flag("showText", o.showText, d.showText);
    w.writeEndElement();
}

ReportObject readObject(const QXmlStreamReader& r, ObjectKind kind)
{
    // Starting from the kind's defaults means every attribute that writeObject left out comes back
    // as the same default.
    const ReportObject d = ReportObject::defaults(kind);
    // The element's own name (Text, Rect, …) labels any error about its attributes.
    const AttributeReader a(r, r.name().toString());
    ReportObject o = d;
    o.name = a.text("name");
    o.rect = QRectF(a.num("x", 0), a.num("y", 0), a.num("width", 0), a.num("height", 0));
    o.text = a.text("text", d.text);
    o.format = a.text("format", d.format);
    o.font.family = a.text("font", d.font.family);
    o.font.size = a.num("fontSize", d.font.size);
    o.font.bold = a.flag("bold", d.font.bold);
    o.font.italic = a.flag("italic", d.font.italic);
    o.font.underline = a.flag("underline", d.font.underline);
    o.color = a.color("color", d.color);
    o.alignment = a.alignment("align", d.alignment);
    o.wordWrap = a.flag("wordWrap", d.wordWrap);
    o.canGrow = a.flag("canGrow", d.canGrow);
    o.frame = a.frame("frame", d.frame);
    o.penWidth = a.num("penWidth", d.penWidth);
    o.penColor = a.color("penColor", d.penColor);
    o.penStyle = a.penStyle("penStyle", d.penStyle);
    o.fill = a.color("fill", d.fill);
    o.file = a.text("file", d.file);
    o.data = a.text("data", d.data);
    o.keepAspect = a.flag("keepAspect", d.keepAspect);
    o.symbology = a.text("symbology", d.symbology);
    o.showText = a.flag("showText", d.showText);
    return o;
}

// Matches case exactly, whereas ReportTemplate::band matches band names without regard to case.
bool objectKindFromName(QStringView name, ObjectKind* kind)
{
    for (const auto& k : kKindNames) {
        if (name == QLatin1String(k.name)) {
            *kind = k.kind;
            return true;
        }
    }
    return false;
}

// Reads the object elements inside the current element up to its end.
QList<ReportObject> readObjects(QXmlStreamReader& r)
{
    QList<ReportObject> objects;
    const QString parent = r.name().toString();
    // readNextStartElement returns false at the parent's end element. After each object,
    // skipCurrentElement passes over any children it has and stops at its end element, so the next
    // turn of the loop starts at the next sibling.
    while (r.readNextStartElement()) {
        ObjectKind kind;
        if (!objectKindFromName(r.name(), &kind))
            throw ReportError(QStringLiteral("模板的 %1 中有未知的元素 %2").arg(parent, r.name().toString()));
        objects << readObject(r, kind);
        r.skipCurrentElement();
    }
    return objects;
}

} // namespace

QString bandTypeName(BandType type)
{
    for (const auto& b : kBandNames) {
        if (b.type == type)
            return QLatin1String(b.name);
    }
    // Returns an empty name for a type missing from the table.
    return {};
}

bool bandTypeFromName(const QString& name, BandType* type)
{
    for (const auto& b : kBandNames) {
        if (name == QLatin1String(b.name)) {
            *type = b.type;
            return true;
        }
    }
    return false;
}

QString frameSidesName(int sides)
{
    // All four sides are written as "all". Other sets are written as letters in the order l, t, r,
    // b, so left plus bottom gives "lb", and no sides gives "none".
    if (sides == FrameAll)
        return QStringLiteral("all");
    QString s;
    if (sides & FrameLeft)
        s += u'l';
    if (sides & FrameTop)
        s += u't';
    if (sides & FrameRight)
        s += u'r';
    if (sides & FrameBottom)
        s += u'b';
    return s.isEmpty() ? QStringLiteral("none") : s;
}

bool frameSidesFromName(const QString& name, int* sides)
{
    // Reading trims the text and ignores case, and an empty text counts as none. Letters may come
    // in any order and may repeat, so " BL" gives left|bottom. Any other character fails and
    // leaves *sides unchanged.
    const QString t = name.trimmed().toLower();
    if (t == QLatin1String("all")) {
        *sides = FrameAll;
        return true;
    }
    if (t.isEmpty() || t == QLatin1String("none")) {
        *sides = FrameNone;
        return true;
    }
    int s = FrameNone;
    for (const QChar c : t) {
        if (c == u'l')
            s |= FrameLeft;
        else if (c == u't')
            s |= FrameTop;
        else if (c == u'r')
            s |= FrameRight;
        else if (c == u'b')
            s |= FrameBottom;
        else
            return false;
    }
    *sides = s;
    return true;
}

bool isDataBand(BandType type)
{
    return type == BandType::MasterData || type == BandType::DetailData;
}

ReportObject ReportObject::defaults(ObjectKind kind)
{
    ReportObject o;
    o.kind = kind;
    // Only a Rect departs from the ReportObject defaults: it is framed on all sides.
    if (kind == ObjectKind::Rect)
        o.frame = FrameAll;
    return o;
}

Band Band::defaults(BandType type)
{
    Band b;
    b.type = type;
    return b;
}

// A known paper name overrides width and height; an unknown or empty name keeps the custom size.
// Landscape swaps the two, so "a4" in landscape gives 297×210.
QSizeF PageSetup::paperSize() const
{
    QSizeF size(width, height);
    for (const auto& p : kPapers) {
        if (paper.compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0)
            size = QSizeF(p.width, p.height);
    }
    return landscape ? size.transposed() : size;
}

QRectF PageSetup::printableRect() const
{
    const QSizeF size = paperSize();
    // Both sides are clamped to zero when the margins exceed the paper. Example: A4 portrait with
    // 20 mm margins gives (20,20,170,257).
    return QRectF(marginLeft, marginTop, qMax(0.0, size.width() - marginLeft - marginRight),
        qMax(0.0, size.height() - marginTop - marginBottom));
}

// A positive fixed column width always wins. Otherwise the printable width, less the gaps, is
// shared evenly among the columns, and a column count below 1 counts as 1. Example: 170 mm, 3
// columns and a 5 mm gap give (170−10)/3 ≈ 53.33 mm.
double PageSetup::cellWidth() const
{
    const int n = qMax(1, columns);
    if (columnWidth > 0)
        return columnWidth;
    return qMax(0.0, (printableRect().width() - columnGap * (n - 1)) / n);
}

// Returns the first band whose name matches, ignoring case. An empty name matches the first
// unnamed band.
const Band* ReportTemplate::band(const QString& bandName) const
{
    for (const Band& b : bands) {
        if (b.name.compare(bandName, Qt::CaseInsensitive) == 0)
            return &b;
    }
    return nullptr;
}

QByteArray ReportTemplate::toXml() const
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(1);
    w.writeStartDocument();
    w.writeStartElement(kRoot);
    // The version is always written; fromXml refuses a version that is missing, below 1 or above
    // kVersion.
    w.writeAttribute(QStringLiteral("version"), QString::number(kVersion));
    AttributeWriter a(w);
    a.text("name", name);
    a.text("description", description);

    // Page attributes are compared with a default-constructed PageSetup. The page objects are
    // written inside the Page element.
    const PageSetup d;
    w.writeStartElement(QStringLiteral("Page"));
    a.text("paper", page.paper, d.paper);
    a.num("width", page.width, d.width);
    a.num("height", page.height, d.height);
    a.flag("landscape", page.landscape, d.landscape);
    a.num("marginLeft", page.marginLeft, d.marginLeft);
    a.num("marginTop", page.marginTop, d.marginTop);
    a.num("marginRight", page.marginRight, d.marginRight);
    a.num("marginBottom", page.marginBottom, d.marginBottom);
    a.integer("columns", page.columns, d.columns);
    a.num("columnWidth", page.columnWidth, d.columnWidth);
    a.num("columnGap", page.columnGap, d.columnGap);
    a.num("rowGap", page.rowGap, d.rowGap);
    for (const ReportObject& o : pageObjects)
        writeObject(w, o);
    w.writeEndElement();

    for (const Band& b : bands) {
        const Band bd = Band::defaults(b.type);
        w.writeStartElement(QStringLiteral("Band"));
        w.writeAttribute(QStringLiteral("type"), bandTypeName(b.type));
        a.text("name", b.name);
        // Height is written even when it equals the default. The name, dataset, keys, master band
        // and condition are written only when they are non-empty.
        w.writeAttribute(QStringLiteral("height"), number(b.height));
        a.text("dataset", b.dataset);
        a.text("masterKey", b.masterKey);
        a.text("detailKey", b.detailKey);
        a.text("masterBand", b.masterBand);
        a.text("condition", b.condition);
        a.flag("repeatOnEveryPage", b.repeatOnEveryPage, bd.repeatOnEveryPage);
        a.flag("startNewPage", b.startNewPage, bd.startNewPage);
        a.flag("resetPageNumbers", b.resetPageNumbers, bd.resetPageNumbers);
        a.flag("printOnFirstPage", b.printOnFirstPage, bd.printOnFirstPage);
        for (const ReportObject& o : b.objects)
            writeObject(w, o);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

ReportTemplate ReportTemplate::fromXml(const QByteArray& xml)
{
    // Input that is empty or only whitespace is refused before any parsing.
    if (xml.trimmed().isEmpty())
        throw ReportError(QStringLiteral("报表模板是空的"));
    QXmlStreamReader r(xml);
    if (!r.readNextStartElement() || r.name() != kRoot)
        throw ReportError(QStringLiteral("这不是报表模板"));
    const AttributeReader root(r, kRoot);
    // A missing version reads as 0 and is refused by the test below.
    const int version = root.integer("version", 0);
    if (version < 1)
        throw ReportError(QStringLiteral("报表模板没有版本号"));
    if (version > kVersion)
        throw ReportError(QStringLiteral("报表模板的版本 %1 高于本程序能读的版本 %2").arg(version).arg(kVersion));

    ReportTemplate t;
    t.name = root.text("name");
    t.description = root.text("description");
    // Page and Band elements may come in any order. A second Page element overwrites the settings
    // and objects of the first. Bands keep their document order, which is also the order toXml
    // writes them in.
    while (r.readNextStartElement()) {
        if (r.name() == QLatin1String("Page")) {
            const AttributeReader a(r, QStringLiteral("Page"));
            const PageSetup d;
            t.page.paper = a.text("paper", d.paper);
            t.page.width = a.num("width", d.width);
            t.page.height = a.num("height", d.height);
            t.page.landscape = a.flag("landscape", d.landscape);
            t.page.marginLeft = a.num("marginLeft", d.marginLeft);
            t.page.marginTop = a.num("marginTop", d.marginTop);
            t.page.marginRight = a.num("marginRight", d.marginRight);
            t.page.marginBottom = a.num("marginBottom", d.marginBottom);
            t.page.columns = a.integer("columns", d.columns);
            t.page.columnWidth = a.num("columnWidth", d.columnWidth);
            t.page.columnGap = a.num("columnGap", d.columnGap);
            t.page.rowGap = a.num("rowGap", d.rowGap);
            // readObjects reads through to the Page's end element, so the loop goes on with the
            // next sibling.
            t.pageObjects = readObjects(r);
        } else if (r.name() == QLatin1String("Band")) {
            const AttributeReader a(r, QStringLiteral("Band"));
            BandType type;
            if (!bandTypeFromName(a.text("type"), &type))
                throw ReportError(QStringLiteral("模板中有未知的栏类型“%1”").arg(a.text("type")));
            const Band d = Band::defaults(type);
            Band b = d;
            b.name = a.text("name");
            b.height = a.num("height", d.height);
            b.dataset = a.text("dataset");
            b.masterKey = a.text("masterKey");
            b.detailKey = a.text("detailKey");
            b.masterBand = a.text("masterBand");
            b.condition = a.text("condition");
            b.repeatOnEveryPage = a.flag("repeatOnEveryPage", d.repeatOnEveryPage);
            b.startNewPage = a.flag("startNewPage", d.startNewPage);
            b.resetPageNumbers = a.flag("resetPageNumbers", d.resetPageNumbers);
            b.printOnFirstPage = a.flag("printOnFirstPage", d.printOnFirstPage);
            // As for Page, readObjects reads through to the Band's end element.
            b.objects = readObjects(r);
            t.bands << b;
        } else {
            throw ReportError(QStringLiteral("模板中有未知的元素 %1").arg(r.name().toString()));
        }
    }
    // readNextStartElement also returns false on malformed XML, so a broken file ends the loop
    // quietly and is reported here with the parser's line number.
    if (r.hasError())
        throw ReportError(QStringLiteral("报表模板已损坏（第 %1 行）：%2").arg(r.lineNumber()).arg(r.errorString()));
    return t;
}

ReportTemplate ReportTemplate::load(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("无法打开报表模板 %1：%2").arg(path, f.errorString()));
    return fromXml(f.readAll());
}

void ReportTemplate::save(const QString& path) const
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves any earlier file as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(toXml()) < 0 || !f.commit())
        throw ReportError(QStringLiteral("无法保存报表模板 %1：%2").arg(path, f.errorString()));
}

} // namespace lumeno::reports
