// The help window over the shipped help document: its contents hold every heading of every
// page, nested as the document nests them, and each entry shows its heading at the top.

#include "shell/HelpWindow.h"
#include "shell/model/HelpTopics.h"

#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTreeWidget>

using namespace lumeno;

namespace {

struct Heading {
    int level = 0;
    QString title;
    QString anchor;
};

// The headings below the title as the document's text has them, read apart from the window.
QList<Heading> headingsOf(const QString& html)
{
    static const QRegularExpression heading(
        QStringLiteral("<h([2-6])[^>]*>(.*?)</h\\1>"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression anchor(QStringLiteral("<a\\s+name=\"([^\"]+)\""));
    QList<Heading> found;
    for (auto it = heading.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        found << Heading{m.captured(1).toInt(), QTextDocumentFragment::fromHtml(m.captured(2)).toPlainText().simplified(),
            anchor.match(m.captured(2)).captured(1)};
    }
    return found;
}

QList<Heading> contentsOf(const QTreeWidget* contents)
{
    QList<Heading> shown;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(contents)); *it; ++it) {
        int depth = 0;
        for (const QTreeWidgetItem* up = (*it)->parent(); up; up = up->parent())
            ++depth;
        shown << Heading{depth, (*it)->text(0), (*it)->data(0, Qt::UserRole).toString()};
    }
    return shown;
}

QTreeWidgetItem* entry(QTreeWidget* contents, const QString& title)
{
    for (QTreeWidgetItemIterator it(contents); *it; ++it)
        if ((*it)->text(0) == title)
            return *it;
    return nullptr;
}

} // namespace

class TestHelp : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every heading of every page is in the contents, in its order and under the heading it
    // belongs to, with its anchor (each heading has one, so F1 and the browser can reach it).
    void everyHeadingIsInTheContents()
    {
        const QString html = shell::shippedHelpDocument();
        const QList<Heading> headings = headingsOf(html);
        QVERIFY(headings.size() > 60);
        shell::HelpWindow window(html, {});
        const QList<Heading> shown = contentsOf(window.contents());
        QStringList missing;
        for (const Heading& h : headings)
            if (!entry(window.contents(), h.title))
                missing << h.title;
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral("、"))));
        QCOMPARE(shown.size(), headings.size());
        // nested as the levels say: a heading goes under the nearest one above it of a lower level
        QList<int> levels;
        for (int i = 0; i < headings.size(); ++i) {
            while (!levels.isEmpty() && levels.last() >= headings[i].level)
                levels.removeLast();
            QCOMPARE(shown[i].title, headings[i].title);
            QCOMPARE(shown[i].level, int(levels.size()));
            levels << headings[i].level;
            QVERIFY2(!headings[i].anchor.isEmpty(), qPrintable(headings[i].title + QStringLiteral(" has no anchor")));
            QCOMPARE(shown[i].anchor, headings[i].anchor);
        }
        // the office registers' own pages, under the page that covers them all
        QTreeWidgetItem* office = entry(window.contents(), QStringLiteral("人事行政与采购登记"));
        QVERIFY(office);
        for (const char* title : {"货物寄送", "请假登记与出差申请", "联络函件", "物料申购", "样品管理"}) {
            QTreeWidgetItem* item = entry(window.contents(), QString::fromUtf8(title));
            QVERIFY2(item && item->parent() == office, title);
        }
    }

    // A click on an entry shows its heading at the top of the page and makes it the topic.
    void anEntryShowsItsHeading_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("anchor");
        QTest::newRow("a chapter") << "数据维护"
                                   << "maintenance";
        QTest::newRow("dispatch") << "货物寄送"
                                  << "dispatch";
        QTest::newRow("leave and travel") << "请假登记与出差申请"
                                          << "leave";
        QTest::newRow("letters") << "联络函件"
                                 << "letters";
        QTest::newRow("purchase") << "物料申购"
                                  << "purchase";
        QTest::newRow("samples") << "样品管理"
                                 << "samples";
        QTest::newRow("a page's own part") << "查询单据"
                                           << "write-offs-search";
    }
    void anEntryShowsItsHeading()
    {
        QFETCH(QString, title);
        QFETCH(QString, anchor);
        shell::HelpWindow window(shell::shippedHelpDocument(), {});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTreeWidgetItem* item = nullptr;
        for (QTreeWidgetItemIterator it(window.contents()); *it && !item; ++it)
            if ((*it)->text(0).endsWith(title))
                item = *it;
        QVERIFY(item);
        window.contents()->scrollToItem(item);
        QTest::mouseClick(window.contents()->viewport(), Qt::LeftButton, {}, window.contents()->visualItemRect(item).center());
        QCOMPARE(window.currentTopic(), anchor);
        QCOMPARE(window.contents()->currentItem(), item);
        // the heading is the first line in view
        const QTextBlock top = window.browser()->cursorForPosition(QPoint(4, 4)).block();
        QVERIFY2(top.text().simplified().endsWith(title), qPrintable(top.text()));
    }
};

QTEST_MAIN(TestHelp)
#include "tst_help.moc"
