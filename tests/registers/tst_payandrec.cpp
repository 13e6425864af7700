// The income and expense register on the engine the test runs on: numbers of rule 8, lines
// saved with their record in one transaction and deleted with it (a number used again never
// shows old lines), Cancel dropping every pending line, audit and closing with every allowed
// and refused transition, Copy, the bank chooser, and the search with its choices, its whole
// type, its row per line and its department visibility.

#include "kernel/forms/RegisterController.h"
#include "kernel/forms/SearchController.h"
#include "registers/model/RegisterCatalogue.h"
#include "tests/support/RegisterFixture.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestDatabase.h"

#include <QSet>
#include <QTest>

using namespace lumeno;
using namespace lumeno::forms;
using lumeno::test::ScriptedMessages;
using lumeno::test::TestDatabase;

namespace {

struct Fixture : test::RegisterFixture {
    Fixture() : RegisterFixture(registers::payAndRecRegister(), QStringLiteral("财务部")) { }
    // Sets the three fields the save message names: partner, type and responsible department.
    void fillRequired()
    {
        reg->setValue(QStringLiteral("PrComp"), QStringLiteral("杭州电力工程有限公司"));
        reg->setValue(QStringLiteral("PrType"), QStringLiteral("费用报销"));
        reg->setValue(QStringLiteral("PrResponsiDept"), QStringLiteral("财务部"));
    }
    // Counts stored lines of a code in TPayAndRecs directly, independent of the lines the register
    // holds in memory.
    int lineCount(const QString& code)
    {
        return t.db().scalar(QStringLiteral("SELECT count(*) FROM TPayAndRecs WHERE PrCode = ?"), {code}).toInt();
    }
    // Writes a header and optional lines straight into the database, drawing no number and
    // checking no right. An open record gets a typed null QDateTime, so PrClosedDate is null
    // rather than empty text.
    void addRecord(const QString& code, const QString& dept, const QString& type, const QString& payOrReceive,
        bool closed = false, int lines = 0, const QString& maker = QStringLiteral("Admin"))
    {
        t.db().insert(QStringLiteral("TPayAndRec"),
            {{"PrCode", code}, {"PrDate", QDate(2026, 12, 10)}, {"PrMaker", maker}, {"PrResponsiDept", dept}, {"PrType", type},
                {"POrR", payOrReceive}, {"PrComp", "本公司"},
                {"PrClosedDate",
                    closed ? QVariant(QDateTime(QDate(2026, 12, 11), QTime(8, 0)))
                           : QVariant(QMetaType::fromType<QDateTime>())}});
        // Line money is 10, 20, 30 and so on, so three lines sum to 60, which
        // cancelDropsEveryPendingLine checks.
        for (int i = 0; i < lines; ++i)
            t.db().insert(QStringLiteral("TPayAndRecs"),
                {{"PrCode", code}, {"PrsSummary", QStringLiteral("摘要%1").arg(i)}, {"PrsMoney", 10 * (i + 1)}});
    }
};

} // namespace

