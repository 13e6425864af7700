// One workstation under load: logs in on an account set and saves documents in a bounded loop
// through the real controllers (quotes with items and components, income and expense records
// with lines, a partner edited), one line per attempt on stdout:
//   BEGIN <kind> <tag> <lines> <components>   before the save starts
//   OK <kind> <tag> <number> <lines> <components>
//   FAIL <kind> <tag> <message>
// The tests that start several of these (or kill one in the middle) read the lines back and
// hold the account set against them.
//
// usage: workstation sqlite FILE | pg CONNINFO  NAME  COUNT

#include "kernel/db/AccountSet.h"
#include "kernel/db/Database.h"
#include "kernel/db/DbError.h"
#include "kernel/db/RecordSet.h"
#include "kernel/db/Schema.h"
#include "kernel/forms/ListController.h"
#include "kernel/forms/RegisterController.h"
#include "kernel/grid/GridConfig.h"
#include "masters/model/MasterLists.h"
#include "quotes/model/DocumentController.h"
#include "registers/model/RegisterCatalogue.h"
#include "tests/support/ScriptedMessages.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <cstdio>
#include <memory>

using namespace lumeno;

namespace {

// Writes the line as UTF-8 with its own newline and flushes at once, so a test that kills the
// process in the middle of a save still reads every line written before the kill; without the
// flush the lines could still be sitting in the stdio buffer and be lost.
void emit(const QString& line)
{
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Turns CR and LF into spaces so that a message shown over several lines still yields a single
// FAIL line, keeping one attempt per line on stdout.
QString oneLine(QString text)
{
    return text.replace(u'\n', u' ').replace(u'\r', u' ');
}

// Holds one session and three controllers that are opened once and reused for every attempt. The
// db member is a reference, so the Database must outlive this object; in main it is declared
// before the Workstation and so is destroyed after it.
struct Workstation {
    db::Database& db;
    Session session;
    test::ScriptedMessages messages;
    QString name;
    std::unique_ptr<quotes::DocumentController> quotes;
    std::unique_ptr<forms::RegisterController> payments;
    std::unique_ptr<forms::ListController> clients;

    // The session is filled in before any controller is made, because each controller is given it.
    // The callback passed to every controller answers false on every call. The quote controller
    // gets its line formula before it is opened.
    Workstation(db::Database& database, const QString& workstation) : db(database), name(workstation)
    {
        session.CurOperatorName = QStringLiteral("Admin");
        session.CurOperatorCode = QStringLiteral("0001");
        session.CurOperatorDept = QStringLiteral("财务部");
        session.YeWuDate = QDateTime(QDate(2026, 12, 12), QTime(9, 0));
        const auto allowed = [](const QString&, bool) { return false; };
        quotes = std::make_unique<quotes::DocumentController>(quotes::DocumentKind::quote(), db, session, messages, allowed);
        quotes->setLineFormula(grid::GetGridFormula(db, quotes::DocumentKind::quote().componentGridId));
        quotes->open();
        payments = std::make_unique<forms::RegisterController>(registers::payAndRecRegister(), db, session, messages, allowed);
        payments->open();
        clients = std::make_unique<forms::ListController>(masters::clientList(), db, session, messages, allowed);
        clients->open();
    }

    // Reports the last text the controllers showed since the attempt began, or "(no message)" when
    // the failure showed nothing, so a FAIL line always carries a message field.
    QString failure() const
    {
        const QString text = messages.lastText();
        return oneLine(text.isEmpty() ? QStringLiteral("(no message)") : text);
    }

    void quote(const QString& tag, int items, int components)
    {
        // BEGIN goes out before anything is written, so a process killed during the save leaves a
        // BEGIN with no OK or FAIL after it. The last field is the total number of components, for
        // example 3 items with 2 components each gives "BEGIN quote tag 3 6".
        emit(QStringLiteral("BEGIN quote %1 %2 %3").arg(tag).arg(items).arg(items * components));
        // Cleared after BEGIN so that failure() only sees messages from this attempt.
        messages.clear();
        if (!quotes->newDocument()) {
            emit(QStringLiteral("FAIL quote %1 %2").arg(tag, failure()));
            return;
        }
        quotes->setValue(QStringLiteral("ClientName"), QStringLiteral("甲公司"));
        quotes->setValue(QStringLiteral("QuoType"), QStringLiteral("常规"));
        quotes->setValue(QStringLiteral("QuoTitle"), tag);
        QList<quotes::ImportedItem> list;
        // Item names are tag/n and component names tag/n.c, both counted from 1 (for example
        // W-1/2.1), so every saved line can be traced back to its attempt; item prices are 10+i
        // with quantity 2, and component prices 1+c with quantity 3.
        for (int i = 0; i < items; ++i) {
            quotes::ImportedItem item;
            item.values
                = {{"QuosGoodsName", QStringLiteral("%1/%2").arg(tag).arg(i + 1)}, {"QuosPrice", 10 + i}, {"QuosNumber", 2}};
            for (int c = 0; c < components; ++c)
                item.components << QVariantMap{{"QuosGoodsName", QStringLiteral("%1/%2.%3").arg(tag).arg(i + 1).arg(c + 1)},
                    {"QuosPrice", 1 + c}, {"QuosNumber", 3}};
            list << item;
        }
        quotes->appendItems(list);
        if (quotes->save()) {
            emit(QStringLiteral("OK quote %1 %2 %3 %4").arg(tag, quotes->code()).arg(items).arg(items * components));
        } else {
            emit(QStringLiteral("FAIL quote %1 %2").arg(tag, failure()));
            // The unsaved document is cancelled after a failed save, before the next attempt calls
            // newDocument.
            quotes->cancel();
        }
    }

    void payment(const QString& tag, int lines)
    {
        // A register record has no components, so both the BEGIN and OK lines report 0 in that
        // field.
        emit(QStringLiteral("BEGIN register %1 %2 0").arg(tag).arg(lines));
        messages.clear();
        if (!payments->newRecord()) {
            emit(QStringLiteral("FAIL register %1 %2").arg(tag, failure()));
            return;
        }
        payments->setValue(QStringLiteral("PrComp"), QStringLiteral("甲公司"));
        payments->setValue(QStringLiteral("PrType"), QStringLiteral("费用报销"));
        payments->setValue(QStringLiteral("PrResponsiDept"), QStringLiteral("财务部"));
        payments->setValue(QStringLiteral("PrReason"), tag);
        for (int i = 0; i < lines; ++i) {
            // addRow returns the index of the new row, and that index addresses the row's summary
            // and amount; amounts run 100, 101, and so on.
            const int row = payments->addRow();
            payments->lines().setValue(row, QStringLiteral("PrsSummary"), QStringLiteral("%1/%2").arg(tag).arg(i + 1));
            payments->lines().setValue(row, QStringLiteral("PrsMoney"), 100 + i);
        }
        if (payments->save()) {
            // The record number is read from PrCode after the save succeeds.
            emit(QStringLiteral("OK register %1 %2 %3 0")
                     .arg(tag, payments->value(QStringLiteral("PrCode")).toString())
                     .arg(lines));
        } else {
            emit(QStringLiteral("FAIL register %1 %2").arg(tag, failure()));
            payments->cancel();
        }
    }

    // Every workstation edits the shared partner C0 and its own; the contact takes the tag.
    void partner(const QString& tag, const QString& code)
    {
        emit(QStringLiteral("BEGIN partner %1 0 0").arg(tag));
        messages.clear();
        // The edit dialog is built on the shared list controller and is destroyed when the
        // function returns, whichever path it takes.
        forms::ListEditController dialog(*clients);
        if (!clients->locateKey(code, true)) {
            emit(QStringLiteral("FAIL partner %1 %2 is not listed").arg(tag, code));
            return;
        }
        dialog.show(forms::ListEditController::Mode::Edit);
        // When show() in Edit mode does not leave the dialog editing, the message the controllers
        // showed is reported and nothing is written.
        if (!dialog.isEditing()) {
            emit(QStringLiteral("FAIL partner %1 %2").arg(tag, failure()));
            return;
        }
        dialog.setValue(QStringLiteral("ClientContact"), tag);
        if (dialog.save()) {
            // For a partner, the OK line puts the partner code where the other kinds put the
            // document number.
            emit(QStringLiteral("OK partner %1 %2 0 0").arg(tag, code));
        } else {
            emit(QStringLiteral("FAIL partner %1 %2").arg(tag, failure()));
            dialog.cancel();
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The argument list includes the program name, so five entries are needed.
    if (args.size() < 5) {
        std::fprintf(stderr, "usage: workstation sqlite FILE | pg CONNINFO  NAME  COUNT\n");
        return 2;
    }
    // Any backend word other than "pg" selects SQLite.
    const db::ConnectionInfo info
        = args[1] == u"pg" ? db::ConnectionInfo::postgres(args[2]) : db::ConnectionInfo::sqlite(args[2]);
    const QString name = args[3];
    // A COUNT that is not a number gives 0, so the loop runs no attempts and the program exits 0.
    const int count = args[4].toInt();
    try {
        db::Database db(info, &db::Schema::account());
        db.open();
        Workstation w(db, name);
        // The generator is seeded from the hash of the name, so a given name repeats the same
        // document sizes on every run, while different names usually get different sizes.
        QRandomGenerator random(quint32(qHash(name)));
        for (int i = 0; i < count; ++i) {
            const QString tag = QStringLiteral("%1-%2").arg(name).arg(i + 1);
            // The kinds rotate in fours: i%4 of 0 or 2 saves a quote, 1 a register record, and 3 a
            // partner. bounded(4) gives 0 to 3, so there are 1 to 4 items or lines, and bounded(3)
            // gives 0 to 2 components per item.
            switch (i % 4) {
            case 0:
            case 2:
                w.quote(tag, 1 + random.bounded(4), random.bounded(3));
                break;
            case 1:
                w.payment(tag, 1 + random.bounded(4));
                break;
            default:
                // i%8==3 holds for i = 3, 11, 19 and so on, which edit the shared C0; i = 7, 15
                // and so on edit this workstation's own "C-NAME". With name W, i=3 gives tag W-4
                // on C0.
                w.partner(tag, i % 8 == 3 ? QStringLiteral("C0") : QStringLiteral("C-") + name);
                break;
            }
        }
    } catch (const db::DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
