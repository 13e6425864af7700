#pragma once
// The company window: the page "基本信息" with the company's texts and the two logos over a
// CompanyEditor. A double click on a logo chooses its picture, its context menu removes it,
// "确定 &O" saves and closes, Escape closes without saving.

#include "kernel/windows/WindowContext.h"
#include "masters/model/CompanyEditor.h"

#include <QDialog>
#include <QHash>
#include <QLabel>

#include <memory>

class QAction;
class QLineEdit;
class QPushButton;

namespace lumeno::db {
class RecordSet;
}

namespace lumeno::masters {

// A picture box that reports a double click and offers one context-menu action.
class LogoBox : public QLabel {
    Q_OBJECT
public:
    LogoBox(const QString& removeCaption, QWidget* parent = nullptr);
    QAction* removeAction() const { return m_remove; }
    void showLogo(const QByteArray& bytes);

Q_SIGNALS:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void paintLogo();

    QAction* m_remove;
    QByteArray m_bytes;
};

class CompanyDialog : public QDialog {
    Q_OBJECT
public:
    // `published`: the company record the reports print, read again after each write.
    CompanyDialog(windows::WindowContext context, db::RecordSet* published, QWidget* parent = nullptr);
    ~CompanyDialog() override;

    CompanyEditor& editor() { return *m_editor; }
    QLineEdit* edit(const QString& column) const { return m_edits.value(column); }
    LogoBox* logoBox(CompanyEditor::Logo logo) const { return m_logos.value(int(logo)); }
    QPushButton* okButton() const { return m_ok; }

private:
    void showRecord();
    void showLogos();

    windows::WindowContext m_context;
    std::unique_ptr<CompanyEditor> m_editor;
    QHash<QString, QLineEdit*> m_edits;
    QHash<int, LogoBox*> m_logos;
    QPushButton* m_ok;
};

} // namespace lumeno::masters
