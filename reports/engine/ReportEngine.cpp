/*
 * Turns a report template and its bound datasets into laid-out pages. ReportEngine keeps datasets
 * by name and hands them to a Preparer. Its compile step builds blocks of master, group and detail
 * bands, binds each field reference to a dataset slot and creates an accumulator for each
 * aggregate. Its run walks the blocks row by row, rendering each band at the origin and then
 * placing, moving or splitting it on the current page, starting pages as room runs out. Texts that
 * read TotalPages# are kept as patches and laid out again once every page exists; the Preparer is
 * also the context expressions call back into.
 */
#include "reports/engine/ReportEngine.h"

#include "kernel/pictures/Picture.h"

#include "reports/engine/Barcode.h"
#include "reports/engine/Expression.h"
#include "reports/engine/ReportError.h"
#include "reports/engine/ReportValue.h"
#include "reports/engine/TextLayout.h"

#include "kernel/db/RecordSet.h"
#include "kernel/session/AppHome.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace lumeno::reports {

namespace {

// Tolerance for layout comparisons, so rounding in heights and line origins does not send a band
// that exactly fills the room to a new page.
constexpr double kEpsilon = 0.001; // mm
// At most this many distinct warnings are kept, plus one closing entry saying the rest were left
// out, so the list never exceeds 101 entries.
constexpr int kMaxWarnings = 100;

struct Block;
struct DetailBlock;

// A template object with its texts and expressions parsed and bound; only the members its kind
// uses are filled, the others stay empty.
struct CompiledObject {
    const ReportObject* object = nullptr;
    TextTemplate text; // Text, Barcode
    TextTemplate file; // Picture
    Expression data; // Picture
};

// A template band compiled for the run: its objects, its dataset binding and its place in the
// block structure, which the run reads instead of the template.
struct CompiledBand {
    const Band* band = nullptr;
    QString name; // the band's name, or its type and number when it has none
    QList<CompiledObject> objects;
    Expression condition; // GroupHeader
    int dataset = -1; // data bands: slot of the bound dataset, -1 for a band printed once
    // Field indexes in the master's dataset and in this band's own dataset whose values must match
    // for a detail row to print under a master row; -1 when the detail takes every row.
    int masterKeyField = -1; // DetailData
    int detailKeyField = -1;
    // Set when any object reads an aggregate, so a data row is rendered again after its own values
    // have been accumulated.
    bool hasAggregates = false;
    bool splits = false; // holds a text that may grow: continues on the next page where the page ends
    Block* block = nullptr; // master, group and detail bands
    DetailBlock* detail = nullptr; // detail bands
    int groupIndex = -1; // group headers and footers, 0 outermost
};

// A detail header, data band and footer that run under each row of their master; children hold
// details nested under this detail's rows.
struct DetailBlock {
    Block* owner = nullptr;
    DetailBlock* parent = nullptr; // a detail of a detail: runs under each row of its parent
    QList<DetailBlock*> children;
    CompiledBand* header = nullptr;
    CompiledBand* data = nullptr;
    CompiledBand* footer = nullptr;
    // Detail row numbers grouped by the text of their key field, so each master row finds its rows
    // with one lookup instead of a scan; indexed tells that the grouping is built.
    QHash<QString, QList<int>> rowsByKey; // filled at the block's first run
    bool indexed = false;
};

// One master run: optional header, the master data band, group headers and footers around it, the
// details under each row and an optional footer; blocks run one after another in template order.
struct Block {
    CompiledBand* header = nullptr;
    CompiledBand* data = nullptr;
    CompiledBand* footer = nullptr;
    // Kept in step: each group header appends a null footer slot that a later group footer fills,
    // so both lists always have the same length.
    QList<CompiledBand*> groupHeaders;
    QList<CompiledBand*> groupFooters; // by group, null when a group has no footer
    QList<DetailBlock*> details;
};

// When an accumulator starts over: never, at each new page, when its group's header prints, when
// its master block starts, or when its detail starts under a new master row.
enum class Reset { Never, Page, Group, MasterRun, DetailRun };

// Running state of one aggregate call: fed by each placed row of its source band and cleared
// according to reset, with block, group and detail naming which run clears it.
struct Accumulator {
    const ExprNode* node = nullptr;
    CompiledBand* source = nullptr;
    Reset reset = Reset::Never;
    Block* block = nullptr;
    int group = -1;
    DetailBlock* detail = nullptr;

    // Two totals run side by side: cents stays exact for money amounts, while sum is what result
    // uses once any value had finer fractions than cents.
    long double sum = 0;
    qint64 cents = 0;
    bool exact = true; // every value so far was a whole number of cents
    qint64 count = 0;
    QVariant min;
    QVariant max;

    void clear()
    {
        sum = 0;
        cents = 0;
        exact = true;
        count = 0;
        min = max = QVariant();
    }

    // Takes the argument already evaluated at one source row. Nulls are skipped entirely, so they
    // count neither in COUNT(x) nor in AVG's divisor. A non-numeric value makes SUM and AVG throw,
    // which accumulate turns into a warning.
    void add(const QVariant& v)
    {
        using K = ExprNode::AggregateKind;
        if (node->args.empty()) { // COUNT(Band)
            ++count;
            return;
        }
        if (value::isNull(v))
            return;
        if (node->aggregate == K::Sum || node->aggregate == K::Avg) {
            const auto n = value::toNumber(v);
            if (!n)
                throw ReportError(QStringLiteral("%1 的值“%2”不是数字").arg(node->name, v.toString()));
            sum += *n;
            // Money is summed in whole cents, so that a column of amounts adds up exactly.
            const long double c = static_cast<long double>(*n) * 100;
            const long double rounded = std::nearbyint(c);
            if (exact && std::fabs(c - rounded) < 1e-6L && std::fabs(rounded) < 9e15L)
                cents += static_cast<qint64>(rounded);
            else
                exact = false;
        } else if (node->aggregate == K::Min) {
            // count is 0 only before the first non-null value, so that value seeds min or max
            // whatever it compares to.
            if (count == 0 || value::compare(v, min) < 0)
                min = v;
        } else if (node->aggregate == K::Max) {
            if (count == 0 || value::compare(v, max) > 0)
                max = v;
        }
        ++count;
    }

    // Over no values, Avg gives null while Sum gives 0, because the cleared state is exact with
    // zero cents.
    QVariant result() const
    {
        using K = ExprNode::AggregateKind;
        switch (node->aggregate) {
        case K::Sum:
            // Whole cents turned back into an amount: 1999 + 1 cents gives 20.0, with no binary
            // rounding drift from adding 19.99 and 0.01.
            return exact ? double(cents) / 100.0 : double(sum);
        case K::Count:
            return count;
        case K::Avg:
            if (count == 0)
                return {};
            return (exact ? double(cents) / 100.0 : double(sum)) / double(count);
        case K::Min:
            return min;
        case K::Max:
            return max;
        }
        return {};
    }
};

// A bound dataset as the run sees it; current is the row every field reference reads, moved by the
// runs and restored around page footers.
struct DatasetSlot {
    QString name;
    ReportDataset* dataset = nullptr;
    int rows = -1; // counted when first needed
    int current = 0;
};

// Where one field node reads from, resolved at compile time so evaluation needs no name lookup.
struct FieldRef {
    int dataset = -1;
    int field = -1;
};

// A text that reads TotalPages#: its parts with everything else already computed.
struct Patch {
    // A part is a literal when expression is null; patchTotalPages evaluates only the expression
    // parts.
    struct Part {
        QString literal;
        ExprPtr expression;
    };
    QList<Part> parts;
    QString format;
    Qt::Alignment alignment;
    bool wordWrap = true;
    QString where;
    // A text split between pages: each part keeps the box of the whole text, relative to its own
    // top, and shows the lines of the whole that fall into it.
    double wholeTop = 0;
    double wholeHeight = -1; // less than 0: the text is whole
};

// A band rendered at the origin, before it is placed on a page.
struct Content {
    // An object of the band and how it may be divided where a page ends.
    struct Piece {
        enum class Kind {
            Lines, // a text: between its lines
            Cut, // lines and rectangles: anywhere
            Whole, // pictures and barcodes: not at all
        };
        Kind kind = Kind::Whole;
        double top = 0; // what it covers, frames and fills included
        double bottom = 0;
        qsizetype firstItem = 0; // its primitives
        qsizetype endItem = 0;
    };

