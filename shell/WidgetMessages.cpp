/*
 * Implements the Messages service with QMessageBox and QFileDialog. Every dialog is parented to
 * m_parent, or to the active window when m_parent is null. show translates the request's icon,
 * button set and default button into a message box with Chinese captions, then maps the clicked Qt
 * button back to a MessageButton.
 */
#include "shell/WidgetMessages.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace lumeno {

MessageButton WidgetMessages::show(const MessageRequest& request)
{
    QMessageBox box(m_parent ? m_parent : QApplication::activeWindow());
    box.setWindowTitle(request.title);
    box.setText(request.text);
    // MessageIcon::None leaves the box without an icon.
    switch (request.icon) {
    case MessageIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MessageIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case MessageIcon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case MessageIcon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case MessageIcon::None:
        break;
    }
    struct Pair {
        MessageButton ours;
        QMessageBox::StandardButton theirs;
        const char* caption;
    };
    // Buttons are added in this order: Ok, Cancel, Yes, No. Each button's text is replaced with
    // its caption here.
    const Pair pairs[] = {{MessageButton::Ok, QMessageBox::Ok, "确定"}, {MessageButton::Cancel, QMessageBox::Cancel, "取消"},
        {MessageButton::Yes, QMessageBox::Yes, "是"}, {MessageButton::No, QMessageBox::No, "否"}};
    for (const Pair& p : pairs) {
        // request.buttons is a bit set. For example, Yes|No with defaultButton No adds two buttons
        // and makes No the default.
        if (!(request.buttons & int(p.ours)))
            continue;
        QPushButton* b = box.addButton(p.theirs);
        b->setText(QString::fromUtf8(p.caption));
        if (p.ours == request.defaultButton)
            box.setDefaultButton(b);
    }
    const auto clicked = box.exec();
    // Any result that matches none of the pairs maps to Cancel.
    for (const Pair& p : pairs)
        if (clicked == p.theirs)
            return p.ours;
    return MessageButton::Cancel;
}

QString WidgetMessages::chooseOpenFile(const QString& title, const QString& folder, const QString& filter)
{
    // QFileDialog returns an empty string when the user cancels.
    return QFileDialog::getOpenFileName(m_parent ? m_parent : QApplication::activeWindow(), title, folder, filter);
}

QString WidgetMessages::chooseSaveFile(const QString& title, const QString& path, const QString& filter, QString* selectedFilter)
{
    // When selectedFilter is non-null, it receives the filter the user picked.
    return QFileDialog::getSaveFileName(m_parent ? m_parent : QApplication::activeWindow(), title, path, filter, selectedFilter);
}

} // namespace lumeno
