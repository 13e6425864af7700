/*
 * Messages service that shows real Qt dialogs. The parent widget is not owned, may be null, and
 * can be swapped with setParent; when it is null, dialogs attach to the application's active
 * window.
 */
#pragma once
// The message service with real message boxes.

#include "kernel/session/Messages.h"

class QWidget;

namespace lumeno {

class WidgetMessages : public Messages {
public:
    explicit WidgetMessages(QWidget* parent = nullptr) : m_parent(parent) { }
    void setParent(QWidget* parent) { m_parent = parent; }
    MessageButton show(const MessageRequest& request) override;
    QString chooseOpenFile(const QString& title, const QString& folder, const QString& filter) override;
    QString chooseSaveFile(
        const QString& title, const QString& path, const QString& filter, QString* selectedFilter = nullptr) override;

private:
    QWidget* m_parent;
};

} // namespace lumeno
