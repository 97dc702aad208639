/*
 * Tests the beacon date formatter on fixed cases. It formats a Date as a UTC string to the
 * millisecond and to whole seconds, parses only the two Z-suffixed forms, round-trips the
 * millisecond form, and converts a Date to milliseconds. The helper at builds each expected Date
 * from milliseconds since the epoch.
 */
#include "beacon/BeaconAPIDateFormatter.h"

#include <gtest/gtest.h>

using namespace std::chrono;
using beacon::Date;

namespace {

Date at(std::int64_t millis)
{
    // duration_cast converts milliseconds into Date's own tick unit, so at(-1) is one millisecond
    // before the epoch.
    return Date(duration_cast<Date::duration>(milliseconds(millis)));
}

} // namespace

TEST(BeaconAPIDateFormatter, FormatsUtcToTheMillisecondWithTheFractionCutOff)
{
    struct Case {
        Date date;
        const char* milliseconds;
        const char* wholeSeconds;
    };
    // The second case adds 999 microseconds to the epoch and still expects .000, so the fraction
    // is cut off rather than rounded. The at(-1) case shows that a time before the epoch formats
    // as 23:59:59.999 of the previous day.
    const Case cases[] = {
        {at(1500), "1970-01-01T00:00:01.500Z", "1970-01-01T00:00:01Z"},
        {at(0) + microseconds(999), "1970-01-01T00:00:00.000Z", "1970-01-01T00:00:00Z"},
        {at(1704164645678), "2024-01-02T03:04:05.678Z", "2024-01-02T03:04:05Z"},
        {at(-1), "1969-12-31T23:59:59.999Z", "1969-12-31T23:59:59Z"},
        {at(951782400000), "2000-02-29T00:00:00.000Z", "2000-02-29T00:00:00Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(beacon::toISO8601String(c.date), c.milliseconds);
        EXPECT_EQ(beacon::toISO8601WholeSecondsString(c.date), c.wholeSeconds);
    }
}

TEST(BeaconAPIDateFormatter, ParsesBothWireFormsAndNothingElse)
{
    EXPECT_EQ(beacon::toISO8601Date("2024-01-02T03:04:05.678Z"), at(1704164645678));
    EXPECT_EQ(beacon::toISO8601Date("2024-01-02T03:04:05Z"), at(1704164645000));
    EXPECT_EQ(beacon::toISO8601Date("1969-12-31T23:59:59.999Z"), at(-1));
    // The rejected inputs cover a non-Z offset, a missing Z, one or four fraction digits, unpadded
    // fields, out-of-range fields, February 29 in a non-leap year, trailing text and years a Date
    // cannot hold.
    const char* rejected[] = {
        "",
        "2024-01-02T03:04:05+00:00",
        "2024-01-02T03:04:05.678",
        "2024-01-02 03:04:05Z",
        "2024-01-02T03:04:05.6Z",
        "2024-01-02T03:04:05.6789Z",
        "2024-1-02T03:04:05Z",
        "2024-13-02T03:04:05Z",
        "2023-02-29T03:04:05Z",
        "2024-01-02T24:00:00Z",
        "2024-01-02T03:60:05Z",
        "2024-01-02T03:04:60Z",
        "+024-01-02T03:04:05Z",
        "2024-01-02T03:04:05Zjunk",
        "9999-12-31T23:59:59.999Z", // beyond what a Date holds
        "0001-01-01T00:00:00Z",
    };
    for (const char* text : rejected)
        EXPECT_EQ(beacon::toISO8601Date(text), std::nullopt) << text;
}

TEST(BeaconAPIDateFormatter, RoundTripsTheMillisecondForm)
{
    // 4102444799999 and -6000000000000 test dates far from the epoch on both sides.
    for (std::int64_t millis : {0LL, 1LL, -1LL, 1700000000123LL, 4102444799999LL, -6000000000000LL}) {
        const auto text = beacon::toISO8601String(at(millis));
        EXPECT_EQ(beacon::toISO8601Date(text), at(millis)) << text;
    }
}

TEST(BeaconAPIDateFormatter, DateToMillisTruncatesTowardZero)
{
    // 1,999,900 microseconds gives 1999 milliseconds, and the negative value gives -1999 rather
    // than -2000. The conversion truncates toward zero, unlike the formatting of at(-1).
    EXPECT_EQ(beacon::dateToMillis(Date(microseconds(1'999'900))), 1999);
    EXPECT_EQ(beacon::dateToMillis(Date(microseconds(-1'999'900))), -1999);
    EXPECT_EQ(beacon::dateToMillis(at(1704164645678)), 1704164645678);
}
