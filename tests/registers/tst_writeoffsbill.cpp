// The bill write-off register on the engine the test runs on: numbers of rule 15 and the
// defaults of a new registration, required fields, Copy, every maker's registrations listed by
// document number, the write-off and close states with every transition allowed and refused,
// and the search over its three date ranges with every criterion taking part.

#include "kernel/forms/RegisterController.h"
#include "kernel/forms/SearchController.h"
#include "registers/model/RegisterCatalogue.h"
#include "tests/support/RegisterFixture.h"

#include <QTest>

using namespace lumeno;
using namespace lumeno::forms;

namespace {

// Stands for what addRecord writes: Open has no write-off or close fields, WrittenOff has the
// write-off person and date, and Closed has those plus the closer and close time.
enum class State { Open, WrittenOff, Closed };

// Every test builds the write-off register for the department given here, on the test database,
// session, messages and right checks that RegisterFixture supplies.
struct Fixture : test::RegisterFixture {
    Fixture() : RegisterFixture(registers::writeOffsBillRegister(), QStringLiteral("销售部")) { }
    // Fills exactly the three fields Save requires, so a test can clear one at a time.
    void fillRequired()
    {
        reg->setValue(QStringLiteral("WobSCode"), QStringLiteral("SH-0001"));
        reg->setValue(QStringLiteral("WobType"), QStringLiteral("送货回单"));
        reg->setValue(QStringLiteral("WobComp"), QStringLiteral("杭州电力工程有限公司"));
    }
    // Writes a row straight into the table, past the controller; the partner is always the same
    // Suzhou company and the bill state is "单据未回" unless `more` replaces them, since `more` is
    // inserted last and overrides any column.
    void addRecord(const QString& code, const QString& documentNo, State state = State::Open,
        const QString& maker = QStringLiteral("Admin"), const QDate& date = QDate::currentDate(), const QVariantMap& more = {})
    {
        QVariantMap row{{"WobACode", code}, {"WobSCode", documentNo}, {"WobDate", date}, {"WobMaker", maker},
            {"WobType", "送货回单"}, {"WobComp", "苏州机电设备有限公司"}, {"WobBillEstate", "单据未回"}};
        if (state != State::Open) {
            row.insert("WobWriteOffs", "王芳");
            row.insert("WobWriteOffsDate", QDate(2026, 12, 1));
        }
        if (state == State::Closed) {
            row.insert("WobCloseMen", "王芳");
            row.insert("WobCloseDate", QDateTime(QDate(2026, 12, 2), QTime(15, 20)));
        }
        for (auto it = more.cbegin(); it != more.cend(); ++it)
            row.insert(it.key(), it.value());
        t.db().insert(QStringLiteral("TWriteOffsBill"), row);
    }
    // Reads a column with no WHERE clause, so it only names a single record when the table holds
    // one row, as in the tests that call it.
    QVariant stored(const char* column)
    {
        return t.db().scalar(QStringLiteral("SELECT ") + QLatin1String(column) + QStringLiteral(" FROM TWriteOffsBill"));
    }
};

} // namespace

// Registering State lets it be used as a data column type with QTest::addColumn and QFETCH.
Q_DECLARE_METATYPE(State)

