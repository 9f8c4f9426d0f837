/* The grammar of library files: one top-level group of nested groups,
 * simple and complex attributes, defines and define groups. Objects are
 * created by the actions as soon as they are recognised; since the parser
 * reads one token ahead, where an action sits in a rule decides which
 * line and comment its object receives. No error recovery: the first
 * syntax error ends the parse. */

%require "3.6"
%define api.pure full
%define api.prefix {dravik_reader_}
%define api.token.prefix {TOK_}
%define parse.error custom
%expect 0

%code requires {
#include <algorithm>
#include <string>
#include <vector>

#include "reader_build.h"
}

%code {
#include "reader_lexer.h"

namespace {

using namespace dravik::reader;

/* The last token the lexer gave, for a syntax error's hint: its kind and
 * its value (a number, or the store's text of a name or string). */
int last_token = 0;
TokenValue last_value{};

/* The value of a whole statement from the lexer: the attribute's name
 * and value node, or the head record. kind, or kError when memory is
 * exhausted (the parse stops). */
int whole_token(int kind, DRAVIK_READER_STYPE *lval)
{
    const WholeParts &parts = lexer_whole_parts();
    ValueList values;
    if (!whole_values(parts, &values))
        return kError;
    if (kind == kSimpleAttr) {
        lval->whole = WholeAttr{parts.name, values.first};
        return kind;
    }
    lval->head = head_make(parts.name, values);
    if (!lval->head) {
        free_nodes(values.first);
        return kError;
    }
    return kind;
}

/* The lexer's next token, with its value moved into the parser's. */
int dravik_reader_lex(DRAVIK_READER_STYPE *lval)
{
    TokenValue v;
    int kind = lexer_next(&v);
    last_token = kind;
    last_value = v;
    if (kind == kNum)
        lval->num = Number{v.is_float, v.i, v.d};
    else if (kind == kString || kind == kIdent)
        lval->text = v.text;
    else if (kind == kStringRun && !list_of_texts(lexer_run_texts(), &lval->list))
        return kError; /* memory exhausted: the parse stops */
    else if (kind >= kSimpleAttr)
        return whole_token(kind, lval);
    return kind;
}

void dravik_reader_error(const char *message)
{
    build_syntax_error(message);
}

} // namespace
}

%union {
    dravik::reader::Number num;
    const char *text;
    dravik::reader::ValueNode *node;
    dravik::reader::ValueList list;
    dravik::reader::Head *head;
    dravik::reader::Expr expr;
    dravik::reader::WholeAttr whole;
}

/* The lexer's token numbers (reader_lexer.h); checked below. */
%token COMMA 258 SEMI 259 LPAR 260 RPAR 261 LCURLY 262 RCURLY 263 COLON 264 EQ 265
%token PLUS 266 MINUS 267 MULT 268 DIV 269
%token KW_DEFINE 270 KW_DEFINE_GROUP 271 KW_TRUE 272 KW_FALSE 273
%token <num> NUM 274
%token <text> STRING 275 IDENT 276
%token <list> STRING_RUN 277
%token <whole> SIMPLE_ATTR 278
%token <head> HEAD 279 COMPLEX_ATTR 280 GROUP_OPEN 281

%left PLUS MINUS
%left MULT DIV
%precedence UNARY

%type <text> name
%type <node> param attr_value
%type <list> param_list
%type <head> head
%type <expr> expr

%destructor { free_nodes($$); } <node>
%destructor { free_nodes($$.first); } <list>
%destructor { head_free($$); } <head>
%destructor { expr_free($$); } <expr>
%destructor { free_nodes($$.value); } <whole>

%%

file
    : { build_start(); } group
    ;

/* The same creation in two mid-rule actions, so that the parser reads the
 * token after "{" before creating the group. GROUP_OPEN is a head and its
 * "{" from the lexer in one token. */
group
    : head LCURLY { if (!group_begin($1)) YYABORT; } statements RCURLY { group_end($1); }
    | head LCURLY { if (!group_begin($1)) YYABORT; } RCURLY { group_end($1); }
    | GROUP_OPEN { if (!group_begin($1)) YYABORT; } statements RCURLY { group_end($1); }
    | GROUP_OPEN { if (!group_begin($1)) YYABORT; } RCURLY { group_end($1); }
    ;

/* Statements are listed without a nonterminal of their own, which would
 * cost the parser one more reduction per statement. */
statements
    : simple_attr
    | complex_attr
    | define_stmt
    | define_group_stmt
    | group
    | statements simple_attr
    | statements complex_attr
    | statements define_stmt
    | statements define_group_stmt
    | statements group
    ;

/* A whole simple attribute from the lexer (SIMPLE_ATTR) is created as its
 * four tokens would create it: right after its ";". With ":" the attribute
 * is created once the token after the value has
 * been read: with a ";" after it is shifted (no further token is read
 * before the reduction), otherwise on the token that follows the value.
 * With "=" it is created by a mid-rule action as soon as the value is
 * complete, so that it exists even when the required ";" is missing. */
