// The Lotus 1-2-3 worksheet (.WK1). A file is a sequence of records, each a 16-bit type,
// a 16-bit body length and the body; every integer is little-endian.
//
//   record     type    length        body
//   BOF        0x0000  2             0x0406 (the .WK1 revision)
//   RANGE      0x0006  8             first column, first row, last column, last row
//   columns    0x0096  66            for each column c of 1 to 11: c, 1, last row
//   CALCMODE   0x0002  1             0xFF
//   LABEL      0x000F  text + 7      format, column, row, prefix '\'', text, NUL
//   INTEGER    0x000D  7             format, column, row, 16-bit signed value
//   NUMBER     0x000E  13            format, column, row, IEEE 754 double
//   EOF        0x0001  0
//
// Format bytes: 0xFF the protected default format, 0xA2 protected currency with two
// decimals. Label texts are in code page 850, as worksheet readers decode them. Row 0
// holds the headings; each transaction takes one row from 1 on, in the columns Number
// (0), Date (1), Payee (2), Amount (3), Memo (4) and Cleared (10).
#include <bit>
#include <cstring>
#include <limits>

#include "code_page.h"
#include "export.h"
#include "export_source.h"

namespace checkbook {
namespace {

enum RecordType : uint16_t {
    kBof = 0x0000,
    kEof = 0x0001,
    kCalcMode = 0x0002,
    kRange = 0x0006,
    kInteger = 0x000D,
    kNumber = 0x000E,
    kLabel = 0x000F,
    kColumnList = 0x0096,
};

constexpr uint16_t kWk1Revision = 0x0406;
constexpr uint8_t kDefaultFormat = 0xFF;
constexpr uint8_t kCalcModeValue = 0xFF;
constexpr uint8_t kLabelPrefix = 0x27;  // the apostrophe: a left-aligned label
constexpr uint16_t kLastColumn = 11;
constexpr uint16_t kCellHeaderBytes = 5;  // format, column, row

enum Column : uint16_t {
    kNumberColumn = 0,
    kDateColumn = 1,
    kPayeeColumn = 2,
    kAmountColumn = 3,
    kMemoColumn = 4,
    kClearColumn = 10,
};

void put16(ExportContext& context, uint16_t value)
{
    const uint8_t bytes[2] = {uint8_t(value), uint8_t(value >> 8)};
    context.stream.write(bytes, sizeof bytes);
}

void put8(ExportContext& context, uint8_t value)
{
    context.stream.write(&value, 1);
}

void beginRecord(ExportContext& context, uint16_t type, uint16_t length)
{
    context.recordType = type;
    context.recordLength = length;
    put16(context, type);
    put16(context, length);
}

void beginCell(ExportContext& context, uint16_t type, uint16_t length, uint8_t format,
               CellAddress cell)
{
    beginRecord(context, type, length);
    put8(context, format);
    put16(context, cell.column);
    put16(context, cell.row);
}

}  // namespace

void writeWk1Label(ExportContext& context, CellAddress cell, std::string_view shown)
{
    // Worksheet readers decode labels in code page 850, not in UTF-8.
    const std::string text = toCodePage850(shown);
    constexpr std::size_t kOverhead = kCellHeaderBytes + 2;  // prefix and NUL
    if (text.size() > std::numeric_limits<uint16_t>::max() - kOverhead) {
        context.stream.fail();
        return;
    }
    beginCell(context, kLabel, uint16_t(text.size() + kOverhead), kDefaultFormat, cell);
    put8(context, kLabelPrefix);
    context.stream.write(text.data(), text.size());
    put8(context, 0);
}

void writeWk1Integer(ExportContext& context, CellAddress cell, int16_t value)
{
    beginCell(context, kInteger, kCellHeaderBytes + 2, kDefaultFormat, cell);
    put16(context, uint16_t(value));
}

void writeWk1Number(ExportContext& context, CellAddress cell, double value, uint8_t format)
{
    beginCell(context, kNumber, kCellHeaderBytes + 8, format, cell);
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = uint8_t(bits >> (8 * i));
    context.stream.write(bytes, sizeof bytes);
}

void writeWk1Header(ExportContext& context, uint16_t recordCount)
{
    beginRecord(context, kBof, 2);
    put16(context, kWk1Revision);
    beginRecord(context, kRange, 8);
    for (uint16_t value : {uint16_t(0), uint16_t(0), kLastColumn, recordCount})
        put16(context, value);
    beginRecord(context, kColumnList, 6 * kLastColumn);
    for (uint16_t column = 1; column <= kLastColumn; ++column) {
        put16(context, column);
        put16(context, 1);
        put16(context, recordCount);
    }
    beginRecord(context, kCalcMode, 1);
    put8(context, kCalcModeValue);
    const struct {
        uint16_t column;
        const char* heading;
    } headings[] = {{kNumberColumn, "Number"}, {kDateColumn, "Date"}, {kPayeeColumn, "Payee"},
                    {kAmountColumn, "Amount"}, {kMemoColumn, "Memo"}, {kClearColumn, "Cleared"}};
    for (const auto& heading : headings)
        writeWk1Label(context, {heading.column, 0}, heading.heading);
}

void writeWk1Row(ExportContext& context, const ExportRow& row)
{
    const uint16_t sheetRow = uint16_t(context.row);
    // An INTEGER cell holds 16 bits; a check number beyond them goes into a NUMBER cell.
    if (row.number >= std::numeric_limits<int16_t>::min() &&
        row.number <= std::numeric_limits<int16_t>::max())
        writeWk1Integer(context, {kNumberColumn, sheetRow}, int16_t(row.number));
    else
        writeWk1Number(context, {kNumberColumn, sheetRow}, double(row.number), kDefaultFormat);
    writeWk1Label(context, {kDateColumn, sheetRow}, row.date);
    writeWk1Label(context, {kPayeeColumn, sheetRow}, row.payee);
    writeWk1Number(context, {kAmountColumn, sheetRow}, row.amount);
    writeWk1Label(context, {kMemoColumn, sheetRow}, row.memo);
    writeWk1Label(context, {kClearColumn, sheetRow}, row.clear);
}

void writeWk1End(ExportContext& context)
{
    beginRecord(context, kEof, 0);
}

int exportWk1(ExportContext& context)
{
    if (context.outputIsOwnFile()) return 0;
    ExportSource source(context.sourcePath);
    if (!source.ok() || source.recordCount() > kWk1MaxRows) return 0;
    if (!context.stream.open(context.outputPath)) return 0;
    writeWk1Header(context, uint16_t(source.recordCount()));
    context.row = 1;
    const bool read = source.forEachTransaction([&context](const ExportRow& row) {
        writeWk1Row(context, row);
        ++context.row;
    });
    writeWk1End(context);
    return read && context.stream.commit() ? 1 : 0;
}

}  // namespace checkbook
