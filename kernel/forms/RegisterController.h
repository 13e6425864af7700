#pragma once
// What every register form does, without a screen: the list of the operator's records, the
// browse and edit states, New, Edit, Copy, Delete, Save (numbers drawn again, a taken number
// redrawn), Cancel, Audit, navigation and Refresh, all driven by a register descriptor.

#include "kernel/db/CurrentRecord.h"
#include "kernel/forms/RegisterDescriptor.h"
#include "kernel/numbering/TkxRecNo.h"

#include <QObject>

#include <functional>
#include <memory>

namespace lumeno {
class Messages;
}

namespace lumeno::forms {

struct RegisterActions {
    bool newRecord = false, edit = false, copy = false, remove = false, save = false, cancel = false;
    bool print = false, exportList = false, refresh = false, audit = false, find = false;
    bool first = false, prior = false, next = false, last = false, close = true;
    bool addRow = false, deleteRow = false;
    QString auditCaption; // "审核 &A" or "反审 &A"
    bool closing = false;
    QString closingCaption; // "结案 &O" or "反结 &O"
};

class RegisterController : public QObject {
    Q_OBJECT
public:
    // noAuthority(code, logged): true when refused (a logged refusal has shown its message).
    using AuthorityCheck = std::function<bool(const QString& code, bool logged)>;

    RegisterController(const RegisterDescriptor& descriptor, db::Database& db, Session& session, Messages& messages,
        AuthorityCheck noAuthority, QObject* parent = nullptr);
    ~RegisterController() override;

    const RegisterDescriptor& descriptor() const { return m_d; }
    db::RecordSet& records() { return *m_records; }
    // The detail lines of the record shown (registers with lines; empty otherwise).
    db::RecordSet& lines() { return *m_lines; }

    // FormCreate and FormShow: the operator's own records, newest first; browse state.
    void open();
    // View from the search form: just that record.
    bool showOnly(const QString& code);
    // How many records the register's list holds: counted when it is read, with the records
    // saved and deleted here since; not the rows fetched so far.
    int recordTotal() const { return m_total; }

    bool isEditing() const { return m_editing; }
    bool isNewRecord() const { return m_newRecord; }
    // The row of the record shown; -1 when none is (none chosen, or the one chosen is no longer
    // among the rows shown: filtered out, or deleted meanwhile).
    int current() const { return m_current.row(); }
    void setCurrent(int row);
    QVariant value(const QString& column) const;
    void setValue(const QString& column, const QVariant& value);
    bool isReadOnly(const QString& column) const; // the editor of that column, in the current state
    RegisterActions actions() const;

    bool newRecord();
    bool edit();
    bool copy();
    bool remove();
    bool save();
    void cancel();
    bool audit();
    // "结案 &O" / "反结 &O": closes the record shown (the time of closing) or reopens it.
    bool toggleClosing();
    // A command of the register's own (descriptor's ownActions) on the record being edited;
    // false outside edit or for an unknown name.
    bool runOwnAction(const QString& name);
    // A row picked in a chooser (its columns by name) fills the fields the chooser names.
    bool choose(const ChooserSpec& chooser, const QVariantMap& row);
    // The statement listing a chooser's rows.
    static QString chooserStatement(const ChooserSpec& chooser);
    // Reads every row the chooser lists into `rows` (read-only), with the type names it joins.
    static void openChooser(db::RecordSet& rows, const ChooserSpec& chooser);
    // "增行 &U" and "删行 &I": in edit, a line for the record's code; the line at `row` removed.
    int addRow();
    bool deleteRow(int row);
    // The line's menu item (copyRowCaption): a new line with the values of the line at `row`.
    int copyRow(int row);
    // Audited, or closed where closing locks the record: neither edited nor (where the
    // register says so) deleted.
    bool isLocked() const;
    void refresh();
    void first();
    void prior();
    void next();
    void last();

    static constexpr const char* kAudited = "单据已经被审核，不能进行编辑！";
    static constexpr const char* kNothingToDelete = "没有可删除的数据！";
    static constexpr const char* kDeleteQuestion = "删除操作不可恢复，您确定要删除当前记录吗？";
    static constexpr const char* kNoCurrent = "当前没有选中的记录（所选记录已不在列表中），请先在列表中选择一条记录。";

Q_SIGNALS:
    void stateChanged(); // editing, new-record flag, actions
    void currentChanged(); // the record shown
    // Fields of the record being edited that the register's own behaviour filled after an edit.
    void valuesFilled(const QStringList& columns);

private:
    void setEditing(bool on);
    QString drawNumber(const QDate& date);
    bool denied(const QString& code, bool logged = true) const;
    // `where` (with its values) narrows the table to the records listed; `order` sorts them.
    void openQuery(const QString& where, const QVariantList& values, const QString& order);
    void readLines();
    bool refuseWithoutCurrent();
    // Why a save, delete or state change met a record that another workstation changed
    // meanwhile, told from the record at `row` as it was read; `editing`: typing was refused.
    QString staleText(const db::ApplyError& e, const QString& code, int row, bool editing) const;
    int rowOfStored(int near, const QString& code);
    // Applies the change of the record at `row` at once; a refusal reverts it and is shown.
    bool applyAtOnce(int row, const QString& failure);

    RegisterDescriptor m_d;
    db::Database& m_db;
    Session& m_session;
    Messages& m_messages;
    AuthorityCheck m_noAuthority;
    std::unique_ptr<db::RecordSet> m_records;
    std::unique_ptr<db::RecordSet> m_lines;
    numbering::TkxRecNo m_recNo;
    bool m_editing = false;
    bool m_newRecord = false;
    db::CurrentRecord m_current;
    // The record New, Copy or Edit started on: Save, the number and the editors work on it even
    // when the user looks at other records in edit.
    db::CurrentRecord m_edit;
    int m_quiet = 0; // inside a command: the record's moves are announced by the command
    // Save has just written the lines shown and read back what the table made of them: the
    // record shown afterwards needs them read no more.
    bool m_linesWritten = false;
    int m_total = 0;
    QString m_where; // the condition of the list read, counted again at Refresh
    QVariantList m_whereValues;
    void count();
    QVariant editValue(const QString& column) const;
    // Runs a change of the register's own on the current row and tells which other fields it
    // changed (all but `except`).
    void changeAndTell(const std::function<void(int row)>& change, const QString& except);
};

} // namespace lumeno::forms
