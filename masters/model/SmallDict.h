#pragma once
// The small dictionaries kept in tables of their own (the firm's bank accounts, the postal
// areas): one description each, and one editor over it with the grid's rows, the browse and
// edit states, new, edit, save and delete behind their authority codes, and the counter.

#include "kernel/config/Lookups.h"
#include "kernel/db/CurrentRecord.h"
#include "kernel/db/RecordSet.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace lumeno {
class Messages;
}

namespace lumeno::masters {

struct SmallDictField {
    QString column;
    QString caption; // the editor's caption ("账户："); the grid's title drops the colon
    QString otherType; // not empty: a combo box filled from this DicOther list, with keys
    QString gridCaption() const;
};

struct SmallDictDescription {
    QString formName; // the command's target, e.g. "TfrmBankAccount"
    QString objectName; // e.g. "frmBankAccount"
    QString caption;
    QString table;
    QString keyField;
    QList<SmallDictField> fields; // grid columns and editors, in this order
    QString focusColumn; // the editor that New puts the cursor in
    QString newCode;
    QString editCode;
    QString deleteCode;
    // "类别 &T": the DicOther list the window maintains beside its rows; empty: none.
    QString typesCode;
    QString typesOtherType;
    QString typesCaption;
};

const SmallDictDescription& bankAccountDict();
const SmallDictDescription& postalAreaDict();

class SmallDictEditor : public QObject {
    Q_OBJECT
public:
    // The logged authority check: true when refused (the refusal has been shown then).
    using NoAuthority = std::function<bool(const QString& code)>;
    // Opens the DicOther editor of a list with its caption (modal).
    using OtherDictOpener = std::function<void(const QString& otherType, const QString& caption)>;

    SmallDictEditor(const SmallDictDescription& description, db::Database& db, Messages& messages, NoAuthority noAuthority,
        QObject* parent = nullptr);

    const SmallDictDescription& description() const { return m_description; }
    db::RecordSet& list() { return m_list; }
    const db::RecordSet& list() const { return m_list; }
    void setOtherDictOpener(OtherDictOpener opener) { m_otherDict = std::move(opener); }

    void open(); // throws DbError
    // held by its key: a sort or a filter of the grid does not put another row in its place
    int current() const { return m_current.row(); }
    // Moves to another row (refused while editing).
    void setCurrent(int row);

    bool isEditing() const { return m_editing; }
    // New and Edit in the browse state, Delete and Save in the edit state.
    bool canAdd() const { return !m_editing; }
    bool canEdit() const { return !m_editing; }
    bool canRemove() const { return m_editing; }
    bool canSave() const { return m_editing; }
    bool hasTypes() const { return !m_description.typesCode.isEmpty(); }

    QString value(const QString& column) const;
    // Takes a typed value into the current row (edit state only).
    void setValue(const QString& column, const QString& text);
    // The list of a combo box column, read afresh each time it is asked for.
    config::ComboItems comboItems(const QString& column) const;

    bool add(); // "新建 &N"
    bool edit(); // "编辑 &E"
    bool save(); // "保存 &S"
    bool remove(); // "删除 &D": edit state only, applied at once, back to browse
    bool editTypes(); // "类别 &T"
    // Leaves the edit state and drops what was not saved (closing the window).
    void cancel();

    QString counterText() const; // "记录总数：N 条"

Q_SIGNALS:
    void stateChanged();

private:
    void setEditing(bool on);
    bool refused(const QString& code) const { return m_noAuthority && m_noAuthority(code); }

    const SmallDictDescription& m_description;
    db::Database& m_db;
    Messages& m_messages;
    NoAuthority m_noAuthority;
    OtherDictOpener m_otherDict;
    db::RecordSet m_list;
    db::CurrentRecord m_current{m_list};
    bool m_editing = false;
};

} // namespace lumeno::masters
