/* descgen: compiles the syntax description files in ./desc into the syntax
 * tables and name lookups of the library. The generator itself is being
 * built; until then this entry only reports that. */
#include <cstdio>

int main()
{
    std::printf("descgen: the description compiler is not built yet\n");
    return 1;
}
