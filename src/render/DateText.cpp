#include "render/DateText.h"

#include <cctype>
#include <cstdio>

#include "render/FeedDate.h"

namespace render {

namespace {

std::string Trimmed(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// The calendar date, and the clock time where one was given, as the feed
// wrote them: for a date alone or a time without a zone there is no instant
// to convert.
std::string WrittenDate(const FeedDate& date) {
    char buffer[64];
    if (date.hasTime) {
        std::snprintf(buffer, sizeof buffer, "%d年%d月%d日 %02d:%02d", date.year, date.month,
                      date.day, date.hour, date.minute);
    } else {
        std::snprintf(buffer, sizeof buffer, "%d年%d月%d日", date.year, date.month, date.day);
    }
    return buffer;
}

}  // namespace

std::string FormatLocalDate(std::time_t when) {
    std::tm local{};
    // Uses the process's time zone; an instant whose year does not fit gives an empty string.
    if (!localtime_r(&when, &local)) return {};
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%d年%d月%d日 %02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
    return buffer;
}

ShownDate ShowFeedDate(const std::string& text) {
    std::string trimmed = Trimmed(text);
    const std::optional<FeedDate> date = ReadFeedDate(trimmed);
    if (!date) return {.text = std::move(trimmed), .asWritten = true};
    if (const std::optional<std::time_t> when = InstantOf(*date)) {
        return {.text = FormatLocalDate(*when), .asWritten = false};
    }
    return {.text = WrittenDate(*date), .asWritten = false};
}

std::string LocalDateText(const std::string& text) { return ShowFeedDate(text).text; }

}  // namespace render
