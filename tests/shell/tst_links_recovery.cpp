// A link database that cannot be read at start: the damage is found before anything reads it,
// explained in the user's words, and the damaged file is kept aside under a time-stamped name
// while a new one takes its place, only when the user agrees. And the home's folders and files
// closed to everyone but their owner at every start.

#include "kernel/db/Database.h"
#include "kernel/db/Schema.h"
#include "kernel/session/AppHome.h"
#include "tests/support/ScriptedMessages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace lumeno;
using lumeno::test::ScriptedMessages;

namespace {

// Four ways the link database is damaged after ensure() has made a sound one: bytes that are no
// database, a real file cut short, a file of zero bytes, and a sound SQLite file that has lost its
// Links table.
enum class Damage { Garbage, Truncated, Empty, LostTable };

// A file that cannot be opened reads as an empty array, so a missing file and an empty file
// compare as equal here.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncate matters: the new content may be shorter than what is there, and without it the old tail
// would stay behind.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Every case rewrites home.linksFile() in place, so the damaged file keeps the name that start-up
// checks.
void damage(const AppHome& home, Damage how)
{
    const QString file = home.linksFile();
    switch (how) {
    case Damage::Garbage:
        // The text is repeated 200 times, so the file is several kilobytes of non-database bytes,
        // not just a short stub.
        writeAll(file, QByteArray("this is not a database file, whatever its name says").repeated(200));
        break;
    case Damage::Truncated:
        // readAll finishes before writeAll opens the same file with Truncate, so these are the
        // first 1500 bytes of the sound file: its 100-byte SQLite header survives and the rest is
        // gone.
        writeAll(file, readAll(file).left(1500));
        break;
    case Damage::Empty:
        // SQLite accepts an empty file as an empty database, so this case is found only if
        // linksProblem() also looks for the tables.
        writeAll(file, QByteArray());
        break;
    case Damage::LostTable: {
        // The file is opened and changed through the normal path, so it stays a readable database
        // and only a schema check shows the damage.
        db::Database links(db::ConnectionInfo::sqlite(file), &db::Schema::links());
        links.open();
        links.exec(QStringLiteral("DROP TABLE Links"));
        break;
    }
    }
}

// Set-aside copies sit next to Links.db in the home's root; an empty list means nothing was
// renamed.
QStringList setAside(const AppHome& home)
{
    return QDir(home.root()).entryList({QStringLiteral("Links.db.damaged-*")}, QDir::Files);
}

} // namespace

