#pragma once
// What the user is asked before an item is deleted: its title, and for an
// item with items of its own inside its element how many go with it.

#include <cstddef>
#include <string>

#include "treedoc/Dom.h"

namespace editing {

// The TreeNode elements below `node`, at every depth.
size_t CountInlineItems(const dom::Node& node);

// "确定删除“标题”吗？", or "确定删除“标题”及其中的 N 个项目吗？" for a folder.
std::string DeleteQuestionText(const dom::Node& node);

}  // namespace editing
