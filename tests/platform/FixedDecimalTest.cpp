/*
 * Checks platform::formatFixed, which writes a double as fixed-point text with a given number of
 * digits after the point, against the rounding printf's %f gives. Ties are judged on the exact
 * binary value and go to the even digit. A result that rounds to zero carries no minus sign. The
 * largest double comes out in full, and infinity and NaN give "inf" and "nan".
 */
#include "platform/FixedDecimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(FixedDecimalTest, RoundsAsPrintfDoes)
{
    struct Case {
        double value;
        int digits;
        const char* expected;
    };
    // 1/8 is exact in binary, so at two digits it is a true tie and goes to even, 0.12. 1.005,
    // 2.675, 0.15 and 0.35 are stored just below their decimal spelling, so they round down.
    const Case cases[] = {
        // Exact binary ties go to the even digit.
        {1.0 / 8.0, 2, "0.12"},
        {3.0 / 8.0, 2, "0.38"},
        {100.0 / 16.0, 1, "6.2"},
        {100.0 / 80.0, 1, "1.2"},
        {0.5, 0, "0"},
        {2.5, 0, "2"},
        {3.5, 0, "4"},
        // Decimal "ties" that are not binary ties round by their true value.
        {0.125 + 1e-12, 2, "0.13"},
        {1.005, 2, "1.00"},
        {2.675, 2, "2.67"},
        {0.15, 1, "0.1"},
        {0.35, 1, "0.3"},
        // Plain values and padding.
        {0.0, 2, "0.00"},
        {2300.0, 2, "2300.00"},
        {1234567.891, 1, "1234567.9"},
        {-1.25, 1, "-1.2"},
        {-1.26, 1, "-1.3"},
    };
    for (const Case& c : cases) {
        // Prints the input value when a case fails.
        SCOPED_TRACE(c.value);
        EXPECT_EQ(platform::formatFixed(c.value, c.digits), c.expected);
    }
}

// Negative inputs whose rounded digits are all zero, including -0.0 itself, must print as positive
// zero.
TEST(FixedDecimalTest, ZeroNeverCarriesAMinusSign)
{
    EXPECT_EQ(platform::formatFixed(-0.0, 2), "0.00");
    EXPECT_EQ(platform::formatFixed(-0.001, 2), "0.00");
    EXPECT_EQ(platform::formatFixed(-0.004, 1), "0.0");
}

TEST(FixedDecimalTest, ExtremeValuesFitTheBuffer)
{
    const double largest = std::numeric_limits<double>::max();
    const std::string text = platform::formatFixed(largest, 2);
    // The largest double has 309 digits before the point; the point and two zeros make 312
    // characters.
    ASSERT_EQ(text.size(), 309u + 3u);
    EXPECT_EQ(text.substr(0, 6), "179769");
    EXPECT_EQ(text.substr(text.size() - 3), ".00");
    // The minus sign adds one character, 313.
    EXPECT_EQ(platform::formatFixed(-largest, 2).size(), 309u + 4u);
    // The smallest subnormal rounds to zero at two digits.
    EXPECT_EQ(platform::formatFixed(std::numeric_limits<double>::denorm_min(), 2), "0.00");
    EXPECT_EQ(platform::formatFixed(std::numeric_limits<double>::infinity(), 2), "inf");
    EXPECT_EQ(platform::formatFixed(std::nan(""), 1), "nan");
}

} // namespace
