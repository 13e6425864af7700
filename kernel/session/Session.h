#pragma once
// The login values of the running program: who is logged in, on which account set, and the
// business date. Forms and kernel operations receive it through their context.

#include <QDateTime>
#include <QString>

namespace lumeno {

struct Session {
    QString CurOperatorName;
    QString CurOperatorCode;
    QString CurOperatorDept;
    QString CurRoleCode; // code of the operator's role, empty when none
    QDateTime YeWuDate; // business date and time; default date of new records and numbers
    int DBMode = 1; // 1 SQLite, 2 PostgreSQL
    QString DBPath; // display path of the open account set
    QString LinkCode;
    QString LinkDB;
    QString LinkServer;
    QString LinkUser;
    QString AppTitle;
    QString LastLoginUser;

    bool isLoggedIn() const { return !CurOperatorName.isEmpty(); }
    void clearLogin()
    {
        CurOperatorName.clear();
        CurOperatorCode.clear();
        CurOperatorDept.clear();
        CurRoleCode.clear();
    }
};

} // namespace lumeno
