#include "exchange/BookmarkHtml.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "feeds/FeedDecoding.h"
#include "feeds/FeedValues.h"

namespace exchange {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

constexpr size_t kMaxReference = 32;

// Named (&amp;) and numeric (&#38;, &#x26;) references decoded; a "&" that
// starts none stays as it is, as browsers read it.
std::string DecodeReferences(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const size_t amp = text.find('&', i);
        if (amp == std::string_view::npos) break;
        out.append(text.substr(i, amp - i));
        // References are short: the ";" is looked for only that far, so a
        // text of many "&" costs no more than one of few.
        const size_t found = text.substr(amp + 1, kMaxReference).find(';');
        const size_t semicolon = found == std::string_view::npos ? found : amp + 1 + found;
        if (semicolon == std::string_view::npos) {
            out += '&';
            i = amp + 1;
            continue;
        }
        const std::string_view name = text.substr(amp + 1, semicolon - amp - 1);
        unsigned long code = 0;
        bool known = false;
        if (name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const std::string digits(name.substr(hex ? 2 : 1));
            char* rest = nullptr;
            code = digits.empty() ? 0 : std::strtoul(digits.c_str(), &rest, hex ? 16 : 10);
            known = !digits.empty() && rest && *rest == '\0' &&
                    std::isxdigit(static_cast<unsigned char>(digits[0]));
            if (known && (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))) {
                code = 0xFFFD;
            }
        } else if (!name.empty()) {
            code = feeds::HtmlEntityCodePoint(name);
            known = code != 0;
        }
        if (known) {
            feeds::AppendUtf8(out, static_cast<unsigned>(code));
        } else {
            out.append(text.substr(amp, semicolon - amp + 1));
        }
        i = semicolon + 1;
    }
    out.append(text.substr(std::min(i, text.size())));
    return out;
}

// Titles are one line; the file's own line breaks are layout.
std::string OneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r' || c == '\t' || c == '\f') c = ' ';
    }
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// One tag of the file: its name in lower case and, for an opening tag, the
// attributes this reader wants.
struct Tag {
    std::string name;
    bool closing = false;
    std::string href;
    std::string feedUrl;
    bool hasFeedUrl = false;
};

// Reads the tags and the text between them, in file order. Comments, the
// DOCTYPE and processing instructions are passed over.
class TagScanner {
public:
    explicit TagScanner(std::string_view text) : m_text(text) {}

    // The text up to the next tag (raw, references not decoded), then that
    // tag; false at the end of the file, with the remaining text.
    bool Next(std::string_view& text, Tag& tag) {
        size_t start = m_pos;
        while (true) {
            const size_t lt = m_text.find('<', m_pos);
            if (lt == std::string_view::npos || lt + 1 >= m_text.size()) {
                text = m_text.substr(start);
                m_pos = m_text.size();
                return false;
            }
            const char next = m_text[lt + 1];
            if (m_text.compare(lt, 4, "<!--") == 0) {
                text = m_text.substr(start, lt - start);
                const size_t end = m_text.find("-->", lt + 4);
                m_pos = end == std::string_view::npos ? m_text.size() : end + 3;
                tag = Tag{};
                return true;
            }
            if (next == '!' || next == '?') {
                text = m_text.substr(start, lt - start);
                const size_t end = m_text.find('>', lt);
                m_pos = end == std::string_view::npos ? m_text.size() : end + 1;
                tag = Tag{};
                return true;
            }
            const bool closing = next == '/';
            const size_t nameStart = lt + (closing ? 2 : 1);
            if (nameStart >= m_text.size() ||
                !std::isalpha(static_cast<unsigned char>(m_text[nameStart]))) {
                m_pos = lt + 1;  // a "<" of the text
                continue;
            }
            text = m_text.substr(start, lt - start);
            ReadTag(nameStart, closing, tag);
            return true;
        }
    }

private:
    void ReadTag(size_t i, bool closing, Tag& tag) {
        tag = Tag{};
        tag.closing = closing;
        const size_t nameStart = i;
        while (i < m_text.size() && !IsSpace(m_text[i]) && m_text[i] != '>' && m_text[i] != '/')
            ++i;
        tag.name = Lower(m_text.substr(nameStart, i - nameStart));
        // Attributes: name, name=value, name="value", name='value'.
        while (i < m_text.size() && m_text[i] != '>') {
            if (IsSpace(m_text[i]) || m_text[i] == '/') {
                ++i;
                continue;
            }
            const size_t attrStart = i;
            while (i < m_text.size() && !IsSpace(m_text[i]) && m_text[i] != '>' &&
                   m_text[i] != '=' && m_text[i] != '/') {
                ++i;
            }
            const std::string attribute = Lower(m_text.substr(attrStart, i - attrStart));
            while (i < m_text.size() && IsSpace(m_text[i])) ++i;
            if (i >= m_text.size() || m_text[i] != '=') continue;
            ++i;
            while (i < m_text.size() && IsSpace(m_text[i])) ++i;
            std::string_view value;
            if (i < m_text.size() && (m_text[i] == '"' || m_text[i] == '\'')) {
                const char quote = m_text[i];
                const size_t end = m_text.find(quote, i + 1);
                const size_t stop = end == std::string_view::npos ? m_text.size() : end;
                value = m_text.substr(i + 1, stop - i - 1);
                i = std::min(stop + 1, m_text.size());
            } else {
                const size_t valueStart = i;
                while (i < m_text.size() && !IsSpace(m_text[i]) && m_text[i] != '>') ++i;
                value = m_text.substr(valueStart, i - valueStart);
            }
            if (closing) continue;
            if (attribute == "href") tag.href = DecodeReferences(value);
            if (attribute == "feedurl") {
                tag.feedUrl = DecodeReferences(value);
                tag.hasFeedUrl = true;
            }
        }
        m_pos = std::min(i + 1, m_text.size());
    }

