/* Stand-in for the generated tables when desc/ holds no description file:
 * no technology, and every group and attribute name unknown. (Generated
 * enumerations without members would not compile.) */
#include "names.h"
#include "syntax.h"

dravsynt_technology dravsynt_techs[1] = {{0, 0, 0}};
int dravsynt_tech_num = 0;

int32_t dravik_group_number(const char *name, size_t len)
{
    (void)name;
    (void)len;
    return 0;
}

int32_t dravik_attr_number(const char *name, size_t len)
{
    (void)name;
    (void)len;
    return 0;
}
