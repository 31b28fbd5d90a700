#pragma once
// Conversions between libxml2's strings and std::string (both UTF-8).

#include <libxml/xmlstring.h>
#include <libxml/globals.h>

#include <string>

namespace dom {

inline const xmlChar* Xml(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

inline std::string ToStd(const xmlChar* s) {
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
}

// Takes ownership of a string libxml2 allocated, and frees it.
inline std::string TakeXml(xmlChar* s) {
    std::string out = ToStd(s);
    if (s) xmlFree(s);
    return out;
}

}  // namespace dom
