#pragma once
// Feed dates for people: the RFC 822 dates of RSS and the ISO 8601 / RFC 3339
// dates of Atom and JSON Feed, shown in local time in the way Chinese readers
// write them ("2024年1月1日 16:00"). Text that is no date is shown as it is.

#include <ctime>
#include <optional>
#include <string>

namespace render {

// The instant a date text names, when it is one of the forms above.
std::optional<std::time_t> ParseFeedDate(const std::string& text);

// The instant in local time, Chinese style.
std::string FormatLocalDate(std::time_t when);

// FormatLocalDate of the parsed text, or the text itself (trimmed).
std::string LocalDateText(const std::string& text);

}  // namespace render
