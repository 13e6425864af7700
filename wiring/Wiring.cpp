/*
 * Connects the shell's form registry to the application's windows. wireAll registers a factory for
 * each form that opens as a tab and an action for each one that opens as a modal dialog. It also
 * sets the grid formula check and installs the status-bar line for due contract warnings.
 * MainWindowHost carries register and search forms' requests (opening pages, dictionaries, Excel
 * import, the partner chooser, print menus) back through the main window and the registry. The
 * factories reach the host through a static pointer, so wireAll must run before any form is
 * opened, and the lambdas keep references to the AppContext they are handed.
 */
#include "wiring/Wiring.h"

#include "contracts/model/WarningBoard.h"
#include "contracts/ui/ContractSheetWidget.h"
#include "contracts/ui/WarningWindow.h"
#include "kernel/db/DbError.h"
#include "kernel/forms/ui/RegisterForms.h"
#include "kernel/forms/ui/RegisterHost.h"
#include "kernel/grid/GridStyleController.h"
#include "kernel/grid/GridStyleWindow.h"
#include "kernel/windows/BillSetWindow.h"
#include "kernel/windows/ImportWindow.h"
#include "kernel/windows/LogWindow.h"
#include "kernel/windows/OperatorMngWindow.h"
#include "maintenance/model/Maintenance.h"
#include "maintenance/ui/MaintenanceWindows.h"
#include "maintenance/ui/SqlConsolePage.h"
#include "masters/ui/CompanyDialog.h"
#include "masters/ui/MasterForms.h"
#include "masters/ui/OtherDialog.h"
#include "masters/ui/SmallDictDialog.h"
#include "masters/ui/TypeDialog.h"
#include "office/model/OfficeRegisters.h"
#include "quotes/buildup/model/BuildUpPrint.h"
#include "quotes/model/DocumentKind.h"
#include "quotes/model/LineAssignments.h"
#include "quotes/search/DocumentSearchForm.h"
#include "quotes/ui/DocumentEditor.h"
#include "registers/model/RegisterCatalogue.h"
#include "reports/designer/model/DesignerData.h"
#include "reports/designer/ui/DesignerWindow.h"
#include "reports/engine/ReportDataSources.h"
#include "reports/manager/ui/TemplateManagerWindow.h"
#include "reports/menus/PrintMenu.h"
#include "shell/Dialogs.h"
#include "shell/MainWindow.h"
#include "shell/Shell.h"
#include "shell/model/DataModule.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

namespace lumeno::wiring {

namespace {

// The authority callback picks the logged or the silent check by its flag; it holds `c` by
// reference, so the context must outlive every window given it.
windows::WindowContext windowContext(shell::AppContext& c)
{
    return windows::WindowContext{c.db(), c.session, c.messages,
        [&c](const QString& code, bool logged) { return logged ? c.noAuthority(code) : c.silentNoAuthority(code); }};
}

// Register and search forms reach the main window's tab area through this host.
class MainWindowHost : public forms::RegisterHost {
public:
    // Holds the context and the registry by reference; wireAll gives it the shell's own, which
    // live as long as the shell.
    MainWindowHost(shell::AppContext& context, const shell::FormRegistry& registry) : m_context(context), m_registry(registry) { }

