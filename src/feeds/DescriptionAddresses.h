#pragma once
// The addresses inside an entry's HTML description: relative ones made
// absolute before the copy is written (the page that shows the copy has a
// file address of its own, against which they would point nowhere), and the
// first picture found for an entry that names none. A careful scan of the
// start tags, not a parse: everything else in the text stays byte for byte
// as the feed wrote it, and the page's sanitiser still judges the result.

#include <cstddef>
#include <string>
#include <string_view>

namespace feeds {

// `html` with the relative addresses of links, pictures and media (a and
// area href, img/source/video/audio/track/embed/iframe src, srcset, video
// poster, object data) resolved against `base`, an absolute web address.
// Addresses with a scheme, fragments alone and whatever cannot be resolved
// to a web address are left as written.
std::string ResolveDescriptionAddresses(std::string_view html, const std::string& base);

// The src of the first img in `html` that is, or resolves against `base`
// to, a web address of at most `maxBytes`; empty when there is none.
std::string FirstWebImage(std::string_view html, const std::string& base, size_t maxBytes);

}  // namespace feeds
