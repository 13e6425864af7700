/*
 * Shows a prepared report page by page and lets the user print it or export it to PDF or PNG. The
 * constructor builds a toolbar (print, exports, page navigation, a zoom list, close), a warnings
 * strip and a scroll area around a PageCanvas that paints the current page. The view's state is
 * m_page and m_zoom: setCurrentPage and applyZoom change them, and both end in updateState, which
 * syncs the page box and the enabled actions and resizes and repaints the canvas. Printing and
 * exports paint the same pages at the device's own resolution and report failures through the
 * message service. PreviewWindow puts the preview in a dialog that closes on closeRequested.
 */
#include "reports/preview/ReportPreview.h"

#include "kernel/session/Messages.h"
#include "kernel/ui/Accelerators.h"
#include "reports/engine/ReportError.h"
#include "reports/engine/ReportPainter.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

namespace lumeno::reports {

namespace {

constexpr int kMargin = 16; // px of grey around the paper
// The constructor selects index 2, the 1.0 entry; the two fit entries added after these carry -1
// and -2 as markers instead of a factor.
const double kZooms[] = {0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};

QString suggestedName(const PreparedReport& report, const QString& suffix)
{
    // A fixed default name stands in for an empty title, so the save dialog never suggests a bare
    // suffix.
    return (report.title.isEmpty() ? QStringLiteral("报表") : report.title) + u'.' + suffix;
}

} // namespace

// The current page on a grey desk, at the preview's zoom.
class PageCanvas : public QWidget {
public:
    explicit PageCanvas(ReportPreview* preview) : QWidget(preview), m_preview(preview)
    {
        setAutoFillBackground(false);
        // paintEvent fills the whole widget itself, so Qt need not erase it first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // At 96 logical dpi and zoom 1.0 this is 3.78 px per mm, so an A4 width of 210 mm comes to 794
    // px.
    double pxPerMm() const { return m_preview->zoom() * logicalDpiX() / 25.4; }

    // Returns an empty size when there are no pages; otherwise it relies on the preview keeping
    // currentPage within range.
    QSize pageSizePx() const
    {
        const PreparedReport& r = m_preview->report();
        if (r.pages.isEmpty())
            return {};
        const QSizeF mm = r.pages.at(m_preview->currentPage()).size;
        return QSize(qRound(mm.width() * pxPerMm()), qRound(mm.height() * pxPerMm()));
    }

    // An A4 page at 794 x 1123 px gives a hint of 826 x 1155.
    QSize sizeHint() const override { return pageSizePx() + QSize(2 * kMargin, 2 * kMargin); }

    void refresh()
    {
        // The scroll area does not resize its widget, so the canvas takes the paper's size here
        // and the scroll bars follow page and zoom changes.
        resize(sizeHint());
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x80, 0x80, 0x80));
        const PreparedReport& r = m_preview->report();
        if (r.pages.isEmpty())
            return;
        const QSize paper = pageSizePx();
        // Centred when the canvas is wider than the paper, otherwise kept at the margin: width
        // 1000 with paper 794 puts it at x 103.
        const QRect paperRect(QPoint(qMax(kMargin, (width() - paper.width()) / 2), kMargin), paper);
        // The shadow goes down before the paper so that only a 3 px edge of it shows.
        p.fillRect(paperRect.translated(3, 3), QColor(0x40, 0x40, 0x40));
        p.fillRect(paperRect, Qt::white);
        // paintPage draws in page coordinates from (0,0); the clip keeps anything overflowing off
        // the grey desk.
        p.translate(paperRect.topLeft());
        p.setClipRect(QRect(QPoint(0, 0), paper));
        paintPage(p, r.pages.at(m_preview->currentPage()), pxPerMm());
    }

private:
    ReportPreview* m_preview;
};

