/* Fuzz target: the input is a program of interface calls over small pools
 * of handles, iterators and expressions. Each call starts with one opcode
 * byte followed by its operands, each taken from the input (missing bytes
 * read as zero):
 *  - a handle operand is one byte: the low four bits pick one of 16 slots
 *    holding any kind of handle (group, attribute, define, or whatever an
 *    earlier call left there: stale handles of deleted objects or of a
 *    closed store included); the high bits may turn it into the null
 *    handle, the same record under another kind, an interior pointer of the
 *    record or a kind word outside the enumeration;
 *  - an iterator operand is one byte: one of 8 slots (closed iterators stay
 *    in their slot), the null pointer or a foreign pointer;
 *  - an expression operand is one of 8 slots of trees this program owns;
 *  - a text operand is one byte: one of the words of a fixed list (format
 *    keywords, names, value texts), null, empty, long, or a short text
 *    taken from the input.
 * Calls cover the session and its modes (debug, nocheck, trace, message
 * handler, exact floats), groups, names, attributes and their values,
 * defines, listings and next-calls, deletes, moves, owners and positions,
 * expressions built and taken apart (deep trees included), reads of a
 * seed library, of written files and of paths that cannot be read, writes
 * to a scratch file, checks and table extraction (with its status), the
 * entries a check accepts, the report sink and the listings in one call.
 *
 * The target respects the ownership rules of the interface and nothing
 * else: expressions given to attributes are kept until the store is closed,
 * consumed operands are never reused, texts whose pointers the library
 * keeps live until the input ends, and every iterator is closed at the
 * end. Everything else, however strange, must neither crash nor leak. */
#include <dirent.h>
#include <unistd.h>

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "fuzz_api_data.h"
#include "fuzz_support.h"
#include "ko4dr_dravik.h"

/* Declared weak so that the target also links against a library that
 * does not define the switch yet; the calls are skipped then. */
extern "C" int dravik_set_exact_floats(int on) __attribute__((weak));

namespace {

using namespace fuzz_api;

std::string scratch; /* this process's directory; also the working directory */

void set_exact_floats(int on)
{
    if (dravik_set_exact_floats)
        (void)dravik_set_exact_floats(on);
}

constexpr size_t kHandles = 16;
constexpr size_t kIters = 8;
constexpr size_t kExprs = 8;
constexpr long kNodeBudget = 200000; /* expression nodes one input may create */

/* An expression tree this program owns, and whether an attribute of the
 * open store refers to it (then it may be freed only once the store is
 * closed). */
struct OwnedExpr {
    ko4drExprT *e = nullptr;
    bool referenced = false;
};

struct Program {
    Input in;
    ko4OID h[kHandles] = {};
    dravik_iterator *it[kIters] = {};
    std::vector<dravik_iterator *> opened; /* every iterator opened, closed at the end */
    OwnedExpr ex[kExprs];
    std::vector<ko4drExprT *> kept; /* referenced trees moved out of their slot */
    std::deque<std::string> texts;  /* texts the library may point into */
    long nodes = 0;
    char foreign[64] = {}; /* what a foreign iterator pointer points to */
    ko4drErrorT err = KO4DR_NO_ERROR;

    /* ---- operands -------------------------------------------------- */

    ko4OID handle()
    {
        uint8_t b = in.u8();
        ko4OID x = h[b & 15];
        switch (b >> 4) {
        case 12: return ko4OID{nullptr, nullptr};
        case 13: /* the same record as another kind */
            x.v1 = reinterpret_cast<void *>((uintptr_t)((uintptr_t)x.v1 % 3 + 1));
            return x;
        case 14: /* an address inside the record, or near null */
            x.v2 = reinterpret_cast<void *>(reinterpret_cast<uintptr_t>(x.v2) + 1 + in.u8() % 64);
            return x;
        case 15: /* a kind word outside the enumeration */
            x.v1 = reinterpret_cast<void *>((uintptr_t)(intptr_t)((int)in.u8() - 128));
            return x;
        default: return x;
        }
    }
    ko4OID &handle_slot() { return h[in.u8() % kHandles]; }

