#include "wiring/Wiring.h"

#include "shell/Shell.h"

namespace lumeno::wiring {

void wireAll(shell::Shell& shell)
{
    (void)shell;
}

} // namespace lumeno::wiring
