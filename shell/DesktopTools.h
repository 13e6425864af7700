#pragma once
// The desktop's own programs for the "辅助应用" and "系统帮助" commands: a calculator, a text
// editor, the help document, the feedback mail and the home page (addresses the account set's
// settings give), each with its failure message.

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
    static constexpr const char* kNoFeedbackAddress = "当前帐套没有设置意见反馈地址，请在“帐套属性”中设置。";
    static constexpr const char* kNoHomePage = "当前帐套没有设置主页地址，请在“帐套属性”中设置。";

    // Each returns the message to show ("提示"), empty on success.
    QString calculator() const;
    QString notepad() const;
    QString helpFile(const QString& path) const;
    // The account set's feedback address: a mail address (a mail to it is started) or a link.
    QString feedback(const QString& address) const;
    // The account set's home page; an address without a scheme is taken as a web address.
    QString homePage(const QString& address) const;
    // What is opened for them: empty when the address is empty.
    static QString feedbackUrl(const QString& address);
    static QString homePageUrl(const QString& address);

private:
    QString firstOf(const QStringList& programs, const QString& failure) const;
    Starter m_start;
    Opener m_open;
};

} // namespace lumeno::shell
