/*
 * Drives one kind of document: headers are rows in TQuo, and item and component lines are rows in
 * TQuos. Four record sets are kept: the header list, the items of the current header, the
 * components of the current item, and a read-only list of every component of the document. Moving
 * the current header re-reads its items, and moving the current item re-reads its components.
 * Header editing and component editing are separate states, and busy() blocks navigation while
 * either of them, or any registered sheet, is editing. Row changes made here are wrapped in
 * m_quiet, so the CurrentRecord handlers stay silent and the caller emits the signals itself.
 */
#include "quotes/model/DocumentController.h"

#include "kernel/db/DbError.h"
#include "kernel/db/Query.h"
#include "kernel/db/Schema.h"
#include "kernel/numbering/BillNumbering.h"
#include "kernel/session/Messages.h"
#include "quotes/buildup/model/EvaluationBound.h"

#include <QHash>

#include <memory>

namespace lumeno::quotes {

using namespace lumeno::db;

namespace {

// QuoACode is the document number on a header and QuosACode the same number on each line. ItemID
// is 0 for an item and holds the item's QuosItemID for a component. QuosShowID is the line's
// 1-based position.
const QString kCode = QStringLiteral("QuoACode");
const QString kLineCode = QStringLiteral("QuosACode");
const QString kLineId = QStringLiteral("QuosItemID");
const QString kParent = QStringLiteral("ItemID");
const QString kPosition = QStringLiteral("QuosShowID");
const QString kAuditor = QStringLiteral("Auditer");
const QString kAuditDate = QStringLiteral("AuditDate");

// A null value and whitespace-only text both count as empty; an Auditer of "  " therefore means
// not audited.
bool isEmptyValue(const QVariant& v)
{
    return v.isNull() || v.toString().trimmed().isEmpty();
}

} // namespace

DocumentController::DocumentController(
    const DocumentKind& kind, Database& db, Session& session, Messages& messages, AuthorityCheck noAuthority, QObject* parent)
    : QObject(parent)
    , m_kind(kind)
    , m_db(db)
    , m_session(session)
    , m_messages(messages)
    , m_noAuthority(std::move(noAuthority))
    , m_headers(std::make_unique<RecordSet>(db))
    , m_items(std::make_unique<RecordSet>(db))
    , m_components(std::make_unique<RecordSet>(db))
    , m_documentComponents(std::make_unique<RecordSet>(db))
    , m_current(*m_headers)
    , m_currentItem(*m_items)
    , m_currentComponent(*m_components)
{
    // Items and components share the table TQuos and differ only by ItemID, which is 0 for an item
    // and the item's id for a component.
    m_headers->setBaseTable(QStringLiteral("TQuo"));
    m_items->setBaseTable(QStringLiteral("TQuos"));
    m_components->setBaseTable(QStringLiteral("TQuos"));
    // Both lists are read again after each save: an insert needs to hand back only its identity.
    m_items->setInsertReturnsRow(false);
    m_components->setInsertReturnsRow(false);
    // A sort or a filter of a grid moves the row shown or takes it away: the editors follow
    // the record, never a neighbour in its place.
    connect(&m_current, &CurrentRecord::moved, this, [this] {
        // A nonzero m_quiet marks a move made by this controller, which emits the signals itself.
        // While the header is being edited its unsaved items are not re-read.
        if (m_quiet)
            return;
        if (!m_editing)
            readItems();
        Q_EMIT currentChanged();
        Q_EMIT stateChanged();
    });
    connect(&m_currentItem, &CurrentRecord::moved, this, [this] {
        if (m_quiet)
            return;
        // While components are being edited, their unsaved rows are kept rather than re-read.
        if (!m_componentsEditing)
            readComponents();
        Q_EMIT itemChanged();
        Q_EMIT stateChanged();
    });
    connect(&m_currentComponent, &CurrentRecord::moved, this, [this] {
        if (!m_quiet)
            Q_EMIT stateChanged();
    });
}

DocumentController::~DocumentController() = default;

bool DocumentController::busy() const
{
    // Any of the three edit states blocks moving to another header or item.
    return m_editing || m_componentsEditing || sheetsEditing();
}

bool DocumentController::sheetsEditing() const
{
    // Each registered callback reports whether a sheet of the current document is editing; one
    // true answer is enough.
    for (const auto& editing : m_sheetsEditing)
        if (editing())
            return true;
    return false;
}

bool DocumentController::denied(const QString& code, bool logged) const
{
    // An empty authority code never denies, and neither does a missing check callback; otherwise
    // the callback decides, with logged passed through.
    return !code.isEmpty() && m_noAuthority && m_noAuthority(code, logged);
}

// --- the list ---------------------------------------------------------------------------------

void DocumentController::openList(const QString& extraCondition, const QVariantList& extraValues)
{
    QString sql = QStringLiteral("SELECT * FROM TQuo LEFT JOIN TClient ON TClient.ClientCode = TQuo.BillClientCode "
                                 "WHERE TQuo.QuoFlag = ?");
    QVariantList values{m_kind.flag};
    // The operator's own documents, unless he may see every operator's.
    if (denied(m_kind.seeAllCode, false)) {
        sql += QStringLiteral(" AND TQuo.QuoMaker = ?");
        values << m_session.CurOperatorName;
    }
    sql += extraCondition;
    values += extraValues;
    // what the list finds, not what it has fetched so far (packets of ten)
    m_countStatement = QStringLiteral("SELECT count(*)") + sql.mid(sql.indexOf(QStringLiteral(" FROM ")));
    m_countValues = values;
    sql += QStringLiteral(" ORDER BY TQuo.QuoDate DESC, TQuo.QuoID DESC");
    if (m_kind.listLimit > 0)
        sql += m_db.dialect().limit(m_kind.listLimit); // older ones are reached through the search
    // m_quiet keeps the header handler silent while the list is closed and reopened. The catch
    // lowers the counter before rethrowing, so a failed open leaves it balanced.
    ++m_quiet;
    m_headers->close();
    m_headers->setQuery(sql, values);
    m_headers->setPacketRecords(10);
    try {
        m_headers->open();
    } catch (...) {
        --m_quiet;
        throw;
    }
    --m_quiet;
    countFound();
    // A freshly read list leaves every edit state, shows the first document if there is one, and
    // reads its items.
    m_newRecord = false;
    m_componentsEditing = false;
    m_componentDeleted = false;
    setEditing(false);
    m_current.setRow(m_headers->recordCount() > 0 ? 0 : -1);
    readItems();
    Q_EMIT currentChanged();
}

void DocumentController::countFound()
{
    try {
        // If the count statement fails, every row is fetched and counted instead. Either result is
        // capped at the list limit; for example, 250 matches with a limit of 100 give 100.
        m_found = m_db.scalar(m_countStatement, m_countValues).toInt();
    } catch (const DbError&) {
        m_headers->fetchAll(); // counted by reading them all
        m_found = m_headers->recordCount();
    }
    if (m_kind.listLimit > 0)
        m_found = std::min(m_found, m_kind.listLimit);
}

void DocumentController::open()
{
    // Clearing m_listCode tells copyTo that the full list is shown, not a single document.
    m_listCode.clear();
    openList({}, {});
}

bool DocumentController::showOnly(const QString& code)
{
    // A sheet still editing cannot be discarded from here, so the request is refused outright.
    // Unsaved header or component edits are discarded only after the user agrees.
    if (sheetsEditing()) {
        m_messages.information(QStringLiteral("当前单据的附属记录正在编辑，请先保存或取消后再显示所选单据。"));
        return false;
    }
    if (m_editing || m_componentsEditing) {
        if (!m_messages.question(QStringLiteral("当前单据尚未保存，放弃所做的修改并显示所选单据吗？")))
            return false;
        cancelComponents();
        cancel();
    }
    // View from a search shows the document even when another operator made it.
    m_listCode = code;
    QString sql = QStringLiteral("SELECT * FROM TQuo LEFT JOIN TClient ON TClient.ClientCode = TQuo.BillClientCode "
                                 "WHERE TQuo.QuoFlag = ? AND TQuo.QuoACode = ?");
    ++m_quiet;
    m_headers->close();
    // Unlike openList, there is no operator condition and no limit: only the kind's flag and the
    // number select the row.
    m_headers->setQuery(sql, {m_kind.flag, code});
    m_headers->open();
    --m_quiet;
    m_countStatement = QStringLiteral("SELECT count(*)") + sql.mid(sql.indexOf(QStringLiteral(" FROM ")));
    m_countValues = {m_kind.flag, code};
    countFound();
    m_newRecord = false;
    m_componentsEditing = false;
    m_componentDeleted = false;
    setEditing(false);
    m_current.setRow(m_headers->recordCount() > 0 ? 0 : -1);
    readItems();
    Q_EMIT currentChanged();
    // The result tells the caller whether a document with that number exists for this kind.
    return m_headers->recordCount() > 0;
}

bool DocumentController::locate(const QString& code)
{
    if (busy())
        return false;
    // A negative row means the number was not found in the header list.
    const int row = m_headers->locate(kCode, code);
    if (row < 0)
        return false;
    setCurrent(row);
    return true;
}

void DocumentController::setCurrent(int row)
{
    // Refused while anything is editing, for rows outside the list, and for the row already shown,
    // so no needless re-read of the items takes place.
    if (busy())
        return;
    if (row < 0 || row >= m_headers->recordCount() || row == current())
        return;
    ++m_quiet;
    m_current.setRow(row);
    --m_quiet;
    readItems();
    Q_EMIT currentChanged();
    Q_EMIT stateChanged();
}

void DocumentController::first()
{
    setCurrent(0);
}

void DocumentController::prior()
{
    setCurrent(current() - 1);
}

void DocumentController::next()
{
    // At the last fetched row another packet is fetched first, so Next can move past the rows read
    // so far. If nothing more comes, setCurrent refuses the out-of-range row.
    if (current() + 1 >= m_headers->recordCount())
        m_headers->fetchPacket();
    setCurrent(current() + 1);
}

void DocumentController::last()
{
    // Everything is fetched first, so Last reaches the true last document and not the last of the
    // packets read so far.
    m_headers->fetchAll();
    setCurrent(m_headers->recordCount() - 1);
}

void DocumentController::refresh()
{
    if (busy() || denied(m_kind.refreshCode))
        return;
    // The list read again; the document shown stays shown where it still is.
    ++m_quiet;
    // A database error is reported, and the items are still re-read for whichever row
    // findAfterRefresh left current.
    try {
        m_headers->refresh();
        m_current.findAfterRefresh();
        countFound();
    } catch (const DbError& e) {
        m_messages.error(QStringLiteral("刷新失败：") + e.message());
    }
    --m_quiet;
    readItems();
    Q_EMIT currentChanged();
    Q_EMIT stateChanged();
}

// --- the header -------------------------------------------------------------------------------

QVariant DocumentController::valueAt(const RecordSet& rows, int row, const QString& column)
{
    // No current row, or a column the query lacks, gives an invalid QVariant rather than a
    // failure.
    if (row < 0 || rows.fieldIndex(column) < 0)
        return {};
    return rows.value(row, column);
}

QVariant DocumentController::value(const QString& column) const
{
    return valueAt(*m_headers, current(), column);
}

bool DocumentController::isReadOnly(const QString& column) const
{
    // Outside header editing every column is read-only. While editing, the listed columns stay
    // read-only because only this controller sets them (number, dates, maker, auditor, updater,
    // flag, client code, fax); the comparison ignores case.
    if (!m_editing)
        return true;
    static const QStringList fixed = {QStringLiteral("QuoACode"), QStringLiteral("QuoDate"), QStringLiteral("QuoMaker"),
        QStringLiteral("Auditer"), QStringLiteral("AuditDate"), QStringLiteral("QuoUpDateMen"), QStringLiteral("QuoUpDateDate"),
        QStringLiteral("QuoFlag"), QStringLiteral("BillClientCode"), QStringLiteral("ClientFax")};
    return fixed.contains(column, Qt::CaseInsensitive);
}

void DocumentController::setValue(const QString& column, const QVariant& v)
{
    // Ignored without a current row, for a read-only column, or for a column the record set lacks.
    if (current() < 0 || isReadOnly(column) || m_headers->fieldIndex(column) < 0)
        return;
    m_headers->setValue(current(), column, v);
    // The partner's fax is shown from the partner: it follows the name typed or chosen.
    if (column.compare(QStringLiteral("ClientName"), Qt::CaseInsensitive) == 0
        && m_headers->fieldIndex(QStringLiteral("ClientFax")) >= 0) {
        // The fax of the first client with that name, in ClientCode order, is taken. A failed
        // lookup leaves the fax null.
        QVariant fax;
        try {
            fax = m_db.scalar(QStringLiteral("SELECT ClientFax FROM TClient WHERE ClientName = ? ORDER BY ClientCode"),
                {v.toString().trimmed()});
        } catch (const DbError&) {
        }
        m_headers->setStoredValue(current(), QStringLiteral("ClientFax"), fax);
        // currentChanged makes the editors show the new fax.
        Q_EMIT currentChanged();
    }
}

void DocumentController::setEditing(bool on)
{
    m_editing = on;
    Q_EMIT stateChanged();
}

QString DocumentController::drawNumber(int billRule)
{
    // The session's business date is used when it is valid; otherwise today's date is used.
    const QDate date = m_session.YeWuDate.isValid() ? m_session.YeWuDate.date() : QDate::currentDate();
    return numbering::MakeBillNoByID(m_db, m_recNo, billRule, date);
}

bool DocumentController::numberTaken(const QString& number)
{
    // over quotes and contracts together
    return m_db.scalar(QStringLiteral("SELECT count(*) FROM TQuo WHERE QuoACode = ?"), {number}).toInt() > 0;
}

bool DocumentController::newDocument()
{
    // Refused while anything is editing or when the kind's new-document authority is denied.
    if (busy() || denied(m_kind.newCode))
        return false;
    const QDate date = m_session.YeWuDate.isValid() ? m_session.YeWuDate.date() : QDate::currentDate();
    QString number;
    try {
        // The number is drawn before a row is appended, so a failure here leaves the list
        // untouched.
        number = drawNumber(m_kind.billRule);
    } catch (const DbError& e) {
        m_messages.error(e.message());
        return false;
    }
    ++m_quiet;
    const int row = m_headers->appendRecord({{QStringLiteral("QuoDate"), date}, {kCode, number},
        {QStringLiteral("QuoMaker"), m_session.CurOperatorName}, {QStringLiteral("QuoFlag"), m_kind.flag}});
    m_current.setRow(row);
    --m_quiet;
    // m_newRecord is set before readItems, whose query then excludes every row, so no stored item
    // is taken over.
    m_newRecord = true;
    readItems(); // none: the number just drawn may be another workstation's document by now
    setEditing(true);
    Q_EMIT currentChanged();
    return true;
}

bool DocumentController::edit()
{
    if (busy() || denied(m_kind.editCode))
        return false;
    // There must be a current row with a document number.
    if (current() < 0 || isEmptyValue(value(kCode)))
        return false;
    // What is edited is what is stored now: another workstation may have changed, audited or
    // deleted the document since the list was read.
    try {
        // reloadRecord returning false means the row no longer exists in the database.
        if (!m_headers->reloadRecord(current())) {
            m_messages.information(QStringLiteral("单据“%1”已被其他操作员删除，请刷新列表。").arg(code()));
            return false;
        }
    } catch (const DbError& e) {
        m_messages.error(QStringLiteral("无法读取当前单据：") + e.message());
        return false;
    }
    // An audited document is refused. currentChanged still shows the reloaded values, including
    // the new auditor.
    if (!isEmptyValue(value(kAuditor))) {
        m_messages.information(QString::fromUtf8(kAudited));
        Q_EMIT currentChanged();
        return false;
    }
    // The updater and update date are stamped on entering edit; save writes them with the rest of
    // the header.
    m_headers->setValue(current(), QStringLiteral("QuoUpDateMen"), m_session.CurOperatorName);
    m_headers->setValue(current(), QStringLiteral("QuoUpDateDate"),
        m_session.YeWuDate.isValid() ? m_session.YeWuDate.date() : QDate::currentDate());
    m_newRecord = false;
    readItems(); // the items as stored now
    setEditing(true);
    Q_EMIT currentChanged();
    return true;
}

// Returns the record-set indexes of the base table's Number and Float columns that the query
// includes. The list is empty when the schema does not know the base table.
QList<int> DocumentController::numberFields(RecordSet& rs)
{
    QList<int> fields;
    const Table* table = rs.database().schema()->table(rs.baseTable());
    if (!table)
        return fields;
    for (const Column& c : table->columns)
        if (c.type == ColumnType::Number || c.type == ColumnType::Float)
            if (const int f = rs.fieldIndex(c.name); f >= 0)
                fields << f;
    return fields;
}

void DocumentController::zeroEmptyNumbers(RecordSet& rs, int row, const QList<int>& fields)
{
    // Rows left unchanged are skipped. In the others, a null or blank-text number becomes 0.
    if (rs.rowState(row) == RecordSet::RowState::Unchanged)
        return;
    for (const int f : fields) {
        const QVariant v = rs.value(row, f);
        if (v.isNull() || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty()))
            rs.setValue(row, f, 0);
    }
}