ReportPreview::ReportPreview(PreparedReport report, Messages& messages, QWidget* parent)
    : QWidget(parent)
    , m_report(std::move(report))
    , m_messages(messages)
{
    m_toolBar = new QToolBar(this);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_print = m_toolBar->addAction(QStringLiteral("打印 &P"), this, &ReportPreview::print);
    m_pdf = m_toolBar->addAction(QStringLiteral("导出 PDF"), this, &ReportPreview::exportPdf);
    m_png = m_toolBar->addAction(QStringLiteral("导出图片"), this, &ReportPreview::exportPng);
    m_toolBar->addSeparator();
    m_first = m_toolBar->addAction(QStringLiteral("首页"), this, [this] { setCurrentPage(0); });
    m_prior = m_toolBar->addAction(QStringLiteral("上一页"), this, [this] { setCurrentPage(m_page - 1); });
    m_pageBox = new QSpinBox(this);
    m_pageBox->setMinimum(1);
    m_pageBox->setAccessibleName(QStringLiteral("当前页"));
    m_toolBar->addWidget(m_pageBox);
    m_pageTotal = new QLabel(this);
    m_toolBar->addWidget(m_pageTotal);
    m_next = m_toolBar->addAction(QStringLiteral("下一页"), this, [this] { setCurrentPage(m_page + 1); });
    m_last = m_toolBar->addAction(QStringLiteral("末页"), this, [this] { setCurrentPage(pageCount() - 1); });
    m_toolBar->addSeparator();
    m_zoomBox = new QComboBox(this);
    for (double z : kZooms)
        m_zoomBox->addItem(QStringLiteral("%1%").arg(qRound(z * 100)), z);
    m_zoomBox->addItem(QStringLiteral("页宽"), -1.0);
    m_zoomBox->addItem(QStringLiteral("整页"), -2.0);
    m_zoomBox->setCurrentIndex(2);
    m_toolBar->addWidget(m_zoomBox);
    m_toolBar->addSeparator();
    // The action only emits closeRequested; whoever holds the preview decides what closing means.
    m_close = m_toolBar->addAction(QStringLiteral("关闭 &C"), this, &ReportPreview::closeRequested);

    m_scroll = new QScrollArea(this);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_canvas = new PageCanvas(this);
    m_scroll->setWidget(m_canvas);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    lumeno::ui::installAccelerators(this, m_toolBar);
    // What the preparation had to cut or could not compute is said above the pages, so that a
    // clipped clause or a blank figure is not printed unnoticed.
    m_warnings = new QLabel(this);
    m_warnings->setObjectName(QStringLiteral("lblWarnings"));
    m_warnings->setWordWrap(true);
    m_warnings->setStyleSheet(QStringLiteral("QLabel { background: #FFF4CE; color: #5C4400; padding: 4px 8px; }"));
    if (!m_report.warnings.isEmpty()) {
        // At most three warnings are written inline, with all of them in the tooltip: five
        // warnings show the count 5, the first three and an ellipsis.
        const qsizetype shown = std::min<qsizetype>(3, m_report.warnings.size());
        QString text = QStringLiteral("报表准备时有 %1 处提示：").arg(m_report.warnings.size())
            + m_report.warnings.mid(0, shown).join(QStringLiteral("；"));
        if (m_report.warnings.size() > shown)
            text += QStringLiteral("……");
        m_warnings->setText(text);
        m_warnings->setToolTip(m_report.warnings.join(u'\n'));
    }
    m_warnings->setVisible(!m_report.warnings.isEmpty());
    layout->addWidget(m_warnings);
    layout->addWidget(m_scroll, 1);

    // The spin box counts from 1, the page index from 0.
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int v) { setCurrentPage(v - 1); });
    connect(m_zoomBox, &QComboBox::activated, this, &ReportPreview::zoomChosen);
    setFocusPolicy(Qt::StrongFocus);
    updateState();
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::setCurrentPage(int page)
{
    // With no pages the upper bound is qMax(0, -1) = 0, so the page stays 0; with 5 pages, 7
    // becomes 4.
    const int bounded = qBound(0, page, qMax(0, pageCount() - 1));
    if (bounded != m_page) {
        m_page = bounded;
        // Only a real change scrolls back to the top and emits, but updateState runs either way.
        m_scroll->verticalScrollBar()->setValue(0);
        Q_EMIT currentPageChanged(m_page);
    }
    updateState();
}

void ReportPreview::setZoom(double zoom)
{
    // A factor that is not in the list, such as 1.5625 after two Ctrl+plus steps from 1.0, leaves
    // the list with no selection.
    showZoomChoice(zoom);
    applyZoom(zoom);
}

void ReportPreview::applyZoom(double zoom)
{
    m_zoom = qBound(0.1, zoom, 8.0);
    updateState();
}

// The zoom list shows the chosen percentage or fit, and nothing for another zoom.
void ReportPreview::showZoomChoice(double choice)
{
    // Keeps the box's own signals quiet while the selection is set from code.
    const QSignalBlocker block(m_zoomBox);
    int index = -1;
    for (int i = 0; i < m_zoomBox->count(); ++i) {
        // Only the fit entries hold -1 and -2, so a zoom factor never matches them.
        if (qFuzzyCompare(m_zoomBox->itemData(i).toDouble(), choice))
            index = i;
    }
    m_zoomBox->setCurrentIndex(index);
}

