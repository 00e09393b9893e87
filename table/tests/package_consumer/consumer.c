/* Makes a table of one field through the installed library, adds a record, and
   reads the count back; exits 0 when all of that worked. */
#include <stdio.h>
#include <string.h>

#include "tabkit.h"

int main(void)
{
    uint8_t major = 0, minor = 0;
    uint16_t build = 0;
    if (tabKITVersion(&major, &minor, &build) != 0 || major == 0) return 1;

    FldDef field;
    memset(&field, 0, sizeof field);
    strcpy(field.name, "NAME");
    field.type = 'C';
    field.width = 10;
    int16_t status = 0;
    DbfTable* table = DbfCreate("consumer.dbf", 1, &field, &status);
    if (table == NULL) return 2;
    if (DbfAppend(table) != 1) return 3;
    const int32_t count = DbfReccount(table);
    if (DbfClose(table) != 0 || count != 1) return 4;
    printf("tabkit32 %u.%u.%u: one record\n", major, minor, build);
    return 0;
}
