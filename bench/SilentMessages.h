#pragma once
// A message service for benchmarks: every box takes its default answer, every file chooser is
// cancelled, nothing is shown.

#include "kernel/session/Messages.h"

namespace lumeno::bench {

class SilentMessages : public Messages {
public:
    MessageButton show(const MessageRequest& r) override { return r.defaultButton; }
    QString chooseOpenFile(const QString&, const QString&, const QString&) override { return {}; }
    QString chooseSaveFile(const QString&, const QString&, const QString&, QString*) override { return {}; }
};

} // namespace lumeno::bench