void ReportPreview::zoomChosen(int index)
{
    const double z = m_zoomBox->itemData(index).toDouble();
    // The markers were stored as exact values, so exact comparison finds them.
    if (z == -1.0)
        fitWidth();
    else if (z == -2.0)
        fitPage();
    else
        setZoom(z);
}

void ReportPreview::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // m_shown limits the automatic fit to the first showing, so a later show keeps the zoom the
    // user picked.
    if (m_shown || m_report.pages.isEmpty())
        return;
    m_shown = true;
    // A page wider than the window at its own size (a landscape list) opens at the page width,
    // so that no line needs scrolling sideways; the zoom the user picks afterwards stays.
    const double px = m_report.pages.at(m_page).size.width() * m_canvas->logicalDpiX() / 25.4 * m_zoom;
    // Landscape A4 is 297 mm, 1123 px at 96 dpi and zoom 1.0; a viewport 900 px wide leaves 868
    // px, so the preview opens fitted to the width.
    if (px > m_scroll->viewport()->width() - 2 * kMargin)
        fitWidth();
}

void ReportPreview::fitWidth()
{
    if (m_report.pages.isEmpty())
        return;
    const double mm = m_report.pages.at(m_page).size.width();
    const double available = m_scroll->viewport()->width() - 2 * kMargin;
    // The list shows the fit entry instead of a percentage; applyZoom leaves the selection alone.
    showZoomChoice(-1.0);
    // The zoom is the available width over the page's width at zoom 1.0: 868 / 1122.5 gives about
    // 0.77.
    applyZoom(available / (mm * m_canvas->logicalDpiX() / 25.4));
}

void ReportPreview::fitPage()
{
    if (m_report.pages.isEmpty())
        return;
    const QSizeF mm = m_report.pages.at(m_page).size;
    const double perMm = m_canvas->logicalDpiX() / 25.4;
    const double w = (m_scroll->viewport()->width() - 2 * kMargin) / (mm.width() * perMm);
    const double h = (m_scroll->viewport()->height() - 2 * kMargin) / (mm.height() * perMm);
    showZoomChoice(-2.0);
    // The smaller ratio makes both the width and the height fit.
    applyZoom(qMin(w, h));
}

void ReportPreview::updateState()
{
    const int n = pageCount();
    {
        // Without the blocker, setValue would call setCurrentPage again through valueChanged; the
        // maximum stays at least 1 because the minimum is 1.
        const QSignalBlocker block(m_pageBox);
        m_pageBox->setMaximum(qMax(1, n));
        m_pageBox->setValue(m_page + 1);
    }
    m_pageTotal->setText(QStringLiteral(" / %1 页 ").arg(n));
    m_first->setEnabled(m_page > 0);
    m_prior->setEnabled(m_page > 0);
    m_next->setEnabled(m_page + 1 < n);
    m_last->setEnabled(m_page + 1 < n);
    m_print->setEnabled(n > 0);
    m_pdf->setEnabled(n > 0);
    m_png->setEnabled(n > 0);
    // The canvas is resized on every update because pages of one report may differ in size.
    m_canvas->refresh();
}

