// Several workstations on one account set at once, and one killed in the middle of its saves,
// on the engine the test runs on. Each workstation is a process of its own (the workstation
// helper) that reports every attempt; the account set is then held against the reports: every
// attempt succeeded or was reported failed, no two documents share a number, every stored
// document has exactly its lines, no line is left without its document, and the file or
// database passes its integrity and schema checks.
//
// Sizes: LUMENO_RELIABILITY_WORKSTATIONS (8), LUMENO_RELIABILITY_DOCUMENTS per workstation (50),
// LUMENO_RELIABILITY_KILLS (10). The figures of each run are printed.

#include "kernel/db/Query.h"
#include "tests/support/AdminRun.h"
#include "tests/support/TestDatabase.h"

#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <csignal>

using namespace lumeno;
using lumeno::test::TestDatabase;

namespace {

// Returns the environment variable's value only when it parses as an integer above zero; if it is
// unset, not a number, zero or negative, the fallback is used, so "0" for
// LUMENO_RELIABILITY_WORKSTATIONS gives 8.
int sizeFromEnv(const char* name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}

// One save attempt reported by the workstation helper: its BEGIN line creates it and a later OK or
// FAIL line with the same tag completes it.
struct Attempt {
    QString kind; // quote, register, partner
    QString tag;
    QString outcome; // OK, FAIL, or empty: begun, never finished (the process was killed)
    QString number; // OK: the document number, or the partner's code
    QString message; // FAIL
    // The line and component counts come from BEGIN and are replaced by the OK line's own figures
    // when that line carries all six fields.
    int lines = 0;
    int components = 0;
};

// Attempts are kept in the order of their BEGIN lines; malformed holds every non-empty line that
// fits neither form, including an OK or FAIL whose tag has no open BEGIN.
struct Report {
    QList<Attempt> attempts;
    QStringList malformed;
};

// Lines are split on newlines and fields on single spaces; the tag is always the third field. A
// helper killed while writing leaves a truncated last line, which lands in malformed or stays an
// unfinished attempt.
Report parse(const QByteArray& output)
{
    Report r;
    // take() removes the tag when its outcome arrives, so a second OK or FAIL for the same tag
    // counts as malformed; a repeated BEGIN points the tag at the new attempt and leaves the
    // earlier one without an outcome.
    QHash<QString, int> open; // tag -> index
    for (const QByteArray& raw : output.split('\n')) {
        const QString line = QString::fromUtf8(raw);
        // Skips the empty piece after the final newline as well as blank lines.
        if (line.isEmpty())
            continue;
        const QStringList f = line.split(u' ');
        // Needs at least five fields; any extra ones are ignored.
        if (f.size() >= 5 && f[0] == u"BEGIN") {
            Attempt a;
            a.kind = f[1];
            a.tag = f[2];
            a.lines = f[3].toInt();
            a.components = f[4].toInt();
            open.insert(a.tag, int(r.attempts.size()));
            r.attempts << a;
        } else if (f.size() >= 3 && (f[0] == u"OK" || f[0] == u"FAIL") && open.contains(f[2])) {
            Attempt& a = r.attempts[open.take(f[2])];
            a.outcome = f[0];
            // An OK line with fewer than six fields falls to the else branch and keeps its counts
            // from BEGIN; whatever follows the tag becomes the message.
            if (f[0] == u"OK" && f.size() >= 6) {
                a.number = f[3];
                a.lines = f[4].toInt();
                a.components = f[5].toInt();
            } else {
                a.message = QStringList(f.mid(3)).join(u' ');
            }
        } else {
            r.malformed << line;
        }
    }
    return r;
}

// The first argument the helper receives, naming the engine the test itself runs on.
QString workstationEngine()
{
    return TestDatabase::onPostgres() ? QStringLiteral("pg") : QStringLiteral("sqlite");
}

// The second entry of the admin tool's arguments for this account set; value(1) gives an empty
// string when there are fewer than two.
QString workstationTarget(const TestDatabase& t)
{
    return test::accountSetArgs(t).value(1);
}

// Starts the helper as soon as it is constructed; standard output accumulates in m_output through
// waitSaving, finish and kill, while standard error stays on its own channel so it never mixes
// into the parsed report.
class Workstation {
public:
    Workstation(const TestDatabase& t, const QString& name, int count)
    {
        m_process.setProgram(QStringLiteral(LUMENO_WORKSTATION));
        m_process.setArguments({workstationEngine(), workstationTarget(t), name, QString::number(count)});
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
    }
    bool waitStarted() { return m_process.waitForStarted(10000); }
    // Waits for the first line (the process is logged in and saving).
    bool waitSaving(int ms)
    {
        QElapsedTimer timer;
        timer.start();
        // Polls in 100 ms steps until a complete line has arrived, the time runs out or the
        // process has ended; it succeeds only if a newline was seen.
        while (!m_output.contains('\n') && timer.elapsed() < ms) {
            m_process.waitForReadyRead(100);
            m_output += m_process.readAllStandardOutput();
            if (m_process.state() == QProcess::NotRunning)
                break;
        }
        return m_output.contains('\n');
    }
    bool finish(int ms)
    {
        // Collects whatever output remains even when the wait timed out.
        const bool done = m_process.waitForFinished(ms);
        m_output += m_process.readAllStandardOutput();
        return done;
    }
    // SIGKILL leaves the helper no chance to finish its save or write its outcome; only what it
    // had already written to the pipe is read afterwards.
    void kill()
    {
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished(10000);
        m_output += m_process.readAllStandardOutput();
    }
    // A crash or a kill yields -1, so it can never pass as a clean exit.
    int exitCode() const { return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1; }
    QByteArray output() const { return m_output; }
    // Reads only the error text not yet read, so a second call returns just what arrived since.
    QString errors() { return QString::fromUtf8(m_process.readAllStandardError()); }

private:
    QProcess m_process;
    QByteArray m_output;
};

// Tallies filled by verify: unfinished counts attempts without an outcome, and failures counts how
// often each distinct FAIL message occurred.
struct Figures {
    int attempts = 0, saved = 0, failed = 0, unfinished = 0;
    QHash<QString, int> failures; // message -> times
};

// Holds the account set against the attempts reported: returns what does not agree.
QStringList verify(db::Database& db, const QList<Attempt>& attempts, Figures* figures)
{
    QStringList problems;
    const auto count = [&db](const QString& sql, const QVariantList& values = {}) { return db.scalar(sql, values).toInt(); };
    // Counts of attempts whose tag is stored exactly once; they are later compared with the table
    // totals so that any row no attempt accounts for shows up.
    int quotes = 0, records = 0;
    // Filled in attempt order, so a later successful save of the same code replaces an earlier
    // one.
    QHash<QString, QString> lastPartnerTag; // code -> tag of the last save that succeeded
    for (const Attempt& a : attempts) {
        ++figures->attempts;
        if (a.outcome == u"OK")
            ++figures->saved;
        else if (a.outcome == u"FAIL") {
            ++figures->failed;
            figures->failures[a.message] += 1;
        } else
            ++figures->unfinished;
        // A quote is found by its title, which holds the tag: a FAIL must have left nothing, an OK
        // must be stored under its reported number, and an unfinished attempt may be stored or
        // absent, but at most once.
        if (a.kind == u"quote") {
            const int stored = count(QStringLiteral("SELECT count(*) FROM TQuo WHERE QuoTitle = ?"), {a.tag});
            if (a.outcome == u"FAIL" && stored != 0)
                problems << QStringLiteral("%1 reported failed but is stored").arg(a.tag);
            if (a.outcome == u"OK") {
                if (count(QStringLiteral("SELECT count(*) FROM TQuo WHERE QuoTitle = ? AND QuoACode = ?"), {a.tag, a.number})
                    != 1)
                    problems << QStringLiteral("%1 reported saved as %2 but is not stored so").arg(a.tag, a.number);
            }
            if (stored > 1)
                problems << QStringLiteral("%1 stored %2 times").arg(a.tag).arg(stored);
            if (stored == 1) {
                ++quotes;
                const QString number
                    = db.scalar(QStringLiteral("SELECT QuoACode FROM TQuo WHERE QuoTitle = ?"), {a.tag}).toString();
                // Items are lines with ItemID 0 and components those with any other ItemID; own
                // counts lines whose goods name starts with the tag followed by a slash.
                const int items
                    = count(QStringLiteral("SELECT count(*) FROM TQuos WHERE QuosACode = ? AND ItemID = 0"), {number});
                const int components
                    = count(QStringLiteral("SELECT count(*) FROM TQuos WHERE QuosACode = ? AND ItemID <> 0"), {number});
                // the lines are this document's own: their names carry its tag
                const int own = count(QStringLiteral("SELECT count(*) FROM TQuos WHERE QuosACode = ? AND QuosGoodsName LIKE ?"),
                    {number, QString(a.tag + QStringLiteral("/%"))});
                // All three must agree: a BEGIN reporting 3 lines and 2 components needs 3 items,
                // 2 components and 5 own lines.
                if (items != a.lines || components != a.components || own != items + components)
                    problems << QStringLiteral("%1 (%2) holds %3 items and %4 components (%5 its own), expected %6 and %7")
                                    .arg(a.tag, number)
                                    .arg(items)
                                    .arg(components)
                                    .arg(own)
                                    .arg(a.lines)
                                    .arg(a.components);
            }
        } else if (a.kind == u"register") {
            // Records are found by PrReason holding the tag and numbered by PrCode; their lines
            // share that PrCode and carry the tag as a prefix of PrsSummary.
            const int stored = count(QStringLiteral("SELECT count(*) FROM TPayAndRec WHERE PrReason = ?"), {a.tag});
            if (a.outcome == u"FAIL" && stored != 0)
                problems << QStringLiteral("%1 reported failed but is stored").arg(a.tag);
            if (a.outcome == u"OK"
                && count(QStringLiteral("SELECT count(*) FROM TPayAndRec WHERE PrReason = ? AND PrCode = ?"), {a.tag, a.number})
                    != 1)
                problems << QStringLiteral("%1 reported saved as %2 but is not stored so").arg(a.tag, a.number);
            if (stored > 1)
                problems << QStringLiteral("%1 stored %2 times").arg(a.tag).arg(stored);
            if (stored == 1) {
                ++records;
                const QString number
                    = db.scalar(QStringLiteral("SELECT PrCode FROM TPayAndRec WHERE PrReason = ?"), {a.tag}).toString();
                const int lines = count(QStringLiteral("SELECT count(*) FROM TPayAndRecs WHERE PrCode = ?"), {number});
                const int own = count(QStringLiteral("SELECT count(*) FROM TPayAndRecs WHERE PrCode = ? AND PrsSummary LIKE ?"),
                    {number, QString(a.tag + QStringLiteral("/%"))});
                if (lines != a.lines || own != lines)
                    problems << QStringLiteral("%1 (%2) holds %3 lines (%4 its own), expected %5")
                                    .arg(a.tag, number)
                                    .arg(lines)
                                    .arg(own)
                                    .arg(a.lines);
            }
        } else if (a.kind == u"partner" && a.outcome == u"OK") {
            // Only successful partner saves are recorded, keyed by the code the OK line reported;
            // failed and unfinished ones matter only to the contact checks below.
            lastPartnerTag.insert(a.number, a.tag);
        }
    }
    // Nothing stored that no attempt accounts for, no number twice, no line without its document.
    if (const int all = count(QStringLiteral("SELECT count(*) FROM TQuo")); all != quotes)
        problems << QStringLiteral("%1 quotes stored, %2 accounted for").arg(all).arg(quotes);
    // The totals of both tables must equal the accounted counts; a stored quote whose title
    // matches no attempt makes the total exceed quotes.
    if (const int all = count(QStringLiteral("SELECT count(*) FROM TPayAndRec")); all != records)
        problems << QStringLiteral("%1 income and expense records stored, %2 accounted for").arg(all).arg(records);
    // Counts the numbers that occur on more than one row; zero means every number is unique.
    if (const int n
        = count(QStringLiteral("SELECT count(*) FROM (SELECT QuoACode FROM TQuo GROUP BY QuoACode HAVING count(*) > 1) d")))
        problems << QStringLiteral("%1 quote numbers stored twice").arg(n);
    if (const int n
        = count(QStringLiteral("SELECT count(*) FROM (SELECT PrCode FROM TPayAndRec GROUP BY PrCode HAVING count(*) > 1) d")))
        problems << QStringLiteral("%1 register numbers stored twice").arg(n);
    // A line counts as orphaned when its document number no longer appears among the stored
    // documents.
    if (const int n = count(QStringLiteral("SELECT count(*) FROM TQuos WHERE QuosACode NOT IN (SELECT QuoACode FROM TQuo)")))
        problems << QStringLiteral("%1 quote lines without their quote").arg(n);
    // Each component must have, in the same quote, an item whose QuosItemID equals the component's
    // ItemID.
    if (const int n = count(QStringLiteral("SELECT count(*) FROM TQuos c WHERE c.ItemID <> 0 AND NOT EXISTS (SELECT 1 FROM TQuos "
                                           "i WHERE i.QuosItemID = c.ItemID "
                                           "AND i.ItemID = 0 AND i.QuosACode = c.QuosACode)")))
        problems << QStringLiteral("%1 components without their item").arg(n);
    if (const int n
        = count(QStringLiteral("SELECT count(*) FROM TPayAndRecs WHERE PrCode NOT IN (SELECT PrCode FROM TPayAndRec)")))
        problems << QStringLiteral("%1 register lines without their record").arg(n);
    // An edited partner holds what its last successful save wrote (a save cut short may have
    // written its own instead when the process was killed: then it is the unfinished one's).
    for (auto it = lastPartnerTag.cbegin(); it != lastPartnerTag.cend(); ++it) {
        // The contact column holds the tag of the save that wrote it; it must belong to some
        // partner attempt that did not report FAIL, whether it succeeded or was cut short.
        const QString contact
            = db.scalar(QStringLiteral("SELECT ClientContact FROM TClient WHERE ClientCode = ?"), {it.key()}).toString();
        bool known = false;
        for (const Attempt& a : attempts)
            known = known || (a.kind == u"partner" && a.tag == contact && a.outcome != u"FAIL");
        if (!known)
            problems << QStringLiteral("partner %1 holds %2, which no save wrote").arg(it.key(), contact);
        // C0 skips the comparison with the last successful save and only has to pass the check
        // above; for any other code a different contact is accepted only when it is the tag of an
        // unfinished attempt.
        if (it.key() != u"C0" && contact != it.value()) {
            bool laterUnfinished = false;
            for (const Attempt& a : attempts)
                laterUnfinished = laterUnfinished || (a.kind == u"partner" && a.tag == contact && a.outcome.isEmpty());
            if (!laterUnfinished)
                problems << QStringLiteral("partner %1 holds %2, its last save wrote %3").arg(it.key(), contact, it.value());
        }
    }
    return problems;
}

// The file or database as a whole: SQLite's own integrity check and the schema check.
QStringList checkIntegrity(TestDatabase& t)
{
    QStringList problems;
    if (t.engine() == db::Engine::SQLite) {
        const QString result = t.db().scalar(QStringLiteral("PRAGMA integrity_check")).toString();
        if (result != u"ok")
            problems << QStringLiteral("integrity check: %1").arg(result);
    }
    const test::AdminResult check = test::runAdmin(QStringList{QStringLiteral("check")} + test::accountSetArgs(t));
    if (check.code != 0)
        problems << QStringLiteral("schema check: %1 %2").arg(check.out, check.err);
    return problems;
}

// Sets up the dictionary type 01 of the customer group, partner C1 without a type, the shared
// partner C0 and one partner C-<name> for each workstation name given.
void addPartners(db::Database& db, const QStringList& names)
{
    db.insert(QStringLiteral("DicType"), {{"TypeGroup", "客户"}, {"TypeCode", "01"}, {"TypeName", "常用客户"}});
    db.insert(QStringLiteral("TClient"),
        {{"ClientFlag", "客户"}, {"ClientCode", "C1"}, {"ClientName", "甲公司"}, {"ClientSalesman", "Admin"}});
    db.insert(QStringLiteral("TClient"),
        {{"ClientFlag", "客户"}, {"ClientCode", "C0"}, {"ClientName", "共用单位"}, {"ClientType", "01"},
            {"ClientSalesman", "Admin"}});
    for (const QString& name : names)
        db.insert(QStringLiteral("TClient"),
            QVariantMap{{QStringLiteral("ClientFlag"), QStringLiteral("客户")},
                {QStringLiteral("ClientCode"), QString(u"C-" + name)}, {QStringLiteral("ClientName"), QString(u"单位" + name)},
                {QStringLiteral("ClientType"), QStringLiteral("01")},
                {QStringLiteral("ClientSalesman"), QStringLiteral("Admin")}});
}

QString engineName()
{
    return TestDatabase::onPostgres() ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite");
}

// Prints one summary line with the time in seconds to one decimal, then one line for each distinct
// failure message with its count.
void printFigures(const char* what, const Figures& f, qint64 ms, int workstations)
{
    qInfo().noquote() << QStringLiteral("%1 on %2: %3 workstations, %4 attempts, %5 saved, %6 reported failed, %7 cut short, "
                                        "%8 s")
                             .arg(QLatin1String(what), engineName())
                             .arg(workstations)
                             .arg(f.attempts)
                             .arg(f.saved)
                             .arg(f.failed)
                             .arg(f.unfinished)
                             .arg(double(ms) / 1000.0, 0, 'f', 1);
    for (auto it = f.failures.cbegin(); it != f.failures.cend(); ++it)
        qInfo().noquote() << QStringLiteral("  %1 x %2").arg(it.value()).arg(it.key());
}

} // namespace

