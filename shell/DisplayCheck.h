#pragma once
// `lumeno --check-display [FILE.png]`: whether this machine shows the program as it should,
// without an account set or a login. The toolbar's icons come from the icon theme the main
// window names and are SVG files drawn by Qt's SVG icon engine; its captions are Chinese and
// need a CJK font. A machine that lacks either shows empty buttons or boxes instead of text,
// and nothing in the program would say why: this check says it, and draws the toolbar into an
// image so that a person (or the package test) can look at it.

#include <QImage>
#include <QStringList>
#include <QTextStream>

namespace lumeno::shell {

struct DisplayReport {
    QString iconTheme;
    QString font; // the family the captions are drawn in
    QStringList missingIcons; // icon names of toolbar commands that draw nothing
    QString missingGlyphs; // caption characters the font has no glyph for
    QImage toolbar; // the main window's toolbar as it is drawn here
    bool ok() const { return !font.isEmpty() && missingIcons.isEmpty() && missingGlyphs.isEmpty() && !toolbar.isNull(); }
};

// Needs a QApplication whose font has been chosen as the program chooses it.
DisplayReport checkDisplay();

// Writes the report; saves the toolbar image to imagePath when given. Returns the exit code
// of the command: 0 when everything is shown, 1 otherwise.
int reportDisplay(const DisplayReport& report, const QString& imagePath, QTextStream& out);

} // namespace lumeno::shell
