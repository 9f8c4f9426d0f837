/* Attribute name to attr_enum member, over the perfect hash that gperf
 * builds from descgen's attr_lookup keyword file. Compiled as C. */
#include <stddef.h>
#include <string.h>

#include "names.h"

#include "attr_lookup.inc"

int32_t dravik_attr_number(const char *name, size_t len)
{
    const struct dravGroupMap *entry;
    if (!name)
        return 0;
    entry = dravik_attr_entry(name, len);
    return entry ? (int32_t)entry->type : 0;
}
