#pragma once
// Why a feed was refused, in the words the user reads: Chinese for the
// faults feeds commonly have, libxml2's own message for the rest.

#include <string>

#include "feeds/FeedXmlReader.h"

namespace feeds {

inline constexpr const char* kNotAFeed = "不是订阅源";
inline constexpr const char* kEmptyFeed = "订阅源是空的";

// The reason for a refused XML feed, naming the element or value at fault
// when libxml2 gives one.
std::string ReasonForXmlError(const XmlReadError& error);

}  // namespace feeds
