#pragma once
// The housing catalogue window ("壳体资料管理") over its model, in management or selection
// mode, and the housing-type drop-down that hands back a type's code and name.

#include "quotes/buildup/model/HousingCatalogue.h"

#include <QDialog>

class QLineEdit;
class QToolButton;
class QTreeWidget;
class QLabel;
class QAction;

namespace lumeno::grid {
class DataGrid;
}

namespace lumeno::quotes::buildup {

// TfrmKeTiType: the type tree of the housings with OK and Cancel.
class HousingTypePopup : public QDialog {
    Q_OBJECT
public:
    HousingTypePopup(db::Database& db, QWidget* parent = nullptr);
    QString typeCode() const { return m_code; }
    QString typeName() const { return m_name; }
    QTreeWidget* tree() const { return m_tree; }

private:
    void take();
    QTreeWidget* m_tree;
    QString m_code;
    QString m_name;
};

class HousingDialog : public QDialog {
    Q_OBJECT
public:
    HousingDialog(db::Database& db, Messages& messages, HousingCatalogue::AuthorityCheck noAuthority, bool selectionMode,
        QWidget* parent = nullptr);
    ~HousingDialog() override;

    HousingCatalogue& catalogue() { return m_catalogue; }
    grid::DataGrid* grid() const { return m_grid; }
    QTreeWidget* tree() const { return m_tree; }
    // The selection menu's entry of a way of selecting (for tests and shortcuts).
    QAction* selectionAction(HousingCatalogue::Selection way) const;

Q_SIGNALS:
    // selection mode: the housing chosen, handed to the build-up sheet
    void chosen(const lumeno::quotes::buildup::HousingChoice& choice);

private:
    void updateState();
    void showCurrent();
    void chooseType();

    db::Database& m_db;
    Messages& m_messages;
    HousingCatalogue m_catalogue;
    grid::DataGrid* m_grid;
    QTreeWidget* m_tree;
    QToolButton* m_select;
    QAction* m_selectSeparator;
    QList<QAction*> m_selections;
    QAction *m_new, *m_edit, *m_delete, *m_save, *m_print, *m_export;
    QLineEdit* m_typeName;
    QToolButton* m_typeButton;
    QMap<QString, QLineEdit*> m_editors;
    QLabel* m_count;
};

} // namespace lumeno::quotes::buildup
