#include "render/FeedDate.h"

#include <array>
#include <initializer_list>
#include <string>

namespace render {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

constexpr std::string_view kNoBreakSpace = "\u00a0";

// Reads the text left to right; every step either consumes what it wants or
// leaves the position where it was. A cursor is cheap to copy, which is how a
// reading that may fail is tried.
class Cursor {
public:
    explicit Cursor(std::string_view s) : m_s(s) {}

    bool AtEnd() const { return m_pos >= m_s.size(); }
    char Peek() const { return AtEnd() ? '\0' : m_s[m_pos]; }
    // Spaces and the commas feeds put between fields.
    void SkipSpaces() {
        while (!AtEnd()) {
            if (IsSpace(Peek()) || Peek() == ',') {
                ++m_pos;
            } else if (!Take(kNoBreakSpace)) {
                return;
            }
        }
    }
    bool Take(char c) {
        if (Peek() != c) return false;
        ++m_pos;
        return true;
    }
    bool Take(std::string_view s) {
        if (m_s.substr(m_pos).substr(0, s.size()) != s) return false;
        m_pos += s.size();
        return true;
    }
    // `minDigits` to `maxDigits` digits; more digits are left for the next step.
    bool Number(int minDigits, int maxDigits, int& value) {
        const std::size_t start = m_pos;
        value = 0;
        while (IsDigit(Peek()) && m_pos - start < static_cast<std::size_t>(maxDigits)) {
            value = value * 10 + (Peek() - '0');
            ++m_pos;
        }
        if (m_pos - start < static_cast<std::size_t>(minDigits)) {
            m_pos = start;
            return false;
        }
        return true;
    }
    // A number of `minDigits` to `maxDigits` digits that ends there: "202700"
    // is no day followed by a year.
    bool Whole(int minDigits, int maxDigits, int& value) {
        const std::size_t start = m_pos;
        if (Number(minDigits, maxDigits, value) && !IsDigit(Peek())) return true;
        m_pos = start;
        return false;
    }
    // All the digits that stand here (at most nine); how many they were.
    int Run(int& value) {
        int digits = 0;
        value = 0;
        while (IsDigit(Peek()) && digits < 9) {
            value = value * 10 + (Peek() - '0');
            ++m_pos;
            ++digits;
        }
        return IsDigit(Peek()) ? 0 : digits;
    }
    void SkipDigits() {
        while (IsDigit(Peek())) ++m_pos;
    }
    // Letters, lower-cased: ASCII and the accented Latin letters of Western
    // European month and day names (é, û, ç, ä, ß …).
    std::string Word() {
        std::string w;
        while (!AtEnd()) {
            const char c = Peek();
            if (IsAsciiLetter(c)) {
                w += static_cast<char>(c | 0x20);
                ++m_pos;
                continue;
            }
            if (c != '\xC3' || m_pos + 1 >= m_s.size()) break;
            const auto second = static_cast<unsigned char>(m_s[m_pos + 1]);
            if (second < 0x80 || second == 0x97 || second == 0xB7) break;  // × and ÷
            w += c;
            w += static_cast<char>(second <= 0x9E ? second + 0x20 : second);
            m_pos += 2;
        }
        return w;
    }
    // Past the next `close`; false (and not moved) when there is none.
    bool SkipPast(char close) {
        const std::size_t at = m_s.find(close, m_pos);
        if (at == std::string_view::npos) return false;
        m_pos = at + 1;
        return true;
    }
    // Past one UTF-8 character.
    void SkipCharacter() {
        if (AtEnd()) return;
        ++m_pos;
        while (!AtEnd() && (static_cast<unsigned char>(Peek()) & 0xC0) == 0x80) ++m_pos;
    }

private:
    std::string_view m_s;
    std::size_t m_pos = 0;
};

// Takes the word if it is one of `words`; otherwise leaves the cursor.
bool TakeWord(Cursor& c, std::initializer_list<std::string_view> words) {
    Cursor probe = c;
    probe.SkipSpaces();
    const std::string w = probe.Word();
    for (std::string_view word : words) {
        if (w == word) {
            c = probe;
            return true;
        }
    }
    return false;
}

struct MonthName {
    std::string_view name;
    int month;
    bool english;
};

// Full names; a word of three letters or more that starts one of them names
// that month, unless it starts names of different months ("jui": juin, juillet).
constexpr std::array kMonthNames = std::to_array<MonthName>({
    {"january", 1, true},
    {"february", 2, true},
    {"march", 3, true},
    {"april", 4, true},
    {"may", 5, true},
    {"june", 6, true},
    {"july", 7, true},
    {"august", 8, true},
    {"september", 9, true},
    {"october", 10, true},
    {"november", 11, true},
    {"december", 12, true},
    // French
    {"janvier", 1, false},
    {"février", 2, false},
    {"fevrier", 2, false},
    {"mars", 3, false},
    {"avril", 4, false},
    {"mai", 5, false},
    {"juin", 6, false},
    {"juillet", 7, false},
    {"août", 8, false},
    {"aout", 8, false},
    {"septembre", 9, false},
    {"octobre", 10, false},
    {"novembre", 11, false},
    {"décembre", 12, false},
    {"decembre", 12, false},
    // German
    {"januar", 1, false},
    {"jänner", 1, false},
    {"februar", 2, false},
    {"märz", 3, false},
    {"maerz", 3, false},
    {"juni", 6, false},
    {"juli", 7, false},
    {"oktober", 10, false},
    {"dezember", 12, false},
    // Spanish
    {"enero", 1, false},
    {"febrero", 2, false},
    {"marzo", 3, false},
    {"abril", 4, false},
    {"mayo", 5, false},
    {"junio", 6, false},
    {"julio", 7, false},
    {"agosto", 8, false},
    {"septiembre", 9, false},
    {"setiembre", 9, false},
    {"octubre", 10, false},
    {"noviembre", 11, false},
    {"diciembre", 12, false},
    // Portuguese
    {"janeiro", 1, false},
    {"fevereiro", 2, false},
    {"março", 3, false},
    {"marco", 3, false},
    {"maio", 5, false},
    {"junho", 6, false},
    {"julho", 7, false},
    {"setembro", 9, false},
    {"outubro", 10, false},
    {"novembro", 11, false},
    {"dezembro", 12, false},
    // Italian
    {"gennaio", 1, false},
    {"febbraio", 2, false},
    {"aprile", 4, false},
    {"maggio", 5, false},
    {"giugno", 6, false},
    {"luglio", 7, false},
    {"settembre", 9, false},
    {"ottobre", 10, false},
    {"novembre", 11, false},
    {"dicembre", 12, false},
    // Dutch
    {"januari", 1, false},
    {"februari", 2, false},
    {"maart", 3, false},
    {"mrt", 3, false},
    {"mei", 5, false},
    {"augustus", 8, false},
});

// The month a word names (0 for none); whether it is an English name.
int MonthOf(const std::string& word, bool& english) {
    english = false;
    int month = 0;
    for (const MonthName& m : kMonthNames) {
        const bool matches = word == m.name || (word.size() >= 3 && m.name.starts_with(word));
        if (!matches) continue;
        if (month != 0 && month != m.month) return 0;
        month = m.month;
        english = english || m.english;
    }
    if (month != 0) return month;
    // What was read before: any word that starts with an English abbreviation.
    static constexpr std::array<std::string_view, 12> kAbbreviations = {
        "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    for (std::size_t i = 0; i < kAbbreviations.size(); ++i) {
        if (word.starts_with(kAbbreviations[i])) {
            english = true;
            return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

struct ZoneName {
    std::string_view name;
    int minutes;
};

// Zone names real feeds write. Where a name is used for several zones the one
// feeds mean most often wins: CST and the other US names as RFC 822 defines
// them, BST British Summer Time, IST India (its news sites write it on every
// entry; Ireland and Israel feeds mostly give offsets). AST (Atlantic or
// Arabia) stays unread. The single letters are RFC 822's military zones.
constexpr std::array kZoneNames = std::to_array<ZoneName>({
    {"ut", 0},     {"utc", 0},    {"gmt", 0},     {"z", 0},       {"wet", 0},    {"west", 60},
    {"bst", 60},   {"cet", 60},   {"met", 60},    {"mez", 60},    {"wat", 60},   {"cest", 120},
    {"mest", 120}, {"mesz", 120}, {"eet", 120},   {"sast", 120},  {"cat", 120},  {"eest", 180},
    {"msk", 180},  {"eat", 180},  {"pkt", 300},   {"ist", 330},   {"ict", 420},  {"wib", 420},
    {"sgt", 480},  {"hkt", 480},  {"awst", 480},  {"pht", 480},   {"jst", 540},  {"kst", 540},
    {"acst", 570}, {"aest", 600}, {"acdt", 630},  {"aedt", 660},  {"nzst", 720}, {"nzdt", 780},
    {"est", -300}, {"edt", -240}, {"cst", -360},  {"cdt", -300},  {"mst", -420}, {"mdt", -360},
    {"pst", -480}, {"pdt", -420}, {"akst", -540}, {"akdt", -480}, {"hst", -600}, {"nst", -210},
    {"ndt", -150}, {"brt", -180}, {"art", -180},
});

std::optional<int> ZoneNameMinutes(const std::string& name) {
    for (const ZoneName& z : kZoneNames) {
        if (name == z.name) return z.minutes;
    }
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'y' && name[0] != 'j') {
        const char letter = name[0];
        if (letter <= 'i') return -(letter - 'a' + 1) * 60;
        if (letter <= 'm') return -(letter - 'a') * 60;  // J is not a zone
        return (letter - 'n' + 1) * 60;
    }
    return std::nullopt;
}

// "+0800", "+08:00", "+08"; after GMT or UTC also "+8".
bool Offset(Cursor& c, int minHourDigits, int& minutes) {
    const char sign = c.Peek();
    if (sign != '+' && sign != '-') return false;
    Cursor probe = c;
    probe.Take(sign);
    int hh = 0;
    int mm = 0;
    if (!probe.Number(minHourDigits, 2, hh)) return false;
    probe.Take(':');
    if (!probe.Number(2, 2, mm)) mm = 0;
    if (hh > 14 || mm > 59) return false;
    minutes = (sign == '-' ? -1 : 1) * (hh * 60 + mm);
    c = probe;
    return true;
}

// A zone, when one stands here: true with `zone` set; true with it untouched
// when nothing zone-like follows; false when what follows is no zone.
bool OptionalZone(Cursor& c, std::optional<int>& zone) {
    Cursor probe = c;
    probe.SkipSpaces();
    int minutes = 0;
    if (probe.Peek() == '+' || probe.Peek() == '-') {
        if (!Offset(probe, 2, minutes)) return false;
        zone = minutes;
        c = probe;
        return true;
    }
    if (!IsAsciiLetter(probe.Peek())) return true;
    std::string name = probe.Word();
    if (name == "etc" && probe.Take('/')) {  // "Etc/GMT", as tz database names it
        name = probe.Word();
        if (name != "gmt" && name != "utc") return false;
    }
    if (name == "gmt" || name == "utc" || name == "ut") {
        if (Offset(probe, 1, minutes)) {
            zone = minutes;
            c = probe;
            return true;
        }
    }
    const std::optional<int> named = ZoneNameMinutes(name);
    if (!named) return false;
    zone = named;
    c = probe;
    return true;
}

// "am", "PM", "a.m."; none leaves the hour as it is.
bool Meridiem(Cursor& c, int& hour) {
    Cursor probe = c;
    probe.SkipSpaces();
    const std::string w = probe.Word();
    bool pm = false;
    if (w == "am" || w == "pm") {
        pm = w == "pm";
    } else if ((w == "a" || w == "p") && probe.Take('.') && probe.Word() == "m") {
        probe.Take('.');
        pm = w == "p";
    } else {
        return true;
    }
    if (hour < 1 || hour > 12) return false;
    hour = hour % 12 + (pm ? 12 : 0);
    c = probe;
    return true;
}

// hh:mm[:ss][.fff] [am|pm], also French 13h05
bool Clock(Cursor& c, FeedDate& d) {
    d.second = 0;
    if (!c.Whole(1, 2, d.hour) || !(c.Take(':') || c.Take('h')) || !c.Whole(2, 2, d.minute)) {
        return false;
    }
    if (c.Take(':') && !c.Whole(1, 2, d.second)) return false;  // "12:35:9" too
    Cursor fraction = c;
    if ((fraction.Take('.') || fraction.Take(',')) && IsDigit(fraction.Peek())) {
        fraction.SkipDigits();
        c = fraction;
    }
    d.hasTime = true;
    return Meridiem(c, d.hour);
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool Valid(const FeedDate& d) {
    static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (d.year < 1970 || d.year > 9999 || d.month < 1 || d.month > 12 || d.day < 1) return false;
    const int days = kDays[d.month - 1] + (d.month == 2 && IsLeapYear(d.year) ? 1 : 0);
    return d.day <= days && d.hour <= 23 && d.minute <= 59 && d.second <= 60;
}

// The date when only spaces and a comment ("(UTC)", "(CEST)") follow.
std::optional<FeedDate> Finish(Cursor c, const FeedDate& d) {
    c.SkipSpaces();
    if (c.Take('(') && !c.SkipPast(')')) return std::nullopt;
    c.SkipSpaces();
    if (!c.AtEnd() || !Valid(d)) return std::nullopt;
    return d;
}

bool OnlyCommentLeft(Cursor c) {
    c.SkipSpaces();
    return c.AtEnd() || c.Peek() == '(';
}

// YYYY-MM-DD[(T| )hh:mm[:ss][.fff][zone]] and the basic YYYYMMDD[Thhmm[ss][zone]].
// A time without a zone is UTC.
std::optional<FeedDate> ReadIso8601(std::string_view text) {
    Cursor c(text);
    c.SkipSpaces();
    FeedDate d;
    if (!c.Number(4, 4, d.year)) return std::nullopt;
    const bool extended = c.Take('-');
    if (extended ? !c.Number(2, 2, d.month) || !c.Take('-') || !c.Number(2, 2, d.day)
                 : !c.Number(2, 2, d.month) || !c.Number(2, 2, d.day)) {
        return std::nullopt;
    }
    if (c.Take('T') || c.Take('t') || (extended && c.Take(' '))) {
        if (extended) {
            if (!Clock(c, d)) return std::nullopt;
        } else {
            if (!c.Number(2, 2, d.hour) || !c.Number(2, 2, d.minute)) return std::nullopt;
            if (!c.Number(2, 2, d.second)) d.second = 0;
            d.hasTime = true;
        }
        if (!OptionalZone(c, d.zoneMinutes)) return std::nullopt;
        if (!d.zoneMinutes) d.zoneMinutes = 0;
    }
    return Finish(c, d);
}

// After the date: nothing, or [at] hh:mm[:ss] [am|pm] [Uhr] [zone].
std::optional<FeedDate> TimeAfterDate(Cursor c, FeedDate d, bool zonelessIsUtc) {
    if (OnlyCommentLeft(c)) return Finish(c, d);
    c.SkipSpaces();
    TakeWord(c, {"at", "à", "a", "um", "às", "as", "alle", "om", "ore"});
    TakeWord(c, {"las", "ore"});
    c.SkipSpaces();
    if (!c.Take('-')) c.Take('@');
    c.SkipSpaces();
    if (!Clock(c, d)) return std::nullopt;
    TakeWord(c, {"uhr"});
    if (!OptionalZone(c, d.zoneMinutes)) return std::nullopt;
    if (!d.zoneMinutes && zonelessIsUtc) d.zoneMinutes = 0;
    return Finish(c, d);
}

// "1st", "2.", "1er", "1º".
void SkipDaySuffix(Cursor& c) {
    if (c.Take('.') || c.Take("º") || c.Take("°")) return;
    Cursor probe = c;
    const std::string w = probe.Word();
    if (w == "st" || w == "nd" || w == "rd" || w == "th" || w == "er" || w == "o") c = probe;
}

// A month name, after "de" or "of" where the language puts one.
int MonthWord(Cursor& c, bool& english) {
    Cursor probe = c;
    probe.SkipSpaces();
    std::string w = probe.Word();
    if (w == "de" || w == "of") {
        probe.SkipSpaces();
        w = probe.Word();
    }
    const int month = MonthOf(w, english);
    if (month == 0) return 0;
    probe.Take('.');
    c = probe;
    return month;
}

bool LooksLikeClock(Cursor c) {
    FeedDate ignored;
    return Clock(c, ignored);
}

// A date with a month name: day first ("2 January 2027", "2. Januar 2027",
// "2 de enero de 2027", RFC 822's "02 Jan 27"), month first ("January 2, 2027",
// "Aug 30 2012 17:26:16"), or asctime ("Jan  4 16:29:06 2004").
std::optional<FeedDate> DateWithMonthName(Cursor c) {
    FeedDate d;
    bool english = false;
    if (IsDigit(c.Peek())) {
        if (!c.Whole(1, 2, d.day)) return std::nullopt;
        SkipDaySuffix(c);
        c.SkipSpaces();
        c.Take('-');
        d.month = MonthWord(c, english);
        if (d.month == 0) return std::nullopt;
        c.Take('-');
        c.SkipSpaces();
        TakeWord(c, {"de"});
        c.SkipSpaces();
        if (!c.Whole(2, 4, d.year)) return std::nullopt;
        if (d.year < 100) d.year += d.year < 70 ? 2000 : 1900;
    } else {
        d.month = MonthWord(c, english);
        if (d.month == 0) return std::nullopt;
        c.SkipSpaces();
        if (!c.Whole(1, 2, d.day)) return std::nullopt;
        SkipDaySuffix(c);
        c.SkipSpaces();
        if (LooksLikeClock(c)) {
            Clock(c, d);
            if (!OptionalZone(c, d.zoneMinutes)) return std::nullopt;
            if (!d.zoneMinutes && english) d.zoneMinutes = 0;
            c.SkipSpaces();
            if (!c.Whole(4, 4, d.year)) return std::nullopt;
            return Finish(c, d);
        }
        if (!c.Whole(4, 4, d.year)) return std::nullopt;
    }
    // English names are RFC 822's, read as UTC without a zone as before.
    return TimeAfterDate(c, d, english);
}

std::optional<FeedDate> ReadWithMonthName(std::string_view text) {
    Cursor c(text);
    c.SkipSpaces();
    if (auto date = DateWithMonthName(c)) return date;
    // A weekday first, in any language, right or wrong: the date says which
    // day it is.
    if (c.Word().empty()) return std::nullopt;
    c.Take('.');
    c.SkipSpaces();
    return DateWithMonthName(c);
}

// Which of two numbers before a year is the day: only when one reading alone
// is possible (one of them above 12, or both the same). 03/04/2027 is March
// in one country and April in another, so it stays unread.
bool DayAndMonth(int first, int second, FeedDate& d) {
    if (first > 12 && second <= 12) {
        d.day = first;
        d.month = second;
    } else if (second > 12 && first <= 12) {
        d.month = first;
        d.day = second;
    } else if (first == second) {
        d.day = d.month = first;
    } else {
        return false;
    }
    return true;
}

// Y/M/D, Y.M.D, Y-M-D; D.M.Y; D/M/Y or M/D/Y where unambiguous.
bool NumericDate(Cursor& c, FeedDate& d) {
    int first = 0;
    const int firstDigits = c.Run(first);
    const char separator = c.Peek();
    if (firstDigits == 0 || (separator != '/' && separator != '.' && separator != '-')) {
        return false;
    }
    c.Take(separator);
    int second = 0;
    const int secondDigits = c.Run(second);
    if (secondDigits == 0 || secondDigits > 2 || !c.Take(separator)) return false;
    int third = 0;
    const int thirdDigits = c.Run(third);
    if (thirdDigits == 0) return false;
    if (firstDigits == 4 && thirdDigits <= 2) {
        d.year = first;
        d.month = second;
        d.day = third;
        return true;
    }
    if (thirdDigits != 4 || firstDigits > 2) return false;
    d.year = third;
    if (separator == '.') {  // dotted dates put the day first everywhere
        d.day = first;
        d.month = second;
        return true;
    }
    return DayAndMonth(first, second, d);
}

// Y年M月D日 (also Korean 년월일).
bool CjkDate(Cursor& c, FeedDate& d) {
    if (c.Run(d.year) != 4) return false;
    c.SkipSpaces();
    if (!c.Take("年") && !c.Take("년")) return false;
    c.SkipSpaces();
    if (c.Run(d.month) == 0) return false;
    c.SkipSpaces();
    if (!c.Take("月") && !c.Take("월")) return false;
    c.SkipSpaces();
    if (c.Run(d.day) == 0) return false;
    c.SkipSpaces();
    return c.Take("日") || c.Take("일");
}

// 13:05, 13时05分, 13点05分[30秒], after 上午/下午 where written.
bool RegionalClock(Cursor& c, FeedDate& d) {
    const bool morning = c.Take("上午") || c.Take("午前") || c.Take("오전");
    const bool afternoon = !morning && (c.Take("下午") || c.Take("午後") || c.Take("오후"));
    c.SkipSpaces();
    Cursor cjk = c;
    int hour = 0;
    int minute = 0;
    if (cjk.Run(hour) > 0 &&
        (cjk.Take("时") || cjk.Take("時") || cjk.Take("点") || cjk.Take("點") || cjk.Take("시"))) {
        if (cjk.Run(minute) == 0 || !(cjk.Take("分") || cjk.Take("분"))) return false;
        int second = 0;
        Cursor seconds = cjk;
        if (seconds.Run(second) > 0 && (seconds.Take("秒") || seconds.Take("초"))) {
            d.second = second;
            cjk = seconds;
        }
        d.hour = hour;
        d.minute = minute;
        d.hasTime = true;
        c = cjk;
    } else if (!Clock(c, d)) {
        return false;
    }
    if (morning || afternoon) {
        if (d.hour < 1 || d.hour > 12) return false;
        d.hour = d.hour % 12 + (afternoon ? 12 : 0);
    }
    return true;
}

// The numeric regional forms. Their writers mean their own clock, so a time
// without a zone stays as written.
std::optional<FeedDate> ReadRegional(std::string_view text) {
    Cursor c(text);
    c.SkipSpaces();
    if (IsAsciiLetter(c.Peek())) {  // "Fri, 2006/09/15 …"
        c.Word();
        c.Take('.');
        c.SkipSpaces();
    }
    FeedDate d;
    Cursor cjk = c;
    if (CjkDate(cjk, d)) {
        c = cjk;
    } else if (!NumericDate(c, d)) {
        return std::nullopt;
    }
    // The weekday after the date: "(土)", "(Sat)", "星期六", "周六".
    c.SkipSpaces();
    if (c.Take('(')) {
        if (!c.SkipPast(')')) return std::nullopt;
    } else if (c.Take("星期") || c.Take("礼拜") || c.Take("周") || c.Take("週")) {
        c.SkipCharacter();
    }
    if (OnlyCommentLeft(c)) return Finish(c, d);
    c.SkipSpaces();
    if (!RegionalClock(c, d)) return std::nullopt;
    TakeWord(c, {"uhr"});
    if (!OptionalZone(c, d.zoneMinutes)) return std::nullopt;
    return Finish(c, d);
}

}  // namespace

std::optional<FeedDate> ReadFeedDate(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    if (text.size() > 100) return std::nullopt;
    if (auto date = ReadIso8601(text)) return date;
    if (auto date = ReadWithMonthName(text)) return date;
    return ReadRegional(text);
}

std::optional<std::time_t> InstantOf(const FeedDate& date) {
    if (!date.hasTime || !date.zoneMinutes) return std::nullopt;
    std::tm tm{};
    tm.tm_year = date.year - 1900;
    tm.tm_mon = date.month - 1;
    tm.tm_mday = date.day;
    tm.tm_hour = date.hour;
    tm.tm_min = date.minute;
    tm.tm_sec = date.second;
    const std::time_t utc = timegm(&tm);
    if (utc == static_cast<std::time_t>(-1)) return std::nullopt;
    return utc - static_cast<std::time_t>(*date.zoneMinutes) * 60;
}

}  // namespace render
