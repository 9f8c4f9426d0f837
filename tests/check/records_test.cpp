// Reports as records: with a report sink each report of the reader and the
// checker arrives as one record (rule, place, group path, text,
// continuation lines, values, second place, hint), and the texts the
// handler and the streams get without a sink are exactly those the records
// carry; the rule table itself.
#include "check_support.h"

#include <cstring>
#include <regex>
#include <set>

namespace dravik_test {
namespace {

/* One event of the legacy channels: a handler call or a printed text. */
struct Event {
    std::string channel; /* "handler", "stdout", "stderr" */
    int severity;
    std::string text;
    bool operator==(const Event &o) const
    {
        return channel == o.channel && severity == o.severity && text == o.text;
    }
};

void PrintTo(const Event &e, std::ostream *os)
{
    *os << "{" << e.channel << " " << e.severity << " \"" << e.text << "\"}";
}

std::vector<Event> events;

void event_handler(ko4drSeverityT severity, ko4drErrorT, ko4drStringT text, ko4drErrorT *err)
{
    events.push_back({"handler", (int)severity, text ? text : ""});
    *err = KO4DR_NO_ERROR;
}

void event_print(int stream, const char *text, void *)
{
    /* the value list of a report is printed value by value: joined here */
    std::string channel = stream == 2 ? "stderr" : "stdout";
    if (!events.empty() && events.back().channel == channel && events.back().severity == -1)
        events.back().text += text;
    else
        events.push_back({channel, -1, text});
}

/* A record as the test keeps it. */
struct Kept {
    std::string rule, file, path, text, message, related_file, hint;
    int severity, counted, line, related_line;
    std::vector<std::string> more, values;
};
std::vector<Kept> records;

void keep_record(const dravik_report *r, void *)
{
    Kept k{r->rule,         r->file, r->path,        r->text, r->message, r->related_file,
           r->hint,         (int)r->severity, r->counted, r->line, r->related_line, {}, {}};
    for (int32_t i = 0; i < r->more_count; i++)
        k.more.emplace_back(r->more[i]);
    for (int32_t i = 0; i < r->value_count; i++)
        k.values.emplace_back(r->values[i]);
    records.push_back(k);
}

/* The legacy events a record stands for: its first text, its values
 * printed, its continuation texts; a printed rule's texts on its stream. */
std::vector<Event> events_of(const std::vector<Kept> &kept)
{
    std::set<std::string> printed_out = {"lexer-colon-space", "lexer-curly-same-line",
                                         "lexer-continuation-spaces", "lexer-token-queue",
                                         "lexer-nul-bytes", "lexer-unterminated-string",
                                         "lexer-comment-too-long", "lexer-integer-range",
                                         "include-file"};
    std::set<std::string> printed_err = {"include-not-found", "include-nested",
                                         "file-cannot-open", "input-read-error",
                                         "gzip-truncated", "gzip-corrupt"};
    std::vector<Event> out;
    for (const Kept &k : kept) {
        if (k.rule == "lexer-stray-text")
            continue; /* printed byte by byte: compared apart */
        if (printed_out.count(k.rule) || printed_err.count(k.rule)) {
            std::string channel = printed_out.count(k.rule) ? "stdout" : "stderr";
            std::string text = k.message;
            for (const std::string &m : k.more)
                text += m;
            if (!out.empty() && out.back().channel == channel)
                out.back().text += text;
            else
                out.push_back({channel, -1, text});
            continue;
        }
        out.push_back({"handler", k.severity, k.message});
        if (!k.values.empty()) {
            std::string list;
            for (const std::string &v : k.values)
                list += v + "  ";
            out.push_back({"stdout", -1, list});
        }
        for (const std::string &m : k.more)
            out.push_back({"handler", k.severity, m});
    }
    return out;
}

/* A library with a report of many rules: reader lines, a value list, a
 * problem told in several lines, a second place, template references, a
 * vector rule, a define. */
const char kLibrary[] = "library (r) {\n"                                   /* 1 */
                        "  delay_model : table_lookup;\n"                   /* 2 */
                        "  technology (cmos);\n"                            /* 3 */
                        "  define (my_num, cell, float);\n"                 /* 4 */
                        "  lu_table_template (t2) {\n"                      /* 5 */
                        "    index_1 (\"-1, 2\");\n"                        /* 6 */
                        "    index_2 (\"1, 2\");\n"                         /* 7 */
                        "  }\n"                                             /* 8 */
                        "  cell (c)\n"                                      /* 9 */
                        "  {\n"                                             /* 10 */
                        "    my_num : \"x\";\n"                             /* 11 */
                        "    area: 2;\n"                                    /* 12 */
                        "    pin (z) {\n"                                   /* 13 */
                        "      direction : sideways;\n"                     /* 14 */
                        "      timing () {\n"                               /* 15 */
                        "        cell_rise (t2) {\n"                        /* 16 */
                        "          values (\"1, 2\", \"3\");\n"             /* 17 */
                        "        }\n"                                       /* 18 */
                        "        rise_transition (t2) {\n"                  /* 19 */
                        "          values (\"1, 2\", \"3, 4\");\n"          /* 20 */
                        "        }\n"                                       /* 21 */
                        "      }\n"                                         /* 22 */
                        "    }\n"                                           /* 23 */
                        "  }\n"                                             /* 24 */
                        "}\n";                                              /* 25 */

class RecordsTest : public CheckTest {
protected:
    void TearDown() override
    {
        dravik_set_report_sink(nullptr, nullptr);
        dravik_set_print_sink(nullptr, nullptr);
        CheckTest::TearDown();
    }

