// Every "contains" criterion the program offers runs over a column the schema flags as
// searched, so that it is served by the text index on both engines instead of reading every row.

#include "contracts/model/WarningBoard.h"
#include "kernel/db/Schema.h"
#include "masters/model/MasterLists.h"
#include "office/model/OfficeRegisters.h"
#include "quotes/search/DocumentSearchIds.h"
#include "registers/model/RegisterCatalogue.h"

#include <QTest>

using namespace lumeno;
using forms::CriterionMatch;
using forms::EditorSpec;

// Gathers every unflagged column in m_unflagged rather than stopping at the first, so one run
// lists them all before the single verdict.
class TestSearchedColumns : public QObject {
    Q_OBJECT

    QStringList m_unflagged;

    // A missing table, a missing column or a column without the `searched` flag all count as
    // unflagged; `where` only names the caller in the warning.
    void expectSearched(const QString& where, const QString& table, const QString& column)
    {
        const db::Table* t = db::Schema::account().table(table);
        const db::Column* c = t ? t->column(column) : nullptr;
        if (!c || !c->searched)
            m_unflagged << where + u": " + table + u'.' + column;
    }

private Q_SLOTS:
    void everyContainsCriterionIsIndexed()
    {
        m_unflagged.clear();
        // Only a register's criteria that match by Contains are checked; the caption falls back to
        // the table name when the register has no search caption.
        const QList<const forms::RegisterDescriptor*> registers = {&registers::privateCarRegister(), &registers::chequeRegister(),
            &registers::payAndRecRegister(), &registers::writeOffsBillRegister(), &registers::signInvoiceRegister(),
            &office::sendRegister(), &office::leaveRegister(), &office::travelRegister(), &office::contactLetterRegister(),
            &office::stockListRegister(), &office::sampleRegister(), &office::cardRegister(), &office::labelRegister()};
        for (const forms::RegisterDescriptor* d : registers)
            for (const QString& c : d->searchCriteria)
                if (d->match(c) == CriterionMatch::Contains)
                    expectSearched(d->searchCaption.isEmpty() ? d->table : d->searchCaption, d->table, c);

        // Every find column of these lists is checked, whatever its match kind.
        for (const forms::ListDescriptor& d : {masters::clientList(), masters::supplierList(), masters::goodsList()})
            for (const QString& c : d.findColumns)
                expectSearched(QStringLiteral("list"), d.table, c);
        // the partner chooser, the goods picker and the partner boxes
        for (const char* c : {"ClientName", "ClientLegal", "ClientContact"})
            expectSearched(QStringLiteral("partners"), QStringLiteral("TClient"), QLatin1String(c));
        for (const char* c : {"GoodsName", "GoodsSpec", "GoodsModel"})
            expectSearched(QStringLiteral("goods picker"), QStringLiteral("TGoods"), QLatin1String(c));

        // Each expression is split at its first dot: the part before is the table and the rest is
        // the column, so "T.C" checks column C of table T.
        for (const quotes::DocumentSearchIds& ids : {quotes::quoteSearchIds(), quotes::contractSearchIds()})
            for (const quotes::SearchCriterion& c : ids.criteria)
                expectSearched(ids.caption, c.expression.section(u'.', 0, 0), c.expression.section(u'.', 1));

        for (const QString& c : contracts::WarningBoard::textColumns())
            expectSearched(QStringLiteral("warnings"), QStringLiteral("TPactWarning"), c);

        // The same column can be reached from several places; each is reported once.
        m_unflagged.removeDuplicates();
        for (const QString& line : std::as_const(m_unflagged))
            qWarning("not flagged `search`: %s", qPrintable(line));
        QVERIFY2(m_unflagged.isEmpty(), "criteria over columns without a text index (listed above)");
    }
};

QTEST_GUILESS_MAIN(TestSearchedColumns)
#include "tst_searched_columns.moc"