    QWidget* openPage(
        const QString& caption, const QString& name, const std::function<QWidget*(QWidget*)>& factory, QObject* owner) override
    {
        // Returns nullptr when the main window is not a shell::MainWindow, so callers must handle
        // a page that was not opened.
        auto* main = qobject_cast<shell::MainWindow*>(m_context.mainWindow);
        if (!main)
            return nullptr;
        // Adapts the form's factory, which wants only a parent, to the tab factory, which is also
        // passed the AppContext.
        return main->openTab(
            caption, name, [factory](shell::AppContext&, QWidget* parent) { return factory(parent); }, owner);
    }
    void closePage(QWidget* form) override
    {
        if (auto* main = qobject_cast<shell::MainWindow*>(m_context.mainWindow))
            main->closeForm(form);
    }
    bool showOtherDict(const QString& otherType, const QString& title) override
    {
        QString argument;
        // A lookup on the full target reaches the action registered under "otherDict:" and hands
        // back the rest, "<type>|<title>", as its argument, which that action splits at the bar.
        const QString target = QStringLiteral("otherDict:") + otherType + u'|' + title;
        if (const shell::FormRegistry::Action* action = m_registry.action(target, &argument)) {
            (*action)(m_context, argument);
            return true;
        }
        return false;
    }
    bool hasOtherDict() const override
    {
        QString argument;
        // The suffix "x" is only there to make a target; the probe asks whether the "otherDict:"
        // action is registered at all, without running it.
        return m_registry.action(QStringLiteral("otherDict:x"), &argument) != nullptr;
    }
    bool showTypeDict(const QString& typeGroup) override
    {
        QString argument;
        if (const shell::FormRegistry::Action* action = m_registry.action(QStringLiteral("typeDict:") + typeGroup, &argument)) {
            (*action)(m_context, argument);
            return true;
        }
        return false;
    }
    bool importExcel(int gridId) override
    {
        QString argument;
        if (const shell::FormRegistry::Action* action
            = m_registry.action(QStringLiteral("import:") + QString::number(gridId), &argument)) {
            (*action)(m_context, argument);
            return true;
        }
        return false;
    }
    bool hasTypeDict() const override
    {
        QString argument;
        return m_registry.action(QStringLiteral("typeDict:x"), &argument) != nullptr;
    }
    // One chooser per form that asks for it, living with the form; "合并往来" from its menu opens
    // the merge page with the name or the search text, as a page the form owns.
    bool dropDownPartnerChooser(QWidget* below, QWidget* form, const std::function<void(const QString&)>& chosen) override
    {
        // Returns false with no open account set, since the chooser reads partners from the
        // database.
        if (!form || !m_context.data.database())
            return false;
        // Looks only among the form's direct children, so each form gets at most one chooser, made
        // the first time and kept for later drop-downs.
        auto* chooser = form->findChild<masters::PartnerChooser*>(QString(), Qt::FindDirectChildrenOnly);
        if (!chooser) {
            const forms::FormServices services{m_context.db(), m_context.session, m_context.messages,
                [this](const QString& code, bool logged) {
                    return logged ? m_context.noAuthority(code) : m_context.silentNoAuthority(code);
                },
                this};
            chooser = new masters::PartnerChooser(services, form);
            QObject::connect(
                chooser, &masters::PartnerChooser::mergeRequested, form, [this, services, form](const QString& text) {
                    auto* page = qobject_cast<masters::MergePartnersPage*>(openPage(
                        QStringLiteral("合并往来"), QStringLiteral("TsMergeClientOrSupplier"),
                        [services, text](QWidget* p) { return new masters::MergePartnersPage(services, text, p); }, form));
                    if (page)
                        page->search(text);
                });
        }
        // Drops the previous callback first, so a choice reaches only the caller of this drop-down
        // and not every earlier one.
        QObject::disconnect(chooser, &masters::PartnerChooser::chosen, nullptr, nullptr);
        QObject::connect(chooser, &masters::PartnerChooser::chosen, form, chosen);
        chooser->dropDown(below);
        return true;
    }
    bool hasPartnerChooser() const override { return true; }
    bool buildPrintMenu(int printId, QMenu* menu, QWidget* form, const forms::ReportDatasets& datasets) override
    {
        if (printId < 0)
            return false;
        // The print menu's owner is parented to the form and goes with it.
        auto* chick = new reports::TMPonChick(printId, m_context.db(), m_context.messages, form);
        chick->setParent(form);
        struct Sources {
            // Three separate publications: every dataset of the form, the company and operator
            // shared by all forms, and the current-row view of each dataset that has a current
            // row.
            reports::ReportDataSources form, shared, current;
        };
        auto sources = std::make_shared<Sources>();
        for (const forms::ReportDatasetSource& d : datasets) {
            // A dataset restricted to the current row is published that way only when it has a
            // current row; one with a prepare step is wrapped so the step runs; any other dataset
            // is published as its records.
            if (d.currentOnly && d.currentRow)
                sources->form.publish(d.name, std::make_shared<reports::CurrentRowDataset>(*d.records, d.currentRow));
            else if (d.prepare)
                sources->form.publish(d.name, std::make_shared<reports::RecordSetDataset>(*d.records, d.prepare));
            else
                sources->form.publish(d.name, *d.records);
            // Every dataset that has a current row is also published in the current publication,
            // whatever was published in the form publication.
            if (d.currentRow)
                sources->current.publish(d.name, std::make_shared<reports::CurrentRowDataset>(*d.records, d.currentRow));
        }
        // The company and operator records are published only when the data module holds them.
        if (m_context.data.company())
            sources->shared.publish(QString::fromUtf8(shell::DataModule::kCompanyDataset), *m_context.data.company());
        if (m_context.data.operatorRecord())
            sources->shared.publish(QString::fromUtf8(shell::DataModule::kOperatorDataset), *m_context.data.operatorRecord());
        // Only raw pointers are passed here; the shared Sources are kept alive by the connection
        // below.
        chick->setFormDatasets(&sources->form);
        chick->setSharedDatasets(&sources->shared);
        chick->setCurrentDatasets(&sources->current);
        QObject::connect(chick, &QObject::destroyed, [sources] {}); // keeps the publications as long as the menu
        reports::BuildPrintMenu(*chick, menu);
        return true;
    }

private:
    shell::AppContext& m_context;
    const shell::FormRegistry& m_registry;
};

// The services every register and search form is built with; `c` is held by reference, and the
// host may be null.
forms::FormServices formServices(shell::AppContext& c, forms::RegisterHost* host)
{
    return forms::FormServices{c.db(), c.session, c.messages,
        [&c](const QString& code, bool logged) { return logged ? c.noAuthority(code) : c.silentNoAuthority(code); }, host};
}

// At each login the main window tells whether contract warnings are due, without a box: a line
// in its status bar that opens "合同预警".
class DueWarningsLine : public QObject {
public:
    // Parented to the shell, so the filter is deleted with it.
    explicit DueWarningsLine(shell::Shell& shell) : QObject(&shell), m_shell(shell) { }

