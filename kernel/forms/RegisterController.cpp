#include "kernel/forms/RegisterController.h"

#include "kernel/db/DbError.h"
#include "kernel/db/Schema.h"
#include "kernel/numbering/BillNumbering.h"
#include "kernel/session/Messages.h"

namespace lumeno::forms {

using namespace lumeno::db;

namespace {

bool isEmptyValue(const QVariant& v)
{
    return v.isNull() || v.toString().trimmed().isEmpty();
}

} // namespace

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
{
    m_d.validate();
    m_records->setBaseTable(m_d.table);
    if (m_d.hasLines()) {
        m_lines->setBaseTable(m_d.lines.table);
        // the lines follow the record shown, except while it is being edited
        connect(this, &RegisterController::currentChanged, this, [this] {
            if (!m_editing)
                readLines();
        });
    }
}

void RegisterController::readLines()
{
    if (!m_d.hasLines())
        return;
    const QString code = value(m_d.codeColumn()).toString();
    m_lines->close();
    m_lines->setQuery(QStringLiteral("SELECT * FROM ") + m_d.lines.table + QStringLiteral(" WHERE ") + m_d.lines.linkColumn
            + QStringLiteral(" = ? ORDER BY ") + m_d.lines.orderColumn,
        {code});
    m_lines->open();
    m_lines->fetchAll();
}

int RegisterController::addRow()
{
    if (!m_editing || !m_d.hasLines())
        return -1;
    const QString code = value(m_d.codeColumn()).toString();
    if (code.trimmed().isEmpty())
        return -1;
    return m_lines->appendRecord({{m_d.lines.linkColumn, code}});
}

bool RegisterController::deleteRow(int row)
{
    if (!m_editing || !m_d.hasLines() || row < 0 || row >= m_lines->recordCount())
        return false;
    m_lines->deleteRecord(row);
    return true;
}

RegisterController::~RegisterController() = default;

bool RegisterController::denied(const QString& code, bool logged) const
{
    return !code.isEmpty() && m_noAuthority && m_noAuthority(code, logged);
}

void RegisterController::openQuery(const QString& sql, const QVariantList& values)
{
    m_records->setQuery(sql, values);
    m_records->setPacketRecords(RecordSet::kDefaultPacketRecords);
    m_records->open();
    m_newRecord = false;
    setEditing(false);
    m_current = m_records->recordCount() > 0 ? 0 : -1;
    Q_EMIT currentChanged();
}

void RegisterController::open()
{
    const Table* table = Schema::account().table(m_d.table);
    const QString tieBreak
        = table->identity() ? QStringLiteral(", ") + table->identity()->name + QStringLiteral(" DESC") : QString();
    if (m_d.standardColumns)
        openQuery(QStringLiteral("SELECT * FROM ") + m_d.table + QStringLiteral(" WHERE ") + m_d.makerColumn()
                + QStringLiteral(" = ? ORDER BY ") + m_d.dateColumn() + QStringLiteral(" DESC") + tieBreak,
            {m_session.CurOperatorName});
    else
        openQuery(QStringLiteral("SELECT * FROM ") + m_d.table + QStringLiteral(" ORDER BY ") + table->keyColumns().value(0), {});
}

bool RegisterController::showOnly(const QString& code)
{
    // What is being typed is not dropped unasked.
    if (m_editing) {
        if (!m_messages.question(QStringLiteral("当前记录尚未保存，放弃所做的修改并显示所选记录吗？")))
            return false;
        cancel();
    }
    openQuery(
        QStringLiteral("SELECT * FROM ") + m_d.table + QStringLiteral(" WHERE ") + m_d.codeColumn() + QStringLiteral(" = ?"),
        {code});
    return true;
}

void RegisterController::setEditing(bool on)
{
    m_editing = on;
    Q_EMIT stateChanged();
}

void RegisterController::setCurrent(int row)
{
    if (m_editing && !m_d.navigationInEdit)
        return;
    if (row < 0 || row >= m_records->recordCount() || row == m_current)
        return;
    m_current = row;
    Q_EMIT currentChanged();
    Q_EMIT stateChanged(); // the audit caption follows the record
}

QVariant RegisterController::value(const QString& column) const
{
    if (m_current < 0 || m_current >= m_records->recordCount() || m_records->fieldIndex(column) < 0)
        return {};
    return m_records->value(m_current, column);
}

QVariant RegisterController::editValue(const QString& column) const
{
    if (m_editRow < 0 || m_editRow >= m_records->recordCount() || m_records->fieldIndex(column) < 0)
        return {};
    return m_records->value(m_editRow, column);
}

void RegisterController::setValue(const QString& column, const QVariant& v)
{
    if (m_current < 0 || isReadOnly(column))
        return;
    m_records->setValue(m_current, column, v);
}

bool RegisterController::isReadOnly(const QString& column) const
{
    // In edit, only the record being edited takes input; others are looked at.
    if (!m_editing || m_current != m_editRow)
        return true;
    return m_d.standardColumns && m_d.standardColumnNames().contains(column, Qt::CaseInsensitive);
}

RegisterActions RegisterController::actions() const
{
    RegisterActions a;
    const bool browse = !m_editing;
    a.newRecord = a.edit = a.copy = a.remove = browse;
    a.save = a.cancel = m_editing;
    a.print = browse && !denied(m_d.printCode, false);
    a.exportList = browse && m_d.hasExport && !m_d.hasImport;
    a.refresh = browse;
    a.audit = m_d.hasAudit && (browse || m_d.auditInEdit);
    const bool navigate = browse || m_d.navigationInEdit;
    a.first = a.prior = a.next = a.last = navigate;
    a.find = m_d.hasFind;
    a.addRow = a.deleteRow = m_editing && m_d.hasLines();
    a.auditCaption = isEmptyValue(value(m_d.auditorColumn())) ? QStringLiteral("审核 &A") : QStringLiteral("反审 &A");
    return a;
}

QString RegisterController::drawNumber(const QDate& date)
{
    return numbering::MakeBillNo(m_db, m_recNo, m_d.table, date);
}

bool RegisterController::newRecord()
{
    if (m_editing || denied(m_d.newCode))
        return false;
    const int row = m_records->appendRecord();
    m_current = row;
    m_editRow = row;
    setEditing(true);
    if (m_d.standardColumns) {
        const QDate date = m_session.YeWuDate.isValid() ? m_session.YeWuDate.date() : QDate::currentDate();
        m_records->setValue(row, m_d.dateColumn(), date);
        m_records->setValue(row, m_d.codeColumn(), drawNumber(date));
        m_records->setValue(row, m_d.makerColumn(), m_session.CurOperatorName);
    }
    if (m_d.defaults)
        m_d.defaults(*m_records, row, m_session);
    readLines(); // none yet for a number just drawn
    m_newRecord = true;
    Q_EMIT currentChanged();
    Q_EMIT stateChanged();
    return true;
}

bool RegisterController::edit()
{
    if (m_editing || denied(m_d.editCode))
        return false;
    if (m_current < 0 || (m_d.standardColumns && isEmptyValue(value(m_d.codeColumn()))))
        return false;
    if (m_d.standardColumns && !isEmptyValue(value(m_d.auditorColumn()))) {
        m_messages.information(QString::fromUtf8(kAudited));
        return false;
    }
    m_newRecord = false;
    m_editRow = m_current;
    setEditing(true);
    return true;
}

bool RegisterController::copy()
{
    if (m_editing)
        return false;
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
    // With no record to copy from it is a New with the copied fields empty.
    QVariantMap buffer;
    if (m_current >= 0)
        for (const QString& column : std::as_const(m_d.copied))
            buffer.insert(column, value(column));
    if (!newRecord())
        return false;
    for (auto it = buffer.cbegin(); it != buffer.cend(); ++it)
        m_records->setValue(m_current, it.key(), it.value());
    m_newRecord = true;
    Q_EMIT currentChanged();
    return true;
}

bool RegisterController::remove()
{
    if (m_editing)
        return false;
    if (m_d.deleteChecksEmptyCode && (m_current < 0 || (m_d.standardColumns && isEmptyValue(value(m_d.codeColumn()))))) {
        m_messages.information(QString::fromUtf8(kNothingToDelete));
        return false;
    }
    if (denied(m_d.deleteCode) || m_current < 0)
        return false;
    if (!m_messages.question(QString::fromUtf8(kDeleteQuestion)))
        return false;
    const QString code = value(m_d.codeColumn()).toString();
    m_records->deleteRecord(m_current);
    try {
        // the record and its lines go together
        Transaction transaction(m_db);
        m_records->writeUpdates();
        if (m_d.hasLines() && !code.isEmpty())
            m_db.exec(QStringLiteral("DELETE FROM ") + m_d.lines.table + QStringLiteral(" WHERE ") + m_d.lines.linkColumn
                    + QStringLiteral(" = ?"),
                {code});
        transaction.commit();
        m_records->acceptWritten();
    } catch (const DbError& e) {
        m_records->cancelUpdates();
        m_messages.error(QStringLiteral("删除失败：") + e.message());
        return false;
    }
    if (m_current >= m_records->recordCount())
        m_current = m_records->recordCount() - 1;
    Q_EMIT currentChanged();
    Q_EMIT stateChanged();
    return true;
}

bool RegisterController::save()
{
    if (!m_editing || m_editRow < 0)
        return false;
    for (const QString& column : std::as_const(m_d.required)) {
        if (isEmptyValue(editValue(column))) {
            m_messages.information(m_d.requiredMessage);
            setCurrent(m_editRow); // back on the record that lacks it
            return false;
        }
    }
    const QDate date = editValue(m_d.dateColumn()).toDate();
    // A number taken meanwhile by another workstation is drawn again, a few times at most.
    for (int attempt = 0;; ++attempt) {
        if (m_newRecord && m_d.standardColumns)
            m_records->setValue(m_editRow, m_d.codeColumn(), drawNumber(date));
        try {
            Transaction transaction(m_db);
            m_records->writeUpdates();
            if (m_d.hasLines()) {
                // lines carry the code the record is stored under
                const QVariant code = editValue(m_d.codeColumn());
                for (int line = 0; line < m_lines->recordCount(); ++line)
                    if (m_lines->value(line, m_d.lines.linkColumn) != code)
                        m_lines->setValue(line, m_d.lines.linkColumn, code);
                m_lines->writeUpdates();
            }
            transaction.commit();
            m_records->acceptWritten();
            if (m_d.hasLines())
                m_lines->acceptWritten();
            break;
        } catch (const ApplyError& e) {
            const QString code = editValue(m_d.codeColumn()).toString();
            const bool taken = m_newRecord && m_d.standardColumns
                && m_db.scalar(QStringLiteral("SELECT count(*) FROM ") + m_d.table + QStringLiteral(" WHERE ") + m_d.codeColumn()
                               + QStringLiteral(" = ?"),
                           {code})
                        .toInt()
                    > 0;
            if (taken && attempt < 5)
                continue;
            // Kept in edit with everything typed; the user learns what was refused.
            m_messages.error(QStringLiteral("保存失败，记录“%1”未被数据库接受：%2").arg(code, e.message()));
            return false;
        } catch (const DbError& e) {
            m_messages.error(QStringLiteral("保存失败：") + e.message());
            return false;
        }
    }
    m_newRecord = false;
    m_editRow = -1;
    setEditing(false);
    Q_EMIT currentChanged();
    return true;
}

void RegisterController::cancel()
{
    if (!m_editing)
        return;
    m_records->cancelUpdates();
    m_lines->cancelUpdates();
    m_newRecord = false;
    m_editRow = -1;
    if (m_current >= m_records->recordCount())
        m_current = m_records->recordCount() - 1;
    setEditing(false);
    Q_EMIT currentChanged();
}

bool RegisterController::audit()
{
    if (!m_d.hasAudit || (m_editing && !m_d.auditInEdit) || denied(m_d.auditCode))
        return false;
    // In edit the edit is saved first, with every check of Save; what the database refuses
    // stays in edit as Save leaves it, and nothing is audited.
    if (m_editing && !save())
        return false;
    if (m_current < 0 || isEmptyValue(value(m_d.codeColumn())))
        return false;
    if (isEmptyValue(value(m_d.auditorColumn()))) {
        m_records->setValue(m_current, m_d.auditorColumn(), m_session.CurOperatorName);
        m_records->setValue(
            m_current, m_d.auditDateColumn(), m_session.YeWuDate.isValid() ? m_session.YeWuDate.date() : QDate::currentDate());
    } else {
        m_records->setValue(m_current, m_d.auditorColumn(), QString());
        m_records->setValue(m_current, m_d.auditDateColumn(), QVariant(QMetaType::fromType<QDate>()));
    }
    try {
        m_records->applyUpdates();
    } catch (const DbError& e) {
        m_records->revertRecord(m_current);
        m_messages.error(e.message());
        return false;
    }
    Q_EMIT currentChanged();
    Q_EMIT stateChanged();
    return true;
}

void RegisterController::refresh()
{
    if (m_editing)
        return;
    const QString code = value(m_d.codeColumn()).toString();
    m_records->applyUpdates();
    m_records->refresh();
    m_current = m_records->recordCount() > 0 ? 0 : -1;
    if (!code.isEmpty()) {
        const int row = m_records->locate(m_d.codeColumn(), code);
        if (row >= 0)
            m_current = row;
    }
    Q_EMIT currentChanged();
    Q_EMIT stateChanged();
}

void RegisterController::first()
{
    setCurrent(0);
}

void RegisterController::prior()
{
    setCurrent(m_current - 1);
}

void RegisterController::next()
{
    if (m_current + 1 >= m_records->recordCount())
        m_records->fetchPacket();
    setCurrent(m_current + 1);
}

void RegisterController::last()
{
    m_records->fetchAll();
    setCurrent(m_records->recordCount() - 1);
}

} // namespace lumeno::forms
