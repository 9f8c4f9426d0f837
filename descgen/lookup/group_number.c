/* Group type name to group_enum member, over the perfect hash that gperf
 * builds from descgen's group_lookup keyword file. Compiled as C. */
#include <stddef.h>
#include <string.h>

#include "names.h"

#include "group_lookup.inc"

int32_t dravik_group_number(const char *name, size_t len)
{
    const struct dravGroupMap *entry;
    if (!name)
        return 0;
    entry = dravik_group_entry(name, len);
    return entry ? (int32_t)entry->type : 0;
}