void ReportPreview::keyPressEvent(QKeyEvent* event)
{
    // Page Up and Page Down always turn pages; Home, End, plus, equals and minus act only with
    // Ctrl, and everything else goes to the base class.
    switch (event->key()) {
    case Qt::Key_PageDown:
        setCurrentPage(m_page + 1);
        return;
    case Qt::Key_PageUp:
        setCurrentPage(m_page - 1);
        return;
    case Qt::Key_Home:
        if (event->modifiers() & Qt::ControlModifier) {
            setCurrentPage(0);
            return;
        }
        break;
    case Qt::Key_End:
        if (event->modifiers() & Qt::ControlModifier) {
            setCurrentPage(pageCount() - 1);
            return;
        }
        break;
    case Qt::Key_Plus:
    // Equals counts as plus, so Ctrl with that key zooms in without Shift.
    case Qt::Key_Equal:
        if (event->modifiers() & Qt::ControlModifier) {
            // Each step multiplies or divides by 1.25 and is clamped by applyZoom to 0.1 to 8.
            setZoom(m_zoom * 1.25);
            return;
        }
        break;
    case Qt::Key_Minus:
        if (event->modifiers() & Qt::ControlModifier) {
            setZoom(m_zoom / 1.25);
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

QStringList ReportPreview::pngFileNames(const QString& path, int pages)
{
    // Three pages for "out/r.png" give out/r_1.png, out/r_2.png and out/r_3.png; a name without a
    // suffix gets png.
    if (pages <= 1)
        return {path};
    const QFileInfo info(path);
    const QString suffix = info.suffix().isEmpty() ? QStringLiteral("png") : info.suffix();
    const QString base = info.path() + u'/' + info.completeBaseName();
    QStringList names;
    for (int i = 1; i <= pages; ++i)
        names << QStringLiteral("%1_%2.%3").arg(base).arg(i).arg(suffix);
    return names;
}

bool ReportPreview::exportPdf()
{
    const QString path = m_messages.chooseSaveFile(
        QStringLiteral("导出 PDF"), suggestedName(m_report, QStringLiteral("pdf")), QStringLiteral("PDF 文件 (*.pdf)"));
    // An empty path means the dialog was cancelled, and nothing is written.
    return !path.isEmpty() && exportPdfTo(path);
}

bool ReportPreview::exportPng()
{
    const QString path = m_messages.chooseSaveFile(
        QStringLiteral("导出图片"), suggestedName(m_report, QStringLiteral("png")), QStringLiteral("PNG 图片 (*.png)"));
    return !path.isEmpty() && exportPngTo(path);
}

bool ReportPreview::exportPdfTo(const QString& path)
{
    try {
        writePdf(m_report, path);
        return true;
    } catch (const ReportError& e) {
        m_messages.error(e.message());
        return false;
    }
}

bool ReportPreview::exportPngTo(const QString& path, double dpi)
{
    const QStringList names = pngFileNames(path, pageCount());
    for (int i = 0; i < names.size(); ++i) {
        // Stops at the first file that cannot be saved; the files already written stay.
        if (!renderPage(m_report.pages.at(i), dpi).save(names.at(i), "PNG")) {
            m_messages.error(QStringLiteral("无法写入图片文件 %1").arg(names.at(i)));
            return false;
        }
    }
    return true;
}

void ReportPreview::print()
{
    if (pageCount() == 0)
        return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("打印"));
    // Limits the range the dialog accepts to the report's pages.
    dialog.setMinMax(1, pageCount());
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    int from = 1;
    int to = pageCount();
    // All pages is the default; the current page is turned into a 1-based number.
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        from = to = m_page + 1;
    }
    printTo(printer, from, to);
}

bool ReportPreview::printTo(QPrinter& printer, int fromPage, int toPage)
{
    const int n = pageCount();
    // The default toPage of 0, or any number past the last page, means the last page.
    if (toPage <= 0 || toPage > n)
        toPage = n;
    fromPage = qMax(1, fromPage);
    if (fromPage > toPage)
        return false;
    // Full-page mode puts the paint origin at the paper's corner, matching the zero margins of the
    // layout.
    printer.setFullPage(true);
    auto layoutOf = [](const PreparedPage& page) {
        // QPageSize takes the portrait dimensions and the orientation separately, so a stored
        // landscape size of 297 x 210 becomes 210 x 297.
        const QSizeF portrait = page.landscape ? page.size.transposed() : page.size;
        return QPageLayout(QPageSize(portrait, QPageSize::Millimeter),
            page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
    };
    // The first page's layout is set before begin, since begin opens that page; each later page
    // gets its own layout before newPage.
    printer.setPageLayout(layoutOf(m_report.pages.at(fromPage - 1)));
    // A document name the caller already set is kept.
    if (printer.docName().isEmpty())
        printer.setDocName(m_report.title);
    QPainter painter;
    if (!painter.begin(&printer)) {
        m_messages.error(QStringLiteral("无法开始打印"));
        return false;
    }
    // A 1200 dpi printer gives 47.24 px per mm.
    const double pxPerMm = printer.resolution() / 25.4;
    for (int i = fromPage - 1; i < toPage; ++i) {
        if (i > fromPage - 1) {
            printer.setPageLayout(layoutOf(m_report.pages.at(i)));
            printer.newPage();
        }
        paintPage(painter, m_report.pages.at(i), pxPerMm);
    }
    painter.end();
    return true;
}

PreviewWindow::PreviewWindow(PreparedReport report, Messages& messages, QWidget* parent) : QDialog(parent)
{
    const QString title = report.title.isEmpty() ? QStringLiteral("报表预览") : report.title + QStringLiteral(" - 预览");
    setWindowTitle(title);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    m_preview = new ReportPreview(std::move(report), messages, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_preview);
    // Closing from the toolbar accepts the dialog.
    connect(m_preview, &ReportPreview::closeRequested, this, &QDialog::accept);
    resize(900, 1000);
}

} // namespace lumeno::reports
