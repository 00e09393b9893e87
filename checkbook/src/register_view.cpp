#include "register_view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "numbers.h"

namespace checkbook {
namespace {

struct ColumnSpec {
    const char* heading;
    // A pointer to member, so one table describes which part of a row each column shows.
    IString TransactionObject::*field;  // null: the record's icon text
    IContainerColumn::HorizontalAlignment alignment;
};

constexpr ColumnSpec kColumns[RegisterColumns::count] = {
    {"Number", &TransactionObject::number, IContainerColumn::left},
    {"Date", &TransactionObject::date, IContainerColumn::left},
    {"Payee", nullptr, IContainerColumn::left},
    {"Memo", &TransactionObject::memo, IContainerColumn::left},
    {"Deposit", &TransactionObject::deposit, IContainerColumn::right},
    {"Withdraw", &TransactionObject::withdraw, IContainerColumn::right},
    {"Cleared", &TransactionObject::cleared, IContainerColumn::left},
    {"Balance", &TransactionObject::balance, IContainerColumn::right},
};

bool isValidUtf8(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = uint8_t(text[i]);
        // The lead byte's high bits give the sequence length; 0 marks a byte that cannot start
        // one, such as a stray continuation byte.
        std::size_t length = c < 0x80           ? 1
                             : (c >> 5) == 0x6  ? 2
                             : (c >> 4) == 0xE  ? 3
                             : (c >> 3) == 0x1E ? 4
                                                : 0;
        // Lead bytes 0xC0 and 0xC1 would only encode ASCII in two bytes and are refused, as is a
        // sequence cut off by the end of the text.
        if (length == 0 || (length == 2 && c < 0xC2) || i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((uint8_t(text[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

// Whether a NUM text reads as the integer 0 (a blank one does).
bool readsAsZero(const std::string& text)
{
    return parseInteger(text) == 0;
}

std::string withoutLeadingBlanks(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

// Cut payees and memos start this wide (in average letters); the user may drag them.
constexpr std::size_t kPayeeLetters = 32;
constexpr std::size_t kMemoLetters = 20;

// The largest magnitude a balance in whole cents can have.
constexpr double kLargestBalance = 9.223372036854775807e16;

// The widest text amountText gives for amounts in whole cents up to `largest` in
// magnitude (with a sign when `negative`), every digit drawn as 0: the width the format
// can need, found without looking at any row. Of each length of digits it tries all
// nines and a run of different digits (the ten significant digits of the long forms).
std::string widestAmountText(double largest, bool negative, PointSide side)
{
    std::string widest;
    const double largestCents = std::floor(largest * 100.0 + 0.5);
    const auto consider = [&](double cents) {
        if (cents <= 0 || cents > largestCents) return;
        std::string text = amountText((negative ? -cents : cents) / 100.0, side);
        if (text.size() > widest.size()) widest = text;
    };
    consider(largestCents);
    const char* mixed = "1234567891234567891";
    for (std::size_t digits = 1; digits <= 19; ++digits) {
        consider(std::pow(10.0, double(digits)) - 1);
        consider(std::strtod(std::string(mixed, digits).c_str(), nullptr));
    }
    for (char& c : widest)
        if (c >= '0' && c <= '9') c = '0';
    return widest;
}

// The largest magnitude an N field of this width and these decimals holds.
double largestFieldValue(int16_t width, int16_t decimals)
{
    const int integerDigits = decimals > 0 ? width - decimals - 1 : width;
    if (integerDigits <= 0) return 1;
    return std::min(std::pow(10.0, integerDigits) - 0.01, kLargestBalance);
}

}  // namespace

void sizeAmountColumns(DbfTable* table, ICnrCtl& container)
{
    const int16_t field = FldRef(table, "AMT");
    const int16_t width = FldRefWidth(table, "AMT");
    if (field < 0 || width <= 0) return;
    const std::string widest = widestAmountText(largestFieldValue(width, FldDecimals(table, field)),
                                                false, PointSide::first);
    for (unsigned long index : {4ul, 5ul})
        if (IContainerColumn* column = container.columnAt(index)) column->sizeToText(widest);
}

RegisterColumns::RegisterColumns(std::size_t shown)
{
    for (std::size_t i = 0; i < count && i < shown; ++i) {
        const ColumnSpec& spec = kColumns[i];
        auto column = spec.field
                          ? std::make_unique<IContainerColumn>(spec.field)
                          : std::make_unique<IContainerColumn>(IContainerColumn::isIconViewText);
        column->setHeadingText(spec.heading);
        column->showSeparators(IContainerColumn::horizontalSeparator |
                               IContainerColumn::verticalSeparator);
        if (spec.alignment != IContainerColumn::left) column->justifyData(spec.alignment);
        // Every column is sized from what its field can hold, never from the rows; the
        // amounts for the checkbook table's AMT field until a table says otherwise.
        switch (i) {
            case 0:
                column->sizeToText("000000");
                break;
            case 1:
                column->sizeToText("00/00/0000");
                break;
            case 2:
                column->limitToText(std::string(kPayeeLetters, 'n'));
                break;
            case 3:
                column->limitToText(std::string(kMemoLetters, 'n'));
                break;
            case 4:
            case 5:
                column->sizeToText(
                    widestAmountText(largestFieldValue(9, 2), false, PointSide::first));
                break;
            case 6:
                column->sizeToText("X");
                break;
            default:
                column->sizeToText(widestAmountText(1, false, PointSide::last));
                break;
        }
        columns_.push_back(std::move(column));
    }
}

void RegisterColumns::addTo(ICnrCtl& container)
{
    // The container gets plain pointers while columns_ keeps ownership, so this object has to
    // outlive the container's use of them.
    for (auto& column : columns_) container.addColumn(column.get());
    container.showDetailsView();
    container.showDetailsViewTitles();
}

std::string displayText(const std::string& bytes)
{
    // The text is judged as a whole: one bad sequence makes every byte count as Latin-1.
    if (isValidUtf8(bytes)) return bytes;
    std::string text;
    text.reserve(bytes.size() * 2);
    for (char c : bytes) {
        const auto b = uint8_t(c);
        if (b < 0x80) {
            text += c;
        } else {
            // Latin-1 values equal their code points, so two bytes are enough: 0xE9 becomes 0xC3
            // 0xA9.
            text += char(0xC0 | (b >> 6));
            text += char(0x80 | (b & 0x3F));
        }
    }
    return text;
}

std::string fieldText(DbfTable* table, const char* field)
{
    const int16_t width = FldRefWidth(table, field);
    if (width <= 0) return std::string();
    // One byte more than the field, for the terminating NUL.
    std::vector<char> buffer(std::size_t(width) + 1, '\0');
    if (FldRefCopy(table, field, buffer.data()) == nullptr) return std::string();
    return buffer.data();
}

std::string fieldDate(DbfTable* table, const char* field)
{
    char buffer[64] = {};  // the date format has fewer than 32 characters
    if (FldRefCopyDate(table, field, buffer) == nullptr) return std::string();
    return buffer;
}

bool holdsLiveRecord(DbfTable* table)
{
    // The counts are tested before DbfGo, so an empty table is not asked for a record. On success
    // the record has been read again and is the current one.
    const int32_t record = DbfRecno(table);
    // Reading the record again tells a live record from the blank buffer of none.
    return DbfReccount(table) > 0 && record > 0 && DbfGo(table, record) == record &&
           DbfDeleted(table) == 0;
}

TransactionObject* rowForRecord(DbfTable* table, const std::string& balance)
{
    std::string number = fieldText(table, "NUM");
    // A blank or zero check number shows as an empty cell.
    if (readsAsZero(number)) number.clear();
    const double amount = FldRefValue(table, "AMT");
    // The sign picks the column and is then dropped: -25.5 shows as 25.50 under Withdraw with
    // Deposit empty, while 0 shows as 0.00 under Deposit.
    const bool deposit = amount >= 0;
    // The caller takes over the new row. Its record number is what setCleared later uses to find
    // the record again.
    return new TransactionObject(
        withoutLeadingBlanks(number), fieldDate(table, "DATE"),
        displayText(fieldText(table, "PAYEE")), displayText(fieldText(table, "MEMO")),
        deposit ? amountText(amount) : std::string(), deposit ? std::string() : amountText(-amount),
        displayText(fieldText(table, "CLEAR")), balance, uint32_t(DbfRecno(table)));
}

void loadRegister(DbfTable* table, ICnrCtl& container, TransactionObject*& lastAdded)
{
    // Whole cents: a sum of doubles drifts (0.10 + 0.20 - 0.30 is not 0).
    int64_t balanceCents = 0;
    sizeAmountColumns(table, container);
    if (DbfTop(table) != 0 || !holdsLiveRecord(table)) return;
    int64_t largest = 0;  // the largest magnitude of a balance, in cents
    bool negative = false;
    do {
        balanceCents += toCents(FldRefValue(table, "AMT"));
        largest = std::max(largest, balanceCents < 0 ? -balanceCents : balanceCents);
        negative = negative || balanceCents < 0;
        auto* row = rowForRecord(table, amountText(double(balanceCents) / 100.0, PointSide::last));
        lastAdded = row;
        container.addObject(row);
    } while (DbfSkip(table, 1) == TK_SKIP_MOVED);
    // The balance column is as wide as the format makes the largest balance, found from
    // the sums (no row's text is measured).
    if (IContainerColumn* balance = container.columnAt(7))
        balance->sizeToText(
            widestAmountText(std::max(double(largest) / 100.0, 1.0), negative, PointSide::last));
}

}  // namespace checkbook
