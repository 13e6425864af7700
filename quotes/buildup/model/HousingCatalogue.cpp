/*
 * A screenless model of the housing table TKeTi. open() reads the type tree for the housing type
 * group and a query that left-joins each housing to that group's DicType row, so the joined type
 * columns are null where no type matches. Edits pass through setValue and setType only while
 * m_editing is on, and they stay pending until save() applies them. A delete, by contrast, is
 * applied at once. newHousing, edit and remove check the authority callback first, and every
 * change of row or mode emits currentChanged, stateChanged or both.
 */
#include "quotes/buildup/model/HousingCatalogue.h"

#include "kernel/session/Messages.h"

namespace lumeno::quotes::buildup {

using namespace lumeno::db;

namespace {

// Only these columns may be set through setValue, compared case-insensitively. KtType is left out
// so that its code and its shown TypeName change together through setType.
const QStringList kEditable{QStringLiteral("KtCode"), QStringLiteral("KtName"), QStringLiteral("KtSpec"),
    QStringLiteral("KtModel"), QStringLiteral("KtPrice")};

// A null value counts as blank, and so does one that is only whitespace: "  " is blank, but "0" is
// not.
bool blank(const QVariant& v)
{
    return v.isNull() || v.toString().trimmed().isEmpty();
}

} // namespace

HousingCatalogue::HousingCatalogue(
    Database& db, Messages& messages, AuthorityCheck noAuthority, bool selectionMode, QObject* parent)
    : QObject(parent)
    , m_db(db)
    , m_messages(messages)
    , m_noAuthority(std::move(noAuthority))
    , m_selectionMode(selectionMode)
    , m_rows(std::make_unique<RecordSet>(db))
    , m_current(*m_rows)
{
    m_rows->setBaseTable(QStringLiteral("TKeTi"));
    // Any move of the current record re-emits both signals, so the views and the enabled actions
    // follow it wherever the move came from.
    connect(&m_current, &CurrentRecord::moved, this, [this] {
        Q_EMIT currentChanged();
        Q_EMIT stateChanged();
    });
}

HousingCatalogue::~HousingCatalogue() = default;

bool HousingCatalogue::denied(const char* code) const
{
    // With no check given, nothing is denied. The check is always called with true as its `logged`
    // argument.
    return m_noAuthority && m_noAuthority(QString::fromLatin1(code), true);
}

void HousingCatalogue::open()
{
    const QString group = QString::fromUtf8(kTypeGroup);
    m_types = config::FillTypeTree(m_db, group);
    // The record set is closed before its query is replaced, so each open() reads the table
    // afresh.
    m_rows->close();
    m_rows->setQuery(QStringLiteral("SELECT * FROM TKeTi LEFT JOIN (SELECT * FROM DicType WHERE DicType.TypeGroup = ?) b "
                                    "ON TKeTi.KtType = b.TypeCode ORDER BY TKeTi.KtID"),
        {group});
    m_rows->open();
    // The first row becomes current, or -1 when the catalogue is empty. Reopening also leaves edit
    // mode.
    m_current.setRow(m_rows->recordCount() > 0 ? 0 : -1);
    setEditing(false);
    Q_EMIT currentChanged();
}

void HousingCatalogue::filterByType(const QString& nodeCaption)
{
    if (nodeCaption.isEmpty())
        m_rows->clearFilter();
    else
        m_rows->setFilter({config::FilterGridByTypeNode(nodeCaption, 1, QStringLiteral("KtType"))});
    // When the filter leaves m_current without a valid row, the first visible row becomes current,
    // or none when nothing is left.
    if (!m_current.isValid())
        m_current.setRow(m_rows->recordCount() > 0 ? 0 : -1);
    Q_EMIT currentChanged();
    Q_EMIT stateChanged();
}

void HousingCatalogue::setCurrent(int row)
{
    m_current.setRow(row);
    Q_EMIT currentChanged();
    Q_EMIT stateChanged();
}

QVariant HousingCatalogue::value(const QString& column) const
{
    return current() >= 0 ? m_rows->value(current(), column) : QVariant();
}

bool HousingCatalogue::setValue(const QString& column, const QVariant& value)
{
    // Nothing is written unless edit mode is on, a row is current and the column is one of
    // kEditable.
    if (!m_editing || current() < 0 || !kEditable.contains(column, Qt::CaseInsensitive))
        return false;
    m_rows->setValue(current(), column, value);
    return true;
}

bool HousingCatalogue::setType(const QString& typeCode, const QString& typeName)
{
    if (!m_editing || current() < 0)
        return false;
    // the code is what the tree filter and the join read
    m_rows->setValue(current(), QStringLiteral("KtType"), typeCode);
    m_rows->setValue(current(), QStringLiteral("TypeName"), typeName);
    return true;
}

void HousingCatalogue::setEditing(bool on)
{
    m_editing = on;
    Q_EMIT stateChanged();
}

// In browse mode New, Edit, Print and Export are on; in edit mode Delete and Save are on. The
// editors and the type button also need a current row.
HousingActions HousingCatalogue::actions() const
{
    HousingActions a;
    a.select = m_selectionMode;
    a.newHousing = a.edit = !m_editing;
    a.remove = a.save = m_editing;
    a.print = a.exportRows = !m_editing;
    a.editorsEditable = a.typeButton = m_editing && current() >= 0;
    return a;
}

bool HousingCatalogue::newHousing()
{
    if (m_editing || denied(kNewCode))
        return false;
    // appendRecord's row index becomes current before edit mode starts, so the editors open on the
    // new row.
    m_current.setRow(m_rows->appendRecord());
    setEditing(true);
    Q_EMIT currentChanged();
    return true;
}

bool HousingCatalogue::edit()
{
    if (m_editing || denied(kEditCode))
        return false;
    setEditing(true);
    return true;
}

bool HousingCatalogue::remove()
{
    // A row with a blank KtCode, such as a new unsaved one, counts as nothing to delete. The
    // authority check runs before the question, so a user without the right is never asked.
    if (current() < 0 || blank(value(QStringLiteral("KtCode")))) {
        m_messages.information(QString::fromUtf8(kNothingToDelete));
        return false;
    }
    if (denied(kDeleteCode) || !m_messages.question(QString::fromUtf8(kDeleteQuestion)))
        return false;
    const int row = current();
    try {
        // The delete is applied at once rather than waiting for save(). On failure, cancelUpdates
        // clears what is pending and the row stays.
        m_rows->deleteRecord(row);
        m_rows->applyUpdates();
    } catch (const DbError& e) {
        m_rows->cancelUpdates();
        m_messages.error(QStringLiteral("删除失败：") + e.message());
        return false;
    }
    // The current row is clamped to the new end: deleting row 4 of 5 gives min(4, 3) = 3, and
    // deleting the only row gives -1.
    m_current.setRow(std::min(row, m_rows->recordCount() - 1));
    setEditing(false);
    Q_EMIT currentChanged();
    return true;
}

bool HousingCatalogue::save()
{
    if (!m_editing)
        return false;
    // every changed or new housing needs its type and code
    for (int r = 0; r < m_rows->recordCount(); ++r) {
        // Only new or changed rows are checked. The first one with a blank type or code becomes
        // current and nothing is applied.
        if (m_rows->rowState(r) == RecordSet::RowState::Unchanged)
            continue;
        if (blank(m_rows->value(r, QStringLiteral("KtType"))) || blank(m_rows->value(r, QStringLiteral("KtCode")))) {
            m_current.setRow(r);
            m_messages.information(QString::fromUtf8(kRequired));
            return false;
        }
    }
    try {
        m_rows->applyUpdates();
    } catch (const DbError& e) {
        // Edit mode stays on after a failed apply, so the typing can be corrected and saved again.
        m_messages.error(QStringLiteral("保存失败：") + e.message());
        return false;
    }
    setEditing(false);
    return true;
}

bool HousingCatalogue::mayExport()
{
    // Export is governed by the same right as New.
    return !denied(kNewCode);
}

QString HousingCatalogue::selectionCaption(Selection way)
{
    switch (way) {
    case Selection::Spec:
        return QStringLiteral("只选择规格");
    case Selection::Code:
        return QStringLiteral("只选择编号");
    case Selection::Name:
        return QStringLiteral("只选择名称");
    case Selection::Model:
        return QStringLiteral("只选择型号");
    case Selection::NameSpec:
        return QStringLiteral("名称及规格");
    case Selection::NameCode:
        return QStringLiteral("名称及编号");
    case Selection::NameModel:
        return QStringLiteral("名称及型号");
    case Selection::All:
        return QStringLiteral("全部都填写");
    }
    return {};
}

QString HousingCatalogue::housingText(
    Selection way, const QString& name, const QString& spec, const QString& model, const QString& code)
{
    const QChar slash(u'/');
    switch (way) {
    case Selection::Spec:
        return spec;
    case Selection::Code:
        return code;
    case Selection::Name:
        return name;
    case Selection::Model:
        return model;
    case Selection::NameSpec:
        return name + slash + spec;
    case Selection::NameCode:
        return name + slash + code;
    case Selection::NameModel:
        return name + slash + model;
    case Selection::All:
        // The code is left out here: name "A", spec "B" and model "C" give "A/B/C".
        return name + slash + spec + slash + model;
    }
    return {};
}

HousingChoice HousingCatalogue::choose(Selection way) const
{
    if (current() < 0)
        return {};
    HousingChoice c;
    c.text = housingText(way, value(QStringLiteral("KtName")).toString(), value(QStringLiteral("KtSpec")).toString(),
        value(QStringLiteral("KtModel")).toString(), value(QStringLiteral("KtCode")).toString());
    const QVariant price = value(QStringLiteral("KtPrice"));
    // A blank price leaves c.price null, so the caller can tell that there is no price from a
    // price of 0.
    if (!blank(price))
        c.price = price.toDouble(); // at full precision, whatever the editor shows
    return c;
}

} // namespace lumeno::quotes::buildup
