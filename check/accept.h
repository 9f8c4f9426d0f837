/* What a check accepts beyond the syntax tables: attributes per group type
 * with their kind of value and arguments, values added to enumerations,
 * and two loose readings of values, loaded from text in the accept format
 * (see the README) by the caller before a check. Nothing is accepted
 * beyond the tables until something is loaded, so by default the check
 * reports exactly what it always has. Internal to the library. */
#ifndef DRAVIK_CHECK_ACCEPT_H
#define DRAVIK_CHECK_ACCEPT_H

#include <cstdint>
#include <string>

#include "syntax.h"

namespace dravik {

/* An attribute record that the accepted entries give for an attribute of a
 * group type, used in place of the tables' record. required is the number
 * of leading argument positions that must be given (the rest optional) for
 * a complex attribute, -1 when every position must be. */
struct AcceptedRecord {
    const dravsynt_attribute_info *record = nullptr;
    int32_t required = -1;
};

/* The entry for attribute name in groups of type group_type, or a null
 * record when there is none. */
AcceptedRecord accepted_attribute(const char *group_type, const char *name);

/* record (an ENUM record of the tables or of an entry) with the values that
 * entries add to attribute name in groups of group_type appended, or
 * record itself when none are added. The result lives until the entries
 * are cleared. */
const dravsynt_attribute_info *accepted_enum(const char *group_type, const char *name,
                                             const dravsynt_attribute_info *record);

/* Whether a boolean or a number written where a string attribute is
 * expected is taken as that string's text. */
bool accept_unquoted_strings();

/* Whether "true" or "false" in quotes is taken as the boolean where a
 * define declares a boolean attribute. */
bool accept_quoted_booleans();

/* Adds the entries of text (whose lines are named name:LINE in problems).
 * Returns true, or false with the first problem in problem and nothing
 * added. */
bool accept_entries(const char *text, const char *name, std::string &problem);

/* Adds the entries shipped for current kits (the embedded kits text),
 * which is parsed once per process. */
void accept_kits();

/* Forgets every entry. */
void accept_clear();

/* The entries shipped for the libraries of current kits, as text in the
 * accept format. */
const char *kit_entries_text();

} // namespace dravik

#endif
