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

// One reading of the feed written into `out` as it goes; a reading that
// fails leaves behind what it wrote, which the next one starts over.
struct Reading {
    Reading(TreeTextOutput& out, const FeedSource& source, std::string updated, bool repaired)
        : writer(out, {source.url, std::move(updated), repaired, source.etag, source.lastModified}),
          repaired(repaired) {
        content.sink = &writer;
    }
    Reading(const Reading&) = delete;  // the content points at this writer
    Reading& operator=(const Reading&) = delete;

    FeedTreeWriter writer;
    FeedContent content;
    bool repaired;
};

ConvertedFeed Written(Reading& reading) {
    reading.writer.Finish(reading.content.channel, reading.content.omitted);
    ConvertedFeed result;
    result.ok = true;
    result.repaired = reading.repaired;
    result.entryCount = reading.writer.EntryCount();
    result.omittedCount = reading.content.omitted;
    result.first = reading.writer.First();
    return result;
}

ConvertedFeed ConvertJson(TreeTextOutput& out, const FeedSource& source, const std::string& base,
                          std::string_view text, const FeedLimits& limits, bool lossy) {
    Reading reading(out, source, NowIso8601(), lossy);
    const JsonReadResult read = ReadJsonFeed(text, base, limits, reading.content);
    if (read.notAFeed) return Refused(kFeedErrorNotAFeed, kNotAFeed);
    if (!read.ok) return Refused(dom::kLoadErrorParse, read.error, read.line, read.column);
    return Written(reading);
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

ConvertedFeed ConvertFeed(const FeedSource& source, const FeedLimits& limits, TreeTextOutput& out) {
    const std::string base = LinkBase(source);
    const DecodedFeed decoded = DecodeFeedBytes(source.bytes, source.httpContentType);
    if (TrimXmlSpace(decoded.text).empty()) return Refused(dom::kLoadErrorParse + 4, kEmptyFeed);
    if (LooksLikeJson(decoded.text))
        return ConvertJson(out, source, base, decoded.text, limits, decoded.lossy);

    // Both readings name the same moment, the one the copy is made.
    const std::string updated = NowIso8601();
    Reading strict(out, source, updated, decoded.lossy);
    const XmlReadResult first = ReadXmlFeed(decoded.text, base, false, limits, strict.content);
    if (first.outcome == XmlReadOutcome::Feed) return Written(strict);
    out.Restart();

    // Not well-formed, or another root first (a PHP warning's "<br />" before
    // the feed): read it again as peers do, from repaired text with libxml2's
    // recovery. When that finds no feed either, the reason given is the first
    // reading's.
    const std::string repairedText = RepairFeedText(decoded.text);
    Reading lenient(out, source, updated, true);
    const XmlReadResult second = ReadXmlFeed(repairedText, base, true, limits, lenient.content);
    if (second.outcome == XmlReadOutcome::Feed) return Written(lenient);
    if (second.outcome == XmlReadOutcome::NotAFeed || first.outcome == XmlReadOutcome::NotAFeed) {
        return Refused(kFeedErrorNotAFeed, kNotAFeed);
    }
    return RefusedXml(first.error);
}

ConvertedFeed ConvertFeed(const FeedSource& source, const FeedLimits& limits) {
    TreeTextOutput out;
    ConvertedFeed converted = ConvertFeed(source, limits, out);
    if (converted.ok) converted.document = std::move(out.Text());
    return converted;
}

}  // namespace feeds
