// Forms act on the record the user sees. A record is chosen in the grid; then the rows are
// sorted by a title, narrowed by the search box or the filter row, read again, or another
// workstation deletes a row; then a command runs. It must act on the record whose key the
// editors show, or be refused when that record is no longer shown; never on the record that
// now stands at its old row number. Run over the car-use register, the client list, the
// goods list and the car-use search, with grids wired to them as the forms wire them.

#include "kernel/db/CurrentRecord.h"
#include "kernel/db/Query.h"
#include "kernel/forms/ListController.h"
#include "kernel/forms/RegisterController.h"
#include "kernel/forms/SearchController.h"
#include "kernel/grid/DataGrid.h"
#include "kernel/grid/GridFilter.h"
#include "kernel/grid/GridLayout.h"
#include "kernel/grid/GridModel.h"
#include "masters/model/MasterLists.h"
#include "registers/model/RegisterCatalogue.h"
#include "reports/engine/ReportDataset.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QTest>

#include <memory>

using namespace lumeno;
using namespace lumeno::forms;
using lumeno::test::ScriptedMessages;
using lumeno::test::TestDatabase;

namespace {

// Sentinel that run returns when a command acted on no record; the parentheses keep it from
// matching any filled code, since those are YC-F to YC-A, C1 to C6 and G1 to G6.
const QString kRefused = QStringLiteral("(refused)");

// Six records; the chosen one, C, stands fourth. Sorting by the sort field reverses the
// order, the search text and the filter value drop only the first record, the hiding text
// keeps only that first record.
struct Row {
    const char* code;
    const char* sortField;
    const char* searchField;
    const char* filterField;
};

// A form under test: its rows, a grid wired to it, and its commands.
class Subject {
public:
    virtual ~Subject() = default;
    virtual db::RecordSet& rows() = 0;
    virtual QString codeField() const = 0;
    virtual QString shown() = 0; // the code the editors show; empty: none
    // Moves the controller's current record to a grid row; CarSearch leaves this empty because the
    // grid's row is its only current record.
    virtual void setCurrent(int row) = 0;
    // Row of the controller's current record; showInGrid treats a negative value as no current
    // record and leaves the grid alone.
    virtual int current() = 0;
    virtual void refresh() = 0;
    virtual QStringList commands() const = 0;
    // Runs the command; returns the code it acted on, or kRefused.
    virtual QString run(const QString& command) = 0;

    // Must run after the subclass has opened its controller, because the grid is bound to rows()
    // here and that set has to exist.
    void wire()
    {
        grid = std::make_unique<grid::DataGrid>();
        grid->setRecordSet(&rows());
        grid::GridFlags flags;
        // Sort marking lets clickTitle sort by a column, and the filter row lets setColumnFilter
        // narrow the rows; the sort and filter changes depend on both.
        flags.sortMarking = true;
        flags.filterRow = true;
        grid->setFlags(flags);
        // as the forms do: the grid's row is the controller's, and back
        QObject::connect(grid.get(), &grid::DataGrid::currentRowChanged, [this](int r) {
            // While showInGrid moves the grid to the controller's row, the grid's own signal must
            // not be passed back to setCurrent, or the controller would be set again in the middle
            // of its own change.
            if (!syncing)
                setCurrent(r);
        });
    }
    // Connected to the controller's currentChanged, so after a sort, filter or refresh the grid
    // follows the record the controller kept rather than keeping its old row number.
    void showInGrid()
    {
        syncing = true;
        // With no current record (row -1) the grid is not moved, and when it already shows the row
        // nothing is set, so no redundant row signal is emitted.
        if (current() >= 0 && grid->currentRow() != current())
            grid->setCurrent(current());
        syncing = false;
    }
    void choose(const QString& code)
    {
        // locate can only find rows already read, so all rows are fetched first.
        rows().fetchAll();
        // A negative row means the code is not listed, and the QVERIFY stops the test.
        const int row = rows().locate(codeField(), code);
        QVERIFY(row >= 0);
        grid->setCurrent(row); // the user's click
        // The click reaches the controller only through the connection made in wire, so this also
        // checks that wiring.
        QCOMPARE(shown(), code);
    }
    // Turns a field name into the grid column that clickTitle and setColumnFilter take; the grid's
    // own column order may differ from field order.
    int columnOf(const QString& field) const { return grid->model()->columnOfField(field); }

