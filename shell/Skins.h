#pragma once
// Skins are Qt styles with palettes, chosen by name: the link database's Skins rows and the
// account set's DicStyle rows name them.

#include <QString>
#include <QStringList>

namespace lumeno::shell {

QStringList skinNames();
// Applies a skin to the whole application; false for an unknown name (nothing changes).
bool applySkin(const QString& name);

} // namespace lumeno::shell