class TestWriteOffsBill : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // New: rule 15, "单据未回" and the business date in all three dates; the three required
    // fields; a number taken meanwhile is drawn again.
    void newRegistration()
    {
        Fixture f;
        QVERIFY(f.reg->newRecord());
        // Starting a new record asks for exactly one right, logged by the fixture.
        QCOMPARE(f.logged, QStringList{"O03Y03A4B01"});
        const QString shown = f.reg->value(QStringLiteral("WobACode")).toString();
        // The number is built from the business date with a four-digit sequence starting at 0001.
        QCOMPARE(shown, QStringLiteral("HX-20261212-0001"));
        QCOMPARE(f.reg->value(QStringLiteral("WobBillEstate")).toString(), QStringLiteral("单据未回"));
        // All three dates of a new registration default to the business date.
        for (const char* column : {"WobDate", "WobBillDate", "WobBillDeliveryDate"})
            QCOMPARE(f.reg->value(QLatin1String(column)).toDate(), QDate(2026, 12, 12));
        QCOMPARE(f.reg->value(QStringLiteral("WobMaker")).toString(), QStringLiteral("Admin"));
        // The number and the write-off and close fields cannot be edited, while the bill state
        // can.
        for (const char* column : {"WobACode", "WobWriteOffs", "WobWriteOffsDate", "WobCloseMen", "WobCloseDate"})
            QVERIFY2(f.reg->isReadOnly(QLatin1String(column)), column);
        QVERIFY(!f.reg->isReadOnly(QStringLiteral("WobBillEstate")));
        QCOMPARE(f.reg->actions().auditCaption, QStringLiteral("核销 &A"));

        // each of the three required fields, one missing at a time
        const QStringList required = {"WobSCode", "WobType", "WobComp"};
        for (const QString& missing : required) {
            f.fillRequired();
            // Clearing one field of the three at a time; each attempt is refused with the same
            // message and the record stays in edit.
            f.reg->setValue(missing, QString());
            QVERIFY(!f.reg->save());
            QCOMPARE(f.messages.lastText(), QStringLiteral("单据号码、登记类别、往来单位为必填项目！"));
            QVERIFY(f.reg->isEditing());
        }
        f.fillRequired();
        // Another maker's row takes the number shown on the form before it is saved; Save then
        // draws the next number instead of failing.
        f.t.db().insert(QStringLiteral("TWriteOffsBill"), {{"WobACode", shown}, {"WobMaker", "李四"}});
        QVERIFY(f.reg->save());
        QCOMPARE(f.reg->value(QStringLiteral("WobACode")).toString(), QStringLiteral("HX-20261212-0002"));
    }

    // Copy keeps the partner and the kinds and people, not the document number, dates or notes;
    // the copy waits for its document again.
    void copy()
    {
        Fixture f;
        // The source is written off, has its bill returned, and carries tracking, a waybill and a
        // memo, so the test can show which of these the copy keeps.
        f.addRecord(QStringLiteral("HX-1"), QStringLiteral("SH-9"), State::WrittenOff, QStringLiteral("Admin"),
            QDate(2026, 11, 1),
            {{"WobBillType", "送货单"}, {"WobBillMaker", "张伟"}, {"WobBillDepot", "成品仓"}, {"WobBillAWB", "SF1234"},
                {"WobMemo", "备注"}, {"WobBillEstate", "单据已回"}, {"WobTrack", true}});
        // Opening loads the list so the inserted record is current before copying.
        f.reg->open();
        QVERIFY(f.reg->copy());
        // The copy gets a fresh number from the business date rather than the source's code.
        QVERIFY(f.reg->value(QStringLiteral("WobACode")).toString().startsWith(QStringLiteral("HX-20261212-")));
        QCOMPARE(f.reg->value(QStringLiteral("WobComp")).toString(), QStringLiteral("苏州机电设备有限公司"));
        QCOMPARE(f.reg->value(QStringLiteral("WobBillType")).toString(), QStringLiteral("送货单"));
        QCOMPARE(f.reg->value(QStringLiteral("WobBillMaker")).toString(), QStringLiteral("张伟"));
        QCOMPARE(f.reg->value(QStringLiteral("WobBillDepot")).toString(), QStringLiteral("成品仓"));
        // The bill state goes back to not returned even though the source's bill had come back.
        QCOMPARE(f.reg->value(QStringLiteral("WobBillEstate")).toString(), QStringLiteral("单据未回"));
        // The bill date becomes the business date, not the source's own.
        QCOMPARE(f.reg->value(QStringLiteral("WobBillDate")).toDate(), QDate(2026, 12, 12));
        for (const char* column : {"WobSCode", "WobBillAWB", "WobMemo", "WobWriteOffs"})
            QVERIFY2(f.reg->value(QLatin1String(column)).toString().isEmpty(), column);
        // The copy is a new, unsaved record.
        QVERIFY(f.reg->isNewRecord());
    }

    // Every maker's registrations, the highest document number first.
    void listsEveryMaker()
    {
        Fixture f;
        // Three makers, one of them with a closed record, so the list can be shown not to filter
        // by maker or by state.
        f.addRecord(QStringLiteral("HX-1"), QStringLiteral("SH-002"), State::Open, QStringLiteral("李四"));
        f.addRecord(QStringLiteral("HX-2"), QStringLiteral("SH-010"), State::Open, QStringLiteral("Admin"));
        f.addRecord(QStringLiteral("HX-3"), QStringLiteral("SH-005"), State::Closed, QStringLiteral("王芳"));
        f.reg->open();
        QStringList codes;
        for (int r = 0; r < f.reg->records().recordCount(); ++r)
            codes << f.reg->records().value(r, QStringLiteral("WobACode")).toString();
        // Ordered by document number from highest down: SH-010, SH-005, SH-002.
        QCOMPARE(codes, (QStringList{"HX-2", "HX-3", "HX-1"}));
    }

    // Write off, undo, close, reopen, edit and delete from each state: what is allowed, what
    // is refused with which message, and which code each checks.
    void stateMachine_data()
    {
        // Each row: the starting state, the command, the rights the check refuses, the expected
        // result, the one right logged (empty for none), the last message text, and the state
        // stored afterwards.
        QTest::addColumn<State>("state");
        QTest::addColumn<QString>("command"); // audit, close, edit, delete
        QTest::addColumn<QStringList>("refused");
        QTest::addColumn<bool>("done");
        QTest::addColumn<QString>("checked");
        QTest::addColumn<QString>("message");
        QTest::addColumn<State>("after");
        const QStringList none;
        const QString locked = QStringLiteral("单据已经被核销或已结案，不能进行编辑！");
        const QString noDelete = QStringLiteral("单据已经被核销或已结案，不能删除！");
        const QString closedText = QStringLiteral("已经结案的单据不允许核销或反核销的操作！");
        const QString notWrittenOff = QStringLiteral("单据还未核销，不能结案！");
        const QString question = QStringLiteral("删除操作不可恢复，您确定要删除当前记录吗？");
        // Writing off and undoing both succeed unless their own right is refused, in which case
        // the stored state is left unchanged and no message is expected.
        QTest::newRow("write off") << State::Open << "audit" << none << true << "O03Y03A4B04"
                                   << "" << State::WrittenOff;
        QTest::newRow("write off refused") << State::Open << "audit" << QStringList{"O03Y03A4B04"} << false << "O03Y03A4B04"
                                           << "" << State::Open;
        QTest::newRow("undo the write-off") << State::WrittenOff << "audit" << none << true << "O03Y03A4B04B"
                                            << "" << State::Open;
        QTest::newRow("undo refused") << State::WrittenOff << "audit" << QStringList{"O03Y03A4B04B"} << false << "O03Y03A4B04B"
                                      << "" << State::WrittenOff;
        // A closed record refuses a write-off before any right is asked for, so nothing is logged.
        QTest::newRow("write off a closed one") << State::Closed << "audit" << none << false << "" << closedText << State::Closed;
        // Closing an open record asks for the right first and only then refuses because it is not
        // written off.
        QTest::newRow("close an open one") << State::Open << "close" << none << false << "O03Y03A4B12" << notWrittenOff
                                           << State::Open;
        QTest::newRow("close") << State::WrittenOff << "close" << none << true << "O03Y03A4B12"
                               << "" << State::Closed;
        QTest::newRow("close refused") << State::WrittenOff << "close" << QStringList{"O03Y03A4B12"} << false << "O03Y03A4B12"
                                       << "" << State::WrittenOff;
        // Reopening a closed record returns it to written off, not to open.
        QTest::newRow("reopen") << State::Closed << "close" << none << true << "O03Y03A4B12B"
                                << "" << State::WrittenOff;
        QTest::newRow("reopen refused") << State::Closed << "close" << QStringList{"O03Y03A4B12B"} << false << "O03Y03A4B12B"
                                        << "" << State::Closed;
        // Editing asks for its right from every state but only an open record is allowed.
        QTest::newRow("edit an open one") << State::Open << "edit" << none << true << "O03Y03A4B02"
                                          << "" << State::Open;
        QTest::newRow("edit a written-off one")
            << State::WrittenOff << "edit" << none << false << "O03Y03A4B02" << locked << State::WrittenOff;
        QTest::newRow("edit a closed one") << State::Closed << "edit" << none << false << "O03Y03A4B02" << locked
                                           << State::Closed;
        // For an open record the expected message is the delete confirmation itself; its stored
        // state is unused, since the delete branch returns after counting rows.
        QTest::newRow("delete an open one") << State::Open << "delete" << none << true << "O03Y03A4B03" << question
                                            << State::Open;
        QTest::newRow("delete a written-off one")
            << State::WrittenOff << "delete" << none << false << "O03Y03A4B03" << noDelete << State::WrittenOff;
        QTest::newRow("delete a closed one")
            << State::Closed << "delete" << none << false << "O03Y03A4B03" << noDelete << State::Closed;
    }
    void stateMachine()
    {
        QFETCH(State, state);
        QFETCH(QString, command);
        QFETCH(QStringList, refused);
        QFETCH(bool, done);
        QFETCH(QString, checked);
        QFETCH(QString, message);
        QFETCH(State, after);
        Fixture f;
        f.addRecord(QStringLiteral("HX-1"), QStringLiteral("SH-1"), state);
        f.reg->open();
        // The captions before the command reflect the state the record was inserted in.
        const RegisterActions before = f.reg->actions();
        QCOMPARE(before.auditCaption, state == State::Open ? QStringLiteral("核销 &A") : QStringLiteral("反销 &A"));
        QCOMPARE(before.closingCaption, state == State::Closed ? QStringLiteral("反结 &O") : QStringLiteral("结案 &O"));
        // Adding codes to the fixture's refused list makes its right check deny them.
        for (const QString& r : refused)
            f.refused << r;
        // Taken a second early so a close time stored to whole seconds still does not compare as
        // earlier.
        const QDateTime clock = QDateTime::currentDateTime().addSecs(-1);
        bool result = false;
        if (command == QStringLiteral("audit"))
            result = f.reg->audit();
        else if (command == QStringLiteral("close"))
            result = f.reg->toggleClosing();
        else if (command == QStringLiteral("edit"))
            result = f.reg->edit();
        else {
            // The confirmation asked before deleting is answered Ok, so the outcome depends on the
            // state and rights alone.
            f.messages.answer(MessageButton::Ok);
            result = f.reg->remove();
        }
        QCOMPARE(result, done);
        // Exactly the one right named in the row is logged, or none when it is empty.
        QCOMPARE(f.logged, checked.isEmpty() ? QStringList() : QStringList{checked});
        QCOMPARE(f.messages.lastText(), message);
        if (command == QStringLiteral("delete")) {
            // A successful delete leaves no row; a refused one leaves the single record.
            QCOMPARE(f.t.db().scalar(QStringLiteral("SELECT count(*) FROM TWriteOffsBill")).toInt(), done ? 0 : 1);
            return;
        }
        // The stored state is read back from the columns: written off when the write-off person is
        // set, closed when the close time is set, and each partner column must agree.
        const bool writtenOff = !f.stored("WobWriteOffs").toString().isEmpty();
        const bool closed = !f.stored("WobCloseDate").isNull();
        QCOMPARE(writtenOff, after != State::Open);
        QCOMPARE(!f.stored("WobWriteOffsDate").isNull(), after != State::Open);
        QCOMPARE(closed, after == State::Closed);
        QCOMPARE(!f.stored("WobCloseMen").toString().isEmpty(), after == State::Closed);
        // A write-off records the operator and the business date, not the clock.
        if (done && command == QStringLiteral("audit") && after == State::WrittenOff) {
            QCOMPARE(f.stored("WobWriteOffs").toString(), QStringLiteral("Admin"));
            QCOMPARE(f.stored("WobWriteOffsDate").toDate(), QDate(2026, 12, 12)); // the business date
        }
        // Closing records the operator and the current clock time.
        if (done && command == QStringLiteral("close") && after == State::Closed) {
            QCOMPARE(f.stored("WobCloseMen").toString(), QStringLiteral("Admin"));
            QVERIFY(f.stored("WobCloseDate").toDateTime() >= clock); // the clock's time of day
        }
        // Only a successful edit leaves the register in edit.
        QCOMPARE(f.reg->isEditing(), done && command == QStringLiteral("edit"));
        // After a successful command the captions follow the new state.
        if (done && command != QStringLiteral("edit")) {
            QCOMPARE(f.reg->actions().auditCaption, after == State::Open ? QStringLiteral("核销 &A") : QStringLiteral("反销 &A"));
            QCOMPARE(
                f.reg->actions().closingCaption, after == State::Closed ? QStringLiteral("反结 &O") : QStringLiteral("结案 &O"));
        }
    }

    // The whole road back: closed, reopened, write-off undone, editable again.
    void reopenedAndUndoneIsEditable()
    {
        Fixture f;
        f.addRecord(QStringLiteral("HX-1"), QStringLiteral("SH-1"), State::Closed);
        f.reg->open();
        // Each step back is required in order: a closed record refuses edit, once reopened it is
        // still written off and still refuses, and only after the write-off is undone does edit
        // succeed.
        QVERIFY(!f.reg->edit());
        QVERIFY(f.reg->toggleClosing());
        QVERIFY(!f.reg->edit());
        QVERIFY(f.reg->audit());
        QVERIFY(f.reg->edit());
        f.reg->setValue(QStringLiteral("WobBillEstate"), QStringLiteral("单据已回"));
        QVERIFY(f.reg->save());
        QCOMPARE(f.stored("WobBillEstate").toString(), QStringLiteral("单据已回"));
    }

    void search_data()
    {
        QTest::addColumn<QString>("criterion");
        QTest::addColumn<QString>("text");
        // Range is the index of the date range to set: 0 registration, 1 bill, 2 delivery.
        QTest::addColumn<int>("range"); // -1: the default dates only
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("found");
        // HX-1 registered today, HX-2 registered 40 days ago (both billed and delivered a year ago),
        // HX-3 registered today by 李四, closed by 王芳, with merchandiser and salesman
        const QDate today = QDate::currentDate();
        const QStringList none;
        // With the default registration dates, HX-2, registered forty days ago, falls outside and
        // only the two of today are found.
        QTest::newRow("the last 30 days by registration date") << ""
                                                               << "" << -1 << QDate() << QDate() << QStringList{"HX-1", "HX-3"};
        // One day either side of a year ago catches HX-1 and HX-2, whose bill dates are a year
        // back, and not HX-3, billed today.
        QTest::newRow("bill date range") << ""
                                         << "" << 1 << today.addYears(-1).addDays(-1) << today.addYears(-1).addDays(1)
                                         << QStringList{"HX-1", "HX-2"};
        // A delivery range from yesterday with no end finds only HX-3, the one delivered today.
        QTest::newRow("delivery from") << ""
                                       << "" << 2 << today.addDays(-1) << QDate() << QStringList{"HX-3"};
        QTest::newRow("maker whole") << "WobMaker"
                                     << "李四" << -1 << QDate() << QDate() << QStringList{"HX-3"};
        // A maker is matched whole, so part of a name finds nothing.
        QTest::newRow("maker part matches nothing") << "WobMaker"
                                                    << "李" << -1 << QDate() << QDate() << none;
        // "00" appears in all three numbers, but HX-2 is dropped by the default registration
        // range, leaving HX-1 and HX-3.
        QTest::newRow("document number contains") << "WobSCode"
                                                  << "00" << -1 << QDate() << QDate() << QStringList{"HX-1", "HX-3"};
        // Every record has the same Suzhou partner; again the default dates exclude HX-2.
        QTest::newRow("partner contains") << "WobComp"
                                          << "苏州" << -1 << QDate() << QDate() << QStringList{"HX-1", "HX-3"};
        QTest::newRow("merchandiser") << "WobBillMerchandiser"
                                      << "陈静" << -1 << QDate() << QDate() << QStringList{"HX-3"};
        QTest::newRow("salesman") << "WobBillOperation"
                                  << "刘洋" << -1 << QDate() << QDate() << QStringList{"HX-3"};
        QTest::newRow("closed by") << "WobCloseMen"
                                   << "王芳" << -1 << QDate() << QDate() << QStringList{"HX-3"};
        QTest::newRow("document kind") << "WobBillType"
                                       << "出库单" << -1 << QDate() << QDate() << QStringList{"HX-3"};
    }
    void search()
    {
        QFETCH(QString, criterion);
        QFETCH(QString, text);
        QFETCH(int, range);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, found);
        Fixture f;
        const QDate today = QDate::currentDate();
        // HX-1 and HX-2 get bill and delivery dates a year back, while HX-3 sets its own to today
        // along with its merchandiser, salesman and document kind.
        const QVariantMap yearAgo{{"WobBillDate", today.addYears(-1)}, {"WobBillDeliveryDate", today.addYears(-1)}};
        f.addRecord(QStringLiteral("HX-1"), QStringLiteral("SH-001"), State::Open, QStringLiteral("Admin"), today, yearAgo);
        f.addRecord(QStringLiteral("HX-2"), QStringLiteral("SH-002"), State::WrittenOff, QStringLiteral("Admin"),
            today.addDays(-40), yearAgo);
        f.addRecord(QStringLiteral("HX-3"), QStringLiteral("SH-003"), State::Closed, QStringLiteral("李四"), today,
            {{"WobBillDate", today}, {"WobBillDeliveryDate", today}, {"WobBillMerchandiser", "陈静"},
                {"WobBillOperation", "刘洋"}, {"WobBillType", "出库单"}});
        f.refused << QStringLiteral("O03Y03A4B13B3"); // no right beyond the search's own matters
        SearchController search(registers::writeOffsBillRegister(), f.t.db(), f.session, f.check());
        // After resetting, the bill and delivery ranges are left open, as the next line checks.
        search.resetDates();
        QVERIFY(!search.dateFrom(1).isValid() && !search.dateFrom(2).isValid());
        if (range >= 0) {
            // The registration range is opened so only the chosen range filters.
            search.setDateRange(0, QDate(), QDate()); // the registration date left open
            search.setDateRange(range, from, to);
        }
        if (!criterion.isEmpty())
            search.setCriterion(criterion, text);
        QVERIFY(search.find());
        QStringList codes;
        for (int r = 0; r < search.results().recordCount(); ++r)
            codes << search.results().value(r, QStringLiteral("WobACode")).toString();
        QCOMPARE(codes, found); // in the order they were registered
        // Printing stays unavailable from this search under the fixture's rights.
        QVERIFY(!search.printAllowed());
    }
};

// These tests touch no widgets, so the application is started without a GUI.
QTEST_GUILESS_MAIN(TestWriteOffsBill)
#include "tst_writeoffsbill.moc"