    // Owned by the subject and created in wire; the connections capture this, so the grid must not
    // outlive the subject.
    std::unique_ptr<grid::DataGrid> grid;
    bool syncing = false;
};

// The record that would be printed is read from a report dataset built on the current row that the
// callback gives. Any count other than exactly one row is treated as a refusal, and otherwise the
// code field of that single row is returned.
QString printedCode(db::RecordSet& rows, const QString& field, const std::function<int()>& current)
{
    reports::CurrentRowDataset dataset(rows, current);
    if (dataset.rowCount() != 1)
        return kRefused;
    return dataset.value(0, dataset.fieldIndex(field)).toString();
}

// --- the car-use register ------------------------------------------------------------------

class CarRegister : public Subject {
public:
    // The last argument is a callback that always returns false here. The register is opened
    // before wire so the grid binds to loaded records.
    CarRegister(TestDatabase& t, Session& session, ScriptedMessages& messages)
        : m_t(t)
        , m_reg(registers::privateCarRegister(), t.db(), session, messages, [](const QString&, bool) { return false; })
        , m_messages(messages)
    {
        m_reg.open();
        wire();
        // Each time the register changes its current record, the grid is moved to the same row.
        QObject::connect(&m_reg, &RegisterController::currentChanged, [this] { showInGrid(); });
    }
    db::RecordSet& rows() override { return m_reg.records(); }
    QString codeField() const override { return QStringLiteral("PCarCode"); }
    QString shown() override { return m_reg.value(QStringLiteral("PCarCode")).toString(); }
    void setCurrent(int row) override { m_reg.setCurrent(row); }
    int current() override { return m_reg.current(); }
    void refresh() override { m_reg.refresh(); }
    QStringList commands() const override { return {"edit", "delete", "audit", "copy", "print"}; }
    // Each command is checked against the stored table rather than the controller: a snapshot is
    // taken before the command, and the key whose stored data changed is the record it acted on.
    QString run(const QString& command) override
    {
        // Taken before the command, so changed and the delete branch can compare afterwards.
        const auto before = stored();
        QString acted = kRefused;
        if (command == u"edit") {
            // A refused edit or failed save leaves acted as kRefused.
            if (m_reg.edit()) {
                m_reg.setValue(QStringLiteral("PCarSubject"), QStringLiteral("edited"));
                if (m_reg.save())
                    acted = changed(before, QStringLiteral("PCarSubject"));
            }
        } else if (command == u"delete") {
            // Scripts the answer to the confirmation that remove is expected to ask, so the test
            // does not wait on a dialog.
            m_messages.answer(MessageButton::Ok);
            // The deleted record is the key present before but missing afterwards; stored is read
            // again for each key, so a single delete gives exactly one match.
            if (m_reg.remove())
                for (auto it = before.cbegin(); it != before.cend(); ++it)
                    if (!stored().contains(it.key()))
                        acted = it.key();
        } else if (command == u"audit") {
            // The audit is detected by which record's auditor field changed.
            if (m_reg.audit())
                acted = changed(before, QStringLiteral("PCarAuditor"));
        } else if (command == u"copy") {
            // the copied plate is the plate of the record copied from
            if (m_reg.copy()) {
                // Plates were filled as distinct values (5 - k), so the plate of the new copy
                // matches exactly one original record.
                const QString plate = m_reg.value(QStringLiteral("PCarPlate")).toString();
                for (auto it = before.cbegin(); it != before.cend(); ++it)
                    if (it.value().value(QStringLiteral("PCarPlate")) == plate)
                        acted = it.key();
                // The copy is discarded so the table keeps the six filled rows.
                m_reg.cancel();
            }
        } else if (command == u"print") {
            acted = printedCode(m_reg.records(), QStringLiteral("PCarCode"), [this] { return m_reg.current(); });
        }
        return acted;
    }

private:
    // Keyed by record code, so iteration runs in code order; each value keeps the fields that
    // commands can change.
    QMap<QString, QVariantMap> stored()
    {
        QMap<QString, QVariantMap> rows;
        db::Query q(m_t.db(), QStringLiteral("SELECT PCarCode, PCarPlate, PCarSubject, PCarAuditor FROM TPrivateCar"));
        q.exec();
        while (q.next())
            rows.insert(
                q.value(0).toString(), {{"PCarPlate", q.value(1)}, {"PCarSubject", q.value(2)}, {"PCarAuditor", q.value(3)}});
        return rows;
    }
    // Returns the only key whose field text differs between before and now, "(several)" if more
    // than one differs, or kRefused if none does. Example: an edit of YC-C changes only that
    // subject field, so the result is YC-C. A key missing from before is compared with the empty
    // text of a default map.
    QString changed(const QMap<QString, QVariantMap>& before, const QString& field)
    {
        const auto after = stored();
        QString acted = kRefused;
        for (auto it = after.cbegin(); it != after.cend(); ++it)
            if (it.value().value(field).toString() != before.value(it.key()).value(field).toString())
                acted = acted == kRefused ? it.key() : QStringLiteral("(several)");
        return acted;
    }

