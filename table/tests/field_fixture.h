// A table made in memory for the field tests: descriptors, record buffer and field
// pointers exactly as an open table holds them, without any file.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
    explicit MemoryTable(std::vector<FldDef> defs) : defs_(std::move(defs))
    {
        size_t length = 1;
        for (const auto& d : defs_) length += size_t(d.width);
        record_.assign(length, ' ');
        size_t offset = 1;
        for (const auto& d : defs_) {
            data_.push_back(record_.data() + offset);
            offset += size_t(d.width);
        }
        table_.fields = defs_.data();
        table_.fieldCount = int16_t(defs_.size());
        table_.record = record_.data();
        table_.recordLength = int16_t(length);
        table_.fieldData = data_.data();
        table_.openMode = 1;
    }
    MemoryTable(const MemoryTable&) = delete;
    MemoryTable& operator=(const MemoryTable&) = delete;

    DbfTable* get() { return &table_; }
    // The field's bytes as they stand in the record buffer.
    std::string Bytes(int16_t field) const
    {
        return {reinterpret_cast<const char*>(data_[field]), size_t(defs_[field].width)};
    }
    void Set(int16_t field, std::string_view bytes)
    {
        std::memset(data_[field], ' ', defs_[field].width);
        std::memcpy(data_[field], bytes.data(), bytes.size());
    }
    std::string Record() const { return {record_.begin(), record_.end()}; }
    std::vector<uint8_t*>& Pointers() { return data_; }
    std::vector<FldDef>& Defs() { return defs_; }

private:
    std::vector<FldDef> defs_;
    std::vector<uint8_t> record_;
    std::vector<uint8_t*> data_;
    DbfTable table_;
};

// The fields most tests use; field numbers as named below.
enum : int16_t { kName, kDate, kPaid, kAmt, kNote, kQty, kOther, kLower };

inline std::vector<FldDef> StandardFields()
{
    return {
        Def("NAME", 'C', 10), Def("DATE", 'D', 8), Def("PAID", 'L', 1),
        Def("AMT", 'N', 8, 2), Def("NOTE", 'M', 10), Def("QTY", 'N', 5),
        Def("OTHER", 'F', 4), Def("lower", 'C', 3),
    };
}

}  // namespace fieldtest
