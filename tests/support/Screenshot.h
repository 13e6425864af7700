#pragma once
// Pictures of windows for the documentation: with LUMENO_SCREENSHOTS set to a folder, UI tests
// save the windows they drive there; without it they save nothing.

#include <QDir>
#include <QString>
#include <QWidget>

namespace lumeno::test {

inline void screenshot(QWidget* window, const QString& name)
{
    const QString folder = qEnvironmentVariable("LUMENO_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    window->grab().save(QDir(folder).filePath(name));
}

} // namespace lumeno::test
