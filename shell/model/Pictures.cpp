#include "shell/model/Pictures.h"

#include "kernel/db/DbError.h"
#include "shell/model/LinkStore.h"

#include <QDir>

namespace lumeno::shell {

QImage LoadImage(const LinkStore& links, const QString& field, const QString& fileName)
{
    QImage image(QDir(links.home().imagesFolder()).filePath(fileName));
    if (!image.isNull())
        return image;
    try {
        image.loadFromData(links.picture(field));
    } catch (const db::DbError&) {
        return {};
    }
    return image;
}

} // namespace lumeno::shell
