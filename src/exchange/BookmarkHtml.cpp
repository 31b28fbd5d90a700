#include "exchange/BookmarkHtml.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <cstring>
#include <memory>
#include <optional>

#include "treedoc/XmlString.h"

namespace exchange {

namespace {

struct HtmlDocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using HtmlDocPtr = std::unique_ptr<xmlDoc, HtmlDocFree>;

bool IsNamed(const xmlNode* node, const char* name) {
    // The HTML parser gives element names in lower case.
    return node->type == XML_ELEMENT_NODE &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

std::string Attribute(const xmlNode* node, const char* name) {
    return dom::TakeXml(xmlGetProp(node, dom::Xml(name)));
}

// Titles are one line; the file's own line breaks are layout.
std::string OneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    }
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string TextOf(const xmlNode* node) { return OneLine(dom::TakeXml(xmlNodeGetContent(node))); }

// The text directly inside `node`, without that of the elements in it.
std::string OwnText(const xmlNode* node) {
    std::string text;
    for (const xmlNode* c = node->children; c; c = c->next) {
        if (c->type == XML_TEXT_NODE) text += dom::TakeXml(xmlNodeGetContent(c));
    }
    return OneLine(std::move(text));
}

bool IsValidUtf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t extra = 0;
        if (c < 0x80) {
            extra = 0;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
        } else {
            return false;
        }
        if (i + extra >= s.size() && extra > 0) return false;
        for (size_t k = 1; k <= extra; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        }
        i += extra + 1;
    }
    return true;
}

const xmlNode* FindElement(const xmlNode* node, const char* name, int depth) {
    for (; node && depth < 8; node = node->next) {
        if (IsNamed(node, name)) return node;
        if (const xmlNode* found = FindElement(node->children, name, depth + 1)) return found;
    }
    return nullptr;
}

// Walks the parsed file in document order. A folder's <DL> may come out of
// the parser inside its <DT> or beside it; either way it belongs to the <H3>
// met last at that level.
class BookmarkWalker {
public:
    explicit BookmarkWalker(int& dropped) : m_dropped(dropped) {}

    // Walks `first` and its following siblings.
    void Walk(const xmlNode* first, int depth, std::vector<ExchangeItem>& out,
              std::optional<size_t>& pendingFolder) {
        // Whatever the parser lets through, our own walk stays shallow.
        if (++m_elementDepth > kMaxElementDepth) throw ExchangeError("书签文件的元素嵌套过深");
        for (const xmlNode* n = first; n; n = n->next) {
            if (n->type != XML_ELEMENT_NODE) continue;
            if (IsNamed(n, "a")) {
                AddBookmark(n, out);
                pendingFolder.reset();
            } else if (IsNamed(n, "h3")) {
                ExchangeItem folder;
                folder.folder = true;
                folder.title = TextOf(n);
                out.push_back(std::move(folder));
                pendingFolder = out.size() - 1;
                m_lastWasDropped = false;
            } else if (IsNamed(n, "dl")) {
                if (pendingFolder) {
                    if (depth >= kMaxFolderDepth) throw ExchangeError("书签文件的文件夹嵌套过深");
                    const size_t index = *pendingFolder;
                    pendingFolder.reset();
                    std::vector<ExchangeItem> children;
                    std::optional<size_t> inner;
                    Walk(n->children, depth + 1, children, inner);
                    out[index].children = std::move(children);
                    TakeOwnLink(out[index]);
                } else {
                    Walk(n->children, depth, out, pendingFolder);
                }
            } else if (IsNamed(n, "dd")) {
                // The description of the entry just before. The parser keeps a
                // <DD> open, so the folder's <DL> that follows may end up inside.
                if (!out.empty() && out.back().description.empty() && !m_lastWasDropped) {
                    out.back().description = OwnText(n);
                }
                Walk(n->children, depth, out, pendingFolder);
            } else if (IsNamed(n, "h1") || IsNamed(n, "title") || IsNamed(n, "hr")) {
                continue;  // the file's own heading, and separators: nothing in a tree document
            } else {
                Walk(n->children, depth, out, pendingFolder);
            }
        }
        --m_elementDepth;
    }

private:
    // A folder whose first entry is a plain bookmark of the folder's own
    // title is an item that opens that page and has children, as we write it.
    static void TakeOwnLink(ExchangeItem& folder) {
        if (folder.children.empty()) return;
        const ExchangeItem& first = folder.children.front();
        if (first.folder || !first.feedUrl.empty() || first.title != folder.title) return;
        folder.href = first.href;
        if (folder.description.empty()) folder.description = first.description;
        folder.children.erase(folder.children.begin());
    }