simple_attr
    : SIMPLE_ATTR { if (!simple_attr($1.name, $1.value, false)) YYABORT; }
    | IDENT COLON attr_value SEMI { if (!simple_attr($1, $3, false)) YYABORT; }
    | IDENT COLON attr_value { if (!simple_attr($1, $3, false)) YYABORT; }
    | IDENT EQ attr_value
        {
            ValueNode *value = $3;
            $3 = nullptr;
            if (!simple_attr($1, value, true))
                YYABORT;
        }
      SEMI
    ;

/* COMPLEX_ATTR is a head and its ";" from the lexer in one token. */
complex_attr
    : COMPLEX_ATTR { if (!complex_attr($1)) YYABORT; }
    | head SEMI { if (!complex_attr($1)) YYABORT; }
    | head { if (!complex_attr($1)) YYABORT; }
    ;

/* A head whose arguments are plain values comes from the lexer whole
 * (HEAD), made as the rules below would make it. */
head
    : HEAD
    | IDENT LPAR { lexer.head_args = true; } param_list RPAR
        {
            lexer.head_args = false;
            $$ = head_make($1, $4);
            if (!$$) {
                free_nodes($4.first);
                YYABORT;
            }
        }
    | IDENT LPAR RPAR
        {
            $$ = head_make($1, ValueList{nullptr, nullptr});
            if (!$$)
                YYABORT;
        }
    ;

/* A quoted string, the commonest argument by far (every row of a table),
 * is taken into the list directly, saving the reduction to param; the
 * strings that follow it mostly come as one STRING_RUN (reader_lexer.h). */
param_list
    : param { $$ = list_of($1); }
    | STRING { if (!($$ = list_of(node_string($1))).first) YYABORT; }
    | param_list COMMA param { $$ = list_append($1, $3); }
    | param_list COMMA STRING { if (!list_append_string(&$1, $3)) YYABORT; $$ = $1; }
    | param_list param { $$ = list_append($1, $2); }
    | param_list STRING { if (!list_append_string(&$1, $2)) YYABORT; $$ = $1; }
    | param_list STRING_RUN { $$ = list_join($1, $2); }
    ;

define_stmt
    : KW_DEFINE LPAR name COMMA name COMMA name RPAR SEMI
        { if (!define_stmt($3, $5, $7)) YYABORT; }
    ;

define_group_stmt
    : KW_DEFINE_GROUP LPAR name COMMA name RPAR SEMI
        { if (!define_stmt($3, $5, nullptr)) YYABORT; }
    ;

name
    : STRING
    | IDENT
    ;

/* A single text argument is read as IDENT (or STRING, in param_list)
 * rather than through name: most arguments are one, and each step through
 * name is one more reduction. */
param
    : NUM { if (!($$ = node_number($1))) YYABORT; }
    | IDENT { if (!($$ = node_string($1))) YYABORT; }
    | name COLON name { if (!($$ = node_joined($1, $3))) YYABORT; }
    | KW_TRUE { if (!($$ = node_boolean(1))) YYABORT; }
    | KW_FALSE { if (!($$ = node_boolean(0))) YYABORT; }
    ;

attr_value
    : STRING { if (!($$ = node_string($1))) YYABORT; }
    | KW_TRUE { if (!($$ = node_boolean(1))) YYABORT; }
    | KW_FALSE { if (!($$ = node_boolean(0))) YYABORT; }
    | expr { if (!($$ = expr_value($1))) YYABORT; }
    ;

expr
    : expr PLUS expr { if (!expr_binary(KO4DR_EXPR_OP_ADD, $1, $3, &$$)) YYABORT; }
    | expr MINUS expr { if (!expr_binary(KO4DR_EXPR_OP_SUB, $1, $3, &$$)) YYABORT; }
    | expr MULT expr { if (!expr_binary(KO4DR_EXPR_OP_MUL, $1, $3, &$$)) YYABORT; }
    | expr DIV expr { if (!expr_binary(KO4DR_EXPR_OP_DIV, $1, $3, &$$)) YYABORT; }
    | LPAR expr RPAR { if (!expr_unary(KO4DR_EXPR_OP_PAREN, $2, &$$)) YYABORT; }
    | MINUS expr %prec UNARY { if (!expr_unary(KO4DR_EXPR_OP_SUB, $2, &$$)) YYABORT; }
    | PLUS expr %prec UNARY { if (!expr_unary(KO4DR_EXPR_OP_ADD, $2, &$$)) YYABORT; }
    | NUM { $$ = expr_number($1); }
    | IDENT { $$ = expr_ident($1); }
    ;

%%

