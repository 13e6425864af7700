/*
 * Maps four skin names onto Qt styles. The three Fusion names share the Fusion style and differ
 * only in palette: the blue palette tints the style's own palette, and the dark palette replaces
 * it entirely. applySkin accepts a name only from skinNames(), then sets the style and the palette
 * for the whole application.
 */
#include "shell/Skins.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace lumeno::shell {

namespace {

// Takes the style's standard palette by value and overrides four roles. All other Fusion colours
// are kept.
QPalette bluePalette(QPalette p)
{
    p.setColor(QPalette::Window, QColor(0xE8, 0xEF, 0xF8));
    p.setColor(QPalette::Button, QColor(0xDC, 0xE6, 0xF4));
    p.setColor(QPalette::Highlight, QColor(0x2E, 0x75, 0xB6));
    p.setColor(QPalette::AlternateBase, QColor(0xF2, 0xF6, 0xFC));
    return p;
}

// Starts from a default QPalette instead of the style's palette, so every role that matters is set
// here. Disabled text and button text get a grey distinct from the enabled text colour.
QPalette darkPalette()
{
    QPalette p;
    const QColor window(0x2D, 0x30, 0x35), base(0x1E, 0x20, 0x24), text(0xE6, 0xE6, 0xE6);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, window);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Highlight, QColor(0x3D, 0x7E, 0xD6));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::PlaceholderText, QColor(0x90, 0x90, 0x90));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    return p;
}

} // namespace

QStringList skinNames()
{
    // This list is the whitelist applySkin checks against.
    return {QStringLiteral("Fusion"), QStringLiteral("FusionBlue"), QStringLiteral("FusionDark"), QStringLiteral("Windows")};
}

bool applySkin(const QString& name)
{
    // An unknown name returns false before the style or palette is touched.
    if (!skinNames().contains(name))
        return false;
    // "FusionBlue" and "FusionDark" become "Fusion"; "Windows" passes unchanged.
    const QString styleName = name.startsWith(u"Fusion") ? QStringLiteral("Fusion") : name;
    QStyle* style = QStyleFactory::create(styleName);
    // When the style factory does not know the style, nothing changes and false is returned.
    if (!style)
        return false;
    QApplication::setStyle(style); // the application owns it from here
    // The palette comes from the newly created style, so "Fusion" and "Windows" get their own
    // standard colours.
    QPalette palette = style->standardPalette();
    if (name == u"FusionBlue")
        palette = bluePalette(palette);
    else if (name == u"FusionDark")
        palette = darkPalette();
    QApplication::setPalette(palette);
    return true;
}

} // namespace lumeno::shell
