#pragma once
// The report designer as one widget: the toolbox, the page with its rulers, the property panel
// and every action of the designer (files, editing, bands, alignment, view), ready to be put in
// menus. Its document holds the template; the datasets it is given feed the expression editor
// and the preview.

#include "reports/designer/model/DesignerDocument.h"
#include "reports/designer/model/ExpressionCatalog.h"
#include "reports/engine/PreparedReport.h"

#include <QHash>
#include <QWidget>

class QAction;
class QActionGroup;
class QComboBox;
class QMenu;
class QToolBar;

namespace lumeno {
class Messages;
}

namespace lumeno::reports {

class DesignerCanvas;
class DesignerRuler;
class PropertyPanel;
class ReportDataSources;

class DesignerWidget : public QWidget {
    Q_OBJECT
public:
    explicit DesignerWidget(Messages& messages, QWidget* parent = nullptr);
    ~DesignerWidget() override;

    DesignerDocument& document() { return m_doc; }
    DesignerCanvas* canvas() const { return m_canvas; }
    PropertyPanel* properties() const { return m_properties; }
    const ExpressionCatalog& catalog() const { return m_catalog; }
    Messages& messages() const { return m_messages; }

    // The data the template is prepared against in the preview and listed in the expression
    // editor: a form's datasets and the shared ones ("企业资料", "操作员资料"); either may be null.
    void setDataSources(const ReportDataSources* formSources, const ReportDataSources* sharedSources);

    // Every action by its object name ("actSave", "actUndo", "actAlignLeft", ...).
    QAction* action(const QString& name) const;
    QList<QAction*> actions(const QStringList& names) const;
    QMenu* bandMenu() const { return m_bandMenu; }
    QMenu* alignMenu() const { return m_alignMenu; }
    QMenu* sizeMenu() const { return m_sizeMenu; }
    QList<QToolBar*> toolBars() const { return m_toolBars; }

    // Prepares the template as it stands against the data sources; throws ReportError.
    PreparedReport prepare() const;

    // The file commands; failures are shown through the message service.
    bool newReport();
    bool openReport();
    bool openReport(const QString& path);
    // A template kept elsewhere than in a file (a print-menu entry): Save hands it to `store`,
    // Save As still writes a file.
    void openStored(const ReportTemplate& reportTemplate, DesignerDocument::StoreHandler store, const QString& description);
    bool save();
    bool saveAs();
    // Asks whether to save a modified template; false when the user cancels.
    bool maybeSave();

    void editObject(ObjectRef ref); // the text editor of a text, barcode or picture
    void pageSettings();
    void showData(); // the datasets, variables and functions, for looking up
    void findText();
    void replaceText();
    void options();

    QString caption() const; // what the window's title shows: the file or the database entry

Q_SIGNALS:
    void previewRequested();
    void captionChanged();
    void templateOpened(); // new, opened from a file or from the store

private:
    QAction* makeAction(const QString& name, const QString& text, const QString& icon = {}, const QKeySequence& shortcut = {});
    void buildActions();
    void updateActions();

    Messages& m_messages;
    DesignerDocument m_doc;
    ExpressionCatalog m_catalog;
    const ReportDataSources* m_formSources = nullptr;
    const ReportDataSources* m_sharedSources = nullptr;
    DesignerCanvas* m_canvas;
    DesignerRuler* m_topRuler;
    DesignerRuler* m_leftRuler;
    PropertyPanel* m_properties;
    QHash<QString, QAction*> m_actions;
    QActionGroup* m_tools = nullptr;
    QMenu* m_bandMenu = nullptr;
    QMenu* m_alignMenu = nullptr;
    QMenu* m_sizeMenu = nullptr;
    QComboBox* m_zoomBox = nullptr;
    QList<QToolBar*> m_toolBars;
};

} // namespace lumeno::reports
