#pragma once
// Pictures of the splash, the login banner and the about box: the file in the home's Images
// folder when it can be read, else the picture kept in the link database.

#include <QImage>
#include <QString>

namespace lumeno::shell {

class LinkStore;

// field: ImgsLogo, ImgsLogin or ImgsAboutUs; fileName: e.g. "Logo.bmp" in the Images folder.
QImage LoadImage(const LinkStore& links, const QString& field, const QString& fileName);

} // namespace lumeno::shell