    // The band's height after texts grew; items stay in band coordinates until placeContent moves
    // them onto a page.
    double height = 0;
    QList<PagePrimitive> items;
    QList<Piece> pieces;
};

// Where an object of a band ended up: an object below a text that grew (and across from it)
// moves down by as much, so that a long remark pushes the signatures down instead of printing
// over them.
struct PlacedObject {
    ObjectKind kind = ObjectKind::Text;
    QRectF rect; // as designed
    double grown = 0; // how much taller the text became
    qsizetype firstItem = 0; // its primitives in the content
    qsizetype endItem = 0;
    // How far moveBelowGrownTexts moves the object down: the largest growth plus shift of any
    // object above it that overlaps it horizontally.
    double shift = 0;
};

// The band keeps the room it had below what moved.
void moveBelowGrownTexts(QList<PlacedObject>& placed, double designedHeight, Content& c);

// Bands placed by the page itself rather than by a data run; placeContent records no dataset rows
// for them.
bool isPageBand(BandType type)
{
    return type == BandType::PageHeader || type == BandType::PageFooter || type == BandType::Overlay
        || type == BandType::ReportTitle;
}

// Moves every geometric part of a primitive together (box, clip, line, each text line's origin and
// path), so placing and splitting can treat it as rigid.
void translate(PagePrimitive& p, double dx, double dy)
{
    const QPointF d(dx, dy);
    p.rect.translate(d);
    if (!p.clip.isEmpty())
        p.clip.translate(d);
    p.line.translate(d);
    for (TextLine& l : p.lines)
        l.origin += d;
    if (!p.path.isEmpty())
        p.path.translate(d);
}

// Where a band's content may end on this page, at limit or above: between the lines of its
// texts, across its lines and rectangles, above its pictures and barcodes. 0 when nothing of it
// can stay on the page.
double breakAt(const Content& c, double limit)
{
    using Kind = Content::Piece::Kind;
    // Starts at the limit, or at the content's bottom when everything fits.
    double at = qMin(limit, c.height);
    // Moving the break above one object can bring it into another: until nothing is crossed.
    for (bool moved = true; moved;) {
        moved = false;
        for (const Content::Piece& piece : c.pieces) {
            // Cut pieces never hold the break back, and a piece wholly above or wholly below it is
            // not crossed.
            if (piece.kind == Kind::Cut || piece.top >= at - kEpsilon || piece.bottom <= at + kEpsilon)
                continue;
            double to = piece.top;
            if (piece.kind == Kind::Lines) {
                // Above the first line that does not end above the break; its whole box, frame
                // and padding included, when that is its first line.
                to = at;
                for (qsizetype k = piece.firstItem; k < piece.endItem; ++k) {
                    const PagePrimitive& p = c.items.at(k);
                    if (p.kind != PagePrimitive::Kind::Text)
                        continue;
                    for (qsizetype i = 0; i < p.lines.size(); ++i) {
                        const TextLine& l = p.lines.at(i);
                        if (l.origin.y() + l.descent > at + kEpsilon) {
                            // Example: break at 50, a text whose lines end at 40 and 55; the
                            // second line crosses, so the break moves up to its top, origin minus
                            // ascent. When the first line crosses, the whole piece moves down,
                            // frame and padding above the text included.
                            to = i == 0 ? piece.top : l.origin.y() - l.ascent;
                            break;
                        }
                    }
                }
            }
            // The break only ever moves up and never below 0, so the loop ends.
            if (to < at - kEpsilon) {
                at = qMax(0.0, to);
                moved = true;
            }
        }
    }
    return at;
}

// Whether the content above the break shows anything of its own: a line of text, a picture or
// a barcode; not only space, rules and frames.
bool holdsSomething(const Content& c, double at)
{
    // A whole piece counts only when it ends above the break; a text counts when at least one of
    // its lines ends above it.
    for (const Content::Piece& piece : c.pieces) {
        if (piece.kind == Content::Piece::Kind::Whole && piece.bottom <= at + kEpsilon)
            return true;
        if (piece.kind != Content::Piece::Kind::Lines || piece.top >= at)
            continue;
        for (qsizetype k = piece.firstItem; k < piece.endItem; ++k) {
            for (const TextLine& l : c.items.at(k).lines) {
                if (l.origin.y() + l.descent <= at + kEpsilon)
                    return true;
            }
        }
    }
    return false;
}

// The file a picture path names, when it lies inside the picture folder (a relative path is
// taken from the folder); empty for anything else, whatever links or ".." it goes through.
QString pictureFile(const QString& folder, const QString& path)
{
    // No folder, or a path starting with a colon (a Qt resource path), gives no file.
    if (folder.isEmpty() || path.startsWith(u':'))
        return {};
    // Canonical paths resolve links and ".." and come back empty for a file that does not exist,
    // so the prefix test compares real locations.
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        return {};
    const QString file = QFileInfo(QDir(root), path).canonicalFilePath();
    // The added slash stops a sibling folder whose name merely begins with the root's name from
    // passing.
    if (file.isEmpty() || !file.startsWith(root + u'/'))
        return {};
    return file;
}

// A text as a message quotes it: a runaway one (thousands of characters) only by its start.
QString shownText(const QString& text)
{
    constexpr int shown = 120;
    // Example: a text of 5000 characters shows its first 120 followed by a note giving the full
    // count, 5000.
    return text.size() <= shown ? text : text.left(shown) + QStringLiteral("…（共 %1 个字符）").arg(text.size());
}

// Builds the location that starts error and warning messages: a page object when there is no band,
// the band alone when there is no object, else both; an unnamed object gets a placeholder name.
QString where(const CompiledBand* band, const ReportObject* object)
{
    const QString objectName = object ? (object->name.isEmpty() ? QStringLiteral("（未命名）") : object->name) : QString();
    if (!band)
        return QStringLiteral("页面对象“%1”").arg(objectName);
    if (!object)
        return QStringLiteral("栏“%1”").arg(band->name);
    return QStringLiteral("栏“%1”的对象“%2”").arg(band->name, objectName);
}

// Compiles a template against its datasets and then prepares its pages, acting as the evaluation
// context for every expression. compile must come before run, which needs the blocks, field
// bindings and accumulators; run moves its pages out into the report it returns.
class Preparer : public EvalContext {
public:
    Preparer(const ReportTemplate& t, const FunctionRegistry& functions, QList<DatasetSlot> datasets, QString pictureFolder = {})
        : m_template(t)
        , m_functions(functions)
        , m_datasets(std::move(datasets))
        , m_pictureFolder(std::move(pictureFolder))
    {
    }

    void compile();
    PreparedReport run();

    QVariant fieldValue(const ExprNode& node) override;
    QVariant variableValue(const ExprNode& node) override;
    QVariant aggregateValue(const ExprNode& node) override;
    QVariant callFunction(const ExprNode& node, const QVariantList& args) override { return m_functions.call(node.name, args); }

private:
    // compile
    CompiledBand* addBand(const Band& band, int number);
    void buildStructure();
    CompiledObject compileObject(const ReportObject& o, CompiledBand* band);
    Expression compileExpression(const QString& text, const QString& at);
    TextTemplate compileText(const QString& text, const QString& at);
    void resolveFields(const Expression& e, const QString& at);
    void resolveAggregates(const Expression& e, CompiledBand* placement, const QString& at);
    int datasetSlot(const QString& name) const;
    CompiledBand* dataBandNamed(const QString& name) const;

    // data
    int rowCount(int slot);
    // Slot -1 is a band without a dataset, which has no row to move.
    void setRow(int slot, int row)
    {
        if (slot >= 0)
            m_datasets[slot].current = row;
    }

    // pages
    void startPage();
    void finishPage();
    // True once anything beyond the page's fixed bands has been placed, or a label row is open; it
    // decides whether moving a band to a new page can help.
    bool pageHasBody() const { return m_y > m_bodyTop + kEpsilon || m_column > 0; }
    // Space left above the page footer, or above the printable bottom on a page without one.
    double room() const { return m_footerTop - m_y; }
    void placeFixed(CompiledBand* band);
    void placeBody(CompiledBand* band, bool dataRow = false);
    void placeLabel(CompiledBand* band);
    void closeLabelRow();
    void placeContent(CompiledBand* band, Content content, double x, double y, double width, double clipBottom);
    Content splitOff(Content& content, double at);
    Content render(CompiledBand* band);
    void renderObjects(const QList<CompiledObject>& objects, const CompiledBand* band, Content& c);
    QString evaluateText(const TextTemplate& text, const QString& format, const QString& at, Patch* patch);
    void warn(const QString& message);

    // runs
    void runBlock(Block* block);
    void runDetail(DetailBlock* detail);
    void accumulate(CompiledBand* band);
    void resetWhere(const std::function<bool(const Accumulator&)>& match);
    void patchTotalPages();

    const ReportTemplate& m_template;
    const FunctionRegistry& m_functions;
    QList<DatasetSlot> m_datasets;
    QString m_pictureFolder;

    // These own the compiled structures; the raw pointers between bands, blocks, details and
    // accumulators stay valid as long as the Preparer lives.
    std::vector<std::unique_ptr<CompiledBand>> m_bands;
    std::vector<std::unique_ptr<Block>> m_blocks;
    std::vector<std::unique_ptr<DetailBlock>> m_details;
    CompiledBand* m_title = nullptr;
    CompiledBand* m_pageHeader = nullptr;
    CompiledBand* m_pageFooter = nullptr;
    CompiledBand* m_summary = nullptr;
    CompiledBand* m_overlay = nullptr;
    QList<CompiledObject> m_pageObjects;
    // Keyed by the address of each field node, so evaluation finds its slot and column without
    // looking names up.
    QHash<const ExprNode*, FieldRef> m_fields;
    std::vector<std::unique_ptr<Accumulator>> m_accumulators;
    // Each aggregate node has its own accumulator; m_listeners lists, for each source band, the
    // accumulators one placed row of it feeds.
    QHash<const ExprNode*, Accumulator*> m_accumulatorOf;
    QHash<const CompiledBand*, QList<Accumulator*>> m_listeners;

