// The workbook readers without a database: which number formats are dates, serial dates in
// both date systems, a hand-built .xlsx package with the parts other writers produce (rich
// and phonetic shared strings, inline strings, gaps, formulas, errors, no used range), a
// workbook made by openpyxl, the committed .xls file, and files that are not workbooks.

#include "kernel/exchange/ExchangeError.h"
#include "kernel/exchange/Workbook.h"
#include "tests/kernel/exchange/OpenPyxl.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace lumeno::exchange;
using Kind = WorkbookReader::FormatKind;

// Registering these two types lets them serve as columns in the data-driven rows, so that QFETCH
// can fetch a FormatKind or a QJsonArray.
Q_DECLARE_METATYPE(WorkbookReader::FormatKind)
Q_DECLARE_METATYPE(QJsonArray)

namespace {

// Writes hand.xlsx into the given directory through the shared helper. It returns the path only
// when the helper left the error text empty, and an empty string otherwise, which the callers
// check with QVERIFY.
QString makeHandMade(const QTemporaryDir& dir, bool dates1904)
{
    const QString path = dir.filePath(QStringLiteral("hand.xlsx"));
    QString error;
    if (!lumeno::test::writeHandMadeWorkbook(path, dates1904, &error))
        qWarning("%s", qPrintable(error));
    // Whether the write worked is judged by the error text alone. A helper that failed without
    // saying why would still hand back the path.
    return error.isEmpty() ? path : QString();
}

// A minimal package with the given shared strings and first sheet (data/make_package.py): a
// part of hundreds of megabytes costs the test a few kilobytes of disk. Each part is described
// by pieces: [text, times].
QString writePackage(const QTemporaryDir& dir, const QString& name, const QJsonArray& strings, const QJsonArray& sheetData,
    const QJsonArray& workbookPadding = {})
{
    // The generator script comes from the test data directory. If it cannot be read, the empty
    // path makes the later size check and read fail.
    QFile file(QStringLiteral(LUMENO_EXCHANGE_TEST_DATA "/make_package.py"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString script = QString::fromUtf8(file.readAll());
    const QString path = dir.filePath(name);
    QString error;
    // The script gets the output path and the three piece lists as one JSON object. It answers
    // with an object whose "ok" field reports success.
    const QJsonValue done = lumeno::test::runPython(script,
        QJsonObject{{QStringLiteral("path"), path}, {QStringLiteral("strings"), strings}, {QStringLiteral("sheet"), sheetData},
            {QStringLiteral("padding"), workbookPadding}},
        &error);
    // A failed run only warns, and the path is returned anyway. The caller's check on the file
    // size and the read of the package show that the file is missing.
    if (!done.toObject().value(QStringLiteral("ok")).toBool())
        qWarning("%s", qPrintable(error));
    return path;
}

// For example, piece("<si><t>a</t></si>", 2000001) stands for that fragment written two million
// and one times in a row.
QJsonArray piece(const QString& text, qint64 times = 1)
{
    return QJsonArray{text, times};
}

// Reads every row of the first sheet; the message of the failure, empty when it read through.
QString readAll(const QString& path, int* rows = nullptr, QString* lastCell = nullptr)
{
    // Only ExchangeError is caught and turned into its message. Any other exception still reaches
    // the test and fails it.
    try {
        auto book = WorkbookReader::open(path);
        book->selectSheet(0);
        int row = 0;
        int count = 0;
        QVariantList values;
        while (book->nextRow(row, values)) {
            ++count;
            if (lastCell)
                *lastCell = values.value(0).toString();
        }
        // The row count is stored only after a complete read. On a failure the caller's variable
        // keeps whatever it held before.
        if (rows)
            *rows = count;
        return {};
    } catch (const ExchangeError& e) {
        return e.message();
    }
}

} // namespace

// Each private slot is one test, and a slot ending in _data supplies the rows its namesake fetches
// with QFETCH.
class TestWorkbook : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dateFormats_data()
    {
        // Built-in formats are identified by id alone, with an empty code. Custom formats use id
        // 164 with their format code.
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("code");
        QTest::addColumn<Kind>("kind");
        QTest::newRow("built-in date 14") << 14 << "" << Kind::Date;
        QTest::newRow("built-in date-time 22") << 22 << "" << Kind::DateTime;
        QTest::newRow("built-in time 20") << 20 << "" << Kind::Time;
        QTest::newRow("built-in elapsed 46") << 46 << "" << Kind::Time;
        QTest::newRow("built-in number 2") << 2 << "" << Kind::Number;
        // A built-in text format is not a date, so it falls under Number.
        QTest::newRow("built-in text 49") << 49 << "" << Kind::Number;
        QTest::newRow("Chinese built-in 31") << 31 << "" << Kind::Date;
        QTest::newRow("Chinese built-in 58") << 58 << "" << Kind::Date;
        // Id 0 with the code General is the plain number format.
        QTest::newRow("general") << 0 << "General" << Kind::Number;
        QTest::newRow("iso date") << 164 << "yyyy-mm-dd" << Kind::Date;
        // Text inside double quotes is literal. The y, m and d letters outside the quotes still
        // make this a date.
        QTest::newRow("quoted Chinese") << 164 << "yyyy\"年\"m\"月\"d\"日\"" << Kind::Date;
        // The bracketed locale prefix adds nothing. Date letters together with h:mm give DateTime
        // rather than Date.
        QTest::newRow("locale and time") << 164 << "[$-804]yyyy/m/d h:mm" << Kind::DateTime;
        // The letter m means minutes when it follows hours or precedes seconds, as in this row and
        // the next. Both are therefore Time, not a month.
        QTest::newRow("minutes after hours") << 164 << "h:mm" << Kind::Time;
        QTest::newRow("minutes before seconds") << 164 << "mm:ss" << Kind::Time;
        QTest::newRow("elapsed hours") << 164 << "[h]:mm" << Kind::Time;
        QTest::newRow("am/pm") << 164 << "h AM/PM" << Kind::Time;
        // In mmm-yy, the m letters stand alone with the year, so they are months.
        QTest::newRow("month names") << 164 << "mmm-yy" << Kind::Date;
        // A quoted m is literal text and does not make the format a date.
        QTest::newRow("quoted unit") << 164 << "0.00\"m\"" << Kind::Number;
        // Letters escaped with a backslash are literal, so d and s here do not count.
        QTest::newRow("escaped letters") << 164 << "0\\d\\s" << Kind::Number;
        // The d inside [Red] must not count as a day letter. The _) padding is not a date part
        // either.
        QTest::newRow("colour and padding") << 164 << "#,##0.00_);[Red](#,##0.00)" << Kind::Number;
        // Only the first section counts: the yyyy after the semicolon does not turn 0.00 into a
        // date.
        QTest::newRow("first section decides") << 164 << "0.00;yyyy" << Kind::Number;
    }

    void dateFormats()
    {
        QFETCH(int, id);
        QFETCH(QString, code);
        QFETCH(Kind, kind);
        QCOMPARE(WorkbookReader::formatKind(id, code), kind);
    }

    void serialDates_data()
    {
        // Each row passes a serial and the date system to serialDateTime. An invalid expected
        // QVariant means the serial is refused.
        QTest::addColumn<double>("serial");
        QTest::addColumn<bool>("dates1904");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("first day") << 1.0 << false << QVariant(QDate(1900, 1, 1));
        // In the 1900 system, serial 60 is the 29 February 1900 that never existed. So 59 is 28
        // February and 61 is 1 March.
        QTest::newRow("before the leap day that never was") << 59.0 << false << QVariant(QDate(1900, 2, 28));
        QTest::newRow("after it") << 61.0 << false << QVariant(QDate(1900, 3, 1));
        QTest::newRow("recent") << 45296.0 << false << QVariant(QDate(2024, 1, 5));
        // The same serial in the 1904 system lands 1462 days later: 2024-01-05 plus 366 + 365 +
        // 365 + 365 + 1 days gives 2028-01-06.
        QTest::newRow("1904 system") << 45296.0 << true << QVariant(QDate(2028, 1, 6));
        // A fraction of 0.75 of a day is 18 hours, so the result is 18:00.
        QTest::newRow("with time") << 45296.75 << false << QVariant(QDateTime(QDate(2024, 1, 5), QTime(18, 0)));
        // This fraction is less than a millisecond short of the next midnight. It therefore
        // becomes 2024-01-06 00:00 rather than 23:59:59.999 on the 5th.
        QTest::newRow("rounds to the millisecond")
            << 45296.99999999999 << false << QVariant(QDateTime(QDate(2024, 1, 6), QTime(0, 0)));
        // Zero, negative serials and a serial past the year 9999 give an invalid QVariant instead
        // of a date.
        QTest::newRow("zero") << 0.0 << false << QVariant();
        QTest::newRow("negative") << -3.0 << false << QVariant();
        QTest::newRow("past 9999") << 3e6 << false << QVariant();
    }

    void serialDates()
    {
        QFETCH(double, serial);
        QFETCH(bool, dates1904);
        QFETCH(QVariant, expected);
        // A date-time is asked for only where the expected value is a QDateTime. Every other row,
        // including the refused ones, asks for a plain QDate.
        const bool withTime = expected.typeId() == QMetaType::QDateTime;
        QCOMPARE(WorkbookReader::serialDateTime(serial, dates1904, withTime), expected);
    }

    void handMadePackage()
    {
        QTemporaryDir dir;
        const QString path = makeHandMade(dir, false);
        QVERIFY(!path.isEmpty());
        auto book = WorkbookReader::open(path);
        // The hand-made package names two sheets and marks the second one (index 1) as active.
        QCOMPARE(book->sheetNames(), (QStringList{"数据", "空表"}));
        QCOMPARE(book->activeSheet(), 1);
        QVERIFY(!book->dates1904());

        book->selectSheet(0);
        QCOMPARE(book->lastRow(), 4); // no used range declared: the rows themselves
        int row = 0;
        QVariantList values;
        QVERIFY(book->nextRow(row, values));
        QCOMPARE(row, 1);
        // Rich text runs joined, phonetic guide left out; a gap is a null value.
        QCOMPARE(values, (QVariantList{"编号", "名称 ", QVariant(), "A&B <1>"}));

        QVERIFY(book->nextRow(row, values)); // row 2 is empty and passed over
        QCOMPARE(row, 3);
        // Row 3 holds, in order, an inline string, a boolean, a number, a date, a date-time, a
        // time, a formula's cached string, an error value, two gaps and a negative number.
        QCOMPARE(values.size(), 11);
        QCOMPARE(values[0], QVariant(QStringLiteral("内联")));
        QCOMPARE(values[1], QVariant(true));
        QCOMPARE(values[2], QVariant(1234.5));
        QCOMPARE(values[3], QVariant(QDate(2024, 1, 5)));
        QCOMPARE(values[4], QVariant(QDateTime(QDate(2024, 1, 5), QTime(18, 0))));
        QCOMPARE(values[5], QVariant(QTime(12, 0)));
        QCOMPARE(values[6], QVariant(QStringLiteral("内联x"))); // a formula's stored value
        // An error cell comes back as its error text, as a string.
        QCOMPARE(values[7], QVariant(QStringLiteral("#N/A")));
        QVERIFY(values[8].isNull());
        QVERIFY(values[9].isNull());
        QCOMPARE(values[10], QVariant(-0.25));

        QVERIFY(book->nextRow(row, values)); // a row without a number follows its predecessor
        QCOMPARE(row, 4);
        QCOMPARE(values, QVariantList{7.0});
        // Once the rows run out, nextRow keeps answering false instead of failing.
        QVERIFY(!book->nextRow(row, values));
        QVERIFY(!book->nextRow(row, values));

        // Selecting again starts over; the empty sheet has no rows.
        book->selectSheet(0);
        // Selecting sheet 0 again resets the reader, so the first row is row 1 once more.
        QVERIFY(book->nextRow(row, values));
        QCOMPARE(row, 1);
        book->selectSheet(1);
        // An empty sheet may declare a one-cell used range, so a lastRow of either 0 or 1 is
        // accepted.
        QVERIFY(book->lastRow() <= 1);
        QVERIFY(!book->nextRow(row, values));
        // Index 2 is one past the two sheets, and selecting it throws.
        QVERIFY_THROWS_EXCEPTION(ExchangeError, book->selectSheet(2));
    }

    void handMadePackage1904()
    {
        QTemporaryDir dir;
        const QString path = makeHandMade(dir, true);
        auto book = WorkbookReader::open(path);
        QVERIFY(book->dates1904());
        book->selectSheet(0);
        int row = 0;
        QVariantList values;
        // The first call returns row 1. The second skips the empty row 2 and returns row 3, whose
        // fourth cell holds a date.
        QVERIFY(book->nextRow(row, values));
        QVERIFY(book->nextRow(row, values));
        // The same serial as in the 1900 package shifts to 2028-01-06, matching the 1904 row of
        // serialDates.
        QCOMPARE(values[3], QVariant(QDate(2028, 1, 6)));
    }

    void sheetMarkup_data()
    {
        // Each row gives the whole XML of the first sheet and whether the helper should write it
        // as UTF-16. It also gives the values row 1 must yield.
        QTest::addColumn<QString>("sheetData");
        QTest::addColumn<bool>("utf16");
        QTest::addColumn<QVariantList>("expected");
        const QString head = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
                                            "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>");
        const QString tail = QStringLiteral("</sheetData></worksheet>");
        // Named, hexadecimal and decimal character references are decoded, while the unknown
        // &bogus; is kept as written. CR LF and a lone CR both become LF.
        QTest::newRow("references and line ends") << head
                + "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>A&amp;B "
                  "&lt;&#x4E2D;&#25991;&gt;&quot;&apos;&bogus;</t></is></c>"
                  "<c r=\"B1\" t=\"inlineStr\"><is><t>一\r\n二\r三\n四</t></is></c></row>"
                + tail << false << QVariantList{"A&B <中文>\"'&bogus;", "一\n二\n三\n四"};
        // CDATA is taken verbatim. The comment hides the B1 cell, which leaves a null between A1
        // and C1. The processing instruction and the namespace-free root are both accepted.
        QTest::newRow("cdata, comments, instructions")
            << QStringLiteral("<?xml version=\"1.0\"?><!-- 注释 --><worksheet><?mso x?><sheetData><row r=\"1\"><c r=\"A1\" "
                              "t=\"inlineStr\"><is><t><![CDATA[<不是标记> & 原样]]></t></is></c><!-- <c r=\"B1\"><v>9</v></c> "
                              "--><c r=\"C1\"><v>4</v></c></row></sheetData></worksheet>")
            << false << QVariantList{"<不是标记> & 原样", QVariant(), 4.0};
        // This row uses a namespace prefix, single-quoted attributes, a > inside an attribute
        // value and a space before the end of a closing tag. Since the first cell is B1, column A
        // is null.
        QTest::newRow("prefixes and quotes")
            << QStringLiteral("<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><x:sheetData>"
                              "<x:row r='1'><x:c r='B1' t='inlineStr' x:note='a>b'><x:is><x:t>前缀</x:t></x:is></x:c >"
                              "</x:row></x:sheetData></x:worksheet>")
            << false << QVariantList{QVariant(), "前缀"};
        QTest::newRow("utf-16") << head
                + "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>中文</t></is></c><c r=\"B1\"><v>1.5</v></c></row>"
                + tail << true << QVariantList{"中文", 1.5};
        // A1 and the valueless shared-string B1 are null. The empty value in D1 adds nothing, so
        // the row ends at C1 with three entries.
        QTest::newRow("empty and self-closing cells") << head
                + "<row r=\"1\"><c r=\"A1\"/><c r=\"B1\" t=\"s\"/><c r=\"C1\"><v>2</v></c><c r=\"D1\"><v></v></c></row>"
                + tail << false << QVariantList{QVariant(), QVariant(), 2.0};
        // Rich-text runs are joined with their preserved space, and the phonetic rPh run is
        // dropped. +1e3 parses as 1000, while 1,5 is not a number and stays text.
        QTest::newRow("inline rich text with a guide") << head
                + "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><r><t>富</t></r><r><t xml:space=\"preserve\"> 文本</t></r>"
                  "<rPh sb=\"0\" eb=\"1\"><t>フ</t></rPh></is></c><c r=\"B1\"><v>+1e3</v></c><c r=\"C1\"><v>1,5</v></c></row>"
                + tail << false << QVariantList{"富 文本", 1000.0, "1,5"};
    }

