#pragma once
// The housing catalogue ("壳体资料管理") without a screen: the housings with their type, the
// type tree that filters them by code prefix, New, Edit, Delete and Save, the housing type
// chosen stored as its code, and in selection mode the eight ways of writing the chosen
// housing's text and price into a build-up row.

#include "kernel/config/TypeTree.h"
#include "kernel/db/CurrentRecord.h"
#include "kernel/db/RecordSet.h"

#include <QObject>

#include <functional>
#include <memory>

namespace lumeno {
class Messages;
}

namespace lumeno::quotes::buildup {

struct HousingActions {
    bool select = false, newHousing = false, edit = false, remove = false, save = false, print = false, exportRows = false;
    bool editorsEditable = false, typeButton = false;
};

// What a selection hands to the build-up row: the housing text and the price for line (4)
// (empty when the housing has none, or there is no housing).
struct HousingChoice {
    QString text;
    QVariant price;
};

class HousingCatalogue : public QObject {
    Q_OBJECT
public:
    using AuthorityCheck = std::function<bool(const QString& code, bool logged)>;

    enum class Selection { Spec, Code, Name, Model, NameSpec, NameCode, NameModel, All };
    static constexpr Selection kSelections[] = {Selection::Spec, Selection::Code, Selection::Name, Selection::Model,
        Selection::NameSpec, Selection::NameCode, Selection::NameModel, Selection::All};

    static constexpr const char* kTypeGroup = "壳体";
    static constexpr const char* kNewCode = "Y01Y02A3B02B1"; // also Export
    static constexpr const char* kEditCode = "Y01Y02A3B02B2";
    static constexpr const char* kDeleteCode = "Y01Y02A3B02B3";
    static constexpr const char* kNothingToDelete = "没有可删除的数据！";
    static constexpr const char* kDeleteQuestion = "删除操作不可恢复，您确定要删除当前记录吗？";
    static constexpr const char* kRequired = "“壳体类别”及“壳体编号”不能为空！";

    HousingCatalogue(
        db::Database& db, Messages& messages, AuthorityCheck noAuthority, bool selectionMode, QObject* parent = nullptr);
    ~HousingCatalogue() override;

    bool isSelectionMode() const { return m_selectionMode; }

    // The type tree and the catalogue, read afresh.
    void open();
    const QList<config::TypeNode>& types() const { return m_types; }
    // A node of the tree chosen: the housings of its type and of its sub-types. Empty: all.
    void filterByType(const QString& nodeCaption);

    db::RecordSet& housings() { return *m_rows; }
    int current() const { return m_current.row(); }
    void setCurrent(int row);
    QVariant value(const QString& column) const;
    bool setValue(const QString& column, const QVariant& value);
    // The type drop-down's choice: the name shown, the code stored in KtType.
    bool setType(const QString& typeCode, const QString& typeName);
    bool isEditing() const { return m_editing; }
    HousingActions actions() const;

    bool newHousing();
    bool edit();
    bool remove();
    bool save();
    bool mayExport();

    static QString selectionCaption(Selection way);
    // The text a way of selecting makes of a housing's columns.
    static QString housingText(
        Selection way, const QString& name, const QString& spec, const QString& model, const QString& code);
    // The current housing as a way of selecting hands it over; no housing: empty text and price.
    HousingChoice choose(Selection way) const;

Q_SIGNALS:
    void stateChanged();
    void currentChanged();

private:
    bool denied(const char* code) const;
    void setEditing(bool on);

    db::Database& m_db;
    Messages& m_messages;
    AuthorityCheck m_noAuthority;
    bool m_selectionMode = false;
    std::unique_ptr<db::RecordSet> m_rows;
    db::CurrentRecord m_current;
    QList<config::TypeNode> m_types;
    bool m_editing = false;
};

} // namespace lumeno::quotes::buildup
