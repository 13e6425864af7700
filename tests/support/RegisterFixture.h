#pragma once
// A register controller over a fresh account set for register tests: an operator of a given
// department on a fixed business date, an authority check that logs the logged codes and
// refuses the codes in `refused`, and scripted messages.

#include "kernel/forms/RegisterController.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestDatabase.h"

#include <QDateTime>
#include <QSet>
#include <QStringList>

#include <memory>

namespace lumeno::test {

struct RegisterFixture {
    TestDatabase t;
    Session session;
    ScriptedMessages messages;
    QSet<QString> refused;
    QStringList logged;
    std::unique_ptr<forms::RegisterController> reg;

    RegisterFixture(const forms::RegisterDescriptor& descriptor, const QString& department)
    {
        session.CurOperatorName = QStringLiteral("Admin");
        session.CurOperatorCode = QStringLiteral("0001");
        session.CurOperatorDept = department;
        session.YeWuDate = QDateTime(QDate(2026, 12, 12), QTime(9, 30));
        reg = std::make_unique<forms::RegisterController>(descriptor, t.db(), session, messages, check());
        reg->open();
    }
    forms::RegisterController::AuthorityCheck check()
    {
        return [this](const QString& code, bool isLogged) {
            if (isLogged)
                logged << code;
            return refused.contains(code);
        };
    }
};

} // namespace lumeno::test
