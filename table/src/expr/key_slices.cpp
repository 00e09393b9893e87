/*
 * Recognises expressions whose value can be copied straight out of a record, and does that
 * copying. KeyPieces walks the bytecode once with Parser and returns the pieces; TakeKey then
 * applies the same list to one record after another. Parser's methods share a read position and an
 * `ok` flag, and one unsuitable node spoils the whole expression. Whether a number's text can be
 * copied depends on the record, so that test is left to TakeKey.
 */
#include "expr/key_slices.h"

#include <cstring>

#include "dbf/table.h"
#include "expr/bytecode.h"
#include "expr/expr.h"

namespace tk::expr {
namespace {

constexpr size_t kMaxSignificantDigits = 15;  // digits every double keeps exactly

struct Parser {
    const DbfTable* table;
    const uint8_t* at;
    bool ok = true;

    // Null has two causes: another opcode, where `at` stays put, or a field number out of range,
    // where `at` has already moved on.
    const FldDef* Field()
    {
        if (*at != op::kField) return nullptr;
        int32_t field = 0;
        std::memcpy(&field, at + 1, sizeof field);
        at += 1 + sizeof field;
        if (field < 0 || field >= table->fieldCount || size_t(field) >= table->fields.size())
            return nullptr;
        return &table->fields[size_t(field)];
    }
    // `f` must come from Field(), since the index is its distance from the start of
    // `table->fields`.
    uint16_t OffsetOf(const FldDef* f) const
    {
        return table->fieldOffsets[size_t(f - table->fields.data())];
    }
    bool Number(double* value)
    {
        if (*at != op::kNumber) return false;
        std::memcpy(value, at + 1, sizeof *value);
        at += 1 + sizeof *value;
        return true;
    }

    // One node, its pieces appended in key order.
    void Node(std::vector<KeyPiece>& out)
    {
        if (!ok) return;
        const uint8_t code = *at;
        // For A + B the code holds kAdd, B, A. B's pieces wait in `right` until A's are in `out`,
        // so nested sums also come out left to right.
        if (code == op::kAdd) {  // right operand first
            ++at;
            std::vector<KeyPiece> right;
            Node(right);
            Node(out);
            out.insert(out.end(), right.begin(), right.end());
        } else if (code == op::kField) {
            const FldDef* f = Field();
            ok = f != nullptr && f->type == 'C' && f->width > 0;
            if (ok)
                out.push_back({KeyPiece::Kind::Bytes, OffsetOf(f), uint16_t(f->width),
                               uint16_t(f->width), 0});
        } else if (code == fn::kDtos) {
            ok = at[1] == 1;
            at += 2;
            const FldDef* f = ok ? Field() : nullptr;
            // A 6-byte date field gives width 8 and stored 6; TakeKey fills the other two bytes
            // with blanks.
            ok = f != nullptr && f->type == 'D' && f->width > 0;
            if (ok)
                out.push_back({KeyPiece::Kind::Date, OffsetOf(f), uint16_t(kDateSize),
                               uint16_t(std::min<int>(f->width, kDateSize)), 0});
        } else if (code == fn::kStr) {
            // STR(field, width[, decimals]): the arguments come last first.
            const uint8_t count = at[1];
            at += 2;
            // With two arguments `decimals` stays 0, so STR(field, width) matches only a field
            // without decimals.
            double width = 0, decimals = 0;
            ok = (count == 2 || count == 3) && (count == 2 || Number(&decimals)) && Number(&width);
            const FldDef* f = ok ? Field() : nullptr;
            ok = f != nullptr && f->type == 'N' && f->width > 0 && f->width <= kMaxStrWidth &&
                 double(f->width) == width && double(f->decimals) == decimals;
            if (ok)
                out.push_back({KeyPiece::Kind::Number, OffsetOf(f), uint16_t(f->width),
                               uint16_t(f->width), uint16_t(f->decimals)});
        } else {
            ok = false;
        }
    }
};

// True when `text` (the field's `width` bytes) is exactly what STR gives for the
// number it holds at that width and `decimals`: blanks, an optional minus, an
// integer part without leading zeros (a single 0 allowed), the point and the
// decimals; not a negative zero, and no more digits than a double keeps.
bool IsNumberText(const uint8_t* text, size_t width, size_t decimals)
{
    // For width 8 and 2 decimals the point is at index 5. If the width is too small the
    // subtraction wraps, but the next line returns before `point` is used as an index.
    const size_t point = decimals > 0 ? width - decimals - 1 : width;  // index of the '.'
    if (decimals > 0 && (decimals + 2 > width || text[point] != '.')) return false;
    size_t i = 0;
    while (i < point && text[i] == ' ') ++i;
    const bool negative = i < point && text[i] == '-';
    if (negative) ++i;
    const size_t firstDigit = i;
    if (firstDigit == point) return false;  // no integer digit
    if (text[firstDigit] == '0' && point - firstDigit > 1) return false;
    bool nonZero = false;
    // Counts from the first nonzero digit on: 0.0012 has 2 and 1200 has 4.
    size_t significant = 0;
    auto digit = [&](uint8_t c) {
        if (c < '0' || c > '9') return false;
        if (c != '0') nonZero = true;
        if (nonZero) ++significant;
        return true;
    };
    for (; i < point; ++i)
        if (!digit(text[i])) return false;
    for (i = point + 1; decimals > 0 && i < width; ++i)
        if (!digit(text[i])) return false;
    if (negative && !nonZero) return false;
    return significant <= kMaxSignificantDigits;
}

}  // namespace

std::vector<KeyPiece> KeyPieces(const CompiledExpr* expr)
{
    std::vector<KeyPiece> pieces;
    if (expr == nullptr) return pieces;
    const auto* block = reinterpret_cast<const uint8_t*>(expr);
    Parser parser{ExprTable(expr), block + kTextOffset + block[kTextLengthOffset]};
    if (parser.table == nullptr) return pieces;
    parser.Node(pieces);
    // Pieces found before the unsuitable node are still in the list and would make a shortened
    // key.
    if (!parser.ok) pieces.clear();
    return pieces;
}

// An empty list writes nothing and returns true, so the caller must test for it first.
bool TakeKey(const std::vector<KeyPiece>& pieces, const uint8_t* record, uint8_t* out)
{
    for (const KeyPiece& p : pieces) {
        const uint8_t* field = record + p.offset;
        if (p.kind == KeyPiece::Kind::Number && !IsNumberText(field, p.width, p.decimals))
            return false;
        std::memcpy(out, field, p.stored);
        std::memset(out + p.stored, ' ', size_t(p.width - p.stored));
        out += p.width;
    }
    return true;
}

}  // namespace tk::expr
