// Placeholder until this mode is built; delete this file when it is.
#include <cstdio>

#include "app/CliModes.h"

namespace app {
int RunRefreshMode(int, char**) {
    std::fputs("vantiro: this mode is not built yet\n", stderr);
    return 3;
}
}  // namespace app
