#pragma once
// What every register form does, without a screen: the list of the operator's records, the
// browse and edit states, New, Edit, Copy, Delete, Save (numbers drawn again, a taken number
// redrawn), Cancel, Audit, navigation and Refresh, all driven by a register descriptor.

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

    bool isEditing() const { return m_editing; }
    bool isNewRecord() const { return m_newRecord; }
    int current() const { return m_current; }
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
    // "增行 &U" and "删行 &I": in edit, a line for the record's code; the line at `row` removed.
    int addRow();
    bool deleteRow(int row);
    void refresh();
    void first();
    void prior();
    void next();
    void last();

    static constexpr const char* kAudited = "单据已经被审核，不能进行编辑！";
    static constexpr const char* kNothingToDelete = "没有可删除的数据！";
    static constexpr const char* kDeleteQuestion = "删除操作不可恢复，您确定要删除当前记录吗？";

Q_SIGNALS:
    void stateChanged(); // editing, new-record flag, actions
    void currentChanged(); // the record shown

private:
    void setEditing(bool on);
    QString drawNumber(const QDate& date);
    bool denied(const QString& code, bool logged = true) const;
    void openQuery(const QString& sql, const QVariantList& values);
    void readLines();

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
    int m_current = -1;
    // The record New, Copy or Edit started on: Save, the number and the editors work on it even
    // when the user looks at other records in edit.
    int m_editRow = -1;
    QVariant editValue(const QString& column) const;
};

} // namespace lumeno::forms
