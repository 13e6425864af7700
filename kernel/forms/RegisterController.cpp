/*
 * Runs a register form (records read from the descriptor's table, optionally with line rows linked
 * by the record's code) without a screen. Edits happen in place in the record set: m_current holds
 * the record shown, m_edit the record being edited, and m_editing the mode; Save and Delete write
 * the record and its lines in one Transaction and report ApplyError through staleText. m_quiet
 * counts stretches in which the controller moves rows itself, so CurrentRecord::moved does not
 * reach the form; the signals are emitted afterwards. currentChanged re-reads the lines unless an
 * edit is open or Save has just written them.
 */
#include "kernel/forms/RegisterController.h"

#include "kernel/db/DbError.h"
#include "kernel/db/Schema.h"
#include "kernel/forms/FieldValue.h"
#include "kernel/numbering/BillNumbering.h"
#include "kernel/session/Messages.h"

#include <utility>

namespace lumeno::forms {

using namespace lumeno::db;

RegisterController::RegisterController(const RegisterDescriptor& descriptor, Database& db, Session& session, Messages& messages,
    AuthorityCheck noAuthority, QObject* parent)
    : QObject(parent)
    , m_d(descriptor)
    , m_db(db)
    , m_session(session)
    , m_messages(messages)
    , m_noAuthority(std::move(noAuthority))
    , m_records(std::make_unique<RecordSet>(db))
    , m_lines(std::make_unique<RecordSet>(db))
    , m_current(*m_records)
    , m_edit(*m_records)
{
    // validate throws DbError, so a descriptor naming an unknown table or column fails at
    // construction, before any statement is built from its names.
    m_d.validate();
    // A sort, a filter, a refresh or another workstation's delete moves the record shown or
    // takes it away; the form follows (and never shows a neighbour in its place).
    connect(&m_current, &CurrentRecord::moved, this, [this] {
        // While m_quiet is above zero the controller is moving rows itself and emits
        // currentChanged and stateChanged once it is done.
        if (m_quiet)
            return;
        Q_EMIT currentChanged();
        Q_EMIT stateChanged();
    });
    m_records->setBaseTable(m_d.table);
    if (m_d.hasLines()) {
        m_lines->setBaseTable(m_d.lines.table);
        // the lines follow the record shown, except while it is being edited
        connect(this, &RegisterController::currentChanged, this, [this] {
            // std::exchange reads and clears m_linesWritten together: after a Save that wrote the
            // lines one currentChanged skips the re-read, and later ones read again.
            if (!m_editing && !std::exchange(m_linesWritten, false))
                readLines();
        });
    }
}

void RegisterController::readLines()
{
    if (!m_d.hasLines())
        return;
    const QString code = value(m_d.codeColumn()).toString();
    // A new record has no stored lines, whatever is stored under its number: Save would move
    // them over to itself when the number is drawn again.
    const bool unsaved = m_editing && m_newRecord;
    m_lines->close();
    // Appending "AND 1 = 0" keeps the statement and its columns but returns no rows, so a new
    // record starts with an empty line set of the right shape.
    m_lines->setQuery(QStringLiteral("SELECT * FROM ") + m_d.lines.table + QStringLiteral(" WHERE ") + m_d.lines.linkColumn
            + QStringLiteral(" = ?") + (unsaved ? QStringLiteral(" AND 1 = 0") : QString()) + QStringLiteral(" ORDER BY ")
            + m_d.lines.orderColumn,
        {code});
    m_lines->open();
    // Every line is fetched, so recordCount covers all of them; Save's relinking loop relies on
    // that.
    m_lines->fetchAll();
}

int RegisterController::addRow()
{
    if (!m_editing || !m_d.hasLines())
        return -1;
    const QString code = value(m_d.codeColumn()).toString();
    // A line is linked by the record's code; with no code yet none is added and -1 is returned.
    if (code.trimmed().isEmpty())
        return -1;
    const int row = m_lines->appendRecord({{m_d.lines.linkColumn, code}});
    // The descriptor's line defaults run only when the append gave a row.
    if (row >= 0 && m_d.lines.defaults)
        m_d.lines.defaults(*m_lines, row, m_session);
    return row;
}

bool RegisterController::deleteRow(int row)
{
    if (!m_editing || !m_d.hasLines() || row < 0 || row >= m_lines->recordCount())
        return false;
    m_lines->deleteRecord(row);
    return true;
}

int RegisterController::copyRow(int row)
{
    if (!m_editing || !m_d.hasLines() || row < 0 || row >= m_lines->recordCount())
        return -1;
    // the same line again, under the record's code; the user then changes what differs
    const Table* table = Schema::account().table(m_d.lines.table);
    // The identity column is left out so the copy is given its own; with no identity the empty
    // name matches no field and every field is copied.
    const QString identity = table && table->identity() ? table->identity()->name : QString();
    QVariantMap values;
    for (int f = 0; f < m_lines->fieldCount(); ++f) {
        const QString name = m_lines->fieldName(f);
        if (name.compare(identity, Qt::CaseInsensitive) != 0)
            values.insert(name, m_lines->value(row, f));
    }
    // Set after the loop so the record's current code overrides the link value copied from the
    // source line.
    values.insert(m_d.lines.linkColumn, value(m_d.codeColumn()));
    return m_lines->appendRecord(values);
}

RegisterController::~RegisterController() = default;

bool RegisterController::isLocked() const
{
    // A register without standard columns is never locked, and neither is the absence of a current
    // record.
    if (!m_d.standardColumns || current() < 0)
        return false;
    if (!isEmptyValue(value(m_d.auditorColumn())))
        return true;
    // Closing locks only when the descriptor says so: a set closing time, or a filled closing
    // person, locks it.
    return m_d.hasClosing() && m_d.closing.locksRecord
        && (!value(m_d.closing.column).isNull()
            || (!m_d.closing.personColumn.isEmpty() && !isEmptyValue(value(m_d.closing.personColumn))));
}

bool RegisterController::refuseWithoutCurrent()
{
    if (current() >= 0)
        return false;
    // An empty list refuses silently; a list whose chosen record has gone explains why instead of
    // acting on another row.
    if (m_records->recordCount() > 0)
        m_messages.information(QString::fromUtf8(kNoCurrent));
    return true;
}

QString RegisterController::staleText(const ApplyError& e, const QString& code, int row, bool editing) const
{
    // An empty stored row means the record is no longer in the database, so the message says
    // deleted rather than modified.
    const QVariantMap stored = e.stored();
    if (stored.isEmpty())
        return editing ? QStringLiteral("记录“%1”已被其他操作员删除，所做的修改没有保存。").arg(code)
                       : QStringLiteral("记录“%1”已被其他操作员删除，请刷新列表。").arg(code);
    // What the other workstation did, told from the record as this one read it.
    auto read = [&](const QString& column) {
        // The row as this workstation holds it; out of range or a missing column gives an invalid
        // QVariant, which counts as null below.
        return row >= 0 && row < m_records->recordCount() && m_records->fieldIndex(column) >= 0 ? m_records->value(row, column)
                                                                                                : QVariant();
    };
    QString done;
    // A closing state that differs between stored and read means another operator closed or
    // reopened it; with a closing person stored, done is that person between spaces followed by
    // 结案.
    if (m_d.hasClosing() && stored.value(m_d.closing.column).isNull() != read(m_d.closing.column).isNull()) {
        const QString person
            = m_d.closing.personColumn.isEmpty() ? QString() : stored.value(m_d.closing.personColumn).toString().trimmed();
        done = stored.value(m_d.closing.column).isNull()
            ? QStringLiteral("其他操作员反结")
            : (person.isEmpty() ? QStringLiteral("其他操作员") : u' ' + person + u' ') + QStringLiteral("结案");
    } else if (m_d.standardColumns) {
        const QString auditor = stored.value(m_d.auditorColumn()).toString().trimmed();
        // Only an auditor that is set and differs from the one read is named; an unaudit elsewhere
        // falls to the generic modified message.
        if (!auditor.isEmpty() && auditor != read(m_d.auditorColumn()).toString().trimmed())
            done = u' ' + auditor + u' ' + m_d.auditWord;
    }
    if (editing)
        return done.isEmpty()
            ? QStringLiteral("记录“%1”已被其他操作员修改，所做的修改没有保存。请记下您的修改，取消后刷新再试。").arg(code)
            : QStringLiteral("记录“%1”已被%2，所做的修改没有保存。请取消后刷新查看。").arg(code, done);
    return done.isEmpty() ? QStringLiteral("记录“%1”已被其他操作员修改，请刷新后再试。").arg(code)
                          : QStringLiteral("记录“%1”已被%2，请刷新后查看。").arg(code, done);
}

int RegisterController::rowOfStored(int near, const QString& code)
{
    // After a failed write the record is found again by its code; otherwise near is clamped, so
    // near 7 in 5 rows gives 4 and an empty set gives -1.
    if (!code.isEmpty() && m_records->fieldIndex(m_d.codeColumn()) >= 0) {
        const int row = m_records->locate(m_d.codeColumn(), code);
        if (row >= 0)
            return row;
    }
    return std::min(near, m_records->recordCount() - 1);
}

bool RegisterController::denied(const QString& code, bool logged) const
{
    // An empty code needs no authority, and without a check function nothing is refused.
    return !code.isEmpty() && m_noAuthority && m_noAuthority(code, logged);
}

void RegisterController::openQuery(const QString& where, const QVariantList& values, const QString& order)
{
    // The condition and its values are kept so that count() counts exactly the records this query
    // lists.
    m_where = where;
    m_whereValues = values;
    m_records->setQuery(QStringLiteral("SELECT * FROM ") + m_d.table + where + order, values);
    // Rows arrive in packets; next() and last() fetch more as they are needed.
    m_records->setPacketRecords(RecordSet::kDefaultPacketRecords);
    m_records->open();
    count();
    m_newRecord = false;
    m_edit.clear();
    setEditing(false);
    // The first record, or none, is shown; currentChanged is emitted even when the row number is
    // unchanged so the lines follow the new query.
    m_current.setRow(m_records->recordCount() > 0 ? 0 : -1);
    Q_EMIT currentChanged();
}

// Counts with the same condition and values as the open query, so the counter matches the list
// even before all packets are fetched.
void RegisterController::count()
{
    // The rows fetched so far are a packet or a few; the count is of every record listed.
    m_total = m_db.scalar(QStringLiteral("SELECT count(*) FROM ") + m_d.table + m_where, m_whereValues).toInt();
}

void RegisterController::open()
{
    const Table* table = Schema::account().table(m_d.table);
    // The table exists because validate checked it; a higher identity comes first among records of
    // the same date.
    const QString tieBreak
        = table->identity() ? QStringLiteral(", ") + table->identity()->name + QStringLiteral(" DESC") : QString();
    // A descriptor's listOrder replaces both the date order and the tie-break.
    const QString order = m_d.listOrder.isEmpty() ? m_d.dateColumn() + QStringLiteral(" DESC") + tieBreak : m_d.listOrder;
    // Three cases: every maker's records, only those whose maker is the current operator, or for
    // registers without standard columns all rows by the first key column.
    if (m_d.standardColumns && m_d.listAllMakers)
        openQuery(QString(), {}, QStringLiteral(" ORDER BY ") + order);
    else if (m_d.standardColumns)
        openQuery(QStringLiteral(" WHERE ") + m_d.makerColumn() + QStringLiteral(" = ?"), {m_session.CurOperatorName},
            QStringLiteral(" ORDER BY ") + order);
    else
        openQuery(QString(), {}, QStringLiteral(" ORDER BY ") + table->keyColumns().value(0));
}

bool RegisterController::showOnly(const QString& code)
{
    // What is being typed is not dropped unasked.
    if (m_editing) {
        // Declining leaves the edit as it was and the list unchanged.
        if (!m_messages.question(QStringLiteral("当前记录尚未保存，放弃所做的修改并显示所选记录吗？")))
            return false;
        cancel();
    }
    // m_where now holds this condition, so count() and later refreshes cover only records of that
    // code.
    openQuery(QStringLiteral(" WHERE ") + m_d.codeColumn() + QStringLiteral(" = ?"), {code}, QString());
    return true;
}

void RegisterController::setEditing(bool on)
{
    // stateChanged is emitted on every call, even when the mode does not change.
    m_editing = on;
    Q_EMIT stateChanged();
}

void RegisterController::setCurrent(int row)
{
    // In edit the current record moves only when the descriptor allows navigation during edit.
    if (m_editing && !m_d.navigationInEdit)
        return;
    // Out-of-range rows and the current row are ignored, so prior() at row 0 and next() past the
    // last row do nothing.
    if (row < 0 || row >= m_records->recordCount() || row == current())
        return;
    m_current.setRow(row);
    Q_EMIT currentChanged();
    Q_EMIT stateChanged(); // the audit caption follows the record
}

QVariant RegisterController::value(const QString& column) const
{
    // value reads the current row and editValue the edited one; they differ once navigation during
    // edit has moved away from the record being edited.
    const int row = current();
    if (row < 0 || m_records->fieldIndex(column) < 0)
        return {};
    return m_records->value(row, column);
}

QVariant RegisterController::editValue(const QString& column) const
{
    const int row = m_edit.row();
    if (row < 0 || m_records->fieldIndex(column) < 0)
        return {};
    return m_records->value(row, column);
}

void RegisterController::setValue(const QString& column, const QVariant& v)
{
    // Per isReadOnly, writes are taken only while the current row is the one being edited.
    if (current() < 0 || isReadOnly(column))
        return;
    const int row = current();
    // Without a descriptor hook the value is written directly and no other field is reported.
    if (!m_d.changed) {
        m_records->setValue(row, column, v);
        return;
    }
    // The register's own behaviour may fill other fields; the form is told which.
    changeAndTell(
        [&](int at) {
            m_records->setValue(at, column, v);
            m_d.changed(*m_records, at, column);
        },
        column);
}

// Snapshots every field of the current row, runs the change, then emits valuesFilled with the
// fields whose values differ, leaving out `except` (case-insensitive); nothing is emitted when
// none changed.
void RegisterController::changeAndTell(const std::function<void(int row)>& change, const QString& except)
{
    const int row = current();
    QVariantList before;
    const int fields = m_records->fieldCount();
    for (int f = 0; f < fields; ++f)
        before << m_records->value(row, f);
    change(row);
    QStringList filled;
    for (int f = 0; f < fields; ++f) {
        const QString name = m_records->fieldName(f);
        if (name.compare(except, Qt::CaseInsensitive) != 0 && m_records->value(row, f) != before.at(f))
            filled << name;
    }
    if (!filled.isEmpty())
        Q_EMIT valuesFilled(filled);
}

bool RegisterController::runOwnAction(const QString& name)
{
    // Own actions act only on the record being edited, never on another record shown during edit.
    if (!m_editing || current() < 0 || current() != m_edit.row())
        return false;
    for (const OwnAction& action : std::as_const(m_d.ownActions)) {
        // The first action with that name and a record function runs; later ones of the same name
        // are never reached.
        if (action.name != name || !action.record)
            continue;
        // No exception: every field the action changed is reported, its own targets included.
        changeAndTell([&](int row) { action.record(*m_records, row); }, QString());
        return true;
    }
    return false;
}

bool RegisterController::isReadOnly(const QString& column) const
{
    // In edit, only the record being edited takes input; others are looked at.
    if (!m_editing || current() < 0 || current() != m_edit.row())
        return true;
    // Descriptor read-only columns, the closing columns and the standard columns are never typed;
    // commands such as New, audit and closing fill them.
    if (m_d.readOnly.contains(column, Qt::CaseInsensitive))
        return true;
    if (m_d.hasClosing()
        && (m_d.closing.column.compare(column, Qt::CaseInsensitive) == 0
            || (!m_d.closing.personColumn.isEmpty() && m_d.closing.personColumn.compare(column, Qt::CaseInsensitive) == 0)))
        return true;
    return m_d.standardColumns && m_d.standardColumnNames().contains(column, Qt::CaseInsensitive);
}

RegisterActions RegisterController::actions() const
{
    RegisterActions a;
    const bool browse = !m_editing;
    a.newRecord = a.copy = a.remove = browse;
    // Commands on the record shown need one: never a neighbour in its place.
    const bool shown = current() >= 0;
    a.edit = browse && shown;
    a.save = a.cancel = m_editing;
    // Silent check (logged false), so computing the actions never shows a refusal.
    a.print = browse && !denied(m_d.printCode, false);
    a.exportList = browse && m_d.hasExport && !m_d.hasImport;
    a.refresh = browse;
    a.audit = m_d.hasAudit && (browse || m_d.auditInEdit) && shown;
    const bool navigate = browse || m_d.navigationInEdit;
    a.first = a.prior = a.next = a.last = navigate;
    a.find = m_d.hasFind;
    a.addRow = a.deleteRow = m_editing && m_d.hasLines();
    // The caption names what the command would do: audit while the auditor is empty, unaudit once
    // it is set.
    a.auditCaption = isEmptyValue(value(m_d.auditorColumn())) ? m_d.auditCaption : m_d.unauditCaption;
    a.closing = m_d.hasClosing() && browse && shown;
    a.closingCaption
        = m_d.hasClosing() && !value(m_d.closing.column).isNull() ? QStringLiteral("反结 &O") : QStringLiteral("结案 &O");
    return a;
}

QString RegisterController::drawNumber(const QDate& date)
{
    // A positive rule id numbers by that rule; otherwise numbering is by the register's table;
    // both take m_recNo.
    if (m_d.billRuleId > 0)
        return numbering::MakeBillNoByID(m_db, m_recNo, m_d.billRuleId, date);
    return numbering::MakeBillNo(m_db, m_recNo, m_d.table, date);
}

bool RegisterController::newRecord()
{
    if (m_editing || denied(m_d.newCode))
        return false;
    // The append moves the current record; quiet so the form is not told before the row has its
    // values.
    ++m_quiet;
    const int row = m_records->appendRecord();
    --m_quiet;
    m_current.setRow(row);
    m_edit.setRow(row);
    setEditing(true);
    if (m_d.standardColumns) {
        // The business date when the session holds a valid one, otherwise today.
        const QDate date = m_session.YeWuDate.isValid() ? m_session.YeWuDate.date() : QDate::currentDate();
        m_records->setValue(row, m_d.dateColumn(), date);
        m_records->setValue(row, m_d.codeColumn(), drawNumber(date));
        m_records->setValue(row, m_d.makerColumn(), m_session.CurOperatorName);
    }
    if (m_d.defaults)
        m_d.defaults(*m_records, row, m_session);
    m_newRecord = true;
    readLines(); // none: the number just drawn may be another workstation's document by now
    Q_EMIT currentChanged();
    Q_EMIT stateChanged();
    return true;
}

bool RegisterController::edit()
{
    if (m_editing || denied(m_d.editCode))
        return false;
    if (refuseWithoutCurrent())
        return false;
    // A standard register's record without a code is not edited, and no message is shown.
    if (m_d.standardColumns && isEmptyValue(value(m_d.codeColumn())))
        return false;
    // What is edited is what is stored now, not the copy read a while ago: another
    // workstation may have changed, audited or deleted it since.
    try {
        // The record is re-read from the database first; false means it has been deleted
        // elsewhere.
        if (!m_records->reloadRecord(current())) {
            m_messages.information(
                QStringLiteral("记录“%1”已被其他操作员删除，请刷新列表。").arg(value(m_d.codeColumn()).toString()));
            return false;
        }
    } catch (const DbError& e) {
        m_messages.error(QStringLiteral("无法读取当前记录：") + e.message());
        return false;
    }
    // The form shows the values just re-read, and the lines follow since no edit is open yet.
    Q_EMIT currentChanged();
    // Checked on the re-read values, so an audit or closing done elsewhere since the list was read
    // is seen.
    if (isLocked()) {
        m_messages.information(m_d.auditedEditMessage.isEmpty() ? QString::fromUtf8(kAudited) : m_d.auditedEditMessage);
        Q_EMIT stateChanged();
        return false;
    }
    m_newRecord = false;
    m_edit.setRow(current());
    setEditing(true);
    return true;
}

bool RegisterController::copy()
{
    if (m_editing)
        return false;
    // None refuses; CheckOnly only runs the logged authority check; CheckAndFlag sets m_newRecord
    // after a passed check without starting an edit; Full copies.
    switch (m_d.copyMode) {
    case RegisterDescriptor::CopyMode::None:
        return false;
    case RegisterDescriptor::CopyMode::CheckOnly:
        denied(m_d.copyCode);
        return false;
    case RegisterDescriptor::CopyMode::CheckAndFlag:
        if (!denied(m_d.copyCode))
            m_newRecord = true;
        return false;
    case RegisterDescriptor::CopyMode::Full:
        break;
    }
    if (denied(m_d.copyCode))
        return false;
    // With no record at all to copy from it is a New with the copied fields empty; a record
    // chosen and no longer shown is not replaced by another.
    if (m_records->recordCount() > 0 && refuseWithoutCurrent())
        return false;
    // Read before newRecord, which moves the current record to the appended row.
    QVariantMap buffer;
    if (current() >= 0)
        for (const QString& column : std::as_const(m_d.copied))
            buffer.insert(column, value(column));
    // newRecord runs its own New authority check and may refuse the copy.
    if (!newRecord())
        return false;
    for (auto it = buffer.cbegin(); it != buffer.cend(); ++it)
        m_records->setValue(current(), it.key(), it.value());
    m_newRecord = true;
    // The form shows the copied values laid over the New defaults.
    Q_EMIT currentChanged();
    return true;
}

bool RegisterController::remove()
{
    if (m_editing)
        return false;
    // The current record is lost while a key is still held: the chosen record is gone, so nothing
    // else is deleted in its place.
    if (m_records->recordCount() > 0 && current() < 0 && !m_current.key().isEmpty()) {
        m_messages.information(QString::fromUtf8(kNoCurrent));
        return false;
    }
    if (current() < 0 || (m_d.deleteChecksEmptyCode && m_d.standardColumns && isEmptyValue(value(m_d.codeColumn())))) {
        m_messages.information(QString::fromUtf8(kNothingToDelete));
        return false;
    }
    if (denied(m_d.deleteCode))
        return false;
    if (!m_d.auditedDeleteMessage.isEmpty() && isLocked()) {
        m_messages.information(m_d.auditedDeleteMessage);
        return false;
    }
    if (!m_messages.question(QString::fromUtf8(kDeleteQuestion)))
        return false;
    // Code and row are taken before deleteRecord removes them from the set.
    const QString code = value(m_d.codeColumn()).toString();
    const int at = current();
    ++m_quiet;
    m_records->deleteRecord(at);
    --m_quiet;
    try {
        // the record and its lines go together
        Transaction transaction(m_db);
        // The record and its lines go inside one transaction; acceptWritten follows only a commit,
        // so a failure leaves the delete pending for cancelUpdates to undo.
        m_records->writeUpdates();
        if (m_d.hasLines() && !code.isEmpty())
            m_db.exec(QStringLiteral("DELETE FROM ") + m_d.lines.table + QStringLiteral(" WHERE ") + m_d.lines.linkColumn
                    + QStringLiteral(" = ?"),
                {code});
        transaction.commit();
        m_records->acceptWritten();
    } catch (const ApplyError& e) {
        // cancelUpdates brings the row back, possibly elsewhere, so rowOfStored finds it again by
        // code.
        ++m_quiet;
        m_records->cancelUpdates();
        --m_quiet;
        m_current.setRow(rowOfStored(at, code));
        m_messages.error(QStringLiteral("删除失败：") + staleText(e, code, current(), false));
        Q_EMIT currentChanged();
        Q_EMIT stateChanged();
        return false;
    } catch (const DbError& e) {
        ++m_quiet;
        m_records->cancelUpdates();
        --m_quiet;
        m_current.setRow(rowOfStored(at, code));
        m_messages.error(QStringLiteral("删除失败：") + e.message());
        Q_EMIT currentChanged();
        Q_EMIT stateChanged();
        return false;
    }
    // The counter is lowered by one but never below zero.
    m_total = std::max(0, m_total - 1);
    // The user's own delete: the record after it (or the last) is shown.
    m_current.setRow(std::min(at, m_records->recordCount() - 1));
    Q_EMIT currentChanged();
    Q_EMIT stateChanged();
    return true;
}

bool RegisterController::save()
{
    if (!m_editing)
        return false;
    if (m_edit.row() < 0) {
        // Filtered out of the list while it was edited: nothing is lost, it is saved once shown.
        m_messages.information(QStringLiteral("正在编辑的记录已不在列表中（被筛选隐藏），请清除筛选后再保存。"));
        return false;
    }
    // Required columns are checked in the descriptor's order and the first failing one stops Save;
    // with a minimum of 1, a value of 0 counts as missing.
    for (const QString& column : std::as_const(m_d.required)) {
        const QVariant v = editValue(column);
        const auto least = m_d.requiredMinimum.constFind(column);
        if (isEmptyValue(v) || (least != m_d.requiredMinimum.cend() && v.toDouble() < least.value())) {
            m_messages.information(m_d.requiredMessage);
            setCurrent(m_edit.row()); // back on the record that lacks it
            return false;
        }
    }
    // The record's date is used to draw a number again on each attempt.
    const QDate date = editValue(m_d.dateColumn()).toDate();
    // A number taken meanwhile by another workstation is drawn again, a few times at most.
    for (int attempt = 0;; ++attempt) {
        try {
            // A new record takes a fresh number at every attempt, the first included, since the
            // one drawn at New may have been taken meanwhile.
            if (m_newRecord && m_d.standardColumns)
                m_records->setValue(m_edit.row(), m_d.codeColumn(), drawNumber(date));
            Transaction transaction(m_db);
            m_records->writeUpdates();
            if (m_d.hasLines()) {
                // lines carry the code the record is stored under
                const QVariant code = editValue(m_d.codeColumn());
                // Lines are relinked to the code being stored, which a redraw may have changed.
                for (int line = 0; line < m_lines->recordCount(); ++line)
                    if (m_lines->value(line, m_d.lines.linkColumn) != code)
                        m_lines->setValue(line, m_d.lines.linkColumn, code);
                m_lines->writeUpdates();
            }
            transaction.commit();
            // Only after commit are the written rows accepted; quiet because accepting can move
            // rows.
            ++m_quiet;
            m_records->acceptWritten();
            if (m_d.hasLines())
                m_lines->acceptWritten();
            --m_quiet;
            break;
        } catch (const ApplyError& e) {
            const QString code = editValue(m_d.codeColumn()).toString();
            // The number is taken when a row with that code now exists; only that failure is
            // retried.
            const bool taken = m_newRecord && m_d.standardColumns
                && m_db.scalar(QStringLiteral("SELECT count(*) FROM ") + m_d.table + QStringLiteral(" WHERE ") + m_d.codeColumn()
                               + QStringLiteral(" = ?"),
                           {code})
                        .toInt()
                    > 0;
            if (taken && attempt < 5)
                continue;
            // Kept in edit with everything typed; the user learns what was refused.
            if (e.isStale())
                m_messages.error(QStringLiteral("保存失败：") + staleText(e, code, m_edit.row(), true));
            else
                m_messages.error(QStringLiteral("保存失败，记录“%1”未被数据库接受：%2").arg(code, e.message()));
            return false;
        } catch (const DbError& e) {
            m_messages.error(QStringLiteral("保存失败：") + e.message());
            return false;
        }
    }
    if (m_newRecord)
        ++m_total;
    m_newRecord = false;
    // A record that lost its place as current is shown again as the one just saved.
    if (current() < 0)
        m_current.setRow(m_edit.row());
    // Lines were just written for the record shown, so the next currentChanged does not re-read
    // them.
    m_linesWritten = m_d.hasLines() && current() == m_edit.row();
    m_edit.clear();
    setEditing(false);
    Q_EMIT currentChanged();
    return true;
}

void RegisterController::cancel()
{
    if (!m_editing)
        return;
    const bool wasNew = m_newRecord;
    ++m_quiet;
    // Both sets drop their pending changes; a new record's appended row goes with them.
    m_records->cancelUpdates();
    m_lines->cancelUpdates();
    --m_quiet;
    m_newRecord = false;
    m_edit.clear();
    // A new record dropped: the last record is shown, as before it was started.
    if (current() < 0 && wasNew)
        m_current.setRow(m_records->recordCount() - 1);
    setEditing(false);
    Q_EMIT currentChanged();
}

bool RegisterController::audit()
{
    if (!m_d.hasAudit || (m_editing && !m_d.auditInEdit))
        return false;
    // A closed record keeps its audit state until it is reopened.
    if (m_d.hasClosing() && current() >= 0 && !value(m_d.closing.column).isNull()) {
        m_messages.information(m_d.closing.auditRefused);
        return false;
    }
    // Whether it is audited chooses the code: the unaudit code when one is set, otherwise the
    // audit code.
    const bool audited = current() >= 0 && !isEmptyValue(value(m_d.auditorColumn()));
    if (denied(audited && !m_d.unauditCode.isEmpty() ? m_d.unauditCode : m_d.auditCode))
        return false;
    // In edit the edit is saved first, with every check of Save; what the database refuses
    // stays in edit as Save leaves it, and nothing is audited.
    if (m_editing && !save())
        return false;
    if (refuseWithoutCurrent() || isEmptyValue(value(m_d.codeColumn())))
        return false;
    const int row = current();
    const QString code = value(m_d.codeColumn()).toString();
    // Toggles: an empty auditor gets the operator and the business date (or today); a set one is
    // cleared along with a null date.
    if (isEmptyValue(value(m_d.auditorColumn()))) {
        m_records->setValue(row, m_d.auditorColumn(), m_session.CurOperatorName);
        m_records->setValue(
            row, m_d.auditDateColumn(), m_session.YeWuDate.isValid() ? m_session.YeWuDate.date() : QDate::currentDate());
    } else {
        m_records->setValue(row, m_d.auditorColumn(), QString());
        m_records->setValue(row, m_d.auditDateColumn(), QVariant(QMetaType::fromType<QDate>()));
    }
    // "审核失败：", "反销失败：": the command as its button reads
    const QString caption = audited ? m_d.unauditCaption : m_d.auditCaption;
    // The caption's first space-separated word plus 失败： prefixes the message, so the failure reads
    // as the button does.
    return applyAtOnce(row, caption.section(u' ', 0, 0) + QStringLiteral("失败："));
}

bool RegisterController::applyAtOnce(int row, const QString& failure)
{
    // Taken before applying so the message can name the record.
    const QString code = m_records->value(row, m_d.codeColumn()).toString();
    try {
        // The -- inside try is skipped when applyUpdates throws, so each catch lowers m_quiet
        // itself.
        ++m_quiet;
        m_records->applyUpdates();
        --m_quiet;
    } catch (const ApplyError& e) {
        --m_quiet;
        // The row goes back to its stored values so the refused change does not stay pending.
        m_records->revertRecord(row);
        m_messages.error(e.isStale() ? failure + staleText(e, code, row, false) : e.message());
        return false;
    } catch (const DbError& e) {
        --m_quiet;
        m_records->revertRecord(row);
        m_messages.error(e.message());
        return false;
    }
    Q_EMIT currentChanged();
    Q_EMIT stateChanged();
    return true;
}

bool RegisterController::toggleClosing()
{
    if (!m_d.hasClosing() || m_editing)
        return false;
    const bool closed = current() >= 0 && !value(m_d.closing.column).isNull();
    if (denied(closed ? m_d.closing.reopenCode : m_d.closing.closeCode))
        return false;
    if (refuseWithoutCurrent() || isEmptyValue(value(m_d.codeColumn())))
        return false;
    // Closing needs the record audited when the descriptor gives a message for that.
    if (!closed && !m_d.closing.notAudited.isEmpty() && isEmptyValue(value(m_d.auditorColumn()))) {
        m_messages.information(m_d.closing.notAudited);
        return false;
    }
    const int row = current();
    // the time of closing is the clock's, not the business date
    m_records->setValue(
        row, m_d.closing.column, closed ? QVariant(QMetaType::fromType<QDateTime>()) : QVariant(QDateTime::currentDateTime()));
    if (!m_d.closing.personColumn.isEmpty())
        m_records->setValue(row, m_d.closing.personColumn, closed ? QString() : m_session.CurOperatorName);
    return applyAtOnce(row, closed ? QStringLiteral("反结失败：") : QStringLiteral("结案失败："));
}

bool RegisterController::choose(const ChooserSpec& chooser, const QVariantMap& row)
{
    if (!m_editing || current() < 0 || current() != m_edit.row() || row.isEmpty())
        return false;
    // Keys are lowercased so the chooser's source names match the row's columns in any case.
    QVariantMap lower;
    for (auto it = row.cbegin(); it != row.cend(); ++it)
        lower.insert(it.key().toLower(), it.value());
    // Each target goes through setValue and may be refused as read-only; valuesFilled still lists
    // every target.
    for (const auto& [from, to] : chooser.assign)
        setValue(to, lower.value(from.toLower()));
    Q_EMIT valuesFilled([&] {
        QStringList filled;
        for (const auto& [from, to] : chooser.assign)
            filled << to;
        return filled;
    }());
    return true;
}

QString RegisterController::chooserStatement(const ChooserSpec& chooser)
{
    // Source columns of the assignments are added so choose() finds them in the chosen row.
    QStringList columns = chooser.columns;
    for (const auto& [from, to] : chooser.assign)
        if (!columns.contains(from, Qt::CaseInsensitive))
            columns << from;
    // names from the descriptor, checked against the schema when it was validated
    const Table* table = Schema::account().table(chooser.table);
    const QString order
        = table && !table->keyColumns().isEmpty() ? QStringLiteral(" ORDER BY ") + table->keyColumns().first() : QString();
    return QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + chooser.table + order;
}

void RegisterController::openChooser(db::RecordSet& rows, const ChooserSpec& chooser)
{
    QString sql = chooserStatement(chooser);
    QVariantList values;
    // With a grid id or a type column the statement takes every column of the chooser's table
    // instead of chooser.columns, joining the type names of the chooser's group, bound as the only
    // value.
    if (chooser.gridId > 0 || !chooser.typeColumn.isEmpty()) {
        // names from the descriptor, checked against the schema when it was validated
        const Table* table = Schema::account().table(chooser.table);
        sql = QStringLiteral("SELECT c.*");
        QString from = QStringLiteral(" FROM ") + chooser.table + QStringLiteral(" c");
        if (!chooser.typeColumn.isEmpty()) {
            sql += QStringLiteral(", b.TypeName, b.TypeGroup, b.TypeCode");
            from += QStringLiteral(" LEFT JOIN DicType b ON b.TypeGroup = ? AND b.TypeCode = c.") + chooser.typeColumn;
            values << chooser.typeGroup;
        }
        sql += from;
        if (table && !table->keyColumns().isEmpty())
            sql += QStringLiteral(" ORDER BY c.") + table->keyColumns().first();
    }
    // Read-only and fully fetched, so the chooser holds every row.
    rows.setReadOnly(true);
    rows.setQuery(sql, values);
    rows.open();
    rows.fetchAll();
}

void RegisterController::refresh()
{
    if (m_editing)
        return;
    ++m_quiet;
    try {
        // Pending changes are written before the re-read; findAfterRefresh then puts the current
        // record back on its row.
        m_records->applyUpdates();
        m_records->refresh();
        count();
        m_current.findAfterRefresh();
    } catch (const DbError& e) {
        // On failure the form is still told, since the current record may have moved.
        --m_quiet;
        m_messages.error(QStringLiteral("刷新失败：") + e.message());
        Q_EMIT currentChanged();
        Q_EMIT stateChanged();
        return;
    }
    --m_quiet;
    Q_EMIT currentChanged();
    Q_EMIT stateChanged();
}

void RegisterController::first()
{
    setCurrent(0);
}

void RegisterController::prior()
{
    setCurrent(current() - 1);
}

void RegisterController::next()
{
    // At the last fetched row another packet is read so the move can go on; at the true end
    // setCurrent ignores the row.
    if (current() + 1 >= m_records->recordCount())
        m_records->fetchPacket();
    setCurrent(current() + 1);
}

void RegisterController::last()
{
    // Everything is fetched so the last row shown is the last of the query.
    m_records->fetchAll();
    setCurrent(m_records->recordCount() - 1);
}

} // namespace lumeno::forms
