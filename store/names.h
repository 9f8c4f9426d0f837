/* Name-to-number lookups over the names of the syntax descriptions: the
 * group_enum member of a group type and the attr_enum member of an
 * attribute name, or 0 for a name outside the descriptions. Matching is
 * exact and case-sensitive. */
#ifndef DRAVIK_NAMES_H
#define DRAVIK_NAMES_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

int32_t dravik_group_number(const char *name, size_t len);
int32_t dravik_attr_number(const char *name, size_t len);

#ifdef __cplusplus
}
#endif

#endif
