#pragma once
// Which page of the help document belongs to which form: F1 opens the page of the form in
// front, found by the command that opened it, the tab it lives in, or a window's own name.

#include <QString>
#include <QStringList>

namespace lumeno::shell {

// The anchor in the help document for a command target ("TfrmQuote", "otherDict:…",
// "import:4"), a tab name ("TsQuote", "TsSeachPrivateCar") or a window's object name
// ("frmCompany"); empty when none is known.
QString helpAnchor(const QString& key);

// The page shown when nothing more particular is known: the main window's.
QString defaultHelpAnchor();

// Every anchor the program opens (each must exist in the help document).
QStringList helpAnchors();

// The anchors a help document defines (`<a name="…">`).
QStringList anchorsDefinedIn(const QString& html);

// The help document shipped with the program.
QString shippedHelpDocument();

} // namespace lumeno::shell