    void sheetMarkup()
    {
        QFETCH(QString, sheetData);
        QFETCH(bool, utf16);
        QFETCH(QVariantList, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("markup.xlsx"));
        QString error;
        QVERIFY2(lumeno::test::writeHandMadeWorkbook(path, false, &error, sheetData, utf16), qPrintable(error));
        auto book = WorkbookReader::open(path);
        book->selectSheet(0);
        // Each markup sample has exactly one row, so lastRow must report 1.
        QCOMPARE(book->lastRow(), 1);
        int row = 0;
        QVariantList values;
        QVERIFY(book->nextRow(row, values));
        QCOMPARE(row, 1);
        QCOMPARE(values, expected);
        QVERIFY(!book->nextRow(row, values));
    }

    void damagedSheets_data()
    {
        // Every row here is sheet XML that is broken in one way and must make row reading throw an
        // ExchangeError.
        QTest::addColumn<QString>("sheetData");
        const QString head = QStringLiteral("<worksheet><sheetData>");
        // The column letters go past the last column a sheet can have.
        QTest::newRow("column past the last one")
            << head + "<row r=\"1\"><c r=\"AAAAAAAAAAAAA1\"><v>1</v></c></row></sheetData></worksheet>";
        // XFD is the last column, so the cell after it with no reference would be one past the
        // end.
        QTest::newRow("too many columns") << head
                + "<row r=\"1\"><c r=\"XFD1\"><v>1</v></c><c><v>2</v></c></row></sheetData></worksheet>";
        // The comment never closes, so it swallows the rest of the part.
        QTest::newRow("comment without end") << head + "<row r=\"1\"><!-- <c r=\"A1\"><v>1</v></c></row></sheetData></worksheet>";
        // The part ends without closing sheetData and worksheet.
        QTest::newRow("elements left open") << head + "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";
    }