    TestDatabase& m_t;
    RegisterController m_reg;
    ScriptedMessages& m_messages;
};

// --- the client and goods lists with their dialog --------------------------------------------

class MasterList : public Subject {
public:
    // The callback returns true only for codes ending in B08, and none of the filled codes C1 to
    // C6 or G1 to G6 do.
    MasterList(const ListDescriptor& d, TestDatabase& t, Session& session, ScriptedMessages& messages)
        : m_t(t)
        , m_list(d, t.db(), session, messages, [](const QString& code, bool) { return code.endsWith(QLatin1String("B08")); })
        , m_messages(messages)
    {
        m_list.open();
        wire();
        QObject::connect(&m_list, &ListController::currentChanged, [this] { showInGrid(); });
    }
    db::RecordSet& rows() override { return m_list.records(); }
    QString codeField() const override { return m_list.descriptor().keyColumn; }
    QString shown() override { return m_list.currentRow().value(codeField()).toString(); }
    void setCurrent(int row) override { m_list.setCurrent(row); }
    int current() override { return m_list.current(); }
    void refresh() override { m_list.refresh(); }
    QStringList commands() const override { return {"view", "edit", "delete", "print"}; }
    QString run(const QString& command) override
    {
        const QString key = codeField();
        // a field every edit may change (the goods name may be locked by a setting)
        const QString name
            = m_list.descriptor().table == u"TClient" ? QStringLiteral("ClientAbbr") : QStringLiteral("GoodsUnits");
        // A new dialog is built on the list for each command, so it starts from the list's current
        // record at that moment.
        ListEditController dialog(m_list);
        if (command == u"view") {
            dialog.show(ListEditController::Mode::View);
            const QString code = dialog.value(key).toString();
            // An empty key in the dialog means it opened on no record, which counts as a refusal.
            return code.isEmpty() ? kRefused : code;
        }
        if (command == u"edit") {
            dialog.show(ListEditController::Mode::Edit);
            // A dialog that did not enter editing refused the edit.
            if (!dialog.isEditing())
                return kRefused;
            const QString code = dialog.value(key).toString();
            // The marker prefix plus the code identifies the row that was saved, so the query
            // below can find it.
            dialog.setValue(name, QString(QStringLiteral("改名") + code));
            if (!dialog.save())
                return kRefused;
            // The returned key comes from the stored row that carries the marker, not from the
            // dialog, so an edit saved onto another record shows up as that record's code.
            return m_t.db()
                .scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 LIKE ?").arg(key, m_list.descriptor().table, name),
                    {QStringLiteral("改名%")})
                .toString();
        }
        if (command == u"delete") {
            dialog.show(ListEditController::Mode::View);
            // Counted before and after, so a delete that removed nothing, or more than one row, is
            // treated as a refusal.
            const int before = count();
            const QString code = dialog.value(key).toString();
            m_messages.answer(MessageButton::Ok);
            if (!dialog.remove() || count() != before - 1)
                return kRefused;
            // If the code shown in the dialog still exists after exactly one row was removed, a
            // different record was deleted, and the result is "(other)".
            return m_t.db()
                        .scalar(
                            QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ?").arg(m_list.descriptor().table, key), {code})
                        .toInt()
                    == 0
                ? code
                : QStringLiteral("(other)");
        }
        if (command == u"print")
            return printedCode(m_list.records(), key, [this] { return m_list.current(); });
        return kRefused;
    }

private:
    // Counts every row of the list's table, whatever the grid is showing.
    int count() { return m_t.db().scalar(QStringLiteral("SELECT count(*) FROM ") + m_list.descriptor().table).toInt(); }