void DocumentController::writeLines(RecordSet& lines, const QString& number, const QVariant& parent)
{
    // Every row is fetched, so that each line gets the number, parent and a position.
    lines.fetchAll();
    const QList<int> numbers = numberFields(lines);
    const int code = lines.fieldIndex(kLineCode), link = lines.fieldIndex(kParent), position = lines.fieldIndex(kPosition);
    for (int r = 0; r < lines.recordCount(); ++r) {
        lines.setValue(r, code, number);
        lines.setValue(r, link, parent);
        // Positions are rewritten 1..n in the order shown; after the second of three lines is
        // deleted, the other two become 1 and 2.
        lines.setValue(r, position, r + 1);
        zeroEmptyNumbers(lines, r, numbers);
    }
    lines.writeUpdates();
}

QVariant DocumentController::writePendingComponents(const QString& number)
{
    QVariant firstNewItem;
    const Table* table = m_db.schema()->table(QStringLiteral("TQuos"));
    // One prepared insert per set of columns (an import gives every row the same set).
    QHash<QString, std::shared_ptr<Query>> statements;
    for (const auto& [index, components] : std::as_const(m_pendingComponents)) {
        if (!index.isValid() || components.isEmpty())
            continue;
        // writtenId gives the identity the items' writeUpdates handed back for that row, so this
        // must run after writeLines on the items. Items not written, and rows whose index has
        // gone, are skipped.
        const QVariant item = m_items->writtenId(index.row());
        if (!item.isValid())
            continue;
        // The smallest new item id is returned; save uses it to run the line formula over these
        // components.
        if (!firstNewItem.isValid() || item.toLongLong() < firstNewItem.toLongLong())
            firstNewItem = item;
        for (int k = 0; k < components.size(); ++k) {
            QStringList columns{kLineCode, kParent, kPosition};
            // Each component gets the document number, its item's id and its position k+1. Its
            // other known, non-identity columns follow, each once (compared ignoring case), and
            // every number column it does not supply is bound as 0.
            QVariantList bound{number, item, k + 1};
            for (auto it = components[k].cbegin(); it != components[k].cend(); ++it) {
                const Column* c = table->column(it.key());
                if (!c || c->type == ColumnType::Id || columns.contains(c->name, Qt::CaseInsensitive))
                    continue;
                columns << c->name;
                bound << it.value();
            }
            for (const Column& c : table->columns)
                if ((c.type == ColumnType::Number || c.type == ColumnType::Float) && !columns.contains(c.name)) {
                    columns << c.name;
                    bound << 0;
                }
            const QString sql = QStringLiteral("INSERT INTO TQuos (") + columns.join(QStringLiteral(", "))
                + QStringLiteral(") VALUES (") + QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", "))
                + u')';
            // Statements are cached by their SQL text, so components with the same set of columns
            // reuse one prepared insert.
            std::shared_ptr<Query>& q = statements[sql];
            if (!q)
                q = std::make_shared<Query>(m_db, sql);
            q->bindAll(bound).exec();
        }
    }
    return firstNewItem;
}

