// The office registers on the engine the test runs on: what they share (numbers, required
// fields, Copy of the descriptive columns only, audit, what the search shows), and what each
// has of its own: the dispatch's own company and exchange, purchase lines saved and deleted
// with their request, the sample goods chooser, the leave search without a department level,
// and the employee cards and labels with Copy, Delete and the workbook import.

#include "kernel/db/DbError.h"
#include "kernel/exchange/ImportExcel.h"
#include "kernel/forms/RegisterController.h"
#include "kernel/forms/SearchController.h"
#include "office/model/OfficeRegisters.h"
#include "reports/engine/PrintSources.h"
#include "reports/engine/ReportDataset.h"
#include "reports/engine/ReportEngine.h"
#include "reports/engine/ReportTemplate.h"
#include "tests/support/RegisterFixture.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace lumeno;
using namespace lumeno::forms;

namespace {

// Walks officeRegisters() in order and returns the first descriptor with that form name, or
// nullptr when there is none.
const forms::RegisterDescriptor* byForm(const QString& form)
{
    for (const forms::RegisterDescriptor* d : office::officeRegisters())
        if (d->formName == form)
            return d;
    return nullptr;
}

// What Save needs of each register, as a user would type it.
QVariantMap requiredValues(const QString& form)
{
    const QDate day(2026, 12, 20);
    // Each branch returns exactly the register's required columns; numberedRegisters checks this
    // count against d->required. The shared day keeps the date fields the same from run to run.
    if (form == QStringLiteral("TfrmSend"))
        return {{"SendGoods", "样品"}, {"SendSjComp", "杭州电力工程有限公司"}, {"SendComp", "顺丰速运"}, {"SendNo", "SF1001"},
            {"SendType", "样品"}};
    if (form == QStringLiteral("TfrmLeave"))
        return {{"LCardID", "E01"}, {"LName", "林晓"}, {"LSubject", "探亲"}, {"LType", "年假"}};
    if (form == QStringLiteral("TfrmTravel"))
        return {{"TCardID", "E02"}, {"TName", "周明"}, {"TSubject", "客户拜访"}, {"TType", "国内"}};
    if (form == QStringLiteral("TfrmContactLetter"))
        return {{"CLTheme", "交货计划"}, {"CLSubject", "提前交货"}, {"CLType", "内部函件"}};
    if (form == QStringLiteral("TfrmStockList"))
        return {{"SlDept", "生产部"}, {"SlRequiredDate", day}, {"SlType", "生产物料"}};
    // The fallback serves TfrmSample, and it also serves any form name not listed above.
    return {{"SpComp", "杭州电力工程有限公司"}, {"SpGoodsName", "控制柜"}, {"SpRequiredDate", day}, {"SpType", "打样"}};
}

// Collects one column from every row and sorts it, so the comparisons do not depend on the order
// the search returns. searchVisibility uses it on the maker column.
QStringList codes(db::RecordSet& rows, const QString& column)
{
    QStringList found;
    for (int r = 0; r < rows.recordCount(); ++r)
        found << rows.value(r, column).toString();
    found.sort();
    return found;
}

} // namespace

