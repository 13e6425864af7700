#pragma once
// The desktop's own programs for the "辅助应用" and "系统帮助" commands: a calculator, a text
// editor, the help document, the feedback mail and the home page, each with its failure message.

#include <QString>
#include <QStringList>

#include <functional>

namespace lumeno::shell {

class DesktopTools {
public:
    // Starts a program detached; false when none could be started.
    using Starter = std::function<bool(const QString& program)>;
    // Opens a document or link with the desktop; false on failure.
    using Opener = std::function<bool(const QString& url)>;

    DesktopTools();
    DesktopTools(Starter starter, Opener opener) : m_start(std::move(starter)), m_open(std::move(opener)) { }

    static QStringList calculators();
    static QStringList editors();
    static constexpr const char* kFeedback
        = "mailto:feedback@lumeno.example?subject=Lumeno%20%E6%84%8F%E8%A7%81%E5%8F%8D%E9%A6%88";
    static constexpr const char* kHomePage = "https://lumeno.example/";

    // Each returns the message to show ("提示"), empty on success.
    QString calculator() const;
    QString notepad() const;
    QString helpFile(const QString& path) const;
    QString feedback() const;
    QString homePage() const;

private:
    QString firstOf(const QStringList& programs, const QString& failure) const;
    Starter m_start;
    Opener m_open;
};

} // namespace lumeno::shell
