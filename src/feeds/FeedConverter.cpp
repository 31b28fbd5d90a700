#include "feeds/FeedConverter.h"

#include "feeds/FeedConversion.h"
#include "treedoc/Dom.h"
#include "treedoc/TreeFormat.h"

namespace feeds {

ConvertedFeed ConvertFeed(const FeedSource& source, const FeedLimits&) {
    ConvertedFeed result;
    dom::Document feed = dom::Document::Create();
    if (!feed.LoadBytes(source.bytes, source.url)) {
        const dom::ParseError& e = feed.GetParseError();
        result.error = e.reason;
        result.errorCode = e.code;
        result.errorLine = e.line;
        result.errorColumn = e.column;
        return result;
    }
    std::string whyNot;
    const dom::Document tree = ConvertFeedToTree(feed, &whyNot);
    if (!tree) {
        result.error = whyNot;
        return result;
    }
    bool firstSeen = false;
    for (dom::Node n = tree.DocumentElement().FirstChild(); n; n = n.NextSibling()) {
        if (!firstSeen) {
            result.first.title = treedoc::GetNodeAttribute(n, treedoc::kAttrTitle);
            result.first.href = treedoc::GetNodeAttribute(n, treedoc::kAttrHref);
            result.first.date = treedoc::GetNodeAttribute(n, treedoc::kAttrDate);
            result.first.description = treedoc::GetNodeDescription(n);
            firstSeen = true;
        }
        ++result.entryCount;
    }
    result.document = tree.Serialize();
    result.ok = true;
    return result;
}

}  // namespace feeds
