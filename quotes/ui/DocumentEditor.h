#pragma once
// The quote editor page (and, with the contract's kind, the contract editor): the toolbar,
// the header sheets, the item list with its detail, build-up and picture pages, the component
// pane with its own toolbar, and the base-data group bar. Behaviour lives in the
// DocumentController; this page shows it and hands the user's input over.

#include "kernel/forms/ui/RegisterForms.h"
#include "kernel/forms/ui/RegisterHost.h"
#include "quotes/model/DocumentController.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QTabWidget;
class QToolBar;
class QToolButton;

namespace lumeno::grid {
class DataGrid;
}

namespace lumeno::forms {
class FormEditors;
}

namespace lumeno::quotes::buildup {
class BuildUpSheetWidget;
}

namespace lumeno::quotes {

class GoodsPickerLink;
class GoodsPickerModel;

class DocumentEditor : public QWidget {
    Q_OBJECT
public:
    // The sheets of the header that the kind names as hosted for another module (its
    // extraSheets), made by whoever opens the editor; null: the sheet is left out.
    using SheetFactory = std::function<QWidget*(const QString& caption, DocumentEditor& editor, QWidget* parent)>;

    DocumentEditor(const DocumentKind& kind, forms::FormServices services, QWidget* parent = nullptr, SheetFactory sheets = {});
    ~DocumentEditor() override;

    DocumentController& controller() { return *m_controller; }
    QAction* action(const QString& name) const { return m_actions.value(name); }
    grid::DataGrid* itemGrid() const { return m_itemGrid; }
    grid::DataGrid* componentGrid() const { return m_componentGrid; }
    forms::FormEditors* headerEditors() const { return m_headerEditors; }
    // The page "附加费用" of "项目参数": where the cost build-up sheet is hosted, for the
    // current item (itemChanged of the controller).
    QWidget* buildUpPage() const { return m_buildUpPage; }
    buildup::BuildUpSheetWidget* buildUp() const { return m_buildUp; }

    // View from a search: just that document.
    bool showOnly(const QString& code) { return m_controller->showOnly(code); }
    // "定位 &F": the locate dialog, given by the search module; it calls locate() with its choice.
    void setLocateHandler(std::function<void(DocumentEditor* editor)> handler) { m_locate = std::move(handler); }

private:
    QToolBar* buildToolbar();
    QWidget* buildHeader();
    QWidget* buildLines();
    QWidget* buildGroups();
    QWidget* attachmentRow(const QString& column, const QString& caption, QWidget* parent);
    void showHeader();
    void showItem();
    void updateState();
    void showPictures();
    void choosePicture(int number);
    void openAttachment(const QString& column);
    // "导出项目及构件": the stored items with their components, to a workbook that reads back.
    void exportItemWorkbook();
    // "从Excel导入项目": items (and their components) of a workbook as unsaved rows.
    void importItemWorkbook();
    void showBuildUp(); // the current item handed to the build-up sheet
    forms::ReportDatasets printDatasets(); // what the print menus publish
    bool eventFilter(QObject* watched, QEvent* event) override;

    forms::FormServices m_services;
    SheetFactory m_sheetFactory;
    std::unique_ptr<DocumentController> m_controller;
    QHash<QString, QAction*> m_actions;
    forms::FormEditors* m_headerEditors = nullptr;
    forms::FormEditors* m_itemEditors = nullptr;
    grid::DataGrid* m_itemGrid = nullptr;
    grid::DataGrid* m_componentGrid = nullptr;
    QTabWidget* m_itemPages = nullptr;
    QWidget* m_componentPane = nullptr;
    QWidget* m_buildUpPage = nullptr;
    buildup::BuildUpSheetWidget* m_buildUp = nullptr;
    std::unique_ptr<db::RecordSet> m_buildUpLines;
    QList<QToolButton*> m_pictures;
    QList<QWidget*> m_attachmentButtons;
    QLabel* m_recNo = nullptr;
    std::function<void(DocumentEditor*)> m_locate;
    GoodsPickerModel* m_goods = nullptr;
    GoodsPickerLink* m_itemPicker = nullptr;
    GoodsPickerLink* m_componentPicker = nullptr;
    bool m_syncing = false;
    // the header and line splitters' sizes each pair of header sheet and item page was left with
    QHash<int, QPair<QList<int>, QList<int>>> m_pageSplits;
    int m_shownPages = 0;
};

} // namespace lumeno::quotes
