#pragma once
// Helpers shared by the feed conversion tests: run the converter on bytes and
// look at what it wrote the way the tree reads it back.

#include <gtest/gtest.h>

#include <string>

#include "feeds/FeedConverter.h"
#include "treedoc/Dom.h"

namespace conversiontest {

inline feeds::ConvertedFeed Convert(const std::string& bytes,
                                    const std::string& url = "http://feeds.test/rss",
                                    const std::string& contentType = "",
                                    const feeds::FeedLimits& limits = {}) {
    feeds::FeedSource source;
    source.bytes = bytes;
    source.url = url;
    source.httpContentType = contentType;
    return feeds::ConvertFeed(source, limits);
}

// The written document as the program's own loader reads it.
inline dom::Document Load(const feeds::ConvertedFeed& converted) {
    dom::Document doc = dom::Document::Create();
    EXPECT_TRUE(doc.LoadXml(converted.document)) << doc.GetParseError().reason << "\n"
                                                 << converted.document;
    return doc;
}

// One line per TreeNode: its Title, Href and Date in document order, then
// its Desc texts. What an entry keeps beyond those is left to DescribeWhole.
inline std::string Describe(const dom::Document& tree) {
    std::string out;
    const dom::Node root = tree.DocumentElement();
    if (!root) return "(no root)";
    for (dom::Node n = root.FirstChild(); n; n = n.NextSibling()) {
        out += n.Name() + "[";
        bool first = true;
        for (const std::string& name : n.AttributeNames()) {
            if (name != "Title" && name != "Href" && name != "Date") continue;
            out += (first ? "" : " ") + name + "=" + n.GetAttribute(name);
            first = false;
        }
        for (dom::Node c = n.FirstChild(); c; c = c.NextSibling()) {
            if (c.Name() == "Desc") out += "{" + c.Name() + ":" + c.Text() + "}";
        }
        out += "]\n";
    }
    return out;
}

// Every attribute and child of each TreeNode, children with their attributes.
inline std::string DescribeWhole(const dom::Document& tree) {
    std::string out;
    const dom::Node root = tree.DocumentElement();
    if (!root) return "(no root)";
    for (dom::Node n = root.FirstChild(); n; n = n.NextSibling()) {
        out += n.Name() + "[";
        bool first = true;
        for (const std::string& name : n.AttributeNames()) {
            out += (first ? "" : " ") + name + "=" + n.GetAttribute(name);
            first = false;
        }
        for (dom::Node c = n.FirstChild(); c; c = c.NextSibling()) {
            out += "{" + c.Name();
            for (const std::string& name : c.AttributeNames())
                out += " " + name + "=" + c.GetAttribute(name);
            if (!c.Text().empty()) out += ":" + c.Text();
            out += "}";
        }
        out += "]\n";
    }
    return out;
}

// Converts, expects success, and describes the entries.
inline std::string Entries(const std::string& bytes,
                           const std::string& url = "http://feeds.test/rss",
                           const std::string& contentType = "") {
    const feeds::ConvertedFeed converted = Convert(bytes, url, contentType);
    EXPECT_TRUE(converted.ok) << converted.error;
    if (!converted.ok) return "(failed: " + converted.error + ")";
    return Describe(Load(converted));
}

inline std::string Rss2(const std::string& items) {
    return "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>T</title>" + items +
           "</channel></rss>";
}

}  // namespace conversiontest
