// Exact floats: with the switch off every floating value is written in its
// printf form, as before; with it on a value that form would lose is
// written in the shortest text that reads back as the same double, and a
// library written that way reads back with every double unchanged.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "rewrite_support.h"

namespace {

using dravik_test::exact;
using dravik_test::Tree;

/* The written forms of floating values, by where the value is. */
enum class Form { Fixed6, Exp6, General, Integer };

/* The text printf gives a finite value in form ("%d" of the value
 * truncated toward zero, saturated at the 32-bit limits). */
std::string printf_text(double v, Form form)
{
    char buf[400];
    switch (form) {
    case Form::Fixed6: std::snprintf(buf, sizeof buf, "%1.6f", v); break;
    case Form::Exp6: std::snprintf(buf, sizeof buf, "%1.6e", v); break;
    case Form::General: std::snprintf(buf, sizeof buf, "%g", v); break;
    case Form::Integer: {
        double t = std::trunc(v);
        long i = t >= 2147483647.0 ? 2147483647L : t <= -2147483648.0 ? -2147483648L : (long)t;
        std::snprintf(buf, sizeof buf, "%ld", i);
        break;
    }
    }
    return buf;
}

/* Whether the reader reads text back as a floating value with v's bits:
 * it must hold a point or an exponent, and convert to exactly v. */
bool reads_back_exactly(const std::string &text, double v)
{
    if (text.find_first_of(".eE") == std::string::npos)
        return false;
    char *end = nullptr;
    double d = std::strtod(text.c_str(), &end);
    return *end == '\0' && std::memcmp(&d, &v, sizeof d) == 0;
}

/* The fewest significant digits with which v converts back to itself. */
int fewest_digits(double v)
{
    for (int p = 1; p < 17; p++) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*e", p - 1, v);
        if (std::strtod(buf, nullptr) == v)
            return p;
    }
    return 17;
}

/* The significant digits of a number text (no sign, point, exponent, or
 * leading and trailing zeros). */
int significant_digits(const std::string &text)
{
    std::string digits;
    for (char c : text.substr(0, text.find_first_of("eE")))
        if (c >= '0' && c <= '9')
            digits += c;
    size_t a = digits.find_first_not_of('0'), b = digits.find_last_not_of('0');
    return a == std::string::npos ? 1 : (int)(b - a + 1);
}

const double kInf = std::numeric_limits<double>::infinity();

/* Values that are easy and hard to write: exact in six decimals or not,
 * tiny, huge, subnormal, the sign of zero, many digits, integers. */
const double kValues[] = {
    0.00271758,
    1.5,
    0.1,
    -2.5e-12,
    3.0,
    -0.0,
    0.0,
    8.9,
    100000.0,
    1234567.0,
    123456.789,
    3.14159265358979,
    0.1 + 0.2,
    1e-7,
    1e22,
    9007199254740992.0,
    -123456789012345.6,
    1e300,
    std::numeric_limits<double>::max(),
    std::numeric_limits<double>::min(),
    std::numeric_limits<double>::denorm_min(),
    1.5e-320,
    kInf,
    -kInf,
};

/* One value placed in the library, in the order it is written. */
struct Placed {
    double value;
    Form form;
};

class ExactFloats : public dravik_test::RewriteTest {
protected:
    /* A library with one cell per value holding it in every place that has
     * a form of its own: simple, variable and held-back attributes, the
     * exponent, "%g" and integer attributes, value lists of each form
     * (several values and a single one), and the exponent attributes of
     * child groups. Fills placed in the order the writer writes them. */
    ko4drGroupIdT build(std::vector<Placed> &placed)
    {
        ko4drGroupIdT lib = ko4drPICreateGroup("exact", "library", &err);
        int k = 0;
        for (double v : kValues) {
            std::string name = "c" + std::to_string(k++);
            ko4drGroupIdT cell = ko4drGroupCreateGroup(lib, name.c_str(), "cell", &err);
            auto simple = [&](ko4drGroupIdT g, const char *attr, Form form, bool var = false) {
                ko4drAttrIdT a = ko4drGroupCreateAttr(g, attr, KO4DR_SIMPLE, &err);
                ko4drSimpleAttrSetFloat64Value(a, v, &err);
                if (var)
                    ko4drSimpleAttrSetIsVar(a, &err);
                placed.push_back({v, form});
            };
            auto list = [&](const char *attr, Form form, int count) {
                ko4drAttrIdT a = ko4drGroupCreateAttr(cell, attr, KO4DR_COMPLEX, &err);
                for (int n = 0; n < count; n++) {
                    ko4drComplexAttrAddFloat64Value(a, v, &err);
                    placed.push_back({v, form});
                }
            };
            simple(cell, "area", Form::Fixed6);
            simple(cell, "v", Form::Fixed6, true);
            simple(cell, "cell_leakage_power", Form::Exp6);
            simple(cell, "MAXX", Form::General);
            simple(cell, "bit_width", Form::Integer);
            list("values", Form::Fixed6, 2);
            list("one", Form::Fixed6, 1);
            list("va_values", Form::Exp6, 2);
            list("vector", Form::Integer, 2);
            list("curve_y", Form::Integer, 1);
            simple(ko4drGroupCreateGroup(cell, nullptr, "leakage_power", &err), "value",
                   Form::Exp6);
            simple(ko4drGroupCreateGroup(cell, "w", "wire_load", &err), "resistance", Form::Exp6);
            simple(cell, "default_wire_load", Form::Fixed6); /* held back: written last */
        }
        return lib;
    }
};

