#pragma once
// The cost build-up sheet of a quote item ("附加费用") without a screen: the item's build-up
// row with its captions and source texts, New (the default rate set copied in), Edit, Save,
// Cancel, Delete, the rate set and the housing chosen into the row while it is edited (stored by
// Save), Recalculate as one transaction, the item price from the components, and beside the
// amounts how each was obtained, with a what-if that stores nothing.

#include "kernel/db/RecordSet.h"
#include "kernel/session/Session.h"
#include "quotes/buildup/model/BuildUpCalculator.h"

#include <QObject>

#include <array>
#include <functional>
#include <memory>

namespace lumeno {
class Messages;
}

namespace lumeno::quotes::buildup {

struct BuildUpActions {
    bool newRow = false, edit = false, remove = false, save = false, cancel = false, rates = false, recalculate = false;
    bool housing = false; // the housing editor's button opens the catalogue for a choice
    bool itemPrice = false; // "汇算 &S" of the item-detail toolbar
    bool whatIf = false;
    bool editorsEditable = false; // rates, housing, amounts and remarks
};

struct BuildUpCaptions {
    std::array<QString, kLines + 1> caption; // FjXM01 ... FjXM11
    std::array<QString, kLines + 1> source; // FjLY01 ... FjLY11
};

class BuildUpSheet : public QObject {
    Q_OBJECT
public:
    // noAuthority(code, logged): true when refused (a logged refusal has shown its message).
    using AuthorityCheck = std::function<bool(const QString& code, bool logged)>;

    static constexpr const char* kNewCode = "Y02Y01A5B02";
    static constexpr const char* kEditCode = "Y02Y01A5B03";
    static constexpr const char* kDeleteCode = "Y02Y01A5B04";
    static constexpr const char* kRatesCode = "Y02Y01A5B05";
    static constexpr const char* kRecalculateCode = "Y02Y01A5B06";
    static constexpr const char* kItemPriceCode = "Y02Y01A5B01";
    static constexpr const char* kDeleteQuestion = "删除操作不可恢复，您确定要删除当前记录吗？";
    static constexpr const char* kItemPriceWhileEditing = "单据正在编辑，请先保存或取消后再汇算项目单价。";
    static constexpr const char* kItemPriceNotSaved = "当前项目尚未保存，请先保存单据再汇算项目单价。";

    BuildUpSheet(db::Database& db, Session& session, Messages& messages, AuthorityCheck noAuthority, QObject* parent = nullptr);
    const Session& session() const { return m_session; }
    ~BuildUpSheet() override;

    // Captions and source texts of the eleven lines, read when the sheet is made and again here.
    void readCaptions();
    const BuildUpCaptions& captions() const { return m_captions; }

    // The item shown: its quote and identity (invalid: the item is not saved yet, so it can
    // have no row), and whether the quote itself is being edited (no build-up work then). A
    // pending edit of the previous item's row is dropped.
    void setItem(const QString& quoteCode, const QVariant& itemId, bool documentEditing);
    void setDocumentEditing(bool on);
    QString quoteCode() const { return m_quoteCode; }
    QVariant itemId() const { return m_itemId; }

    bool hasRow() const;
    bool isEditing() const { return m_editing; }
    BuildUpActions actions() const;
    db::RecordSet& row() { return *m_row; }

    // A value of the row shown (empty without a row); setValue only in the edit state and only
    // for what the sheet's editors edit.
    QVariant value(const QString& column) const;
    bool setValue(const QString& column, const QVariant& value);
    static bool isEditableColumn(const QString& column);

    bool newRow();
    bool edit();
    bool remove();
    bool save();
    void cancel();

    // "费率 &Y": the logged check before the rate dialog opens for a choice.
    bool mayChooseRates();
    // The rate set chosen there: its six shown rates and the ten flags into the edited row.
    bool applyRateSet(const QVariant& cid);
    // The housing chosen in the catalogue: its text and price (empty: line 4 emptied).
    bool applyHousing(const QString& text, const QVariant& price);

    // "汇算 &S" of the sheet: the pending edit and the recalculated amounts in one transaction.
    bool recalculate();
    // "汇算 &S" of the item-detail toolbar: the item price from its components, stored.
    bool recalculateItemPrice();

    // How each amount of the row as shown comes out of the formulas: the last recalculation's
    // own evaluation, or explain() for the row as it stands (worked out and rolled back).
    const Evaluation& explanation() const { return m_explanation; }
    bool explain();

    // What-if: the row as shown with some values changed (rates, the housing price, ...):
    // every amount and the item price worked out and rolled back; kept into the edited row
    // (stored by Save) or dropped.
    bool whatIf(const QVariantMap& changes);
    bool hasWhatIf() const { return !m_whatIf.isEmpty(); }
    const Evaluation& whatIfResult() const { return m_whatIf; }
    QVariantMap whatIfChanges() const { return m_whatIfChanges; }
    bool keepWhatIf();
    void dropWhatIf();

Q_SIGNALS:
    void stateChanged(); // editing, actions
    void rowChanged(); // the row shown or its values
    void explanationChanged();
    void whatIfChanged();
    void itemPriceChanged(double price); // the item row's price was stored

private:
    bool denied(const char* code) const;
    Calculator& calculator(); // made at first use: it reads the formulas
    void readRow();
    void setEditing(bool on);
    // The value columns of the row as shown, for an evaluation of it.
    QVariantMap shownValues() const;

    db::Database& m_db;
    Session& m_session;
    Messages& m_messages;
    AuthorityCheck m_noAuthority;
    std::unique_ptr<db::RecordSet> m_row;
    std::unique_ptr<Calculator> m_calculator;
    BuildUpCaptions m_captions;
    QString m_quoteCode;
    QVariant m_itemId;
    bool m_documentEditing = false;
    bool m_editing = false;
    Evaluation m_explanation;
    Evaluation m_whatIf;
    QVariantMap m_whatIfChanges;
};

} // namespace lumeno::quotes::buildup
