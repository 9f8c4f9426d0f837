// Hostile input, big: deep nesting, a token of tens of megabytes, an
// oversized comment, a name of a megabyte, millions of attributes in one
// group. Each runs the whole cycle (read, write, check, extract, read
// again, quit) in a child process, which must end with the code and the
// messages listed, in time and memory roughly linear in the input: the
// cases that grow are run at two sizes a factor of four apart, and neither
// the processor time of any step nor the peak memory may grow much more than
// fourfold (the times only with DRAVIK_ROBUST_TIMING=1, which
// bench/robust_scale.sh sets: an ordinary run prints them). Sizes are
// scaled down under the sanitizers; DRAVIK_ROBUST_FULL=1 runs the sizes of
// the robustness issue. Each run prints one "robust-figures:" line with its
// size, time and peak memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "robust_child.h"

namespace {

using namespace dravik_robust;

using Put = std::function<void(const std::string &)>;

/* Seconds a big input may take in its child before it counts as a hang. */
unsigned time_limit() { return full_size() ? 900 : 60; }

/* One measured run of the cycle over a generated file of a given size. */
struct Measured {
    size_t n = 0;        /* the size parameter */
    uint64_t bytes = 0;  /* of the file */
    ChildCycle c;
};

class BigInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir_.path().empty());
        next_ = dir_.file("next.lib");
        ASSERT_TRUE(write_file(next_, next_library_text()));
    }

    /* Writes the file that emit produces for n and runs the cycle over it
     * in a child; prints the figures of the run. */
    Measured run(const char *label, size_t n, const std::function<void(const Put &, size_t)> &emit)
    {
        Measured r;
        r.n = n;
        const std::string path = dir_.file("big.lib");
        EXPECT_TRUE(write_file_by_parts(path, [&](const Put &put) { emit(put, n); }));
        r.bytes = file_size(path);
        r.c = run_cycle_in_child(path.c_str(), dir_.file("written.lib"), next_, time_limit());
        std::remove(path.c_str());
        const double mb = (double)r.bytes / 1e6;
        std::printf("robust-figures: %s n=%zu file=%.1fMB cpu=%.3fs wall=%.3fs peak=+%.1fMB "
                    "cpu/MB=%.4fs peak/file=%.2f (read %.3f write %.3f check %.3f extract %.3f "
                    "quit %.3f)%s\n",
                    label, n, mb, r.c.child.cpu_seconds, r.c.child.wall_seconds,
                    (double)r.c.child.peak_growth_kb / 1024.0,
                    mb > 0 ? r.c.child.cpu_seconds / mb : 0.0,
                    mb > 0 ? (double)r.c.child.peak_growth_kb * 1024.0 / (double)r.bytes : 0.0,
                    r.c.cycle.cpu_seconds[kRead], r.c.cycle.cpu_seconds[kWrite],
                    r.c.cycle.cpu_seconds[kCheck], r.c.cycle.cpu_seconds[kExtract],
                    r.c.cycle.cpu_seconds[kQuit], kSanitized ? " [sanitized]" : "");
        std::remove(dir_.file("written.lib").c_str());
        return r;
    }

    ScratchDir dir_;
    std::string next_;
};

/* The larger run grew in time and memory no more than a little over
 * linearly with the input: each step's processor time and the peak memory
 * (outside the sanitizer build) at most twice the factor of the sizes (a
 * quadratic step grows with its square), with a small allowance for the
 * fixed costs of a short run. */
