// No place a template or a grid can reach carries a secret column: every register search, the
// quote and contract searches and locate dialogs, the warning window and every print ID's
// datasets, read on an account set whose operators have passwords and whose records they made.
// A column is caught by its name and by its value (an alias of the hash is caught too).

#include "contracts/model/WarningBoard.h"
#include "kernel/db/Database.h"
#include "kernel/db/RecordSet.h"
#include "kernel/db/Schema.h"
#include "kernel/forms/SearchController.h"
#include "office/model/OfficeRegisters.h"
#include "quotes/search/DocumentFinder.h"
#include "quotes/search/DocumentSearchIds.h"
#include "registers/model/RegisterCatalogue.h"
#include "reports/engine/PrintSources.h"
#include "reports/engine/ReportDataset.h"
#include "tests/support/TestDatabase.h"

#include <QSet>
#include <QTest>

using namespace lumeno;

namespace {

// Stored as every operator's password; any cell whose text contains it counts as a leak, whatever
// the column is called.
const QString kHash = QStringLiteral("5EC2E7AB0C1D9F00BADC0FFEE5EC2E7A");

// Lower-cased names of every column the account schema marks secret; the name check lower-cases
// field names too, so differing case still matches.
QSet<QString> secretColumns()
{
    QSet<QString> names;
    for (const db::Table& t : db::Schema::account().tables())
        for (const db::Column& c : t.columns)
            if (c.secret)
                names.insert(c.name.toLower());
    return names;
}

} // namespace

class TestSecretColumns : public QObject {
    Q_OBJECT

    QStringList m_leaks;

    // Checks the field names against the secret set first, then every cell's text for the marker;
    // findings pile up in m_leaks and fail the test once, at its end.
    void expectNoSecret(const QString& where, const QStringList& fields, int rows, const std::function<QVariant(int, int)>& value)
    {
        // Built once and kept for the life of the process.
        static const QSet<QString> secret = secretColumns();
        for (const QString& f : fields)
            if (secret.contains(f.toLower()))
                m_leaks << where + u": column " + f;
        for (int r = 0; r < rows; ++r)
            for (int f = 0; f < fields.size(); ++f)
                if (value(r, f).toString().contains(kHash))
                    m_leaks << where + u": the hash under " + fields.at(f);
    }
    // An empty result would pass without proving anything, so where rows are required, an empty
    // set is reported as a leak line.
    void expectNoSecret(const QString& where, db::RecordSet& rows, bool mustHaveRows)
    {
        if (mustHaveRows && rows.recordCount() == 0)
            m_leaks << where + u": found nothing, so proves nothing";
        expectNoSecret(
            where, rows.fieldNames(), rows.recordCount(), [&rows](int r, int f) { return rows.value(r, rows.fieldName(f)); });
    }

private Q_SLOTS:
    // Without any secret column the name check could never fire.
    void initTestCase() { QVERIFY(!secretColumns().isEmpty()); }

