#pragma once
// The report designer window "报表设计器": the pages "报表设计" (the designer) and "报表预览"
// (the template prepared when the page is chosen), with the menus 文件, 编辑, 报表, 查看 and
// 帮助 bound to the designer's actions. Opened on its own it works on files; the template
// manager opens it on a print-menu entry, which Save then writes back to.

#include "reports/designer/model/ExpressionCatalog.h"

#include <QDialog>
#include <QList>
#include <QPair>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QMenuBar;
class QStackedWidget;
class QTabWidget;

namespace lumeno {
class Messages;
}

namespace lumeno::reports {

class DesignerWidget;
class ReportPreview;

class DesignerWindow : public QDialog {
    Q_OBJECT
public:
    explicit DesignerWindow(Messages& messages, QWidget* parent = nullptr);
    ~DesignerWindow() override;

    DesignerWidget* designer() const { return m_designer; }
    QTabWidget* pages() const { return m_pages; }
    QMenuBar* menuBar() const { return m_menuBar; }
    // The preview of the last preparation (null before, or when it failed).
    ReportPreview* preview() const { return m_preview; }
    QLabel* previewError() const { return m_previewError; }

    // "关于": the program's about box.
    void setAboutHandler(std::function<void()> handler) { m_about = std::move(handler); }

    // The print menus (print ID, name) whose data a template can be designed and previewed
    // against, and where that data comes from. Opening a template chooses the menu whose form
    // publishes its datasets; the user may choose another in the toolbar.
    void setPrintData(const QList<QPair<int, QString>>& menus, PrintDataProvider provider);
    // -1: only the shared datasets. False (the reason shown) when the data cannot be read.
    bool choosePrintData(int printId);
    int printDataId() const { return m_printDataId; }
    QComboBox* printDataBox() const { return m_printDataBox; }

    // Prepares the template and shows it on the preview page; false (the reason shown on the
    // page and through the message service) when it cannot be prepared.
    bool showPreview();

    void done(int result) override;

private:
    void updateTitle();

    Messages& m_messages;
    DesignerWidget* m_designer;
    QTabWidget* m_pages;
    QStackedWidget* m_previewPage;
    QLabel* m_previewError;
    ReportPreview* m_preview = nullptr;
    QMenuBar* m_menuBar;
    QComboBox* m_printDataBox;
    std::function<void()> m_about;
    PrintDataProvider m_provider;
    std::shared_ptr<const ReportDataSources> m_data;
    int m_printDataId = -1;
};

} // namespace lumeno::reports