namespace {

/* How a grammar symbol reads in a hint. */
std::string symbol_text(yysymbol_kind_t kind)
{
    switch (kind) {
    case YYSYMBOL_YYEOF: return "the end of the file";
    case YYSYMBOL_COMMA: return "','";
    case YYSYMBOL_SEMI: return "';'";
    case YYSYMBOL_LPAR: return "'('";
    case YYSYMBOL_RPAR: return "')'";
    case YYSYMBOL_LCURLY: return "'{'";
    case YYSYMBOL_RCURLY: return "'}'";
    case YYSYMBOL_COLON: return "':'";
    case YYSYMBOL_EQ: return "'='";
    case YYSYMBOL_PLUS: return "'+'";
    case YYSYMBOL_MINUS: return "'-'";
    case YYSYMBOL_MULT: return "'*'";
    case YYSYMBOL_DIV: return "'/'";
    case YYSYMBOL_KW_DEFINE: return "define";
    case YYSYMBOL_KW_DEFINE_GROUP: return "define_group";
    case YYSYMBOL_KW_TRUE: return "true";
    case YYSYMBOL_KW_FALSE: return "false";
    case YYSYMBOL_NUM: return "a number";
    case YYSYMBOL_STRING:
    case YYSYMBOL_STRING_RUN: return "a string";
    case YYSYMBOL_IDENT: return "a name";
    case YYSYMBOL_SIMPLE_ATTR: return "a simple attribute";
    case YYSYMBOL_COMPLEX_ATTR: return "a complex attribute";
    case YYSYMBOL_HEAD: return "a name with its arguments";
    case YYSYMBOL_GROUP_OPEN: return "a group";
    default: return yysymbol_name(kind);
    }
}

/* What was found where the error is: the token, with its text when it
 * has one. */
std::string found_text(yysymbol_kind_t kind)
{
    std::string found = symbol_text(kind);
    if ((kind == YYSYMBOL_IDENT || kind == YYSYMBOL_STRING) && last_value.text) {
        std::string text = last_value.text;
        if (text.size() > 40)
            text = text.substr(0, 40) + "...";
        found += kind == YYSYMBOL_IDENT ? " '" + text + "'" : " \"" + text + "\"";
    }
    return found;
}

} // namespace

/* A syntax error: reported with its message text, its record saying what
 * was found, what the grammar expected there and, at the end of the file,
 * which groups are left open. */
static int yyreport_syntax_error(const yypcontext_t *ctx)
{
    yysymbol_kind_t found = yypcontext_token(ctx);
    yysymbol_kind_t expected[16];
    int n = yypcontext_expected_tokens(ctx, expected, 16);
    std::string hint = "found " + found_text(found);
    /* The lexer's whole statements start with a name: expected, they read
     * as "a name", once. */
    std::vector<std::string> wanted;
    for (int i = 0; i < n; i++) {
        yysymbol_kind_t k = expected[i];
        bool whole = k == YYSYMBOL_SIMPLE_ATTR || k == YYSYMBOL_COMPLEX_ATTR ||
                     k == YYSYMBOL_HEAD || k == YYSYMBOL_GROUP_OPEN;
        std::string text = whole ? symbol_text(YYSYMBOL_IDENT) : symbol_text(k);
        if (std::find(wanted.begin(), wanted.end(), text) == wanted.end())
            wanted.push_back(text);
    }
    for (size_t i = 0; i < wanted.size(); i++)
        hint += (i == 0 ? ", expected " : i + 1 == wanted.size() ? " or " : ", ") + wanted[i];
    if (found == YYSYMBOL_YYEOF) {
        std::string open = build_open_groups();
        if (!open.empty())
            hint += "; the file ends inside " + open;
    }
    build_syntax_error("syntax error", hint);
    return 0;
}

namespace {

constexpr bool same_number(int grammar, int lexer)
{
    return grammar == lexer;
}

using namespace dravik::reader;

static_assert(same_number(TOK_DRAVIK_READER_error, kError) &&
              same_number(TOK_COMMA, kComma) &&
              same_number(TOK_SEMI, kSemi) &&
              same_number(TOK_LPAR, kLpar) &&
              same_number(TOK_RPAR, kRpar) &&
              same_number(TOK_LCURLY, kLcurly) &&
              same_number(TOK_RCURLY, kRcurly) &&
              same_number(TOK_COLON, kColon) &&
              same_number(TOK_EQ, kEq) &&
              same_number(TOK_PLUS, kPlus) &&
              same_number(TOK_MINUS, kMinus) &&
              same_number(TOK_MULT, kMult) &&
              same_number(TOK_DIV, kDiv) &&
              same_number(TOK_KW_DEFINE, kKwDefine) &&
              same_number(TOK_KW_DEFINE_GROUP, kKwDefineGroup) &&
              same_number(TOK_KW_TRUE, kKwTrue) &&
              same_number(TOK_KW_FALSE, kKwFalse) &&
              same_number(TOK_NUM, kNum) &&
              same_number(TOK_STRING, kString) &&
              same_number(TOK_IDENT, kIdent) &&
              same_number(TOK_STRING_RUN, kStringRun) &&
              same_number(TOK_SIMPLE_ATTR, kSimpleAttr) &&
              same_number(TOK_HEAD, kHead) &&
              same_number(TOK_COMPLEX_ATTR, kComplexAttr) &&
              same_number(TOK_GROUP_OPEN, kGroupOpen),
              "the grammar's token numbers are the lexer's");

} // namespace
