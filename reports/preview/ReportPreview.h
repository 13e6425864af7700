#pragma once
// The preview of a prepared report: pages on screen with zoom and page navigation, printing
// through the print dialog, and export to PDF and to one PNG image per page.

#include "reports/engine/PreparedReport.h"

#include <QDialog>
#include <QWidget>

class QComboBox;
class QLabel;
class QPrinter;
class QScrollArea;
class QSpinBox;
class QToolBar;
class QAction;

namespace lumeno {
class Messages;
}

namespace lumeno::reports {

class PageCanvas;

class ReportPreview : public QWidget {
    Q_OBJECT
public:
    ReportPreview(PreparedReport report, Messages& messages, QWidget* parent = nullptr);
    ~ReportPreview() override;

    const PreparedReport& report() const { return m_report; }
    int pageCount() const { return m_report.pageCount(); }
    int currentPage() const { return m_page; } // 0-based
    void setCurrentPage(int page);
    double zoom() const { return m_zoom; } // 1.0: the paper's own size on screen
    void setZoom(double zoom);
    void fitWidth();
    void fitPage();

    // Asks for a file through the message service and writes it; false when cancelled or when
    // writing failed (the failure has been shown).
    bool exportPdf();
    bool exportPng();
    // Writes without asking; failures are shown through the message service.
    bool exportPdfTo(const QString& path);
    bool exportPngTo(const QString& path, double dpi = 150);
    // The files exportPngTo writes for a chosen name: the name itself for one page, else the
    // name with _1, _2, ... before its suffix.
    static QStringList pngFileNames(const QString& path, int pages);

    // Shows the print dialog and prints the pages chosen there.
    void print();
    // Prints pages from..to (1-based, inclusive) on a configured printer.
    bool printTo(QPrinter& printer, int fromPage = 1, int toPage = 0);

    QAction* printAction() const { return m_print; }
    QLabel* warningsLabel() const { return m_warnings; } // hidden when the report has none
    QAction* pdfAction() const { return m_pdf; }
    QAction* pngAction() const { return m_png; }

Q_SIGNALS:
    void currentPageChanged(int page);
    void closeRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void updateState();
    void zoomChosen(int index);
    void applyZoom(double zoom);
    void showZoomChoice(double choice);

    PreparedReport m_report;
    Messages& m_messages;
    int m_page = 0;
    double m_zoom = 1.0;
    bool m_shown = false;
    QToolBar* m_toolBar = nullptr;
    QScrollArea* m_scroll = nullptr;
    PageCanvas* m_canvas = nullptr;
    QSpinBox* m_pageBox = nullptr;
    QLabel* m_pageTotal = nullptr;
    QLabel* m_warnings = nullptr;
    QComboBox* m_zoomBox = nullptr;
    QAction* m_first = nullptr;
    QAction* m_prior = nullptr;
    QAction* m_next = nullptr;
    QAction* m_last = nullptr;
    QAction* m_print = nullptr;
    QAction* m_pdf = nullptr;
    QAction* m_png = nullptr;
    QAction* m_close = nullptr;
};

// A window around the preview, as the print menus show it.
class PreviewWindow : public QDialog {
    Q_OBJECT
public:
    PreviewWindow(PreparedReport report, Messages& messages, QWidget* parent = nullptr);
    ReportPreview* preview() const { return m_preview; }

private:
    ReportPreview* m_preview;
};

} // namespace lumeno::reports
