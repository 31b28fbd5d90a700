#pragma once
// Small feeds for tests to serve from the loopback server or write to files.

#include <string>

namespace testsupport {

// An RSS 2.0 feed of one item titled `title`, linking to http://e.test/1.
inline std::string OneItemRss(const std::string& title) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel><item><title>" +
           title + "</title><link>http://e.test/1</link></item></channel></rss>";
}

// An RSS 2.0 channel titled `title` of the site `site`, with one item, 头条,
// linking to `site` + "1".
inline std::string ChannelRss(const std::string& title, const std::string& site) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel><title>" +
           title + "</title><link>" + site + "</link><item><title>头条</title><link>" + site +
           "1</link></item></channel></rss>";
}

}  // namespace testsupport
