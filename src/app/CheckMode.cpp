/*
 * Runs the tree check from index.xml, prints its report, and exits 1 if any document failed.
 */
#include <iostream>

#include "app/CliModes.h"
#include "treedoc/TreeChecker.h"

namespace app {

int RunCheckMode() {
    const treedoc::CheckReport report = treedoc::CheckTree("index.xml");
    treedoc::PrintCheckReport(report, std::cout);
    std::cout.flush();
    return report.failures.empty() ? 0 : 1;
}

}  // namespace app
