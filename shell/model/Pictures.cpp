#include "shell/model/Pictures.h"

#include "kernel/db/DbError.h"
#include "kernel/pictures/Picture.h"
#include "shell/model/LinkStore.h"

#include <QDir>

namespace lumeno::shell {

QImage LoadImage(const LinkStore& links, const QString& field, const QString& fileName)
{
    // a picture that reaches for other files (an SVG naming them) is not drawn
    QImage image = pictures::load(QDir(links.home().imagesFolder()).filePath(fileName));
    if (!image.isNull())
        return image;
    try {
        return pictures::fromData(links.picture(field));
    } catch (const db::DbError&) {
        return {};
    }
}

} // namespace lumeno::shell
