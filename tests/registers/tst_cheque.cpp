// The cheque register on the engine the test runs on: numbers of rule 6 in PjACode, the
// amount in words filled as the amount is typed, required fields, Copy, and the search with
// its amount typed in any usual way (and refused when it is no number), the maker matched as a
// whole and the visibility rule.

#include "kernel/forms/RegisterController.h"
#include "kernel/forms/SearchController.h"
#include "registers/model/RegisterCatalogue.h"
#include "tests/support/RegisterFixture.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestDatabase.h"

#include <QSet>
#include <QSignalSpy>
#include <QTest>

using namespace lumeno;
using namespace lumeno::forms;
using lumeno::test::ScriptedMessages;
using lumeno::test::TestDatabase;

namespace {

struct Fixture : test::RegisterFixture {
    Fixture() : RegisterFixture(registers::chequeRegister(), QStringLiteral("总经理室")) { }
    // Writes a TCheck row straight into the test database, without going through the register, so
    // no number is drawn and no right is checked. PjSCode is built from the code, so every row has
    // a source number.
    void addCheque(const QString& code, const QString& maker, double money, const QDate& date = QDate(2026, 12, 10))
    {
        t.db().insert(QStringLiteral("TCheck"),
            {{"PjACode", code}, {"PjMaker", maker}, {"PjDate", date}, {"PjMoney", money},
                {"PjSCode", QString(QStringLiteral("S-") + code)}, {"PjType", "转账支票"}, {"PjFkComp", "本公司"},
                {"PjSkComp", "杭州电力工程有限公司"}});
    }
    // Sets the four fields named by the save message: source number, paper type, payer and payee.
    // PjMoney is not among them, so a paper with no amount saves.
    void fillRequired()
    {
        reg->setValue(QStringLiteral("PjSCode"), QStringLiteral("10203040"));
        reg->setValue(QStringLiteral("PjType"), QStringLiteral("转账支票"));
        reg->setValue(QStringLiteral("PjFkComp"), QStringLiteral("本公司"));
        reg->setValue(QStringLiteral("PjSkComp"), QStringLiteral("杭州电力工程有限公司"));
    }
};

// Collects PjACode of every result row in result order, so each comparison checks the order as
// well as which papers were found.
QStringList codes(db::RecordSet& rows)
{
    QStringList found;
    for (int r = 0; r < rows.recordCount(); ++r)
        found << rows.value(r, QStringLiteral("PjACode")).toString();
    return found;
}

} // namespace

