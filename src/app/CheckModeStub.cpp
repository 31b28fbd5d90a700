// Placeholder until this mode is built.
#include <cstdio>

#include "app/CliModes.h"

namespace app {
int RunCheckMode() { return 3; }
}  // namespace app
