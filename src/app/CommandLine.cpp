#include "app/CommandLine.h"

namespace app {

namespace {

bool SetMode(CommandLine& cl, RunMode mode, const std::string& option) {
    if (cl.mode != RunMode::Window) {
        cl.mode = RunMode::Error;
        cl.error = "only one mode may be given, and " + option + " came after another";
        return false;
    }
    cl.mode = mode;
    return true;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& argv) {
    CommandLine cl;
    for (size_t i = 1; i < argv.size(); ++i) {
        const std::string& a = argv[i];
        if (a == "--data-dir") {
            if (i + 1 >= argv.size()) {
                return {RunMode::Error, {}, {}, "--data-dir needs a folder"};
            }
            cl.dataDir = argv[++i];
        } else if (a.rfind("--data-dir=", 0) == 0) {
            cl.dataDir = a.substr(11);
        } else if (a == "--help" || a == "-h") {
            if (!SetMode(cl, RunMode::Help, a)) return cl;
        } else if (a == "--version" || a == "-v") {
            if (!SetMode(cl, RunMode::Version, a)) return cl;
        } else if (a == "--check") {
            if (!SetMode(cl, RunMode::Check, a)) return cl;
        } else if (a == "--refresh") {
            if (!SetMode(cl, RunMode::Refresh, a)) return cl;
        } else if (a == "--convert") {
            if (!SetMode(cl, RunMode::Convert, a)) return cl;
            if (i + 2 >= argv.size()) {
                return {RunMode::Error, {}, {}, "--convert needs SOURCE and FILE"};
            }
            cl.args = {argv[i + 1], argv[i + 2]};
            i += 2;
        } else if (a.rfind("-platform", 0) == 0 || a.rfind("--platform", 0) == 0) {
            // Qt's own option; let QApplication see it.
            cl.args.push_back(a);
            if (a.find('=') == std::string::npos && i + 1 < argv.size()) {
                cl.args.push_back(argv[++i]);
            }
        } else {
            return {RunMode::Error, {}, {}, "unknown argument: " + a};
        }
    }
    return cl;
}

std::string UsageText() {
    return "Usage: vantiro [--data-dir DIR] [MODE]\n"
           "\n"
           "A web browser with a navigation tree of links, favourites and RSS feeds.\n"
           "\n"
           "Options:\n"
           "  --data-dir DIR         use DIR as the data folder (index.xml, fav/, rss/, url/)\n"
           "  -h, --help             show this help and exit\n"
           "  -v, --version          show the version and exit\n"
           "\n"
           "Modes that open no window:\n"
           "  --check                load index.xml and every local tree document it reaches;\n"
           "                         print each item's resolution; exit 1 if a document fails\n"
           "  --convert SOURCE FILE  convert the feed at SOURCE (URL or path) into a tree\n"
           "                         document written to FILE\n"
           "  --refresh              download the due headlines of the first top-level item\n"
           "                         and save them, as a start and close of the window would\n";
}

}  // namespace app
