/* Grammar of the description language. Each production's action builds
 * the syntax-table records through the builders of model.h. There are no
 * error productions: the first syntax error ends the file, reported on
 * standard error as "<message> line number <line>". */

%code requires {
#include "model.h"
}

%code {
#include <cstdio>
#include <string>

#include "scanner.h"

static void syntax_parser_error(const char *message);
}

%define api.prefix {syntax_parser_}
%define parse.error custom

%union {
    double num;
    char *str;
    dravsynt_name_constraints namecons;
    dravsynt_attr_type argtype;
    dravsynt_head *head;
    dravsynt_argument *arg;
    dravsynt_attribute_info *attr;
    dravsynt_group_info *group;
    dravsynt_string_enum *strenum;
    descgen_constraint cons;
}

/* Token codes run from 258 in this order. */
%token COMMA SEMI LPAR RPAR LCURLY RCURLY COLON LBRACK RBRACK
%token KW_FLOAT KW_STRING KW_ENUM KW_UNK_ARGS KW_INTEGER KW_VIRTATTR KW_SHORT
%token KW_OR KW_AND KW_BOOLEAN COLONEQ KW_LIST GREATERTHAN LESSTHAN DOTS
%token <num> NUM
%token <str> STRING IDENT

%type <group> group
%type <attr> simple_attr complex_attr
%type <head> head arg_or_namelist
%type <namecons> namelist
%type <arg> arglist
%type <argtype> first_arg next_arg
%type <strenum> string_enum
%type <str> s_or_i
%type <cons> constraint bounds

%%

file
    : group { finish_technology($1); }
    ;

group
    : head LCURLY { push_group($1); } statements RCURLY { $$ = pop_group(); }
    | head LCURLY { push_group($1); } RCURLY { $$ = close_reference_group(); }
    ;

statements
    : statement
    | statements statement
    ;

statement
    : simple_attr { add_attribute($1); }
    | complex_attr { add_attribute($1); }
    | group { add_subgroup($1); }
    ;

simple_attr
    : IDENT COLON KW_VIRTATTR SEMI { $$ = make_simple($1, SYNTAX_ATTRTYPE_VIRTUAL, nullptr); }
    | IDENT COLON KW_STRING SEMI { $$ = make_simple($1, SYNTAX_ATTRTYPE_STRING, nullptr); }
    | IDENT COLON KW_STRING string_enum SEMI { $$ = make_simple($1, SYNTAX_ATTRTYPE_ENUM, $4); }
    | IDENT COLON KW_ENUM string_enum SEMI { $$ = make_simple($1, SYNTAX_ATTRTYPE_ENUM, $4); }
    | IDENT COLON KW_FLOAT SEMI { $$ = make_simple($1, SYNTAX_ATTRTYPE_FLOAT, nullptr); }
    | IDENT COLON KW_FLOAT constraint SEMI
        { $$ = make_simple($1, SYNTAX_ATTRTYPE_FLOAT, make_float_constraint($4)); }
    | IDENT COLON int_keyword SEMI { $$ = make_simple($1, SYNTAX_ATTRTYPE_INT, nullptr); }
    | IDENT COLON int_keyword constraint SEMI
        { $$ = make_simple($1, SYNTAX_ATTRTYPE_INT, make_int_constraint($4)); }
    | IDENT COLON KW_BOOLEAN SEMI { $$ = make_simple($1, SYNTAX_ATTRTYPE_BOOLEAN, nullptr); }
    ;

int_keyword
    : KW_SHORT
    | KW_INTEGER
    ;

string_enum
    : LPAR s_or_i_list RPAR { $$ = make_string_enum(); }
    ;

s_or_i_list
    : s_or_i { start_value_list($1); }
    | s_or_i_list COMMA s_or_i { append_value($3); }
    | s_or_i_list COMMA KW_OR s_or_i { append_value($4); }
    ;

s_or_i
    : STRING
    | IDENT
    ;

/* Bounds, a default, or bounds followed by a default. */
constraint
    : bounds
    | bounds COLONEQ NUM { $$ = $1; $$.default_value = $3; $$.default_specd = 1; }
    | bounds COLONEQ s_or_i { $$ = $1; $$.refd_default = $3; $$.ref_default_specd = 1; }
    | COLONEQ NUM { $$ = descgen_constraint{}; $$.default_value = $2; $$.default_specd = 1; }
    | COLONEQ s_or_i { $$ = descgen_constraint{}; $$.refd_default = $2; $$.ref_default_specd = 1; }
    ;