void expect_linear(const Measured &small, const Measured &big)
{
    ASSERT_TRUE(small.c.child.exited && big.c.child.exited);
    const double factor = (double)big.bytes / (double)std::max<uint64_t>(small.bytes, 1);
    const double slack = 2.0;
    for (int p : {kRead, kWrite, kCheck, kExtract, kQuit}) {
        if (!timing_checked())
            break;
        const double s = small.c.cycle.cpu_seconds[p], b = big.c.cycle.cpu_seconds[p];
        EXPECT_LE(b, s * factor * slack + 0.15)
            << phase_name(p) << ": " << s << " s for " << small.bytes << " bytes, " << b
            << " s for " << big.bytes << " bytes";
    }
    /* the sanitizers keep freed memory in quarantine for a while, so
     * their peaks do not follow the input */
    if (kSanitized)
        return;
    const double ms = (double)small.c.child.peak_growth_kb, mb = (double)big.c.child.peak_growth_kb;
    EXPECT_LE(mb, ms * factor * slack + 32.0 * 1024)
        << "peak memory: +" << ms / 1024 << " MB for " << small.bytes << " bytes, +" << mb / 1024
        << " MB for " << big.bytes << " bytes";
}

const std::string kHead = "library (big) {\n  technology (cmos);\n  delay_model : table_lookup;\n";

/* ---- Nesting ----------------------------------------------------------- */

/* 100 000 groups nested in one another: the reader keeps the first 1000
 * levels and stops with a report at the group that would be level 1001,
 * long before the end of the text; the tree of 1000 levels is then
 * written, checked and deleted like any other. */
TEST_F(BigInput, HundredThousandNestedGroupsStopAtTheNestingLimit)
{
    const size_t n = 100000;
    Measured r = run("nested-groups", n, [](const Put &put, size_t count) {
        put("library (deep) {\n");
        for (size_t i = 0; i < count; i++)
            put("g (n) {\n");
        for (size_t i = 0; i < count; i++)
            put("}\n");
        put("}\n");
    });
    expect_sound_child(r.c);
    const CycleResult &c = r.c.cycle;
    EXPECT_EQ(c.read, KO4DR_SYNTAX_ERROR);
    std::vector<Report> reports = c.said.of(kRead);
    ASSERT_EQ(reports.size(), 1u) << describe(c.said, kRead);
    /* level 1001 opens on line 1001; it is refused once the token after
     * its "{" (on line 1002) has been read */
    EXPECT_EQ(reports[0].text, syntax_error_text(dir_.file("big.lib"), 1002, "nesting too deep"));
    EXPECT_EQ(c.groups, 1000);
    EXPECT_LT(r.c.child.peak_growth_kb, 64 * 1024);
}

/* Expressions nested 100 000 deep, by parentheses and by signs: the
 * parser's stack stops them with a report; nothing of the attribute is
 * kept, and the trees built so far are freed (no leak). */
TEST_F(BigInput, HundredThousandNestedParenthesesExhaustTheParserStack)
{
    for (const char *open : {"(", "- "}) {
        SCOPED_TRACE(open);
        Measured r = run("nested-expression", 100000, [open](const Put &put, size_t count) {
            put(kHead + "  nom_voltage : ");
            for (size_t i = 0; i < count; i++)
                put(open);
            put("1");
            if (open[0] == '(')
                for (size_t i = 0; i < count; i++)
                    put(")");
            put(";\n}\n");
        });
        expect_sound_child(r.c);
        const CycleResult &c = r.c.cycle;
        EXPECT_EQ(c.read, KO4DR_SYNTAX_ERROR);
        std::vector<Report> reports = c.said.of(kRead);
        ASSERT_EQ(reports.size(), 1u) << describe(c.said, kRead);
        EXPECT_EQ(reports[0].text, syntax_error_text(dir_.file("big.lib"), 4, "memory exhausted"));
        EXPECT_EQ(c.attributes, 2); /* technology and delay_model */
    }
}

/* ---- Long tokens, comments and names ------------------------------------ */

struct LongToken {
    const char *name;
    const char *before; /* the text before the token's bytes */
    char fill;          /* the byte the token repeats */
    const char *after;
    bool written_whole; /* a number is written as the floating value it becomes */
    const char *said;   /* what the read prints on standard output */
};

