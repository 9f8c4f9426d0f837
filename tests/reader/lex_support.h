// Test support for the lexer: runs it over a text and spells the tokens it
// returns, with what it printed on standard output.
#ifndef DRAVIK_TEST_LEX_SUPPORT_H
#define DRAVIK_TEST_LEX_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "reader_lexer.h"

namespace dravik_test {

struct Lexed {
    std::string tokens; /* "IDENT(a) COLON INT(3) SEMI" */
    std::string out;    /* standard output while scanning */
};

inline std::string spell_token(int kind, const dravik::reader::TokenValue &v)
{
    using namespace dravik::reader;
    switch (kind) {
    case kComma: return "COMMA";
    case kSemi: return "SEMI";
    case kLpar: return "LPAR";
    case kRpar: return "RPAR";
    case kLcurly: return "LCURLY";
    case kRcurly: return "RCURLY";
    case kColon: return "COLON";
    case kEq: return "EQ";
    case kPlus: return "PLUS";
    case kMinus: return "MINUS";
    case kMult: return "MULT";
    case kDiv: return "DIV";
    case kKwDefine: return "DEFINE";
    case kKwDefineGroup: return "DEFINE_GROUP";
    case kKwTrue: return "TRUE";
    case kKwFalse: return "FALSE";
    case kNum: {
        char buf[64];
        if (v.is_float)
            std::snprintf(buf, sizeof buf, "FLT(%.17g)", v.d);
        else
            std::snprintf(buf, sizeof buf, "INT(%d)", v.i);
        return buf;
    }
    case kString: return "STRING(" + std::string(v.text ? v.text : "<null>") + ")";
    case kIdent: return "IDENT(" + std::string(v.text ? v.text : "<null>") + ")";
    default: return "?" + std::to_string(kind);
    }
}

/* A temporary file holding text, positioned at its start. */
inline FILE *text_file(const std::string &text)
{
    FILE *f = std::tmpfile();
    if (f) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::rewind(f);
    }
    return f;
}

/* Scans text (read in blocks of block bytes) to its end. With lines, each
 * token is followed by "@" and the line counter after it was returned. */
inline Lexed lex(const std::string &text, size_t block = size_t(1) << 20, bool lines = false)
{
    using namespace dravik::reader;
    Lexed r;
    FILE *f = text_file(text);
    if (!f) {
        ADD_FAILURE() << "no temporary file";
        return r;
    }
    lexer_set_block_size(block);
    testing::internal::CaptureStdout();
    lexer_start(f, "t.lib");
    TokenValue v{};
    for (int n = 0; n < 1000000; n++) {
        int kind = lexer_next(&v);
        if (kind == kEnd)
            break;
        if (!r.tokens.empty())
            r.tokens += ' ';
        r.tokens += spell_token(kind, v);
        if (lines)
            r.tokens += "@" + std::to_string(lexer.line);
        if (kind == kError)
            break;
    }
    r.out = testing::internal::GetCapturedStdout();
    lexer_finish();
    std::fclose(f);
    lexer_set_block_size(size_t(1) << 20);
    return r;
}

} // namespace dravik_test

#endif
