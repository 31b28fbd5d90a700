/*
 * Reads attributes and descriptions from tree nodes, treating null nodes as empty, and turns parse
 * errors into user text.
 */
#include "treedoc/TreeFormat.h"

#include <cstdio>

namespace treedoc {

std::string GetNodeAttribute(const dom::Node& node, const std::string& name) {
    if (!node || !node.HasAttributeCollection()) return {};
    return node.GetAttribute(name);
}

bool FirstChildIsNamed(const dom::Node& node, const char* name) {
    if (!node || !node.HasChildNodes()) return false;
    const dom::Node first = node.FirstChild();
    return first && first.IsElement() && first.Name() == name;
}

std::string GetNodeDescription(const dom::Node& node) {
    if (!FirstChildIsNamed(node, kDescElement)) return {};
    return node.FirstChild().Text();
}

std::string FormatParseError(const dom::ParseError& error) {
    char head[96];
    std::snprintf(head, sizeof head, "错误代码 0x%.8X 行:%d,列:%d,原因:", error.code, error.line,
                  error.column);
    // The reason is appended outside the buffer, so its length is not bound by the 96 bytes.
    return head + error.reason;
}

}  // namespace treedoc
