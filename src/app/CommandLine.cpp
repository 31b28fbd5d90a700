/*
 * Turns the argument list into one CommandLine in a single pass from left to right, and holds the
 * help text. Each mode option goes through SetMode, which lets one mode through; missing operands
 * and unknown arguments end the pass through Failure. Errors are returned as RunMode::Error with a
 * text, so the caller must look at the mode before using the other fields. The pass only checks
 * the form of the arguments and opens no file or folder.
 */
#include "app/CommandLine.h"

namespace app {

namespace {

// RunMode::Window doubles as "no mode chosen yet". With --check --refresh, the second call finds
// Check, turns the mode into Error and returns false, and the parser hands back cl at once. Giving
// the same mode twice is refused too.
bool SetMode(CommandLine& cl, RunMode mode, const std::string& option) {
    if (cl.mode != RunMode::Window) {
        cl.mode = RunMode::Error;
        cl.error = "only one mode may be given, and " + option + " came after another";
        return false;
    }
    cl.mode = mode;
    return true;
}

// Starts from a fresh CommandLine, so a data folder or operands read before the error are not
// passed on.
CommandLine Failure(std::string error) {
    CommandLine cl;
    cl.mode = RunMode::Error;
    cl.error = std::move(error);
    return cl;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& argv) {
    CommandLine cl;
    // Starts at 1 because argv[0] is the program's name.
    for (size_t i = 1; i < argv.size(); ++i) {
        const std::string& a = argv[i];
        if (a == "--data-dir") {
            if (i + 1 >= argv.size()) {
                return Failure("--data-dir needs a folder");
            }
            cl.dataDir = argv[++i];
        } else if (a.rfind("--data-dir=", 0) == 0) {
            // 11 is the length of "--data-dir=", so --data-dir=/x gives /x.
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
            // Both operands must be there before they are read: with --convert at i = 1, four
            // elements pass (3 < 4) and three fail. The operands are taken as they stand, even if
            // they begin with a dash.
            if (i + 2 >= argv.size()) {
                return Failure("--convert needs SOURCE and FILE");
            }
            cl.args = {argv[i + 1], argv[i + 2]};
            i += 2;
        } else if (a == "--import-opml" || a == "--export-opml" || a == "--import-bookmarks") {
            const RunMode mode = a == "--import-opml"   ? RunMode::ImportOpml
                                 : a == "--export-opml" ? RunMode::ExportOpml
                                                        : RunMode::ImportBookmarks;
            if (!SetMode(cl, mode, a)) return cl;
            if (i + 1 >= argv.size()) return Failure(a + " needs a FILE");
            cl.args = {argv[++i]};
        } else if (a == "--export-bookmarks") {
            if (!SetMode(cl, RunMode::ExportBookmarks, a)) return cl;
            if (i + 2 >= argv.size()) {
                return Failure("--export-bookmarks needs DOC and FILE");
            }
            cl.args = {argv[i + 1], argv[i + 2]};
            i += 2;
        } else if (a == "--into") {
            // The bounds test comes first, so argv[i + 1] is read only when it exists.
            if (i + 1 >= argv.size() || (argv[i + 1] != "news" && argv[i + 1] != "fav")) {
                return Failure("--into needs news or fav");
            }
            cl.into = argv[++i];
        } else if (a.rfind("-platform", 0) == 0 || a.rfind("--platform", 0) == 0) {
            // Qt's own option; let QApplication see it.
            cl.args.push_back(a);
            // "-platform offscreen" takes the next argument as its value, while
            // "-platform=offscreen" is already whole. The prefix test lets longer names such as
            // -platformtheme through in the same way.
            if (a.find('=') == std::string::npos && i + 1 < argv.size()) {
                cl.args.push_back(argv[++i]);
            }
        } else {
            return Failure("unknown argument: " + a);
        }
    }
    // Checked after the loop because --into may stand before or after --import-opml.
    if (!cl.into.empty() && cl.mode != RunMode::ImportOpml) {
        return Failure("--into goes only with --import-opml");
    }
    return cl;
}

// Written by hand, apart from the parser: an option added or changed there must be changed here as
// well.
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
           "                         and save them, as a start and close of the window would\n"
           "  --import-opml FILE [--into news|fav]\n"
           "                         import the feeds of an OPML file: into a new favourites\n"
           "                         document linked at the end of the tree (fav, the default),\n"
           "                         or as feeds of the first top-level item (news)\n"
           "  --export-opml FILE     write every feed of the tree, with its folders, as OPML 2.0\n"
           "  --import-bookmarks FILE\n"
           "                         import a browser's bookmarks (bookmark HTML, or Chromium's\n"
           "                         Bookmarks file) into a new favourites document\n"
           "  --export-bookmarks DOC FILE\n"
           "                         write the tree document DOC (e.g. fav/favorites.xml) as a\n"
           "                         bookmark HTML file that browsers import\n";
}

}  // namespace app
