/*
 * Loads the company row from DicComp (the lowest CompID) and writes it back. `open` fills
 * `m_values` with the text of each listed column and `m_logos` with the two logo columns' bytes.
 * `save`, `setLogo` and `removeLogo` each write to the row that `m_compId` names. `save` and
 * `setLogo` first call `ensureRecord` inside their transaction, so a missing row is inserted and
 * then updated as one unit. After each successful write, `reopenPublished` re-reads the shared
 * record set and `changed` is emitted.
 */
#include "masters/model/CompanyEditor.h"

#include "kernel/db/Database.h"
#include "kernel/db/DbError.h"
#include "kernel/db/RecordSet.h"
#include "kernel/pictures/Picture.h"
#include "kernel/session/Messages.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>

namespace lumeno::masters {

namespace {

const QString kTable = QStringLiteral("DicComp");

} // namespace

// Built once, on the first call, as a function-local static. Its order is the order of the SET
// clauses and of the bound values in `save`.
const QList<CompanyEditor::Field>& CompanyEditor::fields()
{
    static const QList<Field> list = {
        {QStringLiteral("CoCnName"), QStringLiteral("中文企业名称：")},
        {QStringLiteral("CoEnName"), QStringLiteral("英文企业名称：")},
        {QStringLiteral("CoCnCorporate"), QStringLiteral("法人代表(中文)：")},
        {QStringLiteral("CoCnAbridge"), QStringLiteral("缩写：")},
        {QStringLiteral("CoEnCorporate"), QStringLiteral("法人代表(英文)：")},
        {QStringLiteral("CoEnAbridge"), QStringLiteral("缩写：")},
        {QStringLiteral("CoCnContact"), QStringLiteral("联系人(中文)：")},
        {QStringLiteral("CoCnPhone"), QStringLiteral("联系电话(中文)：")},
        {QStringLiteral("CoEnContact"), QStringLiteral("联系人(英文)：")},
        {QStringLiteral("CoEnPhone"), QStringLiteral("联系电话(英文)：")},
        {QStringLiteral("CoCnAddress"), QStringLiteral("中文企业地址：")},
        {QStringLiteral("CoEnAddress"), QStringLiteral("英文企业地址：")},
        {QStringLiteral("CoZip"), QStringLiteral("企业邮编：")},
        {QStringLiteral("CoTel"), QStringLiteral("企业电话：")},
        {QStringLiteral("CoFax"), QStringLiteral("企业传真：")},
        {QStringLiteral("CoEmail"), QStringLiteral("企业电邮：")},
        {QStringLiteral("CoHomePage"), QStringLiteral("企业主页：")},
        {QStringLiteral("CoTax"), QStringLiteral("企业税号：")},
        {QStringLiteral("CoBankName"), QStringLiteral("企业开户银行：")},
        {QStringLiteral("CoBankAccount"), QStringLiteral("企业银行账号：")},
        {QStringLiteral("CoBankAddress"), QStringLiteral("企业银行地址：")},
        {QStringLiteral("CoBankSWIFTCode"), QStringLiteral("银行国际代码：")},
    };
    return list;
}

QString CompanyEditor::logoColumn(Logo logo)
{
    // Only `Logo::Chinese` maps to CnCnLogo; any other value gives CnEnLogo.
    return logo == Logo::Chinese ? QStringLiteral("CnCnLogo") : QStringLiteral("CnEnLogo");
}

QString CompanyEditor::removeLogoCaption(Logo logo)
{
    return logo == Logo::Chinese ? QStringLiteral("删除中文Logo") : QStringLiteral("删除英文Logo");
}

QString CompanyEditor::imageFilter()
{
    return QStringLiteral("图片(*.bmp *.png *.jpg *.jpeg)");
}

CompanyEditor::CompanyEditor(db::Database& db, Messages& messages, db::RecordSet* published, QObject* parent)
    : QObject(parent)
    , m_db(db)
    , m_messages(messages)
    , m_published(published)
{
}

void CompanyEditor::open()
{
    // The reports print the first row; that is the one edited here.
    db::RecordSet rs(m_db);
    rs.setQuery(QStringLiteral("SELECT * FROM DicComp ORDER BY CompID"));
    rs.setPacketRecords(0);
    rs.open();
    m_values.clear();
    m_logos.clear();
    m_compId = QVariant();
    // With no row, `m_compId` stays an invalid QVariant, so `hasRecord()` is false and every
    // `value()` returns an empty string.
    if (rs.recordCount() > 0) {
        m_compId = rs.value(0, QStringLiteral("CompID"));
        for (const Field& f : fields())
            m_values.insert(f.column, rs.value(0, f.column).toString());
        for (Logo logo : {Logo::Chinese, Logo::English})
            m_logos.insert(int(logo), rs.value(0, logoColumn(logo)).toByteArray());
    }
    // A fresh read clears the modified flag and emits `changed` even when no row was found.
    m_modified = false;
    Q_EMIT changed();
}

void CompanyEditor::setValue(const QString& column, const QString& text)
{
    // `m_values.value` gives an empty string for an absent column, so setting "" on a column never
    // loaded changes nothing and leaves `m_modified` as it was.
    if (m_values.value(column) == text)
        return;
    m_values.insert(column, text);
    m_modified = true;
}

void CompanyEditor::ensureRecord()
{
    // An account set without its company row gets one here, so that what the user typed is
    // kept rather than updating no row at all.
    if (!hasRecord())
        m_compId = m_db.insert(kTable, {{QStringLiteral("CoCnName"), m_values.value(QStringLiteral("CoCnName"))}});
}

void CompanyEditor::reopenPublished()
{
    if (!m_published)
        return;
    // Pending edits in the shared record set are dropped before it is read again, so it shows
    // exactly what the database now holds.
    m_published->cancelUpdates();
    if (m_published->isOpen())
        m_published->refresh();
    else
        m_published->open();
}

bool CompanyEditor::save()
{
    QStringList sets;
    QVariantList values;
    // With 22 fields this builds 22 "column = ?" clauses and 22 values. `m_compId` is appended
    // below as the 23rd value, for the WHERE.
    for (const Field& f : fields()) {
        sets << f.column + QStringLiteral(" = ?");
        values << m_values.value(f.column);
    }
    // If the write fails after `ensureRecord` inserted a row, restoring the old id keeps
    // `m_compId` from naming a row that was never committed.
    const QVariant before = m_compId;
    try {
        db::Transaction transaction(m_db);
        ensureRecord();
        // Appended only after `ensureRecord`, because before that call there may be no id to bind.
        values << m_compId;
        m_db.exec(QStringLiteral("UPDATE DicComp SET ") + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE CompID = ?"),
            values);
        transaction.commit();
    } catch (const db::DbError& e) {
        // Nothing was written; what the user typed stays in the window.
        m_compId = before;
        m_messages.error(QStringLiteral("保存失败：") + e.message());
        return false;
    }
    // The write is done at this point. If re-reading the published record then fails, the error is
    // shown, but `save` still returns true.
    m_modified = false;
    try {
        reopenPublished();
    } catch (const db::DbError& e) {
        m_messages.error(e.message());
    }
    Q_EMIT changed();
    return true;
}

bool CompanyEditor::chooseLogo(Logo logo)
{
    const QString path = m_messages.chooseOpenFile(QStringLiteral("选择Logo图片"), QString(), imageFilter());
    // An empty path means the chooser was cancelled; no message is shown.
    if (path.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_messages.error(QStringLiteral("无法读取文件：") + QFileInfo(path).fileName());
        return false;
    }
    return setLogo(logo, file.readAll());
}

bool CompanyEditor::setLogo(Logo logo, const QByteArray& bytes)
{
    // A file that is no picture would leave every report that prints the logo with a blank.
    if (const QString refused = pictures::refusal(bytes); !refused.isEmpty()) {
        m_messages.information(QStringLiteral("所选文件不能作为图片使用：%1。").arg(refused));
        return false;
    }
    // Bytes that pass `refusal` must still decode to an image; a null result is rejected before
    // anything is written.
    if (pictures::fromData(bytes).isNull()) {
        m_messages.information(QStringLiteral("所选文件不是可以识别的图片。"));
        return false;
    }
    const QVariant before = m_compId;
    try {
        db::Transaction transaction(m_db);
        ensureRecord();
        m_db.exec(QStringLiteral("UPDATE DicComp SET ") + logoColumn(logo) + QStringLiteral(" = ? WHERE CompID = ?"),
            {bytes, m_compId});
        transaction.commit();
    } catch (const db::DbError& e) {
        m_compId = before;
        m_messages.error(QStringLiteral("保存失败：") + e.message());
        return false;
    }
    // The cached logo changes only after the commit, so a refused write leaves `logo()` returning
    // the old bytes.
    m_logos.insert(int(logo), bytes);
    try {
        reopenPublished();
    } catch (const db::DbError& e) {
        m_messages.error(e.message());
    }
    Q_EMIT changed();
    return true;
}

bool CompanyEditor::removeLogo(Logo logo)
{
    if (!m_messages.question(QStringLiteral("删除Logo可能影响引用该Logo的报表，您确定要删除吗？"), QStringLiteral("提示")))
        return false;
    // The question comes first. With no row, the method returns false even after the user agreed.
    if (!hasRecord())
        return false;
    try {
        // A single UPDATE with no transaction and no `ensureRecord`, since with no row there is
        // nothing to clear.
        m_db.exec(
            QStringLiteral("UPDATE DicComp SET ") + logoColumn(logo) + QStringLiteral(" = NULL WHERE CompID = ?"), {m_compId});
    } catch (const db::DbError& e) {
        m_messages.error(QStringLiteral("删除失败：") + e.message());
        return false;
    }
    m_logos.remove(int(logo));
    try {
        reopenPublished();
    } catch (const db::DbError& e) {
        m_messages.error(e.message());
    }
    Q_EMIT changed();
    return true;
}

} // namespace lumeno::masters
