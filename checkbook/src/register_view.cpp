/*
 * Builds the register's columns and turns table records into container rows. loadRegister walks
 * the table in its current order, keeps a running balance and has rowForRecord make each row; the
 * reconcile window uses rowForRecord and a shorter set of columns for its own list. Field text
 * passes through fieldText, and free text also through displayText, so that the window layer gets
 * UTF-8.
 */
#include "register_view.h"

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

}  // namespace

RegisterColumns::RegisterColumns(std::size_t shown)
{
    // A value of shown above count is cut to count, so kColumns is not read past its end.
    for (std::size_t i = 0; i < count && i < shown; ++i) {
        const ColumnSpec& spec = kColumns[i];
        auto column = spec.field
                          ? std::make_unique<IContainerColumn>(spec.field)
                          : std::make_unique<IContainerColumn>(IContainerColumn::isIconViewText);
        column->setHeadingText(spec.heading);
        column->showSeparators(IContainerColumn::horizontalSeparator |
                               IContainerColumn::verticalSeparator);
        if (spec.alignment != IContainerColumn::left) column->justifyData(spec.alignment);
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
    // An empty table returns here with lastAdded untouched.
    if (DbfTop(table) != 0 || !holdsLiveRecord(table)) return;
    do {
        // Each amount is added before its row is made, so the row's balance includes it: 10.00
        // followed by -2.50 gives 1000 and then 750 cents, shown as 10.00 and 7.50.
        balanceCents += toCents(FldRefValue(table, "AMT"));
        auto* row = rowForRecord(table, amountText(double(balanceCents) / 100.0, PointSide::last));
        lastAdded = row;
        container.addObject(row);
    } while (DbfSkip(table, 1) == TK_SKIP_MOVED);
}

}  // namespace checkbook
