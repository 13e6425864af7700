#pragma once
// The one place where each subsystem registers its forms and actions with the shell, and
// where the shell gets its authority check.

namespace lumeno::shell {
class Shell;
}

namespace lumeno::wiring {

void wireAll(shell::Shell& shell);

} // namespace lumeno::wiring