int DocumentController::appendItems(const QList<ImportedItem>& items)
{
    // Only while the header is being edited; an empty list adds nothing and returns 0.
    if (!m_editing || items.isEmpty())
        return 0;
    m_items->fetchAll();
    const Table* table = m_db.schema()->table(QStringLiteral("TQuos"));
    // All rows are fetched first, so first is the index of the first appended item.
    const int first = m_items->recordCount();
    ++m_quiet;
    for (const ImportedItem& item : items) {
        QVariantMap values{{kLineCode, code()}, {kParent, 0}};
        for (auto it = item.values.cbegin(); it != item.values.cend(); ++it) {
            const Column* c = table->column(it.key());
            // Only known TQuos columns that the item query includes are copied. The identity,
            // number, parent and position are left out because the controller sets them.
            if (c && c->type != ColumnType::Id && c->name != kLineCode && c->name != kParent && c->name != kPosition
                && m_items->fieldIndex(c->name) >= 0)
                values.insert(c->name, it.value());
        }
        const int row = m_items->appendRecord(values);
        if (!item.components.isEmpty())
            m_pendingComponents.append({QPersistentModelIndex(m_items->index(row, 0)), item.components});
    }
    --m_quiet;
    // The first imported item becomes current, which shows its pending components.
    setCurrentItem(first);
    Q_EMIT stateChanged();
    return int(items.size());
}

QList<QVariantMap> DocumentController::pendingComponents(int itemRow) const
{
    // Returns the pending components of an unsaved item row, or none.
    for (const auto& [index, components] : m_pendingComponents)
        if (index.isValid() && index.row() == itemRow)
            return components;
    return {};
}

