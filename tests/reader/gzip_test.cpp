// Compressed input: a gzip-compressed library (told by its first bytes, not
// its name) reads exactly as its plain text, also when included or split
// into several members; a truncated or corrupt one stops the read with a
// message naming it and leaves the reader ready for the next read.
#include <gtest/gtest.h>
#include <zlib.h>

#include <dirent.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "lex_support.h"
#include "lexer_input.h"
#include "messages.h"
#include "read_support.h"
#include "reader_lexer.h"

namespace {

using dravik_test::ReadTest;
namespace reader = dravik::reader;

/* One gzip member holding text, as a compressing tool writes it. With
 * flush_at, the data is flushed to a byte boundary after that many bytes of
 * text, and *boundary receives the offset in the member where the next
 * block begins. */
std::string gzip(const std::string &text, int level = Z_DEFAULT_COMPRESSION,
                 size_t flush_at = std::string::npos, size_t *boundary = nullptr)
{
    z_stream zs{};
    EXPECT_EQ(deflateInit2(&zs, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&zs, text.size()) + 64, '\0');
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.data()));
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = (uInt)out.size();
    if (flush_at < text.size()) {
        zs.avail_in = (uInt)flush_at;
        EXPECT_EQ(deflate(&zs, Z_FULL_FLUSH), Z_OK);
        *boundary = zs.total_out;
    }
    zs.avail_in = (uInt)(text.size() - zs.total_in);
    EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

/* The members of text cut at the given offsets, one after the other. */
std::string gzip_members(const std::string &text, const std::vector<size_t> &cuts)
{
    std::string out;
    size_t from = 0;
    for (size_t cut : cuts) {
        out += gzip(text.substr(from, cut - from));
        from = cut;
    }
    return out + gzip(text.substr(from));
}

/* A library that touches every lexer state: comments, quoted strings
 * continued over lines, a define, a bus-style name, the values( split, an
 * expression, carriage returns, an echoed byte and lexer messages that name
 * the file and line. */
const char kLibrary[] = "/* the technology */\n"
                        "library (demo) {\n"
                        "  delay_model : table_lookup ;\n"
                        "  time_unit : \"1ns\" ;\r\n"
                        "  define (my_attr, cell, string) ;\n"
                        "  lu_table_template (t2) {\n"
                        "    variable_1 : input_net_transition ;\n"
                        "    index_1 (\"0.1, 0.2, 0.4\") ;\n"
                        "  }\n"
                        "  cell (INV) { /* an inverter */\n"
                        "    area : 1.25 ;\n"
                        "    my_attr : \"say \\\"hi\\\"\" ;\n"
                        "    pin (A[0:3]) { direction : input ; capacitance : -.5e-3 ; }\n"
                        "    pin (Y) {\n"
                        "      function : \"!A\" ;\n"
                        "      timing () {\n"
                        "        related_pin : \"A\" ;\n"
                        "        cell_rise (t2) {\n"
                        "          values (\"1, 2, 3\", \\\n"
                        "                  \"4, 5, 6\") ;\n"
                        "        }\n"
                        "      }\n"
                        "    }\n"
                        "    values(0:3) ;\n"
                        "    cap_load : 2 * width + 1 ;\n"
                        "    bad_colon: 1 ;\n"
                        "    spaced : 1 ; \\  \n"
                        "    echoed : 1 ; [\n"
                        "  }\n"
                        "  cell (BUF)\n"
                        "  { area : 2 ; }\n"
                        "}\n";

/* A library of about size bytes whose table entries vary, as real tables
 * do: its compressed form is not much smaller than its text. */
std::string big_library(size_t size = 250000)
{
    std::string text = "library (big) {\n";
    uint32_t x = 12345;
    /* a varying number, as table entries are */
    auto entry = [&x] {
        x = x * 1103515245u + 12345u;
        return std::to_string((x >> 8) % 100000) + "." + std::to_string((x >> 3) % 997);
    };
    for (int i = 0; text.size() < size; i++) {
        std::string n = std::to_string(i);
        text += "  /* cell " + n + " */\n  cell (C" + n + ") {\n    area : " + entry() + " ;\n" +
                "    pin (Y) { timing () { cell_rise (t) { values (\"" + entry() + ", " + entry() +
                ", " + entry() + "\", \\\n      \"" + entry() + ", " + entry() + ", " + entry() +
                "\") ; } } }\n  }\n";
    }
    return text + "}\n";
}