    std::string_view m_text;
    size_t m_pos = 0;
};

bool IsEntryTag(const std::string& name) {
    return name == "dt" || name == "dd" || name == "dl" || name == "a" || name == "h3" ||
           name == "hr" || name == "h1" || name == "title";
}

// Builds the entries from the file's tags. The format is flat apart from
// <DL>: <DT><H3> names a folder whose <DL> follows, <DT><A> is a bookmark,
// <DD> describes the entry before it, and a <DL> without a folder before it
// (the file's outer list) belongs to the list it stands in. Browsers never
// close <DT> and <DD>, so nothing else is taken to nest: a folder of any
// number of bookmarks is read whole.
class BookmarkReader {
public:
    explicit BookmarkReader(ImportResult& result) : m_result(result) {
        m_lists.push_back({&result.items, nullptr, 0, {}, 0});
    }

    void Read(std::string_view text) {
        TagScanner scanner(text);
        std::string_view between;
        Tag tag;
        while (true) {
            const bool more = scanner.Next(between, tag);
            if (m_capture != Capture::kNone) m_captured.append(between);
            if (!more) break;
            if (!tag.name.empty()) OnTag(tag);
        }
        EndCapture();
        // A file that ends with lists still open: their folders are whole too.
        while (m_lists.size() > 1) {
            TakeOwnLink(*m_lists.back().folder);
            m_lists.pop_back();
        }
        if (m_heading) {
            m_result.title = *m_heading;
        } else if (m_title) {
            m_result.title = *m_title;
        }
    }

private:
    enum class Capture { kNone, kBookmark, kFolder, kDescription, kHeading, kTitle };

    struct List {
        std::vector<ExchangeItem>* items;
        ExchangeItem* folder;  // the folder whose list this is; none for the outer one
        int depth;
        std::optional<size_t> pendingFolder;  // the folder whose <DL> may come next
        int outerLists;                       // <DL>s inside this list that belong to it
    };

    void OnTag(const Tag& tag) {
        if (m_capture != Capture::kNone) {
            // A title ends at its closing tag, or at the next entry when the file forgot it.
            const bool ends = IsEntryTag(tag.name) &&
                              (!tag.closing || m_captureTag == tag.name || tag.name == "dl");
            if (!ends) return;
            EndCapture();
            if (tag.closing && tag.name != "dl") return;
        }
        if (tag.closing) {
            if (tag.name == "dl") CloseList();
            return;
        }
        List& list = m_lists.back();
        if (tag.name == "a") {
            m_bookmark = tag;
            StartCapture(Capture::kBookmark, "a");
        } else if (tag.name == "h3") {
            StartCapture(Capture::kFolder, "h3");
        } else if (tag.name == "dl") {
            OpenList();
        } else if (tag.name == "dd") {
            // The description of the entry just before, when it was kept.
            if (!list.items->empty() && list.items->back().description.empty() &&
                !m_lastWasDropped) {
                StartCapture(Capture::kDescription, "dd");
            }
        } else if (tag.name == "h1") {
            if (!m_heading) StartCapture(Capture::kHeading, "h1");
        } else if (tag.name == "title") {
            if (!m_title) StartCapture(Capture::kTitle, "title");
        }
    }

