/* Group key formatting. */
#include "keys.h"

#include <cstring>
#include <string>

namespace dravik {

// Builds group keys in one static buffer that each call overwrites, so a caller needing two keys
// at once must copy the first. The helpers locate the name inside a key and match a type against a
// "|" list.
std::string_view group_key(const char *type, const char *name)
{
    static std::string buffer;
    buffer.clear();
    if (type)
        buffer.append(type);
    buffer.append(kKeySeparator);
    if (name)
        buffer.append(name);
    return buffer;
}

int32_t key_name_offset(const char *type)
{
    return (int32_t)((type ? std::strlen(type) : 0) + kKeySeparator.size());
}

bool group_list_holds(std::string_view list, std::string_view type)
{
    if (list == type)
        return true;
    size_t start = 0;
    for (;;) {
        size_t bar = list.find('|', start);
        size_t end = bar == std::string_view::npos ? list.size() : bar;
        if (list.substr(start, end - start) == type)
            return true;
        if (bar == std::string_view::npos)
            return false;
        // For "a|pin_x" the elements compared are "a" and then "pin_x"; the last one runs to the
        // end of the list.
        start = bar + 1;
    }
}

} // namespace dravik