class TestWorkstations : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // N workstations save quotes, income and expense records and partners at the same time.
    void manyWorkstationsAtOnce()
    {
        const int workstations = sizeFromEnv("LUMENO_RELIABILITY_WORKSTATIONS", 8);
        const int documents = sizeFromEnv("LUMENO_RELIABILITY_DOCUMENTS", 50);
        TestDatabase t;
        QStringList names;
        for (int i = 1; i <= workstations; ++i)
            names << QStringLiteral("w%1").arg(i);
        addPartners(t.db(), names);

        QElapsedTimer timer;
        timer.start();
        // Every helper is started before any is waited on, so all of them save at once; they are
        // then collected in order.
        std::vector<std::unique_ptr<Workstation>> running;
        for (const QString& name : names)
            running.push_back(std::make_unique<Workstation>(t, name, documents));
        QList<Attempt> all;
        for (size_t i = 0; i < running.size(); ++i) {
            Workstation& w = *running[i];
            // Each helper gets up to ten minutes; because the waits run one after another, later
            // ones have usually finished already.
            QVERIFY2(w.finish(600000), qPrintable(names[int(i)] + u" did not finish"));
            const QString errors = w.errors();
            QVERIFY2(
                w.exitCode() == 0, qPrintable(names[int(i)] + u" ended with " + QString::number(w.exitCode()) + u": " + errors));
            const Report r = parse(w.output());
            QVERIFY2(r.malformed.isEmpty(), qPrintable(r.malformed.join(u'\n')));
            // none silently lost: every attempt was begun and ended with its outcome
            QCOMPARE(r.attempts.size(), documents);
            for (const Attempt& a : r.attempts)
                QVERIFY2(!a.outcome.isEmpty(), qPrintable(a.tag + u" has no outcome"));
            all += r.attempts;
        }
        // Measured from the first start to the last finish, before verification begins.
        const qint64 ms = timer.elapsed();
        Figures figures;
        // The attempts of all workstations are checked together, since a document number appearing
        // twice spans workstations.
        const QStringList problems = verify(t.db(), all, &figures) + checkIntegrity(t);
        printFigures("concurrent saves", figures, ms, workstations);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
        // A save may fail only for a reason the user is told: a busy account set, a partner
        // another workstation changed meanwhile. Most saves succeed.
        QVERIFY2(figures.saved * 10 >= figures.attempts * 9,
            qPrintable(QStringLiteral("only %1 of %2 saved").arg(figures.saved).arg(figures.attempts)));
    }

    // A workstation killed at random moments while it saves: after every kill the account set
    // is whole, holds only complete documents, and the next workstation saves on.
    void killedInTheMiddle()
    {
        const int rounds = sizeFromEnv("LUMENO_RELIABILITY_KILLS", 10);
        TestDatabase t;
        QStringList names;
        for (int i = 1; i <= rounds; ++i)
            names << QStringLiteral("k%1").arg(i);
        addPartners(t.db(), names);
        // The seed is printed so that a run's kill moments can be reproduced from it.
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator random(seed);
        qInfo("kill moments drawn from seed %u", seed);
        QList<Attempt> all;
        QElapsedTimer timer;
        timer.start();
        int killedDuringSave = 0;
        for (const QString& name : names) {
            // The kill comes at most about 1.5 s after the first line, so the document count only
            // has to keep the helper saving until then.
            Workstation w(t, name, 100000);
            QVERIFY(w.waitStarted());
            QVERIFY2(w.waitSaving(60000), qPrintable(name + u" never started saving: " + w.errors()));
            // bounded() draws from 50 up to 1499 milliseconds.
            QTest::qWait(int(random.bounded(50, 1500)));
            w.kill();
            const Report r = parse(w.output());
            // only the last line may be cut short
            QVERIFY2(r.malformed.size() <= 1, qPrintable(r.malformed.join(u'\n')));
            all += r.attempts;
            // A last attempt without an outcome means the kill landed while a save was under way.
            if (!r.attempts.isEmpty() && r.attempts.last().outcome.isEmpty())
                ++killedDuringSave;
            // Every attempt except the last must have ended with an outcome.
            for (int i = 0; i + 1 < r.attempts.size(); ++i)
                QVERIFY2(!r.attempts[i].outcome.isEmpty(), qPrintable(r.attempts[i].tag + u" has no outcome"));
            Figures figures;
            // Each round checks the attempts of all rounds so far, so damage from an earlier kill
            // would still be caught; the tallies of each round are discarded.
            const QStringList problems = verify(t.db(), all, &figures) + checkIntegrity(t);
            QVERIFY2(problems.isEmpty(), qPrintable(name + u": " + problems.join(u'\n')));
        }
        Figures figures;
        // Run again only for the figures; its problems were already checked after each kill.
        verify(t.db(), all, &figures);
        printFigures("killed workstations", figures, timer.elapsed(), rounds);
        qInfo("%d kills, %d of them while a save was under way", rounds, killedDuringSave);
        // the account set takes new documents after the last kill
        t.db().insert(QStringLiteral("TClient"),
            {{"ClientFlag", "客户"}, {"ClientCode", "C-after"}, {"ClientName", "单位after"}, {"ClientType", "01"},
                {"ClientSalesman", "Admin"}});
        // Unlike the concurrent run, where failures up to a tenth are tolerated, all four saves
        // after the kills must succeed.
        Workstation after(t, QStringLiteral("after"), 4);
        QVERIFY(after.finish(120000));
        const Report r = parse(after.output());
        QCOMPARE(r.attempts.size(), 4);
        for (const Attempt& a : r.attempts)
            QVERIFY2(a.outcome == u"OK", qPrintable(a.tag + u" " + a.message));
    }
};

QTEST_GUILESS_MAIN(TestWorkstations)
#include "tst_workstations.moc"
