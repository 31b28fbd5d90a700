#pragma once
// Feed dates for people, in local time the way Chinese readers write them
// ("2024年1月1日 16:00"). A date alone shows no time; a time whose zone the
// feed did not name shows as written; text that is no date shows as it is,
// marked so the page can tell it apart.

#include <ctime>
#include <string>

namespace render {

// The instant in local time, Chinese style.
std::string FormatLocalDate(std::time_t when);

struct ShownDate {
    std::string text;
    // The text as the feed wrote it (trimmed): no date could be read from it.
    bool asWritten = false;
};

ShownDate ShowFeedDate(const std::string& text);

// ShowFeedDate's text.
std::string LocalDateText(const std::string& text);

}  // namespace render
