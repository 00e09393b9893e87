// Shared helpers of the table, record and lock tests: a private temporary directory
// and small tables made through the engine.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "file_size_limit.h"
#include "tabkit.h"
#include "temp_dir.h"

namespace tktest {

inline FldDef Field(const char* name, char type, int16_t width, int16_t decimals = 0)
{
    FldDef f{};
    // Up to 11 characters, so that tests can hand the engine a name one too long.
    std::memcpy(f.name, name, std::min(std::strlen(name), sizeof f.name - 1));
    f.type = type;
    f.width = width;
    f.decimals = decimals;
    return f;
}

// NAME C(10), AMT N(8,2), FLAG L, DAY D.
inline std::vector<FldDef> SampleFields()
{
    return {Field("NAME", 'C', 10), Field("AMT", 'N', 8, 2), Field("FLAG", 'L', 1),
            Field("DAY", 'D', 8)};
}

inline DbfTable* CreateTable(const std::string& path, std::vector<FldDef> fields,
                             int16_t kind = TK_DB_DBASE3)
{
    int16_t status = 1;
    DbfTable* t =
        DbfCreateFile(path.c_str(), int16_t(fields.size()), fields.data(), &status, kind, 0);
    EXPECT_EQ(status, 0) << path;
    return t;
}

// Writes `text` into field i of the record buffer, left-aligned and blank-filled.
inline void PutField(DbfTable* t, int i, const std::string& text)
{
    const size_t width = size_t(t->fields[i].width);
    std::memset(t->FieldData(i), ' ', width);
    std::memcpy(t->FieldData(i), text.data(), std::min(width, text.size()));
}

inline std::string GetField(DbfTable* t, int i)
{
    return std::string(reinterpret_cast<char*>(t->FieldData(i)), size_t(t->fields[i].width));
}

// Appends a record whose first field holds `name` (other fields blank).
inline int32_t AppendNamed(DbfTable* t, const std::string& name)
{
    DbfClearRecBuf(t);
    PutField(t, 0, name);
    EXPECT_EQ(DbfWriteRec(t, 0), 0);
    return t->recno;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Runs a command line and gives what it printed; a failed exit is appended as
// "[exit N]", so that a comparison of the output fails as well.
inline std::string RunTool(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return "[cannot run " + command + "]";
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    const int rc = pclose(pipe);
    if (rc != 0) out += "[exit " + std::to_string(rc) + "]";
    return out;
}

// Restores a library setting when the test ends.
class DeletedGuard {
public:
    explicit DeletedGuard(int16_t on) : old_(DbfSetDeleted(on)) {}
    ~DeletedGuard() { DbfSetDeleted(old_); }

private:
    int16_t old_;
};

class LockTypeGuard {
public:
    explicit LockTypeGuard(int16_t type) : old_(SetDefaultLockType(type)) {}
    ~LockTypeGuard() { SetDefaultLockType(old_); }

private:
    int16_t old_;
};

}  // namespace tktest
