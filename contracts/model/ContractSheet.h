#pragma once
// The rows a contract keeps beside its items: payment and receipt records ("收付记录") and
// warnings ("预警"), each a sheet with a browse and an edit state of its own. One class, two
// kinds; behaviour without a screen, for the contract editor's sheets and the warning window.

#include "kernel/db/CurrentRecord.h"
#include "kernel/db/RecordSet.h"
#include "kernel/numbering/TkxRecNo.h"
#include "kernel/session/Session.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace lumeno {
class Messages;
}

namespace lumeno::quotes {
class DocumentController;
}

namespace lumeno::contracts {

struct SheetKind {
    QString table; // "TPactPAndRs"
    QString idColumn; // "PprID": the list is ordered by it
    QString codeColumn; // "PprACode": the record's number
    QString dateColumn, makerColumn; // set at New
    QString auditorColumn, auditDateColumn; // empty: the sheet has no audit
    QString modifierColumn, modifiedDateColumn; // set at Edit (empty: none)
    QString finishColumn; // "完成" (empty: none)
    int billRule = -1; // the number of a new record
    int gridId = -1;
    int printId = -1;
    QString reportDataset; // "合同收付款列表"
    QString exportFileName; // "合同收付记录列表"
    QString emptyText; // shown by the empty grid
    QString noRecordMessage; // Edit without a record
    QString notStoredMessage; // New on a contract not stored or being edited
    // the contract editor's codes, checked (logged) by the sheet's actions
    QString newCode, editCode, deleteCode, auditCode;
    // the contract's print and export rights: the sheets print and export contract data
    QString printCode, exportCode;

    bool hasAudit() const { return !auditorColumn.isEmpty(); }
    static SheetKind payments();
    static SheetKind warnings();
};

struct SheetActions {
    bool newRecord = false, edit = false, remove = false, save = false, cancel = false;
    bool prior = false, next = false, print = false, exportList = false, audit = false, finish = false;
    // print and exportList are false without the right (asked silently); mayPrint and mayExport
    // ask again, logged, when the user prints or exports
    QString auditCaption; // "审核 &A" or "反审 &A", from the current row
};

class ContractSheet : public QObject {
    Q_OBJECT
public:
    // noAuthority(code, logged): true when refused (a logged refusal has shown its message).
    using AuthorityCheck = std::function<bool(const QString& code, bool logged)>;

    ContractSheet(const SheetKind& kind, db::Database& db, Session& session, Messages& messages, AuthorityCheck noAuthority,
        QObject* parent = nullptr);
    ~ContractSheet() override;

    const SheetKind& kind() const { return m_kind; }
    db::RecordSet& records() { return *m_records; }

    // The contract the rows belong to, and whether rows may be added to it (it is stored and
    // its header is not being edited). Another contract's rows are read at once (not while
    // this sheet is being edited: its host keeps the contract where it is meanwhile).
    void setContract(const QString& code, bool acceptsNew);
    QString contractCode() const { return m_contract; }
    // The rows of the contract read again; browse state.
    void load();

    int current() const { return m_current.row(); }
    void setCurrent(int row);
    // The row whose identity is `id` becomes current; false when the list has none.
    bool locate(const QVariant& id);
    QVariant value(const QString& column) const;
    void setValue(const QString& column, const QVariant& value);
    bool isReadOnly(const QString& column) const;
    bool isEditing() const { return m_editing; }
    bool isNewRecord() const { return m_newRecord; }
    SheetActions actions() const;

    bool newRecord();
    bool edit();
    bool remove();
    bool save();
    void cancel();
    bool audit(); // payments: auditor and date set or cleared, stored at once
    bool finish(); // warnings: marked "完成", stored at once
    void prior();
    void next();
    // Whether the operator may print or export the sheet's rows now; a refusal is shown and logged.
    bool mayPrint();
    bool mayExport();

    static constexpr const char* kDeleteQuestion = "删除操作不可恢复，您确定要删除当前记录吗？";

Q_SIGNALS:
    void stateChanged(); // editing, actions, the audit caption
    void currentChanged(); // the row shown (or its values)

private:
    bool denied(const QString& code) const;
    bool silentlyDenied(const QString& code) const;
    QDate businessDate() const;
    QString drawNumber();
    bool numberTaken(const QString& number);
    bool contractStored();
    void zeroEmptyNumbers(int row);
    QString staleText(const db::ApplyError& e) const;
    void setEditing(bool on);

    SheetKind m_kind;
    db::Database& m_db;
    Session& m_session;
    Messages& m_messages;
    AuthorityCheck m_noAuthority;
    std::unique_ptr<db::RecordSet> m_records;
    db::CurrentRecord m_current;
    numbering::TkxRecNo m_recNo;
    QString m_contract;
    bool m_acceptsNew = false;
    bool m_editing = false;
    bool m_newRecord = false;
    int m_quiet = 0;
};

// Hosts sheets on the contract editor: they follow its current contract, accept new rows only
// while it is stored and in browse, and keep it where it is while one of them is edited.
void attachToDocument(const QList<ContractSheet*>& sheets, quotes::DocumentController& contract);

} // namespace lumeno::contracts
