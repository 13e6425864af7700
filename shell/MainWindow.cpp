#include "shell/MainWindow.h"

#include <QLabel>
#include <QStatusBar>
#include <QTabWidget>

namespace lumeno {

MainWindow::MainWindow(const QString& title, const QString& databasePath, QWidget* parent)
    : QMainWindow(parent)
    , m_tabs(new QTabWidget(this))
    , m_database(new QLabel(this))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(title);
    m_tabs->setObjectName(QStringLiteral("pgcMain"));
    m_tabs->setTabPosition(QTabWidget::South);
    m_tabs->setTabsClosable(true);
    m_tabs->setDocumentMode(true);
    setCentralWidget(m_tabs);
    m_database->setObjectName(QStringLiteral("lblDBPath"));
    m_database->setText(QStringLiteral("数据库：") + databasePath);
    statusBar()->addWidget(m_database, 1);
    resize(1200, 800);
}

} // namespace lumeno