QString DocumentController::failureText(const DbError& e, const QString& number) const
{
    // Errors other than a stale apply give the database message. For a stale apply the row as
    // stored now decides the text: none stored means deleted, an auditor means audited by that
    // person, and anything else means changed by another operator.
    const auto* apply = dynamic_cast<const ApplyError*>(&e);
    if (!apply || !apply->isStale())
        return QStringLiteral("保存失败：") + e.message();
    const QVariantMap stored = apply->stored();
    if (stored.isEmpty())
        return QStringLiteral("保存失败：单据“%1”已被其他操作员删除，所做的修改没有保存。").arg(number);
    const QString auditor = stored.value(kAuditor).toString().trimmed();
    if (!auditor.isEmpty())
        return QStringLiteral("保存失败：单据“%1”已被 %2 审核，所做的修改没有保存。").arg(number, auditor);
    return QStringLiteral("保存失败：单据“%1”已被其他操作员修改，所做的修改没有保存。请记下您的修改，取消后刷新再试。")
        .arg(number);
}

QString DocumentController::commandFailure(const DbError& e, const QString& number, const QString& command) const
{
    // Classifies the error as failureText does, with the command's name in front and advice to
    // refresh instead of a note on lost changes.
    const auto* apply = dynamic_cast<const ApplyError*>(&e);
    if (!apply || !apply->isStale())
        return command + QStringLiteral("失败：") + e.message();
    const QVariantMap stored = apply->stored();
    if (stored.isEmpty())
        return QStringLiteral("%1失败：单据“%2”已被其他操作员删除，请刷新列表。").arg(command, number);
    const QString auditor = stored.value(kAuditor).toString().trimmed();
    if (!auditor.isEmpty())
        return QStringLiteral("%1失败：单据“%2”已被 %3 审核，请刷新后再确认。").arg(command, number, auditor);
    return QStringLiteral("%1失败：单据“%2”已被其他操作员修改，请刷新后再确认。").arg(command, number);
}

void DocumentController::setLineFormula(const QString& formula)
{
    m_lineFormula = formula;
    // The formula is parsed once when set; a parse problem is reported only when a save tries to
    // use it.
    m_lineAssignments = LineAssignments::parse(formula);
}

bool DocumentController::lineFormulaRefused()
{
    // A valid formula lets the save go on. Otherwise the flag, formula and problem are reported
    // and the save is refused before anything is written.
    if (m_lineAssignments.isValid())
        return false;
    m_messages.error(QStringLiteral("保存失败：%1表体计算公式“%2”不能使用：%3（请在网格风格的“计算公式”页修改）")
                         .arg(m_kind.flag, m_lineFormula, m_lineAssignments.problem()));
    return true;
}

void DocumentController::applyLineFormula(const QString& condition, const QVariantList& values)
{
    // Without assignments no statement is run.
    if (m_lineAssignments.isEmpty())
        return;
    // The statement writes its own rows: bounded in time, not read-only (see EvaluationBound).
    buildup::EvaluationBound bound(m_db, QStringLiteral("TQuos"));
    try {
        m_db.exec(QStringLiteral("UPDATE TQuos SET ") + m_lineAssignments.setClause(m_db.engine()) + QStringLiteral(" WHERE ")
                + condition,
            values);
    } catch (const DbError& e) {
        // The error is rethrown with the flag, the formula and the bound's reason. It leaves the
        // caller's try before commit(), so nothing of that save is committed.
        throw DbError(QStringLiteral("%1表体计算公式“%2”不能计算：%3").arg(m_kind.flag, m_lineFormula, bound.reason(e)));
    }
}

bool DocumentController::save()
{
    // Only while the header is being edited and a row is current; the client name and QuoType are
    // both required.
    if (!m_editing || current() < 0)
        return false;
    const int row = current();
    const QString name = value(QStringLiteral("ClientName")).toString().trimmed();
    if (name.isEmpty() || isEmptyValue(value(QStringLiteral("QuoType")))) {
        m_messages.information(m_kind.requiredMessage);
        return false;
    }
    QVariant clientCode;
    try {
        // The client code comes from the first client with the typed name, in ClientCode order.
        // All items are fetched so writeLines reaches every one.
        clientCode
            = m_db.scalar(QStringLiteral("SELECT ClientCode FROM TClient WHERE ClientName = ? ORDER BY ClientCode"), {name});
        m_items->fetchAll();
    } catch (const DbError& e) {
        m_messages.error(QStringLiteral("保存失败：") + e.message());
        return false;
    }
    if (clientCode.isNull()) {
        m_messages.information(QString::fromUtf8(kUnknownPartner));
        return false;
    }
    // The formula is checked before anything is written, so a bad formula costs nothing typed.
    if (lineFormulaRefused())
        return false;
    m_headers->setValue(row, QStringLiteral("BillClientCode"), clientCode);
    m_headers->setValue(row, QStringLiteral("QuoFlag"), m_kind.flag);
    zeroEmptyNumbers(*m_headers, row, numberFields(*m_headers));
    // The current item's row is remembered, so the same position can be selected after the items
    // are re-read.
    const int itemAt = currentItem();

    // Header, items and the line formula: all of them or none. A number another workstation
    // took meanwhile is drawn again, a few times at most; nothing typed is lost on a failure.
    for (int attempt = 0;; ++attempt) {
        // number is read from the header on each attempt, so a number drawn again in an earlier
        // attempt is the one used.
        QString number = code();
        try {
            Transaction transaction(m_db);
            // For a new document the numbers are locked, and the number is checked and drawn again
            // if taken, inside the same transaction as the insert.
            if (m_newRecord)
                numbering::lockNumbers(m_db, QStringLiteral("TQuo"));
            if (m_newRecord && numberTaken(number)) {
                number = drawNumber(m_kind.billRule);
                m_headers->setValue(row, kCode, number);
            }
            // The order matters: the header first, then the items, whose new identities
            // writePendingComponents needs, then the formula over the items, and then over the new
            // components.
            m_headers->writeUpdates();
            writeLines(*m_items, number, 0);
            const QVariant firstNewItem = writePendingComponents(number);
            applyLineFormula(QStringLiteral("QuosACode = ? AND ItemID = 0"), {number});
            // The components written with their items (identities only grow: those of this
            // save are the largest the items of this document have).
            if (firstNewItem.isValid())
                applyLineFormula(QStringLiteral("QuosACode = ? AND ItemID >= ?"), {number, firstNewItem});
            transaction.commit();
            // The record sets accept what was written only after the commit, so a failed attempt
            // can write the same rows again.
            ++m_quiet;
            m_headers->acceptWritten();
            m_items->acceptWritten();
            --m_quiet;
            break;
        } catch (const DbError& e) {
            const auto* apply = dynamic_cast<const ApplyError*>(&e);
            bool taken = false;
            // For a new document a non-stale failure may be a number taken meanwhile. If so, the
            // loop tries again; attempts 0 to 5 make at most six tries before the error is shown.
            if (m_newRecord && !(apply && apply->isStale())) {
                try {
                    taken = numberTaken(number);
                } catch (const DbError&) {
                    taken = false;
                }
            }
            if (taken && attempt < 5)
                continue;
            m_messages.error(failureText(e, number));
            return false;
        }
    }
    // A new document adds one to the count found.
    if (m_newRecord)
        ++m_found; // the new one is listed
    m_newRecord = false;
    setEditing(false);
    // Re-reading shows the items as stored and drops the pending components; the remembered item
    // row is selected again if it still exists.
    readItems();
    if (itemAt >= 0 && itemAt < m_items->recordCount())
        setCurrentItem(itemAt);
    Q_EMIT currentChanged();
    return true;
}

