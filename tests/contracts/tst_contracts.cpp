// Contracts without a screen, on the engine the test runs on: the contract editor (the document
// controller under the contract's kind) keeps typed contacts, lists the 20 most recent
// contracts and deletes a contract with everything under it; payments and warnings hang only
// under a stored contract, check the editor's rights, store audits at once and keep refused
// edits; the warning queue lists exactly the warnings due for the operator; copies between
// quotes and contracts keep every line; the contract search keeps to what the operator may see.

#include "contracts/model/ContractSheet.h"
#include "contracts/model/WarningBoard.h"
#include "kernel/db/Schema.h"
#include "kernel/grid/GridConfig.h"
#include "quotes/model/DocumentController.h"
#include "quotes/search/DocumentFinder.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestDatabase.h"

#include <QSet>
#include <QTest>

using namespace lumeno;
using namespace lumeno::contracts;
using namespace lumeno::quotes;
using lumeno::test::ScriptedMessages;
using lumeno::test::TestDatabase;

namespace {

// Fixed business date; the numbers drawn for documents carry it, as in HT-20261212-.
const QDate kToday(2026, 12, 12);

struct Operator {
    // The check lambda captures this, so an Operator must stay where it was built and never be
    // copied or moved. It returns true for a refused code and logs only when asked. Tests change
    // m_refused directly to refuse or grant afterwards.
    Operator(const QString& name, const QString& dept, QSet<QString> refused) : m_refused(std::move(refused))
    {
        session.CurOperatorName = name;
        session.CurOperatorDept = dept;
        session.YeWuDate = QDateTime(kToday, QTime(9, 0));
        check = [this](const QString& code, bool logged) {
            if (logged)
                logged_ << code;
            return m_refused.contains(code);
        };
    }
    Session session;
    ScriptedMessages messages;
    QStringList logged_;
    QSet<QString> m_refused;
    std::function<bool(const QString&, bool)> check;
};

// The contract editor with its two sheets, as the editor page hosts them.
struct ContractEditor : Operator {
    explicit ContractEditor(db::Database& db, const QString& name = QStringLiteral("Admin"),
        const QString& dept = QStringLiteral("总经理室"), QSet<QString> refused = {})
        : Operator(name, dept, std::move(refused))
    {
        // The line formula comes from the grid settings of the contract's component grid.
        c = std::make_unique<DocumentController>(DocumentKind::contract(), db, session, messages, check);
        c->setLineFormula(grid::GetGridFormula(db, DocumentKind::contract().componentGridId));
        payments = std::make_unique<ContractSheet>(SheetKind::payments(), db, session, messages, check);
        warnings = std::make_unique<ContractSheet>(SheetKind::warnings(), db, session, messages, check);
        // Both sheets are attached before open() so they follow the contract the controller makes
        // current.
        attachToDocument({payments.get(), warnings.get()}, *c);
        c->open();
    }
    // A new contract for 甲公司 with items of the given prices, saved.
    QString newContract(const QList<double>& prices = {1})
    {
        // An empty code means that either the new document was refused or the save failed; each
        // price becomes one line of quantity 1.
        if (!c->newDocument())
            return {};
        c->setValue(QStringLiteral("ClientName"), QStringLiteral("甲公司"));
        c->setValue(QStringLiteral("QuoType"), QStringLiteral("工程"));
        for (double p : prices) {
            const int row = c->addRow();
            c->items().setValue(row, QStringLiteral("QuosPrice"), p);
            c->items().setValue(row, QStringLiteral("QuosNumber"), 1);
        }
        return c->save() ? c->code() : QString();
    }
    std::unique_ptr<DocumentController> c;
    std::unique_ptr<ContractSheet> payments;
    std::unique_ptr<ContractSheet> warnings;
};

struct Fixture {
    TestDatabase t;
    Fixture()
    {
        // C1 is the client behind every contract made by contract(), with its fax; C2 lets a test
        // switch partner and watch the fax follow.
        t.db().insert(QStringLiteral("TClient"),
            {{"ClientFlag", "客户"}, {"ClientCode", "C1"}, {"ClientName", "甲公司"}, {"ClientFax", "010-66668888"},
                {"ClientSalesman", "Admin"}});
        t.db().insert(QStringLiteral("TClient"),
            {{"ClientFlag", "客户"}, {"ClientCode", "C2"}, {"ClientName", "乙公司"}, {"ClientFax", "021-5555"}});
        // Three operators in two departments, used by the visibility rules; Admin is not one of
        // them.
        for (const auto& [code, name, dept] :
            {std::tuple{"0101", "李四", "销售部"}, std::tuple{"0102", "王五", "销售部"}, std::tuple{"0103", "赵六", "财务部"}})
            t.db().insert(QStringLiteral("DicOperator"),
                {{"OperatorCode", QString::fromUtf8(code)}, {"OperatorName", QString::fromUtf8(name)},
                    {"OperatorType", QStringLiteral("操作员")}, {"OperatorDept", QString::fromUtf8(dept)}});
    }
    int count(const QString& sql, const QVariantList& values = {}) { return t.db().scalar(sql, values).toInt(); }
    void contract(const QString& code, const QString& maker, const QDate& date = kToday)
    {
        // Inserted directly, bypassing the controller: a contract header with no lines for client
        // C1.
        t.db().insert(QStringLiteral("TQuo"),
            {{"QuoFlag", QStringLiteral("合同")}, {"QuoACode", code}, {"QuoMaker", maker}, {"QuoDate", date},
                {"QuoType", QStringLiteral("工程")}, {"BillClientCode", "C1"}});
    }
};

QStringList column(db::RecordSet& rs, const QString& field)
{
    // Every row is fetched first so the list holds all rows of the set.
    rs.fetchAll();
    QStringList out;
    for (int r = 0; r < rs.recordCount(); ++r)
        out << rs.value(r, field).toString();
    return out;
}

} // namespace

