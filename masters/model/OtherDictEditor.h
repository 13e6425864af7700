#pragma once
// The list editor of one DicOther dictionary: its entries in entry order, the browse and edit
// states, new, edit, save and delete, and the record counter.

#include "kernel/db/CurrentRecord.h"
#include "kernel/db/RecordSet.h"

#include <QObject>

namespace lumeno {
class Messages;
}

namespace lumeno::masters {

class OtherDictEditor : public QObject {
    Q_OBJECT
public:
    OtherDictEditor(db::Database& db, Messages& messages, QString otherType, QObject* parent = nullptr);

    QString otherType() const { return m_type; }
    db::RecordSet& list() { return m_list; }
    const db::RecordSet& list() const { return m_list; }

    void open();
    // held by its key: a sort or a filter of the grid does not put another row in its place
    int current() const { return m_current.row(); }
    // Moves to another entry (refused while editing).
    void setCurrent(int row);

    bool isEditing() const { return m_editing; }
    // The buttons: New and Edit in the browse state, Delete and Save in the edit state.
    bool canAdd() const { return !m_editing; }
    bool canEdit() const { return !m_editing; }
    bool canRemove() const { return m_editing; }
    bool canSave() const { return m_editing; }

    QString name() const;
    QString memo() const;
    void setName(const QString& name);
    void setMemo(const QString& memo);

    bool add(); // "新建 &N"
    bool edit(); // "编辑 &E"
    bool save(); // "保存 &S"
    // "删除 &D": deletes and applies at once; the edit state stays.
    bool remove();
    // Leaves the edit state and drops what was not saved (closing the editor).
    void cancel();

    QString counterText() const; // "记录总数：N 条"

Q_SIGNALS:
    void stateChanged();

private:
    void setEditing(bool on);
    void apply();

    db::Database& m_db;
    Messages& m_messages;
    QString m_type;
    db::RecordSet m_list;
    db::CurrentRecord m_current{m_list};
    bool m_editing = false;
};

} // namespace lumeno::masters
