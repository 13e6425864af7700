/*
 * Runs the desktop helper commands through two injected functions: a starter for programs and an
 * opener for URLs. The default constructor binds them to a PATH lookup with a detached start and
 * to the desktop's URL handler. The second constructor lets callers substitute their own. Each
 * command returns the message to show, or an empty text on success.
 */
#include "shell/DesktopTools.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace lumeno::shell {

DesktopTools::DesktopTools()
    : m_start([](const QString& program) {
        // An empty lookup result means the program is not on PATH, so the starter reports false
        // without trying to launch anything.
        const QString path = QStandardPaths::findExecutable(program);
        return !path.isEmpty() && QProcess::startDetached(path, {});
    })
    , m_open([](const QString& url) { return QDesktopServices::openUrl(QUrl(url)); })
{
}

QStringList DesktopTools::calculators()
{
    return {QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"), QStringLiteral("qalculate-gtk"),
        QStringLiteral("galculator"), QStringLiteral("mate-calc"), QStringLiteral("xcalc")};
}

QStringList DesktopTools::editors()
{
    return {QStringLiteral("gnome-text-editor"), QStringLiteral("gedit"), QStringLiteral("kate"), QStringLiteral("kwrite"),
        QStringLiteral("mousepad"), QStringLiteral("pluma"), QStringLiteral("xed"), QStringLiteral("leafpad")};
}

// Tries the names in list order and stops at the first one that starts, so at most one program is
// launched; the failure text is returned only when every candidate fails, or when the list is
// empty.
QString DesktopTools::firstOf(const QStringList& programs, const QString& failure) const
{
    for (const QString& p : programs)
        if (m_start(p))
            return {};
    return failure;
}

QString DesktopTools::calculator() const
{
    return firstOf(calculators(), QStringLiteral("系统中缺失计算器程序文件。"));
}

QString DesktopTools::notepad() const
{
    return firstOf(editors(), QStringLiteral("系统中缺失记事本程序文件。"));
}

QString DesktopTools::helpFile(const QString& path) const
{
    if (!QFileInfo::exists(path) || !m_open(QUrl::fromLocalFile(path).toString()))
        return QStringLiteral("系统中缺失帮助文件。");
    return {};
}

QString DesktopTools::feedbackUrl(const QString& address)
{
    const QString a = address.trimmed();
    if (a.isEmpty())
        return {};
    // A bare mail address becomes a mail; anything with a scheme is opened as it is.
    if (a.contains(u'@') && !a.contains(u':'))
        return QStringLiteral("mailto:") + a;
    return homePageUrl(a);
}

QString DesktopTools::homePageUrl(const QString& address)
{
    const QString a = address.trimmed();
    if (a.isEmpty())
        return {};
    // fromUserInput adds an http scheme to text without one, such as a bare host name.
    return QUrl::fromUserInput(a).toString();
}

QString DesktopTools::feedback(const QString& address) const
{
    const QString url = feedbackUrl(address);
    if (url.isEmpty())
        return QString::fromUtf8(kNoFeedbackAddress);
    // The message quotes the trimmed address as the user set it, not the URL built from it.
    if (!m_open(url))
        return QStringLiteral("无法打开意见反馈地址 %1。").arg(address.trimmed());
    return {};
}

QString DesktopTools::homePage(const QString& address) const
{
    const QString url = homePageUrl(address);
    if (url.isEmpty())
        return QString::fromUtf8(kNoHomePage);
    if (!m_open(url))
        return QStringLiteral("无法打开主页地址 %1。").arg(address.trimmed());
    return {};
}

} // namespace lumeno::shell