bounds
    : LPAR GREATERTHAN NUM RPAR
        { $$ = descgen_constraint{}; $$.greater_than = $3; $$.greater_specd = 1; }
    | LPAR LESSTHAN NUM RPAR
        { $$ = descgen_constraint{}; $$.less_than = $3; $$.less_specd = 1; }
    | LPAR GREATERTHAN NUM KW_AND LESSTHAN NUM RPAR
        {
            $$ = descgen_constraint{};
            $$.greater_than = $3;
            $$.greater_specd = 1;
            $$.less_than = $6;
            $$.less_specd = 1;
        }
    ;

complex_attr
    : head SEMI { $$ = make_complex($1); }
    ;

head
    : IDENT LPAR arg_or_namelist RPAR { $$ = finish_head($3, $1, synt_lineno); }
    | KW_SHORT LPAR arg_or_namelist RPAR { $$ = finish_head($3, "short", synt_lineno); }
    ;

arg_or_namelist
    : namelist { $$ = make_head($1, nullptr); }
    | arglist { $$ = make_head(SYNTAX_GNAME_NONE, $1); }
    ;

/* The placeholder names only give the pattern its shape. */
namelist
    : %empty { $$ = SYNTAX_GNAME_NONE; }
    | IDENT { $$ = SYNTAX_GNAME_ONE; }
    | LBRACK IDENT RBRACK { $$ = SYNTAX_GNAME_NONE_OR_ONE; }
    | IDENT LBRACK COMMA DOTS COMMA IDENT RBRACK { $$ = SYNTAX_GNAME_ONE_OR_MORE; }
    | IDENT COMMA IDENT { $$ = SYNTAX_GNAME_TWO; }
    | IDENT COMMA IDENT COMMA IDENT { $$ = SYNTAX_GNAME_THREE; }
    ;

arglist
    : first_arg { $$ = new_argument($1); }
    | arglist COMMA next_arg { $$ = append_argument($1, $3); }
    ;

first_arg
    : KW_STRING { $$ = SYNTAX_ATTRTYPE_STRING; }
    | KW_INTEGER { $$ = SYNTAX_ATTRTYPE_INT; }
    | KW_FLOAT { $$ = SYNTAX_ATTRTYPE_FLOAT; }
    | KW_UNK_ARGS { $$ = SYNTAX_ATTRTYPE_COMPLEX_UNKNOWN; }
    | KW_LIST { $$ = SYNTAX_ATTRTYPE_COMPLEX_LIST; }
    ;

next_arg
    : KW_STRING { $$ = SYNTAX_ATTRTYPE_STRING; }
    | KW_INTEGER { $$ = SYNTAX_ATTRTYPE_INT; }
    | KW_FLOAT { $$ = SYNTAX_ATTRTYPE_FLOAT; }
    | KW_LIST { $$ = SYNTAX_ATTRTYPE_COMPLEX_LIST; }
    ;

%%

/* Reports message in the parser's format. */
static void syntax_parser_error(const char *message)
{
    std::fprintf(stderr, "%s line number %d\n", message, synt_lineno);
}

/* The name of a token in messages. */
static const char *token_name(yysymbol_kind_t kind)
{
    if (kind == YYSYMBOL_YYEOF)
        return "$end";
    if (kind == YYSYMBOL_YYUNDEF)
        return "$undefined";
    return yysymbol_name(kind);
}

/* "syntax error, unexpected X, expecting A or B ...": the expected tokens
 * only when there are at most four, only "syntax error" when there is no
 * lookahead token. */
static int yyreport_syntax_error(const yypcontext_t *ctx)
{
    std::string message = "syntax error";
    yysymbol_kind_t unexpected = yypcontext_token(ctx);
    if (unexpected != YYSYMBOL_YYEMPTY) {
        message += ", unexpected ";
        message += token_name(unexpected);
        yysymbol_kind_t expected[4];
        int count = yypcontext_expected_tokens(ctx, expected, 4);
        for (int i = 0; i < count; i++) {
            message += i == 0 ? ", expecting " : " or ";
            message += token_name(expected[i]);
        }
    }
    syntax_parser_error(message.c_str());
    return 0;
}