void PrintTo(const LongToken &t, std::ostream *os) { *os << t.name; }

class LongTokenInput : public BigInput, public ::testing::WithParamInterface<LongToken> {};

/* A token of 50 MB (a quoted string, an identifier, a number, a bus-style
 * value, the string of a values attribute) reads without a message (but
 * the number's one warning that it does not fit in 32 bits), is written
 * back whole, and costs time and memory in proportion to its size. */
TEST_P(LongTokenInput, ReadsAndWritesInLinearTimeAndMemory)
{
    const LongToken &k = GetParam();
    const size_t n = pick_size(50u << 20, 32u << 20, 8u << 20);
    auto emit = [&k](const Put &put, size_t count) {
        put(kHead + k.before);
        std::string block(1u << 20, k.fill);
        for (size_t left = count; left > 0;) {
            size_t m = std::min(left, block.size());
            put(m == block.size() ? block : block.substr(0, m));
            left -= m;
        }
        put(std::string(k.after) + "\n}\n");
    };
    Measured small = run(k.name, n / 4, emit);
    Measured big = run(k.name, n, emit);
    for (const Measured *r : {&small, &big}) {
        expect_sound_child(r->c);
        EXPECT_EQ(r->c.cycle.read, KO4DR_NO_ERROR) << describe(r->c.cycle.said, kRead);
        EXPECT_EQ(r->c.cycle.said.report_count[kRead], 0u);
        EXPECT_EQ(r->c.cycle.said.printed[kRead][1], k.said);
        EXPECT_EQ(r->c.cycle.said.printed_bytes[kRead][1] + r->c.cycle.said.printed_bytes[kRead][2],
                  std::strlen(k.said));
        if (k.written_whole) {
            EXPECT_GT(r->c.cycle.written_bytes, (uint64_t)r->n) << "the token was not written whole";
        }
    }
    expect_linear(small, big);
}

INSTANTIATE_TEST_SUITE_P(
    Big, LongTokenInput,
    ::testing::Values(LongToken{"QuotedString", "  comment : \"", 'x', "\";", true, ""},
                      LongToken{"Identifier", "  comment : ", 'x', ";", true, ""},
                      LongToken{"Number", "  nom_voltage : 1", '0', ";", false,
                                "Warning: line 4: An integer does not fit in 32 bits; it is kept "
                                "as a floating value.\n"},
                      LongToken{"BusStyleName", "  comment : A[", '7', "];", true, ""},
                      LongToken{"ValuesString",
                                "  cell (C) {\n    pin (Z) {\n      timing () {\n"
                                "        cell_rise (scalar) {\n          values(",
                                '5', ")\n        }\n      }\n    }\n  }", true, ""}),
    [](const ::testing::TestParamInfo<LongToken> &p) { return p.param.name; });

/* Comments beyond the reader's limit of 1 048 575 bytes are dropped with a
 * warning naming the line where they end; one byte less is kept and given
 * to the next object; a 2 MB comment costs no more than its size. */
TEST_F(BigInput, CommentsBeyondTheLimitAreDroppedWithAWarning)
{
    const size_t limit = 1048575;
    struct Size {
        size_t bytes;
        bool kept;
    };
    for (Size s : {Size{limit, true}, Size{limit + 1, false}, Size{2u << 20, false}}) {
        SCOPED_TRACE(std::to_string(s.bytes) + " bytes");
        Measured r = run("comment", s.bytes, [](const Put &put, size_t count) {
            put(kHead + "  /*");
            put(std::string(count, 'c'));
            put("*/\n  nom_voltage : 1.1;\n}\n");
        });
        expect_sound_child(r.c);
        const CycleResult &c = r.c.cycle;
        EXPECT_EQ(c.read, KO4DR_NO_ERROR);
        EXPECT_EQ(c.said.printed[kRead][1],
                  s.kept ? "" : "\nWarning: line 4: Comment exceed max size allowed(1M), it will "
                                "be discards!\n");
        /* the kept comment is written back, and reads back without a warning */
        EXPECT_EQ(c.written_bytes > s.bytes, s.kept) << c.written_bytes;
        EXPECT_EQ(c.said.printed[kNextRead][1], "");
        EXPECT_LT(r.c.child.peak_growth_kb, 64 * 1024);
    }
}

