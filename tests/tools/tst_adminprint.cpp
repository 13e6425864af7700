// lumeno-admin print: a print-menu entry rendered into a PDF file with the data its form
// publishes, checked in the file itself (pages, paper, Chinese text where it belongs), and the
// clear refusals that name the template and the reason.

#include "kernel/db/Database.h"
#include "kernel/grid/GridConfig.h"
#include "quotes/model/DocumentController.h"
#include "tests/support/AdminRun.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestDatabase.h"
#include "tools/datagen/DemoData.h"
#include "tools/lumeno-admin/AdminCommands.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using lumeno::test::TestDatabase;

namespace {

using Result = lumeno::test::AdminResult;

// Runs the lumeno-admin command in-process through the test support; every check below reads only
// the result's code, out and err.
Result admin(const QStringList& args)
{
    return lumeno::test::runAdmin(args);
}

// Starts an external tool, waits up to thirty seconds and returns only its standard output as
// UTF-8. Standard error and the exit code are dropped, so a missing or failing tool shows up as
// empty text that the caller's content checks then reject.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Extracts the text of one page: -f and -l set both the first and last page to the same number,
// and "-" sends the text to standard output. For example, page 2 runs pdftotext -f 2 -l 2 FILE -.
QString pageText(const QString& pdf, int page)
{
    const QString n = QString::number(page);
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-f"), n, QStringLiteral("-l"), n, pdf, QStringLiteral("-")});
}

} // namespace

class TestAdminPrint : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_t;
    // Arguments that name the test database's account set; they are appended after each command's
    // own arguments so every run targets the data built in initTestCase.
    QStringList m_accountSet;
    // Holds the PDFs the passing tests write; it is removed together with the test object.
    QTemporaryDir m_dir;

    // Puts the print subcommand in front and the account set at the end. For example,
    // print({"--print-id", "5"}) runs: print --print-id 5 followed by the account set arguments.
    Result print(const QStringList& args) { return admin(QStringList{QStringLiteral("print")} + args + m_accountSet); }

