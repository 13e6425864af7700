#pragma once
// The quote (or contract) search page and the editor's locate dialog: thin forms over
// DocumentSearch and DocumentLocate, built from the document's identifiers.
//
// Wiring and the editor call:
//   new DocumentSearchForm(quoteSearchIds(), services, [](const QString& code) { ...open the
//       editor on that one quote... }, parent);
//   DocumentLocateDialog dialog(quoteSearchIds(), services, [editor](const QString& code) {
//       ...move the editor's list onto the quote... }, parent);
//   dialog.exec();
// The search's View makes the logged view check before it calls the handler; the locate's OK
// calls its handler only with a row chosen and then closes the dialog.

#include "kernel/forms/ui/RegisterForms.h"
#include "quotes/search/DocumentFinder.h"

#include <QDialog>
#include <QHash>
#include <QWidget>

#include <functional>

class QAction;
class QLabel;
class QMenu;

namespace lumeno::grid {
class DataGrid;
}
namespace lumeno::masters {
class PartnerChooser;
}

namespace lumeno::quotes {

class CriteriaPanel;

using DocumentHandler = std::function<void(const QString& documentCode)>;

class DocumentSearchForm : public QWidget {
    Q_OBJECT
public:
    DocumentSearchForm(
        const DocumentSearchIds& ids, forms::FormServices services, DocumentHandler view, QWidget* parent = nullptr);
    ~DocumentSearchForm() override;

    DocumentSearch& search() { return *m_search; }
    grid::DataGrid* grid() const { return m_grid; }
    CriteriaPanel* criteria() const { return m_criteria; }
    QAction* action(const QString& name) const { return m_actions.value(name); }
    QLabel* status() const { return m_status; }
    masters::PartnerChooser* partnerChooser() const { return m_chooser; }

    // What View does with the chosen document (after its logged check).
    void setViewHandler(DocumentHandler handler) { m_view = std::move(handler); }

    void find(); // "查询 &F"
    void view(); // "显示 &V"
    void exportList(); // "导出 &E"
    void choosePartner(); // the partner editor's button

private:
    forms::FormServices m_services;
    std::unique_ptr<DocumentSearch> m_search;
    DocumentHandler m_view;
    CriteriaPanel* m_criteria;
    grid::DataGrid* m_grid;
    QLabel* m_status;
    QMenu* m_printMenu;
    QHash<QString, QAction*> m_actions;
    masters::PartnerChooser* m_chooser = nullptr;
};

class DocumentLocateDialog : public QDialog {
    Q_OBJECT
public:
    DocumentLocateDialog(
        const DocumentSearchIds& ids, forms::FormServices services, DocumentHandler chosen, QWidget* parent = nullptr);
    ~DocumentLocateDialog() override;

    DocumentLocate& locate() { return *m_locate; }
    grid::DataGrid* grid() const { return m_grid; }
    CriteriaPanel* criteria() const { return m_criteria; }
    QLabel* status() const { return m_status; }

    void filter(); // "过滤 &F"
    // "确定 &O": hands the chosen quote over and closes; nothing on an empty result.
    void choose();
    // The partner editor's type-ahead: one match completes the text, several become its list.
    void lookUpClient(const QString& text);

private:
    forms::FormServices m_services;
    std::unique_ptr<DocumentLocate> m_locate;
    DocumentHandler m_chosen;
    CriteriaPanel* m_criteria;
    grid::DataGrid* m_grid;
    QLabel* m_status;
};

} // namespace lumeno::quotes
