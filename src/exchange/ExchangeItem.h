#pragma once
// The plain entries that travel between our tree documents and other
// programs' files (OPML subscription lists, browsers' bookmark files): a link,
// a feed, or a folder of them. Readers fill these; writers read them.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace exchange {

struct ExchangeItem {
    std::string title;
    std::string href;     // the page; for a feed, its site; a folder may have one too
    std::string feedUrl;  // not empty: the entry is a feed
    std::string description;
    bool folder = false;
    std::vector<ExchangeItem> children;  // only for a folder
};

// Entries an import left out, by what they were.
struct Omitted {
    int links = 0;         // not an http or https address (javascript:, place:, file:)
    int feeds = 0;         // a feed whose address is not http or https
    int emptyFolders = 0;  // nothing left in them
    int notFeeds = 0;      // links, where only feeds are taken (OPML into 新闻订阅)
    int Total() const { return links + feeds + emptyFolders + notFeeds; }
};

// "0 个略去", or the count with what it was: "3 个略去 (2 个非网页地址的链接,
// 1 个空文件夹)".
std::string OmittedSummary(const Omitted& omitted);

// What a reader made of a file.
struct ImportResult {
    std::string title;  // the file's own title, when it has one
    std::vector<ExchangeItem> items;
    Omitted omitted;
};

// The one exception type of this layer: a file that cannot be read as what
// it claims to be, with the reason in Chinese for the user.
class ExchangeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Folders nest at most this deep. Our documents are read with libxml2's
// default nesting limit, so a deeper import would save a file we could not
// load again.
inline constexpr int kMaxFolderDepth = 64;

// Reads a file to import: a regular file no larger than downloads may be.
// Throws ExchangeError.
std::string ReadImportFile(const std::string& path);

// The address with surrounding white space removed when it is an http or
// https address; empty otherwise (javascript: bookmarklets, place:, file:).
std::string KeptWebAddress(const std::string& address);

// A title that also names a file (a feed's downloaded copy, an imported
// document): one line, at most kMaxFileTitle characters, so that the name
// stays within what file systems take (255 bytes; a Chinese character is 3).
inline constexpr size_t kMaxFileTitle = 80;
std::string FileTitle(const std::string& title);

// Text as an XML document may hold it: invalid UTF-8 becomes U+FFFD, and
// the characters XML 1.0 forbids (control characters other than tab and
// line breaks, U+FFFE, U+FFFF) are left out. libxml2 writes whatever it is
// given, and a document holding such a character would not load again.
std::string XmlSafeText(const std::string& text);

// Counts of what a list holds, folders included, at every depth.
struct ItemCounts {
    int links = 0;
    int feeds = 0;
    int folders = 0;
};
ItemCounts CountItems(const std::vector<ExchangeItem>& items);

// Drops folders that hold nothing (after the readers' filtering), counting
// each one dropped into `dropped`; one with a page of its own becomes a link.
void PruneEmptyFolders(std::vector<ExchangeItem>& items, int& dropped);

}  // namespace exchange
