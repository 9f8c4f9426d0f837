/* Group key formatting. */
#include "keys.h"

#include <cstring>
#include <string>

namespace dravik {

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

} // namespace dravik
