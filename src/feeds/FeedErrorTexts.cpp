/*
 * Turns a failed XML read into the reason shown to the user. ReasonForXmlError searches a fixed
 * table by libxml2 error code, puts the name at fault into the text and appends libxml2's own
 * message in brackets; for a code without a row it gives that message alone, or a general sentence
 * when there is none.
 */
#include "feeds/FeedErrorTexts.h"

#include <libxml/xmlerror.h>

#include "treedoc/Dom.h"

namespace feeds {

namespace {

struct ErrorText {
    int code;
    const char* text;  // "%s" stands for the name or value at fault
};

// The search stops at the first row with the code, and only the first placeholder in a text is
// filled.
constexpr ErrorText kTexts[] = {
    {XML_ERR_DOCUMENT_EMPTY, "不是 XML 文档，找不到开始标签"},
    {XML_ERR_DOCUMENT_END, "根元素结束后还有多余的内容"},
    {XML_ERR_TAG_NAME_MISMATCH, "结束标签与开始标签 <%s> 不匹配"},
    {XML_ERR_TAG_NOT_FINISHED, "文档在标签 <%s> 结束之前就结束了"},
    {XML_ERR_LTSLASH_REQUIRED, "缺少结束标签"},
    {XML_ERR_GT_REQUIRED, "标签缺少“>”"},
    {XML_ERR_UNDECLARED_ENTITY, "未定义的实体 &%s;"},
    {XML_ERR_ENTITYREF_SEMICOL_MISSING, "实体引用缺少分号（“&”应写作 &amp;）"},
    {XML_ERR_NAME_REQUIRED, "“&”或“<”后面缺少名称（应写作 &amp; 或 &lt;）"},
    {XML_ERR_INVALID_CHAR, "文档含有 XML 不允许的字符"},
    {XML_ERR_INVALID_DEC_CHARREF, "无效的字符引用"},
    {XML_ERR_INVALID_HEX_CHARREF, "无效的字符引用"},
    {XML_ERR_INVALID_CHARREF, "无效的字符引用"},
    {XML_ERR_LT_IN_ATTRIBUTE, "属性值中含有“<”"},
    {XML_ERR_ATTRIBUTE_WITHOUT_VALUE, "属性 %s 没有值"},
    {XML_ERR_ATTRIBUTE_NOT_STARTED, "属性值缺少引号"},
    {XML_ERR_ATTRIBUTE_NOT_FINISHED, "属性值没有结束"},
    {XML_ERR_ATTRIBUTE_REDEFINED, "属性 %s 重复出现"},
    {XML_ERR_RESERVED_XML_NAME, "XML 声明只能出现在文档开头"},
    {XML_ERR_STRING_NOT_CLOSED, "引号没有结束"},
    {XML_ERR_CDATA_NOT_FINISHED, "CDATA 段没有结束"},
    {XML_ERR_COMMENT_NOT_FINISHED, "注释没有结束"},
    {XML_ERR_INVALID_ENCODING, "文档的字节不符合其编码"},
    {XML_ERR_UNSUPPORTED_ENCODING, "不支持的编码"},
    {XML_ERR_EXTRA_CONTENT, "根元素结束后还有多余的内容"},
    {XML_ERR_NOT_WELL_BALANCED, "标签没有正确嵌套"},
    {XML_ERR_HYPHEN_IN_COMMENT, "注释中含有“--”"},
    {XML_ERR_SPACE_REQUIRED, "缺少空白"},
    {XML_ERR_INTERNAL_ERROR, "文档超出了解析器的限制"},
};

}  // namespace

std::string ReasonForXmlError(const XmlReadError& error) {
    // Tested first because this refusal is told by the loader's own code, not by libxml2's.
    if (error.code == dom::kLoadErrorEntities) return "订阅源声明了实体，不予接受";
    for (const ErrorText& entry : kTexts) {
        if (entry.code != error.libxmlCode) continue;
        std::string text = entry.text;
        const size_t at = text.find("%s");
        // A plain replacement, not a format call, so percent signs in a name from the feed are
        // copied as they stand.
        if (at != std::string::npos) text.replace(at, 2, error.detail.substr(0, 80));
        return text + "（" + error.message + "）";
    }
    return error.message.empty() ? std::string("文档不是格式正确的 XML") : error.message;
}

}  // namespace feeds
