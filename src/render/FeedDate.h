#pragma once
// Reading the date texts feeds carry. Copies keep them as the feed wrote them;
// only the page reads them, so every form real feeds use is read here:
// - RFC 822 (RSS) with any zone name or numeric zone, two-digit years, with or
//   without seconds, weekday or time; asctime and JavaScript's Date text;
// - ISO 8601 / RFC 3339 (Atom, JSON Feed), extended or basic, with or without
//   zone, time or fractions;
// - regional forms: Y/M/D, D.M.Y, D/M/Y or M/D/Y where only one reading is
//   possible, 2027年1月2日 13:05, month names in English, French, German,
//   Spanish, Portuguese, Italian and Dutch.
// Anything else is no date: a wrong instant is worse than the text as written.

#include <ctime>
#include <optional>
#include <string_view>

namespace render {

// What a date text says, as far as it says it.
struct FeedDate {
    int year = 0;
    int month = 0;
    int day = 0;
    // False for a date alone: no time of day was given.
    bool hasTime = false;
    int hour = 0;
    int minute = 0;
    int second = 0;
    // Minutes east of UTC. Empty when a regional form names no zone: its
    // writer meant their own clock, which is shown as written. The standard
    // forms without a zone are read as UTC, as feed readers agree.
    std::optional<int> zoneMinutes;
};

std::optional<FeedDate> ReadFeedDate(std::string_view text);

// The instant of a date with a time and a zone.
std::optional<std::time_t> InstantOf(const FeedDate& date);

}  // namespace render
