// Comma-separated text: a heading line, then one line per transaction; every field in
// double quotes, fields joined by ',', every line ending in CR LF. A double quote inside
// a field is doubled, as readers of such text expect.
#include <charconv>

#include "export.h"
#include "export_source.h"

namespace checkbook {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

void appendQuoted(std::string& line, std::string_view text)
{
    line += '"';
    for (char c : text) {
        if (c == '"') line += '"';
        line += c;
    }
    line += '"';
}

// "%.2f" in the C locale, whatever locale the program runs in.
std::string twoDecimals(double value)
{
    char text[400];  // the widest double in fixed notation
    const std::to_chars_result result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    return std::string(text, result.ptr);
}

void writeLine(ExportContext& context, std::initializer_list<std::string_view> fields)
{
    std::string line;
    for (std::string_view field : fields) {
        if (!line.empty()) line += ',';
        appendQuoted(line, field);
    }
    line += kLineEnd;
    context.stream.write(line.data(), line.size());
}

}  // namespace

void writeTextHeader(ExportContext& context)
{
    writeLine(context, {"Number", "Date", "Payee", "Amount", "Memo", "Cleared"});
}

void writeTextRow(ExportContext& context, const ExportRow& row)
{
    const std::string number = std::to_string(row.number);
    const std::string amount = twoDecimals(row.amount);
    writeLine(context, {number, row.date, row.payee, amount, row.memo, row.clear});
}

int exportText(ExportContext& context)
{
    if (context.outputIsOwnFile()) return 0;
    ExportSource source(context.sourcePath);
    if (!source.ok() || !context.stream.open(context.outputPath)) return 0;
    writeTextHeader(context);
    const bool read =
        source.forEachTransaction([&context](const ExportRow& row) { writeTextRow(context, row); });
    return read && context.stream.commit() ? 1 : 0;
}

}  // namespace checkbook
