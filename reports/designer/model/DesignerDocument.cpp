/*
 * Holds the report template being designed, together with the selection and the current band, and
 * turns every edit into an undoable snapshot. An editing method checks its input, then calls
 * modify with a lambda that changes copies of the template and the selection. modify pushes a
 * SnapshotCommand holding the full before and after state; the undo stack applies it through
 * restore, which emits changed and, when the selection or current band moved, selectionChanged.
 * Objects are addressed as (band, index) pairs, band -1 being the page's own objects, so band
 * edits must renumber the selection. Copy and paste go through one static clipboard.
 */
#include "reports/designer/model/DesignerDocument.h"

#include "reports/engine/ReportError.h"

#include <QSet>
#include <QUndoCommand>
#include <QUndoStack>

#include <algorithm>
#include <cmath>
#include <optional>

namespace lumeno::reports {

namespace {

// The objects cut or copied, shared by every designer of the program.
struct Clipboard {
    QList<ReportObject> objects;
    // This is the band of the first copied object in sorted order. It is -1 for page objects, or
    // when nothing has been copied yet.
    int band = -1;
    BandType bandType = BandType::MasterData;
};
// A function-local static, so every DesignerDocument in the program reads and writes the same
// clipboard.
Clipboard& clipboard()
{
    static Clipboard c;
    return c;
}

// An undo step that stores the whole template, selection and current band both before and after
// the edit. undo and redo hand one of the two states to DesignerDocument::restore, so replaying a
// step never has to recompute the edit.
class SnapshotCommand : public QUndoCommand {
public:
    struct State {
        ReportTemplate reportTemplate;
        QList<ObjectRef> selection;
        int currentBand = -1;
    };

    SnapshotCommand(DesignerDocument* doc, const QString& text, State before, State after, int mergeId)
        : QUndoCommand(text)
        , m_doc(doc)
        , m_before(std::move(before))
        , m_after(std::move(after))
        , m_mergeId(mergeId)
    {
    }
    void undo() override { m_doc->restore(m_before.reportTemplate, m_before.selection, m_before.currentBand); }
    void redo() override { m_doc->restore(m_after.reportTemplate, m_after.selection, m_after.currentBand); }
    // QUndoStack only tries mergeWith for two consecutive commands with the same id other than -1.
    // kNudgeMerge and kGrowMerge group nudges and grows this way.
    int id() const override { return m_mergeId; }
    // The equal id guarantees that other is also a SnapshotCommand. A run of nudges of the same
    // objects becomes one undo step: this command keeps its before state and takes the newer after
    // state. If the selection changed between the two steps, they stay separate.
    bool mergeWith(const QUndoCommand* other) override
    {
        const auto* next = static_cast<const SnapshotCommand*>(other);
        if (next->m_before.selection != m_after.selection)
            return false;
        m_after = next->m_after;
        return true;
    }

private:
    DesignerDocument* m_doc;
    State m_before;
    State m_after;
    int m_mergeId;
};

// These are the merge ids passed to modify for nudging and growing. Distinct values keep a nudge
// from merging into a grow.
constexpr int kNudgeMerge = 1;
constexpr int kGrowMerge = 2;

// Where a band of each type belongs in the stack when it is added without a place.
int bandRank(BandType type)
{
    switch (type) {
    case BandType::ReportTitle:
        return 0;
    case BandType::PageHeader:
        return 1;
    case BandType::MasterHeader:
        return 2;
    case BandType::GroupHeader:
        return 3;
    case BandType::MasterData:
        return 4;
    case BandType::DetailHeader:
        return 5;
    case BandType::DetailData:
        return 6;
    case BandType::DetailFooter:
        return 7;
    case BandType::GroupFooter:
        return 8;
    case BandType::MasterFooter:
        return 9;
    case BandType::Summary:
        return 10;
    case BandType::PageFooter:
        return 11;
    case BandType::Overlay:
        return 12;
    }
    return 12;
}

// Sizes are in millimetres. A line is 40 wide and 0 high, so it is drawn horizontal.
QSizeF defaultSize(ObjectKind kind)
{
    switch (kind) {
    case ObjectKind::Text:
        return {30, 6};
    case ObjectKind::Line:
        return {40, 0};
    case ObjectKind::Rect:
        return {30, 15};
    case ObjectKind::Picture:
        return {30, 20};
    case ObjectKind::Barcode:
        return {40, 12};
    }
    return {30, 6};
}

// Any negative band means the page's own objects. A band past the end gives null, which callers
// must check.
QList<ReportObject>* objectList(ReportTemplate& t, int band)
{
    if (band < 0)
        return &t.pageObjects;
    if (band >= t.bands.size())
        return nullptr;
    return &t.bands[band].objects;
}

const QList<ReportObject>* objectList(const ReportTemplate& t, int band)
{
    if (band < 0)
        return &t.pageObjects;
    if (band >= t.bands.size())
        return nullptr;
    return &t.bands.at(band).objects;
}

// Returns null when the band or the index is out of range.
ReportObject* objectAt(ReportTemplate& t, ObjectRef ref)
{
    QList<ReportObject>* list = objectList(t, ref.band);
    if (!list || ref.index < 0 || ref.index >= list->size())
        return nullptr;
    return &(*list)[ref.index];
}

// The two lists are parallel: kPenStyles[i] names kPenStyleValues[i]. They must be kept in step.
const QStringList kPenStyles{QStringLiteral("solid"), QStringLiteral("dash"), QStringLiteral("dot"), QStringLiteral("dashdot")};
const QList<Qt::PenStyle> kPenStyleValues{Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine};
const QStringList kHAlign{QStringLiteral("left"), QStringLiteral("center"), QStringLiteral("right")};
const QStringList kVAlign{QStringLiteral("top"), QStringLiteral("middle"), QStringLiteral("bottom")};
const QStringList kPapers{QStringLiteral("A3"), QStringLiteral("A4"), QStringLiteral("A5"), QStringLiteral("B5"),
    QStringLiteral("Letter"), QStringLiteral("Legal"), QStringLiteral("Custom")};
const QStringList kSymbologies{QStringLiteral("Code128"), QStringLiteral("Code39"), QStringLiteral("Code93"),
    QStringLiteral("EAN13"), QStringLiteral("UPCA"), QStringLiteral("ITF14"), QStringLiteral("Interleaved2of5"),
    QStringLiteral("Codabar"), QStringLiteral("QRCode"), QStringLiteral("DataMatrix"), QStringLiteral("PDF417"),
    QStringLiteral("Aztec")};

// A string is trimmed before parsing, so " 12.5 " gives 12.5. Text that does not parse, infinity
// and NaN are all refused, and *out is then left as it was.
bool toNumber(const QVariant& v, double* out)
{
    bool ok = false;
    const double d = v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return false;
    *out = d;
    return true;
}

// A string is accepted only as true, false, 1 or 0, after trimming and in any case; "Yes" is
// refused. Other types use QVariant's own bool conversion.
bool toBool(const QVariant& v, bool* out)
{
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        if (s == QLatin1String("true") || s == QLatin1String("1")) {
            *out = true;
            return true;
        }
        if (s == QLatin1String("false") || s == QLatin1String("0")) {
            *out = false;
            return true;
        }
        return false;
    }
    if (!v.canConvert<bool>())
        return false;
    *out = v.toBool();
    return true;
}

// An empty text is "no colour" where that is allowed (a fill).
bool toColor(const QVariant& v, bool allowNone, QColor* out)
{
    if (v.typeId() == QMetaType::QColor) {
        *out = v.value<QColor>();
        return out->isValid() || allowNone;
    }
    const QString s = v.toString().trimmed();
    if (s.isEmpty() || s == QLatin1String("none")) {
        if (!allowNone)
            return false;
        *out = QColor();
        return true;
    }
    // Parsing follows QColor's own rules, so both "#ff0000" and "red" are read.
    const QColor c = QColor::fromString(s);
    if (!c.isValid())
        return false;
    *out = c;
    return true;
}

// An invalid colour becomes an empty string, which toColor reads back as "no colour" for a fill.
QVariant colorValue(const QColor& c)
{
    return c.isValid() ? QVariant(c.name()) : QVariant(QString());
}

bool inRange(const PropertySpec& spec, double v)
{
    // Both bounds are inclusive.
    return v >= spec.minimum && v <= spec.maximum;
}

std::optional<PropertySpec> findSpec(const QList<PropertySpec>& specs, const QString& name)
{
    for (const PropertySpec& s : specs) {
        if (s.name == name)
            return s;
    }
    return std::nullopt;
}

// When no range is given, numbers are limited to -10000 to 10000.
PropertySpec spec(const char* name, const char* caption, PropertySpec::Type type, QStringList choices = {},
    double minimum = -10000, double maximum = 10000)
{
    return PropertySpec{QLatin1String(name), QString::fromUtf8(caption), type, std::move(choices), minimum, maximum};
}

} // namespace

