#pragma once
// What the quote editor (and, with another kind, the contract editor) does without a screen:
// the list of documents (the operator's own unless he may see all), one document's header,
// its item list and each item's components; New, Edit, Save (header, items and line formula
// in one transaction, the number drawn again when another workstation took it), Cancel,
// Delete, Audit, Copy into the same or the other kind, rows added, deleted and moved, and
// the component toolbar with its own edit state.

#include "kernel/db/CurrentRecord.h"
#include "kernel/db/RecordSet.h"
#include "kernel/numbering/TkxRecNo.h"
#include "kernel/session/Session.h"
#include "quotes/model/DocumentKind.h"
#include "quotes/model/LineAssignments.h"

#include <QObject>
#include <QPersistentModelIndex>

#include <functional>
#include <memory>

namespace lumeno {
class Messages;
}

namespace lumeno::quotes {

struct DocumentActions {
    bool newRecord = false, edit = false, copy = false, remove = false, save = false, cancel = false;
    bool addRow = false, deleteRow = false, moveUp = false, moveDown = false;
    bool first = false, prior = false, next = false, last = false, audit = false, locate = false;
    bool print = false, exportItems = false, refresh = false, close = true;
    QString auditCaption; // "审核 &A" or "反审 &A"
    // the component toolbar
    bool componentNew = false, componentEdit = false, componentDelete = false, componentSave = false, componentCancel = false,
         componentUp = false, componentDown = false, componentPrint = false, componentExport = false;
    bool itemNavigation = false; // the item-detail toolbar's moves
};

// An item brought in from outside the editor (a workbook): its line values and its
// components' in order. Columns the line table lacks are passed over.
struct ImportedItem {
    QVariantMap values;
    QList<QVariantMap> components;
};

class DocumentController : public QObject {
    Q_OBJECT
public:
    // noAuthority(code, logged): true when refused (a logged refusal has shown its message).
    using AuthorityCheck = std::function<bool(const QString& code, bool logged)>;

    DocumentController(const DocumentKind& kind, db::Database& db, Session& session, Messages& messages,
        AuthorityCheck noAuthority, QObject* parent = nullptr);
    ~DocumentController() override;

    const DocumentKind& kind() const { return m_kind; }
    db::Database& database() { return m_db; }
    db::RecordSet& headers() { return *m_headers; }
    db::RecordSet& items() { return *m_items; }
    db::RecordSet& components() { return *m_components; }
    // Every component of the document shown, under all its items: what its prints read. Read
    // when asked for (prepareDocumentComponents), not at every move.
    db::RecordSet& documentComponents() { return *m_documentComponents; }
    void prepareDocumentComponents();
    // The line formula (the component grid's formula) applied after the items or the
    // components are saved; empty: none. Assignments to the row's number columns (see
    // LineAssignments); one the grammar refuses fails each Save before anything is written.
    QString lineFormula() const { return m_lineFormula; }
    void setLineFormula(const QString& formula);

    // FormShow: the documents of the kind, newest first (the operator's own unless he may see
    // all). With `code`, just that document (View from a search).
    void open();
    bool showOnly(const QString& code);
    // The locate dialog's choice: the listed document of that number becomes current; false
    // (nothing moves) when the list does not hold it.
    bool locate(const QString& code);

    // How many documents the list found (not the rows fetched so far), with those stored since
    // and without those deleted here.
    int foundCount() const { return m_found; }

    // the header
    int current() const { return m_current.row(); }
    void setCurrent(int row);
    QVariant value(const QString& column) const;
    void setValue(const QString& column, const QVariant& value);
    bool isReadOnly(const QString& column) const;
    bool isEditing() const { return m_editing; }
    bool isNewRecord() const { return m_newRecord; }
    QString code() const { return value(QStringLiteral("QuoACode")).toString(); }
    DocumentActions actions() const;

    bool newDocument();
    bool edit();
    bool save();
    void cancel();
    bool remove();
    bool audit();
    // "复制为报价" / "复制为合同": a new stored document of that flag with the header, every
    // item and component and the item pictures; the new one is shown when it is of this kind.
    bool copyTo(const QString& targetFlag);
    void refresh();
    void first();
    void prior();
    void next();
    void last();

    // the item list
    int currentItem() const { return m_currentItem.row(); }
    void setCurrentItem(int row);
    QVariant itemValue(const QString& column) const;
    // The current item's identity; invalid while it is not saved.
    QVariant currentItemId() const;
    int addRow(); // in edit: a new item at the end; -1 otherwise
    bool deleteRow(); // the current item: a stored one with its components, build-up and pictures
    bool moveItem(int delta); // -1 up, +1 down; in browse
    // In edit: the items appended as unsaved rows, each with its components held until Save
    // writes them with the document (one transaction); the number appended (0 outside edit).
    int appendItems(const QList<ImportedItem>& items);
    // The components an unsaved item holds for Save (an imported item's).
    QList<QVariantMap> pendingComponents(int itemRow) const;
    void firstItem();
    void priorItem();
    void nextItem();
    void lastItem();

    // The current item's pictures 1 and 2, stored at once under the item (the Edit right);
    // an item not saved yet has none.
    QByteArray itemPicture(int number) const;
    bool setItemPicture(int number, const QByteArray& picture);

    // the components of the current item
    bool isEditingComponents() const { return m_componentsEditing; }
    int currentComponent() const { return m_currentComponent.row(); }
    void setCurrentComponent(int row);
    bool newComponent();
    bool editComponents();
    bool deleteComponent();
    bool saveComponents();
    void cancelComponents();
    bool moveComponent(int delta);
    // Called after each save of the component list (the item's price worked out again from its
    // components by whoever hosts the cost build-up).
    void setComponentsSavedHandler(std::function<void()> handler) { m_componentsSaved = std::move(handler); }
    // The current item read again from the database (its price changed elsewhere).
    void reloadCurrentItem();