    void StartCapture(Capture what, const char* tag) {
        m_capture = what;
        m_captureTag = tag;
        m_captured.clear();
    }

    void EndCapture() {
        const Capture what = m_capture;
        m_capture = Capture::kNone;
        if (what == Capture::kNone) return;
        std::string text = OneLine(DecodeReferences(m_captured));
        List& list = m_lists.back();
        switch (what) {
            case Capture::kBookmark:
                AddBookmark(std::move(text), list);
                break;
            case Capture::kFolder: {
                ExchangeItem folder;
                folder.folder = true;
                folder.title = std::move(text);
                list.items->push_back(std::move(folder));
                list.pendingFolder = list.items->size() - 1;
                m_lastWasDropped = false;
                break;
            }
            case Capture::kDescription:
                list.items->back().description = std::move(text);
                break;
            case Capture::kHeading:
                m_heading = std::move(text);
                break;
            case Capture::kTitle:
                m_title = std::move(text);
                break;
            case Capture::kNone:
                break;
        }
    }

    void AddBookmark(std::string title, List& list) {
        list.pendingFolder.reset();
        ExchangeItem item;
        item.title = std::move(title);
        item.href = KeptWebAddress(m_bookmark.href);
        item.feedUrl = KeptWebAddress(m_bookmark.feedUrl);
        m_lastWasDropped = item.href.empty() && item.feedUrl.empty();
        if (m_lastWasDropped) {
            ++(m_bookmark.hasFeedUrl && !m_bookmark.feedUrl.empty() ? m_result.omitted.feeds
                                                                    : m_result.omitted.links);
            return;
        }
        if (item.title.empty()) item.title = item.href.empty() ? item.feedUrl : item.href;
        if (!item.feedUrl.empty()) item.title = FileTitle(item.title);
        list.items->push_back(std::move(item));
    }

    void OpenList() {
        List& list = m_lists.back();
        if (!list.pendingFolder) {
            ++list.outerLists;
            return;
        }
        if (list.depth >= kMaxFolderDepth) throw ExchangeError("书签文件的文件夹嵌套过深");
        ExchangeItem& folder = (*list.items)[*list.pendingFolder];
        list.pendingFolder.reset();
        // The folder's list is filled only while it is the innermost, so the
        // vector that holds the folder does not move meanwhile.
        m_lists.push_back({&folder.children, &folder, list.depth + 1, {}, 0});
    }

    void CloseList() {
        List& list = m_lists.back();
        if (list.outerLists > 0) {
            --list.outerLists;
        } else if (m_lists.size() > 1) {
            TakeOwnLink(*list.folder);
            m_lists.pop_back();
        }
    }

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

    ImportResult& m_result;
    std::vector<List> m_lists;
    Capture m_capture = Capture::kNone;
    std::string m_captureTag;
    std::string m_captured;
    Tag m_bookmark;
    bool m_lastWasDropped = false;
    std::optional<std::string> m_heading;  // the file's <H1>, its own name
    std::optional<std::string> m_title;    // its <TITLE>, when it has no <H1>
};

// Browsers write UTF-8 and say so in a META element; text that is valid
// UTF-8 is taken as such even when the META says otherwise. Other text is
// decoded by the META's charset, else by detection.
std::string CharsetOfMeta(const std::string& bytes) {
    const std::string head = Lower(std::string_view(bytes).substr(0, 4096));
    const size_t at = head.find("charset=");
    if (at == std::string::npos) return {};
    const size_t start = at + 8;
    size_t end = start;
    while (end < head.size() && (std::isalnum(static_cast<unsigned char>(head[end])) ||
                                 head[end] == '-' || head[end] == '_')) {
        ++end;
    }
    return head.substr(start, end - start);
}

// Each character is replaced once, in a single pass, so the "&" of an inserted entity isn't
// escaped again: "A & <B>" gives "A &amp; &lt;B&gt;". Double quotes are covered because addresses
// are written inside double-quoted attributes.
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
    std::string decoded;
    std::string_view text = bytes;
    if (!feeds::IsValidUtf8(bytes)) {
        const feeds::DecodedFeed converted =
            feeds::DecodeFeedBytes(bytes, "text/html; charset=" + CharsetOfMeta(bytes));
        decoded = std::string(converted.text);
        text = decoded;
    }
    ImportResult result;
    BookmarkReader(result).Read(text);
    PruneEmptyFolders(result.items, result.omitted.emptyFolders);
    return result;
}

// Texts are copied as bytes under a header that declares UTF-8, so they must be UTF-8 already. The
// DOCTYPE line is one of the marks ReadBookmarkHtml accepts.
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
