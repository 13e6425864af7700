#pragma once
// The rate dialog ("附加费用设定") without a screen: the rate sets with their browse and edit
// states (new, edit, delete after its warning, save), the choice of a set when the build-up
// sheet asks for one, and the page of the eleven lines' captions, formulas and source texts
// with "确定" and "默认": a formula the database cannot evaluate as one expression over a
// sample row is refused there already, and success is told only when the row was stored.

#include "kernel/db/CurrentRecord.h"
#include "kernel/db/RecordSet.h"
#include "quotes/buildup/model/BuildUpFormula.h"

#include <QObject>

#include <array>
#include <functional>
#include <memory>

namespace lumeno {
class Messages;
struct Session;
} // namespace lumeno

namespace lumeno::quotes::buildup {

struct RateSetActions {
    bool select = false, newSet = false, edit = false, remove = false, save = false, print = false, exportSets = false;
    bool gridEditable = false;
};

class RateSets : public QObject {
    Q_OBJECT
public:
    using AuthorityCheck = std::function<bool(const QString& code, bool logged)>;

    static constexpr const char* kNewCode = "Y01Y02A3B03B1";
    static constexpr const char* kEditCode = "Y01Y02A3B03B2";
    static constexpr const char* kDeleteCode = "Y01Y02A3B03B3";
    static constexpr const char* kPrintCode = "Y01Y02A3B03B4";
    static constexpr const char* kExportCode = "Y01Y02A3B03B5";
    // "确定" and "默认" store the captions and formulas: the rate-set right (the base-data item
    // "附加费率"), and for a changed formula also the settings right, both logged.
    static constexpr const char* kFormulaPageCode = "Y01Y01A3B03";
    static constexpr const char* kSettingsCode = "S01M05G";
    static constexpr const char* kDeleteWarning = "此操作不可逆转。您确定要删除当前的费率设置吗？";
    static constexpr const char* kSaved = "保存设置成功！公式的引用即时有效。";
    static constexpr const char* kDefaultsSaved = "恢复默认设置成功！公式的引用即时有效。";
    static constexpr const char* kTitle = "附加费用列表";

    RateSets(db::Database& db, Messages& messages, AuthorityCheck noAuthority, bool selectionMode, QObject* parent = nullptr);

    // Who changes the formulas: each change stored is written to the operation log with its
    // old and new text under this operator (none: not logged beyond the rights' own rows).
    void setSession(const Session* session) { m_session = session; }
    ~RateSets() override;

    bool isSelectionMode() const { return m_selectionMode; }
    void setSelectionMode(bool on);

    // FormShow: the rate sets in their order and the captions row (kept in edit while open).
    void open();
    db::RecordSet& sets() { return *m_sets; }
    int current() const { return m_current.row(); }
    void setCurrent(int row);
    bool isEditing() const { return m_editing; }
    RateSetActions actions() const;

    bool newSet();
    bool edit();
    bool remove();
    bool save();
    // The logged checks of Print and Export (the dialog prints and exports its grid).
    bool mayPrint();
    bool mayExport();
    // "选择&R" or a double click in selection mode: the current set's CID (announced by
    // selected()); invalid outside selection mode or without a set.
    QVariant select();

    // page "公式及界面": FjXM01 ... FjXM11, FjGS02, FjGS03, FjGS05 ... FjGS11, FjLY02, FjLY03,
    // FjLY05 ... FjLY11 are edited there.
    db::RecordSet& captionRow() { return *m_captions; }
    QVariant captionValue(const QString& column) const;
    bool setCaptionValue(const QString& column, const QVariant& value);
    static bool isEditableCaptionColumn(const QString& column);
    // "确定": every formula tried over a sample row first; stored; told only when it held.
    bool confirm();
    // "默认": the default captions, formulas and source texts (lines 1 and 4 keep their
    // formula and source text), then stored as "确定" stores.
    bool restoreDefaults();

Q_SIGNALS:
    void stateChanged();
    void captionsChanged();
    void selected(const QVariant& cid);

private:
    bool denied(const char* code) const;
    bool storeCaptions(const char* success);
    // The stored formula texts of lines 1 ... 11 (empty for an account set without the row).
    std::array<QString, kLines + 1> storedFormulas();
    void setEditing(bool on);

    db::Database& m_db;
    Messages& m_messages;
    AuthorityCheck m_noAuthority;
    bool m_selectionMode = false;
    std::unique_ptr<db::RecordSet> m_sets;
    std::unique_ptr<db::RecordSet> m_captions;
    db::CurrentRecord m_current;
    bool m_editing = false;
    const Session* m_session = nullptr;
};

} // namespace lumeno::quotes::buildup
