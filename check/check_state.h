/* All process-wide state of the checker, in one place: the state of the
 * current (or last) check, which check_start resets, and what the check
 * accepts beyond its tables, which lives until it is cleared. Internal to
 * the library. */
#ifndef DRAVIK_CHECK_CHECK_STATE_H
#define DRAVIK_CHECK_CHECK_STATE_H

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ko4dr_dravik.h"
#include "syntax.h"
#include "tree_lookups.h"

namespace dravik {

/* ---- The vector rules' memory within one check ------------------------ */

/* A vector of an output_current group whose axes and samples read
 * without a problem: its own index_1 to index_<axes>, each a non-empty
 * number list or a floating value, and exactly the expected count of
 * samples, all in non-empty strings. x and y are the first breakpoints of
 * its index_1 and index_2. */
struct PlainVector {
    ko4drGroupIdT vector;
    int32_t axes;
    double x, y;
};

/* The plain vectors of one output_current group in the order the peak
 * rule read them. The coverage rule runs on the group after its vectors
 * and takes their grid points from here rather than reading every vector
 * a second time; any vector not found here it reads itself. */
struct PlainVectors {
    ko4drGroupIdT owner = kNullHandle;
    std::vector<PlainVector> list;
};
/* One vector of the reference-time comparison. */
struct ReferenceEntry {
    std::string name;      /* the template name, cut at kNameLimit characters */
    double reference_time; /* the vector's reference_time */
    double transition;     /* the transition value in force for it */
    int32_t occurrences;   /* vectors that agreed with it in all three */
    bool done;             /* reported or compared already */
    ko4drGroupIdT vector;  /* the first vector of those */
};

/* ---- The syntax walk's memory within one check -------------------------- */

/* What the syntax walk decided for an attribute name (or a sub-group
 * type) in groups of one record and type: the record it checks against
 * (null: none, the name is checked as a defined one) and, for an
 * attribute, whether an accepted entry makes it required. Names, types,
 * tables and accepted entries stay as they are for a whole check, so a
 * decision holds for the check; the memory is emptied at its start. */
struct SyntaxDecision {
    const void *table; /* the record of the group, or null */
    const char *type;  /* the group's type text */
    const char *name;  /* the attribute name or sub-group type */
    const void *found; /* the record found */
    int32_t required;
};

/* ---- One check --------------------------------------------------------- */

/* What the current (or last) check found out about the library, for
 * dravik_last_check_summary. */
struct CheckFacts {
    std::string technology, delay_model, tables;
};

struct CheckState {
    /* Problems counted by the current check; the check fails when above 0. */
    int32_t check_error_count = 0;
    /* The handler fetched when the current check started. */
    ko4drMessageHandlerT check_message_handler = nullptr;
    /* Where each report text is handed to the handler from. It grows to
     * fit, so long names and values are never cut. */
    std::string check_message_buffer;
    CheckFacts facts;
    /* Set once this check's voltage comparison found nothing wrong. */
    bool nom_voltage_checked = false;
    /* The plain vectors of the output_current group being checked. */
    PlainVectors plain_vectors;
    /* The reference-time comparison of one output_current group. */
    std::vector<ReferenceEntry> reference_table;
    /* Decisions of the syntax walk, placed by the names' addresses. */
    std::vector<SyntaxDecision> attr_decisions, group_decisions;
};

extern CheckState check_state;

/* ---- What the check accepts beyond its tables -------------------------- */

/* One attribute entry: the record the check uses, with the storage its
 * pointers refer to. Entries live in a deque, so their addresses stay. */
struct AttrEntry {
    std::vector<std::string> groups; /* the group types it is for */
    std::string name;
    dravsynt_attribute_info record{};
    int32_t required = -1;
    std::vector<dravsynt_argument> args;   /* argument positions, linked in order */
    std::vector<std::string> enum_texts;   /* the values of an enum kind */
    std::vector<char *> enum_pointers;     /* pointers into enum_texts */
    dravsynt_string_enum enum_record{};
};

/* Values added to the enumeration of one attribute of one group type. */
struct EnumAddition {
    std::string group, name;
    std::vector<std::string> values;
};

/* An enumeration record of the tables (or of an entry) with additions:
 * built on first use for each record it extends. */
struct MergedEnum {
    const dravsynt_attribute_info *base = nullptr;
    std::string group;
    std::vector<std::string> texts;
    std::vector<char *> pointers;
    dravsynt_string_enum list{};
    dravsynt_attribute_info record{};
};

/* Everything loaded, in one place: cleared in one step. */
struct AcceptState {
    std::string last_problem; /* of the last failed load, for the caller's pointer */
    std::deque<AttrEntry> attrs;
    std::deque<EnumAddition> additions;
    std::deque<MergedEnum> merged;
    /* attribute name -> entries for it, later entries first */
    std::unordered_map<std::string_view, std::vector<const AttrEntry *>> attrs_by_name;
    std::unordered_map<std::string_view, std::vector<const EnumAddition *>> additions_by_name;
    bool unquoted_strings = false;
    bool quoted_booleans = false;
};

extern AcceptState accept_state;

} // namespace dravik

#endif