DesignerDocument::DesignerDocument(QObject* parent) : QObject(parent), m_undo(new QUndoStack(this))
{
    // The document counts as modified exactly when the undo stack is not at its clean index, so
    // undoing back to a saved state clears the flag again.
    connect(m_undo, &QUndoStack::cleanChanged, this, [this](bool clean) { Q_EMIT modifiedChanged(!clean); });
}

DesignerDocument::~DesignerDocument() = default;

void DesignerDocument::setTemplate(const ReportTemplate& reportTemplate)
{
    // Clearing first keeps undo from bringing back a template from before the load.
    m_undo->clear();
    m_template = reportTemplate;
    m_selection.clear();
    // The first band becomes current, or the page when there are no bands.
    m_currentBand = m_template.bands.isEmpty() ? -1 : 0;
    m_undo->setClean();
    Q_EMIT changed();
    Q_EMIT selectionChanged();
}

bool DesignerDocument::isModified() const
{
    return !m_undo->isClean();
}

void DesignerDocument::setUnmodified()
{
    m_undo->setClean();
}

// Builds a report with a page header 15 high, a master data band 8 high and a page footer 10 high.
// The path is cleared, so save() returns false for the new report until a store is set or saveFile
// is called.
void DesignerDocument::newReport()
{
    ReportTemplate t;
    t.name = QStringLiteral("新报表");
    Band header = Band::defaults(BandType::PageHeader);
    header.name = QStringLiteral("PageHeader1");
    header.height = 15;
    Band data = Band::defaults(BandType::MasterData);
    data.name = QStringLiteral("MasterData1");
    data.height = 8;
    Band footer = Band::defaults(BandType::PageFooter);
    footer.name = QStringLiteral("PageFooter1");
    footer.height = 10;
    t.bands << header << data << footer;
    m_path.clear();
    setTemplate(t);
}

void DesignerDocument::openFile(const QString& path)
{
    // The path and template change only after load returns.
    const ReportTemplate t = ReportTemplate::load(path);
    m_path = path;
    setTemplate(t);
}

void DesignerDocument::saveFile(const QString& path)
{
    m_template.save(path);
    m_path = path;
    // The saved state becomes the clean point, so isModified is false until the next edit.
    m_undo->setClean();
}

void DesignerDocument::setStore(StoreHandler handler, const QString& description)
{
    m_store = std::move(handler);
    m_storeDescription = description;
}

// A store handler takes precedence over the file and receives the template's XML. Returns false
// only when there is neither a handler nor a path.
bool DesignerDocument::save()
{
    if (m_store) {
        m_store(m_template.toXml());
        m_undo->setClean();
        return true;
    }
    if (m_path.isEmpty())
        return false;
    saveFile(m_path);
    return true;
}

void DesignerDocument::setGridSize(double mm)
{
    // A zero, negative or non-finite size is ignored and the old grid stays.
    if (mm > 0 && std::isfinite(mm))
        m_grid = mm;
}

double DesignerDocument::snap(double mm) const
{
    // Snaps to the nearest grid multiple. For example, with a grid of 2.5, an input of 6.3 gives
    // 6.3 / 2.5 = 2.52, which rounds to 3, so the result is 7.5.
    if (!m_snap || m_grid <= 0)
        return mm;
    // Rounded to 0.01 mm so that a snapped value reads back as written.
    return std::round(std::round(mm / m_grid) * m_grid * 100.0) / 100.0;
}

// Page objects and out-of-range bands get the whole paper. A data band on a page with several
// columns is one cell wide; any other band spans the printable width. The height is always the
// band's own height.
QSizeF DesignerDocument::areaSize(int band) const
{
    if (band < 0 || band >= m_template.bands.size())
        return m_template.page.paperSize();
    const double width = m_template.page.columns > 1 && isDataBand(m_template.bands.at(band).type)
        ? m_template.page.cellWidth()
        : m_template.page.printableRect().width();
    return {width, m_template.bands.at(band).height};
}

// The value snaps to the grid, but within kEdgeSnap of 0 or of limit it goes to that edge instead.
// The edge wins over the grid.
double DesignerDocument::snapEdge(double value, double limit) const
{
    if (!m_snap)
        return value;
    double v = snap(value);
    if (std::abs(value) <= kEdgeSnap)
        v = 0;
    else if (std::abs(value - limit) <= kEdgeSnap)
        v = limit;
    return v;
}

