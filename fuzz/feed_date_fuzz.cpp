// libFuzzer target: any bytes as a feed entry's date text, read and shown as
// the feed page does. A date that is read names a real day and an instant
// within a day of it; one that is not is shown as written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

#include "render/DateText.h"
#include "render/FeedDate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<render::FeedDate> date = render::ReadFeedDate(text);
    const render::ShownDate shown = render::ShowFeedDate(text);
    if (shown.asWritten == date.has_value()) std::abort();
    if (!date) return 0;
    if (date->month < 1 || date->month > 12 || date->day < 1 || date->day > 31) std::abort();
    if (date->hour > 23 || date->minute > 59 || date->second > 60) std::abort();
    if (const std::optional<std::time_t> when = render::InstantOf(*date)) {
        std::tm written{};
        written.tm_year = date->year - 1900;
        written.tm_mon = date->month - 1;
        written.tm_mday = date->day;
        const std::time_t day = timegm(&written);
        if (*when < day - 15 * 3600 || *when > day + 39 * 3600) std::abort();
    }
    if (shown.text.empty()) std::abort();
    return 0;
}