    void AddBookmark(const xmlNode* a, std::vector<ExchangeItem>& out) {
        ExchangeItem item;
        item.title = TextOf(a);
        item.href = KeptWebAddress(Attribute(a, "href"));
        item.feedUrl = KeptWebAddress(Attribute(a, "feedurl"));
        m_lastWasDropped = item.href.empty() && item.feedUrl.empty();
        if (m_lastWasDropped) {
            ++m_dropped;
            return;
        }
        if (item.title.empty()) item.title = item.href.empty() ? item.feedUrl : item.href;
        if (!item.feedUrl.empty()) item.title = FileTitle(item.title);
        out.push_back(std::move(item));
    }

    static constexpr int kMaxElementDepth = 1000;
    int& m_dropped;
    int m_elementDepth = 0;
    bool m_lastWasDropped = false;
};

std::string EscapeHtml(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

void WriteFolderList(const ExchangeItem& folder, int depth, std::string& out);

void WriteList(const std::vector<ExchangeItem>& items, int depth, std::string& out,
               const ExchangeItem* ownLink = nullptr) {
    const std::string indent(static_cast<size_t>(depth) * 4, ' ');
    out += indent + "<DL><p>\n";
    if (ownLink) {
        out += indent + "    <DT><A HREF=\"" + EscapeHtml(ownLink->href) + "\">" +
               EscapeHtml(ownLink->title) + "</A>\n";
        if (!ownLink->description.empty()) {
            out += indent + "    <DD>" + EscapeHtml(ownLink->description) + "\n";
        }
    }
    for (const ExchangeItem& item : items) {
        if (item.folder) {
            out += indent + "    <DT><H3>" + EscapeHtml(item.title) + "</H3>\n";
            WriteFolderList(item, depth + 1, out);
        } else {
            const std::string& page = item.href.empty() ? item.feedUrl : item.href;
            out += indent + "    <DT><A HREF=\"" + EscapeHtml(page) + "\"";
            if (!item.feedUrl.empty()) out += " FEEDURL=\"" + EscapeHtml(item.feedUrl) + "\"";
            out += ">" + EscapeHtml(item.title) + "</A>\n";
        }
        // A folder's own link carries its description.
        if (!item.description.empty() && !(item.folder && !item.href.empty())) {
            out += indent + "    <DD>" + EscapeHtml(item.description) + "\n";
        }
    }
    out += indent + "</DL><p>\n";
}

// Browsers' bookmark folders have no address of their own, and their
// importers drop attributes they do not know. A folder that opens a page
// therefore carries that page as its first bookmark, under the folder's own
// title: every browser keeps it, and our reader folds it back.
void WriteFolderList(const ExchangeItem& folder, int depth, std::string& out) {
    WriteList(folder.children, depth, out, folder.href.empty() ? nullptr : &folder);
}

}  // namespace

ImportResult ReadBookmarkHtml(const std::string& bytes) {
    if (bytes.find("<!DOCTYPE NETSCAPE-Bookmark-file") == std::string::npos &&
        bytes.find("<!doctype netscape-bookmark-file") == std::string::npos &&
        bytes.find("<DL") == std::string::npos && bytes.find("<dl") == std::string::npos) {
        throw ExchangeError("不是书签文件：没有书签列表（<DL>）");
    }
    // Browsers write UTF-8 and say so in a META element; text that is valid
    // UTF-8 is taken as such even when the META is missing.
    const char* encoding = IsValidUtf8(bytes) ? "UTF-8" : nullptr;
    const int options = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                        HTML_PARSE_NONET | HTML_PARSE_COMPACT;
    HtmlDocPtr doc(
        htmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, encoding, options));
    if (!doc || !xmlDocGetRootElement(doc.get())) {
        throw ExchangeError("不是书签文件：无法解析");
    }
    ImportResult result;
    BookmarkWalker walker(result.dropped);
    std::optional<size_t> pending;
    walker.Walk(doc->children, 0, result.items, pending);
    const xmlNode* heading = FindElement(doc->children, "h1", 0);
    if (!heading) heading = FindElement(doc->children, "title", 0);
    if (heading) result.title = TextOf(heading);
    PruneEmptyFolders(result.items, result.dropped);
    return result;
}

std::string WriteBookmarkHtml(const std::string& title, const std::vector<ExchangeItem>& items) {
    std::string out =
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
        "<!-- Written by Vantiro; browsers import it as a bookmark file. -->\n"
        "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n";
    out += "<TITLE>" + EscapeHtml(title) + "</TITLE>\n";
    out += "<H1>" + EscapeHtml(title) + "</H1>\n";
    WriteList(items, 0, out);
    return out;
}

}  // namespace exchange
