// Moving records between tables of different structure: fields matched by name, values
// converted only where the two fields agree on what the bytes mean, memo texts carried
// whole from one memo file to the other.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/status.h"
#include "dbf/table.h"

namespace tk::ops {

enum class Conversion {
    Raw,     // same type, width and decimals: the bytes as they are
    Number,  // N or F to N or F of another width, decimals or type: by value (asterisks
             //   when too wide)
    Text,    // C to C of another width: padded with blanks or cut
    Memo,    // M to M between tables with memo files: the text is stored anew
};

struct FieldCopy {
    int16_t to;
    int16_t from;
    Conversion how;
};

// For each field of `to` whose name `from` has too (in any case; the k-th field of a
// name that a table repeats pairs with the k-th of the other), how its value comes
// over; field pairs of other types are left out (the field stays blank).  A table made
// from the other's structure pairs every field with its own, as raw bytes.
std::vector<FieldCopy> PlanFieldCopies(const DbfTable* to, const DbfTable* from);

// Fills `to`'s record buffer, blanked first, from the record image `source` of `from`:
// the deletion flag live, the fields as planned, memo texts stored in `to`'s memo file.
// Fails when a memo cannot be read or stored.
Status FillRecord(DbfTable* to, DbfTable* from, const uint8_t* source,
                  const std::vector<FieldCopy>& plan, std::string& memoText);

// Appends filled record buffers to a table as DbfWriteRec(table, 0) would, except that
// the memo references of the buffer stand (they name the texts just stored).  While the
// table has open indexes each record goes in on its own with its keys; otherwise records
// are gathered and appended a chunk at a time, each chunk under one header lock.
class RecordAppender {
public:
    explicit RecordAppender(DbfTable* to) : to_(to) {}
    RecordAppender(const RecordAppender&) = delete;
    RecordAppender& operator=(const RecordAppender&) = delete;

    // Appends the table's record buffer (or gathers it).  With indexes open the record
    // and its keys go in wholly or not at all; a failure gives -1, or the out-of-step
    // status when it could not be taken back.
    Status Add();
    // Appends what is gathered; the table then stands on the last record appended.
    Status Finish();

private:
    DbfTable* to_;
    std::vector<uint8_t> pending_;
};

// Replaces the memo references of memo field `field` in the record image `image` of
// `to` with a new copy, in `to`'s memo file, of the text that `from`'s record image
// `source` names in the same field.  Both tables have this structure.
Status CarryMemo(DbfTable* to, uint8_t* image, DbfTable* from, const uint8_t* source, int field,
                 std::string& text);

}  // namespace tk::ops
