/*
 * Turns a browser's JSON bookmark store into exchange items, and picks between this reader and the
 * HTML one. The raw bytes are measured for nesting before they are parsed; then each object under
 * "roots" is walked recursively into one top-level folder. Addresses refused on the way are
 * counted in the result's Omitted, and empty folders are pruned last, once the filtering has
 * settled what is left.
 */
#include "exchange/ChromiumBookmarks.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "exchange/BookmarkHtml.h"

namespace exchange {

namespace {

using nlohmann::json;

// The parser itself keeps a stack of its own, but what it builds is walked
// recursively here and freed recursively by the library: keep it shallow.
constexpr int kMaxJsonDepth = 2 * kMaxFolderDepth + 8;

// A missing field and one of another type both read as empty, so a get on the wrong type never
// throws.
std::string StringField(const json& node, const char* name) {
    const auto it = node.find(name);
    return it != node.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// `depth` is the level of `folder` itself, with a root at 1. A subfolder met at depth 63 becomes
// level 64 and is still taken; one met at depth 64 ends the whole import.
void ReadChildren(const json& folder, int depth, std::vector<ExchangeItem>& out, Omitted& omitted) {
    const auto children = folder.find("children");
    if (children == folder.end() || !children->is_array()) return;
    for (const json& child : *children) {
        if (!child.is_object()) continue;
        const std::string type = StringField(child, "type");
        ExchangeItem item;
        item.title = StringField(child, "name");
        if (type == "folder") {
            if (depth >= kMaxFolderDepth) throw ExchangeError("书签文件的文件夹嵌套过深");
            item.folder = true;
            ReadChildren(child, depth + 1, item.children, omitted);
        } else if (type == "url") {
            item.href = KeptWebAddress(StringField(child, "url"));
            if (item.href.empty()) {
                ++omitted.links;
                continue;
            }
            if (item.title.empty()) item.title = item.href;
        } else {
            // Nodes of other types are skipped without being counted as omitted.
            continue;
        }
        out.push_back(std::move(item));
    }
}

// How deep arrays and objects nest, strings aside. Measured before parsing:
// the parser's own depth callback looks through every sibling at each
// object's end, which makes a folder of many bookmarks quadratic.
int DeepestNesting(const std::string& bytes) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (inString) {
            // Skips the escaped character, so that \" does not end the string. Brackets in strings
            // do not count: {"a":["]"]} gives 2.
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            deepest = std::max(deepest, ++depth);
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return deepest;
}

bool StartsLikeJson(const std::string& bytes) {
    size_t i = 0;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;
    while (i < bytes.size() &&
           (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n')) {
        ++i;
    }
    return i < bytes.size() && bytes[i] == '{';
}

}  // namespace

ImportResult ReadChromiumBookmarks(const std::string& bytes) {
    // With 64 folder levels the limit is 136. A folder at level n is an object at nesting 2n + 1,
    // so level 64 sits at 129 and its bookmarks at 131, within the limit.
    if (DeepestNesting(bytes) > kMaxJsonDepth) throw ExchangeError("书签文件的文件夹嵌套过深");
    json document;
    try {
        document = json::parse(bytes);
    } catch (const json::exception& error) {
        // Only parsing is covered by this handler; the code below has to check types itself before
        // it reads a value.
        throw ExchangeError(std::string("不是有效的书签文件（JSON）：") + error.what());
    }
    const auto roots = document.is_object() ? document.find("roots") : document.end();
    if (!document.is_object() || roots == document.end() || !roots->is_object()) {
        throw ExchangeError("不是 Chromium 的书签文件：没有 roots");
    }
    ImportResult result;
    for (const auto& [key, root] : roots->items()) {
        if (!root.is_object()) continue;  // "sync_transaction_version" and the like
        ExchangeItem folder;
        folder.folder = true;
        folder.title = StringField(root, "name");
        if (folder.title.empty()) folder.title = key;
        ReadChildren(root, 1, folder.children, result.omitted);
        // A root without entries is left out here uncounted; one holding only empty folders goes
        // in, and is pruned and counted below.
        if (!folder.children.empty()) result.items.push_back(std::move(folder));
    }
    PruneEmptyFolders(result.items, result.omitted.emptyFolders);
    return result;
}

ImportResult ReadBookmarkFile(const std::string& bytes) {
    return StartsLikeJson(bytes) ? ReadChromiumBookmarks(bytes) : ReadBookmarkHtml(bytes);
}

}  // namespace exchange
