/*
 * Words the delete prompt by walking the item's element with an explicit stack and picking the
 * sentence by the count found.
 */
#include "editing/DeleteQuestion.h"

#include <vector>

#include "treedoc/ItemResolution.h"
#include "treedoc/TitleText.h"
#include "treedoc/TreeFormat.h"

namespace editing {

size_t CountInlineItems(const dom::Node& node) {
    size_t count = 0;
    // By hand rather than recursively: a document may nest deeply.
    std::vector<dom::Node> pending{node};
    while (!pending.empty()) {
        const dom::Node at = pending.back();
        pending.pop_back();
        if (!at.HasChildNodes()) continue;
        for (dom::Node child = at.FirstChild(); child; child = child.NextSibling()) {
            // Other children, such as a Desc, are neither counted nor entered; an item holding A,
            // with B inside A, gives 2.
            if (!child.IsElement() || child.Name() != treedoc::kTreeNodeElement) continue;
            ++count;
            pending.push_back(child);
        }
    }
    return count;
}

std::string DeleteQuestionText(const dom::Node& node) {
    const std::string title =
        treedoc::CleanTitle(treedoc::GetNodeAttribute(node, treedoc::kAttrTitle));
    // Zero also covers an item whose children live in another document, since only its own element
    // is searched.
    const size_t inside = CountInlineItems(node);
    if (inside == 0) return "确定删除“" + title + "”吗？";
    return "确定删除“" + title + "”及其中的 " + std::to_string(inside) + " 个项目吗？";
}

}  // namespace editing