class TestOffice : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives the number New must draw (the first of the sequence ends in 0001), the
    // combined message Save shows when a required field is missing, and the required fields Copy
    // leaves empty.
    void numberedRegisters_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("retyped"); // required fields a copy does not carry
        QTest::newRow("dispatch") << "TfrmSend"
                                  << "JS-20261212-0001"
                                  << "寄送类型、包裹货物、收寄件单位、寄送单位及单号为必填项目！"
                                  << QStringList{"SendGoods", "SendNo"};
        QTest::newRow("leave") << "TfrmLeave"
                               << "QJ-20261212-0001"
                               << "请假类型、职工编号、职工名称、事由为必填项目！" << QStringList();
        QTest::newRow("travel") << "TfrmTravel"
                                << "CC-20261212-0001"
                                << "出差类型、职工编号及姓名、事由为必填项目！" << QStringList();
        QTest::newRow("letters") << "TfrmContactLetter"
                                 << "LL-20261212-0001"
                                 << "联络类型、主题、事由为必填项目！" << QStringList();
        QTest::newRow("purchase requests") << "TfrmStockList"
                                           << "SG-20261212-0001"
                                           << "申购类别、申购部门、需求日期为必填项目！" << QStringList{"SlRequiredDate"};
        QTest::newRow("samples") << "TfrmSample"
                                 << "YP-20261212-0001"
                                 << "需求类别、对方公司、商品名称、需求日期为必填项目！" << QStringList{"SpRequiredDate"};
    }
    // New draws the register's number; every required field is needed, in turn; Copy takes
    // the descriptive columns and nothing of the number, date, maker or audit; Audit and
    // unaudit; Delete without a record says so.
    void numberedRegisters()
    {
        QFETCH(QString, form);
        QFETCH(QString, number);
        QFETCH(QString, message);
        QFETCH(QStringList, retyped);
        const RegisterDescriptor* d = byForm(form);
        QVERIFY(d);
        test::RegisterFixture f(*d, QStringLiteral("总经理室"));
        RegisterController& reg = *f.reg;
        // With no record yet, Delete refuses and says so.
        QVERIFY(!reg.remove());
        QCOMPARE(f.messages.lastText(), QStringLiteral("没有可删除的数据！"));

        QVERIFY(reg.newRecord());
        // The maker is the fixture's operator.
        QCOMPARE(reg.value(d->codeColumn()).toString(), number);
        QCOMPARE(reg.value(d->makerColumn()).toString(), QStringLiteral("Admin"));
        const QVariantMap required = requiredValues(form);
        // Guards the loop below: if requiredValues and the descriptor differed in count, some
        // required field would go untested.
        QCOMPARE(QStringList(required.keys()).size(), d->required.size());
        // each required field alone missing stops Save with the register's message
        for (const QString& missing : d->required) {
            for (auto it = required.cbegin(); it != required.cend(); ++it)
                reg.setValue(it.key(), it.key() == missing ? QVariant() : it.value());
            QVERIFY2(!reg.save(), qPrintable(missing));
            QCOMPARE(f.messages.lastText(), message);
        }
        for (auto it = required.cbegin(); it != required.cend(); ++it)
            reg.setValue(it.key(), it.value());
        QVERIFY2(reg.save(), qPrintable(f.messages.lastText()));
        // Nothing took the drawn number in the meantime, so Save keeps it.
        const QString saved = reg.value(d->codeColumn()).toString();
        QCOMPARE(saved, number);

        QVERIFY(reg.audit());
        QCOMPARE(reg.value(d->auditorColumn()).toString(), QStringLiteral("Admin"));
        // The session's business date is moved before Copy. The copy's date then has to follow the
        // session, not the record it was copied from.
        f.session.YeWuDate = QDateTime(QDate(2026, 12, 14), QTime(8, 0));
        QVERIFY(reg.copy());
        QVERIFY(reg.isNewRecord());
        // The copy draws a number of its own.
        QVERIFY(reg.value(d->codeColumn()).toString() != saved);
        QCOMPARE(reg.value(d->dateColumn()).toDate(), QDate(2026, 12, 14));
        // The copy carries no audit stamp: the auditor is empty and the audit date is null. The
        // maker is the current operator.
        QCOMPARE(reg.value(d->auditorColumn()).toString(), QString());
        QCOMPARE(reg.value(d->makerColumn()).toString(), QStringLiteral("Admin"));
        QVERIFY(reg.value(d->auditDateColumn()).isNull());
        // what belongs to one record only (a waybill, a date needed) is typed again; the rest
        // of what Save needs comes with the copy
        for (auto it = required.cbegin(); it != required.cend(); ++it) {
            // A retyped field may come back as null or as an empty string; both count as not
            // copied. It is set again so that Save can pass.
            if (retyped.contains(it.key())) {
                QVERIFY2(reg.value(it.key()).isNull() || reg.value(it.key()).toString().isEmpty(), qPrintable(it.key()));
                reg.setValue(it.key(), it.value());
            } else {
                QCOMPARE(reg.value(it.key()), it.value());
            }
        }
        QVERIFY2(reg.save(), qPrintable(f.messages.lastText()));
        // The source record and the copy are both stored.
        QCOMPARE(f.t.db().scalar(QStringLiteral("SELECT count(*) FROM ") + d->table).toInt(), 2);
        QVERIFY(reg.audit()); // the copy
        // Audit toggles: the first call audits the copy and the second takes the audit off again,
        // which leaves the auditor empty.
        QVERIFY(reg.audit()); // and back
        QCOMPARE(reg.value(d->auditorColumn()).toString(), QString());
        // The audit log has to contain the register's own audit code.
        QVERIFY(!f.logged.isEmpty() && f.logged.contains(d->auditCode));
    }

    // The refused column lists the right codes the check denies. makers lists, sorted, the makers
    // whose records the search shows. Denying one code narrows the search to the department, and
    // denying two narrows it to the operator's own records. For leave, denying one code is enough
    // to narrow it to the operator's own records.
    void searchVisibility_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("refused");
        QTest::addColumn<QStringList>("makers");
        QTest::newRow("dispatch, all") << "TfrmSend" << QStringList() << QStringList{"Admin", "李四", "王五"};
        QTest::newRow("dispatch, department") << "TfrmSend" << QStringList{"O02Y02A1B10B5"} << QStringList{"Admin", "李四"};
        QTest::newRow("dispatch, own") << "TfrmSend" << QStringList{"O02Y02A1B10B4", "O02Y02A1B10B5"} << QStringList{"Admin"};
        QTest::newRow("leave, all") << "TfrmLeave" << QStringList() << QStringList{"Admin", "李四", "王五"};
        QTest::newRow("leave, own: no department level") << "TfrmLeave" << QStringList{"O02Y02A3B11B4"} << QStringList{"Admin"};
        QTest::newRow("travel, department") << "TfrmTravel" << QStringList{"O02Y02A4B11B5"} << QStringList{"Admin", "李四"};
        QTest::newRow("letters, own") << "TfrmContactLetter" << QStringList{"O02Y02A5B09B4", "O02Y02A5B09B5"}
                                      << QStringList{"Admin"};
        QTest::newRow("purchase, department") << "TfrmStockList" << QStringList{"O03Y04A1B10B5"} << QStringList{"Admin", "李四"};
        QTest::newRow("samples, own") << "TfrmSample" << QStringList{"O01Y02A1B04", "O01Y02A1B05"} << QStringList{"Admin"};
    }
    // Who sees what in each search: all records, the department's, or his own.
    void searchVisibility()
    {
        QFETCH(QString, form);
        QFETCH(QStringList, refused);
        QFETCH(QStringList, makers);
        const RegisterDescriptor* d = byForm(form);
        test::RegisterFixture f(*d, QStringLiteral("总经理室"));
        // Operator 0002 works in the fixture's department and operator 0003 in another one, so the
        // department level keeps only the first of them.
        f.t.db().insert(QStringLiteral("DicOperator"),
            {{"OperatorCode", "0002"}, {"OperatorName", "李四"}, {"OperatorType", "操作员"}, {"OperatorDept", "总经理室"}});
        f.t.db().insert(QStringLiteral("DicOperator"),
            {{"OperatorCode", "0003"}, {"OperatorName", "王五"}, {"OperatorType", "操作员"}, {"OperatorDept", "销售部"}});
        // One record per maker, dated today so that the range set by resetDates includes all
        // three; the codes run X-1 to X-3.
        int n = 0;
        for (const char* maker : {"Admin", "李四", "王五"})
            f.t.db().insert(d->table,
                {{d->codeColumn(), QStringLiteral("X-%1").arg(++n)}, {d->makerColumn(), maker},
                    {d->dateColumn(), QDate::currentDate()}});
        // The fixture's check refuses these codes, and the SearchController gets that check below.
        f.refused = QSet<QString>(refused.cbegin(), refused.cend());
        SearchController search(*d, f.t.db(), f.session, f.check());
        search.resetDates();
        QVERIFY(search.find());
        QCOMPARE(codes(search.results(), d->makerColumn()), makers);
        // the maker criterion of the searches that match it whole
        if (d->match(d->makerColumn()) == CriterionMatch::Whole) {
            search.setCriterion(d->makerColumn(), QStringLiteral("Admi"));
            search.find();
            QCOMPARE(search.results().recordCount(), 0);
        }
    }

    // A new dispatch goes out from the own company; "交换 &O" makes it the receiver, and the
    // receiver the sender. Copy takes both blocks, the courier and the type.
    void dispatchSenderAndExchange()
    {
        test::RegisterFixture f(office::sendRegister(), QStringLiteral("总经理室"));
        RegisterController& reg = *f.reg;
        const QString company = f.t.db().scalar(QStringLiteral("SELECT CoCnName FROM DicComp")).toString();
        QVERIFY(!company.isEmpty());
        // Exchange refuses while browsing, because there is no record being edited.
        QVERIFY(!reg.runOwnAction(QStringLiteral("btnExchange"))); // browse
        QVERIFY(reg.newRecord());
        // New fills the sender block with the company read from DicComp and a default country.
        QCOMPARE(reg.value(QStringLiteral("SendJjComp")).toString(), company);
        QCOMPARE(reg.value(QStringLiteral("SendJjCountry")).toString(), QStringLiteral("中国"));
        reg.setValue(QStringLiteral("SendSjComp"), QStringLiteral("杭州电力工程有限公司"));
        reg.setValue(QStringLiteral("SendSjCity"), QStringLiteral("杭州"));
        // Exchange swaps whole blocks, empty values included: the receiver had no country, so
        // after the swap the sender's country is empty.
        QVERIFY(reg.runOwnAction(QStringLiteral("btnExchange")));
        QCOMPARE(reg.value(QStringLiteral("SendSjComp")).toString(), company);
        QCOMPARE(reg.value(QStringLiteral("SendSjCountry")).toString(), QStringLiteral("中国"));
        QCOMPARE(reg.value(QStringLiteral("SendJjComp")).toString(), QStringLiteral("杭州电力工程有限公司"));
        QCOMPARE(reg.value(QStringLiteral("SendJjCity")).toString(), QStringLiteral("杭州"));
        QCOMPARE(reg.value(QStringLiteral("SendJjCountry")).toString(), QString());
        // SendSjComp is skipped because Exchange already put the own company there; setting the
        // typed value would undo the swap.
        for (const auto& [k, v] : requiredValues(QStringLiteral("TfrmSend")).toStdMap())
            if (k != QStringLiteral("SendSjComp"))
                reg.setValue(k, v);
        QVERIFY(reg.save());
        QVERIFY(reg.copy());
        QCOMPARE(reg.value(QStringLiteral("SendJjCity")).toString(), QStringLiteral("杭州"));
        QCOMPARE(reg.value(QStringLiteral("SendSjComp")).toString(), company);
        QCOMPARE(reg.value(QStringLiteral("SendNo")).toString(), QString()); // the waybill is not copied
        QCOMPARE(reg.value(QStringLiteral("SendComp")).toString(), QStringLiteral("顺丰速运"));
    }

    // The dispatch search: a sender company named exactly fills the sender criteria, typing on
    // so that none matches empties them; exchange swaps the blocks; "删行 &I" takes a row off
    // the result only.
    void dispatchSearch()
    {
        // The client row supplies the partner's details that lookUpPartner copies into the
        // criteria.
        test::RegisterFixture f(office::sendRegister(), QStringLiteral("总经理室"));
        f.t.db().insert(QStringLiteral("TClient"),
            {{"ClientCode", "K1"}, {"ClientName", "杭州电力工程有限公司"}, {"ClientFlag", "客户"}, {"ClientContact", "周工"},
                {"ClientContactMP", "13900000001"}, {"ClientTel", "0571-1"}, {"ClientAddress", "杭州市文一路1号"},
                {"ClientZip", "310000"}, {"ClientSalesman", "Admin"}});
        SearchController search(office::sendRegister(), f.t.db(), f.session, f.check());
        search.setCriterion(QStringLiteral("SendJjComp"), QStringLiteral("杭州电力"));
        // The partial text is replaced by the client's full name, and the client's contact columns
        // fill the rest of that block. The country takes its default.
        search.lookUpPartner(QStringLiteral("SendJjComp"));
        QCOMPARE(search.criterion(QStringLiteral("SendJjComp")), QStringLiteral("杭州电力工程有限公司"));
        QCOMPARE(search.criterion(QStringLiteral("SendJjPerson")), QStringLiteral("周工"));
        QCOMPARE(search.criterion(QStringLiteral("SendJjMobile")), QStringLiteral("13900000001"));
        QCOMPARE(search.criterion(QStringLiteral("SendJjTel")), QStringLiteral("0571-1"));
        QCOMPARE(search.criterion(QStringLiteral("SendJjAddress")), QStringLiteral("杭州市文一路1号"));
        QCOMPARE(search.criterion(QStringLiteral("SendJjZip")), QStringLiteral("310000"));
        QCOMPARE(search.criterion(QStringLiteral("SendJjCountry")), QStringLiteral("中国"));
        QCOMPARE(search.criterion(QStringLiteral("SendSjPerson")), QString()); // the other side untouched
        // Exchange swaps the two criterion blocks in the search as well.
        search.runOwnAction(QStringLiteral("btnExchange"));
        QCOMPARE(search.criterion(QStringLiteral("SendSjPerson")), QStringLiteral("周工"));
        QCOMPARE(search.criterion(QStringLiteral("SendJjPerson")), QString());
        search.setCriterion(QStringLiteral("SendSjComp"), QStringLiteral("杭州电力工程有限公司X"));
        // A name that matches no client clears the contact criteria of that block, so the values
        // from the swap do not stay.
        search.lookUpPartner(QStringLiteral("SendSjComp"));
        QCOMPARE(search.criterion(QStringLiteral("SendSjPerson")), QString());
        QCOMPARE(search.criterion(QStringLiteral("SendSjZip")), QString());

        // A fresh controller, so the partner criteria set above do not narrow this search.
        SearchController plain(office::sendRegister(), f.t.db(), f.session, f.check());
        f.t.db().insert(
            QStringLiteral("TSend"), {{"SendCode", "JS-1"}, {"SendMaker", "Admin"}, {"SendDate", QDate::currentDate()}});
        f.t.db().insert(
            QStringLiteral("TSend"), {{"SendCode", "JS-2"}, {"SendMaker", "Admin"}, {"SendDate", QDate::currentDate()}});
        plain.resetDates();
        plain.find();
        QCOMPARE(plain.results().recordCount(), 2);
        // removeRow takes the row out of the result only; the count in the table below is still 2.
        QVERIFY(plain.removeRow(0));
        QCOMPARE(plain.results().recordCount(), 1);
        QCOMPARE(f.t.db().scalar(QStringLiteral("SELECT count(*) FROM TSend")).toInt(), 2);
    }

    // Purchase requests: lines saved with the request under its final number, deleted with
    // it, so the number used again shows none of them; Cancel drops every pending line.
    void purchaseLinesGoWithTheirRequest()
    {
        test::RegisterFixture f(office::stockListRegister(), QStringLiteral("生产部"));
        RegisterController& reg = *f.reg;
        // Counts stored lines by request code, to show where Save and Delete wrote.
        auto lineCount = [&](const QString& code) {
            return f.t.db().scalar(QStringLiteral("SELECT count(*) FROM TStockLists WHERE SlCode = ?"), {code}).toInt();
        };
        QVERIFY(reg.newRecord());
        const QString drawn = reg.value(QStringLiteral("SlCode")).toString();
        // The lines wait in memory and are written only when the request is saved.
        for (const char* goods : {"螺栓", "铜排", "绝缘子"}) {
            const int row = reg.addRow();
            reg.lines().setValue(row, QStringLiteral("SlsGoodsName"), QString::fromUtf8(goods));
        }
        for (const auto& [k, v] : requiredValues(QStringLiteral("TfrmStockList")).toStdMap())
            reg.setValue(k, v);
        // Another writer takes the drawn number before Save. Save then moves to the next number,
        // 0002, and writes every line under it, and none under the drawn one.
        f.t.db().insert(QStringLiteral("TStockList"), {{"SlCode", drawn}, {"SlMaker", "李四"}}); // taken meanwhile
        QVERIFY(reg.save());
        const QString code = reg.value(QStringLiteral("SlCode")).toString();
        QCOMPARE(code, QStringLiteral("SG-20261212-0002"));
        QCOMPARE(lineCount(code), 3);
        QCOMPARE(lineCount(drawn), 0);

        // Deleting a row, adding one and changing a value are all undone by Cancel, in memory and
        // in the table alike.
        QVERIFY(reg.edit());
        QVERIFY(reg.deleteRow(0));
        reg.addRow();
        reg.lines().setValue(0, QStringLiteral("SlsAmount"), 99);
        reg.cancel();
        QCOMPARE(reg.lines().recordCount(), 3);
        QCOMPARE(lineCount(code), 3);

        // Delete asks for confirmation; the scripted OK lets it go on.
        f.messages.answer(MessageButton::Ok);
        QVERIFY(reg.remove());
        // The lines go with their request.
        QCOMPARE(lineCount(code), 0);
        // With no requests left, New draws 0001 again. No lines show for it, because the old lines
        // were deleted with their request.
        f.t.db().exec(QStringLiteral("DELETE FROM TStockList"));
        QVERIFY(reg.newRecord());
        QCOMPARE(reg.value(QStringLiteral("SlCode")).toString(), QStringLiteral("SG-20261212-0001"));
        QCOMPARE(reg.lines().recordCount(), 0);

        // the search shows the selected request's lines
        reg.cancel();
        f.t.db().insert(
            QStringLiteral("TStockList"), {{"SlCode", "SG-9"}, {"SlMaker", "Admin"}, {"SlDate", QDate::currentDate()}});
        f.t.db().insert(QStringLiteral("TStockLists"), {{"SlCode", "SG-9"}, {"SlsGoodsName", "喷塑粉"}});
        SearchController search(office::stockListRegister(), f.t.db(), f.session, f.check());
        search.resetDates();
        search.find();
        // Loads the lines of result row 0 into search.lines().
        search.readLines(0);
        QCOMPARE(search.lines().recordCount(), 1);
        QCOMPARE(search.lines().value(0, QStringLiteral("SlsGoodsName")).toString(), QStringLiteral("喷塑粉"));
    }

    // The purchase search prints its result with the lines of every request it found, each
    // under its own request, through the default template of its print menu; lines of a
    // request it did not find stay out.
    void purchaseSearchPrintsTheFoundRequestsLines()
    {
        test::RegisterFixture f(office::stockListRegister(), QStringLiteral("生产部"));
        db::Database& db = f.t.db();
        const QDate today = QDate::currentDate();
        // Two requests fall inside the default search range. The one dated a year back stays out,
        // and so does its line.
        for (const auto& [code, date] : {std::pair{"SG-1", today}, {"SG-2", today.addDays(-1)}, {"SG-OLD", today.addYears(-1)}})
            db.insert(QStringLiteral("TStockList"),
                {{"SlCode", code}, {"SlMaker", "Admin"}, {"SlDate", date}, {"SlType", "办公用品"}, {"SlDept", "生产部"}});
        const QList<std::pair<const char*, const char*>> lines
            = {{"SG-1", "喷塑粉"}, {"SG-1", "铜排"}, {"SG-2", "绝缘子"}, {"SG-OLD", "旧物料"}};
        for (const auto& [code, goods] : lines)
            db.insert(QStringLiteral("TStockLists"), {{"SlCode", code}, {"SlsGoodsName", goods}, {"SlsAmount", 2}});

        SearchController search(office::stockListRegister(), db, f.session, f.check());
        search.resetDates();
        QVERIFY(search.find());
        // Fetches every row before counting, so the count covers the whole result.
        search.results().fetchAll();
        QCOMPARE(search.results().recordCount(), 2);
        // Print entry 1 of the register's print id supplies the default template; a missing entry
        // fails the test.
        const std::optional<reports::PrintEntry> entry = reports::readPrintEntry(db, office::stockListRegister().printId, 1);
        QVERIFY(entry);
        reports::ReportEngine engine;
        engine.setTemplate(reports::ReportTemplate::fromXml(entry->templateXml));
        const reports::PrintData shared(db, office::stockListRegister().printId); // the company and the like
        shared.sources().bindTo(engine);
        // as the search form publishes its result and the lines of what it found
        engine.bindRecordSet(office::stockListRegister().reportDataset, search.results());
        // The lines are not loaded in advance: the dataset gets search.foundLines() and a callback
        // that runs readFoundLines() to fill it.
        engine.bindDataset(office::stockListRegister().lines.reportDataset,
            std::make_shared<reports::RecordSetDataset>(search.foundLines(), [&] { search.readFoundLines(); }));
        const reports::PreparedReport report = engine.prepare();
        QStringList codes, goods;
        // Gathers the texts of both fields over every page, in page order, so the order of the
        // requests and of their lines is checked too.
        for (const reports::PreparedPage& page : report.pages) {
            codes << page.texts(QStringLiteral("BillSlCode"));
            goods << page.texts(QStringLiteral("ItemSlsGoodsName"));
        }
        QCOMPARE(codes, (QStringList{QStringLiteral("申购编码：SG-1"), QStringLiteral("申购编码：SG-2")}));
        QCOMPARE(goods, (QStringList{QStringLiteral("喷塑粉"), QStringLiteral("铜排"), QStringLiteral("绝缘子")}));
        // a search for one request prints its lines only
        search.setCriterion(QStringLiteral("SlCode"), QStringLiteral("SG-2"));
        QVERIFY(search.find());
        search.readFoundLines();
        QCOMPARE(search.foundLines().recordCount(), 1);
        QCOMPARE(search.foundLines().value(0, QStringLiteral("SlsGoodsName")).toString(), QStringLiteral("绝缘子"));
    }

    // The sample goods chooser lists every current goods with its type's name (of the goods
    // types only, none for a code no type has) and hands back its five columns.
    void sampleGoodsChooser()
    {
        test::RegisterFixture f(office::sampleRegister(), QStringLiteral("销售部"));
        RegisterController& reg = *f.reg;
        // Clears any seeded rows with codes 77 and 78, so the type names below come only from the
        // rows this test inserts.
        f.t.db().exec(QStringLiteral("DELETE FROM DicType WHERE TypeCode IN ('77', '78')"));
        f.t.db().insert(QStringLiteral("DicType"), {{"TypeGroup", "商品"}, {"TypeCode", "77"}, {"TypeName", "配电设备"}});
        // Code 77 exists both as a goods type and as a client type; the chooser has to show the
        // goods type's name.
        f.t.db().insert(QStringLiteral("DicType"), {{"TypeGroup", "客户"}, {"TypeCode", "77"}, {"TypeName", "老客户"}});
        f.t.db().insert(QStringLiteral("DicType"), {{"TypeGroup", "客户"}, {"TypeCode", "78"}, {"TypeName", "新客户"}});
        f.t.db().insert(QStringLiteral("TGoods"),
            {{"GoodsCode", "G-001"}, {"GoodsName", "配电柜"}, {"GoodsSpec", "800×600"}, {"GoodsModel", "PDG-1"},
                {"GoodsUnits", "台"}, {"GoodsBarcode", "6901"}, {"GoodsType", "77"}});
        // The chooser fills SpGoodsCode and lists through grid 4.
        const forms::ChooserSpec& chooser = office::sampleGoodsChooser();
        QCOMPARE(chooser.column, QStringLiteral("SpGoodsCode"));
        QCOMPARE(chooser.gridId, 4);
        // Opens the chooser into a fresh RecordSet on each call and returns its last row, or an
        // empty map when it lists nothing. The checks take the last row to be the goods inserted
        // last.
        auto listed = [&] {
            db::RecordSet rows(f.t.db());
            RegisterController::openChooser(rows, chooser);
            return rows.recordCount() > 0 ? rows.record(rows.recordCount() - 1) : QVariantMap();
        };
        QVariantMap row = listed();
        QCOMPARE(row.value(QStringLiteral("GoodsCode")).toString(), QStringLiteral("G-001"));
        QCOMPARE(row.value(QStringLiteral("TypeName")).toString(), QStringLiteral("配电设备"));
        QCOMPARE(row.value(QStringLiteral("GoodsBarcode")).toString(), QStringLiteral("6901")); // every column
        // Choosing refuses while browsing.
        QVERIFY(!reg.choose(chooser, row)); // browse
        QVERIFY(reg.newRecord());
        // goods created since the last drop-down are listed too
        f.t.db().insert(QStringLiteral("TGoods"),
            {{"GoodsCode", "G-002"}, {"GoodsName", "控制柜"}, {"GoodsSpec", "600×400"}, {"GoodsModel", "KZG-2"},
                {"GoodsUnits", "面"}, {"GoodsType", "78"}});
        row = listed();
        QCOMPARE(row.value(QStringLiteral("GoodsCode")).toString(), QStringLiteral("G-002"));
        // 78 exists only as a client type, so the join gives no type name.
        QVERIFY(row.value(QStringLiteral("TypeName")).isNull()); // 78 is a client type only
        // Choosing copies the five goods columns into the sample's fields.
        QVERIFY(reg.choose(chooser, row));
        QCOMPARE(reg.value(QStringLiteral("SpGoodsCode")).toString(), QStringLiteral("G-002"));
        QCOMPARE(reg.value(QStringLiteral("SpGoodsName")).toString(), QStringLiteral("控制柜"));
        QCOMPARE(reg.value(QStringLiteral("SpGoodsSpec")).toString(), QStringLiteral("600×400"));
        QCOMPARE(reg.value(QStringLiteral("SpGoodsModel")).toString(), QStringLiteral("KZG-2"));
        QCOMPARE(reg.value(QStringLiteral("SpGoodsUnits")).toString(), QStringLiteral("面"));
        // The sample register has no Find; its criterion captions end in a full-width colon.
        QVERIFY(!office::sampleRegister().hasFind);
        QCOMPARE(office::sampleRegister().criterionEditors.value(QStringLiteral("SpComp")).caption, QStringLiteral("对方单位："));
    }

    // Cards and labels: no number or maker; Delete without a record says so, a row with an
    // empty first column can still be deleted; Copy duplicates the row shown into edit.
    void cardsAndLabels_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("cards") << "TfrmEAD"
                               << "EadCardID"
                               << "EadName";
        QTest::newRow("labels") << "TfrmLabel"
                                << "LbText01"
                                << "LbText02";
    }
    void cardsAndLabels()
    {
        QFETCH(QString, form);
        QFETCH(QString, first);
        QFETCH(QString, second);
        const RegisterDescriptor* d = byForm(form);
        test::RegisterFixture f(*d, QStringLiteral("总经理室"));
        RegisterController& reg = *f.reg;
        // Cards and labels offer neither audit nor list export.
        QVERIFY(!reg.actions().audit && !reg.actions().exportList);
        QVERIFY(!reg.remove());
        QCOMPARE(f.messages.lastText(), QStringLiteral("没有可删除的数据！"));
        auto rows = [&] { return f.t.db().scalar(QStringLiteral("SELECT count(*) FROM ") + d->table).toInt(); };

        QVERIFY(reg.newRecord());
        // Only the second column is set, and Save still passes; the first column stays empty.
        reg.setValue(second, QStringLiteral("只有第二列"));
        QVERIFY(reg.save()); // no required fields
        QCOMPARE(rows(), 1);
        // Copy goes straight into editing with the values of the row shown; it draws no number
        // because these registers have none.
        QVERIFY(reg.copy());
        QVERIFY(reg.isEditing());
        QCOMPARE(reg.value(second).toString(), QStringLiteral("只有第二列"));
        reg.setValue(first, QStringLiteral("A-2"));
        QVERIFY(reg.save());
        QCOMPARE(rows(), 2);
        // Both stored rows carry the second-column value.
        QCOMPARE(f.t.db()
                     .scalar(QStringLiteral("SELECT count(*) FROM ") + d->table + QStringLiteral(" WHERE ") + second
                             + QStringLiteral(" = ?"),
                         {QStringLiteral("只有第二列")})
                     .toInt(),
            2);
        // the row with an empty first column goes too
        reg.first();
        QCOMPARE(reg.value(first).toString(), QString());
        // After the scripted OK, Delete removes that row, and the delete is logged once under the
        // register's delete code.
        f.messages.answer(MessageButton::Ok);
        QVERIFY(reg.remove());
        QCOMPARE(rows(), 1);
        QCOMPARE(f.logged.count(d->deleteCode), 1);
    }

    // A workbook made by a spreadsheet program goes into the cards whole, or not at all: a
    // fraction in the age column is refused naming its row, and nothing of the sheet is kept.
    void cardsFromAWorkbook_data()
    {
        // An empty badAge leaves 38 as an integer age, and all three rows import. A value of 30.5
        // makes the import fail, and no row is kept.
        QTest::addColumn<QString>("badAge");
        QTest::addColumn<int>("rows");
        QTest::newRow("all rows") << "" << 3;
        QTest::newRow("a fraction in the age") << "30.5" << 0;
    }
    void cardsFromAWorkbook()
    {
        QFETCH(QString, badAge);
        QFETCH(int, rows);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cards.xlsx"));
        // The script takes the path as argv[1] and the age for E02 as argv[2]. The header is sheet
        // row 1, so E02 is row 3, which is the failedRow checked below.
        const QString script
            = QStringLiteral("import sys, datetime, openpyxl\n"
                             "wb = openpyxl.Workbook(); ws = wb.active; ws.title = '职工'\n"
                             "ws.append(['职工编号', '职工姓名', '出生日期', '年龄'])\n"
                             "ws.append(['E01', '林晓', datetime.date(1990, 5, 1), 36])\n"
                             "ws.append(['E02', '周明', datetime.date(1988, 2, 3), float(sys.argv[2]) if sys.argv[2] else 38])\n"
                             "ws.append(['E03', '王芳', datetime.date(1995, 9, 9), 31])\n"
                             "wb.save(sys.argv[1])\n");
        QProcess python;
        // Needs python3 with openpyxl at that path. A run that fails shows its standard error, and
        // the wait gives up after 30 seconds.
        python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path, badAge});
        QVERIFY(python.waitForFinished(30000));
        QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());

        test::RegisterFixture f(office::cardRegister(), QStringLiteral("总经理室"));
        // The mapping is built from the card register's grid, and that grid's table must be TEAD.
        exchange::ImportMapping mapping(f.t.db(), office::cardRegister().gridId);
        QCOMPARE(mapping.tableName(), QStringLiteral("TEAD"));
        mapping.openWorkbook(path);
        const QHash<QString, QString> headers
            = {{"EadCardID", "职工编号"}, {"EadName", "职工姓名"}, {"EadBDate", "出生日期"}, {"EadAge", "年龄"}};
        // Maps each grid field to a sheet header by field name; a field not in the hash gets an
        // empty header.
        for (int i = 0; i < mapping.fields().size(); ++i)
            mapping.setXlsField(i, headers.value(mapping.fields().at(i).fieldName));
        const exchange::ImportResult r = mapping.import(f.messages);
        // All or nothing: either all three rows are stored or none is.
        QCOMPARE(f.t.db().scalar(QStringLiteral("SELECT count(*) FROM TEAD")).toInt(), rows);
        if (rows) {
            QCOMPARE(r.status, exchange::ImportResult::Status::Imported);
            // The register reads its records again, so it shows what the import wrote.
            f.reg->refresh();
            QCOMPARE(f.reg->records().recordCount(), 3);
            // The date cell is stored as a date.
            QCOMPARE(f.t.db().scalar(QStringLiteral("SELECT EadBDate FROM TEAD WHERE EadCardID = ?"), {"E02"}).toDate(),
                QDate(1988, 2, 3));
        } else {
            QCOMPARE(r.status, exchange::ImportResult::Status::Failed);
            QCOMPARE(r.failedRow, 3);
            QVERIFY2(f.messages.lastText().contains(QStringLiteral("年龄")), qPrintable(f.messages.lastText()));
        }
    }

    // The labels' editors are captioned as grid 25 names their columns.
    void labelCaptionsFromTheirGrid()
    {
        test::RegisterFixture f(office::labelRegister(), QStringLiteral("总经理室"));
        // Gives grid 25 a caption of its own for LbText01.
        f.t.db().exec(QStringLiteral("UPDATE DicGrids SET Caption = ? WHERE GridID = 25 AND FieldName = ?"),
            {QStringLiteral("产品名称"), QStringLiteral("LbText01")});
        // d is a local copy, so the captions are taken into it alone.
        RegisterDescriptor d = office::labelRegister();
        d.takeGridCaptions(f.t.db());
        // The grid's caption becomes the editor caption with a full-width colon added; LbDate01
        // takes the seeded grid caption in the same way.
        QCOMPARE(d.editor(QStringLiteral("LbText01"))->caption, QStringLiteral("产品名称："));
        QCOMPARE(d.editor(QStringLiteral("LbDate01"))->caption, QStringLiteral("日期0001："));
    }

    // Every descriptor names only tables and columns the account set has.
    void descriptorsMatchTheSchema()
    {
        // validate() is called on each descriptor, and there must be exactly eight of them.
        for (const RegisterDescriptor* d : office::officeRegisters())
            d->validate();
        QCOMPARE(office::officeRegisters().size(), 8);
    }
};

QTEST_MAIN(TestOffice) // reports lay text out with fonts
#include "tst_office.moc"
