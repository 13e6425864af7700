#pragma once
// The forms and actions the main window's commands reach, registered by each subsystem's
// wiring. A command whose target is not registered stays disabled.

#include "shell/AppContext.h"

#include <QHash>
#include <QString>

#include <functional>

class QWidget;

namespace lumeno::shell {

class FormRegistry {
public:
    // A tabbed form: created as the tab's page, owned by it.
    using TabFactory = std::function<QWidget*(AppContext& context, QWidget* parent)>;
    // A modal dialog or any other action; `argument` is what follows "prefix:" in the target.
    using Action = std::function<void(AppContext& context, const QString& argument)>;

    void registerTab(const QString& target, TabFactory factory) { m_tabs.insert(target, std::move(factory)); }
    // target may end in ":" to take every "prefix:argument" target.
    void registerAction(const QString& target, Action action) { m_actions.insert(target, std::move(action)); }

    bool has(const QString& target) const;
    const TabFactory* tab(const QString& target) const;
    // The action and its argument for a target, or null.
    const Action* action(const QString& target, QString* argument) const;

private:
    QHash<QString, TabFactory> m_tabs;
    QHash<QString, Action> m_actions;
};

} // namespace lumeno::shell
