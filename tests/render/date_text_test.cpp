// Feed dates as feeds write them, read to the instant (or to the day, or to
// the clock time where no zone is named) and shown in local time, Chinese
// style; anything that is no date is shown as it stands and marked so.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "render/DateText.h"
#include "render/FeedDate.h"
#include "render/TreePage.h"
#include "support/TempDir.h"

namespace {

// Local time for these tests is China's (UTC+8, no daylight saving).
class DateText : public ::testing::Test {
protected:
    // Each test runs between this and TearDown, which GoogleTest calls even after a failed ASSERT
    // in the test body. The environment belongs to the whole process, so what is changed here must
    // be put back there, or later tests in the same program would run on Shanghai time.
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        // Whether TZ was set is kept apart from its text, because an empty TZ and an unset one can
        // mean different zones. With the string alone, TearDown could not tell which of the two to
        // restore.
        m_hadTz = tz != nullptr;
        // The text is copied before the setenv below, since the pointer getenv returned may no
        // longer hold once the variable changes.
        if (tz) m_tz = tz;
        // The last argument, 1, replaces a TZ that is already set. With 0 the machine's own zone
        // would win and the `shown` column would fail wherever that zone is not UTC+8.
        setenv("TZ", "Asia/Shanghai", 1);
        // Makes the C library take up the new TZ now. localtime_r is not required to look at the
        // variable again by itself.
        tzset();
    }
    void TearDown() override {
        if (m_hadTz) {
            setenv("TZ", m_tz.c_str(), 1);
        } else {
            // Removed rather than set to "", so that the process goes back to the system's default
            // zone.
            unsetenv("TZ");
        }
        // Needed after either branch, or the C library could go on using Shanghai's rules although
        // the variable is already restored.
        tzset();
    }

private:
    bool m_hadTz = false;
    // Means something only while m_hadTz is true; it stays empty both for an unset TZ and for one
    // that was set to nothing.
    std::string m_tz;
};

// What was read, written plainly: the UTC instant ("…Z"), the date alone
// ("2027-01-02"), a clock time without a zone ("2027-01-02 13:05:00 as
// written"), or "" for no date.
std::string Reading(const std::string& text) {
    // The result has three levels, tested from the poorest up: no date at all, a date without a
    // time, and a date with a time, which may or may not be tied to an instant.
    const std::optional<render::FeedDate> date = render::ReadFeedDate(text);
    if (!date) return "";
    // The longest form expected here, "2027-01-02 13:05:00 as written", takes 30 characters and
    // the terminator. snprintf would cut a longer one short rather than write past the end.
    char buffer[64];
    // Tested before the instant is asked for, so a date alone gets no clock time in the reading:
    // "2024-02-29" must come back as just that, not as midnight in some zone.
    if (!date->hasTime) {
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", date->year, date->month, date->day);
    } else if (const std::optional<std::time_t> when = render::InstantOf(*date)) {
        // Has a value when the clock time can be tied to UTC, by a zone or by the rule of its
        // format. "2004-07-08 23:56:58" has no zone but counts as UTC, while "2020-1-10 14:33",
        // without leading zeros, is a regional form, gives nothing here and falls to the last
        // branch.
        std::tm utc{};
        // UTC is used instead of local time so that the reading does not depend on TZ: "Wed, 03
        // Jan 2024 09:05:00 +0800" must read 01:05:00Z, although 09:05 is what Shanghai shows.
        gmtime_r(&*when, &utc);
        // The instant counts whole seconds, so fractions are gone by now: 23:59:59.123 at -05:00
        // reads 04:59:59Z of the next day.
        std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
    } else {
        // The fields are printed without any shift, and the suffix keeps such a reading from being
        // taken for an instant. They already hold a 24-hour clock: "12/25/2026 8:30 pm" gives
        // 20:30:00.
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d as written", date->year,
                      date->month, date->day, date->hour, date->minute, date->second);
    }
    return buffer;
}