    TestDatabase& m_t;
    ListController m_list;
    ScriptedMessages& m_messages;
};

// --- the car-use search ----------------------------------------------------------------------

class CarSearch : public Subject {
public:
    CarSearch(TestDatabase& t, Session& session)
        : m_search(registers::privateCarRegister(), t.db(), session, [](const QString&, bool) { return false; })
    {
        // Both date bounds are set empty before the first find, so the rows filled on different
        // days are all found. The test checks this by expecting YC-F in row 0 and YC-C in row 3.
        m_search.setDateFrom({});
        m_search.setDateTo({});
        m_search.find();
        wire();
    }
    db::RecordSet& rows() override { return m_search.results(); }
    QString codeField() const override { return QStringLiteral("PCarCode"); }
    // the search has no editors: its record is the grid's current row
    QString shown() override
    {
        const int row = grid->currentRow();
        return row >= 0 ? m_search.results().value(row, QStringLiteral("PCarCode")).toString() : QString();
    }
    // The search has no controller row to move; the grid's row is used directly.
    void setCurrent(int) override { }
    // Because current is the grid's row, the check in the test that the grid and controller rows
    // agree always holds for the search.
    int current() override { return grid->currentRow(); }
    void refresh() override { m_search.find(); }
    QStringList commands() const override { return {"view", "print"}; }
    QString run(const QString& command) override
    {
        if (command == u"view") {
            // viewCode takes the grid's row, so a sort or filter that moves rows decides which
            // code it gets.
            const QString code = m_search.viewCode(grid->currentRow());
            return code.isEmpty() ? kRefused : code;
        }
        // Every command other than view prints, since the search offers only view and print.
        return printedCode(m_search.results(), QStringLiteral("PCarCode"), [this] { return grid->currentRow(); });
    }

private:
    SearchController m_search;
};

} // namespace

class TestCurrentRecord : public QObject {
    Q_OBJECT
private:
    // A fresh database, session and scripted messages for each data row, so no row sees another
    // row's deletes or edits.
    struct World {
        TestDatabase t;
        Session session;
        ScriptedMessages messages;
        World()
        {
            // The operator and business date that the controllers read from the session.
            session.CurOperatorName = QStringLiteral("Admin");
            session.CurOperatorCode = QStringLiteral("0001");
            session.YeWuDate = QDateTime(QDate(2026, 12, 12), QTime(9, 30));
        }
    };

