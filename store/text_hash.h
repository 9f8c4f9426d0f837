/* The 64-bit text hash of the string table and the text store (their own
 * indexes; the chained hash tables keep their shared hash function). */
#ifndef DRAVIK_TEXT_HASH_H
#define DRAVIK_TEXT_HASH_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace dravik {

inline uint64_t load64(const char *p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

inline uint64_t mix64(uint64_t a, uint64_t b)
{
    __uint128_t r = (__uint128_t)a * b;
    return (uint64_t)r ^ (uint64_t)(r >> 64);
}

/* A fast hash of len bytes, eight at a time. */
inline uint64_t text_hash(const char *p, size_t len)
{
    const uint64_t k0 = 0xa0761d6478bd642full, k1 = 0xe7037ed1a0b428dbull;
    uint64_t h = mix64(len ^ k0, k1);
    while (len >= 8) {
        h = mix64(h ^ load64(p), k1) + k0;
        p += 8;
        len -= 8;
    }
    if (len > 0) {
        uint64_t tail = 0;
        std::memcpy(&tail, p, len);
        h = mix64(h ^ tail ^ (uint64_t(len) << 56), k1) + k0;
    }
    return mix64(h, k0 ^ k1);
}

/* Copies live below 2^48: a 64-bit slot holds a copy's address in its low
 * 48 bits and 16 bits of its hash above them. */
constexpr uint64_t kAddressMask = (uint64_t(1) << 48) - 1;

inline uint64_t hash_tag(uint64_t h)
{
    return h & ~kAddressMask;
}

} // namespace dravik

#endif
