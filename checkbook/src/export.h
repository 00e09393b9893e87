#pragma once
// Export of the open checkbook's transactions, in the order they were entered and without
// removed ones, as a dBASE III table, a Lotus 1-2-3 worksheet (.WK1) or comma-separated
// text. Each exporter reads the table through a second, read-only handle of its own, so
// the register's handle, position and order are not disturbed. Each returns 1 done, 0
// failed; a failure leaves no partial file behind and an existing file as it was (the
// table export appends, which the engine does record by record).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "export_stream.h"
#include "tabkit.h"

namespace checkbook {

// The most transactions a worksheet takes: its 8,192 rows less the heading row.
inline constexpr int32_t kWk1MaxRows = 8191;

struct ExportContext {
    // The checkbook table's path and the output's path; the table counts as a file of
    // the checkbook's own from the start.
    ExportContext(std::string sourcePath, std::string outputPath);

    // Names another file the output must never be (the descriptor, an index).
    void protect(std::string path);
    // Whether the output names one of the checkbook's own files (same device and inode).
    bool outputIsOwnFile() const;

    ExportStream stream;        // the worksheet's and text's output
    uint16_t recordType = 0;    // worksheet: type of the record being written
    uint16_t recordLength = 0;  // worksheet: body length of the record being written
    int16_t row = 0;            // worksheet: sheet row of the next transaction, from 1
    std::string sourcePath;
    std::string outputPath;
    std::vector<std::string> ownFiles;  // the table, the descriptor, the indexes
};

// The values of one transaction as the exporters write them and the clone carries them.
struct ExportRow {
    int32_t number = 0;  // NUM cut toward zero; 0 for none
    std::string date;    // in the engine's date format: "MM/DD/CCYY" here
    std::string payee;
    double amount = 0;  // deposits positive, checks and withdrawals negative
    std::string memo;
    std::string clear;  // "X" cleared, "" not
};

int exportDbf(ExportContext& context);
int exportWk1(ExportContext& context);
int exportText(ExportContext& context);

// A worksheet cell: column and row, from 0.
struct CellAddress {
    uint16_t column;
    uint16_t row;
};

// The worksheet's records. Failures stay in the context's stream, which then refuses
// to commit.
void writeWk1Header(ExportContext& context, uint16_t recordCount);
void writeWk1Row(ExportContext& context, const ExportRow& row);
void writeWk1Label(ExportContext& context, CellAddress cell, std::string_view text);
void writeWk1Integer(ExportContext& context, CellAddress cell, int16_t value);
// A NUMBER cell: by default in the currency format with two decimals.
void writeWk1Number(ExportContext& context, CellAddress cell, double value, uint8_t format = 0xA2);
void writeWk1End(ExportContext& context);

// The text file's lines.
void writeTextHeader(ExportContext& context);
void writeTextRow(ExportContext& context, const ExportRow& row);

// The transaction the table's record buffer holds.
ExportRow readExportRow(DbfTable* table);

}  // namespace checkbook
