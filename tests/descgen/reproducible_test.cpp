// descgen's outputs depend on the descriptions alone: runs on the shipped
// descriptions, again in the same directory and in another one, write the
// same bytes, and the emitted identifiers carry small numbers, never
// memory addresses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "descgen_dir.h"

namespace {

using dravik_test::DescgenDir;
using dravik_test::DescgenRun;
namespace fs = std::filesystem;

const std::vector<std::string> all_outputs = {"syntax_decls.c", "syntax_decls.h", "attr_enum.h",
                                              "group_enum.h",   "group_lookup",   "attr_lookup"};

/* Longer prefixes first: "ht_table_1" is a slot array, not a table. */
const std::vector<std::string_view> prefixes = {"ht_table", "ht_counts", "ht",     "group",
                                                "attr",     "arg",       "hbuck",  "strenum",
                                                "enum",     "floatcons", "intcons"};

/* Copies the shipped description folder into dir's desc/. */
void copy_shipped(DescgenDir &dir)
{
    fs::copy(fs::path(DRAVIK_SOURCE_DIR) / "desc", dir.root() / "desc",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

/* Runs descgen in dir and returns its outputs in all_outputs order; a
 * failed run is reported and gives no outputs. */
std::vector<std::string> run_outputs(const DescgenDir &dir)
{
    DescgenRun run = dir.run();
    if (run.status != 0 || !run.err.empty()) {
        ADD_FAILURE() << "descgen: " << run.status << "\n" << run.out << run.err;
        return {};
    }
    std::vector<std::string> texts;
    for (const std::string &name : all_outputs)
        texts.push_back(dir.output(name));
    return texts;
}

/* "" when a and b are equal, else the first line where they part. */
std::string first_difference(const std::string &a, const std::string &b)
{
    std::istringstream in_a(a), in_b(b);
    std::string line_a, line_b;
    for (int line = 1;; line++) {
        bool more_a = (bool)std::getline(in_a, line_a);
        bool more_b = (bool)std::getline(in_b, line_b);
        if (!more_a && !more_b)
            return a == b ? "" : "the same lines, different bytes";
        if (more_a != more_b || line_a != line_b)
            return "line " + std::to_string(line) + ":\n  " + (more_a ? line_a : "(end)") + "\n  " +
                   (more_b ? line_b : "(end)");
    }
}

/* One emitted identifier: a kind prefix, "_" and a hexadecimal number. */
struct Identifier {
    std::string_view name;
    unsigned long long number;
    size_t end; /* offset in the line just after it */
};

bool is_word(char ch) { return std::isalnum((unsigned char)ch) || ch == '_'; }

/* The identifiers of a line in order, string literals skipped. */
std::vector<Identifier> identifiers(std::string_view line)
{
    std::vector<Identifier> found;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == '"') {
            size_t close = line.find('"', i + 1);
            i = close == std::string_view::npos ? line.size() : close + 1;
            continue;
        }
        if (!is_word(line[i])) {
            i++;
            continue;
        }
        size_t start = i;
        while (i < line.size() && is_word(line[i]))
            i++;
        std::string_view word = line.substr(start, i - start);
        for (std::string_view prefix : prefixes) {
            if (word.size() <= prefix.size() + 1 || word.substr(0, prefix.size()) != prefix ||
                word[prefix.size()] != '_')
                continue;
            std::string digits(word.substr(prefix.size() + 1));
            if (digits.find_first_not_of("0123456789abcdef") == std::string::npos) {
                found.push_back({word, std::stoull(digits, nullptr, 16), i});
                break;
            }
        }
    }
    return found;
}

TEST(DescgenReproducible, RunsOnTheShippedDescriptionsWriteTheSameBytes)
{
    DescgenDir first;
    copy_shipped(first);
    const std::vector<std::string> expected = run_outputs(first);
    ASSERT_EQ(expected.size(), all_outputs.size());
    ASSERT_NE(expected[1], "") << "desc/ holds no description, nothing to compare";

    // Again over the first run's outputs, then from a copy in another directory.
    DescgenDir other;
    copy_shipped(other);
    for (const DescgenDir *dir : {&first, &other}) {
        SCOPED_TRACE(dir->root().string());
        const std::vector<std::string> again = run_outputs(*dir);
        ASSERT_EQ(again.size(), all_outputs.size());
        for (size_t i = 0; i < all_outputs.size(); i++)
            EXPECT_EQ(first_difference(expected[i], again[i]), "") << all_outputs[i];
    }
}

TEST(DescgenReproducible, IdentifiersAreSmallNumbersNotAddresses)
{
    DescgenDir dir;
    copy_shipped(dir);
    const std::vector<std::string> texts = run_outputs(dir);
    ASSERT_EQ(texts.size(), all_outputs.size());

    // A definition names its object before " = ".
    std::set<std::string> defined;
    size_t definitions = 0;
    size_t mentions = 0;
    std::string largest_name;
    unsigned long long largest = 0;
    for (size_t file = 0; file < 2; file++) { // syntax_decls.c, syntax_decls.h
        std::istringstream in(texts[file]);
        for (std::string line; std::getline(in, line);) {
            std::vector<Identifier> ids = identifiers(line);
            size_t equals = line.find(" = ");
            if (file == 0 && !ids.empty() && equals != std::string::npos && ids[0].end <= equals) {
                definitions++;
                EXPECT_TRUE(defined.emplace(ids[0].name).second)
                    << "defined twice: " << ids[0].name;
            }
            mentions += ids.size();
            for (const Identifier &id : ids)
                if (id.number > largest) {
                    largest = id.number;
                    largest_name = id.name;
                }
        }
    }
    ASSERT_GT(definitions, 0u);
    EXPECT_GT(mentions, definitions);

    // Numbered objects are never more than the definitions, so no number
    // can exceed their count; any address would.
    EXPECT_LE(largest, definitions) << largest_name;
}

} // namespace