private Q_SLOTS:
    void initTestCase()
    {
        m_t = std::make_unique<TestDatabase>();
        lumeno::datagen::DemoOptions o;
        o.goods = 20;
        o.clients = 4;
        o.quotes = 2;
        // Forty lines per quote make the item table longer than one page, which
        // printsTheQuoteIntoAPdf needs for its pages >= 2 and repeated-header checks.
        o.lines = 40;
        o.registers = 0;
        lumeno::datagen::generateDemoData(m_t->db(), o);
        m_accountSet = lumeno::test::accountSetArgs(*m_t);
        // Adds entry 7 to print menu 5, with a template whose MasterData band names a dataset the
        // list does not publish; the "a template that does not fit the data" row of refusesClearly
        // prints this entry and expects the band and dataset to be named in the refusal.
        m_t->db().insert(QStringLiteral("DicPrints"),
            {{"PrintID", 5}, {"mniID", 7}, {"mniCaption", QStringLiteral("坏模板")}, {"mniFr3Name", QStringLiteral("坏.lrx")},
                {"mniFr3file", QByteArray(R"(<Report version="1"><Band type="MasterData" name="R" dataset="未知"/></Report>)")}});
    }
    void cleanupTestCase() { m_t.reset(); }

    void printsTheQuoteIntoAPdf()
    {
        const QString pdf = m_dir.filePath(QStringLiteral("quote.pdf"));
        const Result r = print({QStringLiteral("--print-id"), QStringLiteral("5"), QStringLiteral("--entry"), QStringLiteral("1"),
            QStringLiteral("--pdf"), pdf, QStringLiteral("--filter"), QStringLiteral("QuoACode=DBJ0000001")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // An empty standard error is required, so any warning during rendering fails the test even
        // when the exit code is 0.
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err)); // no warnings
        QVERIFY2(r.out.contains(QStringLiteral("printed 报价单 (报价单.lrx), 1 rows of the list")), qPrintable(r.out));

        // The print itself is already checked above; only the checks on the file's contents need
        // the PDF tools, so the test stops here without them.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed");
        const QString info = run(QStringLiteral("pdfinfo"), {pdf});
        // A4 measures 595 x 842 points. The pattern also accepts 841 and a fractional part, so a
        // rounded page height still passes.
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)"))),
            qPrintable(info));
        // If pdfinfo prints no page count, captured returns an empty string, toInt gives 0, and
        // the next check fails.
        const int pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1).toInt();
        QVERIFY2(pages >= 2, qPrintable(info));
        const QString first = pageText(pdf, 1);
        QVERIFY2(first.contains(QStringLiteral("青岚机电设备有限公司")) && first.contains(QStringLiteral("DBJ0000001"))
                && first.contains(QStringLiteral("项目名称")),
            qPrintable(first));
        // Forty items do not fit one page: the table's header is printed again on the next.
        QVERIFY2(pageText(pdf, 2).contains(QStringLiteral("项目名称")), qPrintable(pageText(pdf, 2)));
        QString last = pageText(pdf, pages);
        // Spaces are removed so the page-number text matches even when pdftotext splits characters
        // with spaces. On the last page the page number equals the total: with 3 pages the
        // expected text is 第3页/共3页.
        last.remove(u' ');
        QVERIFY2(last.contains(QStringLiteral("客户确认")) && last.contains(QStringLiteral("第%1页/共%1页").arg(pages)),
            qPrintable(last.right(300)));
        // The closing block appears only at the end of the report, so the first page must not
        // carry it.
        QVERIFY(!first.contains(QStringLiteral("客户确认")));
    }

    // A quote saved through the editor's own controller prints from the command line.
    void printsAQuoteTheEditorSaved()
    {
        lumeno::Session session;
        session.CurOperatorName = QStringLiteral("Admin");
        session.YeWuDate = QDateTime(QDate(2026, 12, 12), QTime(9, 0));
        lumeno::test::ScriptedMessages messages;
        // Builds the same controller the editor uses, on the test database, with the scripted
        // message sink. The callback returns false for every call.
        lumeno::quotes::DocumentController editor(
            lumeno::quotes::DocumentKind::quote(), m_t->db(), session, messages, [](const QString&, bool) { return false; });
        // The item grid's formula comes from the database's grid configuration and is set before
        // open, so the document is edited with the formulas it would have in the editor.
        editor.setLineFormula(lumeno::grid::GetGridFormula(m_t->db(), 16));
        editor.open();
        QVERIFY(editor.newDocument());
        const QString partner = m_t->db().scalar(QStringLiteral("SELECT ClientName FROM TClient ORDER BY ClientCode")).toString();
        editor.setValue(QStringLiteral("ClientName"), partner);
        editor.setValue(QStringLiteral("QuoType"), QStringLiteral("常规报价"));
        editor.setValue(QStringLiteral("QuoTitle"), QStringLiteral("编辑器保存的报价"));
        // Adds a single item: price 1250.5 and quantity 2.
        const int row = editor.addRow();
        editor.items().setValue(row, QStringLiteral("QuosGoodsName"), QStringLiteral("控制柜甲"));
        editor.items().setValue(row, QStringLiteral("QuosPrice"), 1250.5);
        editor.items().setValue(row, QStringLiteral("QuosNumber"), 2);
        // If the save fails, the last message the controller showed becomes the failure text.
        QVERIFY2(editor.save(), qPrintable(messages.lastText()));
        // The code is assigned by the save; the filter below selects exactly that quote, so one
        // row must match.
        const QString code = editor.code();

        const QString pdf = m_dir.filePath(QStringLiteral("saved.pdf"));
        const Result r = print({QStringLiteral("--print-id"), QStringLiteral("5"), QStringLiteral("--entry"), QStringLiteral("1"),
            QStringLiteral("--pdf"), pdf, QStringLiteral("--filter"), QStringLiteral("QuoACode=") + code});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(QStringLiteral("1 rows of the list")), qPrintable(r.out));
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed");
        const QString text = pageText(pdf, 1);
        QVERIFY2(
            text.contains(code) && text.contains(QStringLiteral("控制柜甲")) && text.contains(QStringLiteral("编辑器保存的报价")),
            qPrintable(text));
    }

    void refusesClearly_data()
    {
        // Exit code 2 marks arguments that could not be parsed, such as missing options or a
        // filter without =. Exit code 1 marks a refusal after parsing: unknown entry or column,
        // wrong value type, no rows, a broken template, or an unwritable file.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        const QStringList quote = {QStringLiteral("--print-id"), QStringLiteral("5"), QStringLiteral("--entry"),
            QStringLiteral("1"), QStringLiteral("--pdf")};
        // A PDF path that must never be created. refusesClearly checks after every row that it
        // does not exist.
        const QString pdf = QDir::temp().filePath(QStringLiteral("lumeno-adminprint-never.pdf"));
        QTest::newRow("no file") << QStringList{QStringLiteral("--print-id"), QStringLiteral("5")} << 2
                                 << QStringLiteral("needs --print-id N, --entry M and --pdf FILE");
        QTest::newRow("no such entry") << QStringList{QStringLiteral("--print-id"), QStringLiteral("5"),
            QStringLiteral("--entry"), QStringLiteral("9"), QStringLiteral("--pdf"), pdf}
                                       << 1 << QStringLiteral("print menu 5 has no entry 9");
        // quote ends with --pdf, so the first element appended here supplies its file name.
        QTest::newRow("filter without value") << quote + QStringList{pdf, QStringLiteral("--filter"), QStringLiteral("QuoACode")}
                                              << 2 << QStringLiteral("COLUMN=VALUE");
        QTest::newRow("unknown column") << quote + QStringList{pdf, QStringLiteral("--filter"), QStringLiteral("Nope=1")} << 1
                                        << QStringLiteral(
                                               "报表“报价单”（报价单.lrx）无法打印：Nope is not a column of the 报价列表 list");
        QTest::newRow("value of another type")
            << quote + QStringList{pdf, QStringLiteral("--filter"), QStringLiteral("QuoDate=yesterday")} << 1
            << QStringLiteral("yesterday is not a value of the column QuoDate");
        QTest::newRow("nothing matches") << quote + QStringList{pdf, QStringLiteral("--filter"), QStringLiteral("QuoACode=NONE")}
                                         << 1 << QStringLiteral("nothing to print");
        QTest::newRow("a template that does not fit the data") << QStringList{QStringLiteral("--print-id"), QStringLiteral("5"),
            QStringLiteral("--entry"), QStringLiteral("7"), QStringLiteral("--pdf"),
            pdf} << 1 << QStringLiteral("报表“坏模板”（坏.lrx）无法打印：栏“R”的数据集“未知”不存在");
        // /proc/none cannot be created, so writing fails after the report was prepared. This row
        // writes to its own path, not the temporary one.
        QTest::newRow("file that cannot be written")
            << quote + QStringList{QStringLiteral("/proc/none/quote.pdf")} << 1 << QStringLiteral("无法写入 PDF 文件");
    }

    void refusesClearly()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        const Result r = print(args);
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // Every refusal, whether it happens while parsing or later, must leave no file behind.
        QVERIFY(!QFile::exists(QDir::temp().filePath(QStringLiteral("lumeno-adminprint-never.pdf"))));
    }
};

// QTEST_MAIN creates a full application object for the test run.
QTEST_MAIN(TestAdminPrint)
#include "tst_adminprint.moc"
