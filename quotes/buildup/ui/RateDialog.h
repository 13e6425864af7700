#pragma once
// The rate dialog ("附加费用设定") over its model: the rate sets on grid 35 with their toolbar,
// and the page of the eleven lines' captions, formulas and source texts.

#include "quotes/buildup/model/RateSets.h"

#include <QDialog>

class QAction;
class QLineEdit;
class QTabWidget;

namespace lumeno::grid {
class DataGrid;
}

namespace lumeno::quotes::buildup {

class RateDialog : public QDialog {
    Q_OBJECT
public:
    RateDialog(db::Database& db, Messages& messages, RateSets::AuthorityCheck noAuthority, bool selectionMode,
        QWidget* parent = nullptr);
    ~RateDialog() override;

    RateSets& rateSets() { return m_sets; }
    grid::DataGrid* grid() const { return m_grid; }
    QTabWidget* pages() const { return m_pages; }
    QLineEdit* captionEditor(const QString& column) const { return m_captionEditors.value(column); }

Q_SIGNALS:
    // selection mode: the rate set chosen (its CID); the dialog closes
    void rateSetChosen(const QVariant& cid);

private:
    QWidget* buildRatePage();
    QWidget* buildFormulaPage();
    void updateState();
    void showCaptions();

    Messages& m_messages;
    RateSets m_sets;
    QTabWidget* m_pages;
    grid::DataGrid* m_grid = nullptr;
    QAction *m_select = nullptr, *m_selectSeparator = nullptr, *m_new = nullptr, *m_edit = nullptr, *m_delete = nullptr,
            *m_save = nullptr, *m_print = nullptr, *m_export = nullptr;
    QMap<QString, QLineEdit*> m_captionEditors;
};

} // namespace lumeno::quotes::buildup
