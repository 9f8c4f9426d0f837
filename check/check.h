/* The syntax checker's internal functions: the library check that chooses
 * the syntax tables, the group walk, the attribute checks and the semantic
 * dispatch that the walk calls once a group's sub-groups are done.
 * Internal to the library. */
#ifndef DRAVIK_CHECK_CHECK_H
#define DRAVIK_CHECK_CHECK_H

#include "ko4dr_dravik.h"
#include "syntax.h"

namespace dravik {

/* Checks a library group: KO4DR_NO_ERROR when no problem was counted,
 * else KO4DR_SYNTAX_ERROR (also when no syntax tables fit, or the group is
 * no library). */
ko4drErrorT check_library_syntax(ko4drGroupIdT library);

/* Checks group and everything below it against the syntax record (or,
 * with none, only against the defines), then runs its semantic rules. */
void check_group_syntax(ko4drGroupIdT group, const dravsynt_group_info *record);

/* Checks one attribute against its syntax record. For a complex record,
 * required is the number of leading argument positions that must be given
 * (an accepted entry with optional arguments); -1 means all of them. */
void check_attribute_syntax(ko4drAttrIdT attr, const dravsynt_attribute_info *record,
                            int32_t required = -1);

/* The follow-up checks by attribute name (define_cell_area). */
void check_attribute_extras(ko4drAttrIdT attr);
void check_define_cell_area(ko4drAttrIdT attr);

/* Declares area_name as a float attribute of cell groups, store-wide,
 * unless a define of that name exists. */
void register_cell_area_define(const char *area_name);

/* True when text is made only of digits, blanks, tabs, "*", "/", "+", "-",
 * "e", "E", "." and the unit VDD. */
bool is_numeric_expression_text(const char *text);

/* Runs the semantic rules of the group's type on it. */
void check_group_semantics(ko4drGroupIdT group);

} // namespace dravik

#endif
