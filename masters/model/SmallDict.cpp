/*
 * Describes two small dictionaries as fixed tables of fields and authority codes, and edits either
 * one through SmallDictEditor. Each description is built once and returned by reference; the
 * editor keeps that reference, so the description must outlive it. The editor loads the whole
 * table into a record set, keeps a current-row cursor and an editing flag, and passes New, Edit,
 * Delete and the category button through the NoAuthority callback before acting. Saves and deletes
 * go through applyUpdates, and a failure is shown through Messages.
 */
#include "masters/model/SmallDict.h"

#include "kernel/db/DbError.h"
#include "kernel/session/Messages.h"

namespace lumeno::masters {

// Drops one trailing full-width colon, so "账户：" becomes "账户"; a caption without one is returned
// unchanged.
QString SmallDictField::gridCaption() const
{
    QString text = caption;
    if (text.endsWith(u'：'))
        text.chop(1);
    return text;
}

const SmallDictDescription& bankAccountDict()
{
    // The lambda runs only on the first call, and every later call returns the same object, which
    // is what keeps the reference an editor holds valid.
    static const SmallDictDescription d = [] {
        SmallDictDescription b;
        b.formName = QStringLiteral("TfrmBankAccount");
        b.objectName = QStringLiteral("frmBankAccount");
        b.caption = QStringLiteral("银行账号管理");
        b.table = QStringLiteral("TBankAccount");
        b.keyField = QStringLiteral("BaID");
        // BaType is the only field here with a DicOther list, so it is the only column for which
        // comboItems returns entries.
        b.fields = {
            {QStringLiteral("BaType"), QStringLiteral("类别："), QStringLiteral("账户类别")},
            {QStringLiteral("BaBankAccount"), QStringLiteral("账户："), {}},
            {QStringLiteral("BaBankName"), QStringLiteral("银行："), {}},
            {QStringLiteral("BaBankNo"), QStringLiteral("账号："), {}},
        };
        b.focusColumn = QStringLiteral("BaBankAccount");
        b.newCode = QStringLiteral("S02M04B01");
        b.editCode = QStringLiteral("S02M04B02");
        b.deleteCode = QStringLiteral("S02M04B03");
        b.typesCode = QStringLiteral("S02M04B04");
        b.typesOtherType = QStringLiteral("账户类别");
        b.typesCaption = QStringLiteral("银行账户管理 - [账户类别]");
        return b;
    }();
    return d;
}

const SmallDictDescription& postalAreaDict()
{
    static const SmallDictDescription d = [] {
        SmallDictDescription p;
        p.formName = QStringLiteral("TfrmPostalArea");
        p.objectName = QStringLiteral("frmPostalArea");
        p.caption = QStringLiteral("邮件区域管理");
        p.table = QStringLiteral("TPostalArea");
        p.keyField = QStringLiteral("PaID");
        // PaAreaCode holds the postal code and PaZip the telephone area code.
        p.fields = {
            {QStringLiteral("PaProvince"), QStringLiteral("省籍："), {}},
            {QStringLiteral("PaCity"), QStringLiteral("市籍："), {}},
            {QStringLiteral("PaTown"), QStringLiteral("镇区："), {}},
            {QStringLiteral("PaAreaCode"), QStringLiteral("邮编："), {}},
            {QStringLiteral("PaZip"), QStringLiteral("区号："), {}},
        };
        p.focusColumn = QStringLiteral("PaProvince");
        // These are the same three authority codes the bank account dictionary uses.
        p.newCode = QStringLiteral("S02M04B01");
        p.editCode = QStringLiteral("S02M04B02");
        p.deleteCode = QStringLiteral("S02M04B03");
        // typesCode stays empty, so hasTypes() is false and editTypes() returns false for the
        // postal areas.
        return p;
    }();
    return d;
}

SmallDictEditor::SmallDictEditor(
    const SmallDictDescription& description, db::Database& db, Messages& messages, NoAuthority noAuthority, QObject* parent)
    : QObject(parent)
    , m_description(description)
    , m_db(db)
    , m_messages(messages)
    , m_noAuthority(std::move(noAuthority))
    , m_list(db)
{
    // In entry order, so that a new row stays where it was added on every engine.
    m_list.setQuery(QStringLiteral("SELECT * FROM ") + description.table + QStringLiteral(" ORDER BY ") + description.keyField);
    m_list.setBaseTable(description.table, {description.keyField});
    m_list.setPacketRecords(0);
    connect(&m_current, &db::CurrentRecord::moved, this, &SmallDictEditor::stateChanged);
}

void SmallDictEditor::open()
{
    m_list.open();
    m_current.setRow(m_list.recordCount() > 0 ? 0 : -1);
    setEditing(false);
}

void SmallDictEditor::setEditing(bool on)
{
    m_editing = on;
    Q_EMIT stateChanged();
}

void SmallDictEditor::setCurrent(int row)
{
    if (m_editing || row < -1 || row >= m_list.recordCount() || row == m_current.row())
        return;
    m_current.setRow(row);
    Q_EMIT stateChanged();
}

QString SmallDictEditor::value(const QString& column) const
{
    return m_current.row() >= 0 ? m_list.value(m_current.row(), column).toString() : QString();
}

void SmallDictEditor::setValue(const QString& column, const QString& text)
{
    // A value is taken only in the edit state with a current row, and text equal to the stored
    // value writes nothing.
    if (m_editing && m_current.row() >= 0 && text != value(column))
        m_list.setValue(m_current.row(), column, text);
}

config::ComboItems SmallDictEditor::comboItems(const QString& column) const
{
    for (const SmallDictField& f : m_description.fields) {
        // The first field naming this column decides; a column without a DicOther type gets an
        // empty list, and FillOtherCombo reads the database on every call.
        if (f.column == column && !f.otherType.isEmpty())
            return config::FillOtherCombo(m_db, f.otherType, true);
    }
    return {};
}

bool SmallDictEditor::add()
{
    // The authority check comes after the state check, so a refusal is shown only when the action
    // could otherwise run; refused() is false when no callback was given.
    if (m_editing || refused(m_description.newCode))
        return false;
    // appendRecord is given no values, so every column of the new row starts empty until typed.
    m_current.setRow(m_list.appendRecord());
    setEditing(true);
    return true;
}

bool SmallDictEditor::edit()
{
    if (m_editing || m_current.row() < 0 || refused(m_description.editCode))
        return false;
    setEditing(true);
    return true;
}

bool SmallDictEditor::save()
{
    if (!m_editing)
        return false;
    try {
        m_list.applyUpdates();
    } catch (const db::DbError& e) {
        // Nothing was written; the row stays in the edit state as typed.
        m_messages.error(QStringLiteral("保存失败：") + e.message());
        return false;
    }
    setEditing(false);
    return true;
}

bool SmallDictEditor::remove()
{
    // Deleting needs the edit state and a current row before the delete code is checked.
    if (!m_editing || m_current.row() < 0 || refused(m_description.deleteCode))
        return false;
    const int row = m_current.row();
    m_list.deleteRecord(row);
    try {
        m_list.applyUpdates();
    } catch (const db::DbError& e) {
        // Nothing was written: the list goes back to what is stored.
        m_messages.error(QStringLiteral("删除失败：") + e.message());
        cancel();
        return false;
    }
    // The cursor keeps its index, now the following row, or the new last row; unlike the DicOther
    // editor, a delete here returns to the browse state.
    m_current.setRow(qMin(row, m_list.recordCount() - 1));
    setEditing(false);
    return true;
}

bool SmallDictEditor::editTypes()
{
    // Once the check passes the result is true even when no opener has been set, in which case
    // nothing opens.
    if (!hasTypes() || refused(m_description.typesCode))
        return false;
    if (m_otherDict)
        m_otherDict(m_description.typesOtherType, m_description.typesCaption);
    return true;
}

void SmallDictEditor::cancel()
{
    m_list.cancelUpdates();
    if (m_current.row() < 0) // a new row dropped: the last is shown
        m_current.setRow(m_list.recordCount() - 1);
    setEditing(false);
}

QString SmallDictEditor::counterText() const
{
    return QStringLiteral("记录总数：%1 条").arg(m_list.recordCount());
}

} // namespace lumeno::masters
