// The preview: page navigation and zoom, export to PDF and to a PNG per page through the
// file chooser, failures shown as messages, and printing a page range without a print system.

#include "reports/engine/ReportEngine.h"
#include "reports/preview/ReportPreview.h"
#include "tests/support/ScriptedMessages.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace lumeno::reports;
using lumeno::MessageIcon;
using lumeno::test::ScriptedMessages;

namespace {

// Three pages, one row each, with the page number in Chinese text.
PreparedReport threePages()
{
    // The single master-data band is bound to dataset d and starts a new page for each row, so the
    // three rows give three pages; the text joins the page field with the row's Name, which is
    // what the PDF checks read back, e.g. page 2 gives 第2页：乙.
    ReportTemplate t;
    t.name = QStringLiteral("预览测试");
    Band rows = Band::defaults(BandType::MasterData);
    rows.name = QStringLiteral("Rows");
    rows.dataset = QStringLiteral("d");
    rows.startNewPage = true;
    ReportObject o = ReportObject::defaults(ObjectKind::Text);
    o.name = QStringLiteral("Text");
    o.rect = QRectF(0, 0, 150, 8);
    o.text = QStringLiteral("第[Page#]页：[d.\"Name\"]");
    rows.objects << o;
    t.bands << rows;
    ReportEngine engine;
    engine.setTemplate(t);
    // The dataset has to be bound under the same name, d, that the band's dataset and the text
    // expression use.
    engine.bindDataset(QStringLiteral("d"),
        std::make_shared<MemoryDataset>(QStringList{QStringLiteral("Name")},
            QList<QVariantList>{{QStringLiteral("甲")}, {QStringLiteral("乙")}, {QStringLiteral("丙")}}));
    return engine.prepare();
}

// Runs pdftotext on a single 1-based page (-f and -l both set to it), writing to standard output
// ("-"), and returns whatever arrived within 60 seconds; a page past the end or a tool that fails
// to start yields empty text.
QString pdfText(const QString& path, int page)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
        {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page), path, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// Each slot builds its own preview from a fresh threePages() report and a ScriptedMessages, whose
// shown() list proves whether a step produced a message.
class TestPreview : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // What the preparation cut or could not compute is shown above the pages; nothing when
    // there is none.
    void warningsAreShown()
    {
        // The unchanged report has no warnings, so the label stays hidden.
        PreparedReport clean = threePages();
        ScriptedMessages none;
        ReportPreview quiet(clean, none);
        QVERIFY(quiet.warningsLabel()->isHidden());
        PreparedReport report = threePages();
        // With four warnings, the label text starts with the count and the first warning, while
        // the last one, 四, need only appear in the tooltip.
        report.warnings << QStringLiteral("条款栏超出本页，超出部分已截去") << QStringLiteral("金额无法计算")
                        << QStringLiteral("三") << QStringLiteral("四");
        ScriptedMessages messages;
        ReportPreview preview(report, messages);
        QVERIFY(!preview.warningsLabel()->isHidden());
        QVERIFY(preview.warningsLabel()->text().startsWith(QStringLiteral("报表准备时有 4 处提示：条款栏超出本页")));
        QVERIFY(preview.warningsLabel()->toolTip().contains(QStringLiteral("四")));
    }

    void navigationAndZoom()
    {
        ScriptedMessages messages;
        ReportPreview preview(threePages(), messages);
        preview.resize(800, 900);
        // The spy is created before any navigation and expects three changes: 下一页 (0 to 1), 末页 (1
        // to 2) and PageUp (2 to 1); setCurrentPage(99) is clamped to page 2, which is already
        // current, so it adds no signal.
        QSignalSpy changed(&preview, &ReportPreview::currentPageChanged);
        QCOMPARE(preview.pageCount(), 3);
        QCOMPARE(preview.currentPage(), 0);
        // Finds a child action by its visible text and returns null when no action carries that
        // text.
        auto action = [&preview](const QString& text) {
            for (QAction* a : preview.findChildren<QAction*>())
                if (a->text() == text)
                    return a;
            return static_cast<QAction*>(nullptr);
        };
        QVERIFY(!action(QStringLiteral("上一页"))->isEnabled());
        action(QStringLiteral("下一页"))->trigger();
        QCOMPARE(preview.currentPage(), 1);
        action(QStringLiteral("末页"))->trigger();
        QCOMPARE(preview.currentPage(), 2);
        QVERIFY(!action(QStringLiteral("下一页"))->isEnabled());
        QVERIFY(action(QStringLiteral("首页"))->isEnabled());
        preview.setCurrentPage(99);
        QCOMPARE(preview.currentPage(), 2);
        QTest::keyClick(&preview, Qt::Key_PageUp);
        QCOMPARE(preview.currentPage(), 1);
        QCOMPARE(changed.count(), 3);

        // The checks treat 32 pixels of the canvas width as fixed and scale the rest with the
        // zoom: if width1 were 632, zoom 2 would give 32 + 2 × 600 = 1232, within 2 pixels for
        // rounding.
        preview.setZoom(1.0);
        const QWidget* canvas = preview.findChild<QScrollArea*>()->widget();
        const int width1 = canvas->width();
        preview.setZoom(2.0);
        QVERIFY(qAbs(canvas->width() - 32 - 2 * (width1 - 32)) <= 2);
        const QComboBox* zoomBox = preview.findChild<QComboBox*>();
        QCOMPARE(zoomBox->currentText(), QStringLiteral("200%"));
        // Fitting the 800-pixel-wide window gives a zoom below 2.0, and the combo shows its
        // page-width entry instead of a percentage.
        preview.fitWidth();
        QVERIFY(preview.zoom() < 2.0);
        QCOMPARE(zoomBox->currentText(), QStringLiteral("页宽"));
        // A zoom of 0.6 matches no entry in the combo, so it shows no selection.
        preview.setZoom(0.6);
        QCOMPARE(zoomBox->currentIndex(), -1);
        QVERIFY(messages.shown().isEmpty());
    }