const size_t kBlocks[] = {1, 3, 64, size_t(1) << 20};

/* Every test runs twice: with the worker thread that decompresses ahead of
 * the scanner and with the scanner decompressing in line. */
class Gzip : public ReadTest, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        ReadTest::SetUp();
        reader::input_inflate_ahead = GetParam();
    }
    void TearDown() override
    {
        reader::lexer_set_block_size(size_t(1) << 20);
        reader::input_inflate_ahead = true;
        ReadTest::TearDown();
    }

    /* Closes the store and opens an empty one, with the recording handler. */
    void fresh_store()
    {
        ko4drPIQuit(&err);
        ko4drPIInit(&err);
        ko4drPISetMessageHandler(dravik_test::record_message, &err);
        dravik_test::messages().clear();
    }

    /* Everything a read shows: its code, the tree, what went to standard
     * output and error and the reports, with the file's path written as
     * FILE, and the file name of the top-level group. */
    struct Outcome {
        ko4drErrorT code;
        std::string tree, out, err, reports, top_file;
    };

    std::string named(std::string text, const std::string &path)
    {
        for (size_t at; (at = text.find(path)) != std::string::npos;)
            text.replace(at, path.size(), "FILE");
        return text;
    }

    /* Reads bytes as the file name in a fresh store. */
    Outcome outcome(const std::string &bytes, const std::string &name)
    {
        return outcome_at(write_file(name, bytes));
    }

    /* Reads the file at path in a fresh store. */
    Outcome outcome_at(const std::string &path)
    {
        fresh_store();
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        Outcome o;
        o.code = KO4DR_INTERNAL_SYSTEM_ERROR;
        ko4drReadDravikFile(path.c_str(), &o.code);
        o.out = named(testing::internal::GetCapturedStdout(), path);
        o.err = named(testing::internal::GetCapturedStderr(), path);
        for (const dravik_test::Message &m : dravik_test::messages())
            o.reports += named(m.text, path) + "\n";
        o.tree = dump();
        const char *file = top().v2 ? ko4drObjectGetFileName(top(), &err) : nullptr;
        o.top_file = named(file ? file : "(none)", path);
        return o;
    }

    /* Expects the compressed bytes to read exactly as the plain text. */
    void expect_same_as_plain(const std::string &text, const std::string &compressed)
    {
        Outcome plain = outcome(text, "plain.lib");
        Outcome packed = outcome(compressed, "packed.lib");
        EXPECT_EQ(packed.code, plain.code);
        EXPECT_EQ(packed.tree, plain.tree);
        EXPECT_EQ(packed.out, plain.out);
        EXPECT_EQ(packed.err, plain.err);
        EXPECT_EQ(packed.reports, plain.reports);
        EXPECT_EQ(packed.top_file, plain.top_file);
    }

    /* The read of a plain and a compressed library works and holds only them. */
    void expect_next_reads_work()
    {
        fresh_store();
        ASSERT_EQ(read("library (n) {\n a : 1 ;\n}\n", "next.lib"), KO4DR_NO_ERROR);
        ASSERT_EQ(read(gzip("library (z) {\n\n b : 2 ;\n}\n"), "next.lib.gz"), KO4DR_NO_ERROR);
        EXPECT_EQ(dump(), "library(z)@1{b:int(2)@3} | library(n)@1{a:int(1)@2}");
        EXPECT_EQ(ko4drPIGetNocheckMode(&err), 0);
    }
};

