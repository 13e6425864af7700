// The register machinery on the car-use register, on the engine the test runs on: numbers at
// New and Save (a number taken meanwhile is drawn again), Cancel, Copy, Edit of an audited
// record, Audit, required fields, and the search with its dates, visibility and View.

#include "kernel/authority/AuthorityCheck.h"
#include "kernel/db/DbError.h"
#include "kernel/db/Query.h"
#include "kernel/forms/RegisterController.h"
#include "kernel/forms/SearchController.h"
#include "kernel/grid/GridConfig.h"
#include "office/model/OfficeRegisters.h"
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

// Drives the register and search controllers against a test database and checks what they show,
// store, log and say. Fixture sets up the car-use register with a session carrying a fixed
// operator, department and business date, and with scripted message answers. Its authority check
// records each code it is asked to log and refuses the codes in a set the test fills.
// RegisterFixture from the support code serves the other registers. A second connection from
// openAnother plays another workstation writing between this one's read and its command. Results
// are read from each command's return value, the last message other than the delete question, and
// rows read back from the database.
struct Fixture {
    TestDatabase t;
    Session session;
    ScriptedMessages messages;
    // Codes the check refuses. The check reads this set at each call, so codes added after
    // construction take effect at once.
    QSet<QString> refused;
    // Each code the controller asked to have logged, in call order, whether it was refused or not.
    QStringList logged;
    // Built once the session is filled in. Tests that need a changed descriptor build a
    // RegisterController of their own beside it.
    std::unique_ptr<RegisterController> reg;

    Fixture()
    {
        session.CurOperatorName = QStringLiteral("Admin");
        session.CurOperatorCode = QStringLiteral("0001");
        session.CurOperatorDept = QStringLiteral("总经理室");
        // New copies this date-time into the begin time and its day into the record date, and the
        // number New draws carries the same day.
        session.YeWuDate = QDateTime(QDate(2026, 12, 12), QTime(9, 30));
        reg = std::make_unique<RegisterController>(registers::privateCarRegister(), t.db(), session, messages, check());
        reg->open();
    }
    // Returns true to refuse. It captures this, so the fixture must outlive every controller or
    // search given the check, and must not be moved.
    RegisterController::AuthorityCheck check()
    {
        return [this](const QString& code, bool isLogged) {
            if (isLogged)
                logged << code;
            return refused.contains(code);
        };
    }
    // Stores a car-use record straight into the table, bypassing the controller, with the type and
    // plate that Save insists on. Tests call open again afterwards so the record set includes it.
    void addCar(const QString& code, const QString& maker, const QDate& date, const QString& type = QStringLiteral("公务"))
    {
        t.db().insert(QStringLiteral("TPrivateCar"),
            {{"PCarCode", code}, {"PCarMaker", maker}, {"PCarDate", date}, {"PCarType", type}, {"PCarPlate", "沪A1"}});
    }
    // Counts every row of the table, whatever its maker, including rows stored by other
    // connections.
    int count() { return t.db().scalar(QStringLiteral("SELECT count(*) FROM TPrivateCar")).toInt(); }
};

// A register with detail lines: purchase requests and their lines.
RegisterDescriptor stockListRegister()
{
    // Built here, not taken from the catalogue. Its header is TStockList and its lines are in
    // TStockLists, linked by SlCode, with SlsID identifying a line. Navigation in edit is on and
    // copyMode is None.
    RegisterDescriptor d;
    d.table = QStringLiteral("TStockList");
    d.prefix = QStringLiteral("Sl");
    d.formName = QStringLiteral("TfrmStockList");
    d.pageCaption = QStringLiteral("物料申购");
    d.editors = {{QStringLiteral("SlType"), QStringLiteral("申购类别："), EditorSpec::Text}};
    d.lines
        = {QStringLiteral("TStockLists"), QStringLiteral("SlCode"), QStringLiteral("SlsID"), 30, QStringLiteral("物料申购明细")};
    d.navigationInEdit = true;
    d.copyMode = RegisterDescriptor::CopyMode::None;
    return d;
}

// A register with a state of its own beside the editing, and what a record of it needs to be
// saved; the other fixtures insert records of it in a given state.
struct Stateful {
    // The catalogue functions return references, so the entry points at the catalogue's descriptor
    // rather than at a copy.
    const RegisterDescriptor* d;
    // addStateful starts every stored row from these columns and values before it adds the
    // standard ones.
    QVariantMap required;
    QString descriptive; // a field Edit changes
};

// Five registers, each with a state beside editing: an audit or write-off, and for some a closing.
// The descriptive column is the one runCommand's edit changes and outcome reports.
QList<Stateful> statefulRegisters()
{
    return {
        {&registers::privateCarRegister(), {{"PCarType", "公务"}, {"PCarPlate", "沪A1"}}, QStringLiteral("PCarSubject")},
        {&registers::chequeRegister(),
            {{"PjSCode", "10203040"}, {"PjType", "转账支票"}, {"PjFkComp", "本公司"}, {"PjSkComp", "杭州电力工程有限公司"}},
            QStringLiteral("PjRemark")},
        {&registers::signInvoiceRegister(),
            {{"SiComp", "杭州电力工程有限公司"}, {"SiType", "增值税发票"}, {"SiInvoiceAmount", 1}}, QStringLiteral("SiRemark")},
        {&registers::payAndRecRegister(),
            {{"PrComp", "杭州电力工程有限公司"}, {"PrType", "费用报销"}, {"PrResponsiDept", "财务部"}},
            QStringLiteral("PrRemark")},
        {&registers::writeOffsBillRegister(),
            {{"WobSCode", "XS-1001"}, {"WobType", "送货单"}, {"WobComp", "杭州电力工程有限公司"}}, QStringLiteral("WobMemo")},
    };
}

// Callers dereference the result, so form must be the form name of one of the five registers;
// otherwise the result is nullptr.
const Stateful* statefulNamed(const QString& form)
{
    // A function-local static keeps the list alive, so the pointer returned into it stays valid
    // after the call.
    static const QList<Stateful> all = statefulRegisters();
    for (const Stateful& r : all)
        if (r.d->formName == form)
            return &r;
    return nullptr;
}

// A record of that register, by Admin, audited (written off) and closed as asked, stored by
// `db` (this workstation's or another's).
void addStateful(db::Database& db, const Stateful& r, const QString& code, bool audited, bool closed)
{
    // Columns not set here are left out of the insert, so an open, unclosed record has no auditor
    // and no closing.
    QVariantMap row = r.required;
    row.insert(r.d->codeColumn(), code);
    row.insert(r.d->makerColumn(), QStringLiteral("Admin"));
    row.insert(r.d->dateColumn(), QDate(2026, 12, 1));
    // An audited row gets an auditor other than the operator, and an audit date.
    if (audited) {
        row.insert(r.d->auditorColumn(), QStringLiteral("王芳"));
        row.insert(r.d->auditDateColumn(), QDate(2026, 12, 2));
    }
    // A closed row gets a closing date-time and, only where the descriptor names a person column,
    // the person who closed it.
    if (closed) {
        row.insert(r.d->closing.column, QDateTime(QDate(2026, 12, 3), QTime(8, 15, 30)));
        if (!r.d->closing.personColumn.isEmpty())
            row.insert(r.d->closing.personColumn, QStringLiteral("王芳"));
    }
    db.insert(r.d->table, row);
}

// Runs a command of the register on the record shown: "audit" (or unaudit, write off…),
// "close" (or reopen), "edit" (a field changed and saved) or "delete" (confirmed).
bool runCommand(test::RegisterFixture& f, const Stateful& r, const QString& command)
{
    // audit toggles, so on an audited record it unaudits, as auditedRecordsAreNotEdited shows;
    // close likewise toggles the closing.
    if (command == u"audit")
        return f.reg->audit();
    if (command == u"close")
        return f.reg->toggleClosing();
    // A refused Edit returns at once. A refused Save is followed by Cancel, so the register leaves
    // edit mode and the next command starts from browsing.
    if (command == u"edit") {
        if (!f.reg->edit())
            return false;
        f.reg->setValue(r.descriptive, QStringLiteral("改过"));
        if (f.reg->save())
            return true;
        f.reg->cancel();
        return false;
    }
    // Any other command is taken as delete, and Ok is queued before remove so that its question is
    // answered.
    f.messages.answer(MessageButton::Ok);
    return f.reg->remove();
}

// What a command left: its result, the message it gave (if any), and the stored record.
QString outcome(test::RegisterFixture& f, const Stateful& r, const QString& code, bool done, qsizetype shownBefore)
{
    // Only messages shown after shownBefore count, and the delete question is skipped, so message
    // ends as the last refusal or error, or stays empty.
    QString message;
    for (qsizetype i = shownBefore; i < f.messages.shown().size(); ++i)
        if (f.messages.shown().at(i).text != QString::fromUtf8(RegisterController::kDeleteQuestion))
            message = f.messages.shown().at(i).text;
    // The record is read through a record set of its own on this connection, so the result is what
    // is stored, not what the register holds in memory.
    const QVariantMap stored = [&] {
        db::RecordSet row(f.t.db());
        row.setQuery(QStringLiteral("SELECT * FROM ") + r.d->table + QStringLiteral(" WHERE ") + r.d->codeColumn()
                + QStringLiteral(" = ?"),
            {code});
        row.open();
        return row.recordCount() ? row.record(0) : QVariantMap();
    }();
    // A missing record is reported as gone, so a deleted record and a kept one never give the same
    // text.
    if (stored.isEmpty())
        return QStringLiteral("%1 | %2 | gone").arg(done).arg(message);
    // The code is left out of the text, so the outcomes of two records with equal contents compare
    // directly. closed is false for a register without closing.
    return QStringLiteral("%1 | %2 | auditor %3, closed %4, %5")
        .arg(done)
        .arg(message, stored.value(r.d->auditorColumn()).toString())
        .arg(r.d->hasClosing() ? !stored.value(r.d->closing.column).isNull() : false)
        .arg(stored.value(r.descriptive).toString());
}

// Searches the five catalogue registers and then the office registers, and returns the first
// descriptor whose form name matches. It returns nullptr when none matches, which callers check
// with QVERIFY.
const RegisterDescriptor* anyRegister(const QString& form)
{
    QList<const RegisterDescriptor*> all = {&registers::privateCarRegister(), &registers::chequeRegister(),
        &registers::payAndRecRegister(), &registers::writeOffsBillRegister(), &registers::signInvoiceRegister()};
    all += office::officeRegisters();
    for (const RegisterDescriptor* d : std::as_const(all))
        if (d->formName == form)
            return d;
    return nullptr;
}

// A value of its own for each editor of a record, told apart from every default and from the
// value of any other field.
QVariant markerFor(const EditorSpec& e)
{
    switch (e.kind) {
    case EditorSpec::Date:
        return QDate(2026, 1, 5);
    case EditorSpec::DateTime:
        return QDateTime(QDate(2026, 1, 5), QTime(8, 30));
    case EditorSpec::Number:
        return 7;
    case EditorSpec::Check:
        return true;
    case EditorSpec::Radio:
        // A radio editor can only hold one of its items, so the last item is used; items must not
        // be empty.
        return e.items.last();
    default:
        // Prefixing the column name makes each text differ from field to field, so a copied value
        // can be traced to its own column.
        return QString(QStringLiteral("值") + e.column);
    }
}

} // namespace

