/* Compiled as C11 with the project's warnings: tabkit.h is usable from C. */
#include "tabkit.h"

int tabkit_header_c_check(void)
{
    FldDef field = {"AMOUNT", 'N', 12, 2};
    char text[13];
    return CvtDoubleToAscii(1.5, field.width, field.decimals, text) + (int)sizeof(DbfTable*);
}
