#include "shell/HelpWindow.h"

#include "shell/model/HelpTopics.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QImage>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSplitter>
#include <QTextDocument>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace lumeno::shell {

QVariant HelpBrowser::loadResource(int type, const QUrl& name)
{
    if (type == QTextDocument::ImageResource && name.scheme() == u"data") {
        // data:image/jpeg;base64,….
        const QString text = name.toString(QUrl::FullyEncoded);
        const qsizetype comma = text.indexOf(u',');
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

    // The contents: every section heading that carries an anchor.
    static const QRegularExpression heading(QStringLiteral(R"re(<h([23])[^>]*>\s*<a\s+name="([^"]+)"[^>]*>\s*</a>(.*?)</h\1>)re"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    QTreeWidgetItem* section = nullptr;
    for (auto it = heading.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString title = QString(m.captured(3)).remove(tags).trimmed();
        QTreeWidgetItem* item
            = m.captured(1) == u"2" || !section ? new QTreeWidgetItem(m_contents) : new QTreeWidgetItem(section);
        if (m.captured(1) == u"2")
            section = item;
        item->setText(0, title);
        item->setData(0, Qt::UserRole, m.captured(2));
    }
    m_contents->expandAll();
    connect(m_contents, &QTreeWidget::itemClicked, this,
        [this](QTreeWidgetItem* item) { showTopic(item->data(0, Qt::UserRole).toString()); });

    auto* splitter = new QSplitter(this);
    splitter->addWidget(m_contents);
    splitter->addWidget(m_browser);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({240, 860});

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* external = buttons->addButton(QStringLiteral("在浏览器中打开"), QDialogButtonBox::ActionRole);
    external->setObjectName(QStringLiteral("btnOpenInBrowser"));
    external->setEnabled(!file.isEmpty());
    connect(external, &QPushButton::clicked, this, [this, file] {
        QUrl url = QUrl::fromLocalFile(file);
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
