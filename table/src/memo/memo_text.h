// Whole memo texts for the table operations (copy, append, pack, sort, zap): 32-bit
// lengths, sized from the memo itself, so that a memo is carried whole whatever its
// length.  The exported 16-bit Memo functions are built on the same readers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/status.h"
#include "dbf/table.h"

namespace tk::memo {

// Reads the whole text of the memo that `fieldBytes` names: the stored bytes of memo
// field `field` (0-based) of some record of `table`, as they stand in a record image.
// A field that names no memo (blank or zero) gives an empty text and success.  Fails
// when the table has no memo file open or the memo cannot be read whole.
Status ReadWholeText(DbfTable* table, int field, const uint8_t* fieldBytes, std::string& text);

// Stores `text` as a new memo of `table` (under the memo allocation lock) and writes the
// field's stored bytes (its width, 10 bytes) into `fieldBytes`; an empty text stores no
// memo and blanks the field.  The record itself is not written: the caller writes or
// appends the record image that holds `fieldBytes`.
Status StoreWholeText(DbfTable* table, int field, std::string_view text, uint8_t* fieldBytes);

// Empties the memo file of `table` to what a new memo file of its kind and block size
// holds (for zap); success when the table has no memo file.
Status ResetForZap(DbfTable* table);

}  // namespace tk::memo
