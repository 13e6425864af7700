/*
 * Manages the rate sets (DicCalc rows) and the single row of line captions, formulas and sources
 * (DicFjCaption). The sets follow a browse/edit cycle: they are read-only until New or Edit, and
 * they are applied by save() or, for a delete, at once. The caption row is edited directly and is
 * stored only through confirm() or restoreDefaults(). Both of those go through storeCaptions,
 * which checks rights, trial-evaluates every line formula with Calculator, and then writes a
 * SysLog row for each changed formula and the captions themselves in one transaction.
 */
#include "quotes/buildup/model/RateSets.h"

#include "kernel/db/Query.h"
#include "kernel/session/Messages.h"
#include "kernel/session/Session.h"
#include "quotes/buildup/model/BuildUpCalculator.h"

#include <QDateTime>

namespace lumeno::quotes::buildup {

using namespace lumeno::db;

RateSets::RateSets(Database& db, Messages& messages, AuthorityCheck noAuthority, bool selectionMode, QObject* parent)
    : QObject(parent)
    , m_db(db)
    , m_messages(messages)
    , m_noAuthority(std::move(noAuthority))
    , m_selectionMode(selectionMode)
    , m_sets(std::make_unique<RecordSet>(db))
    , m_captions(std::make_unique<RecordSet>(db))
    , m_current(*m_sets)
{
    m_sets->setBaseTable(QStringLiteral("DicCalc"));
    m_sets->setPacketRecords(0);
    m_captions->setBaseTable(QStringLiteral("DicFjCaption"));
    m_captions->setPacketRecords(0);
    // Unlike the housing catalogue, a move of the current set emits only stateChanged.
    connect(&m_current, &CurrentRecord::moved, this, &RateSets::stateChanged);
}

RateSets::~RateSets() = default;

bool RateSets::denied(const char* code) const
{
    return m_noAuthority && m_noAuthority(QString::fromLatin1(code), true);
}

void RateSets::setSelectionMode(bool on)
{
    m_selectionMode = on;
    Q_EMIT stateChanged();
}

void RateSets::open()
{
    m_sets->close();
    m_sets->setQuery(QStringLiteral("SELECT * FROM DicCalc ORDER BY CID"));
    m_sets->open();
    m_captions->close();
    m_captions->setQuery(QStringLiteral("SELECT * FROM DicFjCaption ORDER BY FjID"));
    m_captions->open();
    // an account set without its row gets one at the first "确定"
    if (m_captions->recordCount() == 0)
        m_captions->appendRecord();
    m_current.setRow(m_sets->recordCount() > 0 ? 0 : -1);
    m_editing = false;
    // Outside edit mode the grid cannot change the sets. setEditing keeps read-only the inverse of
    // m_editing.
    m_sets->setReadOnly(true);
    Q_EMIT captionsChanged();
    Q_EMIT stateChanged();
}

void RateSets::setCurrent(int row)
{
    m_current.setRow(row);
    Q_EMIT stateChanged();
}

void RateSets::setEditing(bool on)
{
    m_editing = on;
    m_sets->setReadOnly(!on);
    Q_EMIT stateChanged();
}

RateSetActions RateSets::actions() const
{
    RateSetActions a;
    // Print and Export are always offered here. Their rights are checked separately by mayPrint()
    // and mayExport().
    a.select = m_selectionMode && current() >= 0;
    a.newSet = a.edit = !m_editing;
    a.remove = m_editing && current() >= 0;
    a.save = m_editing;
    a.print = a.exportSets = true;
    a.gridEditable = m_editing;
    return a;
}

bool RateSets::newSet()
{
    if (m_editing || denied(kNewCode))
        return false;
    setEditing(true);
    QVariantMap values{{QStringLiteral("CName"), QStringLiteral("新费率")}, {QStringLiteral("Tdefault"), false}};
    for (int n = 2; n <= kLines; ++n) {
        values.insert(rateColumn(n), 0.0);
        values.insert(flagColumn(n), false);
    }
    m_current.setRow(m_sets->appendRecord(values));
    Q_EMIT stateChanged();
    return true;
}

bool RateSets::edit()
{
    if (m_editing || denied(kEditCode))
        return false;
    setEditing(true);
    return true;
}

bool RateSets::remove()
{
    if (!m_editing || current() < 0 || denied(kDeleteCode))
        return false;
    MessageRequest warning;
    warning.icon = MessageIcon::Warning;
    warning.title = QStringLiteral("警告");
    warning.text = QString::fromUtf8(kDeleteWarning);
    warning.buttons = int(MessageButton::Ok) | int(MessageButton::Cancel);
    // Cancel is the default button, so confirming the delete takes a deliberate choice of OK.
    warning.defaultButton = MessageButton::Cancel;
    bool removed = false;
    if (m_messages.show(warning) == MessageButton::Ok) {
        const int row = current();
        // The delete is applied at once. Whether it succeeds or fails, the current row is clamped,
        // as in deleting row 2 of 3 giving row 1.
        m_sets->deleteRecord(row);
        try {
            m_sets->applyUpdates();
            removed = true;
        } catch (const DbError& e) {
            m_sets->cancelUpdates();
            m_messages.error(QStringLiteral("删除失败：") + e.message());
        }
        m_current.setRow(std::min(row, m_sets->recordCount() - 1));
    }
    // back to browse either way; what else was typed is applied with it or stays to be saved
    if (!m_sets->hasPendingChanges())
        setEditing(false);
    return removed;
}

bool RateSets::save()
{
    if (!m_editing)
        return false;
    try {
        m_sets->applyUpdates();
    } catch (const DbError& e) {
        // nothing was stored: the typing stays for another try
        m_messages.error(QStringLiteral("保存失败：") + e.message());
        return false;
    }
    setEditing(false);
    return true;
}

bool RateSets::mayPrint()
{
    return !denied(kPrintCode);
}

bool RateSets::mayExport()
{
    return !denied(kExportCode);
}

QVariant RateSets::select()
{
    if (!actions().select)
        return {};
    // An appended set has a null CID until it is saved, which is why it yields nothing here.
    const QVariant cid = m_sets->value(current(), QStringLiteral("CID"));
    if (cid.isNull())
        return {}; // a set not saved yet cannot be chosen
    Q_EMIT selected(cid);
    return cid;
}

bool RateSets::isEditableCaptionColumn(const QString& column)
{
    for (int n = 1; n <= kLines; ++n) {
        if (column.compare(captionColumn(n), Qt::CaseInsensitive) == 0)
            return true;
        if (n != 1 && n != 4
            && (column.compare(formulaColumn(n), Qt::CaseInsensitive) == 0
                || column.compare(sourceColumn(n), Qt::CaseInsensitive) == 0))
            return true;
    }
    return false;
}

QVariant RateSets::captionValue(const QString& column) const
{
    // Returns null when there is no caption row.
    return m_captions->recordCount() > 0 ? m_captions->value(0, column) : QVariant();
}

bool RateSets::setCaptionValue(const QString& column, const QVariant& value)
{
    if (!isEditableCaptionColumn(column) || m_captions->recordCount() == 0)
        return false;
    m_captions->setValue(0, column, value);
    Q_EMIT captionsChanged();
    return true;
}

std::array<QString, kLines + 1> RateSets::storedFormulas()
{
    std::array<QString, kLines + 1> out;
    // Reads the stored row, not the record set's pending values, so the comparison in
    // storeCaptions finds what the user changed. Only the first row by FjID counts, and slot 0
    // stays empty.
    Query q(m_db, QStringLiteral("SELECT * FROM DicFjCaption ORDER BY FjID"));
    q.exec();
    if (q.next())
        for (int n = 1; n <= kLines; ++n)
            out[n] = q.value(formulaColumn(n)).toString();
    q.raw().finish();
    return out;
}

bool RateSets::storeCaptions(const char* success)
{
    if (denied(kFormulaPageCode))
        return false;
    try {
        // Each line whose pending formula differs from the stored one goes into `changed`. These
        // lines decide both the extra right needed and the log rows.
        const std::array<QString, kLines + 1> before = storedFormulas();
        QList<int> changed;
        for (int n = 1; n <= kLines; ++n)
            if (captionValue(formulaColumn(n)).toString() != before[n])
                changed << n;
        // a formula decides the amounts of every quote: the settings right as for the price formulas
        if (!changed.isEmpty() && denied(kSettingsCode))
            return false;
        // every formula must stand as one expression over a row of the build-up
        Calculator calculator(m_db);
        for (int n = 1; n <= kLines; ++n) {
            const QString formula = captionValue(formulaColumn(n)).toString();
            // An empty result means the formula worked. The first failing line stops the whole
            // store before anything is written.
            const QString problem = calculator.tryLineFormula(n, formula);
            if (!problem.isEmpty()) {
                m_messages.error(QStringLiteral("%1的公式“%2”不能计算：%3\n设置没有保存。")
                                     .arg(FormulaError::lineSubject(n), formula.trimmed(), problem));
                return false;
            }
        }
        // The log rows and the caption update are committed together by the commit below.
        Transaction transaction(m_db);
        // each formula changed, with its old and new text, in the same transaction as the change
        // (written first: a log that cannot be written leaves the record set as it was)
        if (m_session) {
            QDateTime now = QDateTime::currentDateTime();
            // Drops the milliseconds from the log time, so 10:15:30.250 is stored as 10:15:30.
            now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
            for (int n : std::as_const(changed))
                m_db.exec(QStringLiteral("INSERT INTO SysLog (LogDate, LogOCode, LogOName, LogODept, LogACode, LogRemark) "
                                         "VALUES (?, ?, ?, ?, ?, ?)"),
                    {now, m_session->CurOperatorCode, m_session->CurOperatorName, m_session->CurOperatorDept,
                        QString::fromLatin1(kSettingsCode),
                        QStringLiteral("附加费用%1公式（%2）：“%3” → “%4”")
                            .arg(FormulaError::lineSubject(n), formulaColumn(n), before[n],
                                captionValue(formulaColumn(n)).toString())});
        }
        // Applied after the log inserts, so a log insert that fails leaves the captions unapplied.
        m_captions->applyUpdates();
        transaction.commit();
    } catch (const DbError& e) {
        m_messages.error(QStringLiteral("保存设置失败：") + e.message());
        return false;
    }
    // Listeners hear of the captions only after a successful commit.
    Q_EMIT captionsChanged();
    m_messages.information(QString::fromUtf8(success));
    return true;
}

bool RateSets::confirm()
{
    return storeCaptions(kSaved);
}

bool RateSets::restoreDefaults()
{
    // With no caption row there is nothing to reset, and nothing is stored.
    if (m_captions->recordCount() == 0)
        return false;
    for (int n = 1; n <= kLines; ++n) {
        m_captions->setValue(0, captionColumn(n), defaultCaption(n));
        if (n != 1 && n != 4) {
            m_captions->setValue(0, formulaColumn(n), defaultFormula(n));
            m_captions->setValue(0, sourceColumn(n), defaultSource(n));
        }
    }
    Q_EMIT captionsChanged();
    // The defaults are stored at once through the same checks. If storing fails, they remain in
    // the caption row unsaved.
    return storeCaptions(kDefaultsSaved);
}

} // namespace lumeno::quotes::buildup
