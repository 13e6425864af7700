#pragma once
// The help document in a window of its own: its contents on the left, the page on the right,
// opened at the section of the form the user pressed F1 in. One window serves every request.

#include <QDialog>
#include <QTextBrowser>

class QTreeWidget;

namespace lumeno::shell {

// A text browser that also shows the pictures the document carries inline (data: addresses).
class HelpBrowser : public QTextBrowser {
    Q_OBJECT
public:
    using QTextBrowser::QTextBrowser;
    QVariant loadResource(int type, const QUrl& name) override;
};

class HelpWindow : public QDialog {
    Q_OBJECT
public:
    // `html`: the document; `file`: where it lies on disk, for "在浏览器中打开" (may be empty).
    HelpWindow(const QString& html, const QString& file, QWidget* parent = nullptr);

    // Shows the section of that anchor (the start of the document when it has none).
    void showTopic(const QString& anchor);
    QString currentTopic() const { return m_topic; }
    HelpBrowser* browser() const { return m_browser; }
    QTreeWidget* contents() const { return m_contents; }

private:
    HelpBrowser* m_browser = nullptr;
    QTreeWidget* m_contents = nullptr;
    QString m_topic;
};

} // namespace lumeno::shell