    dravik_iterator *iter()
    {
        uint8_t b = in.u8();
        switch (b >> 5) {
        case 6: return nullptr;
        case 7:
            return (b & 1) ? reinterpret_cast<dravik_iterator *>(foreign)
                           : static_cast<dravik_iterator *>(h[b % kHandles].v2);
        default: return it[b % kIters];
        }
    }
    void keep_iter(dravik_iterator *i)
    {
        if (!i)
            return;
        size_t slot = in.u8() % kIters;
        it[slot] = i;
        opened.push_back(i);
    }

    OwnedExpr &expr_slot() { return ex[in.u8() % kExprs]; }

    /* Puts e into slot, releasing (or keeping, when referenced) the tree
     * that was there. */
    void place(OwnedExpr &slot, ko4drExprT *e)
    {
        if (slot.e) {
            if (slot.referenced)
                kept.push_back(slot.e);
            else
                ko4drExprDestroy(slot.e, &err);
        }
        slot.e = e;
        slot.referenced = false;
        if (e)
            nodes++;
    }

    const char *text()
    {
        uint8_t b = in.u8();
        if (b == 0xFF)
            return nullptr;
        if (b == 0xFE)
            return "";
        if (b == 0xFD) {
            texts.emplace_back(4000 + in.u8(), 'n');
            return texts.back().c_str();
        }
        if (b >= 0xE0) {
            size_t len = in.u8() % 24;
            std::string t;
            for (size_t i = 0; i < len && in.more(); i++)
                t.push_back((char)in.u8());
            texts.push_back(std::move(t));
            return texts.back().c_str();
        }
        return words[b % kWords];
    }

    ko4drExprTypeT expr_type()
    {
        uint8_t b = in.u8();
        int32_t code = b < 0xF0 ? (int32_t)(b % 10) : in.i32();
        ko4drExprTypeT t;
        std::memcpy(&t, &code, sizeof t);
        return t;
    }

    template <typename E> E any_enum(int32_t code)
    {
        E e;
        static_assert(sizeof e == sizeof code);
        std::memcpy(&e, &code, sizeof e);
        return e;
    }

    /* ---- the calls ------------------------------------------------- */

    void store_closed()
    {
        for (OwnedExpr &o : ex)
            o.referenced = false;
        for (ko4drExprT *e : kept)
            ko4drExprDestroy(e, &err);
        kept.clear();
    }

    void session_call()
    {
        switch (in.u8() % 12) {
        case 0:
            ko4drPIInit(&err); /* a second init frees the old tree */
            store_closed();
            ko4drPISetMessageHandler(fuzz::silent_handler, &err);
            break;
        case 1:
            ko4drPIQuit(&err);
            store_closed();
            break;
        case 2: ko4drPISetDebugMode(&err); break;
        case 3: ko4drPIUnSetDebugMode(&err); break;
        case 4: ko4drPISetNocheckMode(&err); break;
        case 5: ko4drPIUnSetNocheckMode(&err); break;
        case 6:
            (void)ko4drPIGetDebugMode(&err);
            (void)ko4drPIGetNocheckMode(&err);
            (void)ko4drPIGetTraceMode(&err);
            (void)ko4drPIGetMessageHandler(&err);
            break;
        case 7: {
            static const char *const prefixes[] = {"trace", "", nullptr, "missing/trace"};
            ko4drPISetTraceMode(prefixes[in.u8() % 4], &err);
            break;
        }
        case 8: ko4drPIUnSetTraceMode(&err); break;
        case 9: {
            static const ko4drMessageHandlerT handlers[] = {
                fuzz::silent_handler, reentrant_handler, nullptr, ko4drDefaultMessageHandler};
            ko4drPISetMessageHandler(handlers[in.u8() % 4], &err);
            break;
        }
        case 10:
            (void)ko4drPIGetErrorText(any_enum<ko4drErrorT>(in.small_or_any()), &err);
            handle_slot() = ko4drPIGetNullId(&err);
            break;
        case 11: set_exact_floats(in.u8() & 1); break;
        }
    }

    /* A handler that calls back into the library while a report is made. */
    static void reentrant_handler(ko4drSeverityT severity, ko4drErrorT code, ko4drStringT text,
                                  ko4drErrorT *err)
    {
        ko4drErrorT inner;
        volatile size_t sink = std::strlen(ko4drPIGetErrorText(code, &inner));
        sink = sink + (text ? std::strlen(text) : 0) + (size_t)severity;
        (void)ko4drPIGetDebugMode(&inner);
        (void)ko4drObjectIsNull(ko4drPIGetNullId(&inner), &inner);
        *err = KO4DR_NO_ERROR;
    }