    // state while preparing
    QList<PreparedPage> m_pages;
    QList<Patch> m_patches;
    QStringList m_warnings;
    QSet<QString> m_warned;
    QList<CompiledBand*> m_repeat; // headers printed again on each new page, outermost first
    QList<int> m_lines; // Line# of the data runs in progress, innermost last
    QList<int> m_pageRows; // each dataset's current row when the page's last band was placed
    // The page area inside the margins; m_y runs down from its top and m_footerTop marks where the
    // page footer begins.
    QRectF m_printable;
    double m_y = 0;
    double m_bodyTop = 0;
    double m_footerTop = 0;
    // Label layout: the column to fill next in the current row, the row's top, and its tallest
    // label so far.
    int m_column = 0;
    double m_rowTop = 0;
    double m_rowHeight = 0;
    int m_totalPages = 0; // known in the second pass
    // Page numbering counts from m_pageBase (the pages before the band that last reset it);
    // each page keeps the base it was numbered from, for its total in the second pass.
    int m_pageBase = 0;
    QList<int> m_pageBases;
    QDateTime m_now;
};

// Case-insensitive like the engine's bindings; the first matching slot wins.
int Preparer::datasetSlot(const QString& name) const
{
    for (int i = 0; i < m_datasets.size(); ++i) {
        if (m_datasets.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Matches the compiled name, so an aggregate can name an unnamed band by its type and number.
CompiledBand* Preparer::dataBandNamed(const QString& name) const
{
    for (const auto& b : m_bands) {
        if (isDataBand(b->band->type) && b->name.compare(name, Qt::CaseInsensitive) == 0)
            return b.get();
    }
    return nullptr;
}

// Counts each dataset once and caches the count, since counting a record set may fetch every
// remaining packet. Slot -1 counts as one row, so a data band without a dataset prints once; a
// slot with no dataset counts as empty.
int Preparer::rowCount(int slot)
{
    if (slot < 0)
        return 1;
    DatasetSlot& s = m_datasets[slot];
    if (s.rows < 0)
        s.rows = s.dataset ? s.dataset->rowCount() : 0;
    return s.rows;
}

CompiledBand* Preparer::addBand(const Band& band, int number)
{
    auto cb = std::make_unique<CompiledBand>();
    cb->band = &band;
    // Example: the second unnamed group header gets its type name followed by 2; numbers count
    // separately for each band type.
    cb->name = band.name.isEmpty() ? bandTypeName(band.type) + QString::number(number) : band.name;
    m_bands.push_back(std::move(cb));
    return m_bands.back().get();
}

// Reads the bands in template order and assembles blocks. A master header, or a group header or
// master data after a block already has data, starts a new block. Details attach to the open
// block's master data, and footers close the innermost open group or detail. A band out of place
// throws a report error naming it.
void Preparer::buildStructure()
{
    QHash<int, int> numbers;
    Block* block = nullptr; // the block being built
    DetailBlock* detail = nullptr;
    int groupFooters = 0;
    auto fail = [](const CompiledBand* b, const QString& reason) {
        throw ReportError(QStringLiteral("栏“%1”（%2）%3").arg(b->name, bandTypeName(b->band->type), reason));
    };
    auto newBlock = [&] {
        m_blocks.push_back(std::make_unique<Block>());
        block = m_blocks.back().get();
        detail = nullptr;
        groupFooters = 0;
    };
    // Each page-level band may appear once; a second one of a kind is an error rather than
    // silently replacing the first.
    auto single = [&](CompiledBand*& slot, CompiledBand* b) {
        if (slot)
            fail(b, QStringLiteral("重复：每种只能有一个"));
        slot = b;
    };
    for (const Band& band : m_template.bands) {
        CompiledBand* b = addBand(band, ++numbers[int(band.type)]);
        switch (band.type) {
        case BandType::ReportTitle:
            single(m_title, b);
            break;
        case BandType::PageHeader:
            single(m_pageHeader, b);
            break;
        case BandType::PageFooter:
            single(m_pageFooter, b);
            break;
        case BandType::Summary:
            single(m_summary, b);
            break;
        case BandType::Overlay:
            single(m_overlay, b);
            break;
        case BandType::MasterHeader:
            newBlock();
            block->header = b;
            b->block = block;
            break;
        case BandType::GroupHeader:
            // A group header before any master data joins the current block; once the block has
            // its data, it opens the next block.
            if (!block || block->data)
                newBlock();
            b->block = block;
            b->groupIndex = int(block->groupHeaders.size());
            block->groupHeaders << b;
            block->groupFooters << nullptr;
            break;
        case BandType::MasterData:
            if (!block || block->data)
                newBlock();
            block->data = b;
            b->block = block;
            break;
        case BandType::DetailHeader:
        case BandType::DetailData:
        case BandType::DetailFooter: {
            // Details may only follow the master data band, and not after a group footer or the
            // master footer has closed part of the block.
            if (!block || !block->data || groupFooters > 0 || block->footer)
                fail(b, QStringLiteral("必须放在主数据栏之后、分组尾和主尾之前"));
            b->block = block;
            if (band.type == BandType::DetailFooter) {
                // A footer closes the innermost detail still open: the latest one, or the one
                // the latest runs under.
                DetailBlock* open = detail;
                // Example: data D1, then data D2 following D1, then a footer: D2 is open and takes
                // it. A second footer skips D2, already closed, and goes to its parent D1.
                while (open && open->footer)
                    open = open->parent;
                if (!open || !open->data)
                    fail(b, QStringLiteral("前面没有明细数据栏"));
                open->footer = b;
                b->detail = open;
                detail = open;
                break;
            }
            // A new detail starts when none is open, when a header follows a detail that already
            // has a header or data, when a data band follows one that has data, or after a footer.
            const bool startsNew = !detail || (band.type == BandType::DetailHeader && (detail->header || detail->data))
                || (band.type == BandType::DetailData && detail->data) || detail->footer;
            if (startsNew) {
                m_details.push_back(std::make_unique<DetailBlock>());
                detail = m_details.back().get();
                detail->owner = block;
                block->details << detail;
            }
            b->detail = detail;
            if (band.type == BandType::DetailHeader) {
                detail->header = b;
                break;
            }
            detail->data = b;
            // A detail that names the master data band, or names nothing, runs directly under
            // master rows; one that names another detail's data band is nested under that detail.
            if (!band.masterBand.isEmpty() && band.masterBand.compare(block->data->name, Qt::CaseInsensitive) != 0) {
                DetailBlock* parent = nullptr;
                // The last matching earlier detail of this block wins; the band's own detail is
                // excluded so it cannot follow itself.
                for (const auto& d : m_details) {
                    if (d.get() != detail && d->owner == block && d->data
                        && d->data->name.compare(band.masterBand, Qt::CaseInsensitive) == 0)
                        parent = d.get();
                }
                if (!parent)
                    fail(b, QStringLiteral("跟随的数据栏“%1”不是同一主数据栏下、写在它前面的明细数据栏").arg(band.masterBand));
                detail->parent = parent;
                // Moved from the block's top-level list to its parent's children, so it runs only
                // inside the parent's rows.
                block->details.removeAll(detail);
                parent->children << detail;
            }
            break;
        }
        case BandType::GroupFooter: {
            if (!block || !block->data)
                fail(b, QStringLiteral("前面没有主数据栏"));
            // Footers close groups from the innermost outwards: the first footer pairs with the
            // last header. Example with three headers: footers take indexes 2, 1, 0, and a fourth
            // footer fails.
            const int index = int(block->groupHeaders.size()) - 1 - groupFooters;
            if (index < 0)
                fail(b, QStringLiteral("没有对应的分组头"));
            ++groupFooters;
            block->groupFooters[index] = b;
            b->block = block;
            b->groupIndex = index;
            detail = nullptr;
            break;
        }
        case BandType::MasterFooter:
            if (!block || !block->data)
                fail(b, QStringLiteral("前面没有主数据栏"));
            block->footer = b;
            b->block = block;
            // The block is closed: the next band that needs one starts a new block or fails.
            block = nullptr;
            break;
        }
    }
    // Checked after the whole list: a detail with a header but no data band, and a block with
    // headers but no master data, are errors.
    for (const auto& d : m_details) {
        if (!d->data)
            fail(d->header, QStringLiteral("后面没有明细数据栏"));
    }
    for (const auto& bl : m_blocks) {
        if (!bl->data)
            fail(bl->header ? bl->header : bl->groupHeaders.value(0), QStringLiteral("后面没有主数据栏"));
    }
}

// Parse errors come back as report errors carrying where the expression sits and its text,
// shortened if long.
Expression Preparer::compileExpression(const QString& text, const QString& at)
{
    try {
        Expression e = Expression::parse(text, &m_functions);
        resolveFields(e, at);
        return e;
    } catch (const ExpressionError& e) {
        throw ReportError(QStringLiteral("%1的表达式“%2”有误：%3").arg(at, shownText(text), e.message()));
    }
}

TextTemplate Preparer::compileText(const QString& text, const QString& at)
{
    try {
        TextTemplate t = TextTemplate::parse(text, &m_functions);
        for (const auto& part : t.parts()) {
            if (!part.expression.isNull())
                resolveFields(part.expression, at);
        }
        return t;
    } catch (const ExpressionError& e) {
        throw ReportError(QStringLiteral("%1的文本“%2”有误：%3").arg(at, shownText(text), e.message()));
    }
}

// Each field reference must name a bound, non-null dataset and a field that dataset has; the slot
// and column are stored for fieldValue.
void Preparer::resolveFields(const Expression& e, const QString& at)
{
    for (const ExprNode* f : e.fields()) {
        const int slot = datasetSlot(f->dataset);
        if (slot < 0 || !m_datasets[slot].dataset)
            throw ReportError(QStringLiteral("%1引用的数据集“%2”不存在").arg(at, f->dataset));
        const int field = m_datasets[slot].dataset->fieldIndex(f->field);
        if (field < 0)
            throw ReportError(QStringLiteral("%1引用的字段“%2”在数据集“%3”中不存在").arg(at, f->field, f->dataset));
        m_fields.insert(f, FieldRef{slot, field});
    }
}

// Creates one accumulator per aggregate node and decides what feeds it and when it clears. The
// source is the named data band when one is given, else the placement band when it is a data band,
// else the detail or master data the band belongs to, else the first block's master data.
void Preparer::resolveAggregates(const Expression& e, CompiledBand* placement, const QString& at)
{
    // Objects with no band, the page objects, are treated as if on the overlay, a page-level
    // placement.
    const BandType type = placement ? placement->band->type : BandType::Overlay;
    const bool pageLevel
        = !placement || type == BandType::PageHeader || type == BandType::PageFooter || type == BandType::Overlay;
    for (const ExprNode* n : e.aggregates()) {
        auto acc = std::make_unique<Accumulator>();
        acc->node = n;
        if (!n->band.isEmpty()) {
            acc->source = dataBandNamed(n->band);
            if (!acc->source)
                throw ReportError(QStringLiteral("%1的汇总 %2 引用的数据栏“%3”不存在").arg(at, n->name, n->band));
        } else if (placement && isDataBand(type)) {
            acc->source = placement;
        } else if (placement && placement->detail) {
            acc->source = placement->detail->data;
        } else if (placement && placement->block) {
            acc->source = placement->block->data;
        } else {
            acc->source = m_blocks.empty() ? nullptr : m_blocks.front()->data;
            if (!acc->source)
                throw ReportError(QStringLiteral("%1的汇总 %2 没有可汇总的数据栏").arg(at, n->name));
        }
        Block* sourceBlock = acc->source->block;
        switch (n->scope) {
        case AggregateScope::Report:
            acc->reset = Reset::Never;
            break;
        case AggregateScope::Page:
            acc->reset = Reset::Page;
            break;
        case AggregateScope::Group:
            acc->reset = Reset::Group;
            // A group aggregate inside a group header or footer of its source's block takes that
            // group; otherwise it takes the innermost group of the source block.
            if (placement && placement->groupIndex >= 0 && placement->block == sourceBlock) {
                acc->block = placement->block;
                acc->group = placement->groupIndex;
            } else if (sourceBlock && !sourceBlock->groupHeaders.isEmpty()) {
                acc->block = sourceBlock;
                acc->group = int(sourceBlock->groupHeaders.size()) - 1;
            } else {
                throw ReportError(
                    QStringLiteral("%1的汇总 %2 按分组汇总，但数据栏“%3”没有分组").arg(at, n->name, acc->source->name));
            }
            break;
        case AggregateScope::Default:
            // Default scope follows where the aggregate prints: page-level bands count per page,
            // title and summary over the whole report, group bands per group, detail bands per
            // detail run, and the other bands per master run.
            if (pageLevel) {
                acc->reset = Reset::Page;
            } else if (type == BandType::ReportTitle || type == BandType::Summary) {
                acc->reset = Reset::Never;
            } else if (placement->groupIndex >= 0) {
                acc->reset = Reset::Group;
                acc->block = placement->block;
                acc->group = placement->groupIndex;
            } else if (placement->detail) {
                acc->reset = Reset::DetailRun;
                acc->detail = placement->detail;
            } else {
                acc->reset = Reset::MasterRun;
                acc->block = placement->block;
            }
            break;
        }
        m_listeners[acc->source] << acc.get();
        m_accumulatorOf.insert(n, acc.get());
        m_accumulators.push_back(std::move(acc));
    }
}

// Compiles the object's texts or expressions by kind and registers their aggregates against the
// band; a barcode with an unknown symbology fails here instead of while printing.
CompiledObject Preparer::compileObject(const ReportObject& o, CompiledBand* band)
{
    CompiledObject co;
    co.object = &o;
    const QString at = where(band, &o);
    if (o.kind == ObjectKind::Text || o.kind == ObjectKind::Barcode) {
        co.text = compileText(o.text, at);
        for (const auto& p : co.text.parts())
            resolveAggregates(p.expression, band, at);
        if (o.kind == ObjectKind::Barcode && !isKnownSymbology(o.symbology))
            throw ReportError(QStringLiteral("%1的条码类型“%2”未知").arg(at, o.symbology));
    } else if (o.kind == ObjectKind::Picture) {
        co.file = compileText(o.file, at);
        if (!o.data.trimmed().isEmpty()) {
            co.data = compileExpression(o.data, at);
            resolveAggregates(co.data, band, at);
        }
    }
    if (band && (co.text.hasAggregates() || !co.data.aggregates().isEmpty()))
        band->hasAggregates = true;
    return co;
}

// The structure must exist first: key fields need each detail's master, and aggregates take their
// source and reset from a band's block, group and detail.
void Preparer::compile()
{
    buildStructure();
    for (const auto& b : m_bands) {
        const Band& band = *b->band;
        if (isDataBand(band.type)) {
            if (!band.dataset.isEmpty()) {
                b->dataset = datasetSlot(band.dataset);
                if (b->dataset < 0 || !m_datasets[b->dataset].dataset)
                    throw ReportError(QStringLiteral("栏“%1”的数据集“%2”不存在").arg(b->name, band.dataset));
            }
            // A detail without a dataset prints once under each row it follows (a document's
            // terms and signatures after its items); it has no rows to match by keys.
            if (band.type == BandType::DetailData && (!band.masterKey.isEmpty() || !band.detailKey.isEmpty())) {
                // The master is the parent detail's data band for a nested detail, else the
                // block's master data.
                const CompiledBand* master = b->detail->parent ? b->detail->parent->data : b->block->data;
                // Keys need a dataset on both sides and both field names; either key without the
                // other is an error.
                if (master->dataset < 0 || b->dataset < 0 || band.masterKey.isEmpty() || band.detailKey.isEmpty())
                    throw ReportError(QStringLiteral("明细数据栏“%1”的主从关联字段不完整").arg(b->name));
                b->masterKeyField = m_datasets[master->dataset].dataset->fieldIndex(band.masterKey);
                b->detailKeyField = m_datasets[b->dataset].dataset->fieldIndex(band.detailKey);
                if (b->masterKeyField < 0)
                    throw ReportError(QStringLiteral("明细数据栏“%1”的主表字段“%2”不存在").arg(b->name, band.masterKey));
                if (b->detailKeyField < 0)
                    throw ReportError(QStringLiteral("明细数据栏“%1”的明细字段“%2”不存在").arg(b->name, band.detailKey));
            }
        }
        if (band.type == BandType::GroupHeader) {
            if (band.condition.trimmed().isEmpty())
                throw ReportError(QStringLiteral("分组头“%1”没有分组条件").arg(b->name));
            b->condition = compileExpression(band.condition, where(b.get(), nullptr));
            // Aggregates are refused in a group condition; no accumulator is created for them.
            if (!b->condition.aggregates().isEmpty())
                throw ReportError(QStringLiteral("分组头“%1”的分组条件中不能使用汇总").arg(b->name));
        }
    }
    for (const auto& b : m_bands) {
        for (const ReportObject& o : b->band->objects) {
            b->objects << compileObject(o, b.get());
            // One growing text is enough to let the whole band split across pages.
            if (o.kind == ObjectKind::Text && o.canGrow)
                b->splits = true;
        }
    }
    for (const ReportObject& o : m_template.pageObjects)
        m_pageObjects << compileObject(o, nullptr);
}

// Reads the slot's current row; a row outside the dataset, as in an empty one, gives null rather
// than an error.
QVariant Preparer::fieldValue(const ExprNode& node)
{
    const auto it = m_fields.constFind(&node);
    if (it == m_fields.constEnd())
        throw ReportError(QStringLiteral("字段 %1.%2 未绑定").arg(node.dataset, node.field));
    const DatasetSlot& slot = m_datasets.at(it->dataset);
    const int rows = rowCount(it->dataset);
    if (slot.current < 0 || slot.current >= rows)
        return {};
    return slot.dataset->value(slot.current, it->field);
}

QVariant Preparer::variableValue(const ExprNode& node)
{
    switch (node.variable) {
    case ReportVariable::Page:
        // Example: three pages printed, then a band resets numbering: m_pageBase becomes 3, so the
        // fourth page reads 4 - 3 = 1.
        return int(m_pages.size()) - m_pageBase;
    case ReportVariable::TotalPages:
        // Before the last page is known the text is laid out with the pages so far; it is
        // completed in the second pass.
        return m_totalPages > 0 ? m_totalPages : int(m_pages.size()) - m_pageBase;
    case ReportVariable::Line:
        // The innermost run's counter; 0 outside any data run, as in a title or page header.
        return m_lines.isEmpty() ? 0 : m_lines.back();
    case ReportVariable::Date:
        return m_now.date();
    case ReportVariable::Time:
        return m_now.time().toString(QStringLiteral("HH:mm:ss"));
    }
    return {};
}

// Reads the accumulator's result at the moment of rendering, so a footer shows the total of its
// finished run and a page footer that of its page.
QVariant Preparer::aggregateValue(const ExprNode& node)
{
    const Accumulator* acc = m_accumulatorOf.value(&node);
    return acc ? acc->result() : QVariant();
}

// Duplicates are dropped by exact text, so a bad expression repeated on every row warns once.
void Preparer::warn(const QString& message)
{
    if (m_warned.contains(message))
        return;
    m_warned.insert(message);
    if (m_warnings.size() < kMaxWarnings)
        m_warnings << message;
    else if (m_warnings.size() == kMaxWarnings)
        m_warnings << QStringLiteral("……其余警告从略");
}

// Joins literal parts and formatted expression values; a failing expression leaves its part out
// and warns, so the rest of the text still prints. With a patch it also records each part: one
// reading TotalPages keeps its expression with everything else folded while the current row is
// still set, the others keep their formatted text.
QString Preparer::evaluateText(const TextTemplate& text, const QString& format, const QString& at, Patch* patch)
{
    QString out;
    for (const auto& part : text.parts()) {
        if (part.expression.isNull()) {
            out += part.literal;
            if (patch)
                patch->parts << Patch::Part{part.literal, {}};
            continue;
        }
        try {
            QVariant v;
            if (patch && part.expression.usesTotalPages()) {
                const ExprPtr folded = foldExceptTotalPages(*part.expression.root(), *this);
                patch->parts << Patch::Part{{}, folded};
                v = evaluate(*folded, *this);
            } else {
                v = evaluate(*part.expression.root(), *this);
                if (patch)
                    patch->parts << Patch::Part{value::format(v, format), {}};
            }
            out += value::format(v, format);
        } catch (const ReportError& e) {
            warn(QStringLiteral("%1的表达式 [%2]：%3").arg(at, part.expression.text(), e.message()));
        }
    }
    return out;
}

// Renders each object at its designed position into c, growing c.height for texts that grow. It
// records which primitives each object produced, moves objects below grown texts, then describes
// each object that produced anything as a piece saying how it may break between pages.
void Preparer::renderObjects(const QList<CompiledObject>& objects, const CompiledBand* band, Content& c)
{
    const QString bandName = band ? band->name : QString();
    // The band's height before any text grows; moveBelowGrownTexts keeps the room that lay below
    // it.
    const double designedHeight = c.height;
    QList<PlacedObject> placed;
    placed.reserve(objects.size());
    for (const CompiledObject& co : objects) {
        const ReportObject& o = *co.object;
        const qsizetype firstItem = c.items.size();
        double grown = 0;
        const QString at = where(band, &o);
        PagePrimitive base;
        base.band = bandName;
        base.object = o.name;
        base.penWidth = o.penWidth;
        base.penColor = o.penColor;
        base.penStyle = o.penStyle;

        // All four sides become one rectangle; fewer sides become separate lines, each with a box
        // of its own for breaking and clipping.
        auto addFrame = [&](const QRectF& box, int sides) {
            if (sides == FrameAll) {
                PagePrimitive r = base;
                r.kind = PagePrimitive::Kind::Rect;
                r.rect = box;
                c.items << r;
                return;
            }
            const QLineF edges[4] = {{box.topLeft(), box.bottomLeft()}, {box.topLeft(), box.topRight()},
                {box.topRight(), box.bottomRight()}, {box.bottomLeft(), box.bottomRight()}};
            const int flags[4] = {FrameLeft, FrameTop, FrameRight, FrameBottom};
            for (int i = 0; i < 4; ++i) {
                if (!(sides & flags[i]))
                    continue;
                PagePrimitive l = base;
                l.kind = PagePrimitive::Kind::Line;
                l.line = edges[i];
                l.rect = QRectF(edges[i].p1(), edges[i].p2()).normalized();
                c.items << l;
            }
        };
        auto addFill = [&](const QRectF& box) {
            if (!o.fill.isValid())
                return;
            PagePrimitive r = base;
            r.kind = PagePrimitive::Kind::Rect;
            r.rect = box;
            r.fill = o.fill;
            r.penWidth = -1;
            c.items << r;
        };

        switch (o.kind) {
        case ObjectKind::Text: {
            Patch patch;
            // A text reading TotalPages records its parts in a patch, and its primitive carries
            // the patch index so the second pass can lay it out again.
            const bool deferred = co.text.usesTotalPages();
            const QString s = evaluateText(co.text, o.format, at, deferred ? &patch : nullptr);
            const QFont font = reportFont(o.font);
            const LaidOutText laid = layoutText(s, font, o.rect, o.alignment, o.wordWrap, o.canGrow);
            addFill(laid.box);
            PagePrimitive t = base;
            t.kind = PagePrimitive::Kind::Text;
            t.rect = laid.box;
            t.font = font;
            t.color = o.color;
            t.lines = laid.lines;
            if (deferred) {
                patch.format = o.format;
                patch.alignment = o.alignment;
                patch.wordWrap = o.wordWrap;
                patch.where = at;
                t.patch = int(m_patches.size());
                m_patches << patch;
            }
            c.items << t;
            if (o.frame != FrameNone)
                addFrame(laid.box, o.frame);
            // Only a growing text can make the band taller; grown is how far its box passed its
            // designed bottom.
            if (o.canGrow) {
                c.height = qMax(c.height, laid.box.bottom());
                grown = qMax(0.0, laid.box.bottom() - o.rect.bottom());
            }
            break;
        }
        case ObjectKind::Rect:
            addFill(o.rect);
            if (o.frame != FrameNone)
                addFrame(o.rect, o.frame);
            break;
        case ObjectKind::Line: {
            PagePrimitive l = base;
            l.kind = PagePrimitive::Kind::Line;
            l.line = QLineF(o.rect.topLeft(), o.rect.bottomRight());
            l.rect = o.rect.normalized();
            c.items << l;
            break;
        }
        case ObjectKind::Picture: {
            QImage image;
            QString path;
            // The data expression comes first: bytes are decoded as an image unless refused, any
            // other value is taken as a path; when it yields neither, the file text is evaluated
            // as the path.
            if (!co.data.isNull()) {
                try {
                    const QVariant v = evaluate(*co.data.root(), *this);
                    if (v.metaType().id() == QMetaType::QByteArray) {
                        const QByteArray bytes = v.toByteArray();
                        const QString refused = pictures::refusal(bytes);
                        if (refused.isEmpty())
                            image = pictures::fromData(bytes);
                        else
                            warn(QStringLiteral("%1的图片未打印：%2").arg(at, refused));
                    } else
                        path = value::toText(v);
                } catch (const ReportError& e) {
                    warn(QStringLiteral("%1的图片数据：%2").arg(at, e.message()));
                }
            }
            if (image.isNull() && path.isEmpty())
                path = evaluateText(co.file, {}, at, nullptr).trimmed();
            if (image.isNull() && !path.isEmpty()) {
                // Paths go through pictureFile, so only files inside the picture folder are
                // loaded.
                const QString file = pictureFile(m_pictureFolder, path);
                if (file.isEmpty())
                    warn(QStringLiteral("%1的图片“%2”不在图片文件夹 %3 中，未打印（图片只能来自账套中保存的图片或该文件夹）")
                             .arg(at, path, m_pictureFolder));
                else if (image = pictures::load(file); image.isNull())
                    warn(QStringLiteral("%1的图片文件“%2”无法读取或不予显示").arg(at, path));
            }
            if (image.isNull())
                break;
            QRectF target = o.rect;
            // Example: a 200 by 100 image in a 40 by 40 box scales to 40 by 20 and is centred, (40
            // - 20) / 2 = 10 down from the box's top.
            if (o.keepAspect && image.width() > 0 && image.height() > 0) {
                const QSizeF fitted = QSizeF(image.size()).scaled(o.rect.size(), Qt::KeepAspectRatio);
                target = QRectF(o.rect.left() + (o.rect.width() - fitted.width()) / 2,
                    o.rect.top() + (o.rect.height() - fitted.height()) / 2, fitted.width(), fitted.height());
            }
            // Fill and frame cover the designed box, not the fitted image.
            addFill(o.rect);
            PagePrimitive img = base;
            img.kind = PagePrimitive::Kind::Image;
            img.rect = target;
            img.image = image;
            c.items << img;
            if (o.frame != FrameNone)
                addFrame(o.rect, o.frame);
            break;
        }
        case ObjectKind::Barcode: {
            const QString data = evaluateText(co.text, o.format, at, nullptr);
            addFill(o.rect);
            // When drawing throws, the barcode warns and leaves only its fill and frame.
            try {
                const BarcodeDrawing d = drawBarcode(o.symbology, data, o.rect, o.showText);
                if (!d.bars.isEmpty()) {
                    PagePrimitive bars = base;
                    bars.kind = PagePrimitive::Kind::Path;
                    bars.path = d.bars;
                    bars.rect = o.rect;
                    bars.fill = o.color;
                    c.items << bars;
                }
                if (!d.texts.isEmpty()) {
                    PagePrimitive t = base;
                    t.kind = PagePrimitive::Kind::Text;
                    t.rect = o.rect;
                    t.font = d.font;
                    t.color = o.color;
                    t.lines = d.texts;
                    c.items << t;
                }
            } catch (const ReportError& e) {
                warn(QStringLiteral("%1：%2").arg(at, e.message()));
            }
            if (o.frame != FrameNone)
                addFrame(o.rect, o.frame);
            break;
        }
        }
        // Each object records the range of primitives it added, even an empty one; empty ranges
        // produce no piece below.
        placed << PlacedObject{o.kind, o.rect.normalized(), grown, firstItem, c.items.size()};
    }
    moveBelowGrownTexts(placed, designedHeight, c);
    for (const PlacedObject& p : std::as_const(placed)) {
        if (p.firstItem == p.endItem)
            continue;
        Content::Piece piece;
        piece.kind = p.kind == ObjectKind::Text                        ? Content::Piece::Kind::Lines
            : p.kind == ObjectKind::Line || p.kind == ObjectKind::Rect ? Content::Piece::Kind::Cut
                                                                       : Content::Piece::Kind::Whole;
        // A piece spans the union of its primitives' boxes, so a frame or fill around a text
        // breaks together with that text.
        piece.top = c.items.at(p.firstItem).rect.top();
        piece.bottom = c.items.at(p.firstItem).rect.bottom();
        for (qsizetype k = p.firstItem; k < p.endItem; ++k) {
            piece.top = qMin(piece.top, c.items.at(k).rect.top());
            piece.bottom = qMax(piece.bottom, c.items.at(k).rect.bottom());
        }
        piece.firstItem = p.firstItem;
        piece.endItem = p.endItem;
        c.pieces << piece;
    }
}

// Moves each object down by the growth of texts above it that overlap it horizontally, cascading,
// so an object below a moved one moves as far again. Objects are visited top to bottom, so those
// above are settled before the ones below read their shift.
void moveBelowGrownTexts(QList<PlacedObject>& placed, double designedHeight, Content& c)
{
    if (std::none_of(placed.cbegin(), placed.cend(), [](const PlacedObject& p) { return p.grown > 0; }))
        return;
    QList<qsizetype> order(placed.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&placed](qsizetype a, qsizetype b) {
        const QRectF& ra = placed.at(a).rect;
        const QRectF& rb = placed.at(b).rect;
        return ra.top() < rb.top() || (ra.top() == rb.top() && ra.bottom() < rb.bottom());
    });
    for (qsizetype i : std::as_const(order)) {
        PlacedObject& p = placed[i];
        for (qsizetype j : std::as_const(order)) {
            const PlacedObject& q = placed.at(j);
            // Only an object ending above this one's top, and itself grown or moved, can push it.
            if (j == i || q.rect.bottom() > p.rect.top() + kEpsilon || q.grown + q.shift <= 0)
                continue;
            // Across means overlapping columns; a vertical line of zero width counts when its x
            // falls within the other's span.
            const bool across = qMax(q.rect.left(), p.rect.left()) < qMin(q.rect.right(), p.rect.right()) - kEpsilon
                || (p.rect.width() == 0 && p.rect.left() >= q.rect.left() && p.rect.left() <= q.rect.right());
            if (across)
                p.shift = qMax(p.shift, q.grown + q.shift);
        }
    }
    for (const PlacedObject& p : std::as_const(placed)) {
        if (p.shift <= 0)
            continue;
        for (qsizetype k = p.firstItem; k < p.endItem; ++k)
            translate(c.items[k], 0, p.shift);
        // Example: band designed 30 high, a text grows by 12 and pushes a signature ending at 25
        // down by 12. The height becomes max(25 + 0, 30) + 12 = 42, so the 5 below the signature
        // stays.
        c.height = qMax(c.height, qMax(p.rect.bottom() + p.grown, designedHeight) + p.shift);
    }
}

// The designed height is the least the band takes; a negative one counts as 0.
Content Preparer::render(CompiledBand* band)
{
    Content c;
    c.height = qMax(0.0, band->band->height);
    renderObjects(band->objects, band, c);
    return c;
}

// Moves rendered content onto the current page at x, y and records the band's placement. Content
// running past clipBottom is cut there with a warning: primitives wholly below are dropped, while
// those across it get a clip and lose text lines below it, and lines are shortened to it.
void Preparer::placeContent(CompiledBand* band, Content content, double x, double y, double width, double clipBottom)
{
    PreparedPage& page = m_pages.last();
    const bool clipped = y + content.height > clipBottom + kEpsilon;
    const double visible = clipped ? qMax(0.0, clipBottom - y) : content.height;
    const QRectF area(x, y, width, visible);
    if (clipped) {
        warn(QStringLiteral("栏“%1”高 %2 毫米，超出本页可用的 %3 毫米，超出部分已截去")
                 .arg(band->name, QString::number(content.height, 'f', 1), QString::number(visible, 'f', 1)));
    }
    page.bands << BandPlacement{band->name, band->band->type, area, clipped};
    // Body bands snapshot every dataset's current row, which finishPage restores for the page
    // footer, overlay and page objects.
    if (!isPageBand(band->band->type)) {
        m_pageRows.resize(m_datasets.size());
        for (int i = 0; i < m_datasets.size(); ++i)
            m_pageRows[i] = m_datasets.at(i).current;
    }
    for (PagePrimitive& p : content.items) {
        translate(p, x, y);
        if (clipped) {
            // A zero-height primitive lying exactly on the cut, such as a rule at the band's foot,
            // is kept.
            if (p.rect.top() >= area.bottom() - kEpsilon && !(p.rect.height() <= kEpsilon && p.rect.top() <= area.bottom()))
                continue;
            if (p.rect.bottom() > area.bottom()) {
                p.clip = p.clip.isEmpty() ? area : p.clip.intersected(area);
                p.rect.setBottom(area.bottom());
                p.lines.removeIf([&](const TextLine& l) { return l.origin.y() > area.bottom(); });
                if (p.kind == PagePrimitive::Kind::Line && p.line.p2().y() > area.bottom()) {
                    // Example: a line from y 10 to y 30 cut at 25 keeps t = 15 / 20 = 0.75 of its
                    // length.
                    const double t = (area.bottom() - p.line.p1().y()) / (p.line.p2().y() - p.line.p1().y());
                    p.line.setP2(p.line.pointAt(qBound(0.0, t, 1.0)));
                }
            }
        }
        page.items << p;
    }
}

// Leaves in the content what lies above the break and returns the rest, moved up to start at 0.
// A text across the break keeps its lines above it and hands the others on; lines and
// rectangles across it are cut in two.
Content Preparer::splitOff(Content& content, double at)
{
    Content head;
    Content rest;
    head.height = at;
    rest.height = qMax(0.0, content.height - at);
    auto add = [](Content& to, PagePrimitive p, double dy) {
        translate(p, 0, dy);
        to.items << std::move(p);
    };
    for (const Content::Piece& piece : std::as_const(content.pieces)) {
        Content::Piece upper = piece;
        upper.firstItem = head.items.size();
        Content::Piece lower = piece;
        lower.firstItem = rest.items.size();
        // Pieces wholly above or below move as a unit; only a piece across the break is taken
        // apart primitive by primitive.
        const bool allAbove = piece.bottom <= at + kEpsilon;
        const bool allBelow = !allAbove && piece.top >= at - kEpsilon;
        for (qsizetype k = piece.firstItem; k < piece.endItem; ++k) {
            const PagePrimitive& p = content.items.at(k);
            if (allAbove || (!allBelow && p.rect.bottom() <= at + kEpsilon)) {
                add(head, p, 0);
                continue;
            }
            // Pictures and barcode bars never split; one that crosses the break goes down whole.
            if (allBelow || p.rect.top() >= at - kEpsilon || p.kind == PagePrimitive::Kind::Image
                || p.kind == PagePrimitive::Kind::Path) {
                add(rest, p, -at);
                continue;
            }
            PagePrimitive above = p;
            PagePrimitive below = p;
            above.rect.setBottom(at);
            below.rect.setTop(at);
            if (!p.clip.isEmpty()) {
                above.clip.setBottom(qMin(above.clip.bottom(), at));
                below.clip.setTop(qMax(below.clip.top(), at));
            }
            if (p.kind == PagePrimitive::Kind::Text) {
                // A line stays above when its descent ends above the break, the same test breakAt
                // uses.
                above.lines.removeIf([at](const TextLine& l) { return l.origin.y() + l.descent > at + kEpsilon; });
                below.lines.removeIf([at](const TextLine& l) { return l.origin.y() + l.descent <= at + kEpsilon; });
                // A patched text keeps the whole text's height and its own offset in each part, so
                // the second pass lays out the full text and keeps the lines that fall into each
                // part. Example: whole text at top 0, break at 40: the lower part's wholeTop
                // becomes -40.
                if (p.patch >= 0) {
                    // Both parts are completed from the whole text once the pages are counted.
                    Patch& patch = m_patches[p.patch];
                    if (patch.wholeHeight < 0)
                        patch.wholeHeight = p.rect.height();
                    Patch lowerPatch = patch;
                    lowerPatch.wholeTop = patch.wholeTop - (at - p.rect.top());
                    below.patch = int(m_patches.size());
                    m_patches << lowerPatch;
                }
            } else if (p.kind == PagePrimitive::Kind::Line) {
                const QLineF& l = p.line;
                // The cut point is found as in placeContent, but both halves are kept, each with
                // the endpoint order of the original line.
                const double t = qBound(0.0, (at - l.p1().y()) / (l.p2().y() - l.p1().y()), 1.0);
                const QPointF cut = l.pointAt(t);
                const bool downwards = l.p1().y() <= l.p2().y();
                above.line = downwards ? QLineF(l.p1(), cut) : QLineF(cut, l.p2());
                below.line = downwards ? QLineF(cut, l.p2()) : QLineF(l.p1(), cut);
                above.rect = QRectF(above.line.p1(), above.line.p2()).normalized();
                below.rect = QRectF(below.line.p1(), below.line.p2()).normalized();
            }
            add(head, std::move(above), 0);
            add(rest, std::move(below), -at);
        }
        upper.endItem = head.items.size();
        lower.endItem = rest.items.size();
        upper.bottom = qMin(piece.bottom, at);
        // The lower part moves up by the break, so its offsets start at 0.
        lower.top = qMax(0.0, piece.top - at);
        lower.bottom = piece.bottom - at;
        if (upper.endItem > upper.firstItem)
            head.pieces << upper;
        if (lower.endItem > lower.firstItem)
            rest.pieces << lower;
    }
    content = std::move(head);
    return rest;
}

// Opens a page: clears per-page aggregates, works out where the footer will start, places the
// title (first page only), the page header and the repeated headers, then marks where the body
// begins.
void Preparer::startPage()
{
    const PageSetup& setup = m_template.page;
    m_pages << PreparedPage{setup.paperSize(), setup.landscape, {}, {}};
    m_pageBases << m_pageBase;
    const int pageNo = int(m_pages.size());
    m_column = 0;
    resetWhere([](const Accumulator& a) { return a.reset == Reset::Page; });
    m_y = m_printable.top();
    // The footer's room is reserved only on pages where it prints; on the first page that depends
    // on printOnFirstPage.
    const bool footerHere = m_pageFooter && (pageNo > 1 || m_pageFooter->band->printOnFirstPage);
    m_footerTop = m_printable.bottom() - (footerHere ? m_pageFooter->band->height : 0);
    if (m_footerTop < m_printable.top()) {
        warn(QStringLiteral("页尾“%1”比页面的可用高度还高").arg(m_pageFooter->name));
        m_footerTop = m_printable.top();
    }
    if (pageNo == 1 && m_title)
        placeFixed(m_title);
    if (m_pageHeader && (pageNo > 1 || m_pageHeader->band->printOnFirstPage))
        placeFixed(m_pageHeader);
    for (CompiledBand* header : std::as_const(m_repeat))
        placeFixed(header);
    m_bodyTop = m_y;
}

void Preparer::finishPage()
{
    closeLabelRow();
    // A band that starts the next page has already moved its dataset on; the footer, the
    // overlay and the page objects (a cheque's fields on the paper) show the rows of this page.
    QList<int> current;
    for (const DatasetSlot& s : std::as_const(m_datasets))
        current << s.current;
    for (int i = 0; i < m_pageRows.size(); ++i)
        m_datasets[i].current = m_pageRows.at(i);
    // The restore runs on every exit, a throw included, so the run goes on from its own rows.
    const auto restore = qScopeGuard([&] {
        for (int i = 0; i < current.size(); ++i)
            m_datasets[i].current = current.at(i);
    });
    const int pageNo = int(m_pages.size());
    if (m_pageFooter && (pageNo > 1 || m_pageFooter->band->printOnFirstPage))
        placeContent(
            m_pageFooter, render(m_pageFooter), m_printable.left(), m_footerTop, m_printable.width(), m_printable.bottom());
    if (m_overlay)
        placeContent(
            m_overlay, render(m_overlay), m_printable.left(), m_printable.top(), m_printable.width(), m_printable.bottom());
    if (!m_pageObjects.isEmpty()) {
        // Page objects keep their designed coordinates, with no offset and no clipping.
        Content c;
        renderObjects(m_pageObjects, nullptr, c);
        m_pages.last().items << c.items;
    }
}

// Places a page-level band at m_y without ever moving it to another page; anything past the footer
// top is clipped.
void Preparer::placeFixed(CompiledBand* band)
{
    Content c = render(band);
    placeContent(band, c, m_printable.left(), m_y, m_printable.width(), m_footerTop);
    m_y = qMin(m_footerTop, m_y + c.height);
}

// Places one band in the page body. It honours start-new-page, renders the band and moves it to a
// new page when it does not fit, then feeds aggregates for a data row. A growing band is split
// across pages, and finally m_y advances.
void Preparer::placeBody(CompiledBand* band, bool dataRow)
{
    closeLabelRow();
    if (band->band->startNewPage && pageHasBody()) {
        finishPage();
        // Numbering restarts on the page about to open, whose Page# is then 1.
        if (band->band->resetPageNumbers)
            m_pageBase = int(m_pages.size());
        startPage();
    }
    Content c = render(band);
    // A header keeps room for the first row it heads, so that it is not left alone at the foot
    // of a page.
    const BandType type = band->band->type;
    const bool header = type == BandType::MasterHeader || type == BandType::GroupHeader || type == BandType::DetailHeader;
    double keep = 0;
    if (header) {
        // For a master or group header this is the block's master data, for a detail header its
        // detail's data; that band's designed height must fit below too.
        const CompiledBand* data = band->detail ? band->detail->data : band->block->data;
        keep = data->band->height;
    }
    // A band that does not fit goes to a new page once; on a page that has nothing else it is
    // cut at the page end instead, so that no band can make pages without end. A band holding
    // texts that grow (a contract's terms) is not moved but split: what fits of it stays on this
    // page and the rest continues on the next ones, between lines of its texts.
    const bool tooTall = c.height + keep > room() + kEpsilon;
    const bool splitHere = band->splits && c.height > room() + kEpsilon && holdsSomething(c, breakAt(c, room()));
    // This happens once per band: after the new page the band is placed, or clipped, even if it is
    // still too tall.
    if (tooTall && !splitHere && pageHasBody()) {
        finishPage();
        startPage();
    }
    // Accumulation waits until the page is chosen, so a page total counts the row on the page
    // where it prints; the band is rendered again to show totals that include itself.
    if (dataRow) {
        accumulate(band);
        if (band->hasAggregates)
            c = render(band);
    }
    while (band->splits && c.height > room() + kEpsilon) {
        const double at = breakAt(c, room());
        // When no line can stay, the band tries a fresh page; on an empty page the loop stops and
        // the rest is clipped below.
        if (at <= kEpsilon || !holdsSomething(c, at)) {
            if (!pageHasBody())
                break; // not even a line of it fits on a page of its own: cut below
            finishPage();
            startPage();
            continue;
        }
        Content rest = splitOff(c, at);
        placeContent(band, std::move(c), m_printable.left(), m_y, m_printable.width(), m_footerTop);
        finishPage();
        startPage();
        c = std::move(rest);
    }
    const bool firstOnPage = !pageHasBody();
    placeContent(band, c, m_printable.left(), m_y, m_printable.width(), m_footerTop);
    m_y = qMin(m_footerTop, m_y + c.height);
    // Headers at the top of a page belong to it like the page header: a row too tall for the
    // page is cut below them rather than sent to a page of its own.
    if (header && firstOnPage)
        m_bodyTop = m_y;
}

// Lays master rows out as labels in columns. Room is checked only when a row starts at column 0,
// each label goes into its cell at the row's top, and the row is as tall as its tallest label.
void Preparer::placeLabel(CompiledBand* band)
{
    const PageSetup& setup = m_template.page;
    const double cell = setup.cellWidth();
    if (band->band->startNewPage && pageHasBody()) {
        finishPage();
        startPage();
    }
    Content c = render(band);
    if (m_column == 0) {
        if (c.height > room() + kEpsilon && pageHasBody()) {
            finishPage();
            startPage();
        }
        m_rowTop = m_y;
        m_rowHeight = 0;
    }
    accumulate(band);
    if (band->hasAggregates)
        c = render(band);
    // Example: cell width 60 and gap 5: the third label, column 2, starts 2 × 65 = 130 right of
    // the printable left.
    const double x = m_printable.left() + m_column * (cell + setup.columnGap);
    placeContent(band, c, x, m_rowTop, cell, m_footerTop);
    // A label counts only down to the footer, since placeContent clips the rest.
    m_rowHeight = qMax(m_rowHeight, qMin(c.height, m_footerTop - m_rowTop));
    m_y = m_rowTop + m_rowHeight;
    if (++m_column >= qMax(1, setup.columns))
        closeLabelRow();
}

// Ends an open label row, moving m_y below it plus the row gap; with no row open it does nothing.
void Preparer::closeLabelRow()
{
    if (m_column == 0)
        return;
    m_column = 0;
    m_y = qMin(m_footerTop, m_rowTop + m_rowHeight + m_template.page.rowGap);
}

// Feeds each accumulator listening to this band with its argument evaluated at the current row; an
// error warns and skips that accumulator for the row.
void Preparer::accumulate(CompiledBand* band)
{
    for (Accumulator* acc : m_listeners.value(band)) {
        try {
            acc->add(acc->node->args.empty() ? QVariant() : evaluate(*acc->node->args[0], *this));
        } catch (const ReportError& e) {
            warn(QStringLiteral("栏“%1”的汇总 %2：%3").arg(band->name, acc->node->name, e.message()));
        }
    }
}

void Preparer::resetWhere(const std::function<bool(const Accumulator&)>& match)
{
    for (const auto& acc : m_accumulators) {
        if (match(*acc))
            acc->clear();
    }
}

// Runs one master block: its header, then for each row the group footers and headers that change,
// the data row and its details, then the closing group footers and the master footer. Headers
// marked to repeat stay on m_repeat while their run lasts.
void Preparer::runBlock(Block* block)
{
    CompiledBand* data = block->data;
    const int rows = rowCount(data->dataset);
    // Cleared before the early return, so the block's run totals start from zero on every run.
    resetWhere([block](const Accumulator& a) { return a.reset == Reset::MasterRun && a.block == block; });
    if (rows == 0)
        return;
    // The header sees the first row.
    setRow(data->dataset, 0);
    if (block->header) {
        placeBody(block->header);
        if (block->header->band->repeatOnEveryPage)
            m_repeat << block->header;
    }
    const int groups = int(block->groupHeaders.size());
    QVariantList previous;
    m_lines << 0;
    // More than one column lays the master data out as labels; headers, footers and details still
    // go through placeBody, which closes the open label row.
    const bool labels = m_template.page.columns > 1;
    for (int r = 0; r < rows; ++r) {
        setRow(data->dataset, r);
        QVariantList values;
        for (CompiledBand* g : std::as_const(block->groupHeaders)) {
            try {
                values << evaluate(*g->condition.root(), *this);
            } catch (const ReportError& e) {
                warn(QStringLiteral("分组头“%1”的分组条件：%2").arg(g->name, e.message()));
                values << QVariant();
            }
        }
        // changed is the outermost group whose value differs from the previous row; groups from it
        // inwards close and open again. Example with groups country and city: a new city in the
        // same country gives 1, a new country gives 0, no change gives groups.
        int changed = r == 0 ? 0 : groups;
        for (int i = 0; r > 0 && i < groups; ++i) {
            if (value::compare(values.at(i), previous.at(i)) != 0) {
                changed = i;
                break;
            }
        }
        if (r > 0 && changed < groups) {
            setRow(data->dataset, r - 1); // a group's footer shows its last row
            // Footers close innermost first, and their headers stop repeating.
            for (int i = groups - 1; i >= changed; --i) {
                m_repeat.removeAll(block->groupHeaders.at(i));
                if (CompiledBand* footer = block->groupFooters.at(i))
                    placeBody(footer);
            }
            setRow(data->dataset, r);
        }
        for (int i = changed; i < groups; ++i) {
            CompiledBand* header = block->groupHeaders.at(i);
            resetWhere([block, i](const Accumulator& a) { return a.reset == Reset::Group && a.block == block && a.group == i; });
            // Line# counts rows within the innermost open group, restarting at each group header
            // printed.
            m_lines.back() = 0;
            placeBody(header);
            if (header->band->repeatOnEveryPage)
                m_repeat << header;
        }
        previous = values;
        ++m_lines.back();
        if (labels)
            placeLabel(data);
        else
            placeBody(data, true);
        for (DetailBlock* detail : std::as_const(block->details))
            runDetail(detail);
    }
    m_lines.removeLast();
    // The closing footers show the last row.
    setRow(data->dataset, rows - 1);
    for (int i = groups - 1; i >= 0; --i) {
        m_repeat.removeAll(block->groupHeaders.at(i));
        if (CompiledBand* footer = block->groupFooters.at(i))
            placeBody(footer);
    }
    if (block->header)
        m_repeat.removeAll(block->header);
    if (block->footer)
        placeBody(block->footer);
}

// Runs a detail under the master's current row: picks the rows whose key matches (or all rows),
// prints the header with the first of them, each row followed by its nested details, then the
// footer.
void Preparer::runDetail(DetailBlock* detail)
{
    CompiledBand* data = detail->data;
    const int slot = data->dataset;
    const int total = rowCount(slot);
    QList<int> rows;
    if (data->detailKeyField >= 0) {
        // The detail follows its master's current row: the rows whose key equals the master's.
        if (!detail->indexed) {
            for (int r = 0; r < total; ++r)
                detail->rowsByKey[value::toText(m_datasets[slot].dataset->value(r, data->detailKeyField))] << r;
            detail->indexed = true;
        }
        const CompiledBand* masterBand = detail->parent ? detail->parent->data : detail->owner->data;
        const DatasetSlot& master = m_datasets.at(masterBand->dataset);
        const QVariant key = master.dataset->value(master.current, data->masterKeyField);
        // A null master key matches no rows.
        if (!value::isNull(key))
            rows = detail->rowsByKey.value(value::toText(key));
    } else {
        for (int r = 0; r < total; ++r)
            rows << r;
    }
    // Cleared before the empty check, so a master row without details leaves the detail's totals
    // at zero.
    resetWhere([detail](const Accumulator& a) { return a.reset == Reset::DetailRun && a.detail == detail; });
    if (rows.isEmpty())
        return;
    setRow(slot, rows.first());
    if (detail->header) {
        placeBody(detail->header);
        if (detail->header->band->repeatOnEveryPage)
            m_repeat << detail->header;
    }
    m_lines << 0;
    for (int r : std::as_const(rows)) {
        setRow(slot, r);
        ++m_lines.back();
        placeBody(data, true);
        for (DetailBlock* child : std::as_const(detail->children)) {
            runDetail(child);
            // Restores this detail's row after each child, in case the child's run moved this
            // slot.
            setRow(slot, r);
        }
    }
    m_lines.removeLast();
    if (detail->header)
        m_repeat.removeAll(detail->header);
    if (detail->footer)
        placeBody(detail->footer);
}

// Second pass: for each page, works out the total of its numbering run, then evaluates each
// patched text on it and lays it out again in its box.
void Preparer::patchTotalPages()
{
    for (int index = 0; index < m_pages.size(); ++index) {
        PreparedPage& page = m_pages[index];
        // The total of the pages numbered from the same base as this one.
        const int base = m_pageBases.value(index);
        // Example: bases 0, 0, 0, 3, 3 (numbering reset at the fourth page): the first three pages
        // get end 3 and total 3, the last two get end 5 and total 2.
        int end = index + 1;
        while (end < m_pages.size() && m_pageBases.value(end) == base)
            ++end;
        m_totalPages = end - base;
        for (PagePrimitive& p : page.items) {
            if (p.patch < 0)
                continue;
            const Patch& patch = m_patches.at(p.patch);
            QString s;
            for (const Patch::Part& part : patch.parts) {
                if (!part.expression) {
                    s += part.literal;
                    continue;
                }
                try {
                    s += value::format(evaluate(*part.expression, *this), patch.format);
                } catch (const ReportError& e) {
                    warn(QStringLiteral("%1：%2").arg(patch.where, e.message()));
                }
            }
            if (patch.wholeHeight < 0) {
                // Laid out without growth, so the text stays within the box it already had.
                p.lines = layoutText(s, p.font, p.rect, patch.alignment, patch.wordWrap, false).lines;
            } else {
                // A part of a text split between pages: the lines of the whole that fall into it.
                const QRectF whole(p.rect.left(), p.rect.top() + patch.wholeTop, p.rect.width(), patch.wholeHeight);
                p.lines = layoutText(s, p.font, whole, patch.alignment, patch.wordWrap, false).lines;
                p.lines.removeIf([&](const TextLine& l) {
                    return l.origin.y() - l.ascent < p.rect.top() - kEpsilon
                        || l.origin.y() + l.descent > p.rect.bottom() + kEpsilon;
                });
            }
            // A clipped text drops lines below its clip, as placeContent did for the first layout.
            if (!p.clip.isEmpty())
                p.lines.removeIf([&](const TextLine& l) { return l.origin.y() > p.clip.bottom(); });
            // Cleared so that no later pass lays this primitive out again.
            p.patch = -1;
        }
    }
}

// Prepares the whole report: a first page, each block in order, the summary after the last block,
// then the last page is finished and TotalPages is filled in.
PreparedReport Preparer::run()
{
    m_now = QDateTime::currentDateTime();
    m_printable = m_template.page.printableRect();
    if (m_printable.width() <= 0 || m_printable.height() <= 0)
        throw ReportError(QStringLiteral("页边距太大，页面上没有可打印的地方"));
    startPage();
    for (const auto& block : m_blocks)
        runBlock(block.get());
    if (m_summary)
        placeBody(m_summary);
    finishPage();
    patchTotalPages();

    PreparedReport report;
    report.title = m_template.name;
    report.pages = std::move(m_pages);
    report.warnings = m_warnings;
    return report;
}

} // namespace

ReportEngine::ReportEngine() : m_functions(FunctionRegistry::standard()) { }

ReportEngine::~ReportEngine() = default;

// Names match case-insensitively; binding a name already bound replaces its dataset and keeps its
// position.
void ReportEngine::bindDataset(const QString& name, std::shared_ptr<ReportDataset> dataset)
{
    for (Binding& b : m_datasets) {
        if (b.name.compare(name, Qt::CaseInsensitive) == 0) {
            b.dataset = std::move(dataset);
            return;
        }
    }
    m_datasets << Binding{name, std::move(dataset)};
}

void ReportEngine::bindRecordSet(const QString& name, db::RecordSet& recordSet)
{
    // Wraps the record set without a prepare step.
    bindDataset(name, std::make_shared<RecordSetDataset>(recordSet));
}

void ReportEngine::clearDatasets()
{
    m_datasets.clear();
}

// The first binding whose name matches case-insensitively, or null.
ReportDataset* ReportEngine::dataset(const QString& name) const
{
    for (const Binding& b : m_datasets) {
        if (b.name.compare(name, Qt::CaseInsensitive) == 0)
            return b.dataset.get();
    }
    return nullptr;
}

QStringList ReportEngine::datasetNames() const
{
    QStringList names;
    for (const Binding& b : m_datasets)
        names << b.name;
    return names;
}

namespace {

// Each slot starts uncounted, rows -1, at row 0.
QList<DatasetSlot> slotsOf(const QList<std::pair<QString, ReportDataset*>>& bound)
{
    QList<DatasetSlot> out;
    for (const auto& [name, ds] : bound)
        out << DatasetSlot{name, ds, -1, 0};
    return out;
}

} // namespace

QString ReportEngine::pictureFolder() const
{
    // An empty folder setting falls back to the application's images folder.
    return m_pictureFolder.isEmpty() ? AppHome::resolve().imagesFolder() : m_pictureFolder;
}

// Compiles the template against the bound datasets without preparing pages, so structure,
// expression, field and dataset errors throw as report errors. No picture folder is passed, as
// pictures are read only while rendering.
void ReportEngine::check() const
{
    QList<std::pair<QString, ReportDataset*>> bound;
    for (const Binding& b : m_datasets)
        bound << std::make_pair(b.name, b.dataset.get());
    Preparer p(m_template, m_functions, slotsOf(bound));
    p.compile();
}

// Each call compiles and runs a new Preparer, so rows are counted afresh and no state carries over
// between calls.
PreparedReport ReportEngine::prepare() const
{
    QList<std::pair<QString, ReportDataset*>> bound;
    for (const Binding& b : m_datasets)
        bound << std::make_pair(b.name, b.dataset.get());
    Preparer p(m_template, m_functions, slotsOf(bound), pictureFolder());
    p.compile();
    return p.run();
}

} // namespace lumeno::reports
