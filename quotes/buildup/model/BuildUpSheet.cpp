/*
 * Shows and edits the single TPlusCharge row of one quote item through a one-record RecordSet,
 * with m_editing and m_documentEditing deciding what actions() allows. Typed values stay in the
 * record set until save applies them, recalculate writes them inside one transaction with the new
 * amounts, or cancel drops them. Explanations and what-ifs are Evaluations from Calculator::whatIf
 * over the shown values, and a kept what-if copies its inputs and amounts into the edited row. The
 * four signals tell a view which part to redraw.
 */
#include "quotes/buildup/model/BuildUpSheet.h"

#include "kernel/db/Query.h"
#include "kernel/session/Messages.h"

namespace lumeno::quotes::buildup {

using namespace lumeno::db;

BuildUpSheet::BuildUpSheet(Database& db, Session& session, Messages& messages, AuthorityCheck noAuthority, QObject* parent)
    : QObject(parent)
    , m_db(db)
    , m_session(session)
    , m_messages(messages)
    , m_noAuthority(std::move(noAuthority))
    , m_row(std::make_unique<RecordSet>(db))
{
    m_row->setBaseTable(QStringLiteral("TPlusCharge"));
    m_row->setPacketRecords(0);
    readCaptions();
}

BuildUpSheet::~BuildUpSheet() = default;

bool BuildUpSheet::denied(const char* code) const
{
    // Without a check nothing is refused. The check is asked as a logged one, so a refusal has
    // already shown its message.
    return m_noAuthority && m_noAuthority(QString::fromLatin1(code), true);
}

Calculator& BuildUpSheet::calculator()
{
    // The calculator is built only when a recalculation, explanation or what-if first needs it.
    if (!m_calculator)
        m_calculator = std::make_unique<Calculator>(m_db);
    return *m_calculator;
}

void BuildUpSheet::readCaptions()
{
    // Cleared first, so a failed read leaves empty captions rather than those of an earlier read.
    m_captions = {};
    try {
        Query q(m_db, QStringLiteral("SELECT * FROM DicFjCaption ORDER BY FjID"));
        q.exec();
        // Only the first DicFjCaption row by FjID is used. Index 0 of the arrays stays empty
        // because lines run 1..11.
        if (q.next()) {
            for (int n = 1; n <= kLines; ++n) {
                m_captions.caption[n] = q.value(captionColumn(n)).toString();
                m_captions.source[n] = q.value(sourceColumn(n)).toString();
            }
        }
    } catch (const DbError& e) {
        m_messages.error(QStringLiteral("读取附加费用名称失败：") + e.message());
    }
}

void BuildUpSheet::setItem(const QString& quoteCode, const QVariant& itemId, bool documentEditing)
{
    const bool same = quoteCode == m_quoteCode && itemId == m_itemId;
    m_documentEditing = documentEditing;
    // When the same item is set again while it is edited, only the document flag is taken. When it
    // is not being edited, the row is read again.
    if (same && m_editing) { // the same item again: what is typed stays
        Q_EMIT stateChanged();
        return;
    }
    m_quoteCode = quoteCode;
    // A null or empty id becomes an invalid QVariant, so an unsaved item has no row and no stored
    // actions.
    m_itemId = itemId.isNull() || itemId.toString().isEmpty() ? QVariant() : itemId;
    m_editing = false;
    m_explanation = {};
    m_whatIf = {};
    m_whatIfChanges.clear();
    readRow();
    Q_EMIT explanationChanged();
    Q_EMIT whatIfChanged();
    Q_EMIT stateChanged();
}

void BuildUpSheet::setDocumentEditing(bool on)
{
    if (m_documentEditing == on)
        return;
    m_documentEditing = on;
    if (on && m_editing) // the quote's own edit takes over: the row's typing is dropped
        cancel();
    Q_EMIT stateChanged();
}

void BuildUpSheet::readRow()
{
    m_row->close();
    // For an invalid item the record set stays closed and hasRow() is false.
    if (m_itemId.isValid()) {
        m_row->setQuery(QStringLiteral("SELECT * FROM TPlusCharge WHERE ItemID = ? ORDER BY PcID"), {m_itemId});
        try {
            m_row->open();
        } catch (const DbError& e) {
            m_messages.error(QStringLiteral("读取附加费用失败：") + e.message());
        }
    }
    Q_EMIT rowChanged();
}

bool BuildUpSheet::hasRow() const
{
    return m_row->isOpen() && m_row->recordCount() > 0;
}

void BuildUpSheet::setEditing(bool on)
{
    m_editing = on;
    Q_EMIT stateChanged();
}

BuildUpActions BuildUpSheet::actions() const
{
    BuildUpActions a;
    // Example: for a saved item, with the quote not being edited and the sheet not editing, only
    // newRow, edit, itemPrice and (with a row) whatIf are true.
    const bool stored = m_itemId.isValid() && !m_documentEditing;
    a.newRow = a.edit = stored && !m_editing;
    a.remove = a.save = a.cancel = a.rates = a.recalculate = m_editing;
    a.remove = a.remove && hasRow();
    a.housing = m_editing && hasRow();
    a.editorsEditable = m_editing && hasRow();
    // the item's price is the item row's, not the build-up row's: worked out whatever the sheet's state
    a.itemPrice = stored;
    // A what-if needs no edit state, only a row and the quote not being edited.
    a.whatIf = hasRow() && !m_documentEditing;
    return a;
}

QVariant BuildUpSheet::value(const QString& column) const
{
    return hasRow() ? m_row->value(0, column) : QVariant();
}

bool BuildUpSheet::isEditableColumn(const QString& column)
{
    if (column.compare(u"KeTi", Qt::CaseInsensitive) == 0)
        return true;
    for (int n = 1; n <= kLines; ++n) {
        if (column.compare(amountColumn(n), Qt::CaseInsensitive) == 0
            || column.compare(QStringLiteral("Remark%1").arg(n, 2, 10, QChar(u'0')), Qt::CaseInsensitive) == 0)
            return true;
    }
    for (int n : kShownRates)
        if (column.compare(rateColumn(n), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool BuildUpSheet::setValue(const QString& column, const QVariant& value)
{
    if (!m_editing || !hasRow() || !isEditableColumn(column))
        return false;
    m_row->setValue(0, column, value);
    Q_EMIT rowChanged();
    return true;
}

bool BuildUpSheet::newRow()
{
    // newRow is allowed only outside the edit state, for a saved item.
    if (!actions().newRow || denied(kNewCode))
        return false;
    try {
        Transaction transaction(m_db);
        // one row per item: an item that has its row keeps it (and its amounts)
        QVariant pcId = m_db.scalar(QStringLiteral("SELECT PcID FROM TPlusCharge WHERE ItemID = ? ORDER BY PcID"), {m_itemId});
        if (!pcId.isValid()) {
            QVariantMap row{{QStringLiteral("ItemID"), m_itemId}, {QStringLiteral("QuosACode"), m_quoteCode}};
            for (int n = 1; n <= kLines; ++n)
                row.insert(amountColumn(n), 0.0);
            pcId = m_db.insert(QStringLiteral("TPlusCharge"), row);
        }
        // the default rate set's rates and flags; without one, rates 0 and no line computed
        Query set(m_db, QStringLiteral("SELECT * FROM DicCalc WHERE Tdefault = ? ORDER BY CID"));
        set.bind(true).exec();
        const bool found = set.next();
        QStringList sets;
        QVariantList values;
        for (int n = 2; n <= kLines; ++n) {
            sets << rateColumn(n) + QStringLiteral(" = ?") << flagColumn(n) + QStringLiteral(" = ?");
            const QVariant rate = found ? set.value(rateColumn(n)) : QVariant();
            const QVariant flag = found ? set.value(flagColumn(n)) : QVariant();
            // A null rate becomes 0.0 and a null flag becomes false. Without a default set,
            // PP2..PP11 are therefore 0 and every IsCalc is false.
            values << (rate.isNull() ? 0.0 : rate.toDouble()) << (!flag.isNull() && flag.toBool());
        }
        // The select's result is released before the UPDATE runs on the same database.
        set.raw().finish();
        values << pcId;
        m_db.exec(QStringLiteral("UPDATE TPlusCharge SET ") + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE PcID = ?"),
            values);
        transaction.commit();
    } catch (const DbError& e) {
        m_messages.error(QStringLiteral("新建附加费用失败：") + e.message());
        return false;
    }
    // The row is read again to show what was stored, and the sheet goes straight into editing.
    readRow();
    m_explanation = {};
    Q_EMIT explanationChanged();
    setEditing(true);
    return true;
}

bool BuildUpSheet::edit()
{
    if (!actions().edit || denied(kEditCode))
        return false;
    if (!hasRow())
        return newRow(); // with its own check
    setEditing(true);
    return true;
}

bool BuildUpSheet::remove()
{
    if (!actions().remove || denied(kDeleteCode))
        return false;
    if (!m_messages.question(QString::fromUtf8(kDeleteQuestion)))
        return false;
    try {
        // Pending typed values are dropped first, so only the delete is applied.
        m_row->cancelUpdates();
        m_row->deleteRecord(0);
        m_row->applyUpdates();
    } catch (const DbError& e) {
        // After a failed delete the pending delete is dropped and the row is read again, so the
        // sheet shows the table as it is.
        m_row->cancelUpdates();
        m_messages.error(QStringLiteral("删除失败：") + e.message());
        readRow();
        return false;
    }
    // the sheet keeps its state: Save or Cancel ends it
    m_explanation = {};
    m_whatIf = {};
    m_whatIfChanges.clear();
    readRow();
    Q_EMIT explanationChanged();
    Q_EMIT whatIfChanged();
    Q_EMIT stateChanged();
    return true;
}

bool BuildUpSheet::save()
{
    if (!m_editing)
        return false;
    try {
        m_row->applyUpdates();
    } catch (const ApplyError& e) {
        m_messages.error(QStringLiteral("保存失败：")
            + (e.isStale() ? QString::fromUtf8(RecordSet::kStaleMessage) + QStringLiteral("（所做的修改仍在编辑中）")
                           : e.message()));
        return false;
    } catch (const DbError& e) {
        m_messages.error(QStringLiteral("保存失败：") + e.message());
        return false;
    }
    readRow();
    setEditing(false);
    return true;
}

void BuildUpSheet::cancel()
{
    if (!m_editing)
        return;
    m_row->cancelUpdates();
    dropWhatIf();
    readRow();
    setEditing(false);
}

bool BuildUpSheet::mayChooseRates()
{
    // Choosing rates needs the edit state, a row and the authority.
    return actions().rates && hasRow() && !denied(kRatesCode);
}

bool BuildUpSheet::applyRateSet(const QVariant& cid)
{
    // a choice changes the row only while it is edited, and is stored only by Save
    if (!m_editing || !hasRow())
        return false;
    try {
        Query set(m_db, QStringLiteral("SELECT * FROM DicCalc WHERE CID = ?"));
        set.bind(cid).exec();
        if (!set.next()) {
            m_messages.information(QStringLiteral("所选的费率已不存在。"));
            return false;
        }
        for (int n : kShownRates) {
            const QVariant rate = set.value(rateColumn(n));
            m_row->setValue(0, rateColumn(n), rate.isNull() ? 0.0 : rate.toDouble());
        }
        for (int n = 2; n <= kLines; ++n) {
            const QVariant flag = set.value(flagColumn(n));
            m_row->setValue(0, flagColumn(n), !flag.isNull() && flag.toBool());
        }
    } catch (const DbError& e) {
        m_messages.error(QStringLiteral("读取费率失败：") + e.message());
        return false;
    }
    Q_EMIT rowChanged();
    return true;
}

bool BuildUpSheet::applyHousing(const QString& text, const QVariant& price)
{
    if (!m_editing || !hasRow())
        return false;
    m_row->setValue(0, QStringLiteral("KeTi"), text);
    const bool empty = price.isNull() || price.toString().trimmed().isEmpty();
    m_row->setValue(0, amountColumn(4), empty ? QVariant() : QVariant(price.toDouble()));
    Q_EMIT rowChanged();
    return true;
}

bool BuildUpSheet::recalculate()
{
    if (!actions().recalculate || !hasRow() || denied(kRecalculateCode))
        return false;
    const QVariant pcId = m_row->value(0, QStringLiteral("PcID"));
    Evaluation e;
    try {
        // the typing and the amounts: every line or none
        Transaction transaction(m_db);
        // The typed values are written inside the transaction so the calculator reads them. They
        // are marked as written only after the commit, so a failure leaves them pending.
        m_row->writeUpdates();
        e = calculator().recalculate(pcId);
        transaction.commit();
        m_row->acceptWritten();
    } catch (const DbError& err) {
        m_messages.error(QStringLiteral("汇算失败，所有金额保持不变。") + err.message());
        return false;
    }
    // The recalculation's own evaluation becomes the explanation. Any what-if is dropped because
    // the row it was based on has changed.
    m_explanation = e;
    m_whatIf = {};
    m_whatIfChanges.clear();
    readRow();
    Q_EMIT explanationChanged();
    Q_EMIT whatIfChanged();
    Q_EMIT stateChanged();
    return true;
}

bool BuildUpSheet::recalculateItemPrice()
{
    if (!actions().itemPrice) {
        m_messages.information(QString::fromUtf8(m_documentEditing ? kItemPriceWhileEditing : kItemPriceNotSaved));
        return false;
    }
    if (denied(kItemPriceCode))
        return false;
    double price = 0;
    try {
        // The qualified name calls the free function rather than this member of the same name.
        price = buildup::recalculateItemPrice(m_db, m_quoteCode, m_itemId);
    } catch (const DbError& e) {
        m_messages.error(QStringLiteral("汇算项目单价失败：") + e.message());
        return false;
    }
    Q_EMIT itemPriceChanged(price);
    return true;
}

QVariantMap BuildUpSheet::shownValues() const
{
    QVariantMap values;
    for (int n = 1; n <= kLines; ++n) {
        values.insert(amountColumn(n), value(amountColumn(n)));
        if (n >= 2) {
            values.insert(rateColumn(n), value(rateColumn(n)));
            values.insert(flagColumn(n), value(flagColumn(n)));
        }
    }
    return values;
}

bool BuildUpSheet::explain()
{
    if (!hasRow())
        return false;
    try {
        // The shown values include unsaved typing, so the explanation matches what the sheet
        // displays.
        m_explanation = calculator().whatIf(m_row->value(0, QStringLiteral("PcID")), shownValues());
    } catch (const DbError& e) {
        m_explanation = {};
        Q_EMIT explanationChanged();
        m_messages.error(QStringLiteral("无法说明计算过程：") + e.message());
        return false;
    }
    Q_EMIT explanationChanged();
    return true;
}

bool BuildUpSheet::whatIf(const QVariantMap& changes)
{
    if (!actions().whatIf)
        return false;
    QVariantMap values = shownValues();
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        // The first key that is not a value column refuses the whole request before anything is
        // evaluated.
        if (!Calculator::isValueColumn(it.key())) {
            m_messages.information(QStringLiteral("“%1”不能试算。").arg(it.key()));
            return false;
        }
        values.insert(it.key(), it.value());
    }
    try {
        m_whatIf = calculator().whatIf(m_row->value(0, QStringLiteral("PcID")), values);
    } catch (const DbError& e) {
        m_whatIf = {};
        Q_EMIT whatIfChanged();
        m_messages.error(QStringLiteral("试算失败：") + e.message());
        return false;
    }
    // The changes are kept only after a successful evaluation, so keepWhatIf copies exactly what
    // was worked out.
    m_whatIfChanges = changes;
    Q_EMIT whatIfChanged();
    return true;
}

bool BuildUpSheet::keepWhatIf()
{
    if (!hasWhatIf())
        return false;
    // Outside the edit state the what-if enters it through edit(). When edit() is refused, nothing
    // is copied.
    if (!m_editing && !edit())
        return false;
    // the inputs and the amounts they give go into the edited row; Save stores them
    for (auto it = m_whatIfChanges.cbegin(); it != m_whatIfChanges.cend(); ++it)
        m_row->setValue(0, it.key(), it.value());
    for (int n = 1; n <= kLines; ++n)
        m_row->setValue(0, amountColumn(n), m_whatIf.row.amount[n]);
    m_explanation = m_whatIf;
    m_whatIf = {};
    m_whatIfChanges.clear();
    Q_EMIT rowChanged();
    Q_EMIT explanationChanged();
    Q_EMIT whatIfChanged();
    return true;
}

void BuildUpSheet::dropWhatIf()
{
    // Nothing to drop means no signal is sent.
    if (!hasWhatIf() && m_whatIfChanges.isEmpty())
        return;
    m_whatIf = {};
    m_whatIfChanges.clear();
    Q_EMIT whatIfChanged();
}

} // namespace lumeno::quotes::buildup
