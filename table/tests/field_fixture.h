// A table made in memory for the field tests: descriptors, record buffer and field
// pointers exactly as an open table holds them, without any file.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dbf/block.h"
#include "dbf/table.h"

namespace fieldtest {

inline FldDef Def(const char* name, char type, int16_t width, int16_t decimals = 0)
{
    FldDef d{};
    std::strncpy(d.name, name, sizeof d.name - 1);
    d.type = type;
    d.width = width;
    d.decimals = decimals;
    return d;
}

class MemoryTable {
public:
    explicit MemoryTable(std::vector<FldDef> defs)
    {
        size_t length = 1;
        for (const auto& d : defs) length += size_t(d.width);
        table_.recordLength = int16_t(length);
        tk::TakeFields(&table_, std::move(defs));
        std::fill(table_.record.begin(), table_.record.end(), uint8_t(' '));
        table_.openMode = 1;
    }
    MemoryTable(const MemoryTable&) = delete;
    MemoryTable& operator=(const MemoryTable&) = delete;

    DbfTable* get() { return &table_; }
    // The field's bytes as they stand in the record buffer.
    std::string Bytes(int16_t field) const
    {
        return {reinterpret_cast<const char*>(table_.FieldData(field)),
                size_t(table_.fields[size_t(field)].width)};
    }
    void Set(int16_t field, std::string_view bytes)
    {
        std::memset(table_.FieldData(field), ' ', size_t(table_.fields[size_t(field)].width));
        std::memcpy(table_.FieldData(field), bytes.data(), bytes.size());
    }
    std::string Record() const { return {table_.record.begin(), table_.record.end()}; }
    std::vector<uint16_t>& Offsets() { return table_.fieldOffsets; }
    std::vector<FldDef>& Defs() { return table_.fields; }

private:
    DbfTable table_;
};

// The fields most tests use; field numbers as named below.
enum : int16_t { kName, kDate, kPaid, kAmt, kNote, kQty, kOther, kLower };

inline std::vector<FldDef> StandardFields()
{
    return {
        Def("NAME", 'C', 10), Def("DATE", 'D', 8), Def("PAID", 'L', 1),  Def("AMT", 'N', 8, 2),
        Def("NOTE", 'M', 10), Def("QTY", 'N', 5),  Def("OTHER", 'F', 4), Def("lower", 'C', 3),
    };
}

}  // namespace fieldtest