    void group_call()
    {
        switch (in.u8() % 11) {
        case 0: {
            const char *name = text();
            const char *type = text();
            handle_slot() = ko4drPICreateGroup(name, type, &err);
            break;
        }
        case 1: {
            ko4OID owner = handle();
            const char *name = text();
            const char *type = text();
            handle_slot() = ko4drGroupCreateGroup(owner, name, type, &err);
            break;
        }
        case 2: {
            ko4OID g = handle();
            ko4drGroupAddName(g, text(), &err);
            break;
        }
        case 3: {
            ko4OID g = handle();
            ko4drGroupDeleteName(g, text(), &err);
            break;
        }
        case 4: {
            const char *name = text();
            const char *type = text();
            handle_slot() = ko4drPIFindGroupByName(name, type, &err);
            break;
        }
        case 5: {
            ko4OID owner = handle();
            const char *name = text();
            const char *type = text();
            handle_slot() = ko4drGroupFindGroupByName(owner, name, type, &err);
            break;
        }
        case 6: consume(ko4drGroupGetGroupType(handle(), &err)); break;
        case 7: consume(ko4drGroupGetComment(handle(), &err)); break;
        case 8: {
            ko4OID g = handle();
            ko4drGroupSetComment(g, text(), &err);
            break;
        }
        case 9: {
            ko4OID g = handle();
            ko4OID target = handle();
            if (in.u8() & 1)
                ko4drGroupMoveBefore(g, target, &err);
            else
                ko4drGroupMoveAfter(g, target, &err);
            break;
        }
        case 10: ko4drObjectDelete(handle(), &err); break;
        }
    }

    /* Reads a returned text to its end, so that a dangling one shows. */
    static void consume(const char *s)
    {
        if (s) {
            volatile size_t n = std::strlen(s);
            (void)n;
        }
    }

    void attr_call()
    {
        switch (in.u8() % 8) {
        case 0: {
            ko4OID g = handle();
            const char *name = text();
            uint8_t t = in.u8();
            int32_t code = t % 4 < 2 ? (int32_t)(t % 4) : in.small_or_any();
            handle_slot() = ko4drGroupCreateAttr(g, name, any_enum<ko4drAttrTypeT>(code), &err);
            break;
        }
        case 1: {
            ko4OID g = handle();
            handle_slot() = ko4drGroupFindAttrByName(g, text(), &err);
            break;
        }
        case 2: {
            ko4OID a = handle();
            (void)ko4drAttrGetAttrType(a, &err);
            consume(ko4drAttrGetName(a, &err));
            consume(ko4drAttrGetComment(a, &err));
            break;
        }
        case 3: {
            ko4OID a = handle();
            ko4drAttrSetComment(a, text(), &err);
            break;
        }
        case 4: simple_get(); break;
        case 5: simple_set(); break;
        case 6: complex_add(); break;
        case 7: {
            ko4drValuesIdT values = ko4drComplexAttrGetValues(handle(), &err);
            keep_iter(values);
            break;
        }
        }
    }

    void simple_get()
    {
        ko4OID a = handle();
        switch (in.u8() % 8) {
        case 0: (void)ko4drSimpleAttrGetValueType(a, &err); break;
        case 1: (void)ko4drSimpleAttrGetInt32Value(a, &err); break;
        case 2: (void)ko4drSimpleAttrGetFloat64Value(a, &err); break;
        case 3: consume(ko4drSimpleAttrGetStringValue(a, &err)); break;
        case 4: (void)ko4drSimpleAttrGetBooleanValue(a, &err); break;
        case 5: inspect(ko4drSimpleAttrGetExprValue(a, &err)); break;
        case 6: (void)ko4drSimpleAttrGetIsVar(a, &err); break;
        case 7: ko4drSimpleAttrSetIsVar(a, &err); break;
        }
    }