void DocumentController::cancel()
{
    // Only while the header is being edited.
    if (!m_editing)
        return;
    ++m_quiet;
    m_headers->cancelUpdates();
    --m_quiet;
    const bool wasNew = m_newRecord;
    m_newRecord = false;
    // If the new row has gone with cancelUpdates, the first document, or none, becomes current.
    if (current() < 0 && wasNew)
        m_current.setRow(m_headers->recordCount() > 0 ? 0 : -1);
    setEditing(false);
    readItems(); // unsaved rows are dropped
    Q_EMIT currentChanged();
}

bool DocumentController::remove()
{
    // Checks come in order: busy, something to delete, authority, then the user's confirmation.
    if (busy())
        return false;
    const QString number = code();
    if (current() < 0 || number.isEmpty()) {
        m_messages.information(QString::fromUtf8(kNothingToDelete));
        return false;
    }
    if (denied(m_kind.deleteCode))
        return false;
    if (!m_messages.question(QString::fromUtf8(kDeleteQuestion)))
        return false;
    const int at = current();
    ++m_quiet;
    m_headers->deleteRecord(at);
    --m_quiet;
    try {
        // The header only as it was read (another workstation may have changed or audited it
        // since), with its lines, pictures, build-up rows and the rows other modules keep.
        Transaction transaction(m_db);
        // Pictures are deleted before the lines, because their subquery finds the document's lines
        // by number.
        m_headers->writeUpdates();
        m_db.exec(QStringLiteral("DELETE FROM TQuosPicture WHERE QuosItemID IN (SELECT QuosItemID FROM TQuos WHERE "
                                 "QuosACode = ?)"),
            {number});
        m_db.exec(QStringLiteral("DELETE FROM TQuos WHERE QuosACode = ?"), {number});
        m_db.exec(QStringLiteral("DELETE FROM TPlusCharge WHERE QuosACode = ?"), {number});
        // the rows other modules keep under the document (a contract's payments and warnings)
        for (const QString& table : std::as_const(m_kind.dependentTables)) {
            // A dependent table missing from the schema throws, so nothing of the deletion is
            // committed.
            if (!m_db.schema()->table(table))
                throw DbError(QStringLiteral("表 %1 不在账套结构中").arg(table));
            m_db.exec(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE QuoACode = ?"), {number});
        }
        transaction.commit();
        ++m_quiet;
        m_headers->acceptWritten();
        --m_quiet;
    } catch (const DbError& e) {
        ++m_quiet;
        // The deleted row is restored and found again by its number, since its row index may
        // differ.
        m_headers->cancelUpdates();
        m_current.setRow(m_headers->locate(kCode, number));
        --m_quiet;
        m_messages.error(commandFailure(e, number, QStringLiteral("删除")));
        Q_EMIT currentChanged();
        Q_EMIT stateChanged();
        return false;
    }
    // The count found never drops below 0.
    m_found = std::max(0, m_found - 1);
    ++m_quiet;
    // The row at the same index becomes current, or the new last row; deleting the last of 3 rows
    // (index 2) shows index 1, and deleting the only row leaves -1.
    m_current.setRow(std::min(at, m_headers->recordCount() - 1));
    --m_quiet;
    readItems();
    Q_EMIT currentChanged();
    Q_EMIT stateChanged();
    return true;
}

bool DocumentController::audit()
{
    if (busy() || denied(m_kind.auditCode))
        return false;
    const QString number = code();
    bool stored = false;
    try {
        // numberTaken confirms the document is stored, and not only present in the list.
        stored = current() >= 0 && !number.isEmpty() && numberTaken(number);
    } catch (const DbError& e) {
        m_messages.error(e.message());
        return false;
    }
    if (!stored) {
        m_messages.information(QString::fromUtf8(kNotStored));
        return false;
    }
    const int row = current();
    // Audit toggles: an empty auditor is stamped with the operator and date, and an audited
    // document is cleared to an empty auditor text and a null date.
    if (isEmptyValue(value(kAuditor))) {
        m_headers->setValue(row, kAuditor, m_session.CurOperatorName);
        m_headers->setValue(row, kAuditDate, m_session.YeWuDate.isValid() ? m_session.YeWuDate.date() : QDate::currentDate());
    } else {
        m_headers->setValue(row, kAuditor, QStringLiteral(""));
        m_headers->setValue(row, kAuditDate, QVariant(QMetaType::fromType<QDate>()));
    }
    try {
        ++m_quiet;
        m_headers->applyUpdates();
        --m_quiet;
    } catch (const DbError& e) {
        // The exception skipped the decrement above, so it is done here before the row is
        // reverted.
        --m_quiet;
        m_headers->revertRecord(row);
        m_messages.error(commandFailure(e, number, QStringLiteral("审核")));
        return false;
    }
    Q_EMIT currentChanged();
    Q_EMIT stateChanged();
    return true;
}

void DocumentController::copyLines(const QString& from, const QString& to, const QVariant& fromParent, const QVariant& toParent)
{
    // Reads the lines with the given parent and inserts copies under the new number and parent.
    // Every non-identity column is copied, null numbers become 0, and positions run 1..n.
    RecordSet source(m_db);
    source.setBaseTable(QStringLiteral("TQuos"));
    source.setPacketRecords(0);
    source.setQuery(QStringLiteral("SELECT * FROM TQuos WHERE QuosACode = ? AND ItemID = ? ORDER BY QuosShowID, QuosItemID"),
        {from, fromParent});
    source.open();
    const Table* table = m_db.schema()->table(QStringLiteral("TQuos"));
    for (int r = 0; r < source.recordCount(); ++r) {
        QVariantMap line;
        for (const Column& c : table->columns) {
            if (c.type == ColumnType::Id)
                continue;
            QVariant v = source.value(r, c.name);
            if ((c.type == ColumnType::Number || c.type == ColumnType::Float) && v.isNull())
                v = 0;
            line.insert(c.name, v);
        }
        line.insert(kLineCode, to);
        line.insert(kParent, toParent);
        line.insert(kPosition, r + 1);
        const QVariant oldId = source.value(r, kLineId);
        const QVariant newId = m_db.insert(QStringLiteral("TQuos"), line);
        // Each copied line gets the pictures of its source line, moved from the old id to the new
        // one.
        m_db.exec(QStringLiteral("INSERT INTO TQuosPicture (QuosItemID, PicNo, Picture) SELECT ?, PicNo, Picture FROM "
                                 "TQuosPicture WHERE QuosItemID = ?"),
            {newId, oldId});
        // Items (parent 0) recurse once with their own ids as parents, so their components follow;
        // components have a nonzero parent, so the recursion stops there.
        if (fromParent.toInt() == 0)
            copyLines(from, to, oldId, newId); // the item's components
    }
}

bool DocumentController::copyTo(const QString& targetFlag)
{
    const QString source = code();
    if (current() < 0 || source.isEmpty())
        return false;
    if (busy()) {
        m_messages.information(QStringLiteral("当前单据正在编辑，请先保存或取消后再复制。"));
        return false;
    }
    // Copying to the same kind uses the kind's new-document authority and bill rule; copying to
    // another kind uses the other ones.
    const bool sameKind = targetFlag == m_kind.flag;
    if (denied(sameKind ? m_kind.newCode : m_kind.otherNewCode))
        return false;
    QString number;
    try {
        // Only a stored document can be copied. The header is read from the database, not from the
        // list, so unsaved list values are not copied.
        if (!numberTaken(source)) {
            m_messages.information(QStringLiteral("单据未保存，不能复制。"));
            return false;
        }
        RecordSet header(m_db);
        header.setBaseTable(QStringLiteral("TQuo"));
        header.setPacketRecords(0);
        header.setQuery(QStringLiteral("SELECT * FROM TQuo WHERE QuoACode = ?"), {source});
        header.open();
        if (header.recordCount() == 0)
            return false;
        const QDate date = m_session.YeWuDate.isValid() ? m_session.YeWuDate.date() : QDate::currentDate();
        const Table* table = m_db.schema()->table(QStringLiteral("TQuo"));
        for (int attempt = 0;; ++attempt) {
            try {
                Transaction transaction(m_db);
                // Each attempt draws its number inside its own transaction.
                number = drawNumber(sameKind ? m_kind.billRule : m_kind.otherBillRule);
                QVariantMap values;
                for (const Column& c : table->columns) {
                    if (c.type == ColumnType::Id)
                        continue;
                    QVariant v = header.value(0, c.name);
                    if ((c.type == ColumnType::Number || c.type == ColumnType::Float) && v.isNull())
                        v = 0;
                    values.insert(c.name, v);
                }
                // The copy is a new, unaudited document: flag and number change, its date is the
                // business date, the maker is the operator, and the other dates, audit and update
                // fields are cleared.
                const QVariant noDate(QMetaType::fromType<QDate>());
                values.insert(QStringLiteral("QuoFlag"), targetFlag);
                values.insert(kCode, number);
                const QString empty = QStringLiteral(""); // written as an empty text, not as null
                values.insert(QStringLiteral("QuoSCode"), empty);
                values.insert(QStringLiteral("QuoDate"), date);
                values.insert(QStringLiteral("QuoVDate"), noDate);
                values.insert(QStringLiteral("QuoBDate"), noDate);
                values.insert(QStringLiteral("QuoEDate"), noDate);
                values.insert(QStringLiteral("QuoMaker"), m_session.CurOperatorName);
                values.insert(kAuditor, empty);
                values.insert(kAuditDate, noDate);
                values.insert(QStringLiteral("QuoUpDateMen"), empty);
                values.insert(QStringLiteral("QuoUpDateDate"), noDate);
                m_db.insert(QStringLiteral("TQuo"), values);
                copyLines(source, number, 0, 0);
                transaction.commit();
                break;
            } catch (const DbError&) {
                // If the drawn number has been taken meanwhile, another attempt follows, six at
                // most. Any other error leaves through the outer catch with nothing changed.
                bool taken = false;
                try {
                    taken = numberTaken(number);
                } catch (const DbError&) {
                    taken = false;
                }
                if (taken && attempt < 5)
                    continue;
                throw;
            }
        }
    } catch (const DbError& e) {
        m_messages.error(QStringLiteral("复制失败，未做任何修改：") + e.message());
        return false;
    }
    // A copy to another kind is only reported, because it cannot appear in this kind's list.
    if (!sameKind) {
        m_messages.information(m_kind.copiedToOther);
        return true;
    }
    // the list read again, on the new document
    if (m_listCode.isEmpty())
        open();
    else
        showOnly(number);
    // The list is reopened as it was shown, either the full list or the single new document, and
    // the copy is made current.
    locate(number);
    return true;
}

// --- the item list ----------------------------------------------------------------------------

void DocumentController::readItems()
{
    // Pending components belong to unsaved items, which this re-read drops, so they go too.
    m_pendingComponents.clear();
    ++m_quiet;
    m_items->close();
    m_items->setQuery(
        QStringLiteral("SELECT * FROM TQuos LEFT JOIN (SELECT * FROM TGoods LEFT JOIN (SELECT * FROM DicType WHERE "
                       "DicType.TypeGroup = ?) b ON TGoods.GoodsType = b.TypeCode) g ON TQuos.BillGoodsCode = g.GoodsCode "
                       "WHERE TQuos.QuosACode = ? AND TQuos.ItemID = 0")
            // A new document has no stored items, whatever is stored under its number: Save
            // would move them over to itself when the number is drawn again.
            + (m_newRecord ? QStringLiteral(" AND 1 = 0") : QString())
            + QStringLiteral(" ORDER BY TQuos.QuosShowID, TQuos.QuosItemID"),
        {QStringLiteral("商品"), code()});
    m_items->setPacketRecords(30);
    try {
        m_items->open();
    } catch (const DbError& e) {
        m_messages.error(e.message());
    }
    // After a failed open no item is current.
    m_currentItem.setRow(m_items->isOpen() && m_items->recordCount() > 0 ? 0 : -1);
    --m_quiet;
    // readComponents runs after m_quiet is lowered, for the item that is now current.
    readComponents();
    // The document's full component list is marked stale; prepareDocumentComponents reads it again
    // on its next call.
    m_documentComponentsRead = false;
    Q_EMIT itemChanged();
}

void DocumentController::prepareDocumentComponents()
{
    // The full component list is read only when it is asked for and marked stale.
    if (!m_documentComponentsRead)
        readDocumentComponents();
}

void DocumentController::readDocumentComponents()
{
    // The flag is set before opening, so a failing query is not retried on every call.
    m_documentComponentsRead = true;
    m_documentComponents->close();
    m_documentComponents->setReadOnly(true);
    m_documentComponents->setQuery(QStringLiteral("SELECT * FROM TQuos LEFT JOIN TGoods ON TQuos.BillGoodsCode = "
                                                  "TGoods.GoodsCode WHERE TQuos.QuosACode = ? AND TQuos.ItemID > 0 ORDER BY "
                                                  "TQuos.ItemID, TQuos.QuosShowID, TQuos.QuosItemID"),
        {code()});
    m_documentComponents->setPacketRecords(0);
    try {
        m_documentComponents->open();
    } catch (const DbError& e) {
        m_messages.error(e.message());
    }
}

void DocumentController::setCurrentItem(int row)
{
    // While components are being edited the item cannot change, because readComponents would throw
    // away their unsaved rows.
    if (m_componentsEditing || row < 0 || row >= m_items->recordCount() || row == currentItem())
        return;
    ++m_quiet;
    m_currentItem.setRow(row);
    --m_quiet;
    readComponents();
    Q_EMIT itemChanged();
    Q_EMIT stateChanged();
}

QVariant DocumentController::itemValue(const QString& column) const
{
    return valueAt(*m_items, currentItem(), column);
}

QVariant DocumentController::currentItemId() const
{
    // A null or empty identity marks an item not saved yet. The invalid result is the test for a
    // stored item across this controller.
    const QVariant id = itemValue(kLineId);
    return id.isNull() || id.toString().isEmpty() ? QVariant() : id;
}

int DocumentController::addRow()
{
    // Only while the header is being edited. The new item carries the document number and parent
    // 0, and becomes current.
    if (!m_editing)
        return -1;
    ++m_quiet;
    const int row = m_items->appendRecord({{kLineCode, code()}, {kParent, 0}});
    --m_quiet;
    setCurrentItem(row);
    return row;
}

bool DocumentController::deleteRow()
{
    if (!m_editing)
        return false;
    const int row = currentItem();
    if (row < 0)
        return false;
    const QVariant id = currentItemId();
    // The deletion is not undone by cancelling the header edit.
    if (id.isValid()) {
        // A stored item goes at once, with its components, build-up row and pictures.
        try {
            Transaction transaction(m_db);
            // Pictures of the item and of its components go first, because the subquery finds the
            // components by ItemID before their rows are deleted.
            m_db.exec(QStringLiteral("DELETE FROM TQuosPicture WHERE QuosItemID = ? OR QuosItemID IN (SELECT QuosItemID "
                                     "FROM TQuos WHERE ItemID = ?)"),
                {id, id});
            m_db.exec(QStringLiteral("DELETE FROM TQuos WHERE QuosItemID = ?"), {id});
            m_db.exec(QStringLiteral("DELETE FROM TQuos WHERE ItemID = ?"), {id});
            m_db.exec(QStringLiteral("DELETE FROM TPlusCharge WHERE ItemID = ?"), {id});
            transaction.commit();
        } catch (const DbError& e) {
            m_messages.error(QStringLiteral("删除失败：") + e.message());
            return false;
        }
    }
    ++m_quiet;
    // The row is dropped from the record set, and the row at the same index, or the new last row,
    // becomes current.
    m_items->forgetRecord(row);
    m_currentItem.setRow(std::min(row, m_items->recordCount() - 1));
    --m_quiet;
    readComponents();
    m_documentComponentsRead = false;
    Q_EMIT itemChanged();
    Q_EMIT stateChanged();
    return true;
}

bool DocumentController::moveLine(RecordSet& lines, CurrentRecord& at, int delta)
{
    // The direction picks the authority code: up for a negative delta, down for a positive one.
    if (denied(delta < 0 ? m_kind.moveUpCode : m_kind.moveDownCode))
        return false;
    lines.fetchAll();
    const int row = at.row();
    if (row < 0)
        return false;
    if (delta < 0 && row == 0) {
        m_messages.information(QString::fromUtf8(kFirstRow));
        return false;
    }
    if (delta > 0 && row >= lines.recordCount() - 1) {
        m_messages.information(QString::fromUtf8(kLastRow));
        return false;
    }
    // The ids are listed in the order shown, the two neighbours are swapped, and every line's
    // position is written 1..n. With ids [a, b, c], moving b up writes a new order of b=1, a=2,
    // c=3. The record set is not changed, so callers re-read.
    QVariantList order;
    for (int r = 0; r < lines.recordCount(); ++r)
        order << lines.value(r, kLineId);
    order.swapItemsAt(row, row + delta);
    try {
        Transaction transaction(m_db);
        for (int r = 0; r < order.size(); ++r)
            m_db.exec(QStringLiteral("UPDATE TQuos SET QuosShowID = ? WHERE QuosItemID = ?"), {r + 1, order[r]});
        transaction.commit();
    } catch (const DbError& e) {
        m_messages.error(e.message());
        return false;
    }
    return true;
}

bool DocumentController::moveItem(int delta)
{
    // Not while anything is editing, so every item has a stored id; only the sign of delta counts.
    if (busy() || delta == 0)
        return false;
    const QVariant moved = currentItemId();
    if (!moveLine(*m_items, m_currentItem, delta > 0 ? 1 : -1))
        return false;
    readItems();
    // After the re-read, the moved item is found again by its id and made current.
    const int row = m_items->locate(kLineId, moved);
    if (row >= 0)
        setCurrentItem(row);
    Q_EMIT stateChanged();
    return true;
}

QByteArray DocumentController::itemPicture(int number) const
{
    // An unsaved item, or a failed query, gives an empty picture.
    const QVariant item = currentItemId();
    if (!item.isValid())
        return {};
    try {
        return m_db.scalar(QStringLiteral("SELECT Picture FROM TQuosPicture WHERE QuosItemID = ? AND PicNo = ?"), {item, number})
            .toByteArray();
    } catch (const DbError&) {
        return {};
    }
}

bool DocumentController::setItemPicture(int number, const QByteArray& picture)
{
    const QVariant item = currentItemId();
    if (!item.isValid()) {
        m_messages.information(QString::fromUtf8(kPictureItemNotSaved));
        return false;
    }
    if (denied(m_kind.editCode))
        return false;
    try {
        Transaction transaction(m_db);
        // The picture is replaced by a delete and an insert; an empty picture only deletes.
        m_db.exec(QStringLiteral("DELETE FROM TQuosPicture WHERE QuosItemID = ? AND PicNo = ?"), {item, number});
        if (!picture.isEmpty())
            m_db.insert(QStringLiteral("TQuosPicture"),
                {{QStringLiteral("QuosItemID"), item}, {QStringLiteral("PicNo"), number}, {QStringLiteral("Picture"), picture}});
        transaction.commit();
    } catch (const DbError& e) {
        m_messages.error(QStringLiteral("图片保存失败：") + e.message());
        return false;
    }
    Q_EMIT itemChanged();
    return true;
}

void DocumentController::firstItem()
{
    // Item navigation is off while the header is being edited.
    if (!m_editing)
        setCurrentItem(0);
}

void DocumentController::priorItem()
{
    if (!m_editing)
        setCurrentItem(currentItem() - 1);
}

void DocumentController::nextItem()
{
    if (m_editing)
        return;
    // At the last fetched item another packet is fetched first, as next() does for headers.
    if (currentItem() + 1 >= m_items->recordCount())
        m_items->fetchPacket();
    setCurrentItem(currentItem() + 1);
}

void DocumentController::lastItem()
{
    if (m_editing)
        return;
    // Everything is fetched so the true last item is reached.
    m_items->fetchAll();
    setCurrentItem(m_items->recordCount() - 1);
}

// --- components -------------------------------------------------------------------------------

void DocumentController::readComponents()
{
    // An item not saved yet has no components of its own to show.
    const QVariant item = currentItemId();
    // Pending components are looked up only for an unsaved item.
    const QList<QVariantMap> pending = item.isValid() ? QList<QVariantMap>() : pendingComponents(currentItem());
    // When no item is stored, nothing is pending, and the open, unchanged component list already
    // shows none from such a read, the query is skipped.
    if (!item.isValid() && pending.isEmpty() && m_components->isOpen() && m_components->recordCount() == 0
        && !m_components->hasPendingChanges() && m_componentsShowNone) {
        m_currentComponent.setRow(-1);
        return; // already showing none: rows added one after another read nothing
    }
    // m_componentsShowNone records that this read is for no item, which the shortcut above needs.
    m_componentsShowNone = !item.isValid() && pending.isEmpty();
    ++m_quiet;
    m_components->close();
    // Without an item id the query is bound to -1 in place of the item.
    m_components->setQuery(QStringLiteral("SELECT * FROM TQuos LEFT JOIN TGoods ON TQuos.BillGoodsCode = TGoods.GoodsCode "
                                          "WHERE TQuos.QuosACode = ? AND TQuos.ItemID = ? ORDER BY TQuos.QuosShowID, "
                                          "TQuos.QuosItemID"),
        {code(), item.isValid() ? item : QVariant(-1)});
    m_components->setPacketRecords(30);
    try {
        m_components->open();
    } catch (const DbError& e) {
        m_messages.error(e.message());
    }
    // An unsaved item shows the components it holds for Save (as they will be stored).
    if (!item.isValid() && m_components->isOpen())
        for (const QVariantMap& component : pending)
            m_components->appendStoredRecord(component);
    m_currentComponent.setRow(m_components->isOpen() && m_components->recordCount() > 0 ? 0 : -1);
    --m_quiet;
}

void DocumentController::setCurrentComponent(int row)
{
    // Out-of-range rows and the current row are ignored.
    if (row < 0 || row >= m_components->recordCount() || row == currentComponent())
        return;
    m_currentComponent.setRow(row);
    Q_EMIT stateChanged();
}

bool DocumentController::newComponent()
{
    // Not while the header is being edited or without authority. The current item must exist and
    // be stored.
    if (m_editing || denied(m_kind.componentNewCode))
        return false;
    if (m_items->recordCount() == 0) {
        m_messages.information(QString::fromUtf8(kNoItems));
        return false;
    }
    const QVariant item = currentItemId();
    if (!item.isValid()) {
        m_messages.information(QString::fromUtf8(kItemNotSaved));
        return false;
    }
    // A new component puts the component list into edit.
    m_componentsEditing = true;
    m_componentDeleted = false; // the edit state entered again, with Cancel
    ++m_quiet;
    const int row = m_components->appendRecord({{kLineCode, code()}, {kParent, item}});
    m_currentComponent.setRow(row);
    --m_quiet;
    Q_EMIT stateChanged();
    return true;
}

bool DocumentController::editComponents()
{
    // Editing needs a stored current item that has components.
    if (busy() || denied(m_kind.componentEditCode))
        return false;
    if (!currentItemId().isValid()) {
        m_messages.information(QString::fromUtf8(kItemNotSaved));
        return false;
    }
    if (m_components->recordCount() == 0) {
        m_messages.information(QString::fromUtf8(kNoComponents));
        return false;
    }
    m_componentsEditing = true;
    Q_EMIT stateChanged();
    return true;
}

bool DocumentController::deleteComponent()
{
    // Not while the header is being edited. A stored component is deleted at once, its pictures
    // first; an unsaved one is only dropped from the list.
    if (m_editing || denied(m_kind.componentDeleteCode))
        return false;
    const int row = currentComponent();
    if (row < 0)
        return false;
    const QVariant id = m_components->value(row, kLineId);
    if (!id.isNull() && !id.toString().isEmpty()) {
        try {
            Transaction transaction(m_db);
            m_db.exec(QStringLiteral("DELETE FROM TQuosPicture WHERE QuosItemID = ?"), {id});
            m_db.exec(QStringLiteral("DELETE FROM TQuos WHERE QuosItemID = ?"), {id});
            transaction.commit();
        } catch (const DbError& e) {
            m_messages.error(QStringLiteral("删除失败：") + e.message());
            return false;
        }
    }
    ++m_quiet;
    m_components->forgetRecord(row);
    m_currentComponent.setRow(std::min(row, m_components->recordCount() - 1));
    --m_quiet;
    m_documentComponentsRead = false;
    // The deletion is stored: the list goes on in edit without Cancel, so that Save writes the
    // positions of the rest.
    m_componentsEditing = true;
    m_componentDeleted = true;
    Q_EMIT stateChanged();
    return true;
}

bool DocumentController::saveComponents()
{
    if (!m_componentsEditing)
        return false;
    // The item, number and current row are taken before the write, so the same row can be selected
    // after the re-read.
    const QVariant item = currentItemId();
    const QString number = code();
    const int at = currentComponent();
    // A bad formula refuses the save before anything is written.
    if (lineFormulaRefused())
        return false;
    try {
        Transaction transaction(m_db);
        // writeLines stamps the number and the item as parent on every component and renumbers
        // them 1..n.
        writeLines(*m_components, number, item);
        // The formula is worked out row by row: the components of this item are the ones that
        // changed (the others were worked out when they were saved).
        applyLineFormula(QStringLiteral("QuosACode = ? AND ItemID = ?"), {number, item});
        transaction.commit();
        // Written rows are accepted only after the commit.
        ++m_quiet;
        m_components->acceptWritten();
        --m_quiet;
    } catch (const DbError& e) {
        m_messages.error(failureText(e, number));
        return false;
    }
    m_componentsEditing = false;
    m_componentDeleted = false;
    readComponents();
    m_documentComponentsRead = false;
    if (at >= 0 && at < m_components->recordCount())
        setCurrentComponent(at);
    Q_EMIT stateChanged();
    // The optional callback runs only after a successful save.
    if (m_componentsSaved)
        m_componentsSaved();
    return true;
}

void DocumentController::reloadCurrentItem()
{
    const int row = currentItem();
    // Not while the header is being edited, since reloading would overwrite its unsaved items.
    if (row < 0 || m_editing)
        return;
    ++m_quiet;
    try {
        // One item row is read again from the database; the full component list is marked stale
        // too.
        m_items->reloadRecord(row);
    } catch (const DbError& e) {
        m_messages.error(e.message());
    }
    --m_quiet;
    m_documentComponentsRead = false;
    Q_EMIT itemChanged();
}

void DocumentController::cancelComponents()
{
    // After a deletion nothing is cancelled, because the deletion is already stored. Otherwise
    // re-reading discards the unsaved components.
    if (!m_componentsEditing || m_componentDeleted)
        return;
    m_componentsEditing = false;
    readComponents();
    Q_EMIT stateChanged();
}

bool DocumentController::moveComponent(int delta)
{
    // busy() includes component editing, so a move happens only between edits, with every
    // component stored.
    if (busy() || delta == 0)
        return false;
    const int row = currentComponent();
    const QVariant moved = row >= 0 ? m_components->value(row, kLineId) : QVariant();
    if (!moveLine(*m_components, m_currentComponent, delta > 0 ? 1 : -1))
        return false;
    readComponents();
    // The moved component is found again by its id after the re-read.
    const int at = m_components->locate(kLineId, moved);
    if (at >= 0)
        setCurrentComponent(at);
    Q_EMIT stateChanged();
    return true;
}

// --- states -----------------------------------------------------------------------------------

DocumentActions DocumentController::actions() const
{
    DocumentActions a;
    // Browsing means nothing is editing. Copy also needs a stored document, not a new one. The
    // audit caption switches to the reverse command when an auditor is set.
    const bool browse = !busy();
    const bool shown = current() >= 0;
    a.newRecord = a.refresh = browse;
    a.edit = a.remove = browse && shown;
    a.copy = browse && shown && !m_newRecord;
    a.save = a.cancel = m_editing;
    a.first = a.prior = a.next = a.last = a.locate = browse;
    a.audit = browse && shown;
    a.print = browse && !denied(m_kind.printCode, false);
    a.addRow = a.deleteRow = m_editing;
    a.moveUp = a.moveDown = a.exportItems = browse && currentItem() >= 0;
    a.itemNavigation = browse;
    a.auditCaption = isEmptyValue(value(kAuditor)) ? QStringLiteral("审核 &A") : QStringLiteral("反审 &A");
    // Components: only for a stored item, and not while the header is edited.
    const bool itemStored = currentItemId().isValid();
    const bool componentBrowse = !busy() && m_items->recordCount() > 0;
    // New and delete also work during component editing; edit, move, export and print need
    // browsing. Cancel is hidden once a deletion has been stored.
    a.componentNew = (componentBrowse || m_componentsEditing) && itemStored;
    a.componentDelete = (componentBrowse || m_componentsEditing) && itemStored && currentComponent() >= 0;
    a.componentEdit = componentBrowse && itemStored;
    a.componentSave = m_componentsEditing;
    a.componentCancel = m_componentsEditing && !m_componentDeleted;
    a.componentUp = a.componentDown = a.componentExport = componentBrowse && currentComponent() >= 0;
    a.componentPrint = componentBrowse && !denied(m_kind.printCode, false);
    return a;
}

} // namespace lumeno::quotes
