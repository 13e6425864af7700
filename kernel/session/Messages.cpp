/*
 * Each wrapper builds one MessageRequest with its icon, buttons and default button and hands it to
 * the virtual show(), so real boxes and scripted test answers take the same path.
 */
#include "kernel/session/Messages.h"

namespace lumeno {

void Messages::information(const QString& text, const QString& title)
{
    show({MessageIcon::Information, title, text, int(MessageButton::Ok), MessageButton::Ok});
}

bool Messages::question(const QString& text, const QString& title)
{
    // Any answer but Ok, including None, counts as declined.
    return show({MessageIcon::Question, title, text, int(MessageButton::Ok) | int(MessageButton::Cancel), MessageButton::Cancel})
        == MessageButton::Ok;
}

void Messages::error(const QString& text, const QString& title)
{
    show({MessageIcon::Error, title, text, int(MessageButton::Ok), MessageButton::Ok});
}

void Messages::warning(const QString& text, const QString& title)
{
    show({MessageIcon::Warning, title, text, int(MessageButton::Ok), MessageButton::Ok});
}

} // namespace lumeno