// One row checks two paths from the same text: `reading` against ReadFeedDate and InstantOf,
// `shown` against ShowFeedDate. For "Thu, 04 Jan 2024 20:00:00 EST", five hours behind UTC, the
// reading is 01:00:00Z on 5 January, and eight hours more make the shown 09:00. A new row needs
// both values worked out by hand.
struct Case {
    const char* name;
    const char* text;
    // The empty string also decides that ShowFeedDate must set asWritten, so a row has no separate
    // column for it.
    const char* reading;  // "" when the text is no date
    // Seconds are dropped, not rounded: 23:59:59 GMT on 31 December 1999 shows as 07:59 on 1
    // January 2000. For a text that is no date this is the text itself without the spaces around
    // it, as "  soon \n" becomes "soon".
    const char* shown;    // in Asia/Shanghai
};

// 2 January 2027 is a Saturday.
const Case kCases[] = {
    // RFC 822, the dates of RSS.
    {"GMT", "Mon, 01 Jan 2024 08:00:00 GMT", "2024-01-01T08:00:00Z", "2024年1月1日 16:00"},
    {"UT", "Sat, 02 Jan 2027 13:05:00 UT", "2027-01-02T13:05:00Z", "2027年1月2日 21:05"},
    {"Z", "Sun, 07 January 2024 12:00:00 Z", "2024-01-07T12:00:00Z", "2024年1月7日 20:00"},
    {"numeric zone", "Tue, 02 Jan 2024 10:30:00 +0000", "2024-01-02T10:30:00Z",
     "2024年1月2日 18:30"},
    {"China's own zone", "Wed, 03 Jan 2024 09:05:00 +0800", "2024-01-03T01:05:00Z",
     "2024年1月3日 09:05"},
    {"numeric zone with a colon", "Sat, 02 Jan 2027 13:05:00 +08:00", "2027-01-02T05:05:00Z",
     "2027年1月2日 13:05"},
    {"-0000", "Fri,24 Nov 2023 18:28:36 -0000", "2023-11-24T18:28:36Z", "2023年11月25日 02:28"},
    {"numeric zone and a comment", "Sat, 02 Jan 2027 13:05:00 +0000 (UTC)", "2027-01-02T13:05:00Z",
     "2027年1月2日 21:05"},
    {"GMT with an offset", "Sun, 19 Feb 2012 22:40:00 GMT-01:01", "2012-02-19T23:41:00Z",
     "2012年2月20日 07:41"},
    {"tz database's Etc/GMT", "Wed, 19 Aug 2009 18:28:00 Etc/GMT", "2009-08-19T18:28:00Z",
     "2009年8月20日 02:28"},
    {"EST", "Thu, 04 Jan 2024 20:00:00 EST", "2024-01-05T01:00:00Z", "2024年1月5日 09:00"},
    {"EDT", "Fri, 02 Jul 2027 09:00:00 EDT", "2027-07-02T13:00:00Z", "2027年7月2日 21:00"},
    {"CST is US Central", "Sat, 02 Jan 2027 06:00:00 CST", "2027-01-02T12:00:00Z",
     "2027年1月2日 20:00"},
    {"CDT", "Fri, 02 Jul 2027 08:00:00 CDT", "2027-07-02T13:00:00Z", "2027年7月2日 21:00"},
    {"MST", "Sat, 02 Jan 2027 06:00:00 MST", "2027-01-02T13:00:00Z", "2027年1月2日 21:00"},
    {"MDT", "Fri, 02 Jul 2027 07:00:00 MDT", "2027-07-02T13:00:00Z", "2027年7月2日 21:00"},
    {"PST", "Sat, 02 Jan 2027 05:00:00 PST", "2027-01-02T13:00:00Z", "2027年1月2日 21:00"},
    {"PDT", "Fri, 02 Jul 2027 06:00:00 PDT", "2027-07-02T13:00:00Z", "2027年7月2日 21:00"},
    {"military A, by RFC 822's table", "Sat, 02 Jan 2027 12:00:00 A", "2027-01-02T13:00:00Z",
     "2027年1月2日 21:00"},
    {"military N", "Sat, 02 Jan 2027 14:00:00 N", "2027-01-02T13:00:00Z", "2027年1月2日 21:00"},
    {"military M", "Sat, 02 Jan 2027 01:00:00 M", "2027-01-02T13:00:00Z", "2027年1月2日 21:00"},
    {"military Y", "Sun, 03 Jan 2027 01:00:00 Y", "2027-01-02T13:00:00Z", "2027年1月2日 21:00"},
    {"CET", "Sat, 02 Jan 2027 14:00:00 CET", "2027-01-02T13:00:00Z", "2027年1月2日 21:00"},
    {"CEST", "Fri, 02 Jul 2027 15:00:00 CEST", "2027-07-02T13:00:00Z", "2027年7月2日 21:00"},
    {"MET", "Thu, 30 Apr 2015 08:57:00 MET", "2015-04-30T07:57:00Z", "2015年4月30日 15:57"},
    {"MEST", "Thu, 30 Apr 2015 08:57:00 MEST", "2015-04-30T06:57:00Z", "2015年4月30日 14:57"},
    {"BST is British Summer Time", "Fri, 02 Jul 2027 14:00:00 BST", "2027-07-02T13:00:00Z",
     "2027年7月2日 21:00"},
    {"IST is India's", "Sat, 02 Jan 2027 18:30:00 IST", "2027-01-02T13:00:00Z",
     "2027年1月2日 21:00"},
    {"JST", "Sat, 02 Jan 2027 22:00:00 JST", "2027-01-02T13:00:00Z", "2027年1月2日 21:00"},
    {"EET", "Sat, 02 Jan 2027 15:00:00 EET", "2027-01-02T13:00:00Z", "2027年1月2日 21:00"},
    {"AEDT", "Sun, 03 Jan 2027 00:00:00 AEDT", "2027-01-02T13:00:00Z", "2027年1月2日 21:00"},
    {"two-digit year", "Sat, 06 Jan 24 00:00:00 GMT", "2024-01-06T00:00:00Z", "2024年1月6日 08:00"},
    {"two-digit year of the last century", "Fri, 31 Dec 99 23:59:59 GMT", "1999-12-31T23:59:59Z",
     "2000年1月1日 07:59"},
    {"without seconds or weekday", "5 Jan 2024 07:15 GMT", "2024-01-05T07:15:00Z",
     "2024年1月5日 15:15"},
    {"wrong weekday", "Mon, 02 Jan 2027 13:05:00 GMT", "2027-01-02T13:05:00Z",
     "2027年1月2日 21:05"},
    {"one-digit day after two spaces", "Thu,  5 Apr 2012 10:00:00 GMT", "2012-04-05T10:00:00Z",
     "2012年4月5日 18:00"},
    {"comma after the month", "Mon, 13 Feb, 2012 06:28:00 UTC", "2012-02-13T06:28:00Z",
     "2012年2月13日 14:28"},
    {"dashes", "02-Jan-2027 13:05:00 GMT", "2027-01-02T13:05:00Z", "2027年1月2日 21:05"},
    {"no zone is UTC", "Sat, 02 Jan 2027 13:05:00", "2027-01-02T13:05:00Z", "2027年1月2日 21:05"},
    {"no time is a date alone", "Thu, 01 Jan 2004", "2004-01-01", "2004年1月1日"},
    {"asctime", "Sun Jan  4 16:29:06 2004", "2004-01-04T16:29:06Z", "2004年1月5日 00:29"},
    {"asctime with a zone", "Sun Jul 15 01:16:00 +0000 2012", "2012-07-15T01:16:00Z",
     "2012年7月15日 09:16"},
    {"JavaScript's Date text", "Thu Aug 30 2012 17:26:16 GMT+0200 (CEST)", "2012-08-30T15:26:16Z",
     "2012年8月30日 23:26"},
    {"US style with PM", "January 2, 2027 1:05 PM EST", "2027-01-02T18:05:00Z",
     "2027年1月3日 02:05"},
    {"US style date alone", "Jan. 2nd, 2027", "2027-01-02", "2027年1月2日"},

    // ISO 8601 and RFC 3339, the dates of Atom and JSON Feed.
    {"Atom with Z", "2024-01-08T01:02:03Z", "2024-01-08T01:02:03Z", "2024年1月8日 09:02"},
    {"offset and fractions", "2024-01-08T23:59:59.123-05:00", "2024-01-09T04:59:59Z",
     "2024年1月9日 12:59"},
    {"Tokyo", "2003-12-31T18:14:55+08:00", "2003-12-31T10:14:55Z", "2003年12月31日 18:14"},
    {"fractions in Australia", "2007-04-23T23:25:47.538+10:00", "2007-04-23T13:25:47Z",
     "2007年4月23日 21:25"},
    {"decimal comma", "2027-01-02T13:05:00,5Z", "2027-01-02T13:05:00Z", "2027年1月2日 21:05"},
    {"across a leap day", "2004-02-28T18:14:55-08:00", "2004-02-29T02:14:55Z",
     "2004年2月29日 10:14"},
    {"space and no zone is UTC", "2004-07-08 23:56:58", "2004-07-08T23:56:58Z",
     "2004年7月9日 07:56"},
    {"space before the zone", "2004-07-08 23:56:58 -00:20", "2004-07-09T00:16:58Z",
     "2004年7月9日 08:16"},
    {"zone word", "2020-01-10 14:33:00 UTC", "2020-01-10T14:33:00Z", "2020年1月10日 22:33"},
    {"no seconds", "2027-01-02T13:05", "2027-01-02T13:05:00Z", "2027年1月2日 21:05"},
    {"one-digit seconds", "2006-01-17T12:35:9+01:00", "2006-01-17T11:35:09Z",
     "2006年1月17日 19:35"},
    {"basic form", "20270102T130500Z", "2027-01-02T13:05:00Z", "2027年1月2日 21:05"},
    {"basic form with an offset", "20270102T2105+0800", "2027-01-02T13:05:00Z",
     "2027年1月2日 21:05"},
    {"date alone", "2024-02-29", "2024-02-29", "2024年2月29日"},
    {"basic date alone", "20270102", "2027-01-02", "2027年1月2日"},
    {"surrounding spaces", "  2024-01-08T01:02:03Z \n", "2024-01-08T01:02:03Z",
     "2024年1月8日 09:02"},

    // Regional forms: a time without a zone is the writer's own clock.
    {"Y/M/D with a time", "2020/1/10 14:33:00", "2020-01-10 14:33:00 as written",
     "2020年1月10日 14:33"},
    {"Y/M/D alone", "2020/01/10", "2020-01-10", "2020年1月10日"},
    {"Y-M-D without leading zeros", "2020-1-10 14:33", "2020-01-10 14:33:00 as written",
     "2020年1月10日 14:33"},
    {"Y/M/D with a weekday and zone", "Fri, 2006/09/15 08:19:53 EDT", "2006-09-15T12:19:53Z",
     "2006年9月15日 20:19"},
    {"D/M/Y when the day is above 12", "25/12/2026", "2026-12-25", "2026年12月25日"},
    {"M/D/Y when the day is above 12", "12/25/2026 8:30 pm", "2026-12-25 20:30:00 as written",
     "2026年12月25日 20:30"},
    {"the same either way", "04/04/2027", "2027-04-04", "2027年4月4日"},
    {"dotted D.M.Y", "02.01.2027 13:05", "2027-01-02 13:05:00 as written", "2027年1月2日 13:05"},
    {"年月日 with a time", "2027年01月02日 13:05", "2027-01-02 13:05:00 as written",
     "2027年1月2日 13:05"},
    {"年月日 alone", "2027年1月2日", "2027-01-02", "2027年1月2日"},
    {"年月日 with weekday and afternoon", "2027年1月2日 星期六 下午1:05",
     "2027-01-02 13:05:00 as written", "2027年1月2日 13:05"},
    {"年月日 with 时分", "2027年1月2日 13时05分", "2027-01-02 13:05:00 as written",
     "2027年1月2日 13:05"},
    {"年月日 with a zone", "2027年01月02日 13:05 +0800", "2027-01-02T05:05:00Z",
     "2027年1月2日 13:05"},
    {"Japanese weekday", "2027年1月2日(土) 13:05", "2027-01-02 13:05:00 as written",
     "2027年1月2日 13:05"},
    {"Korean", "2004년 05월 28일  01:31:15", "2004-05-28 01:31:15 as written",
     "2004年5月28日 01:31"},

    // Month names in European languages.
    {"Portuguese RSS", "Qua, 03 Fev 2027 10:00:00 -0300", "2027-02-03T13:00:00Z",
     "2027年2月3日 21:00"},
    {"Portuguese with an accented weekday", "Sáb, 02 Out 2027 10:00:00 -0300",
     "2027-10-02T13:00:00Z", "2027年10月2日 21:00"},
    {"Portuguese written out", "2 de janeiro de 2027 às 13:05", "2027-01-02 13:05:00 as written",
     "2027年1月2日 13:05"},
    {"French RSS", "mer., 06 janv. 2027 10:00:00 +0100", "2027-01-06T09:00:00Z",
     "2027年1月6日 17:00"},
    {"French written out", "1er février 2027 à 13h05", "2027-02-01 13:05:00 as written",
     "2027年2月1日 13:05"},
    {"French capitals", "2 DÉCEMBRE 2027", "2027-12-02", "2027年12月2日"},
    {"German RSS", "Do, 02 Dez 2027 13:05:00 +0100", "2027-12-02T12:05:00Z", "2027年12月2日 20:05"},
    {"German written out", "2. März 2027, 13:05 Uhr", "2027-03-02 13:05:00 as written",
     "2027年3月2日 13:05"},
    {"Spanish RSS", "sáb, 02 ene 2027 13:05:00 +0100", "2027-01-02T12:05:00Z",
     "2027年1月2日 20:05"},
    {"Spanish weekday that starts like a month", "mar, 05 ene 2027 13:05:00 +0100",
     "2027-01-05T12:05:00Z", "2027年1月5日 20:05"},
    {"Spanish written out", "2 de enero de 2027", "2027-01-02", "2027年1月2日"},
    {"Italian RSS", "sab, 02 gen 2027 13:05:00 +0100", "2027-01-02T12:05:00Z",
     "2027年1月2日 20:05"},
    {"Italian written out", "2 dicembre 2027 alle 13:05", "2027-12-02 13:05:00 as written",
     "2027年12月2日 13:05"},
    {"Dutch RSS", "za, 06 mrt 2027 13:05:00 +0100", "2027-03-06T12:05:00Z", "2027年3月6日 20:05"},
    {"Dutch written out", "2 mei 2027", "2027-05-02", "2027年5月2日"},

    // No date: shown as written.
    {"Chinese words", "昨天", "", "昨天"},
    {"impossible day", "Mon, 32 Jan 2024 08:00:00 GMT", "", "Mon, 32 Jan 2024 08:00:00 GMT"},
    {"29 February of a common year", "2023-02-29", "", "2023-02-29"},
    {"unknown zone", "Mon, 01 Jan 2024 08:00:00 XYZ", "", "Mon, 01 Jan 2024 08:00:00 XYZ"},
    {"AST is Atlantic or Arabia", "Sat, 02 Jan 2027 09:00:00 AST", "",
     "Sat, 02 Jan 2027 09:00:00 AST"},
    {"a zone without daylight saving said", "Mon, 26 January 2004 16:31:00 ET", "",
     "Mon, 26 January 2004 16:31:00 ET"},
    {"J is no military zone", "Sat, 02 Jan 2027 12:00:00 J", "", "Sat, 02 Jan 2027 12:00:00 J"},
    {"offset out of range", "Sun, 31 Dec 9999 23:59:59 -9999", "",
     "Sun, 31 Dec 9999 23:59:59 -9999"},
    {"broken time", "Sun, 16 Dec 2012 1:2:3:4 GMT", "", "Sun, 16 Dec 2012 1:2:3:4 GMT"},
    {"day and month either way", "03/04/2027", "", "03/04/2027"},
    {"month name of two months", "02 jui 2027", "", "02 jui 2027"},
    {"a date cut short", "Mon, 01 Jan 2024 08:0…", "", "Mon, 01 Jan 2024 08:0…"},
    {"seconds since 1970", "1704067200", "", "1704067200"},
    {"day and year run together", "January 202700", "", "January 202700"},
    {"a three-digit month", "1/001/2027", "", "1/001/2027"},
    {"trailing words", "2024-01-08 and more", "", "2024-01-08 and more"},
    {"year and month only", "2003-12", "", "2003-12"},
    {"spaces around", "  soon \n", "", "soon"},
    {"empty", "", "", ""},
};

