// Shared helpers of the table-operation tests: tables filled from rows of stored field
// texts, their contents read back by the engine and by the independent readers.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "table_fixture.h"

namespace opstest {

using tktest::Field;
using tktest::RunTool;
using tktest::TempDir;

// One record as stored: the deletion flag and each field's text (left-aligned and
// blank-filled into the field unless it already has the field's width).
struct Row {
    std::vector<std::string> fields;
    bool deleted = false;
};

inline void FillBuffer(DbfTable* t, const Row& row)
{
    DbfClearRecBuf(t);
    for (size_t i = 0; i < row.fields.size(); ++i) tktest::PutField(t, int(i), row.fields[i]);
}

inline void AppendRows(DbfTable* t, const std::vector<Row>& rows)
{
    for (const Row& row : rows) {
        FillBuffer(t, row);
        ASSERT_EQ(DbfWriteRec(t, 0), 0);
        if (row.deleted) {
            ASSERT_EQ(DbfDelete(t, DbfRecno(t)), 0);
        }
    }
}

inline DbfTable* MakeTable(const std::string& path, std::vector<FldDef> fields,
                           const std::vector<Row>& rows = {})
{
    DbfTable* t = tktest::CreateTable(path, std::move(fields));
    if (t != nullptr) AppendRows(t, rows);
    return t;
}

// Every record as "flag|field|field...", the fields at full width, as the engine reads them.
inline std::vector<std::string> Records(DbfTable* t)
{
    std::vector<std::string> out;
    for (int32_t r = 1; r <= DbfReccount(t); ++r) {
        EXPECT_EQ(DbfGo(t, r), r);
        std::string line(1, char(t->record[0]));
        for (int i = 0; i < t->fieldCount; ++i) line += "|" + tktest::GetField(t, i);
        out.push_back(line);
    }
    return out;
}

inline std::vector<std::string> RecordsOf(const std::string& path)
{
    int16_t status = 1;
    DbfTable* t = DbfOpen(path.c_str(), TK_OPEN_READONLY, &status);
    EXPECT_NE(t, nullptr) << path << " " << status;
    if (t == nullptr) return {};
    std::vector<std::string> out = Records(t);
    DbfClose(t);
    return out;
}

inline std::string WriteScript(const TempDir& dir, const std::string& name, const std::string& text)
{
    std::ofstream(dir / name) << text;
    return dir / name;
}

// Debian's interpreters, for which the readers are installed.
inline const std::string kPython = "/usr/bin/python3";
inline const std::string kPerl = "/usr/bin/perl";

// python3-dbfread: one line per record in file order, "L" live or "D" deleted, then the
// raw field bytes (memo fields: the memo text), fields separated by "|".
inline const char kDbfreadScript[] = R"(
import sys
from dbfread import DBF
t = DBF(sys.argv[1], raw=True, ignore_missing_memofile=False)
rows = [('L', r) for r in t.records] + [('D', r) for r in t.deleted]
def show(v):
    return v.decode('latin-1') if isinstance(v, bytes) else str(v)
for kind, r in rows:
    print(kind + '|' + '|'.join(show(v) for v in r.values()))
)";

// Perl's XBase: one line per record in file order, "L" or "D", then the values.
inline const char kXbaseScript[] = R"(
use strict; use warnings; use XBase;
my $t = XBase->new($ARGV[0]) or die XBase->errstr;
for my $i (0 .. $t->last_record) {
    my ($deleted, @v) = $t->get_record($i);
    print join('|', $deleted ? 'D' : 'L', map { defined $_ ? $_ : 'U' } @v), "\n";
}
$t->close;
)";

inline std::string Dbfread(const TempDir& dir, const std::string& table)
{
    return RunTool(kPython + " " + WriteScript(dir, "read_dbf.py", kDbfreadScript) + " '" + table +
                   "'");
}

