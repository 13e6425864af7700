// The company record: saving every text (also into an account set that has no company row
// yet), the logos taken from image files and removed after the question, and the record the
// reports print read again after each write.

#include "kernel/db/Database.h"
#include "kernel/db/RecordSet.h"
#include "masters/model/CompanyEditor.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestDatabase.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace lumeno;
using masters::CompanyEditor;
using Logo = CompanyEditor::Logo;

namespace {

// The record set the reports print "企业资料" from, opened as at login.
std::unique_ptr<db::RecordSet> publishedCompany(db::Database& db)
{
    // The caller owns the record set, and the tests hand its raw pointer to CompanyEditor, so each
    // write the editor makes can be checked in the same set the reports read.
    auto rs = std::make_unique<db::RecordSet>(db);
    rs->setQuery(QStringLiteral("SELECT * FROM DicComp ORDER BY CompID"));
    rs->setPacketRecords(0);
    rs->open();
    return rs;
}

QString writeImage(const QString& folder, const char* format)
{
    // The picture is a 12 by 6 block of one colour, saved in the format asked for; the empty path
    // it returns when this Qt cannot write that format is what logoFromFile checks before going
    // on.
    QImage image(12, 6, QImage::Format_RGB32);
    image.fill(QColor(0x20, 0x60, 0xA0));
    const QString path = folder + QStringLiteral("/logo.") + QLatin1String(format);
    if (!image.save(path, format))
        return {};
    return path;
}

// A file that cannot be opened gives an empty array rather than failing the test here, so a later
// comparison against it shows the difference.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The column name is pasted into the SQL as given, so only column names from the test itself go
// in; ORDER BY CompID makes scalar read the same row that the published set shows as row 0.
QVariant stored(db::Database& db, const QString& column)
{
    return db.scalar(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM DicComp ORDER BY CompID"));
}

} // namespace

class TestCompany : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // With withRow false, every DicComp row is deleted before the editor opens, so save has to
    // create the row rather than change one.
    void saveWritesEveryText_data()
    {
        QTest::addColumn<bool>("withRow");
        QTest::newRow("the company row of the account set") << true;
        QTest::newRow("no company row yet") << false;
    }
    void saveWritesEveryText()
    {
        QFETCH(bool, withRow);
        test::TestDatabase t;
        if (!withRow)
            t.db().exec(QStringLiteral("DELETE FROM DicComp"));
        // The published set is opened after the delete, so in the no-row case it starts empty; its
        // recordCount of 1 after the save shows that the editor brought the new row into it.
        auto published = publishedCompany(t.db());
        test::ScriptedMessages messages;
        CompanyEditor editor(t.db(), messages, published.get());
        editor.open();
        // hasRecord follows whether a company row existed when the editor opened, and it becomes
        // true after the first save.
        QCOMPARE(editor.hasRecord(), withRow);
        if (withRow)
            QCOMPARE(editor.value(QStringLiteral("CoCnName")), QStringLiteral("青岚机电设备有限公司"));

        // Each column its own value, with a quote in it, so that a column written into another
        // or a value cut at the quote shows.
        for (const CompanyEditor::Field& f : CompanyEditor::fields())
            editor.setValue(f.column, f.column + QStringLiteral(" 'O''Neil' 公司"));
        QVERIFY(editor.isModified());
        QVERIFY(editor.save());
        QVERIFY(messages.shown().isEmpty());
        QVERIFY(!editor.isModified());
        QVERIFY(editor.hasRecord());

        // There is one row in both cases: the first save inserts it when none existed, and each
        // later save updates it without adding a second.
        QCOMPARE(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM DicComp")).toInt(), 1);
        QCOMPARE(published->recordCount(), 1);
        for (const CompanyEditor::Field& f : CompanyEditor::fields()) {
            const QString expected = f.column + QStringLiteral(" 'O''Neil' 公司");
            QCOMPARE(stored(t.db(), f.column).toString(), expected);
            QCOMPARE(published->value(0, f.column).toString(), expected); // the reports see it at once
        }

        // Opened again, the window shows what is stored; a second save updates the same row.
        CompanyEditor again(t.db(), messages, published.get());
        again.open();
        // The expected text keeps the two quotes side by side, as in 'O''Neil', so a value whose
        // quotes were doubled or halved on the way to the database and back would not match.
        QCOMPARE(again.value(QStringLiteral("CoBankSWIFTCode")), QStringLiteral("CoBankSWIFTCode 'O''Neil' 公司"));
        again.setValue(QStringLiteral("CoTel"), QStringLiteral("0512-1"));
        QVERIFY(again.save());
        QCOMPARE(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM DicComp")).toInt(), 1);
        QCOMPARE(published->value(0, QStringLiteral("CoTel")).toString(), QStringLiteral("0512-1"));
    }

    // The logo is carried as an int and turned back into Logo in the test, so a data column of
    // plain int is enough.
    void logoFromFile_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<int>("logo");
        QTest::newRow("bmp, Chinese") << QByteArray("bmp") << int(Logo::Chinese);
        QTest::newRow("png, English") << QByteArray("png") << int(Logo::English);
        QTest::newRow("jpg, Chinese") << QByteArray("jpg") << int(Logo::Chinese);
    }
    void logoFromFile()
    {
        QFETCH(QByteArray, format);
        QFETCH(int, logo);
        const Logo which = Logo(logo);
        // The other logo's column must stay NULL, which shows that choosing one logo writes only
        // its own column.
        const Logo other = which == Logo::Chinese ? Logo::English : Logo::Chinese;
        test::TestDatabase t;
        QTemporaryDir dir;
        const QString path = writeImage(dir.path(), format.constData());
        QVERIFY2(!path.isEmpty(), "this Qt cannot write the format");
        auto published = publishedCompany(t.db());
        test::ScriptedMessages messages;
        CompanyEditor editor(t.db(), messages, published.get());
        editor.open();
        // This unsaved name checks the end of the test: the logo is written at once, while the
        // typed text stays in the editor and is not saved.
        editor.setValue(QStringLiteral("CoCnName"), QStringLiteral("尚未保存的名称"));

        // answerFile queues the path that the next file chooser returns, and chooseLogo is what
        // asks for it.
        messages.answerFile(path);
        QVERIFY(editor.chooseLogo(which));
        QVERIFY(messages.shown().isEmpty());
        const QByteArray bytes = fileBytes(path);
        // The logo is kept byte for byte as the file was, so the editor, the stored column and the
        // published set all equal the file's bytes for each of bmp, png and jpg.
        QCOMPARE(editor.logo(which), bytes);
        QCOMPARE(stored(t.db(), CompanyEditor::logoColumn(which)).toByteArray(), bytes);
        QCOMPARE(published->value(0, CompanyEditor::logoColumn(which)).toByteArray(), bytes);
        QVERIFY(stored(t.db(), CompanyEditor::logoColumn(other)).isNull());
        QVERIFY(!QImage::fromData(published->value(0, CompanyEditor::logoColumn(which)).toByteArray()).isNull());
        // The logo is written alone: the text typed so far is neither lost nor saved yet.
        QCOMPARE(editor.value(QStringLiteral("CoCnName")), QStringLiteral("尚未保存的名称"));
        QCOMPARE(stored(t.db(), QStringLiteral("CoCnName")).toString(), QStringLiteral("青岚机电设备有限公司"));
    }

    // There are three refusals: a chooser with no queued answer counts as cancelled and says
    // nothing, a file that is not a picture is named as such, and a missing file is reported by
    // its name; neither logo column is written in any of them.
    void logoRefused()
    {
        test::TestDatabase t;
        QTemporaryDir dir;
        // The name ends in .bmp while the content is plain text, so an image extension alone is
        // not enough to be accepted.
        const QString text = dir.path() + QStringLiteral("/logo.bmp");
        {
            // The inner block closes the file, so its bytes are on disk before the editor reads
            // it.
            QFile f(text);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a picture at all");
        }
        test::ScriptedMessages messages;
        // This editor is built without a published record set, unlike in the other tests.
        CompanyEditor editor(t.db(), messages);
        editor.open();

        QVERIFY(!editor.chooseLogo(Logo::Chinese)); // the chooser cancelled
        QVERIFY(messages.shown().isEmpty());

        messages.answerFile(text);
        QVERIFY(!editor.chooseLogo(Logo::Chinese)); // a file that is no picture
        QCOMPARE(messages.lastText(), QStringLiteral("所选文件不是可以识别的图片。"));

        messages.answerFile(dir.path() + QStringLiteral("/missing.png"));
        QVERIFY(!editor.chooseLogo(Logo::English));
        QVERIFY(messages.lastText().contains(QStringLiteral("missing.png")));

        QVERIFY(stored(t.db(), QStringLiteral("CnCnLogo")).isNull());
        QVERIFY(stored(t.db(), QStringLiteral("CnEnLogo")).isNull());
    }

    void removeLogo()
    {
        test::TestDatabase t;
        QTemporaryDir dir;
        // The PNG is written to disk only to get real PNG bytes; setLogo then takes the bytes
        // directly, without the chooser.
        const QByteArray png = fileBytes(writeImage(dir.path(), "png"));
        auto published = publishedCompany(t.db());
        test::ScriptedMessages messages;
        CompanyEditor editor(t.db(), messages, published.get());
        editor.open();
        // Both logos are set, so that removing one can be shown to leave the other in the database
        // and in the published set.
        QVERIFY(editor.setLogo(Logo::Chinese, png));
        QVERIFY(editor.setLogo(Logo::English, png));

        // Cancel (also the default) keeps the logo.
        messages.answer(MessageButton::Cancel);
        QVERIFY(!editor.removeLogo(Logo::Chinese));
        QCOMPARE(messages.shown().size(), 1);
        const MessageRequest& question = messages.shown().first();
        QCOMPARE(question.text, QStringLiteral("删除Logo可能影响引用该Logo的报表，您确定要删除吗？"));
        QCOMPARE(question.title, QStringLiteral("提示"));
        // The buttons are compared as a bit mask of Ok and Cancel, with Cancel as the default, so
        // pressing Enter on the question keeps the logo.
        QCOMPARE(question.buttons, int(MessageButton::Ok) | int(MessageButton::Cancel));
        QCOMPARE(question.defaultButton, MessageButton::Cancel);
        QCOMPARE(stored(t.db(), QStringLiteral("CnCnLogo")).toByteArray(), png);

        // OK removes that logo only, and the reports no longer have it.
        messages.answer(MessageButton::Ok);
        QVERIFY(editor.removeLogo(Logo::Chinese));
        QVERIFY(editor.logo(Logo::Chinese).isEmpty());
        QVERIFY(stored(t.db(), QStringLiteral("CnCnLogo")).isNull());
        QVERIFY(published->value(0, QStringLiteral("CnCnLogo")).isNull());
        QCOMPARE(stored(t.db(), QStringLiteral("CnEnLogo")).toByteArray(), png);
        QCOMPARE(published->value(0, QStringLiteral("CnEnLogo")).toByteArray(), png);
    }
};

QTEST_MAIN(TestCompany)
#include "tst_company.moc"