    void simple_set()
    {
        ko4OID a = handle();
        switch (in.u8() % 5) {
        case 0: ko4drSimpleAttrSetInt32Value(a, in.small_or_any(), &err); break;
        case 1: ko4drSimpleAttrSetFloat64Value(a, in.real(), &err); break;
        case 2: ko4drSimpleAttrSetStringValue(a, text(), &err); break;
        case 3: ko4drSimpleAttrSetBooleanValue(a, in.small_or_any(), &err); break;
        case 4: {
            OwnedExpr &o = expr_slot();
            ko4drSimpleAttrSetExprValue(a, o.e, &err);
            if (err == KO4DR_NO_ERROR && o.e)
                o.referenced = true;
            break;
        }
        }
    }

    void complex_add()
    {
        ko4OID a = handle();
        switch (in.u8() % 5) {
        case 0: ko4drComplexAttrAddInt32Value(a, in.small_or_any(), &err); break;
        case 1: ko4drComplexAttrAddFloat64Value(a, in.real(), &err); break;
        case 2: ko4drComplexAttrAddStringValue(a, text(), &err); break;
        case 3: ko4drComplexAttrAddBooleanValue(a, in.small_or_any(), &err); break;
        case 4: {
            OwnedExpr &o = expr_slot();
            ko4drComplexAttrAddExprValue(a, o.e, &err);
            if (err == KO4DR_NO_ERROR && o.e)
                o.referenced = true;
            break;
        }
        }
    }

    void define_call()
    {
        switch (in.u8() % 6) {
        case 0: {
            ko4OID g = handle();
            const char *name = text();
            const char *allowed = text();
            uint8_t t = in.u8();
            static const int32_t types[] = {0, 1, 2, 4, 5, 9, 10, 3};
            int32_t code = t < 0xF0 ? types[t % 8] : in.i32();
            handle_slot() = ko4drGroupCreateDefine(g, name, allowed,
                                                   any_enum<ko4drValueTypeT>(code), &err);
            break;
        }
        case 1: {
            ko4OID g = handle();
            handle_slot() = ko4drGroupFindDefineByName(g, text(), &err);
            break;
        }
        case 2: handle_slot() = ko4drPIFindDefineByName(text(), &err); break;
        case 3: {
            ko4OID d = handle();
            uint8_t mask = in.u8();
            ko4drStringT name = nullptr, allowed = nullptr;
            ko4drValueTypeT type = KO4DR_UNDEFINED_VALUETYPE;
            ko4drDefineGetInfo(d, (mask & 1) ? &name : nullptr, (mask & 2) ? &allowed : nullptr,
                               (mask & 4) ? &type : nullptr, &err);
            consume(name);
            consume(allowed);
            break;
        }
        case 4: {
            ko4OID d = handle();
            consume(ko4drDefineGetName(d, &err));
            consume(ko4drDefineGetAllowedGroupName(d, &err));
            (void)ko4drDefineGetValueType(d, &err);
            consume(ko4drDefineGetComment(d, &err));
            break;
        }
        case 5: {
            ko4OID d = handle();
            ko4drDefineSetComment(d, text(), &err);
            break;
        }
        }
    }

    void iterator_call()
    {
        switch (in.u8() % 11) {
        case 0: keep_iter(ko4drPIGetGroups(&err)); break;
        case 1: keep_iter(ko4drGroupGetGroups(handle(), &err)); break;
        case 2: keep_iter(ko4drGroupGetNames(handle(), &err)); break;
        case 3: keep_iter(ko4drGroupGetAttrs(handle(), &err)); break;
        case 4: keep_iter(ko4drGroupGetDefines(handle(), &err)); break;
        case 5: {
            dravik_iterator *i = iter();
            handle_slot() = ko4drIterNextGroup(i, &err);
            break;
        }
        case 6: {
            dravik_iterator *i = iter();
            handle_slot() = ko4drIterNextAttr(i, &err);
            break;
        }
        case 7: {
            dravik_iterator *i = iter();
            handle_slot() = ko4drIterNextDefine(i, &err);
            break;
        }
        case 8: consume(ko4drIterNextName(iter(), &err)); break;
        case 9: {
            dravik_iterator *i = iter();
            uint8_t mask = in.u8();
            ko4drValueTypeT type;
            ko4drInt32T iv;
            ko4drFloat64T fv;
            ko4drStringT sv = nullptr;
            ko4drBooleanT bv;
            ko4drExprT *ev = nullptr;
            ko4drIterNextComplexValue(i, (mask & 1) ? &type : nullptr, (mask & 2) ? &iv : nullptr,
                                      (mask & 4) ? &fv : nullptr, (mask & 8) ? &sv : nullptr,
                                      (mask & 16) ? &bv : nullptr, (mask & 32) ? &ev : nullptr,
                                      &err);
            consume(sv);
            inspect(ev);
            break;
        }
        case 10: ko4drIterQuit(iter(), &err); break;
        }
    }

