/*
 * Turns paths and URIs into local files and their bytes into XML trees. A reference in a document
 * is escaped, resolved against the document's URI and reduced to a path; ReadRegularFile then
 * loads a path under a size cap, and ParseXml builds the tree from those bytes. Path functions
 * report failure with an empty string, while reading and parsing also fill `error` with text meant
 * for the reader. No state is kept between calls.
 */
#include "render/SafeFiles.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/uri.h>
#include <sys/stat.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "treedoc/DomParseGuard.h"

namespace render {

namespace {

// Lets each early return in ReadRegularFile close the file.
struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Code 0 means the parser recorded no error, so only the general sentence is given. Otherwise line
// and message are added, with the newline that ends libxml2's messages stripped so the closing
// bracket stays on the same line.
std::string ParseFailure(xmlParserCtxtPtr ctxt) {
    const xmlError* e = &ctxt->lastError;
    if (e->code == 0) return "文档不是格式正确的 XML";
    std::string reason = e->message ? e->message : "";
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) reason.pop_back();
    return "文档不是格式正确的 XML（第 " + std::to_string(e->line) + " 行：" + reason + "）";
}

}  // namespace

std::string CanonicalPath(const std::string& path) {
    if (path.empty()) return {};
    // Given a null buffer, realpath allocates the result with malloc, hence the deleter `free`.
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr),
                                                         &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

bool IsInsideFolder(const std::string& path, const std::string& folder) {
    if (path.empty() || folder.empty()) return false;
    // The root already ends in a slash, so the general test below would look for a second one at
    // path[1] and turn down "/a".
    if (folder == "/") return path.size() > 1 && path[0] == '/';
    // The character after the prefix must be a slash: "/data/feeds2/a" starts with "/data/feeds"
    // but has '2' there and is outside. The folder itself does not count as inside.
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

std::string PathFromUri(const std::string& uri) {
    // A plain path is not decoded, so a "%20" in it stays three characters of the file name.
    if (uri.rfind('/', 0) == 0) return uri;
    static const std::string kFile = "file://";
    if (uri.size() < kFile.size()) return {};
    for (std::size_t i = 0; i < kFile.size(); ++i) {
        // The scheme matches in any letter case; the size check above keeps the index in range.
        if (std::tolower(static_cast<unsigned char>(uri[i])) != kFile[i]) return {};
    }
    std::string rest = uri.substr(kFile.size());
    // Erases 9 of the 10 characters matched, keeping the slash: "localhost/tmp/a" becomes
    // "/tmp/a". Another host name leaves no leading slash and is turned down on the next line.
    if (rest.rfind("localhost/", 0) == 0) rest.erase(0, 9);
    if (rest.empty() || rest[0] != '/') return {};
    XmlText decoded(reinterpret_cast<xmlChar*>(xmlURIUnescapeString(rest.c_str(), 0, nullptr)));
    return decoded ? Text(decoded.get()) : std::string();
}

std::string FileUriOf(const std::string& path) {
    // Slashes stay as separators, while a literal '%' is escaped too, so that PathFromUri gives
    // back the same path.
    XmlText escaped(xmlURIEscapeStr(Xml(path), Xml("/")));
    return "file://" + Text(escaped.get());
}

std::string ResolveLocalReference(const std::string& reference, const std::string& baseUri) {
    // Characters a URI may not hold as they stand (spaces, Chinese) are
    // escaped first; the reserved ones and existing escapes are kept.
    XmlText escaped(xmlURIEscapeStr(Xml(reference), Xml(":/?#[]@!$&'()*+,;=%")));
    XmlText resolved(xmlBuildURI(escaped.get(), Xml(baseUri)));
    return resolved ? PathFromUri(Text(resolved.get())) : std::string();
}

bool ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& bytes,
                     std::string& error) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        error = "文件不存在或无法读取";
        return false;
    }
    // Tested before opening, since opening a named pipe could block.
    if (!S_ISREG(st.st_mode)) {
        error = "不是普通文件";
        return false;
    }
    if (static_cast<std::size_t>(st.st_size) > maxBytes) {
        error = "文件太大";
        return false;
    }
    std::unique_ptr<std::FILE, FileClose> f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        error = "文件无法读取";
        return false;
    }
    bytes.clear();
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0) {
        bytes.append(buffer, n);
        // Checked again while reading, because the file can grow after its size was taken. `bytes`
        // then holds a partial file, so use it only when the result is true.
        if (bytes.size() > maxBytes) {
            error = "文件太大";
            return false;
        }
    }
    // fread returns 0 both at the end of the file and on an error; only this tells them apart.
    if (std::ferror(f.get())) {
        error = "文件读取出错";
        return false;
    }
    return true;
}

XmlDoc ParseXml(const std::string& bytes, const std::string& url, xmlDictPtr dict,
                std::string& error) {
    // The libxml2 call below takes the length as an int.
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        error = "文件太大";
        return nullptr;
    }
    dom::XmlParserContext ctxt(
        xmlCreateMemoryParserCtxt(bytes.data(), static_cast<int>(bytes.size())));
    if (!ctxt) {
        error = "内存不足";
        return nullptr;
    }
    // Must happen before parsing, which stores names in the dictionary. The context releases its
    // dictionary when it is freed, so it gives up its own and takes a reference to the caller's.
    if (dict) {
        if (ctxt->dict) xmlDictFree(ctxt->dict);
        ctxt->dict = dict;
        xmlDictReference(dict);
    }
    // No network and no DTD loading. Internal entities are held to the same
    // bounds as when the program loads a document, and replaced by their
    // text: the page only reads them. Anything else about entities refuses.
    xmlCtxtUseOptions(ctxt.get(), XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_NOERROR |
                                      XML_PARSE_NOWARNING);
    dom::ParseGuard guard(ctxt.get(), dom::EntityReferences::Replaced);
    xmlParseDocument(ctxt.get());
    // Takes the tree from the context, so the error returns below free it exactly once.
    XmlDoc doc(ctxt->myDoc);
    ctxt->myDoc = nullptr;
    // Asked before well-formedness, so that a refused document is reported with the reason for the
    // refusal.
    if (guard.Refused()) {
        error = "文档的实体不予接受（" + guard.Refusal().reason + "）";
        return nullptr;
    }
    // The parser can leave a partial tree for a malformed document, so a non-null `doc` alone is
    // not enough.
    if (!ctxt->wellFormed || !doc) {
        error = ParseFailure(ctxt.get());
        return nullptr;
    }
    if (!url.empty()) {
        if (doc->URL) xmlFree(const_cast<xmlChar*>(doc->URL));
        doc->URL = xmlStrdup(Xml(url));
    }
    return doc;
}

}  // namespace render
