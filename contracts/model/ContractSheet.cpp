/*
 * Manages one list of records (payments or warnings) that hang under the contract shown by a
 * document controller. Each list reads its rows from its own table by the contract code, keeps a
 * current row through a CurrentRecord, and lets the user add, edit, save, cancel, delete, audit or
 * finish rows. Every write goes through the record set's applyUpdates, and failures are reported
 * through Messages rather than thrown. The m_quiet counter mutes the cursor's own moved signal
 * while the sheet moves rows itself, so currentChanged and stateChanged are emitted once, after
 * the work is done. attachToDocument wires a set of sheets to a controller, so they follow its
 * contract and block it while any row is in edit.
 */
#include "contracts/model/ContractSheet.h"

#include "kernel/db/DbError.h"
#include "kernel/db/Schema.h"
#include "kernel/numbering/BillNumbering.h"
#include "kernel/session/Messages.h"
#include "quotes/model/DocumentController.h"

namespace lumeno::contracts {

using namespace lumeno::db;

namespace {

// Treats null and whitespace-only values as empty. The code, auditor and other tests below rely on
// this, because a blank string stored in a column counts as "not set".
bool isEmptyValue(const QVariant& v)
{
    return v.isNull() || v.toString().trimmed().isEmpty();
}

} // namespace

// The payments kind has the auditor and audit-date columns but no modifier, modified-date or
// finish column. Those names stay empty, and isReadOnly, edit and finish skip them because they
// are empty.
SheetKind SheetKind::payments()
{
    const quotes::DocumentKind contract = quotes::DocumentKind::contract();
    SheetKind k;
    k.table = QStringLiteral("TPactPAndRs");
    k.idColumn = QStringLiteral("PprID");
    k.codeColumn = QStringLiteral("PprACode");
    k.dateColumn = QStringLiteral("PprDate");
    k.makerColumn = QStringLiteral("PprMaker");
    k.auditorColumn = QStringLiteral("PprAuditor");
    k.auditDateColumn = QStringLiteral("PprAuditDate");
    k.billRule = 13;
    k.gridId = 32;
    k.printId = 21;
    k.reportDataset = QStringLiteral("合同收付款列表");
    k.exportFileName = QStringLiteral("合同收付记录列表");
    k.emptyText = QStringLiteral("当前合同中，暂无收付记录");
    k.noRecordMessage = QStringLiteral("当前合同没有收付记录，不能进行编辑操作。");
    k.notStoredMessage = QStringLiteral("当前合同尚未保存（或正在编辑），请先保存合同再添加收付记录。");
    k.newCode = contract.newCode;
    k.editCode = contract.editCode;
    k.deleteCode = contract.deleteCode;
    k.auditCode = contract.auditCode;
    k.printCode = contract.printCode;
    k.exportCode = contract.exportCode;
    return k;
}

// The warnings kind has modifier, modified-date and finish columns but no auditor columns and no
// audit code. Audit therefore depends on hasAudit, and finish is offered only here.
SheetKind SheetKind::warnings()
{
    const quotes::DocumentKind contract = quotes::DocumentKind::contract();
    SheetKind k;
    k.table = QStringLiteral("TPactWarning");
    k.idColumn = QStringLiteral("PwID");
    k.codeColumn = QStringLiteral("PwACode");
    k.dateColumn = QStringLiteral("PwDate");
    k.makerColumn = QStringLiteral("PwMaker");
    k.modifierColumn = QStringLiteral("PwUpDateMen");
    k.modifiedDateColumn = QStringLiteral("PwUpDate");
    k.finishColumn = QStringLiteral("PwFinish");
    k.billRule = 14;
    k.gridId = 33;
    k.printId = 25;
    k.reportDataset = QStringLiteral("预警明细表");
    k.exportFileName = QStringLiteral("合同预警列表");
    k.emptyText = QStringLiteral("当前合同中，暂无预警记录");
    k.noRecordMessage = QStringLiteral("当前合同没有预警记录，不能进行编辑操作。");
    k.notStoredMessage = QStringLiteral("当前合同尚未保存（或正在编辑），请先保存合同再添加预警。");
    k.newCode = contract.newCode;
    k.editCode = contract.editCode;
    k.deleteCode = contract.deleteCode;
    k.printCode = contract.printCode;
    k.exportCode = contract.exportCode;
    return k;
}

// The record set is created before m_current, which is bound to it by reference. Both the member
// order and the initializer order must keep the record set first.
ContractSheet::ContractSheet(
    const SheetKind& kind, Database& db, Session& session, Messages& messages, AuthorityCheck noAuthority, QObject* parent)
    : QObject(parent)
    , m_kind(kind)
    , m_db(db)
    , m_session(session)
    , m_messages(messages)
    , m_noAuthority(std::move(noAuthority))
    , m_records(std::make_unique<RecordSet>(db))
    , m_current(*m_records)
{
    m_records->setBaseTable(m_kind.table);
    // A sort of the grid moves the row shown: the editors and the audit caption follow it.
    connect(&m_current, &CurrentRecord::moved, this, [this] {
        // Row moves made by the sheet itself happen under a raised m_quiet. The caller then emits
        // the signals once, so they are not doubled.
        if (m_quiet)
            return;
        Q_EMIT currentChanged();
        Q_EMIT stateChanged();
    });
}

ContractSheet::~ContractSheet() = default;

bool ContractSheet::denied(const QString& code) const
{
    // An empty permission code, or no check supplied, never denies. This call passes true to the
    // check, while silentlyDenied passes false; actions() uses the silent form only to enable or
    // disable buttons.
    return !code.isEmpty() && m_noAuthority && m_noAuthority(code, true);
}

bool ContractSheet::silentlyDenied(const QString& code) const
{
    return !code.isEmpty() && m_noAuthority && m_noAuthority(code, false);
}

bool ContractSheet::mayPrint()
{
    // Printing and exporting are also refused while a row is in edit, whatever the permission
    // says.
    return !m_editing && !denied(m_kind.printCode);
}

bool ContractSheet::mayExport()
{
    return !m_editing && !denied(m_kind.exportCode);
}

QDate ContractSheet::businessDate() const
{
    // A valid session business date wins over the clock. It stamps dates and picks bill numbers,
    // so both follow the session date.
    return m_session.YeWuDate.isValid() ? m_session.YeWuDate.date() : QDate::currentDate();
}

void ContractSheet::setContract(const QString& code, bool acceptsNew)
{
    const bool changed = code != m_contract;
    // Switching contracts mid-edit is ignored. Changing only acceptsNew does not reload the list;
    // it just re-evaluates the actions.
    if (m_editing && changed)
        return; // the host keeps the contract while a row is edited
    const bool acceptsChanged = acceptsNew != m_acceptsNew;
    m_acceptsNew = acceptsNew;
    if (changed) {
        m_contract = code;
        load();
    } else if (acceptsChanged) {
        Q_EMIT stateChanged();
    }
}

void ContractSheet::load()
{
    // The reload runs under m_quiet, so the cursor reset below is reported once, at the end.
    ++m_quiet;
    m_records->close();
    m_records->setQuery(
        QStringLiteral("SELECT * FROM ") + m_kind.table + QStringLiteral(" WHERE QuoACode = ? ORDER BY ") + m_kind.idColumn,
        {m_contract});
    m_records->setPacketRecords(0);
    try {
        m_records->open();
    } catch (const DbError& e) {
        // A failed open is only reported. The sheet then shows no row, and the edit flags are
        // still cleared below.
        m_messages.error(e.message());
    }
    m_current.setRow(m_records->isOpen() && m_records->recordCount() > 0 ? 0 : -1);
    --m_quiet;
    m_newRecord = false;
    m_editing = false;
    Q_EMIT currentChanged();
    Q_EMIT stateChanged();
}

void ContractSheet::setCurrent(int row)
{
    // Moves are refused while editing, out of range, or to the row already shown. Because of this,
    // locate compares the row afterwards instead of assuming success.
    if (m_editing || row < 0 || row >= m_records->recordCount() || row == current())
        return;
    ++m_quiet;
    m_current.setRow(row);
    --m_quiet;
    // the audit caption follows the row, whichever way it was reached
    Q_EMIT currentChanged();
    Q_EMIT stateChanged();
}

bool ContractSheet::locate(const QVariant& id)
{
    // Returns false when no row has that id, and also when setCurrent refused the move, for
    // example during an edit.
    const int row = m_records->locate(m_kind.idColumn, id);
    if (row < 0)
        return false;
    setCurrent(row);
    return current() == row;
}

void ContractSheet::prior()
{
    setCurrent(current() - 1);
}

void ContractSheet::next()
{
    setCurrent(current() + 1);
}

QVariant ContractSheet::value(const QString& column) const
{
    const int row = current();
    // Unknown columns and "no row" both yield an invalid QVariant instead of reaching the record
    // set.
    if (row < 0 || m_records->fieldIndex(column) < 0)
        return {};
    return m_records->value(row, column);
}

bool ContractSheet::isReadOnly(const QString& column) const
{
    if (!m_editing)
        return true;
    // These bookkeeping columns are set by the sheet itself. Names a kind leaves empty are
    // skipped, so no column matches an empty name. The match ignores case.
    const QStringList fixed = {m_kind.idColumn, m_kind.codeColumn, QStringLiteral("QuoACode"), m_kind.dateColumn,
        m_kind.makerColumn, m_kind.auditorColumn, m_kind.auditDateColumn, m_kind.modifierColumn, m_kind.modifiedDateColumn};
    for (const QString& f : fixed)
        if (!f.isEmpty() && f.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void ContractSheet::setValue(const QString& column, const QVariant& v)
{
    if (current() < 0 || isReadOnly(column) || m_records->fieldIndex(column) < 0)
        return;
    m_records->setValue(current(), column, v);
}

void ContractSheet::setEditing(bool on)
{
    m_editing = on;
    Q_EMIT stateChanged();
}

SheetActions ContractSheet::actions() const
{
    SheetActions a;
    const bool browse = !m_editing;
    const bool shown = current() >= 0;
    // A new row needs a contract, and the host must also have said the contract accepts rows (the
    // isStoredInBrowse flag from attachToDocument).
    a.newRecord = browse && !m_contract.isEmpty() && m_acceptsNew;
    a.edit = a.remove = browse && shown;
    a.save = a.cancel = m_editing;
    a.prior = a.next = browse;
    a.print = browse && !silentlyDenied(m_kind.printCode);
    a.exportList = browse && !silentlyDenied(m_kind.exportCode);
    a.audit = browse && shown && m_kind.hasAudit();
    a.finish = browse && shown && !m_kind.finishColumn.isEmpty() && !value(m_kind.finishColumn).toBool();
    // The caption switches to the un-audit label once an auditor is recorded on the current row.
    a.auditCaption
        = m_kind.hasAudit() && !isEmptyValue(value(m_kind.auditorColumn)) ? QStringLiteral("反审 &A") : QStringLiteral("审核 &A");
    return a;
}

QString ContractSheet::drawNumber()
{
    // m_recNo is passed along with the kind's bill rule and the business date. Both newRecord and
    // the retry loop in save draw through here.
    return numbering::MakeBillNoByID(m_db, m_recNo, m_kind.billRule, businessDate());
}

bool ContractSheet::numberTaken(const QString& number)
{
    // Counts rows in this kind's table that already carry the number. save uses it to tell a
    // number collision apart from other apply failures.
    return m_db.scalar(QStringLiteral("SELECT count(*) FROM ") + m_kind.table + QStringLiteral(" WHERE ") + m_kind.codeColumn
                       + QStringLiteral(" = ?"),
                   {number})
               .toInt()
        > 0;
}

bool ContractSheet::contractStored()
{
    // A contract counts as stored only if TQuo has a row with this code and the contract flag. A
    // contract that is new and not yet saved fails this test.
    return m_db.scalar(QStringLiteral("SELECT count(*) FROM TQuo WHERE QuoACode = ? AND QuoFlag = ?"),
                   {m_contract, QStringLiteral("合同")})
               .toInt()
        > 0;
}

// Numeric columns left null or blank are set to 0 before they are written. Columns the schema
// lists but the record set lacks are skipped. If the schema does not know the table, nothing
// changes.
void ContractSheet::zeroEmptyNumbers(int row)
{
    const Table* table = m_db.schema()->table(m_kind.table);
    if (!table)
        return;
    for (const Column& c : table->columns) {
        if (c.type != ColumnType::Number && c.type != ColumnType::Float && c.type != ColumnType::Int)
            continue;
        const int f = m_records->fieldIndex(c.name);
        if (f < 0)
            continue;
        const QVariant v = m_records->value(row, f);
        if (v.isNull() || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty()))
            m_records->setValue(row, f, 0);
    }
}

bool ContractSheet::newRecord()
{
    if (m_editing || m_contract.isEmpty())
        return false;
    if (denied(m_kind.newCode))
        return false;
    // Rows hang under a stored contract only: a new one may still get another number or be
    // cancelled, and an edited one is saved first.
    bool stored = false;
    try {
        // contractStored is not queried when the host has not flagged acceptsNew, and the
        // not-stored message is shown instead.
        stored = m_acceptsNew && contractStored();
    } catch (const DbError& e) {
        m_messages.error(e.message());
        return false;
    }
    if (!stored) {
        m_messages.information(m_kind.notStoredMessage);
        return false;
    }
    QString number;
    try {
        // The number is drawn before the row is appended. If the draw fails, the list is left
        // untouched.
        number = drawNumber();
    } catch (const DbError& e) {
        m_messages.error(e.message());
        return false;
    }
    ++m_quiet;
    QVariantMap values{{QStringLiteral("QuoACode"), m_contract}, {m_kind.codeColumn, number}, {m_kind.dateColumn, businessDate()},
        {m_kind.makerColumn, m_session.CurOperatorName}};
    // Warning rows start with both flags false, so a new warning is unfinished and finish() stays
    // available for it.
    if (m_kind.table == u"TPactWarning") {
        values.insert(QStringLiteral("PwOverAll"), false);
        values.insert(QStringLiteral("PwFinish"), false);
    }
    const int row = m_records->appendRecord(values);
    zeroEmptyNumbers(row);
    // The cursor moves under m_quiet; setEditing and the currentChanged below announce the new row
    // once.
    m_current.setRow(row);
    --m_quiet;
    m_newRecord = true;
    setEditing(true);
    Q_EMIT currentChanged();
    return true;
}

bool ContractSheet::edit()
{
    if (m_editing)
        return false;
    if (current() < 0 || isEmptyValue(value(m_kind.codeColumn))) {
        m_messages.information(m_kind.noRecordMessage);
        return false;
    }
    if (denied(m_kind.editCode))
        return false;
    // What is edited is what is stored now.
    try {
        // The row is re-read before editing. A false result means it is gone from the table, so
        // editing it would write a deleted row.
        if (!m_records->reloadRecord(current())) {
            m_messages.information(
                QStringLiteral("记录“%1”已被其他操作员删除，请刷新列表。").arg(value(m_kind.codeColumn).toString()));
            return false;
        }
    } catch (const DbError& e) {
        m_messages.error(QStringLiteral("无法读取当前记录：") + e.message());
        return false;
    }
    // Only kinds with a modifier column, here the warnings, are stamped with who edited them and
    // when.
    if (!m_kind.modifierColumn.isEmpty()) {
        m_records->setValue(current(), m_kind.modifierColumn, m_session.CurOperatorName);
        m_records->setValue(current(), m_kind.modifiedDateColumn, businessDate());
    }
    m_newRecord = false;
    setEditing(true);
    Q_EMIT currentChanged();
    return true;
}

QString ContractSheet::staleText(const ApplyError& e) const
{
    const QString code = value(m_kind.codeColumn).toString();
    // An empty stored image from the stale error means the row no longer exists; otherwise another
    // change got there first.
    if (e.stored().isEmpty())
        return QStringLiteral("记录“%1”已被其他操作员删除。").arg(code);
    return QStringLiteral("记录“%1”已被其他操作员修改，请取消后重试。").arg(code);
}

bool ContractSheet::save()
{
    if (!m_editing || current() < 0)
        return false;
    const int row = current();
    // Blank numbers are zeroed once, before the first attempt; the retries only replace the code
    // column.
    zeroEmptyNumbers(row);
    // A number another workstation took meanwhile is drawn again, a few times at most; a
    // refusal is told and the typing kept in edit.
    for (int attempt = 0;; ++attempt) {
        try {
            // m_quiet is raised inside the try, so each catch below lowers it itself before
            // reporting.
            ++m_quiet;
            m_records->applyUpdates();
            --m_quiet;
            break;
        } catch (const ApplyError& e) {
            --m_quiet;
            const QString number = value(m_kind.codeColumn).toString();
            bool taken = false;
            // Only a new row's number can be redrawn. A stale conflict, or a failure to check the
            // number, ends with the error shown and the row still in edit.
            if (m_newRecord && !e.isStale()) {
                try {
                    taken = numberTaken(number);
                } catch (const DbError&) {
                    taken = false;
                }
            }
            // attempt runs from 0, so at most five numbers are redrawn and applyUpdates runs at
            // most six times. For example, a collision on every try gives a sixth failure at
            // attempt 5, which is reported.
            if (taken && attempt < 5) {
                try {
                    m_records->setValue(row, m_kind.codeColumn, drawNumber());
                } catch (const DbError& d) {
                    m_messages.error(QStringLiteral("保存失败：") + d.message());
                    return false;
                }
                continue;
            }
            m_messages.error(QStringLiteral("保存失败：") + (e.isStale() ? staleText(e) : e.message()));
            return false;
        } catch (const DbError& e) {
            --m_quiet;
            m_messages.error(QStringLiteral("保存失败：") + e.message());
            return false;
        }
    }
    m_newRecord = false;
    setEditing(false);
    Q_EMIT currentChanged();
    return true;
}

void ContractSheet::cancel()
{
    if (!m_editing)
        return;
    const int at = current();
    ++m_quiet;
    // Cancelling drops an appended row, which leaves no current row. The cursor then goes back to
    // the old position, clamped to the list. For example, at 4 with 4 rows left gives row 3, and
    // an empty list gives -1.
    m_records->cancelUpdates();
    if (current() < 0)
        m_current.setRow(std::min(at, m_records->recordCount() - 1));
    --m_quiet;
    m_newRecord = false;
    setEditing(false);
    Q_EMIT currentChanged();
}

bool ContractSheet::remove()
{
    if (m_editing || current() < 0 || isEmptyValue(value(m_kind.codeColumn)))
        return false;
    if (denied(m_kind.deleteCode))
        return false;
    if (!m_messages.question(QString::fromUtf8(kDeleteQuestion)))
        return false;
    const int at = current();
    ++m_quiet;
    // Deletion is marked and applied at once. On failure, cancelUpdates brings the row back and
    // the cursor is clamped the same way as after a success.
    m_records->deleteRecord(at);
    try {
        m_records->applyUpdates();
    } catch (const DbError& e) {
        const auto* apply = dynamic_cast<const ApplyError*>(&e);
        m_records->cancelUpdates();
        m_current.setRow(std::min(at, m_records->recordCount() - 1));
        --m_quiet;
        m_messages.error(QStringLiteral("删除失败：") + (apply && apply->isStale() ? staleText(*apply) : e.message()));
        Q_EMIT currentChanged();
        Q_EMIT stateChanged();
        return false;
    }
    m_current.setRow(std::min(at, m_records->recordCount() - 1));
    --m_quiet;
    Q_EMIT currentChanged();
    Q_EMIT stateChanged();
    return true;
}

bool ContractSheet::audit()
{
    if (!m_kind.hasAudit() || m_editing || current() < 0 || isEmptyValue(value(m_kind.codeColumn)))
        return false;
    if (denied(m_kind.auditCode))
        return false;
    const int row = current();
    // Audit toggles. An empty auditor is filled with the operator and the business date; otherwise
    // both are cleared, the date to a null QDate.
    if (isEmptyValue(value(m_kind.auditorColumn))) {
        m_records->setValue(row, m_kind.auditorColumn, m_session.CurOperatorName);
        m_records->setValue(row, m_kind.auditDateColumn, businessDate());
    } else {
        m_records->setValue(row, m_kind.auditorColumn, QStringLiteral(""));
        m_records->setValue(row, m_kind.auditDateColumn, QVariant(QMetaType::fromType<QDate>()));
    }
    ++m_quiet;
    try {
        m_records->applyUpdates();
    } catch (const DbError& e) {
        const auto* apply = dynamic_cast<const ApplyError*>(&e);
        // revertRecord undoes this row's toggled values only, so the row shows what was there
        // before the failed apply.
        m_records->revertRecord(row);
        --m_quiet;
        m_messages.error(QStringLiteral("审核失败：") + (apply && apply->isStale() ? staleText(*apply) : e.message()));
        Q_EMIT currentChanged();
        Q_EMIT stateChanged();
        return false;
    }
    --m_quiet;
    Q_EMIT currentChanged();
    Q_EMIT stateChanged();
    return true;
}

bool ContractSheet::finish()
{
    // Finishing only goes one way, and only for kinds with a finish column. It is checked against
    // the edit permission, since no separate code exists.
    if (m_kind.finishColumn.isEmpty() || m_editing || current() < 0 || value(m_kind.finishColumn).toBool())
        return false;
    if (denied(m_kind.editCode))
        return false;
    const int row = current();
    m_records->setValue(row, m_kind.finishColumn, true);
    if (!m_kind.modifierColumn.isEmpty()) {
        m_records->setValue(row, m_kind.modifierColumn, m_session.CurOperatorName);
        m_records->setValue(row, m_kind.modifiedDateColumn, businessDate());
    }
    ++m_quiet;
    try {
        m_records->applyUpdates();
    } catch (const DbError& e) {
        const auto* apply = dynamic_cast<const ApplyError*>(&e);
        m_records->revertRecord(row);
        --m_quiet;
        m_messages.error(QStringLiteral("保存失败：") + (apply && apply->isStale() ? staleText(*apply) : e.message()));
        Q_EMIT currentChanged();
        return false;
    }
    --m_quiet;
    Q_EMIT currentChanged();
    Q_EMIT stateChanged();
    return true;
}

void attachToDocument(const QList<ContractSheet*>& sheets, quotes::DocumentController& contract)
{
    // QPointer lets the shared lambdas skip sheets that have already been destroyed.
    QList<QPointer<ContractSheet>> held;
    for (ContractSheet* s : sheets)
        held << s;
    auto follow = [held, &contract] {
        for (const QPointer<ContractSheet>& s : held)
            if (s)
                s->setContract(contract.code(), contract.isStoredInBrowse());
    };
    // The first sheet is the context object, so these connections are dropped when it is
    // destroyed. The controller is captured by reference and must outlive them.
    QObject::connect(&contract, &quotes::DocumentController::currentChanged, sheets.value(0), follow);
    QObject::connect(&contract, &quotes::DocumentController::stateChanged, sheets.value(0), follow);
    // The controller learns whether any sheet is in edit. setContract also ignores contract
    // changes during such an edit.
    contract.addSheetEditing([held] {
        for (const QPointer<ContractSheet>& s : held)
            if (s && s->isEditing())
                return true;
        return false;
    });
    for (ContractSheet* s : sheets)
        QObject::connect(s, &ContractSheet::stateChanged, &contract, &quotes::DocumentController::sheetsStateChanged);
    // One immediate call loads the controller's current contract without waiting for its first
    // signal.
    follow();
}

} // namespace lumeno::contracts