/* A cell name of 1 MB, twice: the second is reported with the whole name
 * in the report's text; both are written back whole. */
TEST_F(BigInput, MegabyteNamesAreKeptAndReportedWhole)
{
    const size_t n = 1u << 20;
    const std::string name(n, 'N');
    Measured r = run("name", n, [&name](const Put &put, size_t) {
        put(kHead);
        for (int area : {1, 2})
            put("  cell (" + name + ") {\n    area : " + std::to_string(area) + ";\n  }\n");
        put("}\n");
    });
    expect_sound_child(r.c);
    const CycleResult &c = r.c.cycle;
    EXPECT_EQ(c.read, KO4DR_NO_ERROR);
    std::vector<Report> reports = c.said.of(kRead);
    ASSERT_EQ(reports.size(), 1u) << describe(c.said, kRead);
    /* the second cell opens on line 7 and is named once the token after
     * its "{" (line 8) has been read */
    EXPECT_EQ(reports[0].text, dir_.file("big.lib") + ":8: The group name " + name +
                                   " is already being used in this context.");
    EXPECT_GT(c.written_bytes, 2 * n);
    EXPECT_LT(r.c.child.peak_growth_kb, 64 * 1024);
}

/* 50 MB of bytes that no rule accepts inside the library: each is echoed
 * for standard output (here: the print sink), in time linear in their
 * number, and the library around them reads without a message. */
TEST_F(BigInput, FiftyMegabytesOfUnacceptedBytesAreEchoed)
{
    const size_t n = pick_size(50u << 20, 16u << 20, 2u << 20);
    auto emit = [](const Put &put, size_t count) {
        put(kHead);
        const std::string block(1u << 16, '\x80');
        for (size_t left = count; left > 0; left -= std::min(left, block.size()))
            put(block.substr(0, std::min(left, block.size())));
        put("\n  nom_voltage : 1.1;\n}\n");
    };
    Measured small = run("unaccepted-bytes", n / 4, emit);
    Measured big = run("unaccepted-bytes", n, emit);
    for (const Measured *r : {&small, &big}) {
        expect_sound_child(r->c);
        EXPECT_EQ(r->c.cycle.read, KO4DR_NO_ERROR);
        EXPECT_EQ(r->c.cycle.said.report_count[kRead], 0u);
        EXPECT_EQ(r->c.cycle.said.printed_bytes[kRead][1], (uint64_t)r->n);
        EXPECT_EQ(r->c.cycle.said.printed[kRead][1].substr(0, 4), "\x80\x80\x80\x80");
    }
    expect_linear(small, big);
}

/* 100 000 include directives of one small file: each is followed (every
 * included attribute is in the tree, each notice printed once), every
 * included file is closed again, and the cost is linear in their number. */
TEST_F(BigInput, AHundredThousandIncludes)
{
    const std::string sub = dir_.file("sub.lib");
    ASSERT_TRUE(write_file(sub, "  nom_voltage : 1.1;\n"));
    const size_t n = pick_size(100000, 40000, 8000);
    auto emit = [&sub](const Put &put, size_t count) {
        put(kHead);
        for (size_t i = 0; i < count; i++)
            put("  include_file (" + sub + ");\n");
        put("}\n");
    };
    Measured small = run("includes", n / 4, emit);
    Measured big = run("includes", n, emit);
    const std::string notice = "       ... including file " + sub + "\n";
    for (const Measured *r : {&small, &big}) {
        expect_sound_child(r->c);
        EXPECT_EQ(r->c.cycle.read, KO4DR_NO_ERROR);
        EXPECT_EQ(r->c.cycle.attributes, (int64_t)r->n + 2);
        EXPECT_EQ(r->c.cycle.said.printed_bytes[kRead][1], r->n * notice.size());
        EXPECT_EQ(r->c.cycle.said.printed_bytes[kRead][2], 0u) << "an include could not be opened";
    }
    expect_linear(small, big);
}