    /* Takes the k-th element of one of a group's lists (or of the top
     * level) into a handle slot: a short way to reach read objects. */
    void reach_call()
    {
        uint8_t what = in.u8() % 4;
        ko4OID g = what == 0 ? ko4OID{} : handle();
        unsigned k = in.u8() % 16;
        ko4OID &dst = handle_slot();
        ko4OID found{};
        switch (what) {
        case 0:
        case 1: {
            ko4drGroupsIdT i = what == 0 ? ko4drPIGetGroups(&err) : ko4drGroupGetGroups(g, &err);
            for (unsigned n = 0; n <= k; n++)
                found = ko4drIterNextGroup(i, &err);
            ko4drIterQuit(i, &err);
            break;
        }
        case 2: {
            ko4drAttrsIdT i = ko4drGroupGetAttrs(g, &err);
            for (unsigned n = 0; n <= k; n++)
                found = ko4drIterNextAttr(i, &err);
            ko4drIterQuit(i, &err);
            break;
        }
        case 3: {
            ko4drDefinesIdT i = ko4drGroupGetDefines(g, &err);
            for (unsigned n = 0; n <= k; n++)
                found = ko4drIterNextDefine(i, &err);
            ko4drIterQuit(i, &err);
            break;
        }
        }
        dst = found;
    }

    void object_call()
    {
        switch (in.u8() % 8) {
        case 0: handle_slot() = ko4drObjectGetOwner(handle(), &err); break;
        case 1: (void)ko4drObjectGetObjectType(handle(), &err); break;
        case 2: {
            ko4OID a = handle();
            ko4OID b = handle();
            (void)ko4drObjectIsNull(a, &err);
            (void)ko4drObjectIsSame(a, b, &err);
            (void)ko4drObjectIsUsable(a, &err);
            break;
        }
        case 3: consume(ko4drObjectGetFileName(handle(), &err)); break;
        case 4: {
            ko4OID o = handle();
            ko4drObjectSetFileName(o, text(), &err);
            break;
        }
        case 5: (void)ko4drObjectGetLineNo(handle(), &err); break;
        case 6: {
            ko4OID o = handle();
            ko4drObjectSetLineNo(o, in.small_or_any(), &err);
            break;
        }
        case 7: ko4drObjectDelete(handle(), &err); break;
        }
    }

    /* Walks a borrowed tree (the store's or this program's) through the
     * accessors, without keeping anything of it. */
    void inspect(ko4drExprT *e)
    {
        ko4drErrorT scratch_err;
        consume(ko4drExprToString(e, &scratch_err));
        for (int depth = 0; e && depth < 64; depth++) {
            (void)ko4drExprGetType(e, &scratch_err);
            (void)ko4drValExprGetValueType(e, &scratch_err);
            (void)ko4drIntValExprGetInt(e, &scratch_err);
            (void)ko4drDoubleValExprGetDouble(e, &scratch_err);
            (void)ko4drBooleanValExprGetBoolean(e, &scratch_err);
            consume(ko4drStringValExprGetString(e, &scratch_err));
            ko4drExprT *right = ko4drOpExprGetRightExpr(e, &scratch_err);
            ko4drExprT *left = ko4drOpExprGetLeftExpr(e, &scratch_err);
            e = (depth & 1) && right ? right : left;
        }
    }