class TestPayAndRec : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A new record with lines: rule 8, paying by default, required fields; a number taken
    // meanwhile is drawn again and the lines follow it.
    void newRecordWithLines()
    {
        Fixture f;
        QVERIFY(f.reg->newRecord());
        const QString shown = f.reg->value(QStringLiteral("PrCode")).toString();
        // On an empty table the first rule-8 number ends in 0001.
        QCOMPARE(shown, QStringLiteral("SZ-20261212-0001"));
        QCOMPARE(f.reg->value(QStringLiteral("POrR")).toString(), QStringLiteral("付款"));
        // The closing date is set only by toggleClosing, never typed.
        QVERIFY(f.reg->isReadOnly(QStringLiteral("PrClosedDate")));
        // The lines are only partly filled, yet Save fails on the header fields alone; the lines
        // have no required check here.
        const int a = f.reg->addRow();
        f.reg->lines().setValue(a, QStringLiteral("PrsSummary"), QStringLiteral("差旅费"));
        const int b = f.reg->addRow();
        f.reg->lines().setValue(b, QStringLiteral("PrsMoney"), 200);
        QVERIFY(!f.reg->save());
        QCOMPARE(f.messages.lastText(), QStringLiteral("登记类型、往来单位、所属部门为必填项目！"));
        f.fillRequired();
        // Stored outside the register, this takes the shown number as another user would.
        f.t.db().insert(QStringLiteral("TPayAndRec"), {{"PrCode", shown}, {"PrMaker", "李四"}});
        QVERIFY(f.reg->save());
        const QString stored = f.reg->value(QStringLiteral("PrCode")).toString();
        // The record is stored under the redrawn number, its two lines follow it, and none remain
        // under the number first shown.
        QCOMPARE(stored, QStringLiteral("SZ-20261212-0002"));
        QCOMPARE(f.lineCount(stored), 2);
        QCOMPARE(f.lineCount(shown), 0);
    }

    // Deleting a record takes its lines in the same transaction; the number drawn again for the
    // next record shows and prints none of them.
    void linesGoWithTheirRecordAndNeverReturn()
    {
        Fixture f;
        QVERIFY(f.reg->newRecord());
        f.fillRequired();
        f.reg->addRow();
        f.reg->addRow();
        QVERIFY(f.reg->save());
        const QString code = f.reg->value(QStringLiteral("PrCode")).toString();
        QCOMPARE(f.lineCount(code), 2);
        // The scripted Ok answers the delete confirmation.
        f.messages.answer(MessageButton::Ok);
        QVERIFY(f.reg->remove());
        // Removing the record also removed both of its lines.
        QCOMPARE(f.lineCount(code), 0);
        QVERIFY(f.reg->newRecord());
        // The highest stored number was removed, so the same number is drawn again.
        QCOMPARE(f.reg->value(QStringLiteral("PrCode")).toString(), code); // the highest + 1 again
        // The redrawn number starts with no lines, and still has none after Save, so deleted lines
        // never reappear under it.
        QCOMPARE(f.reg->lines().recordCount(), 0);
        f.fillRequired();
        QVERIFY(f.reg->save());
        QCOMPARE(f.reg->lines().recordCount(), 0);
    }

    // Cancel drops every pending change: lines added and deleted, and the record's fields.
    void cancelDropsEveryPendingLine()
    {
        Fixture f;
        f.addRecord(
            QStringLiteral("SZ-1"), QStringLiteral("财务部"), QStringLiteral("费用报销"), QStringLiteral("付款"), false, 3);
        // Open loads the record and its three lines into the register.
        f.reg->open();
        QCOMPARE(f.reg->lines().recordCount(), 3);
        QVERIFY(f.reg->edit());
        f.reg->setValue(QStringLiteral("PrReason"), QStringLiteral("出差"));
        // A line is deleted, another changed, and two added, all pending until Save or Cancel.
        QVERIFY(f.reg->deleteRow(0));
        f.reg->lines().setValue(0, QStringLiteral("PrsMoney"), 999);
        f.reg->addRow();
        f.reg->addRow();
        f.reg->cancel();
        // Cancel restores the three stored lines and empties the unsaved PrReason.
        QCOMPARE(f.reg->lines().recordCount(), 3);
        QCOMPARE(f.reg->value(QStringLiteral("PrReason")).toString(), QString());
        // a later Save writes nothing of what was cancelled
        QVERIFY(f.reg->edit());
        // Saving after Cancel must write back only the stored state: 10 + 20 + 30 = 60.
        QVERIFY(f.reg->save());
        QCOMPARE(f.lineCount(QStringLiteral("SZ-1")), 3);
        QCOMPARE(f.t.db().scalar(QStringLiteral("SELECT sum(PrsMoney) FROM TPayAndRecs")).toDouble(), 60.0);
    }

    // Audit and closing: every transition, allowed and refused, with the code it checks.
    void auditAndClosing_data()
    {
        QTest::addColumn<bool>("audited");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("command"); // audit, close, edit
        QTest::addColumn<QStringList>("refused");
        QTest::addColumn<bool>("done");
        QTest::addColumn<QString>("checked"); // the logged code; empty: none
        QTest::addColumn<QString>("message");
        const QString closedText = QStringLiteral("已经结案的单据不允许审核或反审核的操作！");
        const QStringList none;
        // Audit and unaudit check different codes, the unaudit one carrying a B suffix, so
        // refusing one does not block the other.
        QTest::newRow("audit") << false << false << "audit" << none << true << "O03Y03A2B04"
                               << "";
        QTest::newRow("unaudit, its own code") << true << false << "audit" << none << true << "O03Y03A2B04B"
                                               << "";
        QTest::newRow("unaudit refused") << true << false << "audit" << QStringList{"O03Y03A2B04B"} << false << "O03Y03A2B04B"
                                         << "";
        QTest::newRow("audit refused") << false << false << "audit" << QStringList{"O03Y03A2B04"} << false << "O03Y03A2B04"
                                       << "";
        // A closed record refuses audit and unaudit with a message before any right is checked, so
        // nothing is logged.
        QTest::newRow("audit of a closed record") << false << true << "audit" << none << false << "" << closedText;
        QTest::newRow("unaudit of a closed record") << true << true << "audit" << none << false << "" << closedText;
        QTest::newRow("close") << false << false << "close" << none << true << "O03Y03A2B12"
                               << "";
        // Closing does not require the record to be unaudited.
        QTest::newRow("close an audited record") << true << false << "close" << none << true << "O03Y03A2B12"
                                                 << "";
        QTest::newRow("reopen") << true << true << "close" << none << true << "O03Y03A2B12B"
                                << "";
        QTest::newRow("close refused") << false << false << "close" << QStringList{"O03Y03A2B12"} << false << "O03Y03A2B12"
                                       << "";
        QTest::newRow("reopen refused") << false << true << "close" << QStringList{"O03Y03A2B12B"} << false << "O03Y03A2B12B"
                                        << "";
        // A closed record may still be edited.
        QTest::newRow("edit a closed record") << false << true << "edit" << none << true << "O03Y03A2B02"
                                              << "";
        // Editing an audited record checks the edit right first, then refuses with the audit
        // message.
        QTest::newRow("edit an audited record") << true << false << "edit" << none << false << "O03Y03A2B02"
                                                << "单据已经被审核，不能进行编辑！";
    }
    void auditAndClosing()
    {
        QFETCH(bool, audited);
        QFETCH(bool, closed);
        QFETCH(QString, command);
        QFETCH(QStringList, refused);
        QFETCH(bool, done);
        QFETCH(QString, checked);
        QFETCH(QString, message);
        Fixture f;
        f.addRecord(QStringLiteral("SZ-1"), QStringLiteral("财务部"), QStringLiteral("费用报销"), QStringLiteral("付款"), closed);
        // The audit is marked in the table directly, so no audit code is logged before the command
        // under test.
        if (audited)
            f.t.db().exec(QStringLiteral("UPDATE TPayAndRec SET PrAuditor = ?, PrAuditDate = ?"),
                {QStringLiteral("王芳"), QDate(2026, 12, 11)});
        f.reg->open();
        // On open, the closing caption reflects the stored PrClosedDate.
        QCOMPARE(f.reg->actions().closingCaption, closed ? QStringLiteral("反结 &O") : QStringLiteral("结案 &O"));
        for (const QString& r : refused)
            f.refused << r;
        // One second earlier, so a stored time with seconds precision still compares as not
        // before.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        bool result = false;
        if (command == QStringLiteral("audit"))
            result = f.reg->audit();
        else if (command == QStringLiteral("close"))
            result = f.reg->toggleClosing();
        else
            result = f.reg->edit();
        QCOMPARE(result, done);
        QCOMPARE(f.logged, checked.isEmpty() ? QStringList() : QStringList{checked});
        QCOMPARE(f.messages.lastText(), message);
        const QString auditor = f.t.db().scalar(QStringLiteral("SELECT PrAuditor FROM TPayAndRec")).toString();
        const QVariant closedAt = f.t.db().scalar(QStringLiteral("SELECT PrClosedDate FROM TPayAndRec"));
        // The expected state flips only when the command under test succeeded; a refused command
        // changes nothing.
        const bool nowAudited = command == QStringLiteral("audit") && done ? !audited : audited;
        const bool nowClosed = command == QStringLiteral("close") && done ? !closed : closed;
        QCOMPARE(!auditor.isEmpty(), nowAudited);
        QCOMPARE(!closedAt.isNull(), nowClosed);
        if (command == QStringLiteral("close") && done && nowClosed)
            QVERIFY(closedAt.toDateTime() >= before); // the clock's time, not the business date
    }

    // Each change of state followed at once by the next, with nobody else at work: what the
    // register wrote is what it compares the stored row with, to the second.
    void stateChangesFollowedAtOnce()
    {
        // Audit, four closing toggles, unaudit, then remove. Every step must pass its check
        // against the stored row right after the previous step wrote it.
        Fixture f;
        f.addRecord(QStringLiteral("SZ-1"), QStringLiteral("财务部"), QStringLiteral("费用报销"), QStringLiteral("付款"), false);
        f.reg->open();
        QVERIFY2(f.reg->audit(), qPrintable(f.messages.lastText()));
        QVERIFY2(f.reg->toggleClosing(), qPrintable(f.messages.lastText())); // closed
        QVERIFY2(f.reg->toggleClosing(), qPrintable(f.messages.lastText())); // reopened at once
        QVERIFY2(f.reg->toggleClosing(), qPrintable(f.messages.lastText())); // and closed again
        QVERIFY2(f.reg->toggleClosing(), qPrintable(f.messages.lastText()));
        QVERIFY2(f.reg->audit(), qPrintable(f.messages.lastText())); // unaudited
        // Remove runs on an open, unaudited record once the sequence is done.
        f.messages.answer(MessageButton::Ok);
        QVERIFY2(f.reg->remove(), qPrintable(f.messages.lastText()));
        QCOMPARE(f.t.db().scalar(QStringLiteral("SELECT count(*) FROM TPayAndRec")).toInt(), 0);
    }

    // Copy: the descriptive fields and the bank, not the lines, the submission or POrR.
    void copyAndTheBankChooser()
    {
        Fixture f;
        f.t.db().insert(QStringLiteral("TBankAccount"),
            {{"BaType", "基本户"}, {"BaBankName", "工商银行杭州分行"}, {"BaBankAccount", "本公司"},
                {"BaBankNo", "1202 0210 0900"}});
        QVERIFY(f.reg->newRecord());
        f.fillRequired();
        f.reg->setValue(QStringLiteral("POrR"), QStringLiteral("收款"));
        f.reg->setValue(QStringLiteral("PrSubmitMan"), QStringLiteral("张伟"));
        // The first chooser of the catalogue entry is the bank account chooser.
        const ChooserSpec& bank = registers::payAndRecRegister().choosers.first();
        {
            // Stands in for the chooser dialog: runs its statement, turns the single row into a
            // field map and hands it to choose.
            db::RecordSet rows(f.t.db());
            rows.setQuery(RegisterController::chooserStatement(bank));
            rows.open();
            rows.fetchAll();
            QCOMPARE(rows.recordCount(), 1);
            QVariantMap chosen;
            for (const QString& field : rows.fieldNames())
                chosen.insert(field, rows.value(0, field));
            QVERIFY(f.reg->choose(bank, chosen));
        }
        // The chosen row's bank name, account and number are copied into the PrBank fields.
        QCOMPARE(f.reg->value(QStringLiteral("PrBankName")).toString(), QStringLiteral("工商银行杭州分行"));
        QCOMPARE(f.reg->value(QStringLiteral("PrBankAccount")).toString(), QStringLiteral("本公司"));
        QCOMPARE(f.reg->value(QStringLiteral("PrBankNo")).toString(), QStringLiteral("1202 0210 0900"));
        f.reg->addRow();
        QVERIFY(f.reg->save());
        // After Save the register is browsing, so choose is refused.
        QVERIFY(!f.reg->choose(bank, {{QStringLiteral("BaBankName"), QStringLiteral("x")}})); // only in edit

        QVERIFY(f.reg->copy());
        // Copy draws the next number, since 0001 is stored.
        QCOMPARE(f.reg->value(QStringLiteral("PrCode")).toString(), QStringLiteral("SZ-20261212-0002"));
        QCOMPARE(f.reg->value(QStringLiteral("PrComp")).toString(), QStringLiteral("杭州电力工程有限公司"));
        QCOMPARE(f.reg->value(QStringLiteral("PrBankNo")).toString(), QStringLiteral("1202 0210 0900"));
        // POrR returns to its default instead of keeping the source's value.
        QCOMPARE(f.reg->value(QStringLiteral("POrR")).toString(), QStringLiteral("付款"));
        // The submitter is cleared and no lines are carried over.
        QVERIFY(f.reg->value(QStringLiteral("PrSubmitMan")).toString().isEmpty());
        QCOMPARE(f.reg->lines().recordCount(), 0);
    }

    void search_data()
    {
        QTest::addColumn<QString>("criterion");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("refused");
        QTest::addColumn<QStringList>("found");
        const QStringList none;
        // SZ-1 (财务部, 2 lines, open), SZ-2 (销售部, closed), SZ-3 (财务部, 收款, made by 李四)
        QTest::newRow("everything, a row per line") << ""
                                                    << "" << none << QStringList{"SZ-3", "SZ-2", "SZ-1", "SZ-1"};
        // A part of the type finds nothing: the type is compared whole.
        QTest::newRow("type matched whole") << "PrType"
                                            << "费用" << none << QStringList();
        QTest::newRow("whole type") << "PrType"
                                    << "费用报销" << none << QStringList{"SZ-2", "SZ-1", "SZ-1"};
        // The partner criterion matches as a part of the name, so every record is found.
        QTest::newRow("partner contains") << "PrComp"
                                          << "公司" << none << QStringList{"SZ-3", "SZ-2", "SZ-1", "SZ-1"};
        QTest::newRow("receipts") << "POrR"
                                  << "收款" << none << QStringList{"SZ-3"};
        // "0" selects records with no closing date and "1" records with one.
        QTest::newRow("open") << "PrClosedDate"
                              << "0" << none << QStringList{"SZ-3", "SZ-1", "SZ-1"};
        QTest::newRow("closed") << "PrClosedDate"
                                << "1" << none << QStringList{"SZ-2"};
        // Refusing that code limits the search to the operator's department, including records
        // another maker made there.
        QTest::newRow("own department, whoever made it")
            << ""
            << "" << QStringList{"O03Y03A2B13B4"} << QStringList{"SZ-3", "SZ-1", "SZ-1"};
    }
    void search()
    {
        QFETCH(QString, criterion);
        QFETCH(QString, text);
        QFETCH(QStringList, refused);
        QFETCH(QStringList, found);
        Fixture f;
        f.addRecord(
            QStringLiteral("SZ-1"), QStringLiteral("财务部"), QStringLiteral("费用报销"), QStringLiteral("付款"), false, 2);
        f.addRecord(QStringLiteral("SZ-2"), QStringLiteral("销售部"), QStringLiteral("费用报销"), QStringLiteral("付款"), true);
        f.addRecord(QStringLiteral("SZ-3"), QStringLiteral("财务部"), QStringLiteral("货款"), QStringLiteral("收款"), false, 0,
            QStringLiteral("李四"));
        for (const QString& r : refused)
            f.refused << r;
        SearchController search(registers::payAndRecRegister(), f.t.db(), f.session, f.check());
        // Rows without a criterion search with no condition at all.
        if (!criterion.isEmpty())
            search.setCriterion(criterion, text);
        QVERIFY(search.find());
        QStringList codes;
        for (int r = 0; r < search.results().recordCount(); ++r)
            codes << search.results().value(r, QStringLiteral("PrCode")).toString();
        QCOMPARE(codes, found);
        // Within SZ-1 the lines come in insertion order: the first line at row 2, the second at
        // row 3.
        if (criterion.isEmpty() && refused.isEmpty()) {
            QCOMPARE(search.results().value(3, QStringLiteral("PrsSummary")).toString(), QStringLiteral("摘要1"));
            QCOMPARE(search.results().value(2, QStringLiteral("PrsSummary")).toString(), QStringLiteral("摘要0"));
        }
    }
};

// GUI-less main: only controllers and record sets are used.
QTEST_GUILESS_MAIN(TestPayAndRec)
#include "tst_payandrec.moc"
