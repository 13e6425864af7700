#pragma once
// Every message box of the program goes through this service, with the system's captions,
// icons, buttons and default button; the shell shows real boxes, tests script the answers.

#include <QString>

namespace lumeno {

enum class MessageIcon { None, Information, Question, Warning, Error };

enum class MessageButton { None = 0, Ok = 1, Cancel = 2, Yes = 4, No = 8 };

struct MessageRequest {
    MessageIcon icon = MessageIcon::Information;
    QString title;
    QString text;
    int buttons = int(MessageButton::Ok); // a combination of MessageButton values
    MessageButton defaultButton = MessageButton::Ok;
};

class Messages {
public:
    virtual ~Messages() = default;
    virtual MessageButton show(const MessageRequest& request) = 0;
    // File choosers go through the same service so that tests can answer them; an empty
    // result means the user cancelled. `filter` uses Qt's "Name (*.ext)" form.
    virtual QString chooseOpenFile(const QString& title, const QString& folder, const QString& filter) = 0;
    // `selectedFilter`, when given, receives the filter the user chose (one entry of `filter`).
    virtual QString chooseSaveFile(
        const QString& title, const QString& path, const QString& filter, QString* selectedFilter = nullptr)
        = 0;

    // "提示" with the information icon.
    void information(const QString& text, const QString& title = QStringLiteral("提示"));
    // "询问", OK and Cancel, the question icon, Cancel as the default; true on OK.
    bool question(const QString& text, const QString& title = QStringLiteral("询问"));
    // "错误" with the error icon.
    void error(const QString& text, const QString& title = QStringLiteral("错误"));
    void warning(const QString& text, const QString& title = QStringLiteral("警告"));
};

} // namespace lumeno