    // Updates both status-bar widgets; does nothing unless the main window is a shell::MainWindow
    // and an account set is open. Both widgets are looked up by object name, so this does nothing
    // to them until the Show filter has made them.
    static void update(shell::AppContext& c)
    {
        auto* main = qobject_cast<shell::MainWindow*>(c.mainWindow);
        if (!main || !c.data.database())
            return;
        auto* line = main->findChild<QPushButton*>(QStringLiteral("btnDueWarnings"));
        int due = 0;
        try {
            contracts::WarningBoard board(c.db(), c.session,
                [&c](const QString& code, bool logged) { return logged ? c.noAuthority(code) : c.silentNoAuthority(code); });
            due = board.dueCount();
        } catch (const db::DbError&) {
            due = 0; // an account set without warnings to tell of
        }
        if (line) {
            line->setText(QStringLiteral("您有 %1 条到期的合同预警，单击查看").arg(due));
            // The line is shown only when at least one warning is due.
            line->setVisible(due > 0);
        }
        // An account set reached as a server's superuser is told of at every login, in the
        // status bar (no box: it is the administrator's to mend, not the clerk's to answer).
        if (auto* superuser = main->findChild<QLabel*>(QStringLiteral("lblSuperuser"))) {
            const QString warning = maintenance::superuserWarning(c.db());
            // The full wording goes in the tooltip; the label carries only a short mark.
            superuser->setText(warning.isEmpty() ? QString() : QStringLiteral("⚠ 以数据库超级用户连接"));
            superuser->setToolTip(warning);
            superuser->setVisible(!warning.isEmpty());
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Installed on the whole application, so it sees every object's events; it acts only on
        // Show of the main window.
        if (event->type() == QEvent::Show && qobject_cast<shell::MainWindow*>(watched)) {
            auto* main = static_cast<shell::MainWindow*>(watched);
            // The widgets are made once, on the first show; later shows only update them.
            if (!main->findChild<QPushButton*>(QStringLiteral("btnDueWarnings"))) {
                auto* line = new QPushButton(main->statusBar());
                line->setObjectName(QStringLiteral("btnDueWarnings"));
                line->setFlat(true);
                line->setIcon(QIcon::fromTheme(QStringLiteral("dialog-warning")));
                line->setCursor(Qt::PointingHandCursor);
                line->hide();
                main->statusBar()->addWidget(line);
                auto* superuser = new QLabel(main->statusBar());
                superuser->setObjectName(QStringLiteral("lblSuperuser"));
                superuser->setStyleSheet(QStringLiteral("color: #c00000;"));
                superuser->hide();
                main->statusBar()->addWidget(superuser);
                shell::Shell* shell = &m_shell;
                // A click runs the "TfrmPactWarning" action registered in wireAll, found through
                // the registry when clicked.
                QObject::connect(line, &QPushButton::clicked, line, [shell] {
                    QString argument;
                    if (const shell::FormRegistry::Action* action
                        = shell->registry().action(QStringLiteral("TfrmPactWarning"), &argument))
                        (*action)(shell->context(), argument);
                });
            }
            update(m_shell.context());
        }
        // Returns false, so the Show event still reaches the window.
        return false;
    }

private:
    shell::Shell& m_shell;
};

} // namespace

void wireAll(shell::Shell& shell)
{
    // The item and component grids' formulas are run by the documents' Save: the grid style
    // window stores only what that grammar takes.
    grid::GridStyleController::setFormulaCheck([](int gridId, const QString& formula) {
        for (const quotes::DocumentKind& kind : {quotes::DocumentKind::quote(), quotes::DocumentKind::contract()})
            if (gridId == kind.itemGridId || gridId == kind.componentGridId)
                return quotes::LineAssignments::parse(formula).problem();
        return QString();
    });
    shell::FormRegistry& forms = shell.registry();
    // Static so the factories below can reach it without capturing it; each call of wireAll
    // replaces it, and the factories then use the newest host.
    static std::unique_ptr<MainWindowHost> host;
    host = std::make_unique<MainWindowHost>(shell.context(), forms);

    forms.registerTab(QStringLiteral("TfrmOperatorMng"), [](shell::AppContext& c, QWidget* parent) {
        auto* window = new windows::OperatorMngWindow(windowContext(c), parent);
        if (auto* main = qobject_cast<shell::MainWindow*>(c.mainWindow))
            QObject::connect(
                window, &windows::OperatorMngWindow::closeRequested, main, [main, window] { main->closeForm(window); });
        return window;
    });
    forms.registerAction(QStringLiteral("TfrmLog"), [](shell::AppContext& c, const QString&) {
        windows::LogWindow window(windowContext(c), c.mainWindow);
        window.exec();
    });
    // maintenance of the account set
    forms.registerAction(QStringLiteral("TfrmBackupDataBase"), [](shell::AppContext& c, const QString&) {
        maintenance::BackupWindow window(
            windowContext(c), [] { QTimer::singleShot(0, qApp, &QCoreApplication::quit); }, c.mainWindow);
        window.exec();
    });
    forms.registerAction(QStringLiteral("TfrmClearData"), [](shell::AppContext& c, const QString&) {
        maintenance::ClearDataWindow window(windowContext(c), c.mainWindow);
        window.exec();
    });
    forms.registerTab(QStringLiteral("TfrmSqlMng"), [](shell::AppContext& c, QWidget* parent) -> QWidget* {
        auto* page = new maintenance::SqlConsolePage(windowContext(c), parent);
        if (auto* main = qobject_cast<shell::MainWindow*>(c.mainWindow))
            QObject::connect(page, &maintenance::SqlConsolePage::closeRequested, main, [main, page] { main->closeForm(page); });
        return page;
    });
    forms.registerAction(QStringLiteral("compactDatabase"),
        [](shell::AppContext& c, const QString&) { maintenance::compactDatabase(windowContext(c)); });
    forms.registerAction(QStringLiteral("TfrmBillSet"), [](shell::AppContext& c, const QString&) {
        windows::BillSetWindow window(windowContext(c), c.mainWindow);
        window.exec();
    });
    forms.registerTab(QStringLiteral("TfrmGridStyle"),
        [](shell::AppContext& c, QWidget* parent) { return new grid::GridStyleWindow(c.db(), c.messages, parent); });
    // "import:N": the Excel import of grid N (goods 4, clients 9, suppliers 10, types 36).
    forms.registerAction(QStringLiteral("import:"), [](shell::AppContext& c, const QString& argument) {
        // The argument is the grid number after "import:"; text that is not a number gives grid 0.
        windows::ImportExcelWindow(windowContext(c), argument.toInt(), c.mainWindow);
    });
    // "otherDict:<type>|<caption>": the list editor of one DicOther dictionary.
    forms.registerAction(QStringLiteral("otherDict:"), [](shell::AppContext& c, const QString& argument) {
        // Without a bar the whole argument serves as both type and caption; "Color|Colors" gives
        // the type "Color" and the caption "Colors".
        const qsizetype bar = argument.indexOf(u'|');
        const QString type = bar < 0 ? argument : argument.left(bar);
        const QString caption = bar < 0 ? argument : argument.mid(bar + 1);
        masters::OtherDialog dialog(windowContext(c), type, caption, c.mainWindow);
        dialog.exec();
    });
    // "typeDict:<group>": the type tree editor of one DicType group.
    forms.registerAction(QStringLiteral("typeDict:"), [](shell::AppContext& c, const QString& argument) {
        // The group is the whole argument after "typeDict:".
        masters::TypeDialog dialog(windowContext(c), argument, false, c.mainWindow);
        dialog.exec();
    });
    forms.registerTab(QStringLiteral("TfrmPrivateCar"), [](shell::AppContext& c, QWidget* parent) {
        return new forms::RegisterForm(registers::privateCarRegister(), formServices(c, host.get()), parent);
    });
    forms.registerTab(QStringLiteral("TfrmCheck"), [](shell::AppContext& c, QWidget* parent) {
        return new forms::RegisterForm(registers::chequeRegister(), formServices(c, host.get()), parent);
    });
    forms.registerTab(QStringLiteral("TfrmPayAndRec"), [](shell::AppContext& c, QWidget* parent) {
        return new forms::RegisterForm(registers::payAndRecRegister(), formServices(c, host.get()), parent);
    });
    forms.registerTab(QStringLiteral("TfrmWriteOffsBill"), [](shell::AppContext& c, QWidget* parent) {
        return new forms::RegisterForm(registers::writeOffsBillRegister(), formServices(c, host.get()), parent);
    });
    forms.registerTab(QStringLiteral("TfrmSignInvoice"), [](shell::AppContext& c, QWidget* parent) {
        return new forms::RegisterForm(registers::signInvoiceRegister(), formServices(c, host.get()), parent);
    });
    // The office registers; the sample search is opened from the main window on its own.
    for (const forms::RegisterDescriptor* d : office::officeRegisters())
        forms.registerTab(d->formName, [d](shell::AppContext& c, QWidget* parent) {
            return new forms::RegisterForm(*d, formServices(c, host.get()), parent);
        });
    forms.registerTab(office::sampleRegister().searchFormName, [](shell::AppContext& c, QWidget* parent) {
        return new forms::SearchForm(office::sampleRegister(), formServices(c, host.get()), parent);
    });
    // The quote editor, its locate dialog, and the quote search whose View opens the editor on
    // one quote (an editor page it opens closes with it).
    auto quoteEditor = [](shell::AppContext& c, QWidget* parent) -> QWidget* {
        const forms::FormServices services = formServices(c, host.get());
        auto* editor = new quotes::DocumentEditor(quotes::DocumentKind::quote(), services, parent);
        // The locate dialog moves the editor to the chosen code through its controller.
        editor->setLocateHandler([services](quotes::DocumentEditor* e) {
            quotes::DocumentLocateDialog dialog(
                quotes::quoteSearchIds(), services, [e](const QString& code) { e->controller().locate(code); }, e);
            dialog.exec();
        });
        return editor;
    };
    forms.registerTab(QStringLiteral("TfrmQuote"), quoteEditor);
    // Prints of the cost build-up carry how each amount came about, wherever they are printed.
    quotes::buildup::registerBuildUpPrinting();
    forms.registerTab(QStringLiteral("TfrmSeachQuote"), [quoteEditor](shell::AppContext& c, QWidget* parent) -> QWidget* {
        auto* search = new quotes::DocumentSearchForm(quotes::quoteSearchIds(), formServices(c, host.get()), {}, parent);
        // The handler holds `c` and the search form; the editor page opens owned by the search,
        // shows only the chosen quote, and is skipped when the page could not be opened.
        search->setViewHandler([&c, search, quoteEditor](const QString& code) {
            const quotes::DocumentKind kind = quotes::DocumentKind::quote();
            auto* editor = qobject_cast<quotes::DocumentEditor*>(host->openPage(
                kind.pageCaption, kind.pageName, [&c, quoteEditor](QWidget* p) { return quoteEditor(c, p); }, search));
            if (editor)
                editor->showOnly(code);
        });
        return search;
    });
    forms.registerTab(QStringLiteral("TfrmClient"), [](shell::AppContext& c, QWidget* parent) -> QWidget* {
        return masters::createClientList(formServices(c, host.get()), parent);
    });
    forms.registerTab(QStringLiteral("TfrmSupplier"), [](shell::AppContext& c, QWidget* parent) -> QWidget* {
        return masters::createSupplierList(formServices(c, host.get()), parent);
    });
    forms.registerTab(QStringLiteral("TfrmGoods"), [](shell::AppContext& c, QWidget* parent) -> QWidget* {
        return masters::createGoodsList(formServices(c, host.get()), parent);
    });
    // The company record, the bank accounts and the postal areas (modal).
    forms.registerAction(QStringLiteral("TfrmCompany"), [](shell::AppContext& c, const QString&) {
        masters::CompanyDialog dialog(windowContext(c), c.data.company(), c.mainWindow);
        dialog.exec();
    });
    for (const masters::SmallDictDescription* d : {&masters::bankAccountDict(), &masters::postalAreaDict()}) {
        forms.registerAction(d->formName, [d](shell::AppContext& c, const QString&) {
            masters::SmallDictDialog dialog(
                *d, windowContext(c), [](const QString& type, const QString& caption) { host->showOtherDict(type, caption); },
                c.mainWindow);
            dialog.exec();
        });
    }
    // The contract editor: the quote editor under the contract's kind, hosting the payment and
    // warning sheets; its locate dialog, and the contract search whose View opens it.
    auto contractEditor = [](shell::AppContext& c, QWidget* parent) -> QWidget* {
        const forms::FormServices services = formServices(c, host.get());
        auto* editor
            = new quotes::DocumentEditor(quotes::DocumentKind::contract(), services, parent, contracts::contractSheets(services));
        editor->setLocateHandler([services](quotes::DocumentEditor* e) {
            quotes::DocumentLocateDialog dialog(
                quotes::contractSearchIds(), services, [e](const QString& code) { e->controller().locate(code); }, e);
            dialog.exec();
        });
        return editor;
    };
    forms.registerTab(QStringLiteral("TfrmPact"), contractEditor);
    forms.registerTab(QStringLiteral("TfrmSeachPact"), [contractEditor](shell::AppContext& c, QWidget* parent) -> QWidget* {
        auto* search = new quotes::DocumentSearchForm(quotes::contractSearchIds(), formServices(c, host.get()), {}, parent);
        search->setViewHandler([&c, search, contractEditor](const QString& code) {
            const quotes::DocumentKind kind = quotes::DocumentKind::contract();
            auto* editor = qobject_cast<quotes::DocumentEditor*>(host->openPage(
                kind.pageCaption, kind.pageName, [&c, contractEditor](QWidget* p) { return contractEditor(c, p); }, search));
            if (editor)
                editor->showOnly(code);
        });
        return search;
    });
    // "合同预警" (modal, no right of its own); its jump shows the warning's contract in the editor.
    forms.registerAction(QStringLiteral("TfrmPactWarning"), [contractEditor](shell::AppContext& c, const QString&) {
        contracts::WarningWindow window(
            formServices(c, host.get()),
            [&c, contractEditor](const QString& code) {
                const quotes::DocumentKind kind = quotes::DocumentKind::contract();
                auto* editor = qobject_cast<quotes::DocumentEditor*>(host->openPage(
                    kind.pageCaption, kind.pageName, [&c, contractEditor](QWidget* p) { return contractEditor(c, p); }, nullptr));
                if (editor)
                    editor->showOnly(code);
            },
            c.mainWindow);
        window.exec();
        // Runs after the window closes, so the status-bar count reflects warnings handled in it.
        DueWarningsLine::update(c);
    });
    // Placed after the "TfrmPactWarning" action is registered, whose lookup the line's click
    // performs.
    qApp->installEventFilter(new DueWarningsLine(shell)); // goes with the shell
    // The report designer on template files, and the template manager "报表配置" on the print
    // menus; both prepare templates against what the forms' print menus read from the account set.
    forms.registerAction(QStringLiteral("TfrmRPDesigner"), [](shell::AppContext& c, const QString&) {
        reports::DesignerWindow window(c.messages, c.mainWindow);
        window.setAboutHandler([&c, &window] { shell::AboutBox(c, &window).exec(); });
        // The designer gets both the print menus and the account set's print data for the current
        // operator, so templates are prepared against what the forms will print.
        window.setPrintData(reports::readPrintMenus(c.db()), reports::accountSetPrintData(c.db(), c.session.CurOperatorName));
        window.setWindowState(Qt::WindowMaximized);
        window.exec();
    });
    forms.registerTab(QStringLiteral("TfrmFr3Mng"), [](shell::AppContext& c, QWidget* parent) -> QWidget* {
        auto* window = new reports::TemplateManagerWindow(c.db(), c.messages, parent);
        window->setPrintData(reports::accountSetPrintData(c.db(), c.session.CurOperatorName));
        window->setAboutHandler([&c, window] { shell::AboutBox(c, window).exec(); });
        if (auto* main = qobject_cast<shell::MainWindow*>(c.mainWindow))
            QObject::connect(
                window, &reports::TemplateManagerWindow::closeRequested, main, [main, window] { main->closeForm(window); });
        return window;
    });
}

} // namespace lumeno::wiring
