/*
 * Edits the entries of one DicOther type as a record set with a current-row cursor and a
 * browse/edit flag. open() must run first: it loads the rows and puts the cursor on the first one.
 * add and edit enter the edit state, and setName and setMemo change the current row only while
 * that state holds. save and remove write pending changes through applyUpdates, and cancel drops
 * them. Every change of state or cursor position reaches listeners through stateChanged.
 */
#include "masters/model/OtherDictEditor.h"

#include "kernel/db/DbError.h"
#include "kernel/session/Messages.h"

namespace lumeno::masters {

namespace {

const QString kName = QStringLiteral("OtherName");
const QString kMemo = QStringLiteral("OtherMemo");

} // namespace

OtherDictEditor::OtherDictEditor(db::Database& db, Messages& messages, QString otherType, QObject* parent)
    : QObject(parent)
    , m_db(db)
    , m_messages(messages)
    , m_type(std::move(otherType))
    , m_list(db)
{
    // The type is bound as a parameter, so the list holds only this dictionary's rows; ordering by
    // OtherID keeps them in entry order.
    m_list.setQuery(QStringLiteral("SELECT * FROM DicOther WHERE OtherType = ? ORDER BY OtherID"), {m_type});
    m_list.setBaseTable(QStringLiteral("DicOther"));
    m_list.setPacketRecords(0);
    // Forwarding the cursor's own moved signal means moves made inside CurrentRecord also reach
    // listeners of stateChanged.
    connect(&m_current, &db::CurrentRecord::moved, this, &OtherDictEditor::stateChanged);
}

void OtherDictEditor::open()
{
    m_list.open();
    // An empty dictionary gives row -1, for which name() and memo() return empty strings.
    m_current.setRow(m_list.recordCount() > 0 ? 0 : -1);
    setEditing(false);
}

void OtherDictEditor::setEditing(bool on)
{
    m_editing = on;
    Q_EMIT stateChanged();
}

void OtherDictEditor::setCurrent(int row)
{
    // Row -1 (no entry) is accepted; moving to the row already current emits nothing.
    if (m_editing || row < -1 || row >= m_list.recordCount() || row == m_current.row())
        return;
    m_current.setRow(row);
    Q_EMIT stateChanged();
}

QString OtherDictEditor::name() const
{
    return m_current.row() >= 0 ? m_list.value(m_current.row(), kName).toString() : QString();
}

QString OtherDictEditor::memo() const
{
    return m_current.row() >= 0 ? m_list.value(m_current.row(), kMemo).toString() : QString();
}

void OtherDictEditor::setName(const QString& name)
{
    // Comparing first keeps an unchanged text from being written into the row as a change.
    if (m_editing && m_current.row() >= 0 && name != this->name())
        m_list.setValue(m_current.row(), kName, name);
}

void OtherDictEditor::setMemo(const QString& memo)
{
    if (m_editing && m_current.row() >= 0 && memo != this->memo())
        m_list.setValue(m_current.row(), kMemo, memo);
}

bool OtherDictEditor::add()
{
    if (m_editing)
        return false;
    // The new row carries OtherType from the start, so once applied it belongs to this dictionary;
    // the cursor moves to the index appendRecord returns.
    m_current.setRow(m_list.appendRecord({{QStringLiteral("OtherType"), m_type}}));
    setEditing(true);
    return true;
}

bool OtherDictEditor::edit()
{
    if (m_editing || m_current.row() < 0)
        return false;
    setEditing(true);
    return true;
}

void OtherDictEditor::apply()
{
    m_list.applyUpdates();
}

bool OtherDictEditor::save()
{
    if (!m_editing)
        return false;
    if (m_current.row() >= 0 && name().trimmed().isEmpty()) {
        // An empty entry would show as a blank choice in every list filled from this one.
        m_messages.information(QStringLiteral("名称不能为空。"));
        return false;
    }
    try {
        apply();
    } catch (const db::DbError& e) {
        m_messages.error(QStringLiteral("保存失败：") + e.message());
        return false;
    }
    setEditing(false);
    return true;
}

bool OtherDictEditor::remove()
{
    if (!m_editing || m_current.row() < 0)
        return false;
    const int row = m_current.row();
    m_list.deleteRecord(row);
    try {
        apply();
    } catch (const db::DbError& e) {
        // Nothing was written: the list goes back to what is stored.
        m_messages.error(QStringLiteral("删除失败：") + e.message());
        cancel();
        return false;
    }
    // The cursor keeps its index, which now points at the following entry: deleting index 2 of
    // three rows leaves two, so it moves to 1; deleting the only row gives -1.
    m_current.setRow(qMin(row, m_list.recordCount() - 1));
    Q_EMIT stateChanged();
    return true;
}

void OtherDictEditor::cancel()
{
    m_list.cancelUpdates();
    if (m_current.row() < 0) // a new row dropped: the last is shown
        m_current.setRow(m_list.recordCount() - 1);
    setEditing(false);
}

QString OtherDictEditor::counterText() const
{
    return QStringLiteral("记录总数：%1 条").arg(m_list.recordCount());
}

} // namespace lumeno::masters