    void expr_call()
    {
        switch (in.u8() % 9) {
        case 0: {
            OwnedExpr &o = expr_slot();
            place(o, ko4drCreateBooleanValExpr(in.small_or_any(), &err));
            break;
        }
        case 1: {
            OwnedExpr &o = expr_slot();
            place(o, ko4drCreateIntValExpr(in.small_or_any(), &err));
            break;
        }
        case 2: {
            OwnedExpr &o = expr_slot();
            place(o, ko4drCreateDoubleValExpr(in.real(), &err));
            break;
        }
        case 3: {
            OwnedExpr &o = expr_slot();
            place(o, ko4drCreateStringValExpr(text(), &err));
            break;
        }
        case 4: {
            OwnedExpr &o = expr_slot();
            place(o, ko4drCreateExpr(expr_type(), &err));
            break;
        }
        case 5: { /* binary: both operands are consumed */
            OwnedExpr &l = expr_slot();
            ko4drExprTypeT op = expr_type();
            OwnedExpr &r = expr_slot();
            ko4drExprT *left = l.e, *right = &l == &r ? nullptr : r.e;
            bool referenced = l.referenced || (&l != &r && r.referenced);
            ko4drExprT *e = ko4drCreateBinaryOpExpr(left, op, right, &err);
            if (!e)
                break;
            l.e = nullptr;
            l.referenced = false;
            if (&l != &r) {
                r.e = nullptr;
                r.referenced = false;
            }
            place(l, e);
            l.referenced = referenced;
            break;
        }
        case 6: { /* unary, possibly many times over: deep trees. A deep
                   * tree costs a hundred thousand allocations, so it takes
                   * one byte value of 256 (easy to reach by mutation),
                   * not a quarter of the steps. */
            OwnedExpr &o = expr_slot();
            ko4drExprTypeT op = expr_type();
            long times = 1;
            if (in.u8() == 0xFF)
                times = 1 + in.u16() * 4L;
            for (long n = 0; n < times && nodes < kNodeBudget; n++) {
                ko4drExprT *e = ko4drCreateUnaryOpExpr(op, o.e, &err);
                if (!e)
                    break;
                o.e = e;
                nodes++;
            }
            break;
        }
        case 7: inspect(expr_slot().e); break;
        case 8: {
            OwnedExpr &o = expr_slot();
            if (!o.referenced) {
                ko4drExprDestroy(o.e, &err);
                o.e = nullptr;
            }
            break;
        }
        }
    }

    /* What the check accepts, the report sink, and the listings in one
     * call. */
    void record_call()
    {
        switch (in.u8() % 9) {
        case 0: {
            const char *problem = nullptr;
            (void)dravik_check_accept_text(text(), text(), (in.u8() & 1) ? &problem : nullptr);
            break;
        }
        case 1: dravik_check_accept_kits(); break;
        case 2: dravik_check_accept_clear(); break;
        case 3:
            (void)dravik_set_report_sink((in.u8() & 1) ? fuzz::touch_report : nullptr, nullptr);
            break;
        case 4: {
            ko4OID children[4];
            int32_t capacity = in.u8() % 5;
            (void)dravik_group_children(handle(), capacity ? children : nullptr, capacity);
            break;
        }
        case 5: { /* the tables listed, then read in one batch (room for
                     * their numbers from the same byte) */
            ko4OID tables[4];
            uint8_t b = in.u8();
            int64_t capacity = b % 5;
            int64_t n = dravik_table_groups(handle(), capacity ? tables : nullptr, capacity);
            dravik_table_row rows[4];
            double numbers[48];
            int64_t used = 0;
            int64_t filled = dravik_table_rows(tables, n < 0 ? 0 : std::min(n, capacity), rows,
                                               numbers, (b / 5) % 49, &used);
            if (filled > 4 || used > 48)
                std::abort();
            break;
        }
        case 6: {
            ko4OID g = handle();
            size_t n = std::strlen(dravik_group_path(g)) + std::strlen(dravik_group_label(g));
            const char *first = dravik_group_first_name(g);
            volatile size_t sink = n + (first ? std::strlen(first) : 0) +
                                   (size_t)dravik_object_is_live(g);
            (void)sink;
            break;
        }
        case 7: {
            ko4OID t = dravik_table_template(handle());
            (void)dravik_object_is_live(t);
            break;
        }
        case 8: {
            dravik_check_summary s = dravik_last_check_summary();
            volatile size_t sink =
                std::strlen(s.technology) + std::strlen(s.delay_model) + std::strlen(s.tables);
            (void)sink;
            break;
        }
        }
    }

