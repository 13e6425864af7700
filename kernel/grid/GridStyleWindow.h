#pragma once
// The grid style window "网格风格" (a tab of the main window), its grid chooser and its two
// column dialogs. The behaviour lives in GridStyleController and GridFieldsController; these
// widgets show their state and forward the user's actions.

#include "kernel/grid/GridStyleController.h"

#include <QDialog>
#include <QHash>
#include <QWidget>

#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTableWidget;
class QTimer;
class QToolButton;

namespace lumeno {
class Messages;
}

namespace lumeno::db {
class Database;
class RecordSet;
} // namespace lumeno::db

namespace lumeno::config {
class TipsRotator;
}

namespace lumeno::grid {

class DataGrid;
class DropDownHost;

// Gives a plain item view the common look of the configured grids (background, alternating
// rows, the selection colour) for lists that are not record-set grids.
void ApplyCommonLook(QWidget* itemView);

// "frmChooseGridID": the grids offered (or every grid in back-office mode) with a search box
// that filters while typing; a double-click chooses.
class GridChooser : public QWidget {
    Q_OBJECT
public:
    GridChooser(db::Database& db, bool everyGrid, QWidget* parent = nullptr);
    ~GridChooser() override;
    DataGrid* grid() const { return m_grid; }
    // Reads the list again and clears the search box (done on every show).
    void reopen();
    // Chooses the grid of a row (what a double-click does).
    void chooseRow(int row);

Q_SIGNALS:
    void chosen(int gridId);

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<db::RecordSet> m_rs;
    DataGrid* m_grid;
};

// "frmSetGridField" / "frmSetSumField": modal, frees itself on close.
class GridFieldsDialog : public QDialog {
    Q_OBJECT
public:
    GridFieldsDialog(
        db::Database& db, Messages& messages, int gridId, GridFieldsController::Kind kind, QWidget* parent = nullptr);
    GridFieldsController& controller() { return m_controller; }
    QTableWidget* offList() const { return m_off; }
    QTableWidget* onList() const { return m_on; }
    // Whether anything was written while the dialog was open.
    bool wroteChanges() const { return m_wrote; }

    void turnOnCurrent();
    void turnOnAll();
    void turnOffCurrent();
    void turnOffAll();
    void moveUp();
    void moveDown();

private:
    void fill(int currentOnGridsId = -1);
    int currentGridsId(QTableWidget* list) const;
    void run(const std::function<void()>& action, int keepCurrent = -1);

    GridFieldsController m_controller;
    Messages& m_messages;
    QTableWidget* m_off;
    QTableWidget* m_on;
    bool m_wrote = false;
};

// "frmGridStyle", the tab "网格风格".
class GridStyleWindow : public QWidget {
    Q_OBJECT
public:
    GridStyleWindow(db::Database& db, Messages& messages, QWidget* parent = nullptr);
    ~GridStyleWindow() override;

    GridStyleController& controller() { return *m_controller; }
    DataGrid* columnGrid() const { return m_columns; }
    DataGrid* previewGrid() const { return m_preview; }
    QAction* action(const QString& objectName) const { return m_actions.value(objectName); }
    QCheckBox* check(const QString& field) const { return m_checks.value(field); }
    QLineEdit* field(const QString& objectName) const;
    QSpinBox* sumListColumn() const { return m_sumList; }
    QSpinBox* frozenColumns() const { return m_frozen; }
    QCheckBox* footerCheck() const { return m_footerOn; }
    QPlainTextEdit* formula() const { return m_formula; }
    QLabel* captionLabel() const { return m_caption; }
    QLabel* hintLabel() const { return m_hint; }
    QMenu* previewMenu() const { return m_previewMenu; }

    // The chooser's choice.
    void chooseGrid(int gridId);
    void setFooterColour(const QColor& colour);
    // The window's values as a grid row, for saving.
    TDicGrid fieldValues() const;

    // Toolbar commands.
    void edit();
    void save();
    void showFieldsDialog(GridFieldsController::Kind kind);
    void saveColumnWidths();
    void unify();
    void toggleBackOfficeButton();
    void showBackOffice();
    void closeForm();
    // The chooser dropped down from "表名[中文]：".
    DropDownHost* openChooser();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildToolbar(QWidget* host);
    QWidget* buildBasicPage();
    void showValues();
    void showState();
    void preview();
    void configureColumnList();
    bool guarded(const std::function<void()>& action);

    db::Database& m_db;
    Messages& m_messages;
    std::unique_ptr<GridStyleController> m_controller;
    std::unique_ptr<config::TipsRotator> m_tips;
    QHash<QString, QAction*> m_actions;
    QHash<QString, QCheckBox*> m_checks;
    QHash<QString, QLineEdit*> m_edits;
    QLabel* m_caption = nullptr;
    QLineEdit* m_showText = nullptr;
    QToolButton* m_chooserButton = nullptr;
    QSpinBox* m_sumList = nullptr;
    QSpinBox* m_frozen = nullptr;
    QCheckBox* m_footerOn = nullptr;
    QToolButton* m_colourButton = nullptr;
    QColor m_colour;
    QPlainTextEdit* m_formula = nullptr;
    DataGrid* m_columns = nullptr;
    DataGrid* m_preview = nullptr;
    QMenu* m_previewMenu = nullptr;
    QLabel* m_hint = nullptr;
    QTimer* m_hintTimer = nullptr;
};

} // namespace lumeno::grid