// Runs the whole table in one test. The checks are EXPECTs, so a row that fails does not keep the
// rows after it from being tried.
TEST_F(DateText, ReadToTheInstantAndShownInLocalTime) {
    for (const Case& c : kCases) {
        // Adds the row's name to any failure below; without it a mismatch would not say which case
        // of the table it belongs to.
        SCOPED_TRACE(c.name);
        // Where day and month could be swapped, the numbers decide: "25/12/2026" has a day above
        // 12 and "04/04/2027" is the same either way, so both are read, while "03/04/2027" could
        // be March or April and must give "". An offset is subtracted to reach UTC: 22:40 at
        // GMT-01:01 becomes 23:41Z.
        EXPECT_EQ(Reading(c.text), c.reading) << c.text;
        // Takes the raw text, not the result of Reading, so the display is checked from end to
        // end. A time without an instant must keep its clock: "2020/1/10 14:33:00" shows 14:33 in
        // Shanghai too, with no eight hours added.
        const render::ShownDate shown = render::ShowFeedDate(c.text);
        EXPECT_EQ(shown.text, c.shown) << c.text;
        // asWritten marks a text that could not be read as a date. It is not the "as written" of
        // Reading, which marks a time without a zone: "2020/1/10 14:33:00" has that suffix and
        // still expects false here, while "03/04/2027" expects true.
        EXPECT_EQ(shown.asWritten, std::string(c.reading).empty()) << c.text;
    }
}