inline std::string Xbase(const TempDir& dir, const std::string& table)
{
    return RunTool(kPerl + " " + WriteScript(dir, "read_xbase.pl", kXbaseScript) + " '" + table +
                   "'");
}

inline std::string Text(const std::string& path)
{
    const std::vector<uint8_t> bytes = tktest::ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

inline void WriteText(const std::string& path, const std::string& text)
{
    tktest::WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// Tables as other programs write them, made byte by byte: descriptors the create would
// not make (lower-case names, a name twice, N wider than 20, F, C 255), records given as
// their stored bytes.
struct StoredField {
    const char* name;  // up to 10 characters, stored as given
    char type;
    uint8_t width;
    uint8_t decimals;
};

inline std::vector<uint8_t> ForeignTable(const std::vector<StoredField>& fields,
                                         const std::vector<Row>& rows)
{
    size_t recordLength = 1;
    for (const StoredField& f : fields) recordLength += f.width;
    const size_t headerLength = 32 + 32 * fields.size() + 1;
    std::vector<uint8_t> b(headerLength, 0);
    b[0] = 0x03;
    b[1] = 124;
    b[2] = 6;
    b[3] = 30;
    b[4] = uint8_t(rows.size());
    b[8] = uint8_t(headerLength);
    b[9] = uint8_t(headerLength >> 8);
    b[10] = uint8_t(recordLength);
    b[11] = uint8_t(recordLength >> 8);
    for (size_t i = 0; i < fields.size(); ++i) {
        uint8_t* d = &b[32 + 32 * i];
        std::memcpy(d, fields[i].name, std::strlen(fields[i].name));
        d[11] = uint8_t(fields[i].type);
        d[16] = fields[i].width;
        d[17] = fields[i].decimals;
    }
    b[headerLength - 1] = 0x0D;
    for (const Row& row : rows) {
        b.push_back(row.deleted ? '*' : ' ');
        for (size_t i = 0; i < fields.size(); ++i) {
            std::string value = row.fields[i];
            value.resize(fields[i].width, ' ');
            b.insert(b.end(), value.begin(), value.end());
        }
    }
    b.push_back(0x1A);
    return b;
}

// The line DbfreadStructure gives for a record of a ForeignTable.
inline std::string StoredLine(const std::vector<StoredField>& fields, const Row& row)
{
    std::string line = row.deleted ? "D" : "L";
    for (size_t i = 0; i < fields.size(); ++i) {
        std::string value = row.fields[i];
        value.resize(fields[i].width, ' ');
        line += "|" + value;
    }
    return line + "\n";
}

// The bytes of a table file that describe its structure: the header and record lengths
// and the descriptors with their end mark.
inline std::vector<uint8_t> StructureBytes(const std::string& path)
{
    const std::vector<uint8_t> b = tktest::ReadBytes(path);
    if (b.size() < 32) return b;
    const size_t header = size_t(b[8]) | size_t(b[9]) << 8;
    std::vector<uint8_t> out(b.begin() + 8, b.begin() + 12);
    out.insert(out.end(), b.begin() + 32, b.begin() + long(std::min(header, b.size())));
    return out;
}

// dbfread's view of a table: "name:type:width:decimals" of every field, then one line per
// record in file order ("L" or "D", then the raw field bytes), names kept even when a
// table has one twice.
inline const char kStructureScript[] = R"(
import sys
from dbfread import DBF
t = DBF(sys.argv[1], raw=True, recfactory=list)
print(' '.join('%s:%s:%d:%d' % (f.name, f.type, f.length, f.decimal_count) for f in t.fields))
rows = [('L', r) for r in t.records] + [('D', r) for r in t.deleted]
for kind, r in rows:
    print(kind + '|' + '|'.join(v.decode('latin-1') for _, v in r))
)";

inline std::string DbfreadStructure(const TempDir& dir, const std::string& table)
{
    return RunTool(kPython + " " + WriteScript(dir, "read_structure.py", kStructureScript) + " '" +
                   table + "'");
}

}  // namespace opstest
