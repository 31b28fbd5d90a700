#pragma once
// The tree document format: names, keywords, templates, and the two reading
// operations every other part uses to look at a TreeNode.

#include <string>

#include "treedoc/Dom.h"

namespace treedoc {

inline constexpr const char* kTreeElement = "Tree";
inline constexpr const char* kTreeNodeElement = "TreeNode";
inline constexpr const char* kDescElement = "Desc";

inline constexpr const char* kAttrType = "Type";
inline constexpr const char* kAttrBaseUrl = "BaseURL";
inline constexpr const char* kAttrTitle = "Title";
inline constexpr const char* kAttrHref = "Href";
inline constexpr const char* kAttrNodeSrc = "NodeSrc";
inline constexpr const char* kAttrRss = "Rss";
inline constexpr const char* kAttrDate = "Date";
inline constexpr const char* kAttrImg = "Img";
// On the root of a downloaded copy: the validators of the reply it came
// from, sent back with the next download of the same source.
inline constexpr const char* kAttrETag = "ETag";
inline constexpr const char* kAttrLastModified = "LastModified";

// What a feed copy's TreeNode keeps of its entry beyond Title, Href, Date
// and Desc. Readers that know nothing of them skip them: the attributes come
// after the old ones and the elements after the Desc elements.
inline constexpr const char* kAttrAuthor = "Author";  // names joined by ", "
inline constexpr const char* kAttrImage = "Image";    // the entry's picture, absolute http(s)
inline constexpr const char* kEnclosureElement = "Enclosure";  // Href, Type, Length
inline constexpr const char* kAttrLength = "Length";
inline constexpr const char* kCategoryElement = "Category";  // Term
inline constexpr const char* kAttrTerm = "Term";
// Between an entry's authors in kAttrAuthor.
inline constexpr const char* kAuthorSeparator = ", ";

inline constexpr const char* kTypeFav = "fav";
inline constexpr const char* kTypeHot = "hot";
inline constexpr const char* kTypeRss = "rss";
inline constexpr const char* kTypeUrl = "url";
inline constexpr const char* kImgUpd = "upd";

// The favourites template, exactly as new favourites documents start.
inline constexpr const char* kFavouritesTemplate =
    "<?xml version=\"1.0\" encoding=\"utf-8\" ?><?xml-stylesheet type=\"text/xsl\" "
    "href=\"fav.xsl\" ?><Tree Type=\"fav\"><TreeNode Title=\"新建收藏夹\"/></Tree>";

// The feed document template: prefix + feed URL ("&" escaped once) + suffix.
inline constexpr const char* kFeedTemplatePrefix =
    "<?xml version=\"1.0\" encoding=\"utf-8\" ?><?xml-stylesheet type=\"text/xsl\" "
    "href=\"rss.xsl\" ?><Tree Type=\"rss\" BaseURL=\"";
inline constexpr const char* kFeedTemplateSuffix = "\"></Tree>";

// Text of attribute `name` of `node`, empty when absent or when the node has
// no attribute collection. Absent and empty are not told apart.
std::string GetNodeAttribute(const dom::Node& node, const std::string& name);

// Text of the node's first child when that child is a Desc element, else empty.
std::string GetNodeDescription(const dom::Node& node);

// True when the node's first child exists and is named `name`.
bool FirstChildIsNamed(const dom::Node& node, const char* name);

// "错误代码 0x%.8X 行:%d,列:%d,原因:%s" filled from a parse error.
std::string FormatParseError(const dom::ParseError& error);

}  // namespace treedoc
