// The function rules: what each function makes of its evaluated arguments.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "convert/ascii.h"
#include "convert/convert.h"
#include "dbf/table.h"
#include "expr/clock.h"
#include "expr/eval_state.h"
#include "tabkit.h"

namespace tk::expr {
namespace {

// A dBASE record starts with its deletion flag: an asterisk marks the record deleted, a blank
// marks it active.
constexpr uint8_t kDeletedFlag = '*';
constexpr int kSoundexSize = 4;
constexpr int kTimeSize = 8;
// Used when STR is called without a width, so STR(7) asks for ten characters and no decimals.
constexpr int kDefaultStrWidth = 10;

bool Is(const Value& v, uint8_t type)
{
    return v.type == type;
}
// Accepts kTypeNone as well, the type of an argument the call left out; the caller then has to
// pick the default itself.
bool IsOptional(const Value& v, uint8_t type)
{
    return v.type == type || v.type == kTypeNone;
}

// A double as a 16-bit count, truncated toward zero; out of range saturates and
// NaN counts as 0.
int16_t ToCount(double value)
{
    // NaN has to be caught first: it fails both range tests below and would reach the cast, where
    // the conversion is undefined. The range tests guard the cast in the same way, so 1e9 gives
    // 32767, while 2.9 gives 2 and -2.9 gives -2.
    if (std::isnan(value)) return 0;
    if (value >= INT16_MAX) return INT16_MAX;
    if (value <= INT16_MIN) return INT16_MIN;
    return static_cast<int16_t>(value);
}

// Copies the bytes to the result's place and describes them there. memmove is needed because an
// argument may overlap that place, as when SUBSTR shifts a text a few bytes to the left. The
// caller must have made sure of `length` bytes of room.
Value Text(uint8_t* place, const uint8_t* bytes, int32_t length, uint8_t type = kTypeChar)
{
    std::memmove(place, bytes, static_cast<size_t>(length));
    return {type, place, length};
}

// Builds the date in the stored form CCYYMMDD: four characters of year, then month at offset 4 and
// day at offset 6, together kDateSize bytes. 5 March 2024 becomes 20240305.
Value Today(uint8_t* place)
{
    // The calendar year: the century base does not shift today's date.
    ClockTime now = ClockNow();
    char* out = reinterpret_cast<char*>(place);
    IntToFixedText(now.year, out, -4);
    IntToFixedText(now.month, out + 4, -2);
    IntToFixedText(now.day, out + 6, -2);
    return {kTypeDate, place, kDateSize};
}

// Builds HH:MM:SS from a single clock reading, so hour, minute and second belong to the same
// moment. Two digits, a colon, two digits, a colon and two digits make the eight bytes of
// kTimeSize.
Value TimeOfDay(uint8_t* place)
{
    ClockTime now = ClockNow();
    char* out = reinterpret_cast<char*>(place);
    IntToFixedText(now.hour, out, -2);
    out[2] = ':';
    IntToFixedText(now.minute, out + 3, -2);
    out[5] = ':';
    IntToFixedText(now.second, out + 6, -2);
    return {kTypeChar, place, kTimeSize};
}

// The number is required; width and decimals may be left out, but one that is present with another
// type fails the evaluation.
Status Str(const ExprEvalState& state, uint8_t* place, const Value args[3], Value* out)
{
    if (!Is(args[0], kTypeNumber) || !IsOptional(args[1], kTypeNumber) ||
        !IsOptional(args[2], kTypeNumber))
        return WrongType();
    double value = ReadNumber(args[0].at);
    int width = Is(args[1], kTypeNumber) ? ToCount(ReadNumber(args[1].at)) : kDefaultStrWidth;
    int decimals = Is(args[2], kTypeNumber) ? ToCount(ReadNumber(args[2].at)) : 0;
    // The clamp also keeps the text inside the stack buffer below, whatever width the expression
    // asks for. A negative width becomes 0, and negative decimals become 0.
    width = std::clamp(width, 0, kMaxStrWidth);
    decimals = std::max(decimals, 0);
    // The width comes from a value in the expression, not from the size of an argument, so room is
    // checked before anything is written.
    if (!state.HasRoom(place, width)) return NoRoom();
    // The number text of N fields, asterisks when it does not fit (also for
    // infinities and NaN); made on the stack, so a key costs no allocation.
    char text[kMaxStrWidth + 1];
    convert::DoubleToAscii(value, static_cast<int16_t>(width), static_cast<int16_t>(decimals),
                           text);
    *out = Text(place, reinterpret_cast<const uint8_t*>(text), width);
    return Status::Ok();
}

// Positions count from 1. Start and count are widened to 32 bits, so adding two saturated 16-bit
// counts cannot overflow.
Status Substr(uint8_t* place, const Value args[3], Value* out)
{
    if (!Is(args[0], kTypeChar) || !Is(args[1], kTypeNumber) || !Is(args[2], kTypeNumber))
        return WrongType();
    int32_t length = args[0].length;
    int32_t start = ToCount(ReadNumber(args[1].at));
    int32_t count = ToCount(ReadNumber(args[2].at));
    start = std::max(start, 1);
    if (start > length) start = length;  // SUBSTR('ABCDEF', 9, 2) is "F"
    // The count is cut at the end of the text: for SUBSTR('ABCDEF', 5, 4), 5 + 4 - 1 = 8 passes 6,
    // so count becomes 6 + 1 - 5 = 2 and the result is EF.
    if (start + count - 1 > length) count = length + 1 - start;
    // An empty text has pulled start down to 0 above, so it must leave here before start - 1 is
    // used as an offset.
    if (length == 0 || count <= 0) {
        *out = {kTypeChar, place, 0};
        return Status::Ok();
    }
    *out = Text(place, args[0].at + start - 1, count);
    return Status::Ok();
}

// Both branches arrive already evaluated; this only selects one and copies it with its own type
// and length.
Status Iif(uint8_t* place, const Value args[3], Value* out)
{
    // The branches must have the same type, so the type of the result does not depend on the
    // record. Testing the second argument for kTypeNone is enough, since the third must equal it.
    if (!Is(args[0], kTypeLogical) || args[1].type == kTypeNone || args[1].type != args[2].type)
        return WrongType();
    const Value& chosen = ReadLogical(args[0].at) != 0 ? args[1] : args[2];
    *out = Text(place, chosen.at, chosen.length, chosen.type);
    return Status::Ok();
}

// Copies first and converts in place, so the argument's own bytes change only where they overlap
// the result; the length stays the same.
Value Upper(uint8_t* place, const Value& text)
{
    // ASCII letters only: an index's order must not depend on the writer's locale.
    Value v = Text(place, text.at, text.length);
    for (int32_t i = 0; i < v.length; ++i)
        place[i] = static_cast<uint8_t>(ascii::ToUpper(static_cast<char>(place[i])));
    return v;
}

Value Soundex(uint8_t* place, const Value& text)
{
    // The sound code reads a terminated text: the byte behind the argument is free
    // (the first argument lies last in the work area, which keeps a spare byte).
    text.at[text.length] = '\0';
    char code[kSoundexSize + 1] = {};
    convert::Soundex(reinterpret_cast<const char*>(text.at), code);
    // A text that does not begin with a letter has no code: four blanks.
    if (code[0] == '\0') std::memset(code, ' ', kSoundexSize);
    return Text(place, reinterpret_cast<const uint8_t*>(code), kSoundexSize);
}

// Takes the text as CCYYMMDD without checking that it forms a date. Longer text is cut at eight
// characters and shorter text is filled with blanks, so 202403 becomes 202403 and two blanks.
Value DateFromText(uint8_t* place, const Value& text)
{
    uint8_t date[kDateSize];
    std::memset(date, ' ', sizeof date);
    std::memcpy(date, text.at, static_cast<size_t>(std::min(text.length, kDateSize)));
    return Text(place, date, kDateSize, kTypeDate);
}

}  // namespace

// Runs one function by its code and leaves the result at `place`, described by `out`. On a failing
// status `out` is not set, so the caller must test the status first.
Status ApplyFunction(const ExprEvalState& state, uint8_t code, uint8_t* place, const Value args[3],
                     Value* out)
{
    DbfTable* table = state.Table();
    const Value& first = args[0];
    switch (code) {
        case fn::kDate:
            *out = Today(place);
            return Status::Ok();
        case fn::kTime:
            *out = TimeOfDay(place);
            return Status::Ok();
        case fn::kDtoc:
        case fn::kDtos:
            if (!Is(first, kTypeDate)) return WrongType();
            *out = Text(place, first.at, kDateSize);
            return Status::Ok();
        case fn::kCtod:
            if (!Is(first, kTypeChar)) return WrongType();
            *out = DateFromText(place, first);
            return Status::Ok();
        case fn::kRecno:
            *out = WriteNumber(place, table->recno);
            return Status::Ok();
        case fn::kReccount:
            *out = WriteNumber(place, table->recordCount);
            return Status::Ok();
        case fn::kDeleted:
        case fn::kDel:
            // The flag is byte 0 of the record buffer, which does not exist while the buffer is
            // empty.
            if (table->record.empty()) return NoRecord();
            // Two views of the same byte: kDeleted yields a logical, kDel yields the flag itself
            // as a one-character text.
            if (code == fn::kDeleted)
                *out = WriteLogical(place, table->record[0] == kDeletedFlag);
            else
                *out = Text(place, table->record.data(), 1);
            return Status::Ok();
        case fn::kStr:
            return Str(state, place, args, out);
        case fn::kVal:
            // The argument is not terminated, so its length travels with it in the string_view.
            if (!Is(first, kTypeChar)) return WrongType();
            *out = WriteNumber(
                place, ParseDecimalNumber(std::string_view(reinterpret_cast<const char*>(first.at),
                                                           static_cast<size_t>(first.length)),
                                          nullptr));
            return Status::Ok();
        case fn::kSubstr:
            return Substr(place, args, out);
        case fn::kIif:
            return Iif(place, args, out);
        case fn::kUpper:
            if (!Is(first, kTypeChar)) return WrongType();
            *out = Upper(place, first);
            return Status::Ok();
        case fn::kSoundex:
            if (!Is(first, kTypeChar)) return WrongType();
            *out = Soundex(place, first);
            return Status::Ok();
        default:
            return BadCode();
    }
}

}  // namespace tk::expr