    void exportsThroughTheFileChooser()
    {
        QTemporaryDir dir;
        ScriptedMessages messages;
        ReportPreview preview(threePages(), messages);

        // No file answer is scripted yet, so the chooser returns no path.
        QVERIFY(!preview.exportPdf()); // cancelled: nothing written, nothing said
        QVERIFY(messages.shown().isEmpty());

        const QString pdf = dir.filePath(QStringLiteral("预览.pdf"));
        // The scripted answer serves the next chooser, and the toolbar action goes through the
        // same chooser path as exportPdf.
        messages.answerFile(pdf);
        preview.pdfAction()->trigger();
        QVERIFY(QFile::exists(pdf));
        // The file must exist in every case; its text is checked only where pdftotext is
        // installed.
        if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QVERIFY(pdfText(pdf, 2).contains(QStringLiteral("第2页：乙")));

        messages.answerFile(dir.filePath(QStringLiteral("页.png")));
        QVERIFY(preview.exportPng());
        // The chosen PNG name gets _N before the extension, with N counting pages from 1, so the
        // third page is 页_3.png.
        const QStringList names = ReportPreview::pngFileNames(dir.filePath(QStringLiteral("页.png")), 3);
        QCOMPARE(QFileInfo(names[2]).fileName(), QStringLiteral("页_3.png"));
        for (const QString& name : names) {
            const QImage image(name);
            // Each image is an A4 page at 150 dpi: 210 / 25.4 × 150 rounds to 1240 pixels wide and
            // 297 / 25.4 × 150 to 1754 high.
            QCOMPARE(image.size(), QSize(qRound(210 / 25.4 * 150), qRound(297 / 25.4 * 150)));
        }
        // With a single page, the chosen name is kept without a suffix.
        QCOMPARE(ReportPreview::pngFileNames(QStringLiteral("/x/one.png"), 1), QStringList{QStringLiteral("/x/one.png")});

        // A folder that does not exist makes the write fail; each failure adds one error message
        // that names the path, so the PNG failure brings the count to two.
        QVERIFY(!preview.exportPdfTo(dir.filePath(QStringLiteral("missing/folder/x.pdf"))));
        QCOMPARE(messages.shown().size(), 1);
        QCOMPARE(messages.shown()[0].icon, MessageIcon::Error);
        QVERIFY(messages.lastText().contains(QStringLiteral("missing/folder/x.pdf")));
        QVERIFY(!preview.exportPngTo(dir.filePath(QStringLiteral("missing/folder/x.png"))));
        QCOMPARE(messages.shown().size(), 2);
    }

    // A PDF-format QPrinter writes a file directly, so printing needs no print system; the range 2
    // to 3 is given in 1-based page numbers.
    void printsAPageRange()
    {
        QTemporaryDir dir;
        ScriptedMessages messages;
        ReportPreview preview(threePages(), messages);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString out = dir.filePath(QStringLiteral("printed.pdf"));
        printer.setOutputFileName(out);
        QVERIFY(preview.printTo(printer, 2, 3));
        QVERIFY(QFile::exists(out));
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed");
        QVERIFY(pdfText(out, 1).contains(QStringLiteral("第2页：乙")));
        QVERIFY(pdfText(out, 2).contains(QStringLiteral("第3页：丙")));
        // The output has no third page, so exactly the two requested pages were printed.
        QVERIFY(pdfText(out, 3).trimmed().isEmpty());
        // A range whose start is after its end is refused.
        QVERIFY(!preview.printTo(printer, 3, 2));
    }

    void windowClosesFromItsButton()
    {
        ScriptedMessages messages;
        PreviewWindow window(threePages(), messages);
        // The title is the template name followed by " - 预览".
        QCOMPARE(window.windowTitle(), QStringLiteral("预览测试 - 预览"));
        window.show();
        QSignalSpy accepted(&window, &QDialog::accepted);
        // The preview's closeRequested signal accepts the dialog exactly once.
        Q_EMIT window.preview()->closeRequested();
        QCOMPARE(accepted.count(), 1);
    }
};

QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