// Each slot makes its own home in a fresh temporary folder, so no file or state passes from one
// test to the next.
class TestLinksRecovery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aSoundLinkDatabaseAsksNothing()
    {
        QTemporaryDir dir;
        AppHome home(dir.path());
        ScriptedMessages messages;
        QVERIFY(RecoverDamagedLinks(home, messages)); // none yet: ensure() makes it
        home.ensure();
        // A home that ensure() has just made must pass the same check that finds the damage below.
        QVERIFY(home.linksProblem().isEmpty());
        QVERIFY(RecoverDamagedLinks(home, messages));
        QVERIFY(messages.shown().isEmpty());
        QVERIFY(setAside(home).isEmpty());
    }

    void aDamagedLinkDatabaseIsKeptAsideAndReplaced_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("not a database") << int(Damage::Garbage);
        QTest::newRow("cut short") << int(Damage::Truncated);
        QTest::newRow("empty file") << int(Damage::Empty);
        QTest::newRow("a table lost") << int(Damage::LostTable);
    }
    void aDamagedLinkDatabaseIsKeptAsideAndReplaced()
    {
        QFETCH(int, how);
        QTemporaryDir dir;
        AppHome home(dir.path());
        home.ensure();
        damage(home, Damage(how));
        QVERIFY(!home.linksProblem().isEmpty());
        // Kept so that both branches can prove the damaged bytes were neither changed nor lost.
        const QByteArray damaged = readAll(home.linksFile());

        // Declined: the program stops, the file stays as it was.
        ScriptedMessages messages;
        messages.answer(MessageButton::Cancel);
        // Cancel makes RecoverDamagedLinks return false, which stops the start-up; only the one
        // error box is shown.
        QVERIFY(!RecoverDamagedLinks(home, messages));
        QCOMPARE(messages.shown().size(), 1);
        QCOMPARE(messages.shown().first().title, QStringLiteral("错误"));
        QVERIFY(messages.shown().first().text.contains(QStringLiteral("已损坏")));
        QCOMPARE(readAll(home.linksFile()), damaged);
        QVERIFY(setAside(home).isEmpty());

        // Agreed: the damaged file is kept under a new name, a new one reads.
        messages.clear();
        messages.answer(MessageButton::Ok);
        QVERIFY(RecoverDamagedLinks(home, messages));
        const QStringList aside = setAside(home);
        QCOMPARE(aside.size(), 1);
        // The pattern is anchored at both ends, so the suffix must be exactly eight digits, a dash
        // and six digits.
        QVERIFY(QRegularExpression(QStringLiteral("^Links\\.db\\.damaged-\\d{8}-\\d{6}$")).match(aside.first()).hasMatch());
        QCOMPARE(readAll(dir.filePath(aside.first())), damaged);
        // The closing message names the kept file, so the user can find it.
        QVERIFY(messages.lastText().contains(aside.first()));
        QVERIFY(home.linksProblem().isEmpty());
        db::Database links(db::ConnectionInfo::sqlite(home.linksFile()), &db::Schema::links());
        links.open();
        // The new links file is seeded again with link "01" pointing at the default account set.
        QCOMPARE(links.scalar(QStringLiteral("SELECT LinksDB FROM Links WHERE LinksCode = ?"), {QStringLiteral("01")}).toString(),
            QStringLiteral("Lumeno.db"));
    }

    // A home found open to others (an older version, a restored backup) is closed at start, as a
    // new one is made.
    void anExistingHomeIsClosedToOthers()
    {
        QTemporaryDir dir;
        // The home is a subfolder of the temporary one, so the root's permissions belong to the
        // home and not to QTemporaryDir.
        AppHome home(dir.filePath(QStringLiteral("home")));
        home.ensure();
        // In Qt's permission flags these give owner and user full rights and group and others read
        // and execute, so there are bits for ensure() to clear.
        const auto open = QFileDevice::Permissions(0x7755);
        const auto openFile = QFileDevice::Permissions(0x6644);
        for (const QString& folder : {home.root(), home.databaseFolder(), home.imagesFolder()})
            QVERIFY(QFile::setPermissions(folder, open));
        for (const QString& file : {home.defaultAccountSet(), home.linksFile()})
            QVERIFY(QFile::setPermissions(file, openFile));
        // Confirms the opening-up took effect before ensure() runs; otherwise the check below
        // would pass without proving anything.
        QCOMPARE(QFileInfo(home.root()).permissions(), open);
        home.ensure();
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
            | QFileDevice::WriteOther | QFileDevice::ExeOther;
        for (const QString& path :
            {home.root(), home.databaseFolder(), home.imagesFolder(), home.defaultAccountSet(), home.linksFile()}) {
            QVERIFY2(!(QFileInfo(path).permissions() & others), qPrintable(path));
            QVERIFY2(QFileInfo(path).permissions() & QFileDevice::ReadOwner, qPrintable(path));
        }
        // The owner must still be able to enter the root folder, not only read it.
        QVERIFY(QFileInfo(home.root()).permissions() & QFileDevice::ExeOwner);
    }

    void aNameAlreadyTakenIsNotOverwritten()
    {
        QTemporaryDir dir;
        AppHome home(dir.path());
        home.ensure();
        const QDateTime when(QDate(2026, 7, 8), QTime(9, 10, 11));
        // setLinksAside returns the path it moved the file to, and the fixed time becomes the
        // yyyyMMdd-HHmmss suffix.
        const QString first = home.setLinksAside(when);
        QCOMPARE(QFileInfo(first).fileName(), QStringLiteral("Links.db.damaged-20260708-091011"));
        // Makes a fresh Links.db, so the second call has a file to move.
        home.ensure();
        // The same time gives the same name; the call throws rather than overwrite the first copy.
        QVERIFY_THROWS_EXCEPTION(std::exception, home.setLinksAside(when));
        // The refusal leaves the current links file where it was.
        QVERIFY(QFileInfo::exists(home.linksFile()));
    }
};

QTEST_GUILESS_MAIN(TestLinksRecovery)
#include "tst_links_recovery.moc"
