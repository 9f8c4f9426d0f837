// The number scanner against the C library's conversion, the number-list
// reading and the number-token count.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "numbers.h"

namespace {

using dravik::count_numbers_in_text;
using dravik::read_number_list;
using dravik::scan_double;
using dravik::scan_plain_decimal;

/* scan_double must give the C library's value (bit for bit) and stop
 * where it stops; so must the plain-decimal path wherever it takes a
 * number (it declines the others). */
void expect_like_strtod(const std::string &text)
{
    const char *s = text.c_str();
    char *stop = nullptr;
    double want = std::strtod(s, &stop);
    double plain = -12345.0;
    const char *plain_end = nullptr;
    if (scan_plain_decimal(s, &plain, &plain_end)) {
        EXPECT_NE(stop, s) << "[" << text << "]";
        EXPECT_EQ(plain_end - s, stop - s) << "[" << text << "]";
        EXPECT_EQ(std::memcmp(&want, &plain, sizeof want), 0)
            << "[" << text << "] " << want << " vs " << plain;
    }
    double got = -12345.0;
    const char *end = nullptr;
    bool ok = scan_double(s, s + text.size(), &got, &end);
    if (stop == s) {
        EXPECT_FALSE(ok) << "[" << text << "]";
        return;
    }
    ASSERT_TRUE(ok) << "[" << text << "]";
    EXPECT_EQ(end - s, stop - s) << "[" << text << "]";
    if (std::isnan(want))
        EXPECT_TRUE(std::isnan(got)) << "[" << text << "]";
    else
        EXPECT_EQ(std::memcmp(&want, &got, sizeof want), 0)
            << "[" << text << "] " << want << " vs " << got;
}

TEST(Numbers, ScanAgreesWithTheCLibraryOnEdgeCases)
{
    // 9007199254740993 is 2^53 + 1, halfway between two doubles, and rounds to the even neighbour
    // 9007199254740992. The huge and tiny exponents cover overflow to infinity and underflow to
    // zero.
    const char *const cases[] = {
        "0",
        "-0",
        "+0",
        "0.5",
        ".5",
        "5.",
        "-.5",
        "+.5",
        "1e5",
        "1E-5",
        "1e",
        "1e+",
        "1e-x",
        "2.5e+3x",
        "00012",
        "0.000123",
        "  \t 7",
        "\n-3",
        "1,2",
        "- 5",
        "+-5",
        "-+5",
        ".",
        "-",
        "",
        "x",
        "e5",
        ".e5",
        "inf",
        "-Infinity",
        "nan",
        "0x1p4",
        "0X10",
        "1e400",
        "-1e400",
        "1e-400",
        "4.9e-324",
        "2.2250738585072014e-308",
        "9007199254740993",
        "9007199254740992",
        "123456789012345678901234567890",
        "0.1000000000000000055511151231257827",
        "1.7976931348623157e308",
        "1e22",
        "1e23",
        "123e-22",
        "1e-22",
        "0e99999",
        "1.5e99999999999",
        "3.14159265358979323846264338327950288",
    };
    for (const char *c : cases)
        expect_like_strtod(c);
}

TEST(Numbers, ScanAgreesWithTheCLibraryOnManyDecimals)
{
    // The fixed seed gives the same texts in each run, so a failure can be repeated.
    std::mt19937_64 rng(20261220);
    for (int i = 0; i < 200000; i++) {
        std::string t;
        if (rng() % 4 == 0)
            t += rng() % 2 ? "-" : "+";
        // Both digit counts can be zero, which also yields texts without a number such as "-" or
        // "e5".
        int int_digits = (int)(rng() % 6);
        int frac_digits = (int)(rng() % 22);
        for (int d = 0; d < int_digits; d++)
            t += (char)('0' + rng() % 10);
        if (frac_digits > 0 || rng() % 3 == 0)
            t += '.';
        for (int d = 0; d < frac_digits; d++)
            t += (char)('0' + rng() % 10);
        if (rng() % 3 == 0) {
            t += rng() % 2 ? 'e' : 'E';
            if (rng() % 2)
                t += rng() % 2 ? "-" : "+";
            t += std::to_string(rng() % 40);
        }
        // The tail makes the scanner stop at a comma instead of at the end of the text.
        t += ", 1";
        expect_like_strtod(t);
    }
}

TEST(Numbers, ScanNeverReadsPastItsLimit)
{
    const std::string text = "12345, 6";
    double v;
    const char *end;
    // The limit lies after "123" although more digits follow, so a scanner that ran on to the
    // comma would give 12345.
    ASSERT_TRUE(scan_double(text.c_str(), text.c_str() + 3, &v, &end));
    EXPECT_EQ(v, 123.0);
    EXPECT_EQ(end, text.c_str() + 3);
}

TEST(Numbers, NumberListsReadUpToTheFirstUnreadablePlace)
{
    // A number needs no separator before the next sign, so "1-2" reads as 1 and -2. Several commas
    // after a number are skipped, but a comma before the first number ends the list at once.
    const struct {
        const char *text;
        std::vector<double> numbers;
    } cases[] = {
        {"1, 2, 3", {1, 2, 3}}, {"1 2 3", {1, 2, 3}}, {"1,\\\n 2,\r\n\t3,", {1, 2, 3}},
        {"1, x, 3", {1}},       {"1-2", {1, -2}},     {"", {}},
        {"  ,1", {}},           {"0.5e1,,2", {5, 2}},
    };
    for (const auto &c : cases) {
        std::vector<double> got;
        // The returned count must match the number of calls made to the callback.
        int32_t n = read_number_list(c.text, [&](double v, const char *) { got.push_back(v); });
        EXPECT_EQ(got, c.numbers) << c.text;
        EXPECT_EQ(n, (int32_t)c.numbers.size()) << c.text;
    }
    EXPECT_EQ(read_number_list(nullptr, [](double, const char *) {}), 0);
}

TEST(Numbers, TokenCountStopsAtTheFirstOtherCharacter)
{
    // Tokens are counted by their characters and not converted: "1-2" is one token here but two
    // numbers for read_number_list, and "+-." counts although it has no digit.
    const struct {
        const char *text;
        int32_t count;
    } cases[] = {
        {"1.0, 2.5, 3", 3}, {"", 0},          {"1 2 x 3", 2},   {"1;2", 1},
        {"+-.", 1},         {"\\\n1,\n2", 2}, {"1e5e5 2", 2},   {"  ,,, ", 0},
        {"1-2", 1},         {"abc", 0},       {"1\t2\t3\t", 3},
    };
    for (const auto &c : cases)
        EXPECT_EQ(count_numbers_in_text(c.text), c.count) << c.text;
    EXPECT_EQ(count_numbers_in_text(nullptr), 0);
}

} // namespace
