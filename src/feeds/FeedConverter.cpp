/*
 * Runs a feed through decoding, reading and writing, and returns either a finished tree document
 * or a refusal with its code and reason. Text that looks like JSON goes to the JSON reader alone;
 * other text gets a strict XML reading and, if that finds no feed, a lenient one over repaired
 * text. Every success leaves through Written and every failure through Refused, so the result's
 * fields are filled in one place each. The only state that outlives a call is the shared limits
 * object.
 */
#include "feeds/FeedConverter.h"

#include <ctime>

#include "feeds/FeedDecoding.h"
#include "feeds/FeedErrorTexts.h"
#include "feeds/FeedJsonReader.h"
#include "feeds/FeedRepair.h"
#include "feeds/FeedTreeWriter.h"
#include "feeds/FeedValues.h"
#include "feeds/FeedXmlReader.h"
#include "treedoc/Dom.h"
#include "treedoc/Locations.h"

namespace feeds {

namespace {

// Uses gmtime_r with its own buffer because conversions may run on several threads. The text is 20
// characters, as in "2024-01-02T03:04:05Z", and fits the array with its NUL.
std::string NowIso8601() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

ConvertedFeed Refused(uint32_t code, std::string reason, int line = 0, int column = 0) {
    ConvertedFeed result;
    result.errorCode = code;
    result.error = std::move(reason);
    result.errorLine = line;
    result.errorColumn = column;
    return result;
}

// An error that carries no code of its own (0) is reported as a general parse error, so a refusal
// from here does not show code 0.
ConvertedFeed RefusedXml(const XmlReadError& error) {
    return Refused(error.code ? error.code : dom::kLoadErrorParse, ReasonForXmlError(error),
                   error.line, error.column);
}

ConvertedFeed Written(const FeedSource& source, FeedContent& content, bool repaired) {
    ConvertedFeed result;
    result.ok = true;
    result.repaired = repaired;
    result.entryCount = content.entries.size();
    result.omittedCount = content.omitted;
    // Repaired and Omitted are empty strings when there is nothing to tell, the same form an ETag
    // takes when the server sent none.
    const RootAttributes root = {
        {"Title", content.channel.title},
        {"Href", content.channel.link},
        {"Updated", NowIso8601()},
        {"Repaired", repaired ? "1" : ""},
        {"Omitted", content.omitted ? std::to_string(content.omitted) : ""},
        {"ETag", source.etag},
        {"LastModified", source.lastModified},
    };
    result.document = WriteFeedTree(source.url, root, content.entries);
    if (!content.entries.empty()) {
        const FeedEntry& first = content.entries.front();
        auto value = [&first](EntryAttribute which) {
            const std::string* found = first.Find(which);
            return found ? *found : std::string();
        };
        result.first.title = value(EntryAttribute::Title);
        result.first.href = value(EntryAttribute::Href);
        result.first.date = value(EntryAttribute::Date);
        if (!first.descriptions.empty()) result.first.description = first.descriptions.front();
    }
    return result;
}

ConvertedFeed ConvertJson(const FeedSource& source, const std::string& base, std::string_view text,
                          const FeedLimits& limits, bool lossy) {
    FeedContent content;
    const JsonReadResult read = ReadJsonFeed(text, base, limits, content);
    // Asked before the general failure, so that JSON of another kind gets the not-a-feed code
    // instead of a parse error with a position.
    if (read.notAFeed) return Refused(kFeedErrorNotAFeed, kNotAFeed);
    if (!read.ok) return Refused(dom::kLoadErrorParse, read.error, read.line, read.column);
    return Written(source, content, lossy);
}

// Where the feed's relative links start from: the reply's Content-Location
// when it names a web address, else the address the feed came from.
std::string LinkBase(const FeedSource& source) {
    const std::string location(TrimXmlSpace(source.contentLocation));
    if (location.empty()) return source.url;
    const std::string resolved = ResolveUri(location, source.url);
    return treedoc::IsWebUrl(resolved) ? resolved : source.url;
}

}  // namespace

// Callers get the one shared object to change, with no lock around it. ConvertFeed called without
// limits uses the struct's own defaults, not this object.
FeedLimits& DefaultFeedLimits() {
    static FeedLimits limits;
    return limits;
}

ConvertedFeed ConvertFeed(const FeedSource& source, const FeedLimits& limits) {
    const std::string base = LinkBase(source);
    const DecodedFeed decoded = DecodeFeedBytes(source.bytes, source.httpContentType);
    if (TrimXmlSpace(decoded.text).empty()) return Refused(dom::kLoadErrorParse + 4, kEmptyFeed);
    // There is no way back from here: JSON that fails to read is refused and not tried as XML.
    if (LooksLikeJson(decoded.text))
        return ConvertJson(source, base, decoded.text, limits, decoded.lossy);

    FeedContent strict;
    const XmlReadResult first = ReadXmlFeed(decoded.text, base, false, limits, strict);
    // A well-formed feed still counts as repaired when decoding had to replace or reinterpret
    // bytes.
    if (first.outcome == XmlReadOutcome::Feed) return Written(source, strict, decoded.lossy);

    // Not well-formed, or another root first (a PHP warning's "<br />" before
    // the feed): read it again as peers do, from repaired text with libxml2's
    // recovery. When that finds no feed either, the reason given is the first
    // reading's.
    strict = {};
    const std::string repairedText = RepairFeedText(decoded.text);
    // A fresh container, so entries gathered before the strict reading failed cannot appear twice.
    FeedContent lenient;
    const XmlReadResult second = ReadXmlFeed(repairedText, base, true, limits, lenient);
    if (second.outcome == XmlReadOutcome::Feed) return Written(source, lenient, true);
    if (second.outcome == XmlReadOutcome::NotAFeed || first.outcome == XmlReadOutcome::NotAFeed) {
        return Refused(kFeedErrorNotAFeed, kNotAFeed);
    }
    // The first error's line and column count in the decoded text; the second's would count in the
    // repaired text, which the server never sent.
    return RefusedXml(first.error);
}

}  // namespace feeds