class TestContracts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Typed contacts are stored with the header on insert and update; the fax is the partner's.
    void contactsAreKept()
    {
        Fixture f;
        ContractEditor e(f.t.db());
        QVERIFY(e.c->newDocument());
        QCOMPARE(e.c->value("QuoFlag").toString(), QStringLiteral("合同"));
        // The number carries the business date from the session, not today's clock.
        QVERIFY(e.c->code().startsWith(QStringLiteral("HT-20261212-")));
        e.c->setValue(QStringLiteral("ClientName"), QStringLiteral("甲公司"));
        e.c->setValue(QStringLiteral("QuoType"), QStringLiteral("工程"));
        e.c->setValue(QStringLiteral("QuoClientContact"), QStringLiteral("张经理"));
        e.c->setValue(QStringLiteral("QuoClientContactMP"), QStringLiteral("13800000000"));
        e.c->setValue(QStringLiteral("QuoClientTel"), QStringLiteral("010-66660000"));
        QCOMPARE(e.c->value("ClientFax").toString(), QStringLiteral("010-66668888"));
        // The fax is read-only and belongs to the partner; the typed value is ignored and the
        // partner's fax stays.
        QVERIFY(e.c->isReadOnly(QStringLiteral("ClientFax")));
        e.c->setValue(QStringLiteral("ClientFax"), QStringLiteral("typed"));
        QCOMPARE(e.c->value("ClientFax").toString(), QStringLiteral("010-66668888"));
        QVERIFY(e.c->save());
        const QString code = e.c->code();
        auto stored = [&](const char* column) {
            return f.t.db()
                .scalar(QStringLiteral("SELECT %1 FROM TQuo WHERE QuoACode = ?").arg(QLatin1String(column)), {code})
                .toString();
        };
        QCOMPARE(stored("QuoClientContact"), QStringLiteral("张经理"));
        QCOMPARE(stored("QuoClientContactMP"), QStringLiteral("13800000000"));
        QCOMPARE(stored("QuoClientTel"), QStringLiteral("010-66660000"));

        // changed on a stored contract, with another partner whose fax follows
        QVERIFY(e.c->edit());
        e.c->setValue(QStringLiteral("QuoClientContact"), QStringLiteral("李主任"));
        // Changing the partner name also changes the fax and, once saved, BillClientCode to C2.
        e.c->setValue(QStringLiteral("ClientName"), QStringLiteral("乙公司"));
        QCOMPARE(e.c->value("ClientFax").toString(), QStringLiteral("021-5555"));
        QVERIFY(e.c->save());
        QCOMPARE(stored("QuoClientContact"), QStringLiteral("李主任"));
        QCOMPARE(stored("BillClientCode"), QStringLiteral("C2"));
        // A second editor reads the contract back from the database, proving the values were
        // stored.
        ContractEditor reread(f.t.db());
        QCOMPARE(reread.c->value("QuoClientContact").toString(), QStringLiteral("李主任"));
        QCOMPARE(reread.c->value("ClientFax").toString(), QStringLiteral("021-5555"));
    }

    // The list holds the 20 most recent contracts; an older one is reached by number.
    void listHoldsTheTwentyMostRecent()
    {
        Fixture f;
        // Contract i is dated i days before kToday and numbered with two zero-padded digits, so i
        // = 5 gives HT-05 and HT-00 is the newest.
        for (int i = 0; i < 23; ++i)
            f.contract(QStringLiteral("HT-%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Admin"), kToday.addDays(-i));
        // Dated after every contract, this quote would head the list if the flag were not
        // filtered.
        f.t.db().insert(QStringLiteral("TQuo"), {{"QuoFlag", "报价单"}, {"QuoACode", "BJ-1"}, {"QuoDate", kToday.addDays(1)}});
        ContractEditor e(f.t.db());
        QStringList codes = column(e.c->headers(), "QuoACode");
        QCOMPARE(codes.size(), 20);
        QCOMPARE(codes.first(), QStringLiteral("HT-00"));
        // Newest first: HT-00 (today) down to HT-19; the three oldest, HT-20..HT-22, are left out.
        QCOMPARE(codes.last(), QStringLiteral("HT-19"));
        // locate only searches the loaded list, which does not hold HT-22; showOnly loads that
        // contract alone.
        QVERIFY(!e.c->locate(QStringLiteral("HT-22")));
        QVERIFY(e.c->showOnly(QStringLiteral("HT-22")));
        QCOMPARE(column(e.c->headers(), "QuoACode"), QStringList{"HT-22"});
        QVERIFY(!e.c->showOnly(QStringLiteral("BJ-1"))); // a quote is not shown as a contract

        // an operator without the right to see all lists his own
        f.contract(QStringLiteral("HT-LS"), QStringLiteral("李四"));
        ContractEditor own(f.t.db(), QStringLiteral("李四"), QStringLiteral("销售部"), {QStringLiteral("Y02Y02A4B05")});
        // With B05 refused, 李四 keeps his department's contracts. The 23 contracts were made by
        // Admin, who has no DicOperator row and so no department, which leaves only HT-LS.
        QCOMPARE(column(own.c->headers(), "QuoACode"), QStringList{"HT-LS"});
    }

    // Deleting a contract removes its lines, payments and warnings together, nothing else.
    void deleteRemovesEverythingUnderTheContract()
    {
        Fixture f;
        ContractEditor e(f.t.db());
        const QString other = e.newContract({5});
        QVERIFY(e.payments->newRecord());
        QVERIFY(e.payments->save());
        // Two items plus the component added below make the 3 TQuos rows counted after.
        const QString code = e.newContract({1, 2});
        e.c->setCurrentItem(0);
        QVERIFY(e.c->newComponent());
        QVERIFY(e.c->saveComponents());
        for (int i = 0; i < 2; ++i) {
            QVERIFY(e.payments->newRecord());
            QVERIFY(e.payments->save());
            QVERIFY(e.warnings->newRecord());
            QVERIFY(e.warnings->save());
        }
        QCOMPARE(f.count("SELECT count(*) FROM TPactPAndRs WHERE QuoACode = ?", {code}), 2);
        QCOMPARE(f.count("SELECT count(*) FROM TQuos WHERE QuosACode = ?", {code}), 3);
        // Answers the delete confirmation.
        e.messages.answer(MessageButton::Ok);
        QVERIFY(e.c->remove());
        QVERIFY(e.logged_.contains(QStringLiteral("Y02Y02A1B04")));
        for (const char* sql : {"SELECT count(*) FROM TQuo WHERE QuoACode = ?", "SELECT count(*) FROM TQuos WHERE QuosACode = ?",
                 "SELECT count(*) FROM TPactPAndRs WHERE QuoACode = ?", "SELECT count(*) FROM TPactWarning WHERE QuoACode = ?"})
            QCOMPARE(f.count(QString::fromUtf8(sql), {code}), 0);
        // The other contract keeps its one payment and one line.
        QCOMPARE(f.count("SELECT count(*) FROM TPactPAndRs WHERE QuoACode = ?", {other}), 1);
        QCOMPARE(f.count("SELECT count(*) FROM TQuos WHERE QuosACode = ?", {other}), 1);
        // the editor shows the remaining contract and its records
        QCOMPARE(e.c->code(), other);
        QCOMPARE(e.payments->records().recordCount(), 1);
        QCOMPARE(e.warnings->records().recordCount(), 0);
    }

    // Rows hang only under a stored contract whose header is in browse; while a row is edited
    // the contract stays where it is.
    void recordsOnlyUnderAStoredContract()
    {
        Fixture f;
        ContractEditor e(f.t.db());
        // no contract at all: nothing happens, nothing is said
        QVERIFY(!e.payments->newRecord());
        QVERIFY(e.messages.shown().isEmpty());

        QVERIFY(e.c->newDocument());
        // An unsaved contract disables the new button, and calling newRecord anyway shows the
        // not-stored message.
        QVERIFY(!e.payments->actions().newRecord);
        QVERIFY(!e.payments->newRecord());
        QCOMPARE(e.messages.lastText(), SheetKind::payments().notStoredMessage);
        QVERIFY(!e.warnings->newRecord());
        QCOMPARE(f.count("SELECT count(*) FROM TPactPAndRs"), 0);
        e.c->setValue(QStringLiteral("ClientName"), QStringLiteral("甲公司"));
        e.c->setValue(QStringLiteral("QuoType"), QStringLiteral("工程"));
        QVERIFY(e.c->save());
        const QString code = e.c->code();

        QVERIFY(e.payments->actions().newRecord);
        QVERIFY(e.payments->newRecord());
        // The first payment number of the business day ends in 0001, and the maker is the
        // session's operator.
        QCOMPARE(e.payments->value("PprACode").toString(), QStringLiteral("SF-20261212-0001"));
        QCOMPARE(e.payments->value("PprMaker").toString(), QStringLiteral("Admin"));
        QCOMPARE(e.payments->value("QuoACode").toString(), code);
        QVERIFY(e.payments->isReadOnly(QStringLiteral("PprACode")));
        QVERIFY(!e.payments->isReadOnly(QStringLiteral("PprSJMoney")));
        // the header is held while the payment is edited
        QVERIFY(!e.c->actions().newRecord);
        QVERIFY(!e.c->newDocument());
        QVERIFY(!e.c->edit());
        e.payments->setValue(QStringLiteral("PprSJMoney"), 1200.5);
        QVERIFY(e.payments->save());
        QCOMPARE(f.t.db().scalar("SELECT PprSJMoney FROM TPactPAndRs WHERE QuoACode = ?", {code}).toDouble(), 1200.5);
        // An amount that was not typed is stored as 0.
        QCOMPARE(f.t.db().scalar("SELECT PprPJMoney FROM TPactPAndRs WHERE QuoACode = ?", {code}).toDouble(), 0.0);

        // the header in edit: no new rows
        QVERIFY(e.c->edit());
        QVERIFY(!e.warnings->newRecord());
        QCOMPARE(e.messages.lastText(), SheetKind::warnings().notStoredMessage);
        e.c->cancel();
        QVERIFY(e.warnings->newRecord());
        QCOMPARE(e.warnings->value("PwACode").toString(), QStringLiteral("YJ-20261212-0001"));
        e.warnings->cancel(); // an appended row disappears
        QCOMPARE(e.warnings->records().recordCount(), 0);

        // scrolling to another contract replaces both lists
        const QString second = e.newContract();
        QVERIFY(second != code);
        QCOMPARE(e.payments->records().recordCount(), 0);
        QVERIFY(e.c->locate(code));
        QCOMPARE(e.payments->records().recordCount(), 1);
    }

    // Audit stores at once; the caption follows the current payment however it is reached.
    void auditStoresAtOnceAndTheCaptionFollowsTheRow()
    {
        Fixture f;
        ContractEditor e(f.t.db());
        e.newContract();
        for (int i = 0; i < 2; ++i) {
            QVERIFY(e.payments->newRecord());
            QVERIFY(e.payments->save());
        }
        // Row 0 is the first payment saved; its number is read for the database checks.
        e.payments->setCurrent(0);
        const QString first = e.payments->value("PprACode").toString();
        QCOMPARE(e.payments->actions().auditCaption, QStringLiteral("审核 &A"));
        QVERIFY(e.payments->audit());
        QCOMPARE(f.t.db().scalar("SELECT PprAuditor FROM TPactPAndRs WHERE PprACode = ?", {first}).toString(),
            QStringLiteral("Admin"));
        // The audit date is the session's business date, kToday.
        QCOMPARE(f.t.db().scalar("SELECT PprAuditDate FROM TPactPAndRs WHERE PprACode = ?", {first}).toDate(), kToday);
        QCOMPARE(e.payments->actions().auditCaption, QStringLiteral("反审 &A"));
        // The caption is recomputed on each row change, whether the move is next or prior.
        e.payments->next();
        QCOMPARE(e.payments->actions().auditCaption, QStringLiteral("审核 &A"));
        e.payments->prior();
        QCOMPARE(e.payments->actions().auditCaption, QStringLiteral("反审 &A"));
        QVERIFY(!e.payments->isEditing());

        // an audited payment may be edited
        QVERIFY(e.payments->edit());
        e.payments->cancel();
        // unaudit clears auditor and date
        QVERIFY(e.payments->audit());
        QCOMPARE(f.t.db().scalar("SELECT PprAuditor FROM TPactPAndRs WHERE PprACode = ?", {first}).toString(), QString());
        QVERIFY(f.t.db().scalar("SELECT PprAuditDate FROM TPactPAndRs WHERE PprACode = ?", {first}).isNull());
        QCOMPARE(e.payments->actions().auditCaption, QStringLiteral("审核 &A"));
        QVERIFY(!e.warnings->audit()); // warnings have none
    }

    // Every action of both sheets checks the contract editor's right, logged; a refusal
    // changes nothing.
    void rightsAreCheckedAndLogged_data()
    {
        QTest::addColumn<bool>("payments");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("code");
        QTest::newRow("payment new") << true << "new"
                                     << "Y02Y02A1B01";
        QTest::newRow("payment edit") << true << "edit"
                                      << "Y02Y02A1B02";
        QTest::newRow("payment delete") << true << "delete"
                                        << "Y02Y02A1B04";
        QTest::newRow("payment audit") << true << "audit"
                                       << "Y02Y02A1B07";
        QTest::newRow("warning new") << false << "new"
                                     << "Y02Y02A1B01";
        QTest::newRow("warning edit") << false << "edit"
                                      << "Y02Y02A1B02";
        QTest::newRow("warning delete") << false << "delete"
                                        << "Y02Y02A1B04";
        // Finishing a warning is checked against the same right as editing.
        QTest::newRow("warning finish") << false << "finish"
                                        << "Y02Y02A1B02";
        // printing and exporting hand contract data out (payment print menu entries print the
        // whole contract): the contract's print and export rights
        QTest::newRow("payment print") << true << "print"
                                       << "Y02Y02A1B11";
        QTest::newRow("payment export") << true << "export"
                                        << "Y02Y02A1B09";
        QTest::newRow("warning print") << false << "print"
                                       << "Y02Y02A1B11";
        QTest::newRow("warning export") << false << "export"
                                        << "Y02Y02A1B09";
    }
    void rightsAreCheckedAndLogged()
    {
        QFETCH(bool, payments);
        QFETCH(QString, action);
        QFETCH(QString, code);
        Fixture f;
        ContractEditor e(f.t.db());
        e.newContract();
        // A row is saved under the contract first, so edit, delete, audit and finish have
        // something to act on.
        ContractSheet& sheet = payments ? *e.payments : *e.warnings;
        QVERIFY(sheet.newRecord());
        QVERIFY(sheet.save());
        // the sheet's table, as the account set describes it
        const db::Table* described = f.t.db().schema()->table(sheet.kind().table);
        QVERIFY(described);
        const QString countRows = QStringLiteral("SELECT count(*) FROM ") + described->name;
        const QString before = f.t.db().scalar(countRows).toString();
        auto run = [&] {
            // The Ok answers the confirmation that a delete asks for.
            e.messages.answer(MessageButton::Ok);
            if (action == u"new")
                return sheet.newRecord();
            if (action == u"edit")
                return sheet.edit();
            if (action == u"delete")
                return sheet.remove();
            if (action == u"audit")
                return sheet.audit();
            if (action == u"print")
                return sheet.mayPrint();
            if (action == u"export")
                return sheet.mayExport();
            return sheet.finish();
        };
        e.logged_.clear();
        // Refused only now, after the setup above went through with every right.
        e.m_refused << code;
        // the buttons go grey without the right (asked silently), the use asks again, logged
        if (action == u"print")
            QVERIFY(!sheet.actions().print);
        if (action == u"export")
            QVERIFY(!sheet.actions().exportList);
        // A refusal logs the code and leaves no editing, no new row, no audit and no finished
        // warning.
        QVERIFY(!run());
        QVERIFY(e.logged_.contains(code));
        QVERIFY(!sheet.isEditing());
        QCOMPARE(f.t.db().scalar(countRows).toString(), before);
        if (payments)
            QCOMPARE(f.count("SELECT count(*) FROM TPactPAndRs WHERE PprAuditor <> ''"), 0);
        else
            QCOMPARE(f.count("SELECT count(*) FROM TPactWarning WHERE PwFinish = ?", {true}), 0);
        e.m_refused.clear();
        e.logged_.clear();
        QVERIFY(run());
        // Granted, the action passes and the code is logged exactly once.
        QCOMPARE(e.logged_, QStringList{code});
    }

    // A refused store is told and the typing stays in edit; a failed delete says so; numbers
    // taken meanwhile are drawn again.
    void refusalsAreToldAndKept()
    {
        Fixture f;
        ContractEditor e(f.t.db());
        const QString code = e.newContract();
        QVERIFY(e.warnings->newRecord());
        e.warnings->setValue(QStringLiteral("PwTitle"), QStringLiteral("首付款到期"));
        QVERIFY(e.warnings->save());
        QVERIFY(e.warnings->edit());
        // Entering edit stamps the operator as the one who modified the record.
        QCOMPARE(e.warnings->value("PwUpDateMen").toString(), QStringLiteral("Admin"));
        e.warnings->setValue(QStringLiteral("PwTitle"), QStringLiteral("我的修改"));
        auto other = f.t.openAnother();
        // A second connection changes the row while it is being edited, so this save has to be
        // refused.
        other->exec("UPDATE TPactWarning SET PwTitle = '别人的修改'");
        QVERIFY(!e.warnings->save());
        QVERIFY(e.messages.lastText().startsWith(QStringLiteral("保存失败：")));
        // After the refusal the record stays in edit with the typed text kept, while the database
        // keeps the other connection's change.
        QVERIFY(e.warnings->isEditing());
        QCOMPARE(e.warnings->value("PwTitle").toString(), QStringLiteral("我的修改"));
        QCOMPARE(f.t.db().scalar("SELECT PwTitle FROM TPactWarning").toString(), QStringLiteral("别人的修改"));
        e.warnings->cancel();

        // a delete the database refuses
        e.warnings->load();
        // A trigger that aborts every delete; PostgreSQL needs a function for it, while the other
        // branch uses its engine's own trigger syntax.
        if (f.t.engine() == db::Engine::PostgreSQL) {
            f.t.db().exec("CREATE FUNCTION keep_warnings() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'kept'; END $$ "
                          "LANGUAGE plpgsql");
            f.t.db().exec("CREATE TRIGGER keep_warnings BEFORE DELETE ON TPactWarning FOR EACH ROW EXECUTE FUNCTION "
                          "keep_warnings()");
        } else {
            f.t.db().exec("CREATE TRIGGER keep_warnings BEFORE DELETE ON TPactWarning BEGIN SELECT RAISE(ABORT, 'kept'); END");
        }
        e.messages.answer(MessageButton::Ok);
        QVERIFY(!e.warnings->remove());
        QVERIFY(e.messages.lastText().startsWith(QStringLiteral("删除失败：")));
        QCOMPARE(e.warnings->records().recordCount(), 1);
        // The refused delete leaves the row in the list and keeps it current.
        QCOMPARE(e.warnings->current(), 0);
        QCOMPARE(f.count("SELECT count(*) FROM TPactWarning"), 1);

        // two workstations draw the same payment number: both are stored, under two numbers
        ContractEditor b(*other);
        QVERIFY(b.c->locate(code));
        QVERIFY(e.payments->newRecord());
        QVERIFY(b.payments->newRecord());
        // Both drew their number before either saved, so the numbers start out equal.
        QCOMPARE(e.payments->value("PprACode"), b.payments->value("PprACode"));
        QVERIFY(e.payments->save());
        QVERIFY(b.payments->save());
        // The second save draws a new number, so both payments are stored under different numbers.
        QVERIFY(e.payments->value("PprACode") != b.payments->value("PprACode"));
        QCOMPARE(f.count("SELECT count(DISTINCT PprACode) FROM TPactPAndRs"), 2);
    }

    // The queue: unfinished warnings whose validity covers the business date, global or naming
    // the operator's department or him, on contracts he may see. 李四 (销售部) sees his own
    // and his department's contracts (王五's), not 赵六's (财务部).
    void warningQueue_data()
    {
        QTest::addColumn<QString>("contract");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<bool>("finished");
        QTest::addColumn<bool>("global");
        QTest::addColumn<QString>("dept");
        QTest::addColumn<QString>("person");
        QTest::addColumn<bool>("listed");
        // Each row sets one condition apart from a listed baseline; the two edge days show that
        // both ends of the validity period count.
        const QDate t = kToday;
        const QString own = QStringLiteral("HT-LS"), colleague = QStringLiteral("HT-WW"), hidden = QStringLiteral("HT-ZL");
        const QString sales = QStringLiteral("销售部"), finance = QStringLiteral("财务部"), him = QStringLiteral("李四"),
                      someone = QStringLiteral("钱七");
        QTest::newRow("inside, names him") << own << t.addDays(-3) << t.addDays(3) << false << false << finance << him << true;
        QTest::newRow("first day") << own << t << t.addDays(3) << false << false << finance << him << true;
        QTest::newRow("last day") << own << t.addDays(-3) << t << false << false << finance << him << true;
        QTest::newRow("before the period") << own << t.addDays(1) << t.addDays(3) << false << false << finance << him << false;
        QTest::newRow("after the period") << own << t.addDays(-5) << t.addDays(-1) << false << false << finance << him << false;
        // Without dates the warning holds for any business date.
        QTest::newRow("open period") << own << QDate() << QDate() << false << false << finance << him << true;
        QTest::newRow("finished") << own << t.addDays(-3) << t.addDays(3) << true << false << finance << him << false;
        QTest::newRow("global") << own << t.addDays(-3) << t.addDays(3) << false << true << finance << someone << true;
        QTest::newRow("his department") << own << t.addDays(-3) << t.addDays(3) << false << false << sales << someone << true;
        QTest::newRow("other department, other person")
            << own << t.addDays(-3) << t.addDays(3) << false << false << finance << someone << false;
        QTest::newRow("colleague's contract")
            << colleague << t.addDays(-3) << t.addDays(3) << false << true << finance << someone << true;
        QTest::newRow("contract he may not see")
            << hidden << t.addDays(-3) << t.addDays(3) << false << true << sales << him << false;
    }
    void warningQueue()
    {
        QFETCH(QString, contract);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(bool, finished);
        QFETCH(bool, global);
        QFETCH(QString, dept);
        QFETCH(QString, person);
        QFETCH(bool, listed);
        Fixture f;
        f.contract(QStringLiteral("HT-LS"), QStringLiteral("李四"));
        f.contract(QStringLiteral("HT-WW"), QStringLiteral("王五"));
        f.contract(QStringLiteral("HT-ZL"), QStringLiteral("赵六"));
        // A null of date type, so the date columns are stored as NULL rather than as an empty
        // value.
        const QVariant noDate(QMetaType::fromType<QDate>());
        f.t.db().insert(QStringLiteral("TPactWarning"),
            {{"PwACode", "YJ-1"}, {"QuoACode", contract}, {"PwBDate", from.isValid() ? QVariant(from) : noDate},
                {"PwEDate", to.isValid() ? QVariant(to) : noDate}, {"PwFinish", finished}, {"PwOverAll", global},
                {"PwDept", dept}, {"PwDeptMen", person}, {"PwTitle", "到期"}});
        // Refusing B05 limits 李四 to his own and his department's contracts: HT-LS and HT-WW, not
        // HT-ZL.
        Operator op(QStringLiteral("李四"), QStringLiteral("销售部"), {QStringLiteral("Y02Y02A4B05")});
        WarningBoard board(f.t.db(), op.session, op.check);
        board.openQueue();
        QCOMPARE(board.queue().recordCount(), listed ? 1 : 0);
        QCOMPARE(board.dueCount(), listed ? 1 : 0);
        if (listed)
            QCOMPARE(board.queue().value(0, "QuoACode").toString(), contract);
        // with every right, only the contract visibility widens
        Operator all(QStringLiteral("李四"), QStringLiteral("销售部"), {});
        WarningBoard everything(f.t.db(), all.session, all.check);
        // With every right, only the row on HT-ZL, which is global and names him, changes from
        // unlisted to listed.
        QCOMPARE(everything.dueCount(), listed || contract == u"HT-ZL" ? 1 : 0);
    }

    // The search over every column, the visibility rule kept, typed text bound.
    void warningSearch()
    {
        Fixture f;
        f.contract(QStringLiteral("HT-LS"), QStringLiteral("李四"));
        f.contract(QStringLiteral("HT-ZL"), QStringLiteral("赵六"));
        auto warning = [&](const char* code, const char* contract, const char* title, bool finished, const QDate& made) {
            f.t.db().insert(QStringLiteral("TPactWarning"),
                {{"PwACode", code}, {"QuoACode", contract}, {"PwTitle", QString::fromUtf8(title)}, {"PwFinish", finished},
                    {"PwOverAll", false}, {"PwDate", made}, {"PwContent", QStringLiteral("催收 50%_款")}});
        };
        warning("YJ-1", "HT-LS", "首付款", false, kToday);
        warning("YJ-2", "HT-LS", "尾款", true, kToday.addDays(-40));
        warning("YJ-3", "HT-ZL", "首付款", false, kToday);
        // Refusing B04 as well leaves only his own contracts, so YJ-3 on HT-ZL is never found.
        Operator op(
            QStringLiteral("李四"), QStringLiteral("销售部"), {QStringLiteral("Y02Y02A4B05"), QStringLiteral("Y02Y02A4B04")});
        WarningBoard board(f.t.db(), op.session, op.check);
        WarningCriteria c;
        board.search(c);
        // Empty criteria find both visible warnings, finished or not.
        QCOMPARE(column(board.found(), "PwACode"), (QStringList{"YJ-2", "YJ-1"}));
        c.text.insert(QStringLiteral("PwTitle"), QStringLiteral("首付"));
        board.search(c);
        QCOMPARE(column(board.found(), "PwACode"), QStringList{"YJ-1"});
        c = {};
        c.finished = true;
        board.search(c);
        QCOMPARE(column(board.found(), "PwACode"), QStringList{"YJ-2"});
        c = {};
        // Made today, YJ-1 falls after the start; YJ-2, made 40 days ago, does not.
        c.madeFrom = kToday.addDays(-1);
        board.search(c);
        QCOMPARE(column(board.found(), "PwACode"), QStringList{"YJ-1"});
        c = {};
        // With only an end date, YJ-2 (40 days ago) is found and YJ-1 (today) is not.
        c.madeTo = kToday.addDays(-1); // the end of the range is its own criterion
        board.search(c);
        QCOMPARE(column(board.found(), "PwACode"), QStringList{"YJ-2"});
        f.t.db().exec(QStringLiteral("UPDATE TPactWarning SET PwUpDate = ? WHERE PwACode = ?"),
            {kToday.addDays(-10), QStringLiteral("YJ-2")});
        c = {};
        c.modifiedFrom = kToday.addDays(-12);
        c.modifiedTo = kToday.addDays(-8);
        board.search(c);
        QCOMPARE(column(board.found(), "PwACode"), QStringList{"YJ-2"});
        // Moving the start to 9 days back leaves YJ-2's change, 10 days back, outside the range.
        c.modifiedFrom = kToday.addDays(-9);
        board.search(c);
        QCOMPARE(board.found().recordCount(), 0);
        c = {};
        c.text.insert(QStringLiteral("PwContent"), QStringLiteral("50%_"));
        c.text.insert(QStringLiteral("PwMaker' OR 1=1 --"), QStringLiteral("x")); // not a column: ignored
        board.search(c);
        // Both visible warnings hold the content text; the unknown key adds no condition.
        QCOMPARE(board.found().recordCount(), 2);
        c.text.insert(QStringLiteral("PwTitle"), QStringLiteral("' OR '1'='1"));
        board.search(c);
        // The typed title is bound as a value, so its quotes match only literally and no warning
        // has that title.
        QCOMPARE(board.found().recordCount(), 0);
    }

    // Quote → contract → quote keeps every line and component, in order.
    void copyQuoteToContractAndBack()
    {
        Fixture f;
        Operator op(QStringLiteral("Admin"), QStringLiteral("总经理室"), {});
        DocumentController quote(DocumentKind::quote(), f.t.db(), op.session, op.messages, op.check);
        quote.open();
        QVERIFY(quote.newDocument());
        quote.setValue(QStringLiteral("ClientName"), QStringLiteral("甲公司"));
        quote.setValue(QStringLiteral("QuoType"), QStringLiteral("常规"));
        // Three items priced 10, 11 and 12; item i then receives i + 1 components, 6 in all.
        for (int i = 0; i < 3; ++i) {
            const int row = quote.addRow();
            quote.items().setValue(row, QStringLiteral("QuosGoodsName"), QStringLiteral("项目%1").arg(i));
            quote.items().setValue(row, QStringLiteral("QuosPrice"), 10 + i);
        }
        QVERIFY(quote.save());
        for (int i = 0; i < 3; ++i) {
            quote.setCurrentItem(i);
            for (int k = 0; k < i + 1; ++k) {
                QVERIFY(quote.newComponent());
                quote.components().setValue(
                    quote.currentComponent(), QStringLiteral("QuosGoodsName"), QStringLiteral("构件%1-%2").arg(i).arg(k));
                QVERIFY(quote.saveComponents());
            }
        }
        const QString source = quote.code();
        // The copy creates a contract, which the editor below lists as the only contract.
        QVERIFY(quote.copyTo(QStringLiteral("合同")));

        ContractEditor e(f.t.db());
        QCOMPARE(e.c->headers().recordCount(), 1);
        const QString contract = e.c->code();
        QVERIFY(contract.startsWith(QStringLiteral("HT-")));
        QVERIFY(e.c->copyTo(QStringLiteral("报价单")));
        QCOMPARE(e.messages.lastText(), QStringLiteral("当前单据已经复制为报价单，请转到报价模块查看！"));
        // Copying back leaves the editor on the contract.
        QCOMPARE(e.c->code(), contract);
        const QString back
            = f.t.db().scalar("SELECT QuoACode FROM TQuo WHERE QuoFlag = '报价单' AND QuoACode <> ?", {source}).toString();
        QVERIFY(back.startsWith(QStringLiteral("BJ-")));

        // every line of the three documents, item by item with its components
        auto lines = [&](const QString& code) {
            QStringList out;
            db::RecordSet rs(f.t.db());
            // Items have ItemID 0; each is joined to the components whose ItemID is its
            // QuosItemID. That gives one row per component, 1 + 2 + 3 = 6 here.
            rs.setQuery("SELECT i.QuosShowID, i.QuosGoodsName, i.QuosPrice, c.QuosShowID AS cs, c.QuosGoodsName AS cn FROM "
                        "TQuos i LEFT JOIN TQuos c ON c.ItemID = i.QuosItemID WHERE i.QuosACode = ? AND i.ItemID = 0 "
                        "ORDER BY i.QuosShowID, c.QuosShowID",
                {code});
            rs.open();
            rs.fetchAll();
            for (int r = 0; r < rs.recordCount(); ++r)
                out << QStringLiteral("%1 %2 %3 | %4 %5")
                           .arg(rs.value(r, 0).toString(), rs.value(r, 1).toString())
                           .arg(rs.value(r, 2).toDouble())
                           .arg(rs.value(r, 3).toString(), rs.value(r, 4).toString());
            return out;
        };
        const QStringList original = lines(source);
        QCOMPARE(original.size(), 6);
        QCOMPARE(lines(contract), original);
        QCOMPARE(lines(back), original);
    }

    // The contract search: every operator's with the right, else his department's, else his own.
    void contractSearchVisibility_data()
    {
        QTest::addColumn<QStringList>("refused");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("all") << QStringList{} << QStringList{"HT-LS", "HT-WW", "HT-ZL"};
        QTest::newRow("department") << QStringList{"Y02Y02A4B05"} << QStringList{"HT-LS", "HT-WW"};
        QTest::newRow("own") << QStringList{"Y02Y02A4B05", "Y02Y02A4B04"} << QStringList{"HT-LS"};
    }
    void contractSearchVisibility()
    {
        QFETCH(QStringList, refused);
        QFETCH(QStringList, found);
        Fixture f;
        f.contract(QStringLiteral("HT-LS"), QStringLiteral("李四"));
        f.contract(QStringLiteral("HT-WW"), QStringLiteral("王五"));
        f.contract(QStringLiteral("HT-ZL"), QStringLiteral("赵六"));
        // A quote by 李四 dated today must never appear among the contracts.
        f.t.db().insert(
            QStringLiteral("TQuo"), {{"QuoFlag", "报价单"}, {"QuoACode", "BJ-LS"}, {"QuoMaker", "李四"}, {"QuoDate", kToday}});
        Operator op(QStringLiteral("李四"), QStringLiteral("销售部"), QSet<QString>(refused.begin(), refused.end()));
        DocumentSearch search(contractSearchIds(), f.t.db(), op.session, op.check);
        search.resetDates(QDateTime(kToday, QTime(12, 0)));
        search.find();
        QStringList codes = column(search.results(), "QuoACode");
        // Several result rows can share a contract code, so codes are deduplicated and sorted
        // before they are compared.
        codes.removeDuplicates();
        codes.sort();
        QCOMPARE(codes, found);
        // a typed maker is combined with the rule, never widening it
        search.setCriterion(QStringLiteral("QuoMaker"), QStringLiteral("赵六"));
        search.find();
        // The contract has no lines, so it gives one row, and only when the rule lets 李四 see HT-ZL
        // at all.
        QCOMPARE(search.results().recordCount(), found.contains(QStringLiteral("HT-ZL")) ? 1 : 0);
    }
};

// The contract models need no widgets, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestContracts)
#include "tst_contracts.moc"
