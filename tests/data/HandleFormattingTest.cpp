/*
 * Table tests for three text helpers. formatHandle turns an address into display text,
 * looksLikePhoneNumber decides whether an address is treated as a phone, and normalizeHandle gives
 * the key used for contact look-ups. The tables cover non-ASCII digits and characters built from
 * several code points, which the helpers must count as single characters.
 */
#include "data/HandleFormatting.h"

#include <gtest/gtest.h>

namespace {

struct TextCase {
    const char* label;
    std::string input;
    std::string expected;
};

// Arabic-Indic digits 0..9 for readable test texts.
std::string arabicIndic(std::string_view asciiDigits)
{
    std::string result;
    for (char c : asciiDigits) {
        // Anything that is not an ASCII digit is copied unchanged.
        if (c < '0' || c > '9') {
            result.push_back(c);
            continue;
        }
        // Each digit becomes two bytes, 0xD9 then 0xA0 plus its value, so '3' gives 0xD9 0xA3.
        result += "\xD9";
        result.push_back(static_cast<char>(0xA0 + (c - '0')));
    }
    return result;
}

// With an at sign, the first non-empty piece between at signs shows. Without one, digits are
// counted: +1 (555) 123-4567 has eleven digits starting with 1, so the 1 is dropped and the other
// ten show as (555) 123-4567. Other counts show only the digits, and text with no digits stays as
// it is. No phone check applies here, so the tel: forms are still formatted.
TEST(FormatHandleTest, Table)
{
    const TextCase cases[] = {
        {"e-mail shows its local part", "john.doe@example.com", "john.doe"},
        {"leading @ shows what follows", "@handle", "handle"},
        {"several @ take the first non-empty piece", "@@x@y", "x"},
        {"local part of digits is not reformatted", "5551234567@example.com", "5551234567"},
        {"only @ characters stay unchanged", "@@@", "@@@"},
        {"single @ stays unchanged", "@", "@"},
        {"formatted us number", "+1 (555) 123-4567", "(555) 123-4567"},
        {"ten digits", "5551234567", "(555) 123-4567"},
        {"eleven digits with leading 1", "15551234567", "(555) 123-4567"},
        {"eleven digits without leading 1", "25551234567", "25551234567"},
        {"twelve-digit international number", "+44 20 7946 0958", "442079460958"},
        {"five digits", "12345", "12345"},
        {"eleven digits among eight other characters", "tel: +2 (555) 123-4567", "25551234567"},
        {"leading 1 among eight other characters", "tel: +1 (555) 123-4567", "(555) 123-4567"},
        {"no digits", "Me", "Me"},
        {"empty", "", ""},
        {"arabic-indic ten digits", arabicIndic("555 123 4567"), arabicIndic("(555) 123-4567")},
        {"arabic-indic one is not the leading 1", arabicIndic("15551234567"), arabicIndic("15551234567")},
        {"fraction counts as a digit", "\xC2\xBD" "23-456-7890", "(\xC2\xBD" "23) 456-7890"},
        {"digit with combining mark stays one character", "5\xCC\x81" "551234567", "(5\xCC\x81" "55) 123-4567"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(data::formatHandle(c.input), c.expected) << c.label;
}

struct PhoneCase {
    const char* label;
    std::string input;
    bool phone;
};

// A phone has 7 to 15 digits and at most six other characters, counted as user-perceived
// characters. +1 (555) 123-4567 has six others and passes, while 1-2-3-4-5-6-7- has seven and
// fails. Each CR LF pair or emoji sequence counts once.
TEST(LooksLikePhoneNumberTest, Table)
{
    const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
    std::string sixFamilies, sevenFamilies;
    for (int i = 0; i < 6; ++i)
        sixFamilies += family;
    sevenFamilies = sixFamilies + family;

    const PhoneCase cases[] = {
        {"international format with six other characters", "+1 (555) 123-4567", true},
        {"seven digits and a hyphen", "555-1234", true},
        {"seven digits", "1234567", true},
        {"six digits", "123456", false},
        {"fifteen digits", "123456789012345", true},
        {"sixteen digits", "1234567890123456", false},
        {"six other characters", "1-2-3-4-5-6-7", true},
        {"seven other characters", "1-2-3-4-5-6-7-", false},
        {"eleven digits among eight other characters", "tel: +1 (555) 123-4567", false},
        {"me", "Me", false},
        {"e-mail", "john@example.com", false},
        {"empty", "", false},
        {"arabic-indic digits", arabicIndic("555-1234"), true},
        {"fractions count as digits", "\xC2\xBD\xC2\xBD\xC2\xBD\xC2\xBD\xC2\xBD\xC2\xBD\xC2\xBD", true},
        {"emoji sequences count as one character each", "1234567" + sixFamilies, true},
        {"seven emoji sequences are too many", "1234567" + sevenFamilies, false},
        {"cr lf counts once", "1234567\r\n\r\n\r\n\r\n\r\n\r\n", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(data::looksLikePhoneNumber(c.input), c.phone) << c.label;
}

// An address with an at sign is lower-cased whole, keeping trailing spaces. Any other is reduced
// to its digits in any script, which is empty when there are none. Ill-formed bytes pass through
// unchanged.
TEST(NormalizeHandleTest, Table)
{
    const TextCase cases[] = {
        {"e-mail is lower-cased", "John.Doe@Example.COM", "john.doe@example.com"},
        {"e-mail keeps its other characters", "A+B@X.org ", "a+b@x.org "},
        {"non-ascii e-mail", "\xC3\x89MILE@EXAMPLE.COM", "\xC3\xA9mile@example.com"},
        {"root-locale lower-casing", "\xC4\xB0@X", "i\xCC\x87@x"},
        {"phone reduced to digits", "+1 (555) 123-4567", "15551234567"},
        {"other scripts' digits are kept", arabicIndic("+1 555"), arabicIndic("1555")},
        {"no digits gives empty", "Me", ""},
        {"empty", "", ""},
        {"ill-formed bytes never throw", "\xFF@A", "\xFF@a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(data::normalizeHandle(c.input), c.expected) << c.label;
}

} // namespace
