// Feed dates shown in local time, Chinese style; anything that is no date is
// shown as it stands.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "render/DateText.h"

namespace {

// Local time for these tests is China's (UTC+8, no daylight saving).
class DateText : public ::testing::Test {
protected:
    // The zone belongs to the whole process, so the old value is kept here and put back in
    // TearDown.
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        // Whether TZ was set is kept apart from its value, because an empty TZ and none at all
        // mean different things and m_tz would be empty for both.
        m_hadTz = tz != nullptr;
        // Copied, since the setenv below may overwrite the text getenv points to.
        if (tz) m_tz = tz;
        setenv("TZ", "Asia/Shanghai", 1);
        // The C library keeps its own idea of the zone; tzset makes it read TZ again, here and
        // after the restore.
        tzset();
    }
    void TearDown() override {
        if (m_hadTz) {
            setenv("TZ", m_tz.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    bool m_hadTz = false;
    std::string m_tz;
};

struct Case {
    const char* name;
    const char* text;
    const char* shown;
};

// EST is UTC-5, so 20:00 on the 4th is 01:00 UTC on the 5th and 09:00 in China. A date alone
// counts as midnight UTC, hence 08:00. Seconds are cut, not rounded: 23:59:59 at -05:00 becomes
// 12:59 the next day.
const Case kCases[] = {
    {"RSS with GMT", "Mon, 01 Jan 2024 08:00:00 GMT", "2024年1月1日 16:00"},
    {"RSS with a numeric zone", "Tue, 02 Jan 2024 10:30:00 +0000", "2024年1月2日 18:30"},
    {"RSS in China's own zone", "Wed, 03 Jan 2024 09:05:00 +0800", "2024年1月3日 09:05"},
    {"RSS with a US zone word", "Thu, 04 Jan 2024 20:00:00 EST", "2024年1月5日 09:00"},
    {"RSS without seconds or day name", "5 Jan 2024 07:15 GMT", "2024年1月5日 15:15"},
    {"RSS with a two-digit year", "Sat, 06 Jan 24 00:00:00 GMT", "2024年1月6日 08:00"},
    {"RSS full month name", "Sun, 07 January 2024 12:00:00 Z", "2024年1月7日 20:00"},
    {"Atom with Z", "2024-01-08T01:02:03Z", "2024年1月8日 09:02"},
    {"Atom with an offset and fractions", "2024-01-08T23:59:59.123-05:00", "2024年1月9日 12:59"},
    {"date only", "2024-02-29", "2024年2月29日 08:00"},
    {"surrounding spaces", "  2024-01-08T01:02:03Z \n", "2024年1月8日 09:02"},
    {"Chinese text stays", "昨天", "昨天"},
    {"impossible day stays", "Mon, 32 Jan 2024 08:00:00 GMT", "Mon, 32 Jan 2024 08:00:00 GMT"},
    {"unknown zone stays", "Mon, 01 Jan 2024 08:00:00 XYZ", "Mon, 01 Jan 2024 08:00:00 XYZ"},
    {"trailing words stay", "2024-01-08 and more", "2024-01-08 and more"},
    {"empty", "", ""},
};

TEST_F(DateText, ShownInLocalTimeOrAsTheyStand) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(render::LocalDateText(c.text), c.shown);
    }
}

}  // namespace