// Each slot builds its own Fixture, so no records, logged codes or refusals carry from one test or
// data row to the next.
class TestCheque : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The words follow the amount as it is typed; the form learns which field was filled.
    void amountInWords_data()
    {
        QTest::addColumn<QVariant>("amount");
        QTest::addColumn<QString>("words");
        // Here 伍角 follows 肆元 directly, while 10.5 and 128,650.50 put 零 before the 角 because the
        // ones digit is zero. A whole amount ends in 整.
        QTest::newRow("1234.5") << QVariant(1234.5) << "壹仟贰佰叁拾肆元伍角";
        QTest::newRow("10") << QVariant(10.0) << "壹拾元整";
        QTest::newRow("10.5") << QVariant(10.5) << "壹拾元零伍角";
        // The zero thousands between 万 and 佰 give a single 零, not one per zero digit.
        QTest::newRow("100,100") << QVariant(100100.0) << "壹拾万零壹佰元整";
        QTest::newRow("1,234.56") << QVariant(1234.56) << "壹仟贰佰叁拾肆元伍角陆分";
        QTest::newRow("128,650.50") << QVariant(128650.5) << "壹拾贰万捌仟陆佰伍拾元零伍角";
        // Below one yuan there is no 元 part at all.
        QTest::newRow("0.5") << QVariant(0.5) << "伍角";
        // Zero, a negative amount and a null QVariant all expect the words emptied, not left at
        // the words of 77.
        QTest::newRow("zero empties") << QVariant(0.0) << "";
        QTest::newRow("negative empties") << QVariant(-12.34) << "";
        QTest::newRow("cleared empties") << QVariant() << "";
    }
    void amountInWords()
    {
        QFETCH(QVariant, amount);
        QFETCH(QString, words);
        Fixture f;
        QVERIFY(f.reg->newRecord());
        f.reg->setValue(QStringLiteral("PjMoney"), 77.0); // words there before, replaced or emptied
        // The spy is made after the first setValue, so only the change under test is counted.
        QSignalSpy filled(f.reg.get(), &RegisterController::valuesFilled);
        f.reg->setValue(QStringLiteral("PjMoney"), amount);
        QCOMPARE(f.reg->value(QStringLiteral("PjCnMoney")).toString(), words);
        // Exactly one emission, and its first argument names only PjCnMoney. This holds for the
        // rows that empty the words too.
        QCOMPARE(filled.count(), 1);
        QCOMPARE(filled.first().first().toStringList(), QStringList{QStringLiteral("PjCnMoney")});
        // the words stay editable: a correction by hand is kept
        f.reg->setValue(QStringLiteral("PjCnMoney"), QStringLiteral("手写"));
        QCOMPARE(f.reg->value(QStringLiteral("PjCnMoney")).toString(), QStringLiteral("手写"));
    }

    // Numbers of rule 6 in PjACode; a number stored meanwhile is drawn again at Save.
    void numbersOfItsRuleAndRequiredFields()
    {
        Fixture f;
        QVERIFY(f.reg->newRecord());
        // New logs exactly one right code, the same one Copy checks below.
        QCOMPARE(f.logged, QStringList{QStringLiteral("O03Y03A1B01")});
        const QString shown = f.reg->value(QStringLiteral("PjACode")).toString();
        // On an empty TCheck the first number ends in the counter 0001.
        QCOMPARE(shown, QStringLiteral("PJ-20261212-0001"));
        // The maker is filled by the register, not typed.
        QCOMPARE(f.reg->value(QStringLiteral("PjMaker")).toString(), QStringLiteral("Admin"));
        // These columns are kept by the register. QVERIFY2 prints the column name when one of them
        // is editable.
        for (const char* column : {"PjACode", "PjDate", "PjMaker", "PjAuditor", "PjAuditDate"})
            QVERIFY2(f.reg->isReadOnly(QLatin1String(column)), column);
        // The words are filled automatically but stay editable, as amountInWords relies on.
        QVERIFY(!f.reg->isReadOnly(QStringLiteral("PjCnMoney")));

        const QString message = QStringLiteral("原始编号、票据类型、付款及收款单位为必填项目！");
        // A blank form fails on the required fields, with the single message listing all four.
        QVERIFY(!f.reg->save());
        QCOMPARE(f.messages.lastText(), message);
        f.fillRequired();
        // One missing field is enough to refuse. The form stays in edit so the user can correct
        // it.
        f.reg->setValue(QStringLiteral("PjSkComp"), QString());
        QVERIFY(!f.reg->save());
        QVERIFY(f.reg->isEditing());
        f.reg->setValue(QStringLiteral("PjSkComp"), QStringLiteral("杭州电力工程有限公司"));

        // A second connection stores the number this form shows. Save must see the clash and draw
        // the next counter, 0002, instead of failing on a duplicate.
        auto other = f.t.openAnother();
        other->insert(QStringLiteral("TCheck"), {{"PjACode", shown}, {"PjMaker", "李四"}});
        QVERIFY(f.reg->save());
        QCOMPARE(f.reg->value(QStringLiteral("PjACode")).toString(), QStringLiteral("PJ-20261212-0002"));

        // Audited papers are not edited; the audit goes by PjAuditor.
        QVERIFY(f.reg->audit());
        // The auditor is the operator who audited.
        QCOMPARE(f.reg->value(QStringLiteral("PjAuditor")).toString(), QStringLiteral("Admin"));
        // Once audited, the audit command's caption switches to its reverse.
        QCOMPARE(f.reg->actions().auditCaption, QStringLiteral("反审 &A"));
        // Edit is refused with a message while PjAuditor is set.
        QVERIFY(!f.reg->edit());
        QCOMPARE(f.messages.lastText(), QStringLiteral("单据已经被审核，不能进行编辑！"));
    }

    // Copy carries the bank panels, purpose, subjects and password, never the source number,
    // the amount or its words; it makes New's check only.
    void copyTakesTheBankPanelsNotTheAmount()
    {
        Fixture f;
        QVERIFY(f.reg->newRecord());
        f.fillRequired();
        f.reg->setValue(QStringLiteral("PjFkBank"), QStringLiteral("工商银行"));
        f.reg->setValue(QStringLiteral("PjSkZh"), QStringLiteral("6222 0000 1111"));
        f.reg->setValue(QStringLiteral("PjPassword"), QStringLiteral("8841-2203"));
        f.reg->setValue(QStringLiteral("PjMoney"), 500.0);
        QVERIFY(f.reg->save());
        // Cleared so that only the codes Copy checks are compared next.
        f.logged.clear();
        QVERIFY(f.reg->copy());
        QCOMPARE(f.logged, QStringList{QStringLiteral("O03Y03A1B01")});
        // The copy draws a fresh number. 0001 is stored, so it gets 0002.
        QCOMPARE(f.reg->value(QStringLiteral("PjACode")).toString(), QStringLiteral("PJ-20261212-0002"));
        QCOMPARE(f.reg->value(QStringLiteral("PjFkBank")).toString(), QStringLiteral("工商银行"));
        QCOMPARE(f.reg->value(QStringLiteral("PjSkZh")).toString(), QStringLiteral("6222 0000 1111"));
        QCOMPARE(f.reg->value(QStringLiteral("PjPassword")).toString(), QStringLiteral("8841-2203"));
        QCOMPARE(f.reg->value(QStringLiteral("PjType")).toString(), QStringLiteral("转账支票"));
        // Source number, words and amount are cleared, so a copied paper cannot repeat the stored
        // one's amount by accident.
        QVERIFY(f.reg->value(QStringLiteral("PjSCode")).toString().isEmpty());
        QVERIFY(f.reg->value(QStringLiteral("PjCnMoney")).toString().isEmpty());
        QVERIFY(f.reg->value(QStringLiteral("PjMoney")).toDouble() == 0.0);
        // refused New: Copy changes nothing
        f.reg->cancel();
        // With New's code refused, Copy fails before changing anything: the form does not enter
        // edit.
        f.refused << QStringLiteral("O03Y03A1B01");
        QVERIFY(!f.reg->copy());
        QVERIFY(!f.reg->isEditing());
    }

    // The amount criterion: typed with grouping or either decimal separator, bound as a number;
    // a text that is no number is refused with a message naming it, and nothing is searched.
    void amountCriterion_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<bool>("refused");
        // Results come newest first, and PJ-4 is inserted last.
        const QStringList all = {"PJ-4", "PJ-3", "PJ-2", "PJ-1"};
        QTest::newRow("grouped with a point") << "1,234.50" << QStringList{"PJ-1"} << false;
        QTest::newRow("plain") << "1234.5" << QStringList{"PJ-1"} << false;
        // Spaces are dropped and the comma is read as the decimal separator here, giving 1234.5.
        QTest::newRow("spaces, decimal comma") << " 1 234,50 " << QStringList{"PJ-1"} << false;
        // Points group thousands and the comma is the decimal separator: again 1234.5.
        QTest::newRow("grouped with points") << "1.234,5" << QStringList{"PJ-1"} << false;
        // Three digits after a single comma read as grouping: 128650, not 128.65.
        QTest::newRow("a comma grouping thousands") << "128,650" << QStringList{"PJ-3"} << false;
        QTest::newRow("whole number") << "12" << QStringList{"PJ-2"} << false;
        // It parses, but the match is exact, so neither 1234.5 nor 1234.0 is found.
        QTest::newRow("no such amount") << "1234.51" << QStringList() << false;
        // An empty amount adds no condition, so all four papers are found.
        QTest::newRow("empty: no condition") << "" << all << false;
        QTest::newRow("letters") << "abc" << QStringList() << true;
        // Text that would read as a condition is refused like letters, because the criterion is
        // bound only as a parsed number.
        QTest::newRow("statement text") << "0 or 1=1" << QStringList() << true;
        // Groups of irregular width are refused rather than read as 1234.
        QTest::newRow("bad grouping") << "1,23,4" << QStringList() << true;
    }
    void amountCriterion()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        QFETCH(bool, refused);
        Fixture f;
        f.addCheque(QStringLiteral("PJ-1"), QStringLiteral("Admin"), 1234.5);
        f.addCheque(QStringLiteral("PJ-2"), QStringLiteral("Admin"), 12.0);
        f.addCheque(QStringLiteral("PJ-3"), QStringLiteral("Admin"), 128650.0);
        f.addCheque(QStringLiteral("PJ-4"), QStringLiteral("Admin"), 1234.0);
        // The search runs on the same catalogue entry, database and session as the register.
        // f.check() supplies the rights check, so refusals apply here too.
        SearchController search(registers::chequeRegister(), f.t.db(), f.session, f.check());
        search.setCriterion(QStringLiteral("PjMoney"), typed);
        // The refusal is set by setCriterion itself, before any find.
        QCOMPARE(search.refusal().isEmpty(), !refused);
        if (refused) {
            QVERIFY(search.refusal().contains(typed));
            // The message starts with the field's label and quotes what was typed.
            QVERIFY(search.refusal().startsWith(QStringLiteral("小写金额：")));
            // Find then fails and leaves the result set closed, so no query runs with a bad
            // amount.
            QVERIFY(!search.find());
            QVERIFY(!search.results().isOpen());
            return;
        }
        QVERIFY(search.find());
        QCOMPARE(codes(search.results()), found); // newest first
    }

    // A payer or payee name naming exactly one client or supplier fills its bank and account
    // criteria; several or none empty them.
    void partnerCriteriaFillBankAndAccount_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("bank");
        QTest::addColumn<QString>("account");
        QTest::newRow("one client") << "电力"
                                    << "杭州电力工程有限公司"
                                    << "建设银行西湖支行"
                                    << "3300 1617";
        QTest::newRow("one supplier") << "机电"
                                      << "青岚机电设备有限公司"
                                      << "工商银行"
                                      << "1202 0210";
        // The typed text is part of both partners' names, so no single partner is chosen.
        QTest::newRow("several") << "有限公司"
                                 << "有限公司"
                                 << ""
                                 << "";
        QTest::newRow("none") << "不存在"
                              << "不存在"
                              << ""
                              << "";
    }
    void partnerCriteriaFillBankAndAccount()
    {
        QFETCH(QString, typed);
        QFETCH(QString, name);
        QFETCH(QString, bank);
        QFETCH(QString, account);
        Fixture f;
        f.t.db().insert(QStringLiteral("TClient"),
            {{"ClientCode", "K1"}, {"ClientName", "杭州电力工程有限公司"}, {"ClientFlag", "客户"},
                {"ClientBank", "建设银行西湖支行"}, {"ClientZh", "3300 1617"}, {"ClientSalesman", "Admin"}});
        f.t.db().insert(QStringLiteral("TClient"),
            {{"ClientCode", "G1"}, {"ClientName", "青岚机电设备有限公司"}, {"ClientFlag", "供应商"}, {"ClientBank", "工商银行"},
                {"ClientZh", "1202 0210"}, {"ClientSalesman", "Admin"}});
        // the operator holds the own-partner rights: his own clients and suppliers are found
        SearchController search(registers::chequeRegister(), f.t.db(), f.session, f.check());
        // Criteria are set beforehand so that their emptying can be seen. PjFkBank is on the payer
        // side and must survive a payee look-up.
        search.setCriterion(QStringLiteral("PjFkBank"), QStringLiteral("付款行"));
        search.setCriterion(QStringLiteral("PjSkBank"), QStringLiteral("旧银行"));
        search.setCriterion(QStringLiteral("PjSkZh"), QStringLiteral("旧账号"));
        search.setCriterion(QStringLiteral("PjSkComp"), typed);
        // The payee look-up yields three entries in every data row, whether one, several or no
        // partner matched.
        QCOMPARE(search.lookUpPartner(QStringLiteral("PjSkComp")).size(), 3);
        // For several or none the name criterion keeps the typed text. For one match it becomes
        // the partner's full name.
        QCOMPARE(search.criterion(QStringLiteral("PjSkComp")), name == QStringLiteral("有限公司") ? typed : name);
        QCOMPARE(search.criterion(QStringLiteral("PjSkBank")), bank);
        QCOMPARE(search.criterion(QStringLiteral("PjSkZh")), account);
        QCOMPARE(search.criterion(QStringLiteral("PjFkBank")), QStringLiteral("付款行")); // the other side untouched
        // A field with no partner look-up yields nothing.
        QVERIFY(search.lookUpPartner(QStringLiteral("PjMoney")).isEmpty());
    }

    // The maker is matched as a whole, within what the operator may see.
    void makerAndVisibility_data()
    {
        QTest::addColumn<QString>("maker");
        QTest::addColumn<QStringList>("refused");
        QTest::addColumn<QStringList>("found");
        // Refusing both codes leaves only the operator's own papers. Refusing just the second
        // gives department visibility.
        const QStringList own = {"O03Y03A1B12B4", "O03Y03A1B12B5"};
        const QStringList dept = {"O03Y03A1B12B5"};
        QTest::newRow("all") << "" << QStringList() << QStringList{"PJ-3", "PJ-2", "PJ-1"};
        QTest::newRow("whole maker") << "Admin" << QStringList() << QStringList{"PJ-3", "PJ-1"};
        // A part of a maker's name finds nothing: the maker is compared whole.
        QTest::newRow("part of a maker") << "Adm" << QStringList() << QStringList();
        QTest::newRow("own only") << "" << own << QStringList{"PJ-3", "PJ-1"};
        // A typed maker outside what the operator may see finds nothing; typing it does not widen
        // visibility.
        QTest::newRow("own, another maker typed") << "李四" << own << QStringList();
        // The other maker sits in a different department from the fixture's operator, so
        // department visibility drops PJ-2.
        QTest::newRow("department") << "" << dept << QStringList{"PJ-3", "PJ-1"};
    }
    void makerAndVisibility()
    {
        QFETCH(QString, maker);
        QFETCH(QStringList, refused);
        QFETCH(QStringList, found);
        Fixture f;
        // A second operator in another department is needed so the department rule has a paper to
        // exclude.
        f.t.db().insert(QStringLiteral("DicOperator"),
            {{"OperatorCode", "0002"}, {"OperatorName", "李四"}, {"OperatorType", "操作员"}, {"OperatorDept", "销售部"}});
        f.addCheque(QStringLiteral("PJ-1"), QStringLiteral("Admin"), 1.0);
        f.addCheque(QStringLiteral("PJ-2"), QStringLiteral("李四"), 2.0);
        f.addCheque(QStringLiteral("PJ-3"), QStringLiteral("Admin"), 3.0);
        // Refusals are registered before the search is built, since f.check() carries them.
        for (const QString& r : refused)
            f.refused << r;
        SearchController search(registers::chequeRegister(), f.t.db(), f.session, f.check());
        search.setCriterion(QStringLiteral("PjMaker"), maker);
        QVERIFY(search.find());
        QCOMPARE(codes(search.results()), found);
    }
};

// GUI-less main: only controllers and record sets are used, no widgets.
QTEST_GUILESS_MAIN(TestCheque)
#include "tst_cheque.moc"