    void file_call()
    {
        switch (in.u8() % 6) {
        case 0: {
            static const char *const files[] = {"seed.lib", "out.lib", "missing.lib", ".",
                                                nullptr, "seed.lib"};
            ko4drReadDravikFile(files[in.u8() % 6], &err);
            break;
        }
        case 1: {
            ko4OID g = handle();
            const char *filter = (in.u8() & 1) ? text() : nullptr;
            static const char *const outs[] = {"out.lib", "missing/out.lib", "."};
            ko4drWriteDravikFile(outs[in.u8() % 3], g, filter, &err);
            break;
        }
        case 2: (void)ko4drCheckDravikLibrary(handle(), &err); break;
        case 3: table_call(); break;
        case 4: { /* the seed library, read and written in one step */
            ko4drReadDravikFile("seed.lib", &err);
            break;
        }
        case 5: record_call(); break;
        }
    }

    void table_call()
    {
        dravik_value_data *t = dravik_get_values_data(handle());
        if (!t)
            return;
        int32_t idx[8] = {};
        int32_t count = in.u8() % 9;
        for (int32_t i = 0; i < count; i++)
            idx[i] = in.small_or_any();
        dravik_table_status status;
        (void)dravik_get_values_status(t, (in.u8() & 1) ? &status : nullptr);
        volatile double v = dravik_get_element_at(t, idx, count);
        v = v + dravik_get_element_at(t, nullptr, t->dim_count);
        switch (t->dim_count) { /* the variadic form takes exactly dim_count indexes */
        case 0: v = v + dravik_get_element(t); break;
        case 1: v = v + dravik_get_element(t, idx[0]); break;
        case 2: v = v + dravik_get_element(t, idx[0], idx[1]); break;
        case 3: v = v + dravik_get_element(t, idx[0], idx[1], idx[2]); break;
        default: break;
        }
        (void)v;
        dravik_destroy_value_data(t);
    }

    void step()
    {
        switch (in.u8() % 11) {
        case 0: session_call(); break;
        case 1:
        case 2: group_call(); break;
        case 3:
        case 4: attr_call(); break;
        case 5: define_call(); break;
        case 6: iterator_call(); break;
        case 7: object_call(); break;
        case 8: expr_call(); break;
        case 9: file_call(); break;
        case 10: reach_call(); break;
        }
    }

    /* Ends the program: every mode off, every iterator closed, the store
     * closed, then every owned tree freed. */
    void finish()
    {
        ko4drPIUnSetTraceMode(&err);
        ko4drPIUnSetDebugMode(&err);
        ko4drPIUnSetNocheckMode(&err);
        set_exact_floats(0);
        (void)dravik_set_report_sink(nullptr, nullptr);
        dravik_check_accept_clear();
        for (dravik_iterator *i : opened)
            ko4drIterQuit(i, &err); /* closed or freed ones are ignored */
        ko4drPIQuit(&err);
        store_closed();
        for (OwnedExpr &o : ex)
            place(o, nullptr);
    }
};

/* Removes what a program left in the scratch directory, the seed aside. */
void clean_scratch()
{
    DIR *dir = opendir(".");
    if (!dir)
        return;
    std::vector<std::string> names;
    while (const dirent *e = readdir(dir)) {
        std::string name = e->d_name;
        if (name != "." && name != ".." && name != "seed.lib")
            names.push_back(name);
    }
    closedir(dir);
    for (const std::string &name : names)
        ::unlink(name.c_str());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::absolute_arguments(argc, argv);
    scratch = fuzz::make_scratch_dir("api");
    fuzz::enter_scratch(scratch, *argc, *argv);
    setenv("DRAVIK_PARSER_SEARCH_PATH", scratch.c_str(), 1);
    fuzz::write_file(scratch + "/seed.lib", seed_library, sizeof seed_library - 1);
    dravik_set_print_sink(fuzz::silent_sink, nullptr);
    /* the default message handler, which a program may install, prints
     * with printf and has no sink */
    if (!std::freopen("/dev/null", "w", stdout))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Program program;
    program.in = Input{data, size};
    fuzz::open_quiet_store();
    for (int steps = 0; program.in.more() && steps < 2000; steps++)
        program.step();
    program.finish();
    clean_scratch();
    return 0;
}
