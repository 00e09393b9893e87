// What the compiler and the evaluator read of a table: field descriptors by name
// and number, the field bytes of the current record, the alias.
#pragma once

#include <cstddef>
#include <cstdint>

struct DbfTable;

namespace tk::expr {

// The number of the field whose stored name equals `name` (ASCII upper-cased)
// exactly, or -1; names of more than 10 characters match nothing.
int32_t FindField(const DbfTable* table, const char* name, size_t length);

// Descriptor values of a valid field number, or 0 / -1 / null for a bad one.
uint8_t FieldType(const DbfTable* table, int32_t field);
int32_t FieldWidth(const DbfTable* table, int32_t field);
int32_t FieldDecimals(const DbfTable* table, int32_t field);
const uint8_t* FieldBytes(const DbfTable* table, int32_t field);

// The field's text as a number (at most its first 49 characters).
double FieldNumber(const DbfTable* table, int32_t field);
// Truth of the field's first byte: "T", "t", "Y", "y" or "1".
bool FieldTrue(const DbfTable* table, int32_t field);

// True when `alias` names this very table: the file name of its path without
// directory and extension, compared without regard to case.
bool AliasNamesTable(DbfTable* table, const char* alias, size_t length);

}  // namespace tk::expr
