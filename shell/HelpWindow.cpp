/*
 * Shows the help HTML in a browser beside a contents tree built from its headings. HelpBrowser
 * decodes inline base64 data: images and returns nothing for http and https, leaving every other
 * resource to QTextBrowser. Each tree item stores its heading's anchor and block position. A click
 * goes through showTopic when there is an anchor, or scrolls to the position otherwise. showTopic
 * records the anchor in m_topic, which the browser button appends as the URL fragment.
 */
#include "shell/HelpWindow.h"

#include "shell/model/HelpTopics.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QImage>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <utility>
#include <vector>

namespace lumeno::shell {

namespace {

// Qt::UserRole holds the anchor; this role holds the block position used when a heading has no
// anchor.
const int kPositionRole = Qt::UserRole + 1; // where a heading starts in the document

} // namespace

QVariant HelpBrowser::loadResource(int type, const QUrl& name)
{
    if (type == QTextDocument::ImageResource && name.scheme() == u"data") {
        // data:image/jpeg;base64,….
        const QString text = name.toString(QUrl::FullyEncoded);
        const qsizetype comma = text.indexOf(u',');
        // Only what follows the first comma is decoded, and only when the header before it ends in
        // ";base64". Any other header, or data that is not an image, gives an empty resource and
        // no picture.
        if (comma > 0 && text.left(comma).endsWith(QLatin1String(";base64"))) {
            QImage image;
            image.loadFromData(QByteArray::fromBase64(text.mid(comma + 1).toLatin1()));
            if (!image.isNull())
                return image;
        }
        return {};
    }
    // nothing is fetched from outside the document
    if (name.scheme() == u"http" || name.scheme() == u"https")
        return {};
    return QTextBrowser::loadResource(type, name);
}

HelpWindow::HelpWindow(const QString& html, const QString& file, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QStringLiteral("系统帮助"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1100, 760);

    m_contents = new QTreeWidget(this);
    m_contents->setObjectName(QStringLiteral("tvHelpContents"));
    m_contents->setHeaderHidden(true);
    m_browser = new HelpBrowser(this);
    m_browser->setObjectName(QStringLiteral("tbHelp"));
    m_browser->setOpenLinks(true);
    m_browser->setOpenExternalLinks(false);
    m_browser->setHtml(html);

    // The contents: every heading below the title, nested by its level, reached by its anchor
    // (what F1 and the browser address) or else by its place in the page.
    std::vector<std::pair<int, QTreeWidgetItem*>> open; // the headings an item may go under
    for (QTextBlock block = m_browser->document()->begin(); block.isValid(); block = block.next()) {
        // headingLevel is 0 for ordinary blocks, so level < 2 skips body text and the level-1
        // title; headings with no text are skipped too.
        const int level = block.blockFormat().headingLevel();
        const QString title = block.text().simplified();
        if (level < 2 || title.isEmpty())
            continue;
        // open is a stack of ancestors: popping every entry at the same or a deeper level leaves
        // the nearest shallower heading as the parent. Example: h2 A, h3 B, h3 C, h2 D. C pops B
        // and goes under A; D pops C and A and becomes top-level.
        while (!open.empty() && open.back().first >= level)
            open.pop_back();
        auto* item = open.empty() ? new QTreeWidgetItem(m_contents) : new QTreeWidgetItem(open.back().second);
        open.emplace_back(level, item);
        QString anchor;
        // The first anchor name found among the block's fragments is used; a heading without one
        // keeps an empty anchor.
        for (auto it = block.begin(); !it.atEnd() && anchor.isEmpty(); ++it)
            if (const QStringList names = it.fragment().charFormat().anchorNames(); !names.isEmpty())
                anchor = names.first();
        item->setText(0, title);
        item->setData(0, Qt::UserRole, anchor);
        item->setData(0, kPositionRole, block.position());
    }
    m_contents->expandAll();
    connect(m_contents, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        const QString anchor = item->data(0, Qt::UserRole).toString();
        if (!anchor.isEmpty()) {
            showTopic(anchor);
            return;
        }
        // With no anchor, m_topic is cleared so that "在浏览器中打开" opens the file at its start. The
        // view scrolls to the top of the heading block's layout rectangle.
        m_topic.clear();
        const QTextBlock heading = m_browser->document()->findBlock(item->data(0, kPositionRole).toInt());
        m_browser->verticalScrollBar()->setValue(int(m_browser->document()->documentLayout()->blockBoundingRect(heading).top()));
    });

    auto* splitter = new QSplitter(this);
    splitter->addWidget(m_contents);
    splitter->addWidget(m_browser);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({240, 860});

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* external = buttons->addButton(QStringLiteral("在浏览器中打开"), QDialogButtonBox::ActionRole);
    external->setObjectName(QStringLiteral("btnOpenInBrowser"));
    // With no file path the button stays disabled, so the lambda never opens an empty local file.
    external->setEnabled(!file.isEmpty());
    connect(external, &QPushButton::clicked, this, [this, file] {
        QUrl url = QUrl::fromLocalFile(file);
        // m_topic is read at click time, so the URL follows the last topic shown.
        if (!m_topic.isEmpty())
            url.setFragment(m_topic);
        QDesktopServices::openUrl(url);
    });
    QPushButton* close = buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("btnClose"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addWidget(buttons);
}

void HelpWindow::showTopic(const QString& anchor)
{
    // m_topic is set even when the anchor is empty, which returns the browser button to the whole
    // file.
    m_topic = anchor;
    if (anchor.isEmpty())
        m_browser->verticalScrollBar()->setValue(0);
    else
        m_browser->scrollToAnchor(anchor);
    // the contents follow
    for (QTreeWidgetItemIterator it(m_contents); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toString() == anchor) {
            m_contents->setCurrentItem(*it);
            break;
        }
}

} // namespace lumeno::shell