// Only edges that differ from before are snapped, so dragging one handle leaves the other edges
// exactly where they were. The +1 sidesteps qFuzzyCompare's failure on values near zero.
QRectF DesignerDocument::snapRect(int band, const QRectF& rect, const QRectF& before) const
{
    const QSizeF area = areaSize(band);
    double left = rect.left(), top = rect.top(), right = rect.right(), bottom = rect.bottom();
    if (!qFuzzyCompare(left + 1, before.left() + 1))
        left = snapEdge(left, area.width());
    if (!qFuzzyCompare(top + 1, before.top() + 1))
        top = snapEdge(top, area.height());
    if (!qFuzzyCompare(right + 1, before.right() + 1))
        right = snapEdge(right, area.width());
    if (!qFuzzyCompare(bottom + 1, before.bottom() + 1))
        bottom = snapEdge(bottom, area.height());
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// The change lambda works on copies and can return false to abandon the edit. An edit that leaves
// both the template and the selection unchanged pushes nothing. Returns whether a step was pushed.
// push then runs redo, which is what actually applies the after state.
bool DesignerDocument::modify(const QString& text, const Change& change, int mergeId)
{
    ReportTemplate after = m_template;
    QList<ObjectRef> selection = m_selection;
    if (!change(after, selection))
        return false;
    if (after == m_template && selection == m_selection)
        return false;
    int current = m_currentBand;
    // The current band is clamped when bands were removed. For example, with three bands left and
    // the current band at 3, it becomes 2.
    if (current >= after.bands.size())
        current = after.bands.isEmpty() ? -1 : int(after.bands.size()) - 1;
    m_undo->push(new SnapshotCommand(this, text, {m_template, m_selection, m_currentBand}, {after, selection, current}, mergeId));
    return true;
}

// This is the only place where an undo step changes the document's state. selectionChanged is
// emitted only when the selection or the current band actually moved.
void DesignerDocument::restore(const ReportTemplate& reportTemplate, const QList<ObjectRef>& selection, int currentBand)
{
    const bool selectionMoved = selection != m_selection || currentBand != m_currentBand;
    m_template = reportTemplate;
    m_selection = selection;
    m_currentBand = currentBand;
    Q_EMIT changed();
    if (selectionMoved)
        Q_EMIT selectionChanged();
}

// These base names are used to build new object names and undo texts.
QString DesignerDocument::kindName(ObjectKind kind)
{
    switch (kind) {
    case ObjectKind::Text:
        return QStringLiteral("Text");
    case ObjectKind::Line:
        return QStringLiteral("Line");
    case ObjectKind::Rect:
        return QStringLiteral("Rect");
    case ObjectKind::Picture:
        return QStringLiteral("Picture");
    case ObjectKind::Barcode:
        return QStringLiteral("Barcode");
    }
    return QStringLiteral("Object");
}

QString DesignerDocument::bandCaption(BandType type)
{
    switch (type) {
    case BandType::ReportTitle:
        return QStringLiteral("报表标题");
    case BandType::PageHeader:
        return QStringLiteral("页眉");
    case BandType::MasterHeader:
        return QStringLiteral("主表头");
    case BandType::MasterData:
        return QStringLiteral("主数据");
    case BandType::MasterFooter:
        return QStringLiteral("主表尾");
    case BandType::DetailHeader:
        return QStringLiteral("明细表头");
    case BandType::DetailData:
        return QStringLiteral("明细数据");
    case BandType::DetailFooter:
        return QStringLiteral("明细表尾");
    case BandType::GroupHeader:
        return QStringLiteral("分组头");
    case BandType::GroupFooter:
        return QStringLiteral("分组尾");
    case BandType::Summary:
        return QStringLiteral("报表合计");
    case BandType::PageFooter:
        return QStringLiteral("页脚");
    case BandType::Overlay:
        return QStringLiteral("覆盖层");
    }
    return {};
}

// The name must be free among all objects on the page and in every band, ignoring case. It takes
// the first free number: with Text1 and text2 taken, a new text object gets Text3.
QString DesignerDocument::uniqueObjectName(const ReportTemplate& t, ObjectKind kind) const
{
    QSet<QString> taken;
    for (const ReportObject& o : t.pageObjects)
        taken.insert(o.name.toLower());
    for (const Band& b : t.bands) {
        for (const ReportObject& o : b.objects)
            taken.insert(o.name.toLower());
    }
    const QString base = kindName(kind);
    for (int n = 1;; ++n) {
        const QString name = base + QString::number(n);
        if (!taken.contains(name.toLower()))
            return name;
    }
}

// Only band names are checked, ignoring case, and the first free number after the type's name is
// used.
QString DesignerDocument::uniqueBandName(const ReportTemplate& t, BandType type) const
{
    const QString base = bandTypeName(type);
    for (int n = 1;; ++n) {
        const QString name = base + QString::number(n);
        const bool taken = std::any_of(
            t.bands.begin(), t.bands.end(), [&](const Band& b) { return b.name.compare(name, Qt::CaseInsensitive) == 0; });
        if (!taken)
            return name;
    }
}

// --- bands ----------------------------------------------------------------------------------

int DesignerDocument::addBand(BandType type, int at)
{
    // Without a valid position, the band goes after the last band whose rank is at most the new
    // type's rank. For example, with PageHeader, MasterData and PageFooter (ranks 1, 4 and 11), a
    // GroupHeader (rank 3) gets index 1. A type that already exists gets the new band placed after
    // it.
    int index = at;
    if (index < 0 || index > m_template.bands.size()) {
        index = 0;
        for (int i = 0; i < m_template.bands.size(); ++i) {
            if (bandRank(m_template.bands.at(i).type) <= bandRank(type))
                index = i + 1;
        }
    }
    modify(QStringLiteral("添加%1").arg(bandCaption(type)), [&](ReportTemplate& t, QList<ObjectRef>& selection) {
        Band b = Band::defaults(type);
        b.name = uniqueBandName(t, type);
        // Data bands start 8 high, and every other type starts 10 high.
        b.height = type == BandType::MasterData || type == BandType::DetailData ? 8 : 10;
        t.bands.insert(index, b);
        // References to later bands shift down by one.
        for (ObjectRef& r : selection) {
            if (r.band >= index)
                ++r.band;
        }
        return true;
    });
    // This runs after modify, so the new band exists when it becomes current.
    setCurrentBand(index);
    return index;
}

bool DesignerDocument::removeBand(int band)
{
    if (band < 0 || band >= m_template.bands.size())
        return false;
    // Selected objects of the removed band leave the selection, and references to later bands
    // shift up by one. Page objects (band -1) are never touched.
    return modify(QStringLiteral("删除区域"), [&](ReportTemplate& t, QList<ObjectRef>& selection) {
        t.bands.removeAt(band);
        QList<ObjectRef> kept;
        for (ObjectRef r : std::as_const(selection)) {
            if (r.band == band)
                continue;
            if (r.band > band)
                --r.band;
            kept << r;
        }
        selection = kept;
        return true;
    });
}

bool DesignerDocument::moveBand(int band, int delta)
{
    const int to = band + delta;
    if (band < 0 || band >= m_template.bands.size() || to < 0 || to >= m_template.bands.size() || delta == 0)
        return false;
    // Only references between the two places shift. For example, when band 1 moves to 3,
    // references to bands 2 and 3 drop by one, and those to band 1 become 3.
    const bool done = modify(QStringLiteral("移动区域"), [&](ReportTemplate& t, QList<ObjectRef>& selection) {
        t.bands.move(band, to);
        for (ObjectRef& r : selection) {
            if (r.band < 0)
                continue;
            if (r.band == band)
                r.band = to;
            else if (band < to && r.band > band && r.band <= to)
                --r.band;
            else if (band > to && r.band >= to && r.band < band)
                ++r.band;
        }
        return true;
    });
    if (done)
        setCurrentBand(to);
    return done;
}

bool DesignerDocument::setBandHeight(int band, double height)
{
    if (band < 0 || band >= m_template.bands.size() || !std::isfinite(height))
        return false;
    // The height is snapped to the grid but kept at kMinBandHeight or more. The band's objects are
    // not moved or clipped.
    const double h = qMax(kMinBandHeight, snap(height));
    return modify(QStringLiteral("区域高度"), [&](ReportTemplate& t, QList<ObjectRef>&) {
        t.bands[band].height = h;
        return true;
    });
}

// This change is not an undo step. An index past the end becomes -1, meaning the page.
void DesignerDocument::setCurrentBand(int band)
{
    if (band >= m_template.bands.size())
        band = -1;
    if (band == m_currentBand)
        return;
    m_currentBand = band;
    Q_EMIT selectionChanged();
}

// --- objects --------------------------------------------------------------------------------

const ReportObject* DesignerDocument::object(ObjectRef ref) const
{
    const QList<ReportObject>* list = objectList(m_template, ref.band);
    if (!list || ref.index < 0 || ref.index >= list->size())
        return nullptr;
    return &list->at(ref.index);
}

// Page objects come first, then each band's objects in band order.
QList<ObjectRef> DesignerDocument::allObjects() const
{
    QList<ObjectRef> out;
    for (int i = 0; i < m_template.pageObjects.size(); ++i)
        out << ObjectRef{-1, i};
    for (int b = 0; b < m_template.bands.size(); ++b) {
        for (int i = 0; i < m_template.bands.at(b).objects.size(); ++i)
            out << ObjectRef{b, i};
    }
    return out;
}

// Band -1 puts the object on the page, while a band past the end adds nothing and returns a
// default ObjectRef. The new object gets a unique name, and a text object shows that name as its
// text. It becomes the only selected object, and its band becomes current.
ObjectRef DesignerDocument::addObject(int band, ObjectKind kind, const QRectF& rect)
{
    if (band >= m_template.bands.size())
        return {};
    ObjectRef added;
    modify(QStringLiteral("添加%1").arg(kindName(kind)), [&](ReportTemplate& t, QList<ObjectRef>& selection) {
        ReportObject o = ReportObject::defaults(kind);
        o.name = uniqueObjectName(t, kind);
        if (kind == ObjectKind::Text)
            o.text = o.name;
        else if (kind == ObjectKind::Barcode)
            o.text = QStringLiteral("123456789012");
        QRectF r = rect;
        // A click without a drag gives the kind's own size; a line drawn up or left keeps its
        // direction.
        if (qFuzzyIsNull(r.width()) && qFuzzyIsNull(r.height()))
            r.setSize(defaultSize(kind));
        // A before rect far outside the area makes every edge count as moved, so all four are
        // snapped.
        r = snapRect(band, QRectF(r.topLeft(), r.size()), QRectF(-1e9, -1e9, 0, 0));
        if (kind != ObjectKind::Line)
            r = r.normalized();
        o.rect = r;
        QList<ReportObject>* list = objectList(t, band);
        list->append(o);
        added = ObjectRef{band, int(list->size()) - 1};
        selection = {added};
        return true;
    });
    if (band >= 0)
        setCurrentBand(band);
    return added;
}

// Returns the objects of one list whose bounds intersect area; area may be dragged in any
// direction. A bad band gives an empty list.
QList<ObjectRef> DesignerDocument::objectsIn(int band, const QRectF& area) const
{
    QList<ObjectRef> out;
    const QList<ReportObject>* list = objectList(m_template, band);
    if (!list)
        return out;
    const QRectF a = area.normalized();
    for (int i = 0; i < list->size(); ++i) {
        // A line has no area: its bounds grown by a hair so that a rubber band can catch it.
        const QRectF r = list->at(i).rect.normalized().adjusted(-0.01, -0.01, 0.01, 0.01);
        if (a.intersects(r))
            out << ObjectRef{band, i};
    }
    return out;
}

// --- selection ------------------------------------------------------------------------------

void DesignerDocument::select(const QList<ObjectRef>& refs)
{
    // Unknown and duplicate references are dropped, and the given order is kept.
    QList<ObjectRef> valid;
    for (const ObjectRef& r : refs) {
        if (object(r) && !valid.contains(r))
            valid << r;
    }
    if (valid == m_selection)
        return;
    m_selection = valid;
    // The first selected object's band becomes current without a second signal. Selecting is not
    // an undo step.
    if (!valid.isEmpty() && valid.first().band >= 0)
        m_currentBand = valid.first().band;
    Q_EMIT selectionChanged();
}

void DesignerDocument::addToSelection(ObjectRef ref)
{
    if (!object(ref) || m_selection.contains(ref))
        return;
    QList<ObjectRef> s = m_selection;
    s << ref;
    select(s);
}

// Removes ref if it is selected and adds it otherwise. An invalid ref is then filtered out by
// select.
void DesignerDocument::toggleSelection(ObjectRef ref)
{
    QList<ObjectRef> s = m_selection;
    if (!s.removeOne(ref))
        s << ref;
    select(s);
}

void DesignerDocument::clearSelection()
{
    select({});
}

// Takes only the current band's objects. When the page is current (-1), it takes every object in
// the report.
void DesignerDocument::selectAll()
{
    QList<ObjectRef> all;
    for (const ObjectRef& r : allObjects()) {
        if (m_currentBand < 0 || r.band == m_currentBand)
            all << r;
    }
    select(all);
}

// --- editing the selection --------------------------------------------------------------------

bool DesignerDocument::moveSelection(QPointF delta)
{
    // The first selected object leads. Its new top-left is snapped, and the same offset is applied
    // to every selected object, so their layout relative to each other is kept. For example, with
    // a grid of 1, x 10.2 and delta 3.5, 13.7 snaps to 14 and every object moves by 3.8.
    if (m_selection.isEmpty())
        return false;
    const ObjectRef first = m_selection.first();
    const QRectF r = object(first)->rect;
    const QSizeF area = areaSize(first.band);
    double x = snap(r.x() + delta.x());
    double y = snap(r.y() + delta.y());
    // An edge near the band's edge sticks to it (when snapping is on).
    const double w = r.width(), h = r.height();
    // Edges are tested against the leading object's band only. The right and bottom tests place
    // the far edge on the band's edge.
    if (m_snap) {
        if (std::abs(r.x() + delta.x()) <= kEdgeSnap)
            x = 0;
        else if (std::abs(r.x() + delta.x() + w - area.width()) <= kEdgeSnap)
            x = area.width() - w;
        if (std::abs(r.y() + delta.y()) <= kEdgeSnap)
            y = 0;
        else if (std::abs(r.y() + delta.y() + h - area.height()) <= kEdgeSnap)
            y = area.height() - h;
    }
    const QPointF d(x - r.x(), y - r.y());
    return modify(QStringLiteral("移动"), [&](ReportTemplate& t, QList<ObjectRef>&) {
        for (const ObjectRef& ref : std::as_const(m_selection))
            objectAt(t, ref)->rect.translate(d);
        return true;
    });
}

// A nudge is not snapped; positions are rounded to 0.01 mm instead. Consecutive nudges of the same
// selection merge into one undo step.
bool DesignerDocument::nudgeSelection(double dx, double dy)
{
    if (m_selection.isEmpty())
        return false;
    return modify(
        QStringLiteral("移动"),
        [&](ReportTemplate& t, QList<ObjectRef>&) {
            for (const ObjectRef& ref : std::as_const(m_selection)) {
                QRectF& r = objectAt(t, ref)->rect;
                r.translate(dx, dy);
                r.moveTopLeft(QPointF(std::round(r.x() * 100) / 100, std::round(r.y() * 100) / 100));
            }
            return true;
        },
        kNudgeMerge);
}

// Widths and heights are rounded to 0.01 mm. Boxes stop at 0, while a line may go negative, since
// a negative size gives its direction. Consecutive grows merge into one undo step.
bool DesignerDocument::growSelection(double dw, double dh)
{
    if (m_selection.isEmpty())
        return false;
    return modify(
        QStringLiteral("改变大小"),
        [&](ReportTemplate& t, QList<ObjectRef>&) {
            for (const ObjectRef& ref : std::as_const(m_selection)) {
                ReportObject* o = objectAt(t, ref);
                const double minimum = o->kind == ObjectKind::Line ? -10000 : 0;
                o->rect.setWidth(qMax(minimum, std::round((o->rect.width() + dw) * 100) / 100));
                o->rect.setHeight(qMax(minimum, std::round((o->rect.height() + dh) * 100) / 100));
            }
            return true;
        },
        kGrowMerge);
}

bool DesignerDocument::resizeObject(ObjectRef ref, const QRectF& rect)
{
    const ReportObject* o = object(ref);
    if (!o)
        return false;
    // Only moved edges are snapped. Any box except a line is normalised so that its width and
    // height stay positive.
    QRectF r = snapRect(ref.band, rect, o->rect);
    if (o->kind != ObjectKind::Line)
        r = r.normalized();
    return modify(QStringLiteral("改变大小"), [&](ReportTemplate& t, QList<ObjectRef>&) {
        objectAt(t, ref)->rect = r;
        return true;
    });
}

// The first selected object is the reference and keeps its place; at least two objects are needed.
// A centre mode keeps each object's size: a 10-wide object aligned to a reference centred at x 50
// gets left 45.
bool DesignerDocument::align(AlignMode mode)
{
    if (m_selection.size() < 2)
        return false;
    const QRectF ref = object(m_selection.first())->rect;
    return modify(QStringLiteral("对齐"), [&](ReportTemplate& t, QList<ObjectRef>&) {
        for (const ObjectRef& sel : std::as_const(m_selection)) {
            QRectF& r = objectAt(t, sel)->rect;
            switch (mode) {
            case AlignMode::Left:
                r.moveLeft(ref.left());
                break;
            case AlignMode::Right:
                r.moveRight(ref.right());
                break;
            case AlignMode::Top:
                r.moveTop(ref.top());
                break;
            case AlignMode::Bottom:
                r.moveBottom(ref.bottom());
                break;
            case AlignMode::HorizontalCenter:
                r.moveLeft(ref.center().x() - r.width() / 2);
                break;
            case AlignMode::VerticalCenter:
                r.moveTop(ref.center().y() - r.height() / 2);
                break;
            }
        }
        return true;
    });
}

// Width copies only the width, Height only the height, and any other mode both, all taken from the
// first selected object.
bool DesignerDocument::sameSize(SizeMode mode)
{
    if (m_selection.size() < 2)
        return false;
    const QRectF ref = object(m_selection.first())->rect;
    return modify(QStringLiteral("相同大小"), [&](ReportTemplate& t, QList<ObjectRef>&) {
        for (const ObjectRef& sel : std::as_const(m_selection)) {
            QRectF& r = objectAt(t, sel)->rect;
            if (mode != SizeMode::Height)
                r.setWidth(ref.width());
            if (mode != SizeMode::Width)
                r.setHeight(ref.height());
        }
        return true;
    });
}

namespace {

// Moves the selected objects of each list to its end (front) or its start (back), keeping
// their order among themselves, and points the selection at their new places.
bool reorder(ReportTemplate& t, QList<ObjectRef>& selection, bool toFront)
{
    QList<int> bands;
    for (const ObjectRef& r : std::as_const(selection)) {
        if (!bands.contains(r.band))
            bands << r.band;
    }
    QList<ObjectRef> moved;
    for (int band : std::as_const(bands)) {
        QList<ReportObject>* list = objectList(t, band);
        QList<ReportObject> chosen, rest;
        for (int i = 0; i < list->size(); ++i)
            (selection.contains(ObjectRef{band, i}) ? chosen : rest) << list->at(i);
        *list = toFront ? rest + chosen : chosen + rest;
        const int start = toFront ? int(rest.size()) : 0;
        for (int i = 0; i < chosen.size(); ++i)
            moved << ObjectRef{band, start + i};
    }
    selection = moved;
    return true;
}

} // namespace

bool DesignerDocument::bringToFront()
{
    if (m_selection.isEmpty())
        return false;
    return modify(QStringLiteral("置于顶层"), [](ReportTemplate& t, QList<ObjectRef>& s) { return reorder(t, s, true); });
}

bool DesignerDocument::sendToBack()
{
    if (m_selection.isEmpty())
        return false;
    return modify(QStringLiteral("置于底层"), [](ReportTemplate& t, QList<ObjectRef>& s) { return reorder(t, s, false); });
}

// The objects are copied as values in sorted order, so a paste keeps their stacking order and
// later edits leave the clipboard alone. Objects from several bands all go into one list.
void DesignerDocument::copy()
{
    if (m_selection.isEmpty())
        return;
    Clipboard& c = clipboard();
    c.objects.clear();
    QList<ObjectRef> sorted = m_selection;
    std::sort(sorted.begin(), sorted.end());
    for (const ObjectRef& r : std::as_const(sorted))
        c.objects << *object(r);
    c.band = sorted.first().band;
    // A page object records BandType::Overlay as its type.
    c.bandType = c.band >= 0 ? m_template.bands.at(c.band).type : BandType::Overlay;
}

bool DesignerDocument::cut()
{
    if (m_selection.isEmpty())
        return false;
    // The clipboard keeps the objects even when the deletion is undone.
    copy();
    return deleteSelection();
}

bool DesignerDocument::canPaste() const
{
    return !clipboard().objects.isEmpty();
}

bool DesignerDocument::paste(int band)
{
    const Clipboard& c = clipboard();
    if (c.objects.isEmpty())
        return false;
    int target = band;
    // Any band outside the template, -1 included, means no place was given. The current band is
    // then used, else the band they were copied from if it still exists, else the first band. Only
    // a report with no bands receives the objects as page objects.
    if (target < 0 || target >= m_template.bands.size()) {
        if (m_currentBand >= 0)
            target = m_currentBand;
        else if (c.band >= 0 && c.band < m_template.bands.size())
            target = c.band;
        else
            target = m_template.bands.isEmpty() ? -1 : 0;
    }
    return modify(QStringLiteral("粘贴"), [&](ReportTemplate& t, QList<ObjectRef>& selection) {
        QList<ReportObject>* list = objectList(t, target);
        // Pasted over their originals they would hide them: shifted by a grid step then.
        bool covers = false;
        for (const ReportObject& o : c.objects) {
            covers = covers || std::any_of(list->begin(), list->end(), [&](const ReportObject& e) { return e.rect == o.rect; });
        }
        // The shift is one grid step but never less than 1 mm. A grid of 2.5 shifts by 2.5, and a
        // grid of 0.5 shifts by 1.
        const double shift = covers ? qMax(m_grid, 1.0) : 0;
        selection.clear();
        for (ReportObject o : c.objects) {
            // Each pasted object gets a fresh unique name, and the pasted objects become the
            // selection.
            o.name = uniqueObjectName(t, o.kind);
            o.rect.translate(shift, shift);
            list->append(o);
            selection << ObjectRef{target, int(list->size()) - 1};
        }
        return true;
    });
}

bool DesignerDocument::deleteSelection()
{
    if (m_selection.isEmpty())
        return false;
    return modify(QStringLiteral("删除"), [&](ReportTemplate& t, QList<ObjectRef>& selection) {
        QList<ObjectRef> sorted = selection;
        // Removing from the highest reference down means a removal never shifts an index still
        // waiting to be removed.
        std::sort(sorted.begin(), sorted.end(), std::greater<>());
        for (const ObjectRef& r : std::as_const(sorted))
            objectList(t, r.band)->removeAt(r.index);
        selection.clear();
        return true;
    });
}

// Selects every text and barcode object whose text contains the given text, ignoring case, and
// returns how many there are. An empty text clears the selection and returns 0.
int DesignerDocument::findText(const QString& text)
{
    QList<ObjectRef> found;
    if (!text.isEmpty()) {
        for (const ObjectRef& r : allObjects()) {
            const ReportObject* o = object(r);
            if ((o->kind == ObjectKind::Text || o->kind == ObjectKind::Barcode) && o->text.contains(text, Qt::CaseInsensitive))
                found << r;
        }
    }
    select(found);
    return int(found.size());
}

// count counts objects, not occurrences. For example, replacing "abc" with "x" in "abc ABC" gives
// "x x" and a count of 1. When nothing matches, the lambda returns false and no undo step is made.
int DesignerDocument::replaceText(const QString& text, const QString& replacement)
{
    if (text.isEmpty())
        return 0;
    int count = 0;
    modify(QStringLiteral("替换"), [&](ReportTemplate& t, QList<ObjectRef>&) {
        auto each = [&](QList<ReportObject>& list) {
            for (ReportObject& o : list) {
                if ((o.kind == ObjectKind::Text || o.kind == ObjectKind::Barcode) && o.text.contains(text, Qt::CaseInsensitive)) {
                    o.text.replace(text, replacement, Qt::CaseInsensitive);
                    ++count;
                }
            }
        };
        each(t.pageObjects);
        for (Band& b : t.bands)
            each(b.objects);
        return count > 0;
    });
    return count;
}

// --- properties -----------------------------------------------------------------------------

QList<PropertySpec> DesignerDocument::objectProperties(ObjectKind kind)
{
    using T = PropertySpec::Type;
    // Besides feeding the property editor, this list is the whitelist that changedObject checks. A
    // name missing here can't be set, and its type and range decide what values are accepted.
    QList<PropertySpec> s{spec("name", "名称", T::Text), spec("x", "左", T::Number), spec("y", "上", T::Number),
        spec("width", "宽", T::Number), spec("height", "高", T::Number)};
    const PropertySpec frame = spec("frame", "边框 (all/none/ltrb)", T::Text);
    const QList<PropertySpec> pen{spec("penWidth", "线宽", T::Number, {}, 0, 20), spec("penColor", "线条颜色", T::Color),
        spec("penStyle", "线型", T::Choice, kPenStyles)};
    switch (kind) {
    case ObjectKind::Text:
        s << spec("text", "文本", T::TextWithExpressions) << spec("format", "显示格式", T::Text) << spec("font", "字体", T::Font)
          << spec("fontSize", "字号", T::Number, {}, 1, 200) << spec("bold", "粗体", T::Bool) << spec("italic", "斜体", T::Bool)
          << spec("underline", "下划线", T::Bool) << spec("color", "文字颜色", T::Color)
          << spec("hAlign", "水平对齐", T::Choice, kHAlign) << spec("vAlign", "垂直对齐", T::Choice, kVAlign)
          << spec("wordWrap", "自动换行", T::Bool) << spec("canGrow", "自动增高", T::Bool) << frame << pen
          << spec("fill", "填充颜色", T::Color);
        break;
    case ObjectKind::Line:
        s << pen;
        break;
    case ObjectKind::Rect:
        s << frame << pen << spec("fill", "填充颜色", T::Color);
        break;
    case ObjectKind::Picture:
        s << spec("file", "图片文件", T::TextWithExpressions) << spec("data", "图片字段", T::Expression)
          << spec("keepAspect", "保持比例", T::Bool) << frame << pen;
        break;
    case ObjectKind::Barcode:
        s << spec("text", "条码内容", T::TextWithExpressions) << spec("symbology", "条码类型", T::Choice, kSymbologies)
          << spec("showText", "显示文字", T::Bool) << spec("color", "颜色", T::Color);
        break;
    }
    return s;
}

QList<PropertySpec> DesignerDocument::bandProperties(BandType type)
{
    using T = PropertySpec::Type;
    // Heights below kMinBandHeight or above 2000 are refused by setBandProperty.
    QList<PropertySpec> s{spec("name", "名称", T::Text), spec("height", "高度", T::Number, {}, kMinBandHeight, 2000)};
    if (isDataBand(type))
        s << spec("dataset", "数据集", T::Text);
    if (type == BandType::DetailData)
        s << spec("masterKey", "主表关联字段", T::Text) << spec("detailKey", "明细关联字段", T::Text)
          << spec("masterBand", "所属明细栏", T::Text);
    if (type == BandType::GroupHeader)
        s << spec("condition", "分组条件", T::Expression);
    if (type == BandType::MasterHeader || type == BandType::DetailHeader || type == BandType::GroupHeader)
        s << spec("repeatOnEveryPage", "每页重复", T::Bool);
    if (type == BandType::PageHeader || type == BandType::PageFooter)
        s << spec("printOnFirstPage", "首页打印", T::Bool);
    s << spec("startNewPage", "另起一页", T::Bool);
    s << spec("resetPageNumbers", "页码重新开始", T::Bool);
    return s;
}

QList<PropertySpec> DesignerDocument::pageProperties()
{
    using T = PropertySpec::Type;
    // The name is listed here but handled apart by setPageProperty through setReportName.
    return {spec("name", "报表名称", T::Text), spec("paper", "纸张", T::Choice, kPapers),
        spec("width", "纸宽 (自定义)", T::Number, {}, 10, 2000), spec("height", "纸高 (自定义)", T::Number, {}, 10, 5000),
        spec("landscape", "横向", T::Bool), spec("marginLeft", "左边距", T::Number, {}, 0, 500),
        spec("marginTop", "上边距", T::Number, {}, 0, 500), spec("marginRight", "右边距", T::Number, {}, 0, 500),
        spec("marginBottom", "下边距", T::Number, {}, 0, 500), spec("columns", "每行标签数", T::Number, {}, 1, 50),
        spec("columnWidth", "标签宽度 (0 平分)", T::Number, {}, 0, 2000), spec("columnGap", "列间距", T::Number, {}, 0, 500),
        spec("rowGap", "行间距", T::Number, {}, 0, 500)};
}

// Reads an object property by the names objectProperties lists. Colours come back as names, or as
// an empty string for none. An unknown name or a bad reference gives an invalid QVariant.
QVariant DesignerDocument::objectProperty(ObjectRef ref, const QString& name) const
{
    const ReportObject* o = object(ref);
    if (!o)
        return {};
    if (name == QLatin1String("name"))
        return o->name;
    if (name == QLatin1String("x"))
        return o->rect.x();
    if (name == QLatin1String("y"))
        return o->rect.y();
    if (name == QLatin1String("width"))
        return o->rect.width();
    if (name == QLatin1String("height"))
        return o->rect.height();
    if (name == QLatin1String("text"))
        return o->text;
    if (name == QLatin1String("format"))
        return o->format;
    if (name == QLatin1String("font"))
        return o->font.family;
    if (name == QLatin1String("fontSize"))
        return o->font.size;
    if (name == QLatin1String("bold"))
        return o->font.bold;
    if (name == QLatin1String("italic"))
        return o->font.italic;
    if (name == QLatin1String("underline"))
        return o->font.underline;
    if (name == QLatin1String("color"))
        return colorValue(o->color);
    // The horizontal-centre bit is tested first, then right; anything else reads as left. The
    // vertical test works the same way with middle and bottom.
    if (name == QLatin1String("hAlign"))
        return o->alignment & Qt::AlignHCenter ? kHAlign[1] : o->alignment & Qt::AlignRight ? kHAlign[2] : kHAlign[0];
    if (name == QLatin1String("vAlign"))
        return o->alignment & Qt::AlignVCenter ? kVAlign[1] : o->alignment & Qt::AlignBottom ? kVAlign[2] : kVAlign[0];
    if (name == QLatin1String("wordWrap"))
        return o->wordWrap;
    if (name == QLatin1String("canGrow"))
        return o->canGrow;
    if (name == QLatin1String("frame"))
        return frameSidesName(o->frame);
    if (name == QLatin1String("penWidth"))
        return o->penWidth;
    if (name == QLatin1String("penColor"))
        return colorValue(o->penColor);
    // A pen style missing from the table reads as solid.
    if (name == QLatin1String("penStyle"))
        return kPenStyles.value(int(kPenStyleValues.indexOf(o->penStyle)), kPenStyles[0]);
    if (name == QLatin1String("fill"))
        return colorValue(o->fill);
    if (name == QLatin1String("file"))
        return o->file;
    if (name == QLatin1String("data"))
        return o->data;
    if (name == QLatin1String("keepAspect"))
        return o->keepAspect;
    if (name == QLatin1String("symbology"))
        return o->symbology;
    if (name == QLatin1String("showText"))
        return o->showText;
    return {};
}

// Checks one property value against the spec of the object's kind and, when it is accepted, writes
// the changed object to out. The template itself is not touched. Returns false for an unknown
// name, a value of the wrong type or out of range, a clashing name, or an invalid value.
bool DesignerDocument::changedObject(ObjectRef ref, const QString& name, const QVariant& value, ReportObject* out) const
{
    const ReportObject* current = object(ref);
    if (!current)
        return false;
    const std::optional<PropertySpec> s = findSpec(objectProperties(current->kind), name);
    if (!s)
        return false;
    ReportObject& o = *out;
    o = *current;
    double number = 0;
    bool flag = false;
    QColor color;
    using T = PropertySpec::Type;
    switch (s->type) {
    case T::Number:
        if (!toNumber(value, &number) || !inRange(*s, number))
            return false;
        break;
    case T::Bool:
        if (!toBool(value, &flag))
            return false;
        break;
    case T::Color:
        // Only a fill may be set to no colour.
        if (!toColor(value, name == QLatin1String("fill"), &color))
            return false;
        break;
    case T::Choice:
        // For choices the value must match a listed text exactly, so the later indexOf lookups
        // always find it.
        if (!s->choices.contains(value.toString()))
            return false;
        break;
    default:
        break;
    }
    const QString text = value.toString();
    if (name == QLatin1String("name")) {
        const QString n = text.trimmed();
        if (n.isEmpty())
            return false;
        // Object names must be unique across the whole report, ignoring case, and the object's own
        // current name is not counted.
        for (const ObjectRef& other : allObjects()) {
            if (other != ref && object(other)->name.compare(n, Qt::CaseInsensitive) == 0)
                return false;
        }
        o.name = n;
    } else if (name == QLatin1String("x"))
        o.rect.moveLeft(number);
    else if (name == QLatin1String("y"))
        o.rect.moveTop(number);
    else if (name == QLatin1String("width")) {
        // A box can't have a negative size; a line can, to point up or left.
        if (number < 0 && o.kind != ObjectKind::Line)
            return false;
        o.rect.setWidth(number);
    } else if (name == QLatin1String("height")) {
        if (number < 0 && o.kind != ObjectKind::Line)
            return false;
        o.rect.setHeight(number);
    } else if (name == QLatin1String("text"))
        o.text = text;
    else if (name == QLatin1String("format"))
        o.format = text;
    else if (name == QLatin1String("font")) {
        if (text.trimmed().isEmpty())
            return false;
        o.font.family = text.trimmed();
    } else if (name == QLatin1String("fontSize"))
        o.font.size = number;
    else if (name == QLatin1String("bold"))
        o.font.bold = flag;
    else if (name == QLatin1String("italic"))
        o.font.italic = flag;
    else if (name == QLatin1String("underline"))
        o.font.underline = flag;
    else if (name == QLatin1String("color"))
        o.color = color;
    else if (name == QLatin1String("hAlign")) {
        const int i = int(kHAlign.indexOf(text));
        const Qt::Alignment h = i == 1 ? Qt::AlignHCenter : i == 2 ? Qt::AlignRight : Qt::AlignLeft;
        // Only the horizontal bits are replaced, so the vertical alignment is kept.
        o.alignment = h | (o.alignment & Qt::AlignVertical_Mask);
    } else if (name == QLatin1String("vAlign")) {
        const int i = int(kVAlign.indexOf(text));
        const Qt::Alignment v = i == 1 ? Qt::AlignVCenter : i == 2 ? Qt::AlignBottom : Qt::AlignTop;
        o.alignment = v | (o.alignment & Qt::AlignHorizontal_Mask);
    } else if (name == QLatin1String("wordWrap"))
        o.wordWrap = flag;
    else if (name == QLatin1String("canGrow"))
        o.canGrow = flag;
    else if (name == QLatin1String("frame")) {
        if (!frameSidesFromName(text, &o.frame))
            return false;
    } else if (name == QLatin1String("penWidth"))
        o.penWidth = number;
    else if (name == QLatin1String("penColor"))
        o.penColor = color;
    else if (name == QLatin1String("penStyle"))
        o.penStyle = kPenStyleValues.at(kPenStyles.indexOf(text));
    else if (name == QLatin1String("fill"))
        o.fill = color;
    else if (name == QLatin1String("file"))
        o.file = text;
    else if (name == QLatin1String("data"))
        o.data = text;
    else if (name == QLatin1String("keepAspect"))
        o.keepAspect = flag;
    else if (name == QLatin1String("symbology"))
        o.symbology = text;
    else if (name == QLatin1String("showText"))
        o.showText = flag;
    else
        return false;
    return true;
}

bool DesignerDocument::setObjectProperty(ObjectRef ref, const QString& name, const QVariant& value)
{
    ReportObject o;
    if (!changedObject(ref, name, value, &o))
        return false;
    // ref was checked by changedObject, so objectAt can't return null here.
    return modify(QStringLiteral("属性"), [&](ReportTemplate& t, QList<ObjectRef>&) {
        *objectAt(t, ref) = o;
        return true;
    });
}

bool DesignerDocument::setSelectionProperty(const QString& name, const QVariant& value)
{
    // Every selected object that has the property and takes the value changes, in one step;
    // a name stays with one object.
    if (m_selection.isEmpty() || (name == QLatin1String("name") && m_selection.size() > 1))
        return false;
    QList<QPair<ObjectRef, ReportObject>> changes;
    // An object that refuses the value stays as it is and doesn't stop the others.
    for (const ObjectRef& r : m_selection) {
        ReportObject o;
        if (changedObject(r, name, value, &o))
            changes.append({r, o});
    }
    if (changes.isEmpty())
        return false;
    return modify(QStringLiteral("属性"), [&](ReportTemplate& t, QList<ObjectRef>&) {
        for (const auto& [r, o] : std::as_const(changes))
            *objectAt(t, r) = o;
        return true;
    });
}

// Reads a band property by the names bandProperties lists. A bad band or an unknown name gives an
// invalid QVariant.
QVariant DesignerDocument::bandProperty(int band, const QString& name) const
{
    if (band < 0 || band >= m_template.bands.size())
        return {};
    const Band& b = m_template.bands.at(band);
    if (name == QLatin1String("name"))
        return b.name;
    if (name == QLatin1String("height"))
        return b.height;
    if (name == QLatin1String("dataset"))
        return b.dataset;
    if (name == QLatin1String("masterKey"))
        return b.masterKey;
    if (name == QLatin1String("detailKey"))
        return b.detailKey;
    if (name == QLatin1String("masterBand"))
        return b.masterBand;
    if (name == QLatin1String("condition"))
        return b.condition;
    if (name == QLatin1String("repeatOnEveryPage"))
        return b.repeatOnEveryPage;
    if (name == QLatin1String("startNewPage"))
        return b.startNewPage;
    if (name == QLatin1String("resetPageNumbers"))
        return b.resetPageNumbers;
    if (name == QLatin1String("printOnFirstPage"))
        return b.printOnFirstPage;
    return {};
}

bool DesignerDocument::setBandProperty(int band, const QString& name, const QVariant& value)
{
    if (band < 0 || band >= m_template.bands.size())
        return false;
    // A property that the band's type doesn't list, such as masterKey on a page header, is
    // refused.
    const std::optional<PropertySpec> s = findSpec(bandProperties(m_template.bands.at(band).type), name);
    if (!s)
        return false;
    Band b = m_template.bands.at(band);
    double number = 0;
    bool flag = false;
    if (s->type == PropertySpec::Type::Number && (!toNumber(value, &number) || !inRange(*s, number)))
        return false;
    if (s->type == PropertySpec::Type::Bool && !toBool(value, &flag))
        return false;
    // Unlike object text, band text values are trimmed.
    const QString text = value.toString().trimmed();
    if (name == QLatin1String("name")) {
        if (text.isEmpty())
            return false;
        // Band names must be unique among bands, ignoring case.
        for (int i = 0; i < m_template.bands.size(); ++i) {
            if (i != band && m_template.bands.at(i).name.compare(text, Qt::CaseInsensitive) == 0)
                return false;
        }
        b.name = text;
    } else if (name == QLatin1String("height"))
        b.height = number;
    else if (name == QLatin1String("dataset"))
        b.dataset = text;
    else if (name == QLatin1String("masterKey"))
        b.masterKey = text;
    else if (name == QLatin1String("detailKey"))
        b.detailKey = text;
    else if (name == QLatin1String("masterBand"))
        b.masterBand = text;
    else if (name == QLatin1String("condition"))
        b.condition = text;
    else if (name == QLatin1String("repeatOnEveryPage"))
        b.repeatOnEveryPage = flag;
    else if (name == QLatin1String("startNewPage"))
        b.startNewPage = flag;
    else if (name == QLatin1String("resetPageNumbers"))
        b.resetPageNumbers = flag;
    else if (name == QLatin1String("printOnFirstPage"))
        b.printOnFirstPage = flag;
    // The property's caption is used as the undo text. An unchanged value is dropped by modify.
    return modify(s->caption, [&](ReportTemplate& t, QList<ObjectRef>&) {
        t.bands[band] = b;
        return true;
    });
}

QVariant DesignerDocument::pageProperty(const QString& name) const
{
    const PageSetup& p = m_template.page;
    if (name == QLatin1String("name"))
        return m_template.name;
    if (name == QLatin1String("paper"))
        return p.paper;
    if (name == QLatin1String("width"))
        return p.width;
    if (name == QLatin1String("height"))
        return p.height;
    if (name == QLatin1String("landscape"))
        return p.landscape;
    if (name == QLatin1String("marginLeft"))
        return p.marginLeft;
    if (name == QLatin1String("marginTop"))
        return p.marginTop;
    if (name == QLatin1String("marginRight"))
        return p.marginRight;
    if (name == QLatin1String("marginBottom"))
        return p.marginBottom;
    if (name == QLatin1String("columns"))
        return p.columns;
    if (name == QLatin1String("columnWidth"))
        return p.columnWidth;
    if (name == QLatin1String("columnGap"))
        return p.columnGap;
    if (name == QLatin1String("rowGap"))
        return p.rowGap;
    return {};
}

bool DesignerDocument::setPageProperty(const QString& name, const QVariant& value)
{
    // The name goes to setReportName, so it gets its own undo text and skips the margin check.
    if (name == QLatin1String("name"))
        return setReportName(value.toString());
    const std::optional<PropertySpec> s = findSpec(pageProperties(), name);
    if (!s)
        return false;
    PageSetup p = m_template.page;
    double number = 0;
    bool flag = false;
    if (s->type == PropertySpec::Type::Number && (!toNumber(value, &number) || !inRange(*s, number)))
        return false;
    if (s->type == PropertySpec::Type::Bool && !toBool(value, &flag))
        return false;
    if (s->type == PropertySpec::Type::Choice && !s->choices.contains(value.toString()))
        return false;
    if (name == QLatin1String("paper"))
        p.paper = value.toString();
    else if (name == QLatin1String("width"))
        p.width = number;
    else if (name == QLatin1String("height"))
        p.height = number;
    else if (name == QLatin1String("landscape"))
        p.landscape = flag;
    else if (name == QLatin1String("marginLeft"))
        p.marginLeft = number;
    else if (name == QLatin1String("marginTop"))
        p.marginTop = number;
    else if (name == QLatin1String("marginRight"))
        p.marginRight = number;
    else if (name == QLatin1String("marginBottom"))
        p.marginBottom = number;
    else if (name == QLatin1String("columns")) {
        // The column count must be a whole number, so 2.5 is refused.
        if (number != std::floor(number))
            return false;
        p.columns = int(number);
    } else if (name == QLatin1String("columnWidth"))
        p.columnWidth = number;
    else if (name == QLatin1String("columnGap"))
        p.columnGap = number;
    else if (name == QLatin1String("rowGap"))
        p.rowGap = number;
    // Every page change ends in setPage's room check.
    return setPage(p);
}

bool DesignerDocument::setPage(const PageSetup& page)
{
    // For example, with a paper 210 wide, left and right margins of 100 and 110 add up to 210 and
    // are refused. A column count below 1 is refused as well.
    const QSizeF paper = page.paperSize();
    // Margins that leave no room would give pages on which nothing fits.
    if (page.marginLeft + page.marginRight >= paper.width() || page.marginTop + page.marginBottom >= paper.height()
        || page.columns < 1)
        return false;
    return modify(QStringLiteral("页面设置"), [&](ReportTemplate& t, QList<ObjectRef>&) {
        t.page = page;
        return true;
    });
}

bool DesignerDocument::setReportName(const QString& name)
{
    return modify(QStringLiteral("报表名称"), [&](ReportTemplate& t, QList<ObjectRef>&) {
        // The name is trimmed and may be empty. A name that is unchanged after trimming makes no
        // undo step.
        t.name = name.trimmed();
        return true;
    });
}

} // namespace lumeno::reports
