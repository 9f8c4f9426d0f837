/* The one builder of group keys: "type||||name". Keys of any length are
 * built in a buffer that grows as needed. */
#ifndef DRAVIK_KEYS_H
#define DRAVIK_KEYS_H

#include <cstdint>
#include <string_view>

namespace dravik {

/* Separator between group type and name inside a key. */
constexpr std::string_view kKeySeparator = "||||";

/* The key of type and name (null texts count as empty). The view stays
 * valid until the next call. */
std::string_view group_key(const char *type, const char *name);

/* Where the plain name starts inside a key built from type. */
int32_t key_name_offset(const char *type);

/* Whether a define's list of allowed group types (one type, or several
 * joined by "|") holds type: equal to the whole list or to one of its
 * elements, compared whole (so pin is not taken for pin_x). */
bool group_list_holds(std::string_view list, std::string_view type);

} // namespace dravik

#endif