    // Rows in the order the form shows them: F first, C fourth (code 4).
    static void fill(World& w, const QString& form)
    {
        db::Database& db = w.t.db();
        // All inserts are committed together in one transaction.
        db::Transaction tx(db);
        // k = 0 gives F and k = 3 gives C, which puts the chosen record fourth in the order the
        // forms show.
        const QString letters = QStringLiteral("FEDCBA");
        const QString clientFlag = QString::fromUtf8(masters::kClientFlag);
        // Type 01 is added to both the client group and the goods group, so the type code each row
        // uses exists in the dictionary.
        db.insert(QStringLiteral("DicType"), {{"TypeGroup", clientFlag}, {"TypeCode", "01"}, {"TypeName", "类01"}});
        db.insert(QStringLiteral("DicType"), {{"TypeGroup", "商品"}, {"TypeCode", "01"}, {"TypeName", "类01"}});
        for (int k = 0; k < letters.size(); ++k) {
            const QString c = letters.mid(k, 1);
            const bool first = k == 0;
            if (form == u"cars" || form == u"search") {
                // Car dates fall by one day for each k, so the register lists F first (the test
                // checks this). Plates run 5 down to 0, so sorting by plate reverses the six rows
                // and moves C from row 3 to row 2.
                db.insert(QStringLiteral("TPrivateCar"),
                    {{"PCarCode", QString("YC-" + c)}, {"PCarMaker", "Admin"}, {"PCarDate", QDate(2026, 12, 10).addDays(-k)},
                        {"PCarPlate", QStringLiteral("沪A%1").arg(5 - k)}, {"PCarType", first ? "私事" : "公务"},
                        {"PCarDestination", first ? "北京" : "上海"}});
            } else if (form == u"clients") {
                // Only the first row (k = 0) gets the distinct contact and legal values; each
                // other row shares the same ones, so the search and filter changes drop F alone.
                db.insert(QStringLiteral("TClient"),
                    {{"ClientFlag", clientFlag}, {"ClientCode", QStringLiteral("C%1").arg(k + 1)}, {"ClientType", "01"},
                        {"ClientName", QString(QStringLiteral("客户") + c)}, {"ClientContact", first ? "北京" : "上海"},
                        {"ClientLegal", first ? "私" : "公"}});
            } else {
                // Goods follow the same pattern: names carry the letters, so sorting by name
                // reverses the rows, and only the first row has the distinct spec and model.
                db.insert(QStringLiteral("TGoods"),
                    {{"GoodsCode", QStringLiteral("G%1").arg(k + 1)}, {"GoodsName", QString(QStringLiteral("商品") + c)},
                        {"GoodsType", "01"}, {"GoodsSpec", first ? "北京" : "上海"}, {"GoodsModel", first ? "私" : "公"}});
            }
        }
        tx.commit();
    }
    static QString chosenCode(const QString& form)
    {
        return form == u"clients" ? QStringLiteral("C4") : form == u"goods" ? QStringLiteral("G4") : QStringLiteral("YC-C");
    }
    static QString firstCode(const QString& form)
    {
        return form == u"clients" ? QStringLiteral("C1") : form == u"goods" ? QStringLiteral("G1") : QStringLiteral("YC-F");
    }
    // The sort role gives the column sorting reverses, the search role gives the column the search
    // box matches, and any other role gives the filter-row column.
    static QString field(const QString& form, const char* role)
    {
        const bool cars = form == u"cars" || form == u"search";
        const QString r = QLatin1String(role);
        if (r == u"sort")
            return cars              ? QStringLiteral("PCarPlate")
                : form == u"clients" ? QStringLiteral("ClientName")
                                     : QStringLiteral("GoodsName");
        if (r == u"search")
            return cars              ? QStringLiteral("PCarDestination")
                : form == u"clients" ? QStringLiteral("ClientContact")
                                     : QStringLiteral("GoodsSpec");
        return cars              ? QStringLiteral("PCarType")
            : form == u"clients" ? QStringLiteral("ClientLegal")
                                 : QStringLiteral("GoodsModel");
    }
    // Builds the subject with its controller already open and its grid wired.
    static std::unique_ptr<Subject> make(World& w, const QString& form)
    {
        if (form == u"cars")
            return std::make_unique<CarRegister>(w.t, w.session, w.messages);
        if (form == u"search")
            return std::make_unique<CarSearch>(w.t, w.session);
        return std::make_unique<MasterList>(
            form == u"clients" ? masters::clientList() : masters::goodsList(), w.t, w.session, w.messages);
    }

private Q_SLOTS:
    // One row per form, change and command. The search skips the two deletes made elsewhere, which
    // gives 7×5 + 7×4 + 7×4 + 5×2 = 101 rows.
    void commandActsOnTheRecordShown_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("kept"); // the chosen record is still shown after the change
        // The last two changes take the chosen record out of view; the others keep it but move
        // other rows around it.
        const QStringList changes = {"sort", "search box", "filter row", "refresh", "deleted elsewhere", "hidden by search box",
            "chosen deleted elsewhere"};
        const QList<QPair<QString, QStringList>> forms
            = {{"cars", {"edit", "delete", "audit", "copy", "print"}}, {"clients", {"view", "edit", "delete", "print"}},
                {"goods", {"view", "edit", "delete", "print"}}, {"search", {"view", "print"}}};
        for (const auto& [form, commands] : forms)
            for (const QString& change : changes) {
                // a search shows what it found: read again, a row deleted elsewhere is still listed
                if (form == u"search" && change.contains(u"elsewhere"))
                    continue;
                for (const QString& command : commands)
                    QTest::addRow("%s, %s, %s", qPrintable(form), qPrintable(change), qPrintable(command))
                        << form << change << command << !(change.startsWith(u"hidden") || change.startsWith(u"chosen"));
            }
    }
    void commandActsOnTheRecordShown()
    {
        QFETCH(QString, form);
        QFETCH(QString, change);
        QFETCH(QString, command);
        QFETCH(bool, kept);
        World w;
        fill(w, form);
        auto s = make(w, form);
        const QString chosen = chosenCode(form);
        s->rows().fetchAll();
        // Confirms the fill order before anything else, so a wrong starting order fails here and
        // not as a wrong record later.
        QCOMPARE(s->rows().value(0, s->codeField()).toString(), firstCode(form));
        s->choose(chosen);
        const int oldRow = s->grid->currentRow();
        // C is fourth, so its row is 3; later changes are judged against this old row.
        QCOMPARE(oldRow, 3);

        // A second connection acts as the other workstation; its delete reaches the form only
        // through refresh.
        auto other = w.t.openAnother();
        const QString table = form == u"clients" ? QStringLiteral("TClient")
            : form == u"goods"                   ? QStringLiteral("TGoods")
                                                 : QStringLiteral("TPrivateCar");
        if (change == u"sort") {
            // Sorting reverses the rows: C moves from row 3 to row 2, and D now stands at row 3.
            s->grid->clickTitle(s->columnOf(field(form, "sort")));
        } else if (change == u"search box") {
            // Matches every row except the first, so the first is dropped and C moves up to row 2.
            s->grid->filter()->setSearchText(QStringLiteral("上海"));
        } else if (change == u"filter row") {
            // Keeps the value every row except the first has; car forms use a different value than
            // the lists.
            s->grid->setColumnFilter(s->columnOf(field(form, "filter")), form == u"cars" || form == u"search" ? "公务" : "公");
        } else if (change == u"refresh") {
            s->refresh();
        } else if (change == u"deleted elsewhere") {
            // Deleting the first record elsewhere and then refreshing also moves C from row 3 to
            // row 2.
            other->exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, s->codeField()), {firstCode(form)});
            s->refresh();
        } else if (change == u"hidden by search box") {
            // Matches only the first record, so C is hidden.
            s->grid->filter()->setSearchText(QStringLiteral("北京"));
        } else if (change == u"chosen deleted elsewhere") {
            other->exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, s->codeField()), {chosen});
            s->refresh();
        }

        // what the user sees after the change
        if (kept) {
            // The editors must still show the chosen key, and the grid and controller must agree
            // on its row.
            QCOMPARE(s->shown(), chosen);
            QCOMPARE(s->grid->currentRow(), s->current());
            // Checks that the change really put another record at the old row, and guards against
            // reading past the end when fewer rows remain. A plain refresh moves nothing, so it is
            // exempt.
            const bool moved = s->rows().recordCount() > oldRow && s->rows().value(oldRow, s->codeField()).toString() != chosen;
            QVERIFY2(moved || change == u"refresh", "the change must put another record at the old row");
        } else {
            // When the chosen record is out of view, the editors must show no record at all, not
            // whichever one now stands at its old row.
            QCOMPARE(s->shown(), QString());
        }

        // The command must act on the chosen record when it is kept, and must be refused
        // otherwise.
        const QString acted = s->run(command);
        QCOMPARE(acted, kept ? chosen : kRefused);
    }

    // A record lost from view comes back when the filter that hid it is cleared and the user
    // chooses it; a refresh finds the record by its key beyond the first packet.
    void currentRecordFoundByKeyBeyondThePacket()
    {
        World w;
        {
            db::Transaction tx(w.t.db());
            // Codes are zero-padded to three digits and dates rise with the number, so YC001 is
            // the oldest.
            for (int i = 1; i <= 100; ++i)
                w.t.db().insert(QStringLiteral("TPrivateCar"),
                    {{"PCarCode", QStringLiteral("YC%1").arg(i, 3, 10, QChar(u'0'))}, {"PCarMaker", "Admin"},
                        {"PCarDate", QDate(2026, 1, 1).addDays(i)}});
            tx.commit();
        }
        RegisterController reg(
            registers::privateCarRegister(), w.t.db(), w.session, w.messages, [](const QString&, bool) { return false; });
        reg.open();
        // last reaches YC001, which shows that the register lists the newest first and that last
        // reads to the end.
        reg.last();
        QCOMPARE(reg.value(QStringLiteral("PCarCode")).toString(), QStringLiteral("YC001"));
        // More than 30 rows are now loaded, so the current record lies beyond the first packet
        // that a refresh reads.
        QVERIFY(reg.records().recordCount() > 30);
        reg.refresh(); // reads the first packet again; the record shown is further down
        QCOMPARE(reg.value(QStringLiteral("PCarCode")).toString(), QStringLiteral("YC001"));
        // After the refresh the current record is again the last row, so the refresh read on until
        // it found the record by its key.
        QCOMPARE(reg.current(), reg.records().recordCount() - 1);
    }
};

// Creates the application object and runs every private slot as a test, including each data row.
QTEST_MAIN(TestCurrentRecord)
#include "tst_current_record.moc"
