/*
 * Checks, with no account set or login, that the toolbar commands can be drawn on this machine. It
 * sets the icon theme and builds a throwaway toolbar from the toolbar entries of mainCommands. It
 * records icons that render fully transparent and non-ASCII caption characters the application
 * font lacks, then grabs the toolbar as an image. reportDisplay writes these findings and turns
 * DisplayReport::ok into the exit code.
 */
#include "shell/DisplayCheck.h"

#include "shell/model/Commands.h"

#include <QApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QSet>
#include <QToolBar>
#include <QToolButton>

namespace lumeno::shell {

namespace {

// An icon draws something when some pixel of it is not transparent.
bool drawsSomething(const QIcon& icon)
{
    // The icon is rendered at the toolbar's 32×32 size and converted to ARGB32 so that qAlpha
    // reads a real alpha channel. A null image and a fully transparent one are both counted as
    // drawing nothing.
    const QImage image = icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    if (image.isNull())
        return false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

} // namespace

DisplayReport checkDisplay()
{
    DisplayReport report;
    // the main window's theme (MainWindow sets the same before it builds its toolbar)
    QIcon::setThemeName(QStringLiteral("breeze"));
    report.iconTheme = QIcon::themeName();
    const QFont font = QApplication::font();
    const QFontMetrics metrics(font);
    report.font = QFontInfo(font).family();

    QToolBar toolbar;
    toolbar.setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar.setIconSize(QSize(32, 32));
    QSet<char32_t> missing;
    for (const Command& command : mainCommands()) {
        // Hidden commands and those placed elsewhere are skipped. Separators are added so the
        // grabbed image has the real spacing, but they are not checked.
        if (command.place != CommandPlace::Toolbar || command.hidden)
            continue;
        if (command.kind == CommandKind::Separator) {
            toolbar.addSeparator();
            continue;
        }
        const QIcon icon = QIcon::fromTheme(command.icon);
        // A command with no icon name is not reported, yet it still gets a button.
        if (!command.icon.isEmpty() && !drawsSomething(icon))
            report.missingIcons << command.icon;
        const QString caption = command.caption();
        // Only characters above 0x7f are tested. The set keeps each missing character once: one
        // missing from two captions appears once in missingGlyphs.
        for (const char32_t c : caption.toUcs4())
            if (c > 0x7f && !metrics.inFontUcs4(c) && !missing.contains(c)) {
                missing.insert(c);
                report.missingGlyphs += QString::fromUcs4(&c, 1);
            }
        toolbar.addAction(icon, caption);
    }
    // Sizes the never-shown toolbar to its buttons so that the grab holds all of them.
    toolbar.adjustSize();
    report.toolbar = toolbar.grab().toImage();
    return report;
}

int reportDisplay(const DisplayReport& report, const QString& imagePath, QTextStream& out)
{
    out << "icon theme: " << report.iconTheme << "\n";
    out << "caption font: " << report.font << "\n";
    if (!report.missingIcons.isEmpty())
        out << "toolbar icons that draw nothing (is the icon theme installed, and Qt's SVG icon engine?): "
            << report.missingIcons.join(QStringLiteral(", ")) << "\n";
    if (!report.missingGlyphs.isEmpty())
        out << "caption characters the font cannot draw (is a Chinese font installed?): " << report.missingGlyphs << "\n";
    if (!imagePath.isEmpty()) {
        // A failed save is reported but does not change the exit code, which depends on
        // report.ok() alone.
        if (report.toolbar.save(imagePath))
            out << "toolbar drawn into " << imagePath << "\n";
        else
            out << "could not write " << imagePath << "\n";
    }
    out << (report.ok() ? "ok: the toolbar shows its icons and captions\n" : "not ok\n");
    out.flush();
    return report.ok() ? 0 : 1;
}

} // namespace lumeno::shell