// The feed page through the stylesheet the program ships: a date alone shows
// no time, one that cannot be read shows as written with its own class.
TEST_F(DateText, FeedPageShowsDatesAndMarksTheUnread) {
    // Plays the data folder. The stylesheet has to lie inside it, because RenderTreeDocument is
    // given this folder as the place to take stylesheets from.
    testsupport::TempDir data;
    // The shipped rss.xsl is copied, not imitated, so a change to how it writes its date spans
    // shows up here. The source folder's path is a string literal that the build must define.
    data.Write("rss.xsl", testsupport::ReadFile(std::string(VANTIRO_SOURCE_DATA_DIR) + "/rss.xsl"));
    // Three items for the three ways a date can show: one with a zone, one with a day alone, and
    // one whose day and month cannot be told apart. Write returns the path of the new file, which
    // is what the renderer takes.
    const std::string copy = data.Write(
        "copy.xml",
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><?xml-stylesheet type=\"text/xsl\" "
        "href=\"rss.xsl\"?><Tree Type=\"rss\" BaseURL=\"http://feeds.test/\">"
        "<TreeNode Title=\"a\" Href=\"http://feeds.test/a\" Date=\"Sat, 02 Jan 2027 13:05:00 +0000 "
        "(UTC)\"/><TreeNode Title=\"b\" Href=\"http://feeds.test/b\" Date=\"2027-01-02\"/>"
        "<TreeNode Title=\"c\" Href=\"http://feeds.test/c\" Date=\"03/04/2027\"/></Tree>");
    const render::RenderedPage page = render::RenderTreeDocument(copy, data.Path(), {});
    // Stops the test when the stylesheet did not apply, since searching an error page for dates
    // would only add failures that hide the reason in page.error.
    ASSERT_TRUE(page.styled) << page.error;
    // 13:05 at +0000 is 21:05 in the zone SetUp chose; the "(UTC)" remark after the offset must
    // not spoil the reading.
    EXPECT_NE(page.html.find("<span class=\"date\">2027年1月2日 21:05</span>"), std::string::npos)
        << page.html;
    // The closing tag is part of the search on purpose. The first item falls on the same day, so
    // "2027年1月2日" alone would already be found in its span and prove nothing about the second.
    EXPECT_NE(page.html.find("<span class=\"date\">2027年1月2日</span>"), std::string::npos);
    // A bare date taken for midnight UTC would show as 08:00 in Shanghai. The whole page is
    // searched, so no time in the feed above may itself come out as 08:00.
    EXPECT_EQ(page.html.find("08:00"), std::string::npos) << "no made-up time";
    EXPECT_NE(page.html.find("<span class=\"date as-written\">03/04/2027</span>"),
              std::string::npos);
}

}  // namespace
