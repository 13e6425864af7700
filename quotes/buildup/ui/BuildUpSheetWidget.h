#pragma once
// The cost build-up sheet ("附加费用") of the quote editor's item pages: the eleven lines with
// their captions, source texts, rates, amounts and remarks, the toolbar, beside them how each
// amount was obtained, and a what-if on the rates and the housing price to keep or drop. The
// quote editor hosts it and hands it the current item.

#include "quotes/buildup/model/BuildUpSheet.h"

#include <QWidget>

class QAction;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolBar;

namespace lumeno::quotes::buildup {

class BuildUpSheetWidget : public QWidget {
    Q_OBJECT
public:
    BuildUpSheetWidget(db::Database& db, Session& session, Messages& messages, BuildUpSheet::AuthorityCheck noAuthority,
        QWidget* parent = nullptr);
    ~BuildUpSheetWidget() override;

    BuildUpSheet& sheet() { return m_sheet; }
    // The current item of the quote editor (invalid id: not saved yet) and whether the quote
    // itself is in its edit state.
    void setItem(const QString& quoteCode, const QVariant& itemId, bool documentEditing);
    void setDocumentEditing(bool on) { m_sheet.setDocumentEditing(on); }
    QLineEdit* editor(const QString& column) const { return m_editors.value(column); }
    QPlainTextEdit* explanationView() const { return m_explanation; }

Q_SIGNALS:
    // the item row's price was stored by the item price recalculation
    void itemPriceChanged(double price);

private:
    void updateState();
    void showRow();
    void showExplanation();
    void chooseRates();
    void chooseHousing();
    void runWhatIf();

    db::Database& m_db;
    Messages& m_messages;
    BuildUpSheet::AuthorityCheck m_noAuthority;
    BuildUpSheet m_sheet;
    QAction *m_new, *m_edit, *m_delete, *m_cancel, *m_save, *m_rates, *m_recalculate;
    QMap<QString, QLineEdit*> m_editors;
    QList<QLabel*> m_captions; // lblXM01 ... lblXM11
    QList<QLabel*> m_sources; // lblLY01 ... lblLY11 (none for line 4)
    QAction* m_housingButton;
    QPlainTextEdit* m_explanation;
    QMap<QString, QDoubleSpinBox*> m_whatIfEditors;
    QPushButton *m_whatIf, *m_keep, *m_drop;
};

} // namespace lumeno::quotes::buildup