    void nothingPublishedCarriesASecret()
    {
        test::TestDatabase t;
        db::Database& db = t.db();
        db.insert(QStringLiteral("DicOperator"),
            {{"OperatorCode", "9001"}, {"OperatorName", "Maker"}, {"OperatorType", "操作员"}, {"OperatorPassWord", kHash},
                {"OperatorDept", "销售部"}});
        // Sets the marker on every operator row, including any the test database already held, not
        // just the one inserted above.
        db.exec(QStringLiteral("UPDATE DicOperator SET OperatorPassWord = ?"), {kHash});
        Session session;
        session.CurOperatorName = QStringLiteral("Maker");
        session.CurOperatorCode = QStringLiteral("9001");
        session.CurOperatorDept = QStringLiteral("销售部");
        session.YeWuDate = QDateTime(QDate(2026, 12, 12), QTime(9, 30));
        const QDate day(2026, 12, 1);
        // Answers false to every call.
        auto allowed = [](const QString&, bool) { return false; };
        m_leaks.clear();

        const QList<const forms::RegisterDescriptor*> registers = {&registers::privateCarRegister(), &registers::chequeRegister(),
            &registers::payAndRecRegister(), &registers::writeOffsBillRegister(), &registers::signInvoiceRegister(),
            &office::sendRegister(), &office::leaveRegister(), &office::travelRegister(), &office::contactLetterRegister(),
            &office::stockListRegister(), &office::sampleRegister(), &office::cardRegister(), &office::labelRegister()};
        // Each register with a search gets one row made by "Maker" on `day`, so its search has
        // something to return.
        for (const forms::RegisterDescriptor* d : registers) {
            if (d->searchCriteria.isEmpty())
                continue; // a list without a search form (the cards and labels)
            QVariantMap row;
            // A code built from the table name, e.g. "S-" followed by the table name, keeps each
            // register's row apart.
            row.insert(d->codeColumn(), QString(QStringLiteral("S-") + d->table));
            row.insert(d->makerColumn(), QStringLiteral("Maker"));
            row.insert(d->dateColumn(), day);
            // only the columns the table has (a register may number its records otherwise)
            const db::Table* table = db::Schema::account().table(d->table);
            QVERIFY(table);
            // erase returns the next iterator; keys the table has no column for are dropped so the
            // insert names only real columns.
            for (auto it = row.begin(); it != row.end();)
                it = table->column(it.key()) ? std::next(it) : row.erase(it);
            db.insert(d->table, row);
            forms::SearchController search(*d, db, session, allowed);
            search.setDateRange(0, {}, {});
            QVERIFY(search.find());
            // true: each register search must find its row.
            expectNoSecret(QStringLiteral("search ") + d->table, search.results(), true);
        }

        // One TQuo row per document flag, so both the search and the locate of each document kind
        // return it.
        for (const quotes::DocumentSearchIds& ids : {quotes::quoteSearchIds(), quotes::contractSearchIds()}) {
            QVariantMap row;
            row.insert(QStringLiteral("QuoACode"), QString(QStringLiteral("Q-") + ids.flag));
            row.insert(QStringLiteral("QuoFlag"), ids.flag);
            row.insert(QStringLiteral("QuoMaker"), QStringLiteral("Maker"));
            row.insert(QStringLiteral("QuoDate"), day);
            db.insert(QStringLiteral("TQuo"), row);
            quotes::DocumentSearch search(ids, db, session, allowed);
            search.find();
            expectNoSecret(ids.caption + QStringLiteral(" search"), search.results(), true);
            quotes::DocumentLocate locate(ids, db, session, allowed);
            locate.find();
            expectNoSecret(ids.caption + QStringLiteral(" locate"), locate.results(), true);
        }

        contracts::WarningBoard warnings(db, session, allowed);
        warnings.openQueue();
        // false: the warning queue and the warning search may come back empty on this data, so no
        // rows are required.
        expectNoSecret(QStringLiteral("warning queue"), warnings.queue(), false);
        warnings.search({});
        expectNoSecret(QStringLiteral("warning search"), warnings.found(), false);

        // Every print ID is opened with empty parameters as "Maker", and each named dataset it
        // offers is checked by field names and cell values.
        for (int id : reports::printIds()) {
            reports::PrintData data(db, id, {}, QStringLiteral("Maker"));
            for (const QString& name : data.sources().names()) {
                const std::shared_ptr<reports::ReportDataset> set = data.sources().find(name);
                expectNoSecret(QStringLiteral("print %1 %2").arg(id).arg(name), set->fieldNames(), set->rowCount(),
                    [&set](int r, int f) { return set->value(r, f); });
            }
        }

        // A leak reached by several paths is listed once.
        m_leaks.removeDuplicates();
        for (const QString& line : std::as_const(m_leaks))
            qWarning("%s", qPrintable(line));
        QVERIFY2(m_leaks.isEmpty(), "secret columns reachable from a template or a grid (listed above)");
    }
};

QTEST_GUILESS_MAIN(TestSecretColumns)
#include "tst_secret_columns.moc"