    // Sheets hosted beside the header (a contract's payments and warnings) with edit states of
    // their own: while one of the `editing` checks says its sheet is being edited, the document
    // stays where it is (no navigation, New, Edit, Delete, Copy or Refresh). Call
    // sheetsStateChanged when that changes.
    void addSheetEditing(std::function<bool()> editing) { m_sheetsEditing.append(std::move(editing)); }
    void sheetsStateChanged() { Q_EMIT stateChanged(); }
    // Not being edited and stored: what rows kept under the document may be added to.
    bool isStoredInBrowse() const { return !m_editing && !m_newRecord && current() >= 0 && !code().isEmpty(); }

    static constexpr const char* kNothingToDelete = "没有可删除的数据！";
    static constexpr const char* kDeleteQuestion = "删除操作不可恢复，您确定要删除当前记录吗？";
    static constexpr const char* kAudited = "单据已经被审核，不能进行编辑！";
    static constexpr const char* kNotStored = "单据未保存，不能审核或反审核。";
    static constexpr const char* kUnknownPartner = "往来资料中不存在您输入的对方单位名称！";
    static constexpr const char* kFirstRow = "当前选择的行已经显示在首行！";
    static constexpr const char* kLastRow = "当前选择的行已经显示在最后行！";
    static constexpr const char* kNoItems = "当前单据没有项目明细，不能添加项目构件。";
    static constexpr const char* kNoComponents = "当前单据没项目构件，不能进行编辑操作。";
    static constexpr const char* kItemNotSaved = "当前项目尚未保存，请先保存单据再编辑它的项目构件。";
    static constexpr const char* kPictureItemNotSaved = "当前项目尚未保存，请先保存单据再添加项目图片。";

Q_SIGNALS:
    void stateChanged(); // editing, flags, actions
    void currentChanged(); // the document shown (its item list read again)
    void itemChanged(); // the current item (its components read again)

private:
    bool denied(const QString& code, bool logged = true) const;
    bool busy() const; // the header, the components or a hosted sheet in edit
    bool sheetsEditing() const;
    void openList(const QString& extraCondition, const QVariantList& extraValues);
    void countFound(); // the list's statement counted
    void readItems();
    void readComponents();
    void readDocumentComponents();
    QString drawNumber(int billRule);
    bool numberTaken(const QString& number);
    void setEditing(bool on);
    // Writes the rows of a list (items, or the components of one item) with their document
    // number, parent and positions 1..n; inside the caller's transaction.
    void writeLines(db::RecordSet& lines, const QString& code, const QVariant& parent);
    // The pending components of the items just written (inside the caller's transaction, after
    // the items' writeUpdates); the smallest new item identity, invalid when none was written.
    QVariant writePendingComponents(const QString& code);
    bool moveLine(db::RecordSet& lines, db::CurrentRecord& current, int delta);
    QString failureText(const db::DbError& e, const QString& code) const;
    // A command (Delete, Audit) refused: by a stale read, said with who changed the document.
    QString commandFailure(const db::DbError& e, const QString& code, const QString& command) const;
    // A line formula refused by its grammar: said as a failed Save; true when refused.
    bool lineFormulaRefused();
    // The line formula over the rows of the condition, inside the caller's transaction and
    // bounded in time; throws DbError naming the formula.
    void applyLineFormula(const QString& condition, const QVariantList& values);
    void copyLines(const QString& from, const QString& to, const QVariant& fromParent, const QVariant& toParent);
    // Empty numbers of a row's base columns become 0, as the editor's number fields store them.
    // A field of a row; empty without a row or for a field the rows lack.
    static QVariant valueAt(const db::RecordSet& rows, int row, const QString& column);
    static void zeroEmptyNumbers(db::RecordSet& rs, int row, const QList<int>& numberFields);
    static QList<int> numberFields(db::RecordSet& rs); // the base columns that hold numbers

    DocumentKind m_kind;
    db::Database& m_db;
    Session& m_session;
    Messages& m_messages;
    AuthorityCheck m_noAuthority;
    std::unique_ptr<db::RecordSet> m_headers;
    std::unique_ptr<db::RecordSet> m_items;
    std::unique_ptr<db::RecordSet> m_components;
    std::unique_ptr<db::RecordSet> m_documentComponents;
    db::CurrentRecord m_current;
    db::CurrentRecord m_currentItem;
    db::CurrentRecord m_currentComponent;
    numbering::TkxRecNo m_recNo;
    QString m_lineFormula;
    LineAssignments m_lineAssignments;
    std::function<void()> m_componentsSaved;
    QList<std::function<bool()>> m_sheetsEditing;
    // Components of unsaved items, by the item's row (followed through sorts; gone with the row).
    QList<QPair<QPersistentModelIndex, QList<QVariantMap>>> m_pendingComponents;
    QString m_listCode; // set: the list shows just this document
    QString m_countStatement;
    QVariantList m_countValues;
    int m_found = 0;
    bool m_editing = false;
    bool m_newRecord = false;
    bool m_componentsEditing = false;
    bool m_componentDeleted = false; // a component deleted in this edit of the list: no Cancel
    bool m_documentComponentsRead = false;
    bool m_componentsShowNone = false; // the component list was read for no stored item
    int m_quiet = 0;
};

} // namespace lumeno::quotes
