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

} // namespace dravik

#endif
