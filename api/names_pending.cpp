/* Placeholder name lookups used until the generated tables are compiled in:
 * every name is unknown. Removed when the build generates the lookups. */
#include "names.h"

extern "C" int32_t dravik_group_number(const char *, size_t) { return 0; }
extern "C" int32_t dravik_attr_number(const char *, size_t) { return 0; }