TEST_P(Gzip, CompressedLibraryReadsAsItsPlainText)
{
    /* the plain outcome is itself non-trivial: lexer messages with the file
     * name and lines, and a syntax error with both in the second case */
    Outcome plain = outcome(kLibrary, "plain.lib");
    ASSERT_EQ(plain.code, KO4DR_NO_ERROR);
    EXPECT_NE(plain.out.find("FILE:27 -- Continuation char"), std::string::npos) << plain.out;
    EXPECT_NE(plain.out.find("Opening Curly must be on same line"), std::string::npos);

    const std::string broken =
        std::string(kLibrary).insert(std::string(kLibrary).find("  cell (BUF)"), "  ; ;\n");
    for (const std::string &text : {std::string(kLibrary), broken}) {
        for (size_t block : kBlocks) {
            SCOPED_TRACE("block " + std::to_string(block));
            reader::lexer_set_block_size(block);
            for (int level : {1, 9})
                expect_same_as_plain(text, gzip(text, level));
        }
    }
    reader::lexer_set_block_size(size_t(1) << 20);
    EXPECT_NE(outcome(broken, "plain.lib").reports.find("file: FILE, line number 30"),
              std::string::npos);
}

TEST_P(Gzip, KindIsToldByTheFirstBytesNotTheName)
{
    const std::string text = "library (L) {\n a : 1 ;\n}\n";
    const struct {
        std::string bytes;
        const char *name;
    } cases[] = {{gzip(text), "no_suffix.lib"}, {text, "plain.lib.gz"}, {gzip(text), "x.gz"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o = outcome(c.bytes, c.name);
        EXPECT_EQ(o.code, KO4DR_NO_ERROR);
        EXPECT_EQ(o.tree, "library(L)@1{a:int(1)@2}");
        EXPECT_EQ(o.top_file, "FILE");
    }
}

TEST_P(Gzip, LargeLibraryReadsAsItsPlainText)
{
    const std::string text = big_library();
    /* blocks of 16 KiB: the text is refilled many times and its compressed
     * form takes several reads */
    const std::string packed = gzip(text, 1);
    reader::lexer_set_block_size(size_t(1) << 14);
    ASSERT_GT(text.size(), size_t(10) << 14);
    ASSERT_GT(packed.size(), size_t(3) << 14);
    expect_same_as_plain(text, packed);
}

TEST_P(Gzip, TokensAndLinesAreTheSameAcrossEveryBlockBoundary)
{
    using dravik_test::lex;
    const std::string texts[] = {
        kLibrary,
        "a : \"long string across refills\" ; /* comment\n * with stars **/ b : 1 ;",
        "x\\\ny : 1.5e3 ;\r\n\"unterminated\nz : values(1:2) ;",
        "\x1f not compressed once inside\n\x1f\x8b",
    };
    for (const std::string &text : texts) {
        for (size_t block : {size_t(1), size_t(2), size_t(7), size_t(1) << 20}) {
            dravik_test::Lexed plain = lex(text, block, true);
            dravik_test::Lexed packed = lex(gzip(text), block, true);
            EXPECT_EQ(packed.tokens, plain.tokens) << "block " << block;
            EXPECT_EQ(packed.out, plain.out) << "block " << block;
        }
    }
}

TEST_P(Gzip, CompressedTextThroughAPipeReadsAsItsPlainText)
{
    /* a pipe cannot be read by offset: it is read through its stream */
    const std::string text = big_library(50000);
    const std::string packed = gzip(text);
    Outcome plain = outcome(text, "pipe.lib");
    const std::string fifo = dir_ + "/pipe.lib";
    std::remove(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    void (*old_handler)(int) = std::signal(SIGPIPE, SIG_IGN); /* a failed read must not hang */
    std::thread writer([&] {
        if (FILE *w = std::fopen(fifo.c_str(), "wb")) {
            std::fwrite(packed.data(), 1, packed.size(), w);
            std::fclose(w);
        }
    });
    reader::lexer_set_block_size(1000);
    Outcome piped = outcome_at(fifo);
    writer.join();
    std::signal(SIGPIPE, old_handler);
    EXPECT_EQ(piped.code, KO4DR_NO_ERROR);
    EXPECT_EQ(piped.tree, plain.tree);
    EXPECT_EQ(piped.out, plain.out);
    EXPECT_EQ(piped.err, plain.err);
}

TEST_P(Gzip, ConcatenatedMembersReadAsOneText)
{
    const std::string text = kLibrary;
    const size_t string_middle = text.find("1ns") + 1; /* inside a quoted string */
    const size_t comment_middle = text.find("an inverter") + 3;
    const std::vector<size_t> cut_sets[] = {
        {1},                                            /* a one-byte first member */
        {string_middle, comment_middle},                /* cuts inside tokens */
        {string_middle, string_middle, comment_middle}, /* an empty member between */
        {text.size()},                                  /* an empty last member */
    };
    for (const std::vector<size_t> &cuts : cut_sets) {
        /* a block of the first member's size ends exactly where it does */
        const size_t first_member = gzip(text.substr(0, cuts[0])).size();
        for (size_t block : {size_t(3), first_member, size_t(1) << 20}) {
            SCOPED_TRACE("cuts " + std::to_string(cuts.size()) + " block " + std::to_string(block));
            reader::lexer_set_block_size(block);
            expect_same_as_plain(text, gzip_members(text, cuts));
        }
    }
}

TEST_P(Gzip, EmptyCompressedFileReadsAsAnEmptyFile)
{
    Outcome plain = outcome("", "plain.lib");
    EXPECT_EQ(plain.code, KO4DR_SYNTAX_ERROR); /* no library group at all */
    expect_same_as_plain("", gzip(""));
    expect_same_as_plain("", gzip("") + gzip(""));
    expect_next_reads_work();
}

TEST_P(Gzip, PlainFilesStartingWithTheFirstMagicByteStayPlain)
{
    const struct {
        std::string text;
        const char *tree;
    } cases[] = {
        {"\x1f", ""},
        {"\x1f"
         "library (L) {\n a : 1 ;\n}\n",
         "library(L)@1{a:int(1)@2}"},
        {"\x1f\x1f"
         "library (L) { }",
         "library(L)@1{}"},
        {"\x1f\x8a"
         "library (L) { }",
         "library(L)@1{}"},
        {"\x1f\n\x8b"
         "library (L) { }",
         "library(L)@2{}"},
    };
    for (const auto &c : cases) {
        for (size_t block : {size_t(1), size_t(1) << 20}) {
            SCOPED_TRACE(testing::PrintToString(c.text) + " block " + std::to_string(block));
            reader::lexer_set_block_size(block);
            Outcome o = outcome(c.text, "t.lib");
            EXPECT_EQ(o.tree, c.tree);
            EXPECT_EQ(o.code, *c.tree ? KO4DR_NO_ERROR : KO4DR_SYNTAX_ERROR);
            /* bytes no rule accepts are echoed */
            std::string echoed;
            for (char ch : c.text)
                if (ch == '\x1f' || ch == '\x8a' || ch == '\x8b')
                    echoed += ch;
            EXPECT_EQ(o.out, echoed);
            EXPECT_EQ(o.err, "");
        }
    }
}

/* The message with the number after "byte " written as N; the number goes
 * to *offset (SIZE_MAX when there is none). */
std::string without_offset(std::string text, size_t *offset)
{
    *offset = SIZE_MAX;
    size_t at = text.find(" at byte ");
    if (at != std::string::npos) {
        size_t digits = at + 9;
        size_t end = text.find_first_not_of("0123456789", digits);
        if (end != digits) {
            *offset = std::stoul(text.substr(digits, end - digits));
            text.replace(digits, end - digits, "N");
        }
    }
    return text;
}

TEST_P(Gzip, DamagedFilesStopTheReadWithAMessageAndKeepWhatWasRead)
{
    std::string text = "library (L) {\n";
    for (int i = 0; i < 1000; i++)
        text += " v" + std::to_string(i) + " : " + std::to_string(i * 7919 % 10007) + " ;\n";
    text += "}\n";
    size_t boundary = 0; /* where the second of two deflate blocks starts */
    const std::string good = gzip(text, 9, text.size() / 2, &boundary);
    const std::string full_tree = outcome(text, "plain.lib").tree;
    ASSERT_EQ(full_tree.substr(0, 40), "library(L)@1{v0:int(0)@2 v1:int(7919)@3 ");

    auto flipped = [&](size_t at) {
        std::string bytes = good;
        bytes[at] = (char)(bytes[at] ^ 0x55);
        return bytes;
    };
    std::string bad_block = good;
    bad_block[boundary] = 0x06; /* block type 3, which does not exist */
    const std::string truncated = "compressed file is truncated";
    enum Kept { Nothing, Part, All };
    const struct {
        const char *what;
        std::string bytes;
        std::string message; /* after "dravik_parse: FILE: " */
        Kept kept;
        size_t from, to; /* where the damage is told to be (corrupt files) */
    } cases[] = {
        {"magic only", good.substr(0, 2),
         truncated + " (its 2 bytes end inside the compressed data)", Nothing, 0, 0},
        {"header only", good.substr(0, 10),
         truncated + " (its 10 bytes end inside the compressed data)", Nothing, 0, 0},
        {"half the data", good.substr(0, good.size() / 2),
         truncated + " (its " + std::to_string(good.size() / 2) +
             " bytes end inside the compressed data)",
         Part, 0, 0},
        {"no trailer", good.substr(0, good.size() - 8),
         truncated + " (its " + std::to_string(good.size() - 8) +
             " bytes end inside the compressed data)",
         All, 0, 0},
        {"unknown method", flipped(2),
         "compressed file is corrupt at byte N (unknown compression method)", Nothing, 2, 10},
        {"bad block", bad_block, "compressed file is corrupt at byte N (invalid block type)", Part,
         boundary, boundary + 2},
        {"bad check value", flipped(good.size() - 6),
         "compressed file is corrupt at byte N (incorrect data check)", All, good.size() - 8,
         good.size() - 4},
        {"bad length", flipped(good.size() - 2),
         "compressed file is corrupt at byte N (incorrect length check)", All, good.size() - 4,
         good.size()},
        {"garbage after the member", good + "garbage",
         "compressed file is corrupt at byte N (incorrect header check)", All, good.size(),
         good.size() + 2},
        {"zeros after the member", good + std::string(512, '\0'),
         "compressed file is corrupt at byte N (incorrect header check)", All, good.size(),
         good.size() + 2},
    };
    for (const auto &c : cases) {
        for (size_t block : {size_t(5), size_t(1) << 20}) {
            SCOPED_TRACE(std::string(c.what) + " block " + std::to_string(block));
            reader::lexer_set_block_size(block);
            Outcome o = outcome(c.bytes, "bad.lib.gz");
            EXPECT_EQ(o.code, KO4DR_INTERNAL_SYSTEM_ERROR);
            size_t offset;
            EXPECT_EQ(without_offset(o.err, &offset),
                      "dravik_parse: FILE: " + c.message + "; the read stops here\n");
            if (c.to != 0) {
                EXPECT_GE(offset, c.from);
                EXPECT_LE(offset, c.to);
            }
            EXPECT_EQ(o.reports, ""); /* not a syntax error */
            switch (c.kept) {
            case Nothing: EXPECT_EQ(o.tree, ""); break;
            case All: EXPECT_EQ(o.tree, full_tree); break;
            case Part: /* a proper start of the full tree: every group is closed */
                ASSERT_GT(o.tree.size(), 40u);
                EXPECT_LT(o.tree.size(), full_tree.size());
                EXPECT_EQ(full_tree.compare(0, o.tree.size() - 1, o.tree, 0, o.tree.size() - 1), 0)
                    << o.tree.substr(o.tree.size() - 60);
                break;
            }
            reader::lexer_set_block_size(size_t(1) << 20);
            expect_next_reads_work();
        }
    }
}

TEST_P(Gzip, CompressedIncludesKeepTheirNameAndLines)
{
    const std::string sub_text = "a : 1 ;\n\nb : 2 ;\n";
    const struct {
        bool main_packed, sub_packed;
    } cases[] = {{false, true}, {true, false}, {true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.main_packed) + std::to_string(c.sub_packed));
        const std::string sub = write_file("sub.lib.gz", c.sub_packed ? gzip(sub_text) : sub_text);
        const std::string main_text = "library (L) {\n include_file(" + sub + ");\n c : 3 ;\n}\n";
        Outcome o = outcome(c.main_packed ? gzip(main_text) : main_text, "main.lib");
        EXPECT_EQ(o.code, KO4DR_NO_ERROR);
        EXPECT_EQ(o.tree, "library(L)@1{a:int(1)@1 b:int(2)@3 c:int(3)@3}");
        EXPECT_EQ(o.out, "       ... including file " + sub + "\n");
        ko4drGroupIdT lib = top();
        const char *files[] = {"a", "b", "c"};
        std::vector<std::string> names;
        for (const char *attr : files)
            names.push_back(named(
                ko4drObjectGetFileName(ko4drGroupFindAttrByName(lib, attr, &err), &err), dir_));
        EXPECT_EQ(names, (std::vector<std::string>{"FILE/sub.lib.gz", "FILE/sub.lib.gz",
                                                   "FILE/main.lib"}));
    }
}

TEST_P(Gzip, SeveralIncludesOfEitherKindInOneRead)
{
    const std::string one = write_file("one.gz", gzip("a : 1 ;\n"));
    const std::string two = write_file("two.lib", "b : 2 ;\n");
    const std::string three = write_file("three.gz", gzip("\nc : 3 ;\n"));
    const std::string main_text = "library (L) {\n include_file(" + one + ");\n include_file(" +
                                  two + ");\n include_file(" + three + ");\n include_file(" + one +
                                  ");\n d : 4 ;\n}\n";
    for (size_t block : {size_t(2), size_t(1) << 20}) {
        SCOPED_TRACE("block " + std::to_string(block));
        reader::lexer_set_block_size(block);
        Outcome o = outcome(gzip(main_text), "main.gz");
        EXPECT_EQ(o.code, KO4DR_NO_ERROR);
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(o.tree, "library(L)@1{a:int(1)@1 b:int(2)@1 c:int(3)@2 a:int(1)@1 d:int(4)@6}");
    }
}

TEST_P(Gzip, DamagedIncludedFileIsNamedClosedAndTheNextReadWorks)
{
    auto open_descriptors = [] {
        int n = 0;
        if (DIR *d = opendir("/proc/self/fd")) {
            while (readdir(d))
                n++;
            closedir(d);
        }
        return n;
    };
    const std::string packed = gzip("a : 1 ;\nb : 2 ;\n");
    const std::string sub = write_file("sub.lib.gz", packed.substr(0, packed.size() - 3));
    int before = open_descriptors();
    Outcome o =
        outcome(gzip("library (L) {\n include_file(" + sub + ");\n c : 3 ;\n}\n"), "main.lib.gz");
    EXPECT_EQ(open_descriptors(), before);
    EXPECT_EQ(o.code, KO4DR_INTERNAL_SYSTEM_ERROR);
    EXPECT_EQ(named(o.err, dir_),
              "dravik_parse: FILE/sub.lib.gz: compressed file is truncated (its " +
                  std::to_string(packed.size() - 3) +
                  " bytes end inside the compressed data); the read stops here\n");
    EXPECT_EQ(o.tree, "library(L)@1{a:int(1)@1 b:int(2)@2}");
    expect_next_reads_work();
}

TEST_P(Gzip, ProgressCountsCompressedBytesAgainstTheFileSize)
{
    std::string text = "library (p) {\n";
    for (int i = 0; i < 400; i++)
        text += " v" + std::to_string(i) + " : " + std::to_string(i * 104729 % 99991) + " ;\n";
    text += "}\n";
    const std::string packed = gzip(text);
    struct Seen {
        std::vector<uint64_t> bytes;
        std::vector<uint64_t> totals;
    } seen;
    auto progress = [](const char *, uint64_t bytes, uint64_t total, void *context) {
        static_cast<Seen *>(context)->bytes.push_back(bytes);
        static_cast<Seen *>(context)->totals.push_back(total);
    };
    dravik_set_read_progress(progress, &seen);
    reader::lexer_set_block_size(256);
    ko4drErrorT e = read(packed, "p.lib.gz");
    dravik_set_read_progress(nullptr, nullptr);
    EXPECT_EQ(e, KO4DR_NO_ERROR);
    ASSERT_GT(seen.bytes.size(), 3u);
    EXPECT_EQ(seen.bytes.back(), packed.size());
    EXPECT_EQ(seen.totals, std::vector<uint64_t>(seen.bytes.size(), packed.size()));
    for (size_t i = 1; i < seen.bytes.size(); i++)
        EXPECT_GE(seen.bytes[i], seen.bytes[i - 1]);
    EXPECT_LT(seen.bytes.front(), packed.size()); /* reported as it goes, not at the end */
}

INSTANTIATE_TEST_SUITE_P(Decompression, Gzip, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "Ahead" : "InLine");
                         });

} // namespace
