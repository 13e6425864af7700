/*
 * Adapts a record set to a table model that shows the configured columns, or every field while
 * none are configured. It turns cell values into the text a grid shows and typed text back into
 * field values. setRecordSet and setColumns both rebuild the column-to-field map through remap
 * inside a model reset, so they can be called in either order. The record set's resets, inserts,
 * removals, layout changes and data changes are relayed as this model's own, so the record set's
 * rows are the model's rows with the same numbers. Edits go through setData, which parses strings
 * with fromEditText and writes the result to the record set.
 */
#include "kernel/grid/GridModel.h"

#include "kernel/db/RecordSet.h"
#include "kernel/db/SqlDialect.h"

#include <QDate>
#include <QDateTime>

namespace lumeno::grid {

using db::ColumnType;

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) { }

// The old connections are dropped before the new source is linked, so signals from a previous
// record set no longer reach this model, and the whole swap sits inside one reset.
void GridModel::setRecordSet(db::RecordSet* recordSet)
{
    beginResetModel();
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_rs = recordSet;
    connectSource();
    remap();
    endResetModel();
}

// Each relay emits the matching begin/end call with the same row numbers, which holds only because
// grid rows map one-to-one onto records. Every connection is stored so setRecordSet can undo it.
void GridModel::connectSource()
{
    if (!m_rs)
        return;
    auto* rs = m_rs.data();
    // A source reset resets this model too. The column map is rebuilt between begin and end
    // because unconfigured columns follow the record set's field names.
    m_connections << connect(rs, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    m_connections << connect(rs, &QAbstractItemModel::modelReset, this, [this] {
        remap();
        endResetModel();
    });
    m_connections << connect(rs, &QAbstractItemModel::rowsAboutToBeInserted, this,
        [this](const QModelIndex&, int first, int last) { beginInsertRows({}, first, last); });
    m_connections << connect(rs, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
    m_connections << connect(rs, &QAbstractItemModel::rowsAboutToBeRemoved, this,
        [this](const QModelIndex&, int first, int last) { beginRemoveRows({}, first, last); });
    m_connections << connect(rs, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
    // A sort or a filter of the record set keeps the grid's current row and selection with
    // their records: each persistent index of the grid rides on one of the record set's.
    m_connections << connect(rs, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] {
        // Views are told first, and then the grid's persistent indexes are captured. Each one gets
        // a rider at column 0 of the same record-set row, since the row is all the record set
        // moves.
        Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        m_layoutBefore = persistentIndexList();
        m_layoutRiders.clear();
        for (const QModelIndex& ix : std::as_const(m_layoutBefore))
            m_layoutRiders << QPersistentModelIndex(m_rs->index(ix.row(), 0));
    });
    m_connections << connect(rs, &QAbstractItemModel::layoutChanged, this, [this] {
        // After the relayout each captured index moves to its rider's new row and keeps its own
        // column. A rider that became invalid makes the index invalid. Example: a current cell at
        // row 5, column 2 whose record sorts to row 0 becomes row 0, column 2.
        QModelIndexList after;
        after.reserve(m_layoutBefore.size());
        for (int i = 0; i < m_layoutBefore.size(); ++i) {
            const QPersistentModelIndex& rider = m_layoutRiders[i];
            after << (rider.isValid() ? index(rider.row(), m_layoutBefore[i].column()) : QModelIndex());
        }
        changePersistentIndexList(m_layoutBefore, after);
        m_layoutBefore.clear();
        m_layoutRiders.clear();
        Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    });
    // A change to any source cells is widened to whole grid rows, because source and grid columns
    // differ in order and number. With no columns there is no valid index to emit.
    m_connections << connect(rs, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& tl, const QModelIndex& br) {
        if (m_columns.isEmpty())
            return;
        Q_EMIT dataChanged(index(tl.row(), 0), index(br.row(), int(m_columns.size()) - 1));
    });
    // When the record set is deleted, the model empties itself. The stored connections are only
    // forgotten, because their sender is gone.
    m_connections << connect(rs, &QObject::destroyed, this, [this] {
        beginResetModel();
        m_connections.clear();
        m_rs = nullptr;
        remap();
        endResetModel();
    });
}

// Marks the columns as configured, so remap keeps this list, even an empty one, instead of listing
// every field.
void GridModel::setColumns(const QList<GridColumnLayout>& columns)
{
    beginResetModel();
    m_configured = true;
    m_columns = columns;
    remap();
    endResetModel();
}

// Returns to showing every field of the record set, as rebuilt by remap.
void GridModel::resetColumns()
{
    beginResetModel();
    m_configured = false;
    m_columns.clear();
    remap();
    endResetModel();
}

// Unconfigured columns are rebuilt from the field names at width 100. Every column, configured or
// not, is then looked up in the record set, with -1 for no field, so m_fieldOf has one entry per
// column.
void GridModel::remap()
{
    if (!m_configured) {
        m_columns.clear();
        if (m_rs) {
            for (const QString& name : m_rs->fieldNames()) {
                GridColumnLayout c;
                c.fieldName = name;
                c.caption = name;
                c.width = 100;
                m_columns << c;
            }
        }
    }
    m_fieldOf.clear();
    for (const GridColumnLayout& c : std::as_const(m_columns))
        m_fieldOf << (m_rs ? m_rs->fieldIndex(c.fieldName) : -1);
}

// This is a linear search. When two columns show the same field, the lower index wins.
int GridModel::columnOfField(const QString& fieldName) const
{
    for (int c = 0; c < m_columns.size(); ++c)
        if (m_columns[c].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

// Only the horizontal titles change, so only they are signalled. The repeat guard skips needless
// repaints.
void GridModel::setMultiLineTitles(bool on)
{
    if (m_multiLineTitles == on)
        return;
    m_multiLineTitles = on;
    if (!m_columns.isEmpty())
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, int(m_columns.size()) - 1);
}

// Every cell may switch between memo text and the placeholder, so the whole range is signalled for
// the display role only.
void GridModel::setDrawMemoText(bool on)
{
    if (m_drawMemoText == on)
        return;
    m_drawMemoText = on;
    if (rowCount() > 0 && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DisplayRole});
}

// Gives null for a column without a field, for no record set, or for a row beyond the records
// fetched so far.
QVariant GridModel::rawValue(int row, int column) const
{
    const int f = fieldOf(column);
    if (!m_rs || f < 0 || row < 0 || row >= m_rs->recordCount())
        return {};
    return m_rs->value(row, f);
}

QString GridModel::displayText(int row, int column) const
{
    return displayTextOf(column, rawValue(row, column));
}

// Memo fields bypass the column's format, and their line breaks become spaces so the cell stays on
// one line, e.g. "a\r\nb" shows as "a b". Other kinds go through FormatDisplay with the configured
// format.
QString GridModel::displayTextOf(int column, const QVariant& raw) const
{
    if (column < 0 || column >= m_columns.size())
        return {};
    const int f = fieldOf(column);
    if (f >= 0 && m_rs && m_rs->fieldType(f) == ColumnType::Memo) {
        if (!m_drawMemoText)
            return QStringLiteral("(MEMO)");
        QString text = raw.isNull() ? QString() : raw.toString();
        text.replace(QLatin1String("\r\n"), QLatin1String(" "));
        text.replace(u'\n', u' ');
        return text;
    }
    return FormatDisplay(raw, m_columns[column].displayFormat);
}

bool GridModel::isBoolColumn(int column) const
{
    const int f = fieldOf(column);
    return f >= 0 && m_rs && m_rs->fieldType(f) == ColumnType::Bool;
}

bool GridModel::isNumberColumn(int column) const
{
    const int f = fieldOf(column);
    if (f < 0 || !m_rs)
        return false;
    switch (m_rs->fieldType(f)) {
    case ColumnType::Int:
    case ColumnType::BigInt:
    case ColumnType::Number:
    case ColumnType::Float:
    case ColumnType::Id:
        return true;
    default:
        return false;
    }
}

// A column is editable only when a record set exists and is not read-only, the column is not
// marked read-only, and the column maps to a field.
bool GridModel::isColumnEditable(int column) const
{
    if (!m_rs || m_rs->isReadOnly() || column < 0 || column >= m_columns.size())
        return false;
    return !m_columns[column].readOnly && fieldOf(column) >= 0;
}

// Text and memo keep the typed text untrimmed, even when it is empty. Every other kind is trimmed,
// and an empty text gives null with ok left true.
QVariant GridModel::fromEditText(int column, const QString& text, bool* ok) const
{
    if (ok)
        *ok = true;
    const int f = fieldOf(column);
    const ColumnType type = (f >= 0 && m_rs) ? m_rs->fieldType(f) : ColumnType::Text;
    const QString t = text.trimmed();
    if (type == ColumnType::Text || type == ColumnType::Memo)
        return text;
    if (t.isEmpty())
        return {};
    bool good = false;
    QVariant out;
    switch (type) {
    case ColumnType::Id:
    case ColumnType::Int:
    case ColumnType::BigInt: {
        // Id and Int values that fit in 32 bits stay int. BigInt, or anything outside
        // INT_MIN..INT_MAX such as 3000000000, is kept as qlonglong.
        const qlonglong v = t.toLongLong(&good);
        out = (type == ColumnType::BigInt || v > INT_MAX || v < INT_MIN) ? QVariant(v) : QVariant(int(v));
        break;
    }
    case ColumnType::Number:
    case ColumnType::Float: {
        // Commas are dropped so a value typed with thousands separators, e.g. "1,234.5", parses as
        // 1234.5.
        QString plain = t;
        plain.remove(u',');
        out = plain.toDouble(&good);
        break;
    }
    case ColumnType::Bool: {
        // These are the accepted spellings of a flag, compared case-insensitively. Any other text
        // fails with ok false.
        static const QStringList on{QStringLiteral("1"), QStringLiteral("true"), QStringLiteral("是"), QStringLiteral("y")};
        static const QStringList off{QStringLiteral("0"), QStringLiteral("false"), QStringLiteral("否"), QStringLiteral("n")};
        good = on.contains(t, Qt::CaseInsensitive) || off.contains(t, Qt::CaseInsensitive);
        out = on.contains(t, Qt::CaseInsensitive);
        break;
    }
    case ColumnType::Date: {
        const QDate d = QDate::fromString(t, QLatin1String(db::kDateFormat));
        good = d.isValid();
        out = d;
        break;
    }
    // A date-time field also accepts a bare date, taken as midnight of that day.
    case ColumnType::DateTime: {
        QDateTime d = QDateTime::fromString(t, QLatin1String(db::kDateTimeFormat));
        if (!d.isValid()) {
            const QDate day = QDate::fromString(t, QLatin1String(db::kDateFormat));
            if (day.isValid())
                d = QDateTime(day, QTime(0, 0));
        }
        good = d.isValid();
        out = d;
        break;
    }
    // Kinds not listed above keep the typed text as it is.
    default:
        good = true;
        out = text;
        break;
    }
    if (ok)
        *ok = good;
    // On failure the result is null, so callers must check ok rather than the value.
    return good ? out : QVariant();
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    // Rows are the records the record set has fetched so far; more come through fetchMore.
    return (parent.isValid() || !m_rs) ? 0 : m_rs->recordCount();
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    // Out-of-range indexes and a missing record set give null for every role.
    if (!index.isValid() || index.column() >= m_columns.size() || !m_rs || index.row() >= m_rs->recordCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        if (isBoolColumn(index.column()))
            return {}; // drawn as a check mark
        return displayText(index.row(), index.column());
    case Qt::EditRole:
    case RawValueRole:
        return rawValue(index.row(), index.column());
    case Qt::TextAlignmentRole:
        // Numbers align right and everything else aligns left, all vertically centred.
        return QVariant::fromValue(Qt::AlignVCenter | (isNumberColumn(index.column()) ? Qt::AlignRight : Qt::AlignLeft));
    case ColumnColorRole:
        return m_columns[index.column()].color;
    default:
        return {};
    }
}

// Only EditRole writes. A string is parsed by the field's kind and refused when it doesn't fit,
// while other variant types go to the record set as they are.
bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !isColumnEditable(index.column()))
        return false;
    QVariant v = value;
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        v = fromEditText(index.column(), value.toString(), &ok);
        if (!ok)
            return false;
    }
    m_rs->setValue(index.row(), fieldOf(index.column()), v);
    return true;
}

// Vertical titles number rows from 1. Horizontal titles are the captions, with each "|" turned
// into a line break when multi-line titles are on, e.g. "Qty|Out" shows on two lines.
QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole)
            return section + 1;
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return {};
    }
    if (section < 0 || section >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole) {
        if (m_multiLineTitles)
            return QString(m_columns[section].caption).replace(u'|', u'\n');
        return m_columns[section].caption;
    }
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Every valid cell is enabled and selectable, and editability follows isColumnEditable.
    if (isColumnEditable(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

// Fetching is delegated to the record set, and only the top-level table can fetch.
bool GridModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_rs && m_rs->canFetchMore(parent);
}

void GridModel::fetchMore(const QModelIndex& parent)
{
    if (!parent.isValid() && m_rs)
        m_rs->fetchMore(parent);
}

} // namespace lumeno::grid