    /* Reads text and checks it, once with the legacy channels and once with
     * the report sink; returns the legacy events and keeps the records. */
    std::vector<Event> both_ways(const std::string &text)
    {
        events.clear();
        records.clear();
        dravik_set_report_sink(nullptr, nullptr);
        dravik_set_print_sink(event_print, nullptr);
        reopen();
        ko4drPISetMessageHandler(event_handler, &err);
        read_keeping(text);
        ko4drCheckDravikLibrary(library(), &err);
        std::vector<Event> legacy = events;
        events.clear();
        dravik_set_report_sink(keep_record, nullptr);
        reopen();
        ko4drPISetMessageHandler(event_handler, &err);
        read_keeping(text);
        ko4drCheckDravikLibrary(library(), &err);
        dravik_set_report_sink(nullptr, nullptr);
        return legacy;
    }

    /* Reads text as t.lib, keeping the reader's reports. */
    void read_keeping(const std::string &text)
    {
        FILE *f = std::fopen("t.lib", "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        ko4drReadDravikFile("t.lib", &err);
    }
};

TEST_F(RecordsTest, TheHandlerAndTheStreamsGetWhatTheRecordsCarry)
{
    std::vector<Event> legacy = both_ways(kLibrary);
    EXPECT_EQ(events, std::vector<Event>{}) << "with a sink nothing else is told";
    EXPECT_EQ(events_of(records), legacy);
    EXPECT_GT(records.size(), 8u);
}

TEST_F(RecordsTest, EachRecordSaysWhereAndWhat)
{
    both_ways(kLibrary);
    struct Expected {
        const char *rule;
        int line;
        const char *path;
        const char *text; /* the start of it */
    } expected[] = {
        {"lexer-curly-same-line", 10, "", "Opening Curly must be on same line"},
        {"lexer-colon-space", 12, "cell(c)", "space must precede Colon (:)"},
        {"delay-model-order", 2, "", "The delay_model should be declared after the technology"},
        {"template-index-negative", 6, "lu_table_template(t2)",
         "The 'index_1' attribute contains the negative value '-1'."},
        {"define-value-type", 11, "cell(c)",
         "The my_num attribute should not be of type String."},
        {"attr-enum-value", 14, "cell(c)/pin(z)", "Attribute direction has value sideways"},
        {"table-row-length", 16, "cell(c)/pin(z)/timing()/cell_rise(t2)",
         "cell_rise references template t2,"},
    };
    for (const Expected &e : expected) {
        SCOPED_TRACE(e.rule);
        auto it = std::find_if(records.begin(), records.end(),
                               [&](const Kept &k) { return k.rule == e.rule; });
        ASSERT_NE(it, records.end());
        EXPECT_EQ(it->file, "t.lib");
        EXPECT_EQ(it->line, e.line);
        EXPECT_EQ(it->path, e.path);
        EXPECT_EQ(it->text.rfind(e.text, 0), 0u) << it->text;
    }
    auto find = [&](const char *rule) {
        return *std::find_if(records.begin(), records.end(),
                             [&](const Kept &k) { return k.rule == rule; });
    };
    Kept order = find("delay-model-order");
    EXPECT_EQ(order.related_line, 3) << "the technology, the second place it names";
    EXPECT_EQ(order.counted, 1);
    Kept define = find("define-value-type");
    EXPECT_EQ(define.related_line, 4);
    Kept enum_value = find("attr-enum-value");
    EXPECT_EQ(enum_value.counted, 0);
    EXPECT_EQ(enum_value.values.front(), "inout");
    Kept rows = find("table-row-length");
    ASSERT_EQ(rows.more.size(), 2u) << "one record for the problem told in three lines";
    EXPECT_EQ(rows.related_line, 17);
    Kept references = find("template-references");
    ASSERT_EQ(references.more.size(), 2u);
    EXPECT_NE(references.more[0].find("t.lib:16, group 'cell_rise'"), std::string::npos);
    Kept colon = find("lexer-colon-space");
    EXPECT_EQ(colon.message, "Error: space must precede Colon (:) at line 12\n");
}

TEST_F(RecordsTest, TheReaderTellsWhatASyntaxErrorFoundAndExpected)
{
    struct Case {
        const char *text;
        int line;
        const char *hint;
        const char *path;
    } cases[] = {
        {"library (x) {\n  cell (A) {\n    area : ;\n  }\n}\n", 3,
         "found ';', expected '(', '+', '-', true, false, a number, a string or a name",
         "cell(A)"},
        {"library (x) {\n  cell (A) {\n    pin (Z) {\n", 4,
         "found the end of the file, expected define, define_group or a name; the file "
         "ends inside pin(Z) (opened at line 3), in cell(A) (opened at line 2), in library(x) "
         "(opened at line 1)",
         "cell(A)/pin(Z)"},
        {"library (x) {\n  cell (A) {\n    area 3;\n  }\n}\n", 3,
         "found a number, expected '(', ':' or '='", "cell(A)"},
        {"library (x) {\n  cell (A) { }\n  oops\n}\n", 4, "found '}', expected '(', ':' or '='",
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        both_ways(c.text);
        auto it = std::find_if(records.begin(), records.end(),
                               [](const Kept &k) { return k.rule == "syntax-error"; });
        ASSERT_NE(it, records.end());
        EXPECT_EQ(it->line, c.line);
        EXPECT_EQ(it->text, "syntax error");
        EXPECT_EQ(it->hint, c.hint);
        EXPECT_EQ(it->path, c.path);
        EXPECT_EQ(it->message.rfind("===\nERROR === syntax error file: t.lib, line number ", 0), 0u);
    }
}

TEST_F(RecordsTest, StrayTextIsOneRecordPerRunWithItsLine)
{
    both_ways("library (x) {\n  cell (A) {\n  ` `\n  }\n  ``\n}\n");
    std::vector<std::pair<int, std::string>> stray;
    for (const Kept &k : records)
        if (k.rule == "lexer-stray-text")
            stray.emplace_back(k.line, k.text);
    EXPECT_EQ(stray, (std::vector<std::pair<int, std::string>>{
                         {3, "the reader skipped stray text: \"``\""}, /* blanks are layout */
                         {5, "the reader skipped stray text: \"``\""}}));
}

TEST_F(RecordsTest, RulesHaveOneStableNameEach)
{
    std::set<std::string> names;
    const std::regex form("^[a-z][a-z0-9]*(-[a-z0-9]+)*$");
    for (int32_t i = 0; i < dravik_rule_count(); i++) {
        const dravik_rule *r = dravik_rule_at(i);
        ASSERT_NE(r, nullptr);
        EXPECT_TRUE(std::regex_match(r->name, form)) << r->name;
        EXPECT_TRUE(names.insert(r->name).second) << r->name << " twice";
        EXPECT_GT(std::strlen(r->description), 10u) << r->name;
    }
    EXPECT_EQ(dravik_rule_at(-1), nullptr);
    EXPECT_EQ(dravik_rule_at(dravik_rule_count()), nullptr);
}

} // namespace
} // namespace dravik_test