    void damagedSheets()
    {
        QFETCH(QString, sheetData);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("damaged.xlsx"));
        QVERIFY(lumeno::test::writeHandMadeWorkbook(path, false, nullptr, sheetData));
        auto book = WorkbookReader::open(path);
        book->selectSheet(0);
        int row = 0;
        QVariantList values;
        // Opening and selecting must still succeed. The error may come on any row, including the
        // first, so the whole loop runs inside the macro.
        QVERIFY_THROWS_EXCEPTION(ExchangeError, while (book->nextRow(row, values)){});
    }

    void openpyxlWorkbook()
    {
        using namespace lumeno::test;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("py.xlsx"));
        QString error;
        // The fourth argument, 1, makes sheet 乙 the active one. Row 3 holds an empty name, a
        // fractional quantity, a date with a quoted Chinese format, a missing time and a boolean.
        QVERIFY2(writeWorkbook(path,
                     {xlSheet(QStringLiteral("甲"), {{"名称", "数量", "日期", "时刻", "金额"}}),
                         xlSheet(QStringLiteral("乙"),
                             {{"名称", "数量", "日期", "时刻", "金额"},
                                 {"螺丝", 12, xlDate(QDate(2023, 6, 30)),
                                     xlDateTime(QDateTime(QDate(2023, 6, 30), QTime(8, 30, 15))), xlNumber(9.5, "0.00")},
                                 {"", 3.75, xlDate(QDate(1999, 12, 31), "yyyy\"年\"m\"月\"d\"日\""), QJsonValue(), false}})},
                     1, &error),
            qPrintable(error));
        auto book = WorkbookReader::open(path);
        QCOMPARE(book->sheetNames(), (QStringList{"甲", "乙"}));
        QCOMPARE(book->activeSheet(), 1);
        book->selectSheet(1);
        // Sheet 乙 has a header row and two data rows.
        QCOMPARE(book->lastRow(), 3);
        int row = 0;
        QVariantList values;
        QVERIFY(book->nextRow(row, values));
        QVERIFY(book->nextRow(row, values));
        QCOMPARE(row, 2);
        // The integer 12 comes back as a double. A number with the format 0.00 stays a number, and
        // the date-time keeps its seconds.
        QCOMPARE(values, (QVariantList{"螺丝", 12.0, QDate(2023, 6, 30), QDateTime(QDate(2023, 6, 30), QTime(8, 30, 15)), 9.5}));
        QVERIFY(book->nextRow(row, values));
        QCOMPARE(row, 3);
        // An empty string and a missing value both read as null, and false stays a boolean.
        QCOMPARE(values, (QVariantList{QVariant(), 3.75, QDate(1999, 12, 31), QVariant(), false}));
        QVERIFY(!book->nextRow(row, values));
    }

    void oldBinaryWorkbook()
    {
        // Made by data/make_cards_xls.py.
        auto book = WorkbookReader::open(QStringLiteral(LUMENO_EXCHANGE_TEST_DATA "/cards.xls"));
        QCOMPARE(book->sheetNames(), (QStringList{"工卡", "备注"}));
        book->selectSheet(0);
        // The first sheet of the committed file holds four rows.
        QCOMPARE(book->lastRow(), 4);
        int row = 0;
        QVariantList values;
        QVERIFY(book->nextRow(row, values));
        QCOMPARE(values.first(), QVariant(QStringLiteral("职工编号")));
        QVERIFY(book->nextRow(row, values));
        QCOMPARE(row, 2);
        // Whole-number cells come back as doubles, and the date cells come back as QDate.
        QCOMPARE(values, (QVariantList{"E001", "张三", "男", QDate(1990, 5, 17), 34.0, "生产部", QDate(2015, 3, 1)}));
        // Selecting the second sheet restarts from its top. The second nextRow call reaches its
        // second row, whose single cell is checked.
        book->selectSheet(1);
        QVERIFY(book->nextRow(row, values));
        QVERIFY(book->nextRow(row, values));
        QCOMPARE(values, QVariantList{QStringLiteral("测试用工作簿")});
    }

    // A sheet whose dimension record declares 65,536 rows of 256 columns in a file of a few
    // kilobytes is refused before the library allocates a cell for each.
    void absurdDeclaredSizeIsRefused()
    {
        QFile source(QStringLiteral(LUMENO_EXCHANGE_TEST_DATA "/cards.xls"));
        QVERIFY(source.open(QIODevice::ReadOnly));
        QByteArray bytes = source.readAll();
        // The size fields are found by their position after this byte pattern. at > 0 also rules
        // out the -1 that indexOf returns when the pattern is missing.
        const qsizetype at = bytes.indexOf(QByteArray("\x00\x02\x0E\x00", 4));
        QVERIFY(at > 0);
        bytes.replace(at + 8, 4, QByteArray("\x00\x00\x01\x00", 4)); // one past the last row: 65536
        bytes.replace(at + 14, 2, QByteArray("\x00\x01", 2)); // one past the last column: 256
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("declared.xls"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        out.close();
        QElapsedTimer clock;
        clock.start();
        try {
            // Opening alone must already refuse the file, and the message must name the declared
            // size.
            WorkbookReader::open(path);
            QFAIL("opened");
        } catch (const ExchangeError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("65536 × 256")), qPrintable(e.message()));
        }
        // A refusal within five seconds shows that the sheet was rejected before its cells were
        // built.
        QVERIFY(clock.elapsed() < 5000);
    }

    // The .xls reader is a child process: whatever becomes of it (a crash at once, a crash in
    // the middle of the rows, no answer), the import is told the workbook is damaged or too slow
    // and this process goes on.
    void theXlsReaderEndingBadly_data()
    {
        // Each script becomes the body of a shell script that stands in for the reader program.
        // The message column is the fragment the resulting error must contain.
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("message");
        QTest::newRow("crash at once") << "kill -SEGV $$"
                                       << "已损坏";
        // The real reader's output is cut to its first 40 bytes, and then the script kills itself
        // with SIGSEGV.
        QTest::newRow("crash after the first frames") << "exec \"$REAL\" \"$@\" | head -c 40; kill -SEGV $$"
                                                      << "已损坏";
        QTest::newRow("nonsense") << "printf 'garbage that is no frame at all'"
                                  << "已损坏";
        // Sleeping 30 seconds outlasts the 1500 ms time-out set below, so a time-out message is
        // expected rather than a damage message.
        QTest::newRow("no answer") << "sleep 30"
                                   << "超时";
        // Frames that claim more than they hold: a list of four thousand million names or
        // values, a value that is itself such a list. Believed, each asks for more memory than
        // any machine has before a byte of it is read.
        const QString info = QStringLiteral(R"(\000\000\000\014\111\000\000\000\000\001\000\000\000\002\000\123)");
        const QString last = QStringLiteral(R"(\000\000\000\005\114\000\000\000\005)");
        QTest::newRow("names beyond the frame") << R"(printf '\000\000\000\006\111\000\377\377\377\360')"
                                                << "已损坏";
        QTest::newRow("values beyond the frame")
            << QStringLiteral("printf '%1%2%3'").arg(info, last, R"(\000\000\000\011\122\000\000\000\001\377\377\377\360)")
            << "已损坏";
        QTest::newRow("a value holding a list")
            << QStringLiteral("printf '%1%2%3'")
                   .arg(info, last, R"(\000\000\000\022\122\000\000\000\001\000\000\000\001\000\000\000\011\000\377\377\377\360)")
            << "已损坏";
    }
    void theXlsReaderEndingBadly()
    {
        QFETCH(QString, script);
        QFETCH(QString, message);
        QTemporaryDir dir;
        // The settings are restored before the check, so later tests use the real reader even when
        // this row fails.
        const XlsReaderSettings saved = xlsReaderSettings();
        // The real reader, for the script that runs it and cuts it short.
        qputenv("REAL", saved.program.isEmpty() ? QByteArray(LUMENO_XLS_READER_PATH) : saved.program.toLocal8Bit());
        const QString program = dir.filePath(QStringLiteral("reader.sh"));
        QFile f(program);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + script.toUtf8() + "\n");
        f.close();
        // The script must be executable for the reader to be started through it.
        QVERIFY(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        XlsReaderSettings s = saved;
        s.program = program;
        // A short time-out keeps the "no answer" row at about a second and a half.
        s.timeoutMs = 1500;
        setXlsReaderSettings(s);
        QString error;
        try {
            auto book = WorkbookReader::open(QStringLiteral(LUMENO_EXCHANGE_TEST_DATA "/cards.xls"));
            book->selectSheet(0);
            int row = 0;
            QVariantList values;
            // Every row is drained, because some scripts fail only after the first frames have
            // been sent.
            while (book->nextRow(row, values)) { }
        } catch (const ExchangeError& e) {
            error = e.message();
        }
        // Restoring here, after the try block, also covers the rows that end in an ExchangeError.
        setXlsReaderSettings(saved);
        QVERIFY2(error.contains(message), qPrintable(error));
    }

    // Bytes of a valid .xls changed at random (a fixed series): every file either reads or is
    // reported as a workbook that cannot be read. The library crashed on about one in a thousand
    // such files when it ran inside the program.
    void mutatedXlsFilesEndInAMessage()
    {
        QFile source(QStringLiteral(LUMENO_EXCHANGE_TEST_DATA "/cards.xls"));
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray original = source.readAll();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("mutated.xls"));
        // The fixed seed produces the same sixty files on every run, so a failure can be
        // reproduced.
        QRandomGenerator random(20261213);
        int read = 0;
        int refused = 0;
        for (int i = 0; i < 60; ++i) {
            QByteArray bytes = original;
            // Each file gets between 1 and 16 overwritten bytes. A position may be hit more than
            // once.
            const int changes = 1 + random.bounded(16);
            for (int c = 0; c < changes; ++c)
                bytes[random.bounded(int(bytes.size()))] = char(random.bounded(256));
            QFile out(path);
            // The same path is reused for each file, so each write truncates the previous one.
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(bytes);
            out.close();
            try {
                auto book = WorkbookReader::open(path);
                // Every sheet is read to the end, since damage can be anywhere in the file.
                for (int sheet = 0; sheet < book->sheetNames().size(); ++sheet) {
                    book->selectSheet(sheet);
                    int row = 0;
                    QVariantList values;
                    while (book->nextRow(row, values)) { }
                }
                ++read;
            } catch (const ExchangeError&) {
                ++refused;
            }
        }
        // Only an ExchangeError counts as a refusal. Any other exception, or a crash, stops the
        // test before this comparison.
        QCOMPARE(read + refused, 60);
    }

    // Workbooks on which the fuzzer saw the library itself go wrong when it ran in the fuzzer's
    // process (reads past a buffer in its text conversion): through the reader process each
    // reads or is refused, and this program goes on.
    void libraryFaultsEndInAMessage()
    {
        const QDir dir(QStringLiteral(LUMENO_EXCHANGE_TEST_DATA "/xls-library-faults"));
        const QStringList names = dir.entryList(QDir::Files, QDir::Name);
        // An empty directory would let the loop pass without reading anything, so at least one
        // file is required.
        QVERIFY(!names.isEmpty());
        for (const QString& name : names) {
            try {
                auto book = WorkbookReader::open(dir.filePath(name));
                for (int sheet = 0; sheet < book->sheetNames().size(); ++sheet) {
                    book->selectSheet(sheet);
                    int row = 0;
                    QVariantList values;
                    while (book->nextRow(row, values)) { }
                }
            } catch (const ExchangeError& e) {
                // A refused file must report a message that mentions Excel. A file that reads
                // through is accepted as well.
                QVERIFY2(e.message().contains(QStringLiteral("Excel")), qPrintable(name + u": " + e.message()));
            }
        }
    }

    void notWorkbooks_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        // Every row writes to a .xlsx name, so the message differs by content alone.
        QTest::newRow("text") << QByteArray("名称,数量\n") << "不是 Excel 工作簿";
        QTest::newRow("zip without a workbook") << QByteArray("PK\x03\x04 not really a zip") << "不是可以读取的 Excel 工作簿";
        QTest::newRow("compound file without a workbook")
            << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, '\0') << "不是可以读取的 Excel 工作簿";
        // Empty content means no file is written at all, which makes the path a missing file.
        QTest::newRow("missing") << QByteArray() << "无法打开文件";
    }

    void notWorkbooks()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bad.xlsx"));
        // The file is closed when f goes out of scope, before open reads it.
        if (!content.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        try {
            WorkbookReader::open(path);
            QFAIL("opened");
        } catch (const ExchangeError& e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
    }

    // Packages that unpack to far more than they weigh are refused at the bounds, with what was
    // too large, before they take the memory; what fits the bounds still reads.
    void packagesBeyondTheBounds_data()
    {
        // 40000 characters is above the 32767-character limit for a cell. The widest string sits
        // exactly at that limit.
        const QString big = QString(40000, u'x');
        const QString widest = QString(32767, u'汉'); // three bytes each in UTF-8, as many as a cell holds
        QTest::addColumn<QJsonArray>("strings");
        QTest::addColumn<QJsonArray>("sheet");
        QTest::addColumn<QJsonArray>("padding");
        QTest::addColumn<QString>("message"); // empty: reads
        QTest::newRow("inline text of 40000 characters")
            << QJsonArray{}
            << QJsonArray{piece("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\"><c r=\"C2\" t=\"inlineStr\"><is><t>"
                   + big + "</t></is></c></row>")}
            << QJsonArray{} << "单元格 C2 超过 32767 个字符";
        // Each cell holds 5 << 20 = 5,242,880 characters, and the cell appears three times. With
        // no r attribute, the first cell is named A1 in the message.
        QTest::newRow("cells of 5 MB") << QJsonArray{}
                                       << QJsonArray{piece("<row r=\"1\">"),
                                              piece("<c t=\"inlineStr\"><is><t>" + QString(5 << 20, u'y') + "</t></is></c>", 3),
                                              piece("</row>")}
                                       << QJsonArray{} << "单元格 A1 超过 32767 个字符";
        QTest::newRow("a shared string of 40000 characters") << QJsonArray{piece("<si><t>" + big + "</t></si>")} << QJsonArray{}
                                                             << QJsonArray{} << "第 1 个共享字符串超过 32767 个字符";
        // 2,000,001 is one more shared string than two million.
        QTest::newRow("two million and one shared strings")
            << QJsonArray{piece("<si><t>a</t></si>", 2000001)} << QJsonArray{} << QJsonArray{} << "共享字符串过多";
        // Sixty-five pieces of 1 MiB of spaces pad the workbook part past its 64 MB bound.
        QTest::newRow("a workbook part of 65 MB") << QJsonArray{} << QJsonArray{} << QJsonArray{piece(QString(1 << 20, u' '), 65)}
                                                  << "xl/workbook.xml 解压后超过 64 MB";
        // Both a shared string and an inline string at the limit must read. readAll keeps column
        // A, the shared one, whose length is checked afterwards.
        QTest::newRow("the widest cell reads")
            << QJsonArray{piece("<si><t>" + widest + "</t></si>")}
            << QJsonArray{piece("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"inlineStr\"><is><t>" + widest
                   + "</t></is></c></row>")}
            << QJsonArray{} << "";
    }
    void packagesBeyondTheBounds()
    {
        QFETCH(QJsonArray, strings);
        QFETCH(QJsonArray, sheet);
        QFETCH(QJsonArray, padding);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = writePackage(dir, QStringLiteral("bomb.xlsx"), strings, sheet, padding);
        // Because << binds tighter than <, this is size < 2 MiB. Each package stays a small file
        // however large it unpacks.
        QVERIFY(QFileInfo(path).size() < 2 << 20);
        QElapsedTimer clock;
        clock.start();
        int rows = 0;
        QString first;
        // readAll fills the row count only when the read goes through, and first receives the
        // first cell of the last row.
        const QString error = readAll(path, &rows, &first);
        if (message.isEmpty()) {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QCOMPARE(rows, 1);
            QCOMPARE(first.size(), 32767);
        } else {
            QVERIFY2(error.contains(message), qPrintable(error));
        }
        // Elapsed time is shown on failure, so a bound that is checked too late is visible.
        QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
    }

    // An allocation that fails while a workbook is read is a message about the workbook, not the
    // end of the program: a child process reads within a memory limit that the shared strings
    // (under their own bounds) exceed.
    void runningOutOfMemoryIsAMessage()
    {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        // The sanitizers reserve large address ranges, which a limit on the address space would
        // break.
        QSKIP("address space limits do not combine with sanitizers");
#else
        QTemporaryDir dir;
        // 1.5 million strings of 60 characters make 90 million characters, or about 180 MB as
        // 16-bit QChars. That is far above the 96 MiB margin, though each string and the count
        // stay inside their own bounds.
        const QString path = writePackage(dir, QStringLiteral("large.xlsx"),
            QJsonArray{piece("<si><t>" + QString(60, u'z') + "</t></si>", 1500000)},
            QJsonArray{piece("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>")});
        int fds[2];
        QVERIFY(pipe(fds) == 0);
        // Only the child lowers its limit and reads, so an allocation failure cannot take down the
        // test process.
        const pid_t child = fork();
        if (child == 0) {
            ::close(fds[0]);
            struct rlimit limit;
            getrlimit(RLIMIT_AS, &limit);
            // What the process uses now plus a margin well below what the strings take.
            QFile status(QStringLiteral("/proc/self/statm"));
            status.open(QIODevice::ReadOnly);
            // The first field of /proc/self/statm is the process's total size in pages.
            const qint64 pages = status.readAll().split(' ').value(0).toLongLong();
            // 96 << 20 is 100,663,296 bytes above the current size.
            limit.rlim_cur = rlim_t(pages * sysconf(_SC_PAGESIZE) + (96 << 20));
            // Only the soft limit changes; the hard limit keeps its value from getrlimit.
            setrlimit(RLIMIT_AS, &limit);
            // The child sends readAll's message back through the pipe. _exit skips the exit
            // handlers and teardown that a forked copy of the test process should not run.
            const QByteArray message = readAll(path).toUtf8();
            ::write(fds[1], message.constData(), size_t(message.size()));
            ::_exit(0);
        }
        ::close(fds[1]);
        QByteArray message;
        char buffer[4096];
        // Reading goes on until end of file, however many pieces the message arrives in.
        for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
            message.append(buffer, n);
        ::close(fds[0]);
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        // A child killed by a failed allocation, or one that exited with another code, fails here
        // before the message is examined.
        QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, "the reading process ended abnormally");
        QVERIFY2(QString::fromUtf8(message).contains(QStringLiteral("内存不足")), message.constData());
#endif
    }

    void truncatedSheetIsAnError()
    {
        QTemporaryDir dir;
        // The seven offsets are byte positions in the part whose name ends in first.xml. They fall
        // between tags, inside a tag and inside a text.
        const QString path = makeHandMade(dir, false);
        // The sheet's XML cut short at several places inside the package: between tags, inside
        // a tag, inside a text.
        for (const int cut : {180, 260, 300, 333, 420, 470, 500}) {
            const QString out = dir.filePath(QStringLiteral("cut%1.xlsx").arg(cut));
            QString error;
            // The script copies every part of the package and truncates only the sheet part. It
            // prints an empty JSON object, so runPython has an answer to parse.
            lumeno::test::runPython(QStringLiteral("import sys, json, zipfile\n"
                                                   "spec = json.load(sys.stdin)\n"
                                                   "src = zipfile.ZipFile(spec['path'])\n"
                                                   "with zipfile.ZipFile(spec['out'], 'w') as z:\n"
                                                   "    for n in src.namelist():\n"
                                                   "        d = src.read(n)\n"
                                                   "        z.writestr(n, d[:spec['cut']] if n.endswith('first.xml') else d)\n"
                                                   "print('{}')\n"),
                QJsonObject{{"path", path}, {"out", out}, {"cut", cut}}, &error);
            QVERIFY2(error.isEmpty(), qPrintable(error));
            // Opening and selecting the sheet must still work; the cut has to show up as an
            // ExchangeError while the rows are read.
            auto book = WorkbookReader::open(out);
            book->selectSheet(0);
            int row = 0;
            QVariantList values;
            bool thrown = false;
            try {
                while (book->nextRow(row, values)) { }
            } catch (const ExchangeError&) {
                thrown = true;
            }
            QVERIFY2(thrown, qPrintable(QStringLiteral("cut at %1").arg(cut)));
        }
    }
};

// The main function needs no GUI application. The .moc include is required because the Q_OBJECT
// class is defined in this source file.
QTEST_GUILESS_MAIN(TestWorkbook)
#include "tst_workbook.moc"