/* The number texts of a written library, in order: the values of every
 * attribute line (after " : " or " = ", or between the parentheses). */
std::vector<std::string> number_texts(const std::string &text)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        if (line.empty() || line.back() == '{' || line.back() == '}')
            continue;
        size_t sep = line.find(" : ") != std::string::npos ? line.find(" : ") : line.find(" = ");
        if (sep != std::string::npos) {
            out.push_back(line.substr(sep + 3, line.rfind(';') - sep - 3));
            continue;
        }
        std::string inside = line.substr(line.find('(') + 1, line.rfind(')') - line.find('(') - 1);
        for (size_t a = 0, comma;; a = comma + 1) {
            comma = inside.find(',', a);
            out.push_back(inside.substr(a, comma == std::string::npos ? comma : comma - a));
            if (comma == std::string::npos)
                break;
        }
    }
    return out;
}

TEST_F(ExactFloats, SwitchReturnsThePreviousSetting)
{
    EXPECT_EQ(dravik_set_exact_floats(1), 0); /* off by default */
    EXPECT_EQ(dravik_set_exact_floats(7), 1);
    EXPECT_EQ(dravik_set_exact_floats(0), 1);
    EXPECT_EQ(dravik_set_exact_floats(0), 0);
}

/* Off: every value as its printf form (an infinity, which has none that
 * reads back, as a number beyond the range). On: that same text when it
 * reads back as the value, else a text that does with the fewest digits. */
TEST_F(ExactFloats, TextsOfEveryFormOffAndOn)
{
    std::vector<Placed> placed;
    ko4drGroupIdT lib = build(placed);
    std::vector<std::string> off = number_texts(write(lib, "off.lib"));
    dravik_set_exact_floats(1);
    std::vector<std::string> on = number_texts(write(lib, "on.lib"));
    ASSERT_EQ(off.size(), placed.size());
    ASSERT_EQ(on.size(), placed.size());
    int kept = 0, replaced = 0;
    for (size_t k = 0; k < placed.size(); k++) {
        double v = placed[k].value;
        Form form = placed[k].form;
        SCOPED_TRACE(exact(v) + " in form " + std::to_string((int)form) + ", number " +
                     std::to_string(k));
        if (std::isinf(v) && form != Form::Integer)
            EXPECT_EQ(off[k], v < 0 ? "-1e999" : "1e999");
        else
            EXPECT_EQ(off[k], printf_text(v, form));
        EXPECT_TRUE(reads_back_exactly(on[k], v) || (std::isinf(v) && on[k] == off[k])) << on[k];
        if (reads_back_exactly(off[k], v)) {
            EXPECT_EQ(on[k], off[k]);
            kept++;
        } else if (!std::isinf(v)) {
            EXPECT_EQ(significant_digits(on[k]), fewest_digits(v)) << on[k];
            replaced++;
        }
    }
    EXPECT_GT(kept, 0);
    EXPECT_GT(replaced, 0);
}

/* On: the library reads back with every value the same, doubles to the
 * bit and still floating; the rewrite of what was read is the same text. */
TEST_F(ExactFloats, ExtremeValuesReadBackUnchanged)
{
    std::vector<Placed> placed;
    ko4drGroupIdT lib = build(placed);
    dravik_set_exact_floats(1);
    std::string once = write(lib, "once.lib");
    ko4drGroupIdT again = read(files.back());
    ASSERT_TRUE(again.v2);
    Tree before(lib), after(again);
    EXPECT_EQ(before.doubles, (long)placed.size());
    dravik_test::expect_same_lines(before.lines, after.lines, "the library read back");
    EXPECT_EQ(write(again, "twice.lib"), once);
}

/* The same for generated libraries: every double read from the file comes
 * back from its rewrite unchanged. */
TEST_F(ExactFloats, GeneratedLibrariesReadBackUnchanged)
{
    std::string independent = generate(dravik_test::independent_generator(),
                                       "--cells 12 --table 4 --ccs", "independent.lib");
    std::string own = generate(DRAVIK_SOURCE_DIR "/bench/make_library.py",
                               "--cells 22 --table 3 --ccs 2 --samples 4", "own.lib");
    if (independent.empty() && own.empty())
        GTEST_SKIP() << "no library generator at hand";
    dravik_set_exact_floats(1);
    for (const std::string &path : {independent, own}) {
        if (path.empty())
            continue;
        SCOPED_TRACE(path);
        ko4drGroupIdT first = read(path);
        ASSERT_TRUE(first.v2);
        write(first, "rewritten.lib");
        ko4drGroupIdT second = read(files.back());
        ASSERT_TRUE(second.v2);
        Tree before(first), after(second);
        EXPECT_GT(before.doubles, 100);
        dravik_test::expect_same_lines(before.lines, after.lines, path);
        fresh_store();
    }
}

} // namespace