class TestRegister : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newSaveAndANumberTakenMeanwhile()
    {
        Fixture f;
        // New enters edit mode on a new record and fills in the number, maker, date and begin time
        // at once, before anything is typed.
        QVERIFY(f.reg->newRecord());
        QVERIFY(f.reg->isEditing() && f.reg->isNewRecord());
        const QString shown = f.reg->value(QStringLiteral("PCarCode")).toString();
        // The last four digits are the serial; it is 0001 because the table is empty.
        QCOMPARE(shown, QStringLiteral("YC-20261212-0001"));
        QCOMPARE(f.reg->value(QStringLiteral("PCarMaker")).toString(), QStringLiteral("Admin"));
        QCOMPARE(f.reg->value(QStringLiteral("PCarDate")).toDate(), QDate(2026, 12, 12));
        QCOMPARE(f.reg->value(QStringLiteral("PCarBeginTime")).toDateTime(), f.session.YeWuDate);
        // In edit, the number is read-only while the type can be typed into.
        QVERIFY(f.reg->isReadOnly(QStringLiteral("PCarCode")));
        QVERIFY(!f.reg->isReadOnly(QStringLiteral("PCarType")));

        // Required fields, in order, with the register's message; everything typed stays.
        f.reg->setValue(QStringLiteral("PCarType"), QStringLiteral("公务"));
        // Only the plate is missing, yet the message names both required fields: the register
        // shows one fixed text. A failed check keeps edit mode and what was typed.
        QVERIFY(!f.reg->save());
        QCOMPARE(f.messages.lastText(), QStringLiteral("用车类型、车牌号码为必填项目！"));
        QVERIFY(f.reg->isEditing());
        QCOMPARE(f.reg->value(QStringLiteral("PCarType")).toString(), QStringLiteral("公务"));

        // Another workstation stores the shown number (and the next) before this Save.
        auto other = f.t.openAnother();
        // The other connection stores the very number New showed. Save finds it taken, draws again
        // and stores serial 0002, leaving two rows.
        other->insert(QStringLiteral("TPrivateCar"), {{"PCarCode", shown}, {"PCarMaker", "李四"}});
        f.reg->setValue(QStringLiteral("PCarPlate"), QStringLiteral("沪B2"));
        QVERIFY(f.reg->save());
        QVERIFY(!f.reg->isEditing() && !f.reg->isNewRecord());
        QCOMPARE(f.reg->value(QStringLiteral("PCarCode")).toString(), QStringLiteral("YC-20261212-0002"));
        QCOMPARE(f.count(), 2);
    }

    // Another workstation takes each number Save draws, in the moment between the draw and the
    // write (caught from the record set's change signal): Save draws again without a word, and
    // when the number is still taken after five more draws it says so and stays in edit.
    void aNumberTakenDuringSave_data()
    {
        QTest::addColumn<int>("takes"); // how many drawn numbers the other workstation takes
        QTest::addColumn<bool>("saved");
        // Save allows one draw and five redraws. With takes 5, serial 0001 is taken before Save,
        // 0002 to 0006 are taken during it, and 0007 is stored. With takes 6, every draw is taken.
        QTest::newRow("once") << 1 << true;
        QTest::newRow("five times") << 5 << true;
        QTest::newRow("six times") << 6 << false;
    }
    void aNumberTakenDuringSave()
    {
        QFETCH(int, takes);
        QFETCH(bool, saved);
        Fixture f;
        QVERIFY(f.reg->newRecord());
        f.reg->setValue(QStringLiteral("PCarType"), QStringLiteral("公务"));
        f.reg->setValue(QStringLiteral("PCarPlate"), QStringLiteral("沪B2"));
        // The row and column of the number cell, taken before Save, let the handler react only to
        // a new number written into that cell.
        const int row = f.reg->current();
        const int codeColumn = f.reg->records().fieldIndex(QStringLiteral("PCarCode"));
        auto other = f.t.openAnother();
        // The number New showed is stored first, so that each draw of Save gives a new one.
        other->insert(QStringLiteral("TPrivateCar"),
            {{"PCarCode", f.reg->value(QStringLiteral("PCarCode")).toString()}, {"PCarMaker", "李四"}});
        QStringList taken;
        bool saving = false;
        QObject::connect(&f.reg->records(), &QAbstractItemModel::dataChanged, [&](const QModelIndex& from, const QModelIndex&) {
            // The handler lets other cells, changes outside save and every draw after the takes-th
            // one pass, so the draw after the last take can be stored.
            if (!saving || from.row() != row || from.column() != codeColumn || taken.size() >= takes)
                return;
            // dataChanged is emitted once the record set holds the new value, so this reads the
            // number just drawn.
            const QString drawn = f.reg->records().value(row, QStringLiteral("PCarCode")).toString();
            // Storing the number on the other connection inside the handler, before Save writes,
            // makes Save's write find it taken.
            other->insert(QStringLiteral("TPrivateCar"), {{"PCarCode", drawn}, {"PCarMaker", "李四"}});
            taken << drawn;
        });
        const int shownBefore = int(f.messages.shown().size());
        // The flag limits the takes to the call to save.
        saving = true;
        QCOMPARE(f.reg->save(), saved);
        saving = false;
        QCOMPARE(taken.size(), takes);
        // One row for the number taken before Save, one per take, and one for the record when it
        // is saved: takes 5 and saved give 7 rows.
        QCOMPARE(f.count(), 1 + takes + (saved ? 1 : 0));
        const QString code = f.reg->value(QStringLiteral("PCarCode")).toString();
        if (saved) {
            // A redraw that succeeds shows no message at all.
            QCOMPARE(int(f.messages.shown().size()), shownBefore); // silently
            QVERIFY(!f.reg->isEditing());
            // The serial is takes + 2, in four digits with leading zeros: the first number is
            // taken before Save and takes more are taken during it.
            QCOMPARE(code, QStringLiteral("YC-20261212-%1").arg(takes + 2, 4, 10, QLatin1Char('0')));
            QVERIFY(!taken.contains(code));
        } else {
            QVERIFY(f.reg->isEditing());
            QCOMPARE(f.reg->value(QStringLiteral("PCarPlate")).toString(), QStringLiteral("沪B2"));
            QVERIFY2(f.messages.lastText().startsWith(QStringLiteral("保存失败")), qPrintable(f.messages.lastText()));
            // Every row the other connection stored names another maker, so a count of zero rows
            // by Admin shows that the failed Save stored nothing of its own.
            QCOMPARE(
                f.t.db()
                    .scalar(QStringLiteral("SELECT count(*) FROM TPrivateCar WHERE PCarMaker = ?"), {QStringLiteral("Admin")})
                    .toInt(),
                0);
        }
    }

    // Navigation and Audit stay enabled in edit: looking at another record neither moves the
    // edit nor lets it be typed into, Save draws the number for the new record and checks it,
    // and Audit in edit saves first; a View from the search asks before dropping an edit.
    void editStaysWithItsRecord()
    {
        Fixture f;
        f.addCar(QStringLiteral("YC-OLD"), QStringLiteral("Admin"), QDate(2026, 12, 1));
        f.reg->open();
        QVERIFY(f.reg->newRecord());
        // The index of the new record, kept to check later that Save returns to it.
        const int edited = f.reg->current();
        f.reg->setValue(QStringLiteral("PCarType"), QStringLiteral("公务"));
        // Moving while editing changes the record shown but not the record in edit.
        f.reg->first();
        QVERIFY(f.reg->current() != edited);
        QCOMPARE(f.reg->value(QStringLiteral("PCarCode")).toString(), QStringLiteral("YC-OLD"));
        // The record shown is not the one in edit, so it is read-only and setValue on it is
        // dropped; its stored plate is checked below.
        QVERIFY(f.reg->isReadOnly(QStringLiteral("PCarPlate")));
        f.reg->setValue(QStringLiteral("PCarPlate"), QStringLiteral("沪Z9")); // ignored: not the record in edit
        // The new record lacks its plate: Save says so and shows it again.
        QVERIFY(!f.reg->save());
        QCOMPARE(f.messages.lastText(), QStringLiteral("用车类型、车牌号码为必填项目！"));
        QCOMPARE(f.reg->current(), edited);
        f.reg->setValue(QStringLiteral("PCarPlate"), QStringLiteral("沪B2"));
        // With the new record complete, Audit on the older record shown first saves the edit, then
        // audits the shown record, and ends edit mode.
        f.reg->first();
        QVERIFY(f.reg->audit()); // saves the new record, then audits the one shown
        QVERIFY(!f.reg->isEditing());
        // The new record got serial 0001 at Save.
        QCOMPARE(f.t.db()
                     .scalar(QStringLiteral("SELECT PCarCode FROM TPrivateCar WHERE PCarPlate = ?"), {QStringLiteral("沪B2")})
                     .toString(),
            QStringLiteral("YC-20261212-0001"));
        QCOMPARE(f.t.db()
                     .scalar(QStringLiteral("SELECT PCarAuditor FROM TPrivateCar WHERE PCarCode = ?"), {QStringLiteral("YC-OLD")})
                     .toString(),
            QStringLiteral("Admin"));
        // The plate typed while YC-OLD was shown did not reach it.
        QCOMPARE(f.t.db()
                     .scalar(QStringLiteral("SELECT PCarPlate FROM TPrivateCar WHERE PCarCode = ?"), {QStringLiteral("YC-OLD")})
                     .toString(),
            QStringLiteral("沪A1"));

        // View while editing: asked first; No keeps the edit.
        QVERIFY(f.reg->newRecord());
        // Cancel to the question keeps the edit and makes showOnly return false. Ok drops the edit
        // and leaves only the requested record in the set.
        f.messages.answer(MessageButton::Cancel);
        QVERIFY(!f.reg->showOnly(QStringLiteral("YC-OLD")));
        QVERIFY(f.reg->isEditing());
        f.messages.answer(MessageButton::Ok);
        QVERIFY(f.reg->showOnly(QStringLiteral("YC-OLD")));
        QVERIFY(!f.reg->isEditing());
        QCOMPARE(f.reg->records().recordCount(), 1);
    }

    void cancelUsesNoNumberAndCopyTakesOnlyDescriptiveColumns()
    {
        Fixture f;
        // Copy with nothing to copy from is a New.
        QVERIFY(f.reg->copy());
        QVERIFY(f.reg->isNewRecord());
        QVERIFY(f.reg->value(QStringLiteral("PCarPlate")).toString().isEmpty());
        // Cancel of a new record takes it out of the record set and stores nothing, and the next
        // New draws the same number again.
        f.reg->cancel();
        QVERIFY(f.reg->newRecord());
        const QString first = f.reg->value(QStringLiteral("PCarCode")).toString();
        f.reg->cancel();
        QCOMPARE(f.reg->records().recordCount(), 0);
        QVERIFY(f.reg->newRecord());
        QCOMPARE(f.reg->value(QStringLiteral("PCarCode")).toString(), first);
        // The descriptive columns get values of their own, and the fuel cost is a column Copy must
        // leave out. The source is then saved and audited.
        for (const char* c : {"PCarType", "PCarDept", "PCarPlate", "PCarSubject", "PCarDestination"})
            f.reg->setValue(QString::fromLatin1(c), QString(QStringLiteral("值") + QString::fromLatin1(c)));
        f.reg->setValue(QStringLiteral("PCarFuelCosts"), 88.5);
        QVERIFY(f.reg->save());
        QVERIFY(f.reg->audit());

        // A later business day must reach the copy's date and number. The serial 0002 follows the
        // source's 0001 even though the day changed.
        f.session.YeWuDate = QDateTime(QDate(2026, 12, 13), QTime(8, 0));
        QVERIFY(f.reg->copy());
        QVERIFY(f.reg->isNewRecord());
        QCOMPARE(f.reg->value(QStringLiteral("PCarCode")).toString(), QStringLiteral("YC-20261213-0002"));
        QCOMPARE(f.reg->value(QStringLiteral("PCarDate")).toDate(), QDate(2026, 12, 13));
        QCOMPARE(f.reg->value(QStringLiteral("PCarPlate")).toString(), QStringLiteral("值PCarPlate"));
        QCOMPARE(f.reg->value(QStringLiteral("PCarSubject")).toString(), QStringLiteral("值PCarSubject"));
        QVERIFY(f.reg->value(QStringLiteral("PCarFuelCosts")).isNull()); // not a copied column
        // Copying an audited source leaves the copy unaudited.
        QVERIFY(f.reg->value(QStringLiteral("PCarAuditor")).toString().isEmpty());
        // The last two logged codes are Copy's own check and then New's, in that order.
        QCOMPARE(f.logged.mid(f.logged.size() - 2), (QStringList{"O02Y02A2B03", "O02Y02A2B01"}));
    }

    void auditedRecordsAreNotEdited()
    {
        Fixture f;
        f.addCar(QStringLiteral("YC-1"), QStringLiteral("Admin"), QDate(2026, 12, 1));
        f.reg->open();
        // The audit caption follows the state of the record shown and reads as unaudit once the
        // record is audited.
        QCOMPARE(f.reg->actions().auditCaption, QStringLiteral("审核 &A"));
        QVERIFY(f.reg->audit());
        QCOMPARE(f.reg->actions().auditCaption, QStringLiteral("反审 &A"));
        // Audit stores the operator as auditor and the business day as audit date.
        QCOMPARE(f.t.db().scalar(QStringLiteral("SELECT PCarAuditor FROM TPrivateCar")).toString(), QStringLiteral("Admin"));
        QCOMPARE(f.t.db().scalar(QStringLiteral("SELECT PCarAuditDate FROM TPrivateCar")).toDate(), QDate(2026, 12, 12));
        // Edit of an audited record is refused with the register's message, and the register stays
        // in browse mode.
        QVERIFY(!f.reg->edit());
        QCOMPARE(f.messages.lastText(), QStringLiteral("单据已经被审核，不能进行编辑！"));
        QVERIFY(!f.reg->isEditing());
        QVERIFY(f.reg->audit()); // unaudit
        // Unaudit clears the audit date, so Edit is allowed again.
        QVERIFY(f.t.db().scalar(QStringLiteral("SELECT PCarAuditDate FROM TPrivateCar")).isNull());
        QVERIFY(f.reg->edit());
        // A refused check ends the action.
        f.reg->cancel();
        // Refusing the code Edit checks makes Edit return false without entering edit mode.
        f.refused << QStringLiteral("O02Y02A2B02");
        QVERIFY(!f.reg->edit());
    }

    // Another workstation audits (or changes, or deletes) the record this one shows from an
    // older read: Edit reads it again and refuses an audited one; an edit already under way
    // is refused at Save with the reason, keeps what was typed, and changes nothing stored.
    void staleViewsNeverOverwriteAnotherWorkstation_data()
    {
        QTest::addColumn<QString>("elsewhere");
        QTest::addColumn<bool>("editFirst");
        QTest::addColumn<QString>("message");
        // Without an edit under way, Edit reads the record again: an audited record is refused and
        // a deleted one is reported as deleted.
        QTest::newRow("audited, then Edit") << "audit" << false << "单据已经被审核，不能进行编辑！";
        QTest::newRow("audited during the edit")
            << "audit" << true << "保存失败：记录“YC-1”已被 李四 审核，所做的修改没有保存。请取消后刷新查看。";
        QTest::newRow("changed during the edit")
            << "change" << true << "保存失败：记录“YC-1”已被其他操作员修改，所做的修改没有保存。请记下您的修改，取消后刷新再试。";
        QTest::newRow("deleted during the edit")
            << "delete" << true << "保存失败：记录“YC-1”已被其他操作员删除，所做的修改没有保存。";
        QTest::newRow("deleted, then Edit") << "delete" << false << "记录“YC-1”已被其他操作员删除，请刷新列表。";
    }
    void staleViewsNeverOverwriteAnotherWorkstation()
    {
        QFETCH(QString, elsewhere);
        QFETCH(bool, editFirst);
        QFETCH(QString, message);
        Fixture f;
        f.addCar(QStringLiteral("YC-1"), QStringLiteral("Admin"), QDate(2026, 12, 1));
        f.reg->open();
        // With editFirst, Edit reads the record before the other connection writes, so the read is
        // out of date by the time of Save.
        if (editFirst)
            QVERIFY(f.reg->edit());
        auto other = f.t.openAnother();
        if (elsewhere == u"audit")
            other->exec(QStringLiteral("UPDATE TPrivateCar SET PCarAuditor = ? WHERE PCarCode = ?"), {"李四", "YC-1"});
        else if (elsewhere == u"change")
            other->exec(QStringLiteral("UPDATE TPrivateCar SET PCarDestination = ? WHERE PCarCode = ?"), {"北京", "YC-1"});
        else
            other->exec(QStringLiteral("DELETE FROM TPrivateCar WHERE PCarCode = ?"), {"YC-1"});
        auto stored = [&f] {
            return f.t.db().scalar(QStringLiteral("SELECT PCarPlate FROM TPrivateCar WHERE PCarCode = ?"), {"YC-1"}).toString();
        };
        // The stored plate after the other's write. It is an empty text when the record was
        // deleted, because toString of no value is empty.
        const QString plateBefore = stored();
        if (!editFirst) {
            // Edit reads the record again, finds the other's audit or deletion, and refuses.
            QVERIFY(!f.reg->edit());
            QCOMPARE(f.messages.lastText(), message);
            QVERIFY(!f.reg->isEditing());
            return;
        }
        // Save refuses with the reason, keeps the typed plate, and leaves the stored plate as it
        // was.
        f.reg->setValue(QStringLiteral("PCarPlate"), QStringLiteral("沪Z1"));
        QVERIFY(!f.reg->save());
        QCOMPARE(f.messages.lastText(), message);
        QVERIFY(f.reg->isEditing());
        QCOMPARE(f.reg->value(QStringLiteral("PCarPlate")).toString(), QStringLiteral("沪Z1"));
        QCOMPARE(stored(), plateBefore);
        f.reg->cancel();
        // After Cancel and Refresh the register holds the stored state: a deleted record leaves no
        // record current, an audited record cannot be edited, and a changed one can.
        f.reg->refresh();
        if (elsewhere == u"delete") {
            QCOMPARE(f.reg->current(), -1); // nothing in its place
            QVERIFY(!f.reg->edit());
        } else {
            QCOMPARE(f.reg->value(QStringLiteral("PCarCode")).toString(), QStringLiteral("YC-1"));
            QCOMPARE(f.reg->edit(), elsewhere != u"audit");
        }
    }

    // A change of state (audit, unaudit, write-off and its undoing, close, reopen), followed at
    // once by every command, with nobody else at work: the outcome is the one the same command
    // has after a Refresh, and no command takes the register's own write for another
    // workstation's (a time kept finer than it is stored, say).
    void stateChangeFollowedAtOnce_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("audited");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("then");
        for (const Stateful& r : statefulRegisters()) {
            // hasClosing tells whether the register has a closing at all. The loops cover open,
            // audited and closed starting states.
            const bool closing = r.d->hasClosing();
            for (const bool audited : {false, true})
                for (const bool closed : {false, true}) {
                    // closing needs a write-off first where the register says so
                    if (closed && (!closing || (!r.d->closing.notAudited.isEmpty() && !audited)))
                        continue;
                    // The first command changes the state: audit when the record is not closed,
                    // and close where the register can close records in this state.
                    QStringList firsts;
                    if (!closed)
                        firsts << QStringLiteral("audit");
                    if (closing && (r.d->closing.notAudited.isEmpty() || audited))
                        firsts << QStringLiteral("close");
                    // Each then command follows: audit, close where the register has a closing,
                    // edit and delete.
                    QStringList thens{QStringLiteral("audit"), QStringLiteral("edit"), QStringLiteral("delete")};
                    if (closing)
                        thens.insert(1, QStringLiteral("close"));
                    for (const QString& first : std::as_const(firsts))
                        for (const QString& then : std::as_const(thens))
                            QTest::addRow("%s %s%s: %s, then %s", qPrintable(r.d->pageCaption), audited ? "audited" : "open",
                                closed ? ", closed" : "", qPrintable(first), qPrintable(then))
                                << r.d->formName << audited << closed << first << then;
                }
        }
    }
    void stateChangeFollowedAtOnce()
    {
        QFETCH(QString, form);
        QFETCH(bool, audited);
        QFETCH(bool, closed);
        QFETCH(QString, first);
        QFETCH(QString, then);
        const Stateful& r = *statefulNamed(form);
        // Two records with equal contents: X-1 gets the two commands at once, X-2 gets them with a
        // Refresh between.
        test::RegisterFixture f(*r.d, QStringLiteral("财务部"));
        addStateful(f.t.db(), r, QStringLiteral("X-1"), audited, closed);
        addStateful(f.t.db(), r, QStringLiteral("X-2"), audited, closed);
        f.reg->open();
        // Makes the record with the given code current and checks that it is the one shown.
        auto show = [&](const QString& code) {
            f.reg->setCurrent(f.reg->records().locate(r.d->codeColumn(), code));
            QCOMPARE(f.reg->value(r.d->codeColumn()).toString(), code);
        };
        // at once
        show(QStringLiteral("X-1"));
        // The first command must succeed; its message is printed when it does not.
        QVERIFY2(runCommand(f, r, first), qPrintable(f.messages.lastText()));
        qsizetype before = f.messages.shown().size();
        // Only messages from the second command count in outcome.
        const bool atOnce = runCommand(f, r, then);
        const QString found = outcome(f, r, QStringLiteral("X-1"), atOnce, before);
        // after a Refresh
        show(QStringLiteral("X-2"));
        QVERIFY2(runCommand(f, r, first), qPrintable(f.messages.lastText()));
        // Refresh reads the register again, so X-2's second command works on what is stored; its
        // outcome is the reference.
        f.reg->refresh();
        show(QStringLiteral("X-2"));
        before = f.messages.shown().size();
        const bool refreshed = runCommand(f, r, then);
        // Equal texts mean the same result, the same message, and the same stored auditor, closing
        // and descriptive column.
        QCOMPARE(found, outcome(f, r, QStringLiteral("X-2"), refreshed, before));
        // The outcome at once must never blame another operator. The text searched for appears in
        // the refusals that writes by other workstations cause.
        QVERIFY2(!found.contains(QStringLiteral("其他操作员")), qPrintable(found));
    }

    // A record audited, changed, closed or deleted by another workstation after this one read
    // it: Delete and every change of state are refused with what happened (nothing of the
    // other's change undone), except a Delete of a record already gone.
    void staleViewRefusesDeleteAndStateChanges_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("start"); // open, audited, closed (written off and closed)
        QTest::addColumn<QString>("elsewhere"); // audit, change, close, reopen, delete
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("done");
        QTest::addColumn<QString>("message");
        // Car use stands for audit, income and expense for closing, and bill write-off for a
        // write-off followed by closing.
        const QString car = QStringLiteral("TfrmPrivateCar"), cash = QStringLiteral("TfrmPayAndRec"),
                      wob = QStringLiteral("TfrmWriteOffsBill");
        // Names and commands are Latin-1 while messages are UTF-8, because the expected messages
        // hold Chinese text.
        auto row = [](const char* name, const QString& form, const char* start, const char* elsewhere, const char* command,
                       bool done, const char* message) {
            QTest::newRow(name) << form << QString::fromLatin1(start) << QString::fromLatin1(elsewhere)
                                << QString::fromLatin1(command) << done << QString::fromUtf8(message);
        };
        row("audited, then Delete", car, "open", "audit", "delete", false, "删除失败：记录“X-1”已被 李四 审核，请刷新后查看。");
        row("changed, then Delete", car, "open", "change", "delete", false,
            "删除失败：记录“X-1”已被其他操作员修改，请刷新后再试。");
        // The only row where the command succeeds: a record that is already gone counts as
        // deleted, and no message is shown.
        row("deleted, then Delete: gone as wanted", car, "open", "delete", "delete", true, "");
        row("audited, then Audit", car, "open", "audit", "audit", false, "审核失败：记录“X-1”已被 李四 审核，请刷新后查看。");
        row("changed, then Audit", car, "open", "change", "audit", false,
            "审核失败：记录“X-1”已被其他操作员修改，请刷新后再试。");
        row("deleted, then Audit", car, "open", "delete", "audit", false, "审核失败：记录“X-1”已被其他操作员删除，请刷新列表。");
        row("income: closed, then Delete", cash, "open", "close", "delete", false,
            "删除失败：记录“X-1”已被其他操作员结案，请刷新后查看。");
        row("income: closed, then Close", cash, "open", "close", "close", false,
            "结案失败：记录“X-1”已被其他操作员结案，请刷新后查看。");
        row("income: reopened, then Reopen", cash, "closed", "reopen", "close", false,
            "反结失败：记录“X-1”已被其他操作员反结，请刷新后查看。");
        row("income: changed, then Close", cash, "open", "change", "close", false,
            "结案失败：记录“X-1”已被其他操作员修改，请刷新后再试。");
        row("income: audited, then Close", cash, "open", "audit", "close", false,
            "结案失败：记录“X-1”已被 李四 审核，请刷新后查看。");
        row("income: deleted, then Close", cash, "open", "delete", "close", false,
            "结案失败：记录“X-1”已被其他操作员删除，请刷新列表。");
        row("write-off: written off, then Delete", wob, "open", "audit", "delete", false,
            "删除失败：记录“X-1”已被 李四 核销，请刷新后查看。");
        row("write-off: written off, then Write off", wob, "open", "audit", "audit", false,
            "核销失败：记录“X-1”已被 李四 核销，请刷新后查看。");
        row("write-off: changed, then undo the write-off", wob, "audited", "change", "audit", false,
            "反销失败：记录“X-1”已被其他操作员修改，请刷新后再试。");
        row("write-off: closed, then Close", wob, "audited", "close", "close", false,
            "结案失败：记录“X-1”已被 李四 结案，请刷新后查看。");
        row("write-off: reopened, then Reopen", wob, "closed", "reopen", "close", false,
            "反结失败：记录“X-1”已被其他操作员反结，请刷新后查看。");
    }
    void staleViewRefusesDeleteAndStateChanges()
    {
        QFETCH(QString, form);
        QFETCH(QString, start);
        QFETCH(QString, elsewhere);
        QFETCH(QString, command);
        QFETCH(bool, done);
        QFETCH(QString, message);
        const Stateful& r = *statefulNamed(form);
        const RegisterDescriptor& d = *r.d;
        test::RegisterFixture f(d, QStringLiteral("财务部"));
        // writeOff marks a register that closes only records already written off, so a closed
        // start needs the audit columns too.
        const bool writeOff = !d.closing.notAudited.isEmpty();
        // audited is set for the audited start and, on such registers, for the closed start;
        // closed is set only for the closed start.
        addStateful(
            f.t.db(), r, QStringLiteral("X-1"), start == u"audited" || (start == u"closed" && writeOff), start == u"closed");
        f.reg->open();
        auto other = f.t.openAnother();
        const QVariant code = QStringLiteral("X-1");
        const QString where = QStringLiteral(" WHERE ") + d.codeColumn() + QStringLiteral(" = ?");
        const QString update = QStringLiteral("UPDATE ") + d.table + QStringLiteral(" SET ");
        const QString person = d.closing.personColumn;
        // The other connection writes what the row names. Closing sets a time and, where the
        // register has one, the closing person; reopening clears both.
        if (elsewhere == u"audit")
            other->exec(update + d.auditorColumn() + QStringLiteral(" = ?") + where, {QStringLiteral("李四"), code});
        else if (elsewhere == u"change")
            other->exec(update + r.descriptive + QStringLiteral(" = ?") + where, {QStringLiteral("他改过"), code});
        else if (elsewhere == u"close" && !person.isEmpty())
            other->exec(update + d.closing.column + QStringLiteral(" = ?, ") + person + QStringLiteral(" = ?") + where,
                {QDateTime(QDate(2026, 12, 12), QTime(10, 0)), QStringLiteral("李四"), code});
        else if (elsewhere == u"close")
            other->exec(
                update + d.closing.column + QStringLiteral(" = ?") + where, {QDateTime(QDate(2026, 12, 12), QTime(10, 0)), code});
        else if (elsewhere == u"reopen")
            other->exec(update + d.closing.column + QStringLiteral(" = NULL")
                    + (person.isEmpty() ? QString() : QStringLiteral(", ") + person + QStringLiteral(" = NULL")) + where,
                {code});
        else
            other->exec(QStringLiteral("DELETE FROM ") + d.table + where, {code});
        // Reads the record afresh through this connection; the result is empty when the record is
        // gone.
        auto stored = [&] {
            db::RecordSet row(f.t.db());
            row.setQuery(QStringLiteral("SELECT * FROM ") + d.table + where, {code});
            row.open();
            return row.recordCount() ? row.record(0) : QVariantMap();
        };
        // A snapshot of what the other workstation left, taken before the command runs.
        const QVariantMap theirs = stored();
        const qsizetype before = f.messages.shown().size();
        // close toggles, so on a closed start it reopens, which is what the rows named Reopen
        // expect.
        QCOMPARE(runCommand(f, r, command), done);
        QString said;
        for (qsizetype i = before; i < f.messages.shown().size(); ++i)
            if (f.messages.shown().at(i).text != QString::fromUtf8(RegisterController::kDeleteQuestion))
                said = f.messages.shown().at(i).text;
        QCOMPARE(said, message);
        // The only successful command here is a delete, so success means the record is gone. Any
        // refusal must leave the other's write exactly as stored.
        if (done)
            QVERIFY(stored().isEmpty());
        else
            QCOMPARE(stored(), theirs); // what the other workstation did stands
    }

    // What Copy carries into the new record and what it never does, register by register:
    // the source is another maker's, audited and closed, with every field filled; the copy gets
    // a number of its own, the business date, the operator as maker, no audit, no closing and
    // no lines, and of the other fields exactly those listed here.
    void copyCarriesWhatEachRegisterSays_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("carried"); // "*": every field (cards and labels)
        // The columns of one party block: a prefix followed by each of nine field names.
        auto block = [](const char* prefix) {
            QStringList columns;
            for (const char* field : {"Comp", "Person", "Tel", "Mobile", "Address", "Zip", "Country", "Province", "City"})
                columns << QString::fromLatin1(prefix) + QString::fromLatin1(field);
            return columns;
        };
        // The columns of a person register, built the same way from fifteen field names.
        auto person = [](const char* prefix) {
            QStringList columns;
            for (const char* field : {"Type", "CardID", "Name", "Dept", "Position", "JoinDate", "Age", "Applicant", "Documents",
                     "DeptHead", "DeptManager", "HRManager", "GeneralManager", "Subject", "Handover"})
                columns << QString::fromLatin1(prefix) + QString::fromLatin1(field);
            return columns;
        };
        QTest::newRow("car use") << "TfrmPrivateCar"
                                 << QStringList{"PCarType", "PCarDept", "PCarPlate", "PCarHrHead", "PCarSecurityGuard",
                                        "PCarOtherPersonnel", "PCarSubject", "PCarStroke", "PCarDestination", "PCarDeptManager"};
        QTest::newRow("cheques") << "TfrmCheck"
                                 << QStringList{"PjType", "PjUse", "PjAccessMethods", "PjRemark", "PjWFSubjects", "PjCurrency",
                                        "PjDFSubjects", "PjPassword", "PjResult", "PjFkComp", "PjFkZh", "PjFkBank", "PjFkCountry",
                                        "PjFkProvince", "PjFkCity", "PjSkComp", "PjSkZh", "PjSkBank", "PjSkCountry",
                                        "PjSkProvince", "PjSkCity"};
        QTest::newRow("income and expense") << "TfrmPayAndRec"
                                            << QStringList{"PrComp", "PrType", "PrReason", "PrRemark", "PrResponsible",
                                                   "PrTransportation", "PrResponsiDept", "PrProject", "PrCoin", "PrCoinSign",
                                                   "PrBankName", "PrBankAccount", "PrBankNo", "PrApproveLeader", "PrDeptHead",
                                                   "PrCEO", "PrBookkeeper", "PrCashier"};
        QTest::newRow("invoice sign-off") << "TfrmSignInvoice"
                                          << QStringList{"SiComp", "SiType", "SiCouriers", "SiRecipient", "SiSalesman",
                                                 "SiPeriod", "SiRemark", "SiResult"};
        QTest::newRow("bill write-off") << "TfrmWriteOffsBill"
                                        << QStringList{"WobType", "WobComp", "WobBillType", "WobBillPayMode", "WobBillDepot",
                                               "WobBillOperation", "WobBillMerchandiser", "WobBillMaker"};
        // Dispatch carries both party blocks and two fields of its own.
        QTest::newRow("dispatch") << "TfrmSend" << block("SendSj") + block("SendJj") + QStringList{"SendComp", "SendType"};
        QTest::newRow("leave") << "TfrmLeave" << person("L");
        QTest::newRow("travel") << "TfrmTravel" << person("T");
        QTest::newRow("letters") << "TfrmContactLetter"
                                 << QStringList{"CLType", "CLfhDepart", "CLshDepart", "CLTheme", "CLSubject"};
        QTest::newRow("purchase requests") << "TfrmStockList"
                                           << QStringList{"SlType", "SlDept", "SlPeriod", "SlDeptHead", "SlDeptManager",
                                                  "SlHRManager", "SlGeneralManager", "SlRemark"};
        QTest::newRow("samples") << "TfrmSample"
                                 << QStringList{"SpType", "SpComp", "SpGoodsCode", "SpGoodsName", "SpGoodsSpec", "SpGoodsModel",
                                        "SpGoodsUnits", "SpApplicantDept", "SpProductionDept", "SpApplicant", "SpProducer",
                                        "FollowUpMan", "SpDirections", "SpDemand"};
        // Every editor must keep the source's value.
        QTest::newRow("employee cards") << "TfrmEAD" << QStringList{"*"};
        QTest::newRow("labels") << "TfrmLabel" << QStringList{"*"};
    }
    void copyCarriesWhatEachRegisterSays()
    {
        QFETCH(QString, form);
        QFETCH(QStringList, carried);
        const RegisterDescriptor* d = anyRegister(form);
        QVERIFY(d);
        test::RegisterFixture f(*d, QStringLiteral("财务部"));
        QVariantMap source;
        // Every editor gets its marker, so each copied column can be matched to its source value.
        for (const EditorSpec& e : d->editors)
            source.insert(e.column, markerFor(e));
        // The standard columns get values the copy must not keep: another code, an older date,
        // another maker and an audit.
        if (d->standardColumns) {
            source.insert(d->codeColumn(), QStringLiteral("SRC-1"));
            source.insert(d->dateColumn(), QDate(2026, 1, 4));
            source.insert(d->makerColumn(), QStringLiteral("李四"));
            source.insert(d->auditorColumn(), QStringLiteral("王芳"));
            source.insert(d->auditDateColumn(), QDate(2026, 1, 6));
        }
        if (d->hasClosing()) {
            source.insert(d->closing.column, QDateTime(QDate(2026, 1, 7), QTime(9, 0)));
            if (!d->closing.personColumn.isEmpty())
                source.insert(d->closing.personColumn, QStringLiteral("王芳"));
        }
        f.t.db().insert(d->table, source);
        // One line linked to the source, so an empty set of lines on the copy shows that Copy took
        // no lines.
        if (d->hasLines())
            f.t.db().insert(d->lines.table, {{d->lines.linkColumn, QStringLiteral("SRC-1")}});
        if (d->standardColumns)
            QVERIFY(f.reg->showOnly(QStringLiteral("SRC-1"))); // another maker's, as View shows it
        else
            f.reg->open();
        QCOMPARE(f.reg->records().recordCount(), 1);
        // A business date that differs from the source's date shows that the copy's date comes
        // from the session.
        f.session.YeWuDate = QDateTime(QDate(2026, 12, 14), QTime(8, 0));
        QVERIFY2(f.reg->copy(), qPrintable(f.messages.lastText()));
        QVERIFY(f.reg->isEditing() && f.reg->isNewRecord());
        if (d->standardColumns) {
            QVERIFY(!f.reg->value(d->codeColumn()).toString().isEmpty());
            QVERIFY(f.reg->value(d->codeColumn()).toString() != QStringLiteral("SRC-1"));
            QCOMPARE(f.reg->value(d->dateColumn()).toDate(), QDate(2026, 12, 14));
            // The copy's maker is Admin, not the source's maker.
            QCOMPARE(f.reg->value(d->makerColumn()).toString(), QStringLiteral("Admin"));
            QCOMPARE(f.reg->value(d->auditorColumn()).toString(), QString());
            QVERIFY(f.reg->value(d->auditDateColumn()).isNull());
        }
        if (d->hasClosing()) {
            QVERIFY(f.reg->value(d->closing.column).isNull());
            if (!d->closing.personColumn.isEmpty())
                QCOMPARE(f.reg->value(d->closing.personColumn).toString(), QString());
        }
        if (d->hasLines())
            QCOMPARE(f.reg->lines().recordCount(), 0);
        QStringList took;
        // Standard and closing columns are skipped, since they are checked above. Any other editor
        // whose value equals the source's counts as carried.
        for (const EditorSpec& e : d->editors) {
            if (d->standardColumns && d->standardColumnNames().contains(e.column, Qt::CaseInsensitive))
                continue;
            if (d->hasClosing() && (e.column == d->closing.column || e.column == d->closing.personColumn))
                continue;
            const QVariant now = f.reg->value(e.column);
            // compareValues returns 0 for equal values.
            if (db::RecordSet::compareValues(now, source.value(e.column)) == 0)
                took << e.column;
        }
        if (carried == QStringList{QStringLiteral("*")}) {
            // With "*", every editor must have been carried, so the count taken equals the number
            // of editors.
            QCOMPARE(took.size(), int(d->editors.size()));
            return;
        }
        // Both lists are sorted: editors come in descriptor order, while the expected list is
        // written in an order of its own.
        took.sort();
        carried.sort();
        QCOMPARE(took, carried);
    }

    // Copy as the operation log records it, register by register: the checks Copy makes (its
    // own code where it has one, then New's as New runs), each a row of the log under the
    // operator, in that order; nothing else is logged.
    void copyLogsItsChecks_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("codes");
        // The codes are listed in the order they are logged. Where Copy has no code of its own
        // only New's appears; where both checks use one code, it appears twice.
        QTest::newRow("car use") << "TfrmPrivateCar" << QStringList{"O02Y02A2B03", "O02Y02A2B01"};
        QTest::newRow("cheques") << "TfrmCheck" << QStringList{"O03Y03A1B01"};
        QTest::newRow("income and expense") << "TfrmPayAndRec" << QStringList{"O03Y03A2B01", "O03Y03A2B01"};
        QTest::newRow("bill write-off") << "TfrmWriteOffsBill" << QStringList{"O03Y03A4B01", "O03Y03A4B01"};
        QTest::newRow("invoice sign-off") << "TfrmSignInvoice" << QStringList{"O03Y03A3B01", "O03Y03A3B01"};
        QTest::newRow("dispatch") << "TfrmSend" << QStringList{"O02Y02A1B03", "O02Y02A1B01"};
        QTest::newRow("leave") << "TfrmLeave" << QStringList{"O02Y02A3B03", "O02Y02A3B01"};
        QTest::newRow("travel") << "TfrmTravel" << QStringList{"O02Y02A4B03", "O02Y02A4B01"};
        QTest::newRow("letters") << "TfrmContactLetter" << QStringList{"O02Y02A5B01"};
        QTest::newRow("purchase requests") << "TfrmStockList" << QStringList{"O04Y04A1B01"};
        QTest::newRow("samples") << "TfrmSample" << QStringList{"O01Y01A1B02", "O01Y01A1B01"};
        QTest::newRow("employee cards") << "TfrmEAD" << QStringList{"O02Y02A6B01"};
        QTest::newRow("labels") << "TfrmLabel" << QStringList{"O02Y02A7B01"};
    }
    void copyLogsItsChecks()
    {
        QFETCH(QString, form);
        QFETCH(QStringList, codes);
        const RegisterDescriptor* d = anyRegister(form);
        QVERIFY(d);
        TestDatabase t;
        Session session;
        session.CurOperatorName = QStringLiteral("Admin");
        session.CurOperatorCode = QStringLiteral("0001");
        session.CurRoleCode = QStringLiteral("R001");
        session.CurOperatorDept = QStringLiteral("财务部");
        session.YeWuDate = QDateTime(QDate(2026, 12, 12), QTime(9, 30));
        ScriptedMessages messages;
        // A real authority check replaces the fixture's, so the checked codes are written to
        // SysLog under the operator.
        authority::AuthorityCheck rights(t.db(), session, messages);
        QVariantMap source;
        for (const EditorSpec& e : d->editors)
            source.insert(e.column, markerFor(e));
        // The standard columns are replaced by a code, a date and Admin as maker, so the record is
        // the operator's own and open lists it; no audit is set.
        if (d->standardColumns) {
            for (const QString& column : d->standardColumnNames())
                source.remove(column);
            source.insert(d->codeColumn(), QStringLiteral("SRC-1"));
            source.insert(d->dateColumn(), QDate(2026, 12, 1));
            source.insert(d->makerColumn(), QStringLiteral("Admin"));
        }
        // The closing columns are dropped, so the source is not closed.
        if (d->hasClosing()) {
            source.remove(d->closing.column);
            source.remove(d->closing.personColumn);
        }
        t.db().insert(d->table, source);
        RegisterController reg(
            *d, t.db(), session, messages, [&](const QString& code, bool logged) { return rights.NoAuthority(code, logged); });
        reg.open();
        QCOMPARE(reg.records().recordCount(), 1);
        // Rows logged before Copy are skipped below by their position.
        const int before = t.db().scalar(QStringLiteral("SELECT count(*) FROM SysLog")).toInt();
        QVERIFY2(reg.copy(), qPrintable(messages.lastText()));
        QVERIFY(reg.isEditing() && reg.isNewRecord());
        // Skipping by position assumes that LogID grows with each row written, so Copy's rows come
        // last.
        db::Query q(t.db(), QStringLiteral("SELECT LogACode, LogOName, LogOCode FROM SysLog ORDER BY LogID"));
        q.exec();
        QStringList logged;
        int row = 0;
        while (q.next()) {
            if (row++ < before)
                continue;
            logged << q.value(0).toString();
            QCOMPARE(q.value(1).toString(), QStringLiteral("Admin"));
            QCOMPARE(q.value(2).toString(), QStringLiteral("0001"));
        }
        // Exactly these codes were logged, and no others.
        QCOMPARE(logged, codes);
    }

    // Looking through the records while one is edited, where the register allows it: the
    // navigation stays enabled, another record is shown, and Save still stores the record
    // being edited with what was typed; elsewhere the navigation is off and the record stays.
    void navigationInEdit_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("navigates");
        QTest::newRow("car use") << "TfrmPrivateCar" << true;
        QTest::newRow("cheques") << "TfrmCheck" << true;
        QTest::newRow("income and expense") << "TfrmPayAndRec" << true;
        QTest::newRow("bill write-off") << "TfrmWriteOffsBill" << true;
        QTest::newRow("invoice sign-off") << "TfrmSignInvoice" << true;
        QTest::newRow("dispatch") << "TfrmSend" << true;
        QTest::newRow("letters") << "TfrmContactLetter" << true;
        QTest::newRow("purchase requests") << "TfrmStockList" << true;
        QTest::newRow("leave") << "TfrmLeave" << false;
        QTest::newRow("travel") << "TfrmTravel" << false;
        QTest::newRow("samples") << "TfrmSample" << false;
        QTest::newRow("employee cards") << "TfrmEAD" << false;
    }
    void navigationInEdit()
    {
        QFETCH(QString, form);
        QFETCH(bool, navigates);
        const RegisterDescriptor* d = anyRegister(form);
        QVERIFY(d);
        test::RegisterFixture f(*d, QStringLiteral("财务部"));
        QString typedColumn;
        // Two records whose text markers end in 1 and 2, so that they differ; radio values stay
        // items of their editor.
        for (int n = 1; n <= 2; ++n) {
            QVariantMap record;
            for (const EditorSpec& e : d->editors) {
                const QVariant marker = markerFor(e);
                record.insert(e.column,
                    marker.typeId() == QMetaType::QString && e.kind != EditorSpec::Radio
                        ? QVariant(marker.toString() + QString::number(n))
                        : marker);
            }
            // The standard columns get a code, day n of the month and Admin as maker, so open
            // lists both records.
            if (d->standardColumns) {
                for (const QString& column : d->standardColumnNames())
                    record.remove(column);
                record.insert(d->codeColumn(), QStringLiteral("SRC-%1").arg(n));
                record.insert(d->dateColumn(), QDate(2026, 12, n));
                record.insert(d->makerColumn(), QStringLiteral("Admin"));
            }
            // Closing and read-only columns are left out, so the records are not closed.
            if (d->hasClosing()) {
                record.remove(d->closing.column);
                record.remove(d->closing.personColumn);
            }
            for (const QString& column : d->readOnly)
                record.remove(column);
            f.t.db().insert(d->table, record);
        }
        // The typed column is the first text, memo or combo editor that is not required, not
        // standard and not read-only. Save cannot fail on it, and the editor accepts typing.
        for (const EditorSpec& e : d->editors)
            if ((e.kind == EditorSpec::Text || e.kind == EditorSpec::Memo || e.kind == EditorSpec::Combo) && typedColumn.isEmpty()
                && !d->required.contains(e.column) && !(d->standardColumns && d->standardColumnNames().contains(e.column))
                && !d->readOnly.contains(e.column))
                typedColumn = e.column;
        QVERIFY(!typedColumn.isEmpty());
        f.reg->open();
        QCOMPARE(f.reg->records().recordCount(), 2);
        QVERIFY(f.reg->edit());
        QVERIFY(!f.reg->isReadOnly(typedColumn));
        f.reg->setValue(typedColumn, QStringLiteral("改过的"));
        // The four navigation actions are either all enabled or all disabled.
        const RegisterActions a = f.reg->actions();
        QCOMPARE(a.first && a.prior && a.next && a.last, navigates);
        QCOMPARE(a.first || a.prior || a.next || a.last, navigates);
        // Where navigation is allowed, next shows the second record; elsewhere current stays at 0.
        f.reg->next();
        QCOMPARE(f.reg->current(), navigates ? 1 : 0);
        // In the registers that navigate, the record shown is not the one in edit, so the typed
        // column is read-only there.
        QVERIFY(f.reg->isReadOnly(typedColumn) == navigates); // another record is only looked at
        QVERIFY2(f.reg->save(), qPrintable(f.messages.lastText()));
        const QString count = QStringLiteral("SELECT count(*) FROM ") + d->table + QStringLiteral(" WHERE ") + typedColumn
            + QStringLiteral(" = ?");
        // Exactly one stored row has the typed text: Save stored the record in edit, not the one
        // shown.
        QCOMPARE(f.t.db().scalar(count, {QStringLiteral("改过的")}).toInt(), 1);
    }

    // A record without a number: Delete takes it away where the register says so (leave), with
    // its check and the question; elsewhere there is nothing to delete, and no check is made.
    // With no record at all every register says so.
    void deleteOfARecordWithoutNumber_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QVariant>("code");
        QTest::addColumn<bool>("deleted");
        // Leave deletes a record whose number is empty, blanks or null; the other registers treat
        // such a record as nothing to delete.
        QTest::newRow("leave, empty") << "TfrmLeave" << QVariant(QString()) << true;
        QTest::newRow("leave, blanks") << "TfrmLeave" << QVariant(QStringLiteral("  ")) << true;
        QTest::newRow("leave, null") << "TfrmLeave" << QVariant(QMetaType::fromType<QString>()) << true;
        QTest::newRow("travel, empty") << "TfrmTravel" << QVariant(QString()) << false;
        QTest::newRow("car use, null") << "TfrmPrivateCar" << QVariant(QMetaType::fromType<QString>()) << false;
        QTest::newRow("income and expense, empty") << "TfrmPayAndRec" << QVariant(QString()) << false;
    }
    void deleteOfARecordWithoutNumber()
    {
        QFETCH(QString, form);
        QFETCH(QVariant, code);
        QFETCH(bool, deleted);
        const RegisterDescriptor* d = anyRegister(form);
        QVERIFY(d);
        test::RegisterFixture f(*d, QStringLiteral("财务部"));
        // With no record at all, Delete says there is nothing to delete and makes no delete check.
        QVERIFY(!f.reg->remove());
        QCOMPARE(f.messages.lastText(), QString::fromUtf8(RegisterController::kNothingToDelete));
        QVERIFY(!f.logged.contains(d->deleteCode));
        // A record with only a code, a maker and a date, with the code exactly as the row gives
        // it.
        f.t.db().insert(d->table,
            {{d->codeColumn(), code}, {d->makerColumn(), QStringLiteral("Admin")}, {d->dateColumn(), QDate(2026, 12, 1)}});
        f.reg->open();
        QCOMPARE(f.reg->records().recordCount(), 1);
        // Exactly one message follows: the delete question where the record is deleted, and the
        // nothing-to-delete text where it is not.
        const int shown = f.messages.shown().size();
        f.messages.answer(MessageButton::Ok);
        QCOMPARE(f.reg->remove(), deleted);
        QCOMPARE(f.t.db().scalar(QStringLiteral("SELECT count(*) FROM ") + d->table).toInt(), deleted ? 0 : 1);
        // The delete check is logged once when Delete goes ahead, and not at all otherwise.
        QCOMPARE(f.logged.count(d->deleteCode), deleted ? 1 : 0);
        QCOMPARE(f.messages.shown().size(), shown + 1);
        QCOMPARE(f.messages.lastText(),
            deleted ? QString::fromUtf8(RegisterController::kDeleteQuestion)
                    : QString::fromUtf8(RegisterController::kNothingToDelete));
    }

    void deleteAsksAndWritesAtOnce()
    {
        Fixture f;
        // Delete on an empty register is refused with a message and asks nothing.
        QVERIFY(!f.reg->remove());
        QCOMPARE(f.messages.lastText(), QStringLiteral("没有可删除的数据！"));
        f.addCar(QStringLiteral("YC-1"), QStringLiteral("Admin"), QDate(2026, 12, 1));
        f.reg->open();
        // Cancel to the question keeps the record. Ok deletes it from the table at once, with no
        // separate Save.
        f.messages.answer(MessageButton::Cancel);
        QVERIFY(!f.reg->remove());
        QCOMPARE(f.count(), 1);
        f.messages.answer(MessageButton::Ok);
        QVERIFY(f.reg->remove());
        QCOMPARE(f.count(), 0);
        // The delete question offers Cancel as its default button.
        QCOMPARE(f.messages.shown().last().defaultButton, MessageButton::Cancel);
    }

    void theRegisterListsItsOperatorsRecords()
    {
        Fixture f;
        f.addCar(QStringLiteral("YC-1"), QStringLiteral("Admin"), QDate(2026, 12, 1));
        f.addCar(QStringLiteral("YC-2"), QStringLiteral("李四"), QDate(2026, 12, 2));
        f.addCar(QStringLiteral("YC-3"), QStringLiteral("Admin"), QDate(2026, 12, 3));
        f.reg->open();
        // open lists only the records whose maker is the operator, so it shows two of the three,
        // newest date first.
        QCOMPARE(f.reg->records().recordCount(), 2);
        QCOMPARE(f.reg->value(QStringLiteral("PCarCode")).toString(), QStringLiteral("YC-3")); // newest first
        f.reg->next();
        QCOMPARE(f.reg->value(QStringLiteral("PCarCode")).toString(), QStringLiteral("YC-1"));
        // View from the search shows exactly one record, also of another maker.
        f.reg->showOnly(QStringLiteral("YC-2"));
        QCOMPARE(f.reg->records().recordCount(), 1);
        QCOMPARE(f.reg->value(QStringLiteral("PCarMaker")).toString(), QStringLiteral("李四"));
    }

    void searchStatementRules_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("refused");
        QTest::addColumn<QString>("maker");
        QTest::addColumn<QStringList>("codes");
        // Refusing both codes limits the search to the operator's own records; refusing only the
        // second widens it to the operator's department.
        const QStringList own = {"O02Y02A2B10B4", "O02Y02A2B10B5"};
        const QStringList dept = {"O02Y02A2B10B5"};
        // Each end of the date range is optional and inclusive: equal from and to dates keep the
        // records of that one day.
        QTest::newRow("all records, no dates")
            << QDate() << QDate() << QStringList() << "" << QStringList{"YC-4", "YC-3", "YC-2", "YC-1"};
        QTest::newRow("start only") << QDate(2026, 12, 2) << QDate() << QStringList() << ""
                                    << QStringList{"YC-4", "YC-3", "YC-2"};
        QTest::newRow("end only") << QDate() << QDate(2026, 12, 2) << QStringList() << "" << QStringList{"YC-2", "YC-1"};
        QTest::newRow("equal dates") << QDate(2026, 12, 3) << QDate(2026, 12, 3) << QStringList() << "" << QStringList{"YC-3"};
        QTest::newRow("own records only") << QDate() << QDate() << own << "" << QStringList{"YC-3", "YC-1"};
        // With own records only, a criterion naming another maker finds nothing.
        QTest::newRow("own, another maker typed") << QDate() << QDate() << own << "李四" << QStringList();
        QTest::newRow("department") << QDate() << QDate() << dept << "" << QStringList{"YC-4", "YC-3", "YC-1"};
        // A maker criterion containing a quote still finds its one record.
        QTest::newRow("a quote in a criterion") << QDate() << QDate() << QStringList() << "O'Brien" << QStringList{"YC-4"};
    }
    void searchStatementRules()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, refused);
        QFETCH(QString, maker);
        QFETCH(QStringList, codes);
        Fixture f;
        // One maker belongs to another department, and one, whose name has a quote, to the
        // operator's department.
        f.t.db().insert(QStringLiteral("DicOperator"),
            {{"OperatorCode", "0002"}, {"OperatorName", "李四"}, {"OperatorType", "操作员"}, {"OperatorDept", "销售部"}});
        f.t.db().insert(QStringLiteral("DicOperator"),
            {{"OperatorCode", "0003"}, {"OperatorName", "O'Brien"}, {"OperatorType", "操作员"}, {"OperatorDept", "总经理室"}});
        f.addCar(QStringLiteral("YC-1"), QStringLiteral("Admin"), QDate(2026, 12, 1));
        f.addCar(QStringLiteral("YC-2"), QStringLiteral("李四"), QDate(2026, 12, 2));
        f.addCar(QStringLiteral("YC-3"), QStringLiteral("Admin"), QDate(2026, 12, 3));
        f.addCar(QStringLiteral("YC-4"), QStringLiteral("O'Brien"), QDate(2026, 12, 4));
        for (const QString& r : refused)
            f.refused << r;
        SearchController search(registers::privateCarRegister(), f.t.db(), f.session, f.check());
        search.setDateFrom(from);
        search.setDateTo(to);
        // An empty criterion sets no condition.
        search.setCriterion(QStringLiteral("PCarMaker"), maker);
        search.find();
        QStringList found;
        for (int r = 0; r < search.results().recordCount(); ++r)
            found << search.results().value(r, QStringLiteral("PCarCode")).toString();
        QCOMPARE(found, codes);
    }

    void searchDefaultsAndView()
    {
        Fixture f;
        SearchController search(registers::privateCarRegister(), f.t.db(), f.session, f.check());
        // resetDates sets the range from the first day of the given month to the given day.
        search.resetDates(QDateTime(QDate(2026, 12, 31), QTime(10, 0)));
        QCOMPARE(search.dateFrom(), QDate(2026, 12, 1));
        QCOMPARE(search.dateTo(), QDate(2026, 12, 31));
        QCOMPARE(search.viewCode(0), QString()); // nothing found yet
        f.addCar(QStringLiteral("YC-9"), QStringLiteral("李四"), QDate(2026, 12, 20));
        search.find();
        QCOMPARE(search.viewCode(0), QStringLiteral("YC-9"));
        // find logs its check code.
        QCOMPARE(f.logged.last(), QStringLiteral("O02Y02A2B10B1"));
        // With these two codes refused, no row can be viewed and printing is not allowed.
        f.refused << QStringLiteral("O02Y02A2B10B1") << QStringLiteral("O02Y02A2B10B3");
        QCOMPARE(search.viewCode(0), QString());
        QVERIFY(!search.printAllowed());
    }

    // Numbers typed into a number criterion: grouping and either decimal separator.
    void typedNumbers_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("plain") << "1234.5" << true << 1234.5;
        // As these rows read them, a comma followed by exactly three digits groups, a final comma
        // or point otherwise marks the decimals, and every group after the first must have three
        // digits.
        QTest::newRow("grouped") << "1,234.50" << true << 1234.5;
        QTest::newRow("grouped twice") << "1,234,567.8" << true << 1234567.8;
        QTest::newRow("decimal comma") << "1234,5" << true << 1234.5;
        QTest::newRow("points group, comma decimal") << "1.234.567,89" << true << 1234567.89;
        QTest::newRow("spaces group") << "1 234 567" << true << 1234567.0;
        QTest::newRow("comma before three digits groups") << "1,234" << true << 1234.0;
        QTest::newRow("signed") << "-12.5" << true << -12.5;
        QTest::newRow("point ends") << "12." << true << 12.0;
        QTest::newRow("letters") << "abc" << false << 0.0;
        QTest::newRow("digits and letters") << "12a" << false << 0.0;
        QTest::newRow("short group") << "1,23,456" << false << 0.0;
        QTest::newRow("two decimal points") << "1.2.3,4.5" << false << 0.0;
        // Anything beyond digits, separators and a sign is rejected, so no statement text passes.
        QTest::newRow("statement") << "1; drop table TCheck" << false << 0.0;
        QTest::newRow("empty") << "  " << false << 0.0;
        // A value that overflows a double is rejected rather than taken as infinite.
        QTest::newRow("infinite") << "1e999" << false << 0.0;
    }
    void typedNumbers()
    {
        QFETCH(QString, typed);
        QFETCH(bool, ok);
        QFETCH(double, value);
        const std::optional<double> parsed = parseTypedNumber(typed);
        QCOMPARE(parsed.has_value(), ok);
        if (ok)
            QCOMPARE(*parsed, value);
    }

    // A register's own behaviour fills other fields of the record being edited, and only then.
    void theRegistersOwnBehaviourFillsFields()
    {
        Fixture f;
        RegisterDescriptor d = registers::privateCarRegister();
        // The changed callback runs when a cell of the record in edit changes. Here it fills the
        // stroke from the end and begin mileage: 130 − 100 gives "30".
        d.changed = [](db::RecordSet& records, int row, const QString& column) {
            if (column == QStringLiteral("PCarEndMileage"))
                records.setValue(row, QStringLiteral("PCarStroke"),
                    QString::number(records.value(row, QStringLiteral("PCarEndMileage")).toDouble()
                        - records.value(row, QStringLiteral("PCarBeginMileage")).toDouble()));
        };
        RegisterController reg(d, f.t.db(), f.session, f.messages, f.check());
        reg.open();
        QSignalSpy filled(&reg, &RegisterController::valuesFilled);
        // In browse mode setValue changes nothing, and no fill is signalled.
        reg.setValue(QStringLiteral("PCarEndMileage"), 120.0); // browse: nothing changes
        QCOMPARE(filled.count(), 0);
        QVERIFY(reg.newRecord());
        reg.setValue(QStringLiteral("PCarBeginMileage"), 100.0);
        // valuesFilled is emitted only when the callback changed another field, and changing the
        // begin mileage fills nothing.
        QCOMPARE(filled.count(), 0); // nothing else changed
        reg.setValue(QStringLiteral("PCarEndMileage"), 130.0);
        QCOMPARE(filled.count(), 1);
        // The signal carries the names of the filled columns.
        QCOMPARE(filled.last().first().toStringList(), QStringList{QStringLiteral("PCarStroke")});
        QCOMPARE(reg.value(QStringLiteral("PCarStroke")).toString(), QStringLiteral("30"));
    }

    // Standard columns with names of their own and numbers drawn by rule ID (the cheque
    // register's PjACode, rule 6, which shares no prefix with the car-use rule).
    void namedStandardColumnsAndRuleNumbers()
    {
        RegisterDescriptor d = registers::privateCarRegister();
        d.codeName = QStringLiteral("PCarPlate"); // an odd choice, to tell the name is honoured
        QCOMPARE(d.codeColumn(), QStringLiteral("PCarPlate"));
        QCOMPARE(d.makerColumn(), QStringLiteral("PCarMaker"));
        d.codeName = QStringLiteral("PCarNoSuchColumn");
        // validate throws DbError when a named column is not in the table.
        QVERIFY_THROWS_EXCEPTION(db::DbError, d.validate());

        Fixture f;
        RegisterDescriptor byRule = registers::privateCarRegister();
        // A rule ID makes New draw the number by that rule instead of by the register's own
        // prefix.
        byRule.billRuleId = 6;
        RegisterController reg(byRule, f.t.db(), f.session, f.messages, f.check());
        reg.open();
        QVERIFY(reg.newRecord());
        QCOMPARE(reg.value(QStringLiteral("PCarCode")).toString().left(3), QStringLiteral("PJ-"));
    }

    void detailLinesGoWithTheirRecord()
    {
        Fixture f;
        RegisterDescriptor withDefaults = stockListRegister();
        // The defaults callback fills each line that addRow creates, here from the session's
        // operator name.
        withDefaults.lines.defaults = [](db::RecordSet& lines, int row, const Session& session) {
            lines.setValue(row, QStringLiteral("SlsGoodsName"), QString(session.CurOperatorName + QStringLiteral("的物料")));
        };
        RegisterController reg(withDefaults, f.t.db(), f.session, f.messages, f.check());
        reg.open();
        QVERIFY(reg.newRecord());
        QVERIFY(reg.actions().addRow);
        const QString drawn = reg.value(QStringLiteral("SlCode")).toString();
        QCOMPARE(reg.lines().recordCount(), 0);
        // addRow returns the row index of the new line.
        const int a = reg.addRow();
        QCOMPARE(reg.lines().value(a, QStringLiteral("SlsGoodsName")).toString(), QStringLiteral("Admin的物料"));
        reg.lines().setValue(a, QStringLiteral("SlsGoodsName"), QStringLiteral("螺栓"));
        const int b = reg.addRow();
        reg.lines().setValue(b, QStringLiteral("SlsGoodsName"), QStringLiteral("垫圈"));
        // New lines take the record's number as their link.
        QCOMPARE(reg.lines().value(b, QStringLiteral("SlCode")).toString(), drawn);
        // another workstation takes the number meanwhile: the lines follow the number drawn again
        f.t.db().insert(QStringLiteral("TStockList"), {{"SlCode", drawn}, {"SlMaker", "李四"}});
        QVERIFY(reg.save());
        const QString stored = reg.value(QStringLiteral("SlCode")).toString();
        // Save stored the record under a new number and moved both lines to it; no line stays
        // under the drawn number.
        QVERIFY(stored != drawn);
        QCOMPARE(f.t.db().scalar(QStringLiteral("SELECT count(*) FROM TStockLists WHERE SlCode = ?"), {stored}).toInt(), 2);
        QCOMPARE(f.t.db().scalar(QStringLiteral("SELECT count(*) FROM TStockLists WHERE SlCode = ?"), {drawn}).toInt(), 0);
        QCOMPARE(reg.lines().recordCount(), 2);
        // Outside edit, addRow is disabled and returns -1.
        QVERIFY(!reg.actions().addRow);
        QCOMPARE(reg.addRow(), -1); // only in edit

        // Cancel forgets added and deleted lines alike
        QVERIFY(reg.edit());
        // Cancel brings back both stored lines and leaves the table untouched.
        QVERIFY(reg.deleteRow(0));
        reg.addRow();
        reg.cancel();
        QCOMPARE(reg.lines().recordCount(), 2);
        QCOMPARE(f.t.db().scalar(QStringLiteral("SELECT count(*) FROM TStockLists")).toInt(), 2);

        // a refused line keeps the record unsaved as well: all or nothing
        QVERIFY(reg.edit());
        reg.setValue(QStringLiteral("SlType"), QStringLiteral("办公"));
        const int bad = reg.addRow();
        reg.lines().setValue(bad, QStringLiteral("SlsID"), reg.lines().value(0, QStringLiteral("SlsID"))); // a taken identity
        QVERIFY(!reg.save());
        QVERIFY(reg.isEditing());
        QCOMPARE(
            f.t.db().scalar(QStringLiteral("SELECT SlType FROM TStockList WHERE SlCode = ?"), {stored}).toString(), QString());
        // Deleting the bad line lets Save store the header change.
        reg.lines().deleteRecord(bad);
        QVERIFY(reg.save());
        QCOMPARE(f.t.db().scalar(QStringLiteral("SELECT SlType FROM TStockList WHERE SlCode = ?"), {stored}).toString(),
            QStringLiteral("办公"));

        // Delete takes the lines with the record
        f.messages.answer(MessageButton::Ok);
        // Delete removes the record's lines along with it.
        QVERIFY(reg.remove());
        QCOMPARE(f.t.db().scalar(QStringLiteral("SELECT count(*) FROM TStockLists WHERE SlCode = ?"), {stored}).toInt(), 0);
    }
    // A register's own command works on the record being edited only and tells the form what
    // it changed; offered on the search, it works on the criteria.
    void ownActionsOnRecordAndCriteria()
    {
        Fixture f;
        RegisterDescriptor d = registers::privateCarRegister();
        // An own action has a record callback for the edit and a criteria callback for the search;
        // this one swaps two columns.
        OwnAction swap;
        swap.name = QStringLiteral("btnSwap");
        swap.record = [](db::RecordSet& records, int row) {
            const QVariant head = records.value(row, QStringLiteral("PCarHrHead"));
            records.setValue(row, QStringLiteral("PCarHrHead"), records.value(row, QStringLiteral("PCarDeptManager")));
            records.setValue(row, QStringLiteral("PCarDeptManager"), head);
        };
        swap.criteria = [](QHash<QString, QString>& criteria) {
            std::swap(criteria[QStringLiteral("PCarHrHead")], criteria[QStringLiteral("PCarDeptManager")]);
        };
        d.ownActions = {swap};
        f.addCar(QStringLiteral("YC-1"), QStringLiteral("Admin"), QDate(2026, 12, 1));
        RegisterController reg(d, f.t.db(), f.session, f.messages, f.check());
        reg.open();
        // The action is refused in browse mode.
        QVERIFY(!reg.runOwnAction(QStringLiteral("btnSwap"))); // browse
        QVERIFY(reg.newRecord());
        reg.setValue(QStringLiteral("PCarHrHead"), QStringLiteral("张三"));
        QSignalSpy filled(&reg, &RegisterController::valuesFilled);
        // An unknown action name is refused.
        QVERIFY(!reg.runOwnAction(QStringLiteral("btnNoSuch")));
        QVERIFY(reg.runOwnAction(QStringLiteral("btnSwap")));
        QCOMPARE(reg.value(QStringLiteral("PCarDeptManager")).toString(), QStringLiteral("张三"));
        QCOMPARE(reg.value(QStringLiteral("PCarHrHead")).toString(), QString());
        // One valuesFilled signal names both swapped columns.
        QCOMPARE(filled.count(), 1);
        QCOMPARE(filled.last().first().toStringList().size(), 2);
        // looking at another record in edit: the command leaves it alone
        reg.first();
        QVERIFY(reg.value(QStringLiteral("PCarCode")).toString() == QStringLiteral("YC-1"));
        // While editing, the action is refused when the record shown is not the one in edit.
        QVERIFY(!reg.runOwnAction(QStringLiteral("btnSwap")));

        SearchController search(d, f.t.db(), f.session, f.check());
        search.setCriterion(QStringLiteral("PCarHrHead"), QStringLiteral("李四"));
        // On the search the criteria callback runs, and the names of the changed criteria are
        // returned.
        QStringList changed = search.runOwnAction(QStringLiteral("btnSwap"));
        changed.sort();
        QCOMPARE(changed, (QStringList{QStringLiteral("PCarDeptManager"), QStringLiteral("PCarHrHead")}));
        QCOMPARE(search.criterion(QStringLiteral("PCarDeptManager")), QStringLiteral("李四"));
        QCOMPARE(search.criterion(QStringLiteral("PCarHrHead")), QString());
    }

    // Without a department level, an operator without the all-records right sees only his
    // own records, whatever the department code says.
    void searchWithoutDepartmentLevel_data()
    {
        QTest::addColumn<bool>("departmentLevel");
        QTest::addColumn<QStringList>("refused");
        QTest::addColumn<QStringList>("codes");
        // With a department level, refusing the all-records code leaves the department's records;
        // without one, only the operator's own; granting the code shows all four.
        QTest::newRow("department level, all refused") << true << QStringList{"ALL"} << QStringList{"YC-3", "YC-2", "YC-1"};
        QTest::newRow("no department level, all refused") << false << QStringList{"ALL"} << QStringList{"YC-3", "YC-1"};
        QTest::newRow("no department level, all granted")
            << false << QStringList() << QStringList{"YC-4", "YC-3", "YC-2", "YC-1"};
    }
    void searchWithoutDepartmentLevel()
    {
        QFETCH(bool, departmentLevel);
        QFETCH(QStringList, refused);
        QFETCH(QStringList, codes);
        Fixture f;
        f.t.db().insert(QStringLiteral("DicOperator"),
            {{"OperatorCode", "0002"}, {"OperatorName", "李四"}, {"OperatorType", "操作员"}, {"OperatorDept", "总经理室"}});
        f.addCar(QStringLiteral("YC-1"), QStringLiteral("Admin"), QDate(2026, 12, 1));
        f.addCar(QStringLiteral("YC-2"), QStringLiteral("李四"), QDate(2026, 12, 2));
        f.addCar(QStringLiteral("YC-3"), QStringLiteral("Admin"), QDate(2026, 12, 3));
        f.addCar(QStringLiteral("YC-4"), QStringLiteral("王五"), QDate(2026, 12, 4)); // no department known
        RegisterDescriptor d = registers::privateCarRegister();
        // Only the all-records code is set, and there is no department code.
        d.allRecordsCode = QStringLiteral("ALL");
        d.deptRecordsCode.clear();
        d.departmentLevel = departmentLevel;
        // The refused set is replaced here, not added to.
        f.refused = QSet<QString>(refused.cbegin(), refused.cend());
        SearchController search(d, f.t.db(), f.session, f.check());
        search.find();
        QStringList found;
        for (int r = 0; r < search.results().recordCount(); ++r)
            found << search.results().value(r, QStringLiteral("PCarCode")).toString();
        QCOMPARE(found, codes);
    }

    // A search with its result's lines: the lines of the row looked at; a row taken off the
    // result stays in the database.
    void searchLinesAndRowsTakenOff()
    {
        Fixture f;
        RegisterDescriptor d = stockListRegister();
        d.searchShowsLines = true;
        for (const char* code : {"SG-1", "SG-2"}) {
            f.t.db().insert(
                QStringLiteral("TStockList"), {{"SlCode", code}, {"SlMaker", "Admin"}, {"SlDate", QDate(2026, 12, 1)}});
            f.t.db().insert(QStringLiteral("TStockLists"),
                {{"SlCode", code}, {"SlsGoodsName", QString(QString::fromLatin1(code) + QStringLiteral("-a"))}});
        }
        // SG-2 has two lines and SG-1 has one.
        f.t.db().insert(QStringLiteral("TStockLists"), {{"SlCode", "SG-2"}, {"SlsGoodsName", "SG-2-b"}});
        SearchController search(d, f.t.db(), f.session, f.check());
        search.find();
        QCOMPARE(search.results().recordCount(), 2);
        const int second = search.results().locate(QStringLiteral("SlCode"), QStringLiteral("SG-2"));
        // readLines fills the lines with those of the given result row.
        search.readLines(second);
        QCOMPARE(search.lines().recordCount(), 2);
        QCOMPARE(search.lines().value(1, QStringLiteral("SlsGoodsName")).toString(), QStringLiteral("SG-2-b"));
        search.readLines(7); // no such row: no lines
        QCOMPARE(search.lines().recordCount(), 0);
        // removeRow takes a row off the result only, and an index past the end returns false; the
        // table keeps both records.
        QVERIFY(search.removeRow(second));
        QVERIFY(!search.removeRow(5));
        QCOMPARE(search.results().recordCount(), 1);
        QCOMPARE(f.t.db().scalar(QStringLiteral("SELECT count(*) FROM TStockList")).toInt(), 2);
    }

    // A partner criterion fills further criteria from the partner's own columns and fixed
    // texts when exactly one partner is named, and empties them otherwise.
    void partnerCriterionFillsItsBlock()
    {
        Fixture f;
        f.t.db().insert(QStringLiteral("TClient"),
            {{"ClientCode", "K1"}, {"ClientName", "杭州电力工程有限公司"}, {"ClientFlag", "客户"}, {"ClientContact", "周工"},
                {"ClientZip", "310000"}, {"ClientSalesman", "Admin"}});
        RegisterDescriptor d = registers::privateCarRegister();
        // The partner criterion is PCarDestination. Two further criteria are filled from client
        // columns, and one from a fixed text.
        d.partnerCriteria = {{QStringLiteral("PCarDestination"), QString(), QString(),
            {{QStringLiteral("PCarHrHead"), QStringLiteral("ClientContact")},
                {QStringLiteral("PCarOtherPersonnel"), QStringLiteral("ClientZip")}},
            {{QStringLiteral("PCarDept"), QStringLiteral("中国")}}}};
        SearchController search(d, f.t.db(), f.session, f.check());
        // A partial name that matches exactly one client fills the criterion with the client's
        // full name, and the other criteria from that client.
        search.setCriterion(QStringLiteral("PCarDestination"), QStringLiteral("电力"));
        // lookUpPartner returns four entries here, as many as the criteria it set.
        QCOMPARE(search.lookUpPartner(QStringLiteral("PCarDestination")).size(), 4);
        QCOMPARE(search.criterion(QStringLiteral("PCarDestination")), QStringLiteral("杭州电力工程有限公司"));
        QCOMPARE(search.criterion(QStringLiteral("PCarHrHead")), QStringLiteral("周工"));
        QCOMPARE(search.criterion(QStringLiteral("PCarOtherPersonnel")), QStringLiteral("310000"));
        QCOMPARE(search.criterion(QStringLiteral("PCarDept")), QStringLiteral("中国"));
        // With no match, the typed text stays and every dependent criterion is emptied.
        search.setCriterion(QStringLiteral("PCarDestination"), QStringLiteral("电力X"));
        search.lookUpPartner(QStringLiteral("PCarDestination"));
        QCOMPARE(search.criterion(QStringLiteral("PCarDestination")), QStringLiteral("电力X")); // what is typed stays
        QCOMPARE(search.criterion(QStringLiteral("PCarHrHead")), QString());
        QCOMPARE(search.criterion(QStringLiteral("PCarDept")), QString());
        // a partner column the client table lacks is refused when the descriptor is checked
        d.partnerCriteria[0].fills << qMakePair(QStringLiteral("PCarPlate"), QStringLiteral("ClientNoSuch"));
        QVERIFY_THROWS_EXCEPTION(db::DbError, d.validate());
    }

    // Editor captions from a grid's configuration for the default user; others keep theirs.
    void editorCaptionsFromAGrid()
    {
        Fixture f;
        // LbText01 gets a caption for the default grid user, and LbText02's caption is emptied for
        // every user.
        f.t.db().exec(QStringLiteral("UPDATE DicGrids SET Caption = ? WHERE GridID = 25 AND FieldName = ? AND GridUser = ?"),
            {QStringLiteral("品名"), QStringLiteral("LbText01"), QStringLiteral("系统默认")});
        f.t.db().exec(QStringLiteral("UPDATE DicGrids SET Caption = ? WHERE GridID = 25 AND FieldName = ?"),
            {QString(), QStringLiteral("LbText02")});
        RegisterDescriptor d;
        // a memo keeps its own caption: the grid's heads a column
        f.t.db().exec(QStringLiteral("UPDATE DicGrids SET Caption = ? WHERE GridID = 25 AND FieldName = ?"),
            {QStringLiteral("说明"), QStringLiteral("LbMemo01")});
        d.editors = {{QStringLiteral("LbText01"), QStringLiteral("文本0001：")},
            {QStringLiteral("LbText02"), QStringLiteral("文本0002：")},
            {QStringLiteral("LbMemo01"), QStringLiteral("备注1："), EditorSpec::Memo}};
        // With captionGridId unset, takeGridCaptions reads nothing.
        d.takeGridCaptions(f.t.db()); // no grid named: nothing changes
        QCOMPARE(d.editors.at(0).caption, QStringLiteral("文本0001："));
        d.captionGridId = 25;
        d.takeGridCaptions(f.t.db());
        // A grid caption replaces the editor's own and gets the full-width colon appended.
        QCOMPARE(d.editors.at(0).caption, QStringLiteral("品名："));
        // An empty grid caption keeps the editor's own caption.
        QCOMPARE(d.editors.at(1).caption, QStringLiteral("文本0002："));
        // A memo keeps its own caption even though the grid has one for it.
        QCOMPARE(d.editors.at(2).caption, QStringLiteral("备注1："));
        QCOMPARE(grid::GetGridCaption(f.t.db(), 25, QStringLiteral("LbMemo01")), QStringLiteral("说明"));
    }
};

QTEST_GUILESS_MAIN(TestRegister)
#include "tst_register.moc"
