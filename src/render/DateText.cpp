/*
 * Turns a feed's date text into a UTC instant, and an instant into local text. ParseFeedDate trims
 * the text and tries the ISO parser, then the RFC 822 one; each moves a Cursor over the text,
 * demands that nothing is left over and hands its fields to ToInstant, which checks ranges and
 * removes the zone offset. Failure travels up as an empty optional, and LocalDateText then falls
 * back to the trimmed input. The Cursor holds only a view, so the text must outlive it.
 */
#include "render/DateText.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <string_view>

namespace render {

namespace {

// Reads the text left to right; every step either consumes what it wants or
// leaves the position where it was.
class Cursor {
public:
    explicit Cursor(std::string_view s) : m_s(s) {}

    bool AtEnd() const { return m_pos >= m_s.size(); }
    // The null character at the end lets Take fail there without a bounds check of its own.
    char Peek() const { return AtEnd() ? '\0' : m_s[m_pos]; }
    // Commas count as blanks, so "Mon, 01 Jan" and "Mon 01 Jan" read alike.
    void SkipSpaces() {
        while (!AtEnd() && (std::isspace(static_cast<unsigned char>(Peek())) || Peek() == ',')) {
            ++m_pos;
        }
    }
    bool Take(char c) {
        if (Peek() != c) return false;
        ++m_pos;
        return true;
    }
    // Exactly `minDigits` to `maxDigits` digits.
    bool Number(int minDigits, int maxDigits, int& value) {
        std::size_t start = m_pos;
        value = 0;
        while (!AtEnd() && std::isdigit(static_cast<unsigned char>(Peek())) &&
               m_pos - start < static_cast<std::size_t>(maxDigits)) {
            value = value * 10 + (Peek() - '0');
            ++m_pos;
        }
        // Too few digits put the position back, but `value` keeps what was read: on "5", Number(2,
        // 2, value) fails with value 5. Callers must not use it after a failure.
        if (m_pos - start < static_cast<std::size_t>(minDigits)) {
            m_pos = start;
            return false;
        }
        return true;
    }
    std::string Word() {
        std::string w;
        while (!AtEnd() && std::isalpha(static_cast<unsigned char>(Peek()))) {
            w += static_cast<char>(std::tolower(static_cast<unsigned char>(Peek())));
            ++m_pos;
        }
        return w;
    }
    void SkipDigits() {
        while (!AtEnd() && std::isdigit(static_cast<unsigned char>(Peek()))) ++m_pos;
    }

private:
    std::string_view m_s;
    std::size_t m_pos = 0;
};

// Compares just the first three letters of an already lower-cased word, so "sep", "sept" and
// "september" all give 9. Zero means no month.
int MonthOf(const std::string& word) {
    static constexpr std::array<std::string_view, 12> kMonths = {
        "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    if (word.size() < 3) return 0;
    for (std::size_t i = 0; i < kMonths.size(); ++i) {
        if (word.compare(0, 3, kMonths[i]) == 0) return static_cast<int>(i) + 1;
    }
    return 0;
}

// Minutes east of UTC for a zone word of RFC 822; false when unknown.
bool ZoneWordOffset(const std::string& word, int& minutes) {
    struct Zone {
        std::string_view name;
        int hours;
    };
    static constexpr std::array<Zone, 12> kZones = {{{"gmt", 0}, {"ut", 0}, {"utc", 0}, {"z", 0},
                                                     {"est", -5}, {"edt", -4}, {"cst", -6},
                                                     {"cdt", -5}, {"mst", -7}, {"mdt", -6},
                                                     {"pst", -8}, {"pdt", -7}}};
    for (const Zone& z : kZones) {
        if (word == z.name) {
            minutes = z.hours * 60;
            return true;
        }
    }
    return false;
}

// "+0800", "-05:00", "Z", a zone word, or nothing (read as UTC).
bool Zone(Cursor& c, int& minutes) {
    c.SkipSpaces();
    minutes = 0;
    if (c.AtEnd()) return true;
    const char sign = c.Peek();
    if (sign == '+' || sign == '-') {
        c.Take(sign);
        int hh = 0, mm = 0;
        if (!c.Number(2, 2, hh)) return false;
        c.Take(':');
        // Minutes are optional, as in "+08"; the reset discards a digit that a failed read may
        // have left in `mm`.
        if (!c.Number(2, 2, mm)) mm = 0;
        if (hh > 14 || mm > 59) return false;
        minutes = (sign == '-' ? -1 : 1) * (hh * 60 + mm);
        return true;
    }
    if (c.Take('Z') || c.Take('z')) return true;
    return ZoneWordOffset(c.Word(), minutes);
}

// The month test must come before the kDays lookup, which short-circuiting then keeps in range.
// Second 60 admits a leap second, which timegm carries into the next minute. Lower bounds for the
// clock are not needed, as Number yields no negatives.
bool ValidDate(int year, int month, int day, int hour, int minute, int second) {
    static constexpr std::array<int, 12> kDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return year >= 1970 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= kDays[month - 1] && hour <= 23 && minute <= 59 && second <= 60;
}

std::optional<std::time_t> ToInstant(int year, int month, int day, int hour, int minute,
                                     int second, int zoneMinutes) {
    if (!ValidDate(year, month, day, hour, minute, second)) return std::nullopt;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    const std::time_t utc = timegm(&tm);
    // Years start at 1970, so -1, the second before the epoch, can only mean failure here.
    if (utc == static_cast<std::time_t>(-1)) return std::nullopt;
    // Local time is UTC plus the offset, so the offset is subtracted: 16:00 at +0800 has
    // zoneMinutes 480, and taking off 28800 seconds gives 08:00 UTC.
    return utc - static_cast<std::time_t>(zoneMinutes) * 60;
}

// hh:mm[:ss]
bool Clock(Cursor& c, int& hour, int& minute, int& second) {
    second = 0;
    if (!c.Number(1, 2, hour) || !c.Take(':') || !c.Number(2, 2, minute)) return false;
    if (c.Take(':') && !c.Number(2, 2, second)) return false;
    return true;
}

// [Day,] DD Mon YYYY hh:mm[:ss] zone
std::optional<std::time_t> ParseRfc822(std::string_view text) {
    Cursor c(text);
    c.SkipSpaces();
    int day = 0;
    // A failed Number does not move, so a leading day name can still be read by Word. The name is
    // not checked against the date.
    if (!c.Number(1, 2, day)) {
        if (c.Word().empty()) return std::nullopt;  // the day name
        c.SkipSpaces();
        if (!c.Number(1, 2, day)) return std::nullopt;
    }
    c.SkipSpaces();
    c.Take('-');
    const int month = MonthOf(c.Word());
    if (month == 0) return std::nullopt;
    c.Take('-');
    c.SkipSpaces();
    int year = 0;
    if (!c.Number(2, 4, year)) return std::nullopt;
    // Two-digit years pivot at 70: 24 becomes 2024, 99 becomes 1999.
    if (year < 100) year += year < 70 ? 2000 : 1900;
    c.SkipSpaces();
    int hour = 0, minute = 0, second = 0, zone = 0;
    // A date without a time is midnight UTC.
    if (!c.AtEnd()) {
        if (!Clock(c, hour, minute, second) || !Zone(c, zone)) return std::nullopt;
        c.SkipSpaces();
        if (!c.AtEnd()) return std::nullopt;
    }
    return ToInstant(year, month, day, hour, minute, second, zone);
}

// YYYY-MM-DD[(T| )hh:mm[:ss[.fff]][zone]]
std::optional<std::time_t> ParseIso8601(std::string_view text) {
    Cursor c(text);
    c.SkipSpaces();
    int year = 0, month = 0, day = 0;
    if (!c.Number(4, 4, year) || !c.Take('-') || !c.Number(2, 2, month) || !c.Take('-') ||
        !c.Number(2, 2, day)) {
        return std::nullopt;
    }
    int hour = 0, minute = 0, second = 0, zone = 0;
    if (c.Take('T') || c.Take('t') || c.Take(' ')) {
        if (!Clock(c, hour, minute, second)) return std::nullopt;
        if (c.Take('.')) c.SkipDigits();
        if (!Zone(c, zone)) return std::nullopt;
    }
    c.SkipSpaces();
    if (!c.AtEnd()) return std::nullopt;
    return ToInstant(year, month, day, hour, minute, second, zone);
}

std::string Trimmed(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

}  // namespace

std::optional<std::time_t> ParseFeedDate(const std::string& text) {
    const std::string t = Trimmed(text);
    if (t.empty() || t.size() > 100) return std::nullopt;
    // No text fits both forms: this one needs four digits first, while RFC 822 reads at most two
    // before the month.
    if (auto iso = ParseIso8601(t)) return iso;
    return ParseRfc822(t);
}

std::string FormatLocalDate(std::time_t when) {
    std::tm local{};
    // Uses the process's time zone; an instant whose year does not fit gives an empty string.
    if (!localtime_r(&when, &local)) return {};
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%d年%d月%d日 %02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
    return buffer;
}

std::string LocalDateText(const std::string& text) {
    if (auto when = ParseFeedDate(text)) return FormatLocalDate(*when);
    return Trimmed(text);
}

}  // namespace render
