/*
 * Resolves an encoding label, as found in an XML declaration or a Content-Type header, to one row
 * of a constant table that pairs the encoding's name with the name iconv knows it by. The label is
 * trimmed and lower-cased, found by binary search among the sorted labels, and its index then
 * picks the row. Results are pointers into that table, so an encoding is recognised by its
 * address, which is how the UTF-8 and UTF-16 tests work. Nothing is written after start-up, so
 * lookups can run on several threads at once.
 */
#include "feeds/FeedEncodingLabels.h"

#include <array>
#include <cctype>
#include <cstring>
#include <string>

namespace feeds {

namespace {

// Many labels share one encoding, so each holds an index and not a row of its own. A new label
// must be lower case and stand in strcmp order, or the search can miss it and its neighbours:
// "iso-8859-10" comes before "iso-8859-2", and "koi8-u" before "koi8_r", because '-' sorts below
// '_'.
struct Label {
    const char* label;
    int encoding;  // index into kEncodings
};

// The order must match the rows of kEncodings one for one, since the values are used as indexes:
// kUtf8 is 0 and kWin1252 is 21, the row of windows-1252. Nothing checks this at build time. A row
// added in only one of the two lists would shift all that follow and silently pair their labels
// with the wrong decoder.
enum : int {
    kUtf8, kIbm866, kIso2, kIso3, kIso4, kIso5, kIso6, kIso7, kIso8, kIso8I, kIso10, kIso13, kIso14,
    kIso15, kIso16, kKoi8R, kKoi8U, kMacintosh, kWin874, kWin1250, kWin1251, kWin1252, kWin1253,
    kWin1254, kWin1255, kWin1256, kWin1257, kWin1258, kMacCyrillic, kGb18030, kBig5, kEucJp,
    kIso2022Jp, kShiftJis, kEucKr, kUtf16Be, kUtf16Le,
};

// The first text is the name reported in a decoding result, the second is what iconv_open gets.
// They differ where the web reads a label more widely than its name says: Shift_JIS is decoded as
// CP932 and EUC-KR as CP949. The decoder also compares the names "windows-1252" and "ISO-2022-JP"
// letter by letter, so their spelling must stay. ISO-8859-8 and ISO-8859-8-I convert alike but
// remain two rows, and so two different pointers.
constexpr WebEncoding kEncodings[] = {
    {"UTF-8", "UTF-8"},
    {"IBM866", "IBM866"},
    {"ISO-8859-2", "ISO-8859-2"},
    {"ISO-8859-3", "ISO-8859-3"},
    {"ISO-8859-4", "ISO-8859-4"},
    {"ISO-8859-5", "ISO-8859-5"},
    {"ISO-8859-6", "ISO-8859-6"},
    {"ISO-8859-7", "ISO-8859-7"},
    {"ISO-8859-8", "ISO-8859-8"},
    {"ISO-8859-8-I", "ISO-8859-8"},
    {"ISO-8859-10", "ISO-8859-10"},
    {"ISO-8859-13", "ISO-8859-13"},
    {"ISO-8859-14", "ISO-8859-14"},
    {"ISO-8859-15", "ISO-8859-15"},
    {"ISO-8859-16", "ISO-8859-16"},
    {"KOI8-R", "KOI8-R"},
    {"KOI8-U", "KOI8-U"},
    {"macintosh", "MACINTOSH"},
    {"windows-874", "CP874"},
    {"windows-1250", "CP1250"},
    {"windows-1251", "CP1251"},
    {"windows-1252", "CP1252"},
    {"windows-1253", "CP1253"},
    {"windows-1254", "CP1254"},
    {"windows-1255", "CP1255"},
    {"windows-1256", "CP1256"},
    {"windows-1257", "CP1257"},
    {"windows-1258", "CP1258"},
    {"x-mac-cyrillic", "MAC-CYRILLIC"},
    // The web's "GBK" decoder is the GB18030 one, a superset of both.
    {"GB18030", "GB18030"},
    {"Big5", "BIG5-HKSCS"},
    {"EUC-JP", "EUC-JP"},
    {"ISO-2022-JP", "ISO-2022-JP"},
    {"Shift_JIS", "CP932"},
    {"EUC-KR", "CP949"},
    {"UTF-16BE", "UTF-16BE"},
    {"UTF-16LE", "UTF-16LE"},
};

// The labels of the WHATWG Encoding Standard, sorted for binary search.
constexpr Label kLabels[] = {
    {"866", kIbm866}, {"ansi_x3.4-1968", kWin1252}, {"arabic", kIso6}, {"ascii", kWin1252},
    {"asmo-708", kIso6}, {"big5", kBig5}, {"big5-hkscs", kBig5}, {"chinese", kGb18030},
    {"cn-big5", kBig5}, {"cp1250", kWin1250}, {"cp1251", kWin1251}, {"cp1252", kWin1252},
    {"cp1253", kWin1253}, {"cp1254", kWin1254}, {"cp1255", kWin1255}, {"cp1256", kWin1256},
    {"cp1257", kWin1257}, {"cp1258", kWin1258}, {"cp819", kWin1252}, {"cp866", kIbm866},
    {"csbig5", kBig5}, {"cseuckr", kEucKr}, {"cseucpkdfmtjapanese", kEucJp},
    {"csgb2312", kGb18030}, {"csibm866", kIbm866}, {"csiso2022jp", kIso2022Jp},
    {"csiso58gb231280", kGb18030}, {"csiso88596e", kIso6}, {"csiso88596i", kIso6},
    {"csiso88598e", kIso8}, {"csiso88598i", kIso8I}, {"csisolatin1", kWin1252},
    {"csisolatin2", kIso2}, {"csisolatin3", kIso3}, {"csisolatin4", kIso4},
    {"csisolatin5", kWin1254}, {"csisolatin6", kIso10}, {"csisolatin9", kIso15},
    {"csisolatinarabic", kIso6}, {"csisolatincyrillic", kIso5}, {"csisolatingreek", kIso7},
    {"csisolatinhebrew", kIso8}, {"cskoi8r", kKoi8R}, {"csksc56011987", kEucKr},
    {"csmacintosh", kMacintosh}, {"csshiftjis", kShiftJis}, {"csunicode", kUtf16Le},
    {"cyrillic", kIso5}, {"dos-874", kWin874}, {"ecma-114", kIso6}, {"ecma-118", kIso7},
    {"elot_928", kIso7}, {"euc-jp", kEucJp}, {"euc-kr", kEucKr}, {"gb18030", kGb18030},
    {"gb2312", kGb18030}, {"gb_2312", kGb18030}, {"gb_2312-80", kGb18030}, {"gbk", kGb18030},
    {"greek", kIso7}, {"greek8", kIso7}, {"hebrew", kIso8}, {"ibm819", kWin1252},
    {"ibm866", kIbm866}, {"iso-10646-ucs-2", kUtf16Le}, {"iso-2022-jp", kIso2022Jp},
    {"iso-8859-1", kWin1252}, {"iso-8859-10", kIso10}, {"iso-8859-11", kWin874},
    {"iso-8859-13", kIso13}, {"iso-8859-14", kIso14}, {"iso-8859-15", kIso15},
    {"iso-8859-16", kIso16}, {"iso-8859-2", kIso2}, {"iso-8859-3", kIso3}, {"iso-8859-4", kIso4},
    {"iso-8859-5", kIso5}, {"iso-8859-6", kIso6}, {"iso-8859-6-e", kIso6},
    {"iso-8859-6-i", kIso6}, {"iso-8859-7", kIso7}, {"iso-8859-8", kIso8},
    {"iso-8859-8-e", kIso8}, {"iso-8859-8-i", kIso8I}, {"iso-8859-9", kWin1254},
    {"iso-ir-100", kWin1252}, {"iso-ir-101", kIso2}, {"iso-ir-109", kIso3},
    {"iso-ir-110", kIso4}, {"iso-ir-126", kIso7}, {"iso-ir-127", kIso6}, {"iso-ir-138", kIso8},
    {"iso-ir-144", kIso5}, {"iso-ir-148", kWin1254}, {"iso-ir-149", kEucKr},
    {"iso-ir-157", kIso10}, {"iso-ir-58", kGb18030}, {"iso8859-1", kWin1252},
    {"iso8859-10", kIso10}, {"iso8859-11", kWin874}, {"iso8859-13", kIso13},
    {"iso8859-14", kIso14}, {"iso8859-15", kIso15}, {"iso8859-2", kIso2}, {"iso8859-3", kIso3},
    {"iso8859-4", kIso4}, {"iso8859-5", kIso5}, {"iso8859-6", kIso6}, {"iso8859-7", kIso7},
    {"iso8859-8", kIso8}, {"iso8859-9", kWin1254}, {"iso88591", kWin1252},
    {"iso885910", kIso10}, {"iso885911", kWin874}, {"iso885913", kIso13},
    {"iso885914", kIso14}, {"iso885915", kIso15}, {"iso88592", kIso2}, {"iso88593", kIso3},
    {"iso88594", kIso4}, {"iso88595", kIso5}, {"iso88596", kIso6}, {"iso88597", kIso7},
    {"iso88598", kIso8}, {"iso88599", kWin1254}, {"iso_8859-1", kWin1252},
    {"iso_8859-15", kIso15}, {"iso_8859-1:1987", kWin1252}, {"iso_8859-2", kIso2},
    {"iso_8859-2:1987", kIso2}, {"iso_8859-3", kIso3}, {"iso_8859-3:1988", kIso3},
    {"iso_8859-4", kIso4}, {"iso_8859-4:1988", kIso4}, {"iso_8859-5", kIso5},
    {"iso_8859-5:1988", kIso5}, {"iso_8859-6", kIso6}, {"iso_8859-6:1987", kIso6},
    {"iso_8859-7", kIso7}, {"iso_8859-7:1987", kIso7}, {"iso_8859-8", kIso8},
    {"iso_8859-8:1988", kIso8}, {"iso_8859-9", kWin1254}, {"iso_8859-9:1989", kWin1254},
    {"koi", kKoi8R}, {"koi8", kKoi8R}, {"koi8-r", kKoi8R}, {"koi8-ru", kKoi8U},
    {"koi8-u", kKoi8U}, {"koi8_r", kKoi8R}, {"korean", kEucKr}, {"ks_c_5601-1987", kEucKr},
    {"ks_c_5601-1989", kEucKr}, {"ksc5601", kEucKr}, {"ksc_5601", kEucKr}, {"l1", kWin1252},
    {"l2", kIso2}, {"l3", kIso3}, {"l4", kIso4}, {"l5", kWin1254}, {"l6", kIso10},
    {"l9", kIso15}, {"latin1", kWin1252}, {"latin2", kIso2}, {"latin3", kIso3},
    {"latin4", kIso4}, {"latin5", kWin1254}, {"latin6", kIso10}, {"logical", kIso8I},
    {"mac", kMacintosh}, {"macintosh", kMacintosh}, {"ms932", kShiftJis},
    {"ms_kanji", kShiftJis}, {"shift-jis", kShiftJis}, {"shift_jis", kShiftJis},
    {"sjis", kShiftJis}, {"sun_eu_greek", kIso7}, {"tis-620", kWin874}, {"ucs-2", kUtf16Le},
    {"unicode", kUtf16Le}, {"unicode-1-1-utf-8", kUtf8}, {"unicode11utf8", kUtf8},
    {"unicode20utf8", kUtf8}, {"unicodefeff", kUtf16Le}, {"unicodefffe", kUtf16Be},
    {"us-ascii", kWin1252}, {"utf-16", kUtf16Le}, {"utf-16be", kUtf16Be},
    {"utf-16le", kUtf16Le}, {"utf-8", kUtf8}, {"utf8", kUtf8}, {"visual", kIso8},
    {"windows-1250", kWin1250}, {"windows-1251", kWin1251}, {"windows-1252", kWin1252},
    {"windows-1253", kWin1253}, {"windows-1254", kWin1254}, {"windows-1255", kWin1255},
    {"windows-1256", kWin1256}, {"windows-1257", kWin1257}, {"windows-1258", kWin1258},
    {"windows-31j", kShiftJis}, {"windows-874", kWin874}, {"windows-949", kEucKr},
    {"x-cp1250", kWin1250}, {"x-cp1251", kWin1251}, {"x-cp1252", kWin1252},
    {"x-cp1253", kWin1253}, {"x-cp1254", kWin1254}, {"x-cp1255", kWin1255},
    {"x-cp1256", kWin1256}, {"x-cp1257", kWin1257}, {"x-cp1258", kWin1258},
    {"x-euc-jp", kEucJp}, {"x-gbk", kGb18030}, {"x-mac-cyrillic", kMacCyrillic},
    {"x-mac-roman", kMacintosh}, {"x-mac-ukrainian", kMacCyrillic}, {"x-sjis", kShiftJis},
    {"x-unicode20utf8", kUtf8}, {"x-x-big5", kBig5},
};

// A fixed set of five ASCII blanks, independent of the locale; unlike isspace, it leaves out the
// vertical tab.
bool IsLabelSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

}  // namespace

// Takes a label as written in the feed or header: " Latin1 " is trimmed, lower-cased to "latin1",
// found with index kWin1252, and returns the row windows-1252 / CP1252. Returns null for a label
// it does not know.
const WebEncoding* EncodingForLabel(std::string_view label) {
    while (!label.empty() && IsLabelSpace(label.front())) label.remove_prefix(1);
    while (!label.empty() && IsLabelSpace(label.back())) label.remove_suffix(1);
    // Tested after trimming, so a label of blanks alone counts as empty, which is also what the
    // decoder passes when a feed declares nothing. The longest label in the table has 19
    // characters; the bound spares copying and searching overlong text from a feed.
    if (label.empty() || label.size() > 40) return nullptr;
    // The copy supplies the terminating NUL that strcmp needs and a string_view does not promise.
    std::string key(label);
    // The cast matters because tolower is undefined for negative values, which bytes over 0x7F
    // become where char is signed.
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t low = 0;
    size_t high = std::size(kLabels);
    // The candidates are always the range from low up to but not including high. It shrinks on
    // each pass, even with one label left, so the loop ends.
    while (low < high) {
        const size_t mid = (low + high) / 2;
        const int order = std::strcmp(kLabels[mid].label, key.c_str());
        // The row has static storage: the caller never frees it, and every label of one encoding
        // yields the same address.
        if (order == 0) return &kEncodings[kLabels[mid].encoding];
        if (order < 0) {
            low = mid + 1;
        } else {
            // Since high is exclusive, this already drops the label at mid; mid - 1 would skip one
            // not yet compared.
            high = mid;
        }
    }
    // For the decoder, null means to go on to its next source: from the XML declaration to the
    // HTTP charset, then to testing the bytes themselves.
    return nullptr;
}

// Compares addresses, so it holds only for pointers from EncodingForLabel, not for a copied row.
// Null gives false.
bool IsUtf8(const WebEncoding* encoding) { return encoding == &kEncodings[kUtf8]; }

// True for either byte order. The decoder sets this against whether the bytes contain NULs near
// the start, and passes over a label when the two disagree. The plain label "utf-16" means
// little-endian here; a byte-order mark has been dealt with before labels are looked at.
bool IsUtf16(const WebEncoding* encoding) {
    return encoding == &kEncodings[kUtf16Be] || encoding == &kEncodings[kUtf16Le];
}

}  // namespace feeds