/* ---- Many objects ---------------------------------------------------------- */

/* Ten million small attributes in one group, all of one name the syntax
 * tables do not know: each is kept, written, and reported once by the
 * check, in time and memory linear in their number. */
TEST_F(BigInput, TenMillionSmallAttributesInOneGroup)
{
    const size_t n = pick_size(10000000, 1000000, 100000);
    auto emit = [](const Put &put, size_t count) {
        put(kHead);
        for (size_t i = 0; i < count; i += 1000) {
            std::string block;
            for (size_t j = i; j < std::min(count, i + 1000); j++)
                block += "  a : 1;\n";
            put(block);
        }
        put("}\n");
    };
    Measured small = run("same-name-attributes", n / 4, emit);
    Measured big = run("same-name-attributes", n, emit);
    for (const Measured *r : {&small, &big}) {
        expect_sound_child(r->c);
        const CycleResult &c = r->c.cycle;
        EXPECT_EQ(c.read, KO4DR_NO_ERROR);
        EXPECT_EQ(c.attributes, (int64_t)r->n + 2); /* and technology, delay_model */
        EXPECT_EQ(c.check, KO4DR_SYNTAX_ERROR);
        ASSERT_GE(c.said.reports.size(), 4u);
        EXPECT_EQ(c.said.of(kCheck).at(3).text,
                  dir_.file("big.lib") +
                      ":4, The a attribute is not allowed in the library group in this context.");
        EXPECT_GE(c.said.report_count[kCheck], (uint64_t)r->n);
    }
    expect_linear(small, big);
}

/* The same with a different name for every attribute: the group's
 * attribute index must keep finding names in constant time however many
 * there are. */
TEST_F(BigInput, MillionsOfDistinctAttributeNamesInOneGroup)
{
    const size_t n = pick_size(10000000, 1000000, 200000);
    auto emit = [](const Put &put, size_t count) {
        put(kHead);
        for (size_t i = 0; i < count; i += 1000) {
            std::string block;
            for (size_t j = i; j < std::min(count, i + 1000); j++)
                block += "  a" + std::to_string(j) + " : 1;\n";
            put(block);
        }
        put("}\n");
    };
    Measured small = run("distinct-attributes", n / 4, emit);
    Measured big = run("distinct-attributes", n, emit);
    for (const Measured *r : {&small, &big}) {
        expect_sound_child(r->c);
        EXPECT_EQ(r->c.cycle.read, KO4DR_NO_ERROR);
        EXPECT_EQ(r->c.cycle.attributes, (int64_t)r->n + 2);
    }
    expect_linear(small, big);
}

/* A group with many names (a head listing tens of thousands of them): each
 * name is entered in its owner's index, which must not cost a scan of all
 * the names given before. */
TEST_F(BigInput, AGroupWithTensOfThousandsOfNames)
{
    const size_t n = pick_size(1000000, 64000, 16000);
    auto emit = [](const Put &put, size_t count) {
        put(kHead + "  cell (n0");
        for (size_t i = 1; i < count; i++)
            put(", n" + std::to_string(i));
        put(") {\n  }\n}\n");
    };
    Measured small = run("many-names", n / 4, emit);
    Measured big = run("many-names", n, emit);
    for (const Measured *r : {&small, &big}) {
        expect_sound_child(r->c);
        EXPECT_EQ(r->c.cycle.read, KO4DR_NO_ERROR);
    }
    expect_linear(small, big);
}

} // namespace
