#include "shell/DesktopTools.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace lumeno::shell {

DesktopTools::DesktopTools()
    : m_start([](const QString& program) {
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

QString DesktopTools::feedback() const
{
    m_open(QString::fromLatin1(kFeedback));
    return {};
}

QString DesktopTools::homePage() const
{
    m_open(QString::fromLatin1(kHomePage));
    return {};
}

} // namespace lumeno::shell
