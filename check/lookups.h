/* The lookups of the checker: those shared with the table extraction
 * (tree_lookups.h), and the containing-group search that reports a type
 * name that is no group type. Internal to the library. */
#ifndef DRAVIK_CHECK_LOOKUPS_H
#define DRAVIK_CHECK_LOOKUPS_H

#include "tree_lookups.h"

namespace dravik {

/* The nearest enclosing group of the given type, searched from the owner
 * of group upward (group itself is never the answer); the null handle when
 * there is none. A type name that is no group type is reported as an
 * internal error (counted nothing) and gives the null handle. */
ko4drGroupIdT get_containing_group(ko4drGroupIdT group, const char *type);

} // namespace dravik

#endif
