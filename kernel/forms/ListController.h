#pragma once
// What the master-data list forms do without a screen: the list read joined with its type
// names, narrowed to a type node and its sub-types, to the operator's own rows, or to a Find;
// the record counter; pages by identity for large tables; and the edit dialog's behaviour
// (modes view/new/edit, Save with its checks and bound statements, Copy, Delete, Cancel).

#include "kernel/config/TypeTree.h"
#include "kernel/db/CurrentRecord.h"
#include "kernel/forms/ListDescriptor.h"

#include <QObject>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace lumeno {
class Messages;
struct Session;
} // namespace lumeno

namespace lumeno::db {
class Database;
class RecordSet;
} // namespace lumeno::db

namespace lumeno::forms {

class ListController : public QObject {
    Q_OBJECT
public:
    // noAuthority(code, logged): true when refused (a logged refusal has shown its message).
    using AuthorityCheck = std::function<bool(const QString& code, bool logged)>;

    ListController(const ListDescriptor& descriptor, db::Database& db, Session& session, Messages& messages,
        AuthorityCheck noAuthority, QObject* parent = nullptr);
    ~ListController() override;

    const ListDescriptor& descriptor() const { return m_d; }
    db::Database& database() { return m_db; }
    Session& session() { return m_session; }
    Messages& messages() { return m_messages; }
    db::RecordSet& records() { return *m_records; }
    bool denied(const QString& code, bool logged = true) const;

    // FormCreate and FormShow: the type tree, the page size, the first page (or all rows).
    void open();
    QList<config::TypeNode> typeNodes() const;

    // Whether the list is narrowed to the operator's own rows (the own-rows right is held).
    bool ownRowsOnly() const;

    // A tree node chosen (its caption "code-name"); empty: no node.
    void selectType(const QString& caption);
    QString selectedTypeCode() const { return m_typeCode; }
    void showAll(); // "全部 &A"
    bool find(const QString& text); // "查找 &F": logged check; not paged, no type, no own rows
    void refresh(); // re-read what is shown, keeping the current row where it still is
    QString counterText() const;
    int total() const { return m_total; }

    // pages (paged lists)
    int pageSize() const { return m_pageSize; }
    void setPageSize(int rows); // at least 30
    int page() const { return m_page; }
    int pages() const;
    void firstPage();
    void priorPage();
    void nextPage();
    void lastPage();
    void goToPage(int page);
    // Writes the page size as the grid's PacketRec; true when it was written.
    bool savePageSize();

    // the row shown, held by its key: -1 when none is (none chosen, or the one chosen is no
    // longer among the rows shown)
    int current() const { return m_current.row(); }
    void setCurrent(int row);
    void first();
    void prior();
    void next();
    void last();
    QVariantMap currentRow() const;
    // Puts the row whose key is `key` current; re-reads the list first when it is not there
    // or `reread` is set. False when it is not in what the list shows.
    bool locateKey(const QVariant& key, bool reread);
    // Makes a saved row that the list's query does not bring back (another page, another type,
    // a Find result) the current one, shown after the others until the list is read again.
    void showStored(const QVariantMap& row);
    // Runs the statement shown again (rows changed by the dialog), recounting.
    void refreshRows();
    // The row of that key as it is stored now, read as the list reads its rows (so that it
    // compares with a row of the list); empty when there is none.
    QVariantMap storedRow(const QVariant& key);

    bool printAllowed() const; // silent check
    bool exportAllowed(); // logged check

Q_SIGNALS:
    void listChanged(); // rows replaced; counter and pages may have changed
    void currentChanged();

private:
    QString selectFrom() const; // SELECT ... FROM table LEFT JOIN types
    void addBaseConditions(QStringList& where, QVariantList& values, bool withType, bool withOwn) const;
    void count();
    // The first and last order values of `rows` rows from the firstRow-th (1-based).
    QPair<QVariant, QVariant> pageBounds(qint64 firstRow, qint64 rows);
    void showPage(int page);
    void showRange(const QVariant& from, const QVariant& to);
    void showFirstPage(bool recount);
    void run(const QString& sql, const QVariantList& values);

    ListDescriptor m_d;
    db::Database& m_db;
    Session& m_session;
    Messages& m_messages;
    AuthorityCheck m_noAuthority;
    std::unique_ptr<db::RecordSet> m_records;
    QString m_typeCode;
    bool m_found = false; // a Find result is shown
    db::CurrentRecord m_current;
    int m_quiet = 0;
    int m_total = 0;
    int m_pageSize = 30;
    int m_page = 1;
    QString m_lastSql;
    QVariantList m_lastValues;
};

struct ListEditActions {
    bool newRecord = false, edit = false, copy = false, remove = false, save = false, cancel = false;
    bool first = false, prior = false, next = false, last = false, print = false, close = true;
};

// The edit dialog over the list's current row. It edits a copy of the row and writes it with
// bound statements; after Save it reads the stored row back so that the list and the dialog
// show what the database holds.
class ListEditController : public QObject {
    Q_OBJECT
public:
    enum class Mode { View, New, Edit };

    explicit ListEditController(ListController& list, QObject* parent = nullptr);

    ListController& list() { return m_list; }
    const ListDescriptor& descriptor() const { return m_list.descriptor(); }

    // FormShow with the mode the list asked for: New and Edit run their commands.
    void show(Mode mode);
    Mode mode() const { return m_mode; }
    bool isEditing() const { return m_editing; }
    QString caption() const;
    ListEditActions actions() const;

    QVariant value(const QString& column) const { return m_row.value(column); }
    const QVariantMap& row() const { return m_row; }
    void setValue(const QString& column, const QVariant& value);
    bool isReadOnly(const QString& column) const;

    // "自动": codes drawn from the type (lists with a code generator); ticked at start.
    bool autoCode() const { return m_autoCode; }
    void setAutoCode(bool on);
    // A type node chosen from the dialog's tree.
    void chooseType(const QString& typeCode, const QString& typeName);

    bool newRecord();
    bool edit();
    bool copy();
    bool remove();
    bool save();
    void cancel();
    void first();
    void prior();
    void next();
    void last();
    void close(); // cancels an edit

    static constexpr const char* kDeleteQuestion = "删除操作不可恢复，您确定要删除当前记录吗？";
    static constexpr const char* kDeleteFailed = "删除失败或者已经没有记录可删除！";
    static constexpr const char* kNoCurrent = "当前没有选中的记录（所选记录已不在列表中），请先在列表中选择一条记录。";

Q_SIGNALS:
    void stateChanged();
    void rowChanged(); // every value may have changed

private:
    void setEditing(bool on);
    void loadCurrent();
    void drawCode();
    QVariantMap readStored(const QVariant& key, bool lock = false) const;
    static bool sameStored(const QVariantMap& a, const QVariantMap& b);
    // Two rows read as the list reads them hold the same values.
    static bool sameRow(const QVariantMap& a, const QVariantMap& b);

    ListController& m_list;
    Mode m_mode = Mode::View;
    bool m_editing = false;
    bool m_autoCode = true;
    QVariantMap m_row;
    QVariantMap m_read; // the stored row as Edit read it
    QVariantMap m_seen; // the row shown, as the list reads it: Delete removes only that
};

} // namespace lumeno::forms
