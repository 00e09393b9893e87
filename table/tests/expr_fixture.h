// An in-memory table for the expression tests: field descriptors, a record buffer
// and field pointers laid out as an opened table has them, with no file behind it.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/block.h"
#include "dbf/table.h"
#include "expr/clock.h"
#include "expr/expr.h"

namespace exprtest {

// Builds a one-record table in memory, compiles expression text against it and runs the result.
// Descriptors go into MemTable, which lays out the record and hands out a DbfTable pointer.
// Compiled owns an expression made for that pointer, and Evaluate wraps it, copying the value out
// as raw bytes into a Result. Bytes brings an expected number or logical into the same raw form
// for comparison. FixedClock swaps the clock source for as long as it lives.
inline FldDef Field(const char* name, char type, int16_t width, int16_t decimals = 0)
{
    FldDef def{};
    std::snprintf(def.name, sizeof def.name, "%s", name);
    def.type = type;
    def.width = width;
    def.decimals = decimals;
    return def;
}

class MemTable {
public:
    explicit MemTable(std::vector<FldDef> defs) : defs_(std::move(defs))
    {
        // One byte for the deletion flag, then the field widths: the checkbook's fields give
        // 1+6+8+240+9+80+1 = 345.
        size_t length = 1;
        for (const FldDef& d : defs_) length += static_cast<size_t>(d.width);
        table_.signature = 0x03;
        table_.recordLength = static_cast<int16_t>(length);
        // Passed without a move because Number, Set and SetNumber go on reading defs_. Blank must
        // follow, since it fills the record buffer at the size it has by then.
        tk::TakeFields(&table_, defs_);
        Blank();
        table_.recno = 1;
        table_.recordCount = 1;
    }
    MemTable(const MemTable&) = delete;
    MemTable& operator=(const MemTable&) = delete;

    DbfTable* get() { return &table_; }

    // Compares case-sensitively and gives the first match. Set and SetNumber index with the
    // result, so they need a name the table has.
    int Number(const char* name) const
    {
        for (size_t i = 0; i < defs_.size(); ++i)
            if (std::strcmp(defs_[i].name, name) == 0) return static_cast<int>(i);
        return -1;
    }
    // The field's raw bytes: `text` left-aligned, blank-filled, cut at the width.
    void Set(const char* name, std::string_view text)
    {
        int f = Number(name);
        size_t width = static_cast<size_t>(defs_[static_cast<size_t>(f)].width);
        std::memset(table_.FieldData(f), ' ', width);
        std::memcpy(table_.FieldData(f), text.data(), std::min(width, text.size()));
    }
    // A number as N fields store it: right-aligned with the field's decimals.
    void SetNumber(const char* name, double value)
    {
        const FldDef& d = defs_[static_cast<size_t>(Number(name))];
        // The first call only measures, as a number too big for the field prints longer than its
        // width. With width 9 and 2 decimals, -12.5 becomes three blanks and "-12.50".
        int length = std::snprintf(nullptr, 0, "%*.*f", d.width, d.decimals, value);
        std::string text(static_cast<size_t>(length), '\0');
        std::snprintf(text.data(), text.size() + 1, "%*.*f", d.width, d.decimals, value);
        Set(name, text);
    }
    void SetDeleted(bool deleted) { table_.record[0] = deleted ? '*' : ' '; }
    void Blank() { std::memset(table_.record.data(), ' ', table_.record.size()); }

private:
    std::vector<FldDef> defs_;
    DbfTable table_{};
};

// The checkbook's transaction table.
inline std::vector<FldDef> CheckbookFields()
{
    return {Field("NUM", 'N', 6),    Field("DATE", 'D', 8),  Field("PAYEE", 'C', 240),
            Field("AMT", 'N', 9, 2), Field("MEMO", 'C', 80), Field("CLEAR", 'C', 1)};
}

// A compiled expression that frees itself.
class Compiled {
public:
    Compiled(DbfTable* table, const char* text) : size_(tk::ExprCompile(table, text, &expr_)) {}
    ~Compiled() { tk::ExprFree(expr_); }
    Compiled(const Compiled&) = delete;
    Compiled& operator=(const Compiled&) = delete;

    int16_t size() const { return size_; }
    const CompiledExpr* get() const { return expr_; }
    // The code behind the header.
    std::vector<uint8_t> Code() const
    {
        const auto* bytes = reinterpret_cast<const uint8_t*>(expr_);
        // The code starts behind a pointer, two bytes and as many further bytes as the second of
        // those two says.
        size_t start = sizeof(DbfTable*) + 2 + bytes[sizeof(DbfTable*) + 1];
        return {bytes + start, bytes + size_};
    }

private:
    // Must stay declared before size_. Members are initialised in this order, so the null is set
    // first and ExprCompile, called for size_, then stores its pointer over it.
    CompiledExpr* expr_ = nullptr;
    int16_t size_;
};

struct Result {
    int16_t compiled = -1;  // ExprCompile's result
    uint8_t type = 0;
    int16_t length = 0;
    int16_t decimals = 0;
    std::string bytes;  // the value's bytes as copied out

    double number() const
    {
        // Copied rather than cast, because the string's bytes need not be aligned for a double.
        // The value must hold at least eight bytes.
        double v = 0;
        std::memcpy(&v, bytes.data(), sizeof v);
        return v;
    }
    int16_t logical() const
    {
        int16_t v = 0;
        std::memcpy(&v, bytes.data(), sizeof v);
        return v;
    }
};

inline Result Evaluate(DbfTable* table, const char* text)
{
    Result r;
    Compiled c(table, text);
    r.compiled = c.size();
    if (r.compiled < 0) return r;
    char buffer[4000];
    // Goes in as the room in the buffer and comes back as the length of the value.
    r.length = sizeof buffer;
    r.type = tk::ExprEvaluate(c.get(), &r.length, buffer, &r.decimals);
    if (r.length > 0) r.bytes.assign(buffer, static_cast<size_t>(r.length));
    return r;
}

inline std::string Bytes(double v)
{
    return std::string(reinterpret_cast<const char*>(&v), 8);
}
// A plain int converts equally well to both overloads and does not compile, so callers must pass a
// double or an int16_t.
inline std::string Bytes(int16_t v)
{
    return std::string(reinterpret_cast<const char*>(&v), 2);
}

// A fixed clock for DATE() and TIME() while a test runs.
class FixedClock {
public:
    explicit FixedClock(tk::expr::ClockTime at)
    {
        now_ = at;
        previous_ = tk::expr::SetClockSource([] { return now_; });
    }
    ~FixedClock() { tk::expr::SetClockSource(previous_); }
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;

private:
    // Static so that the lambda can read it without a capture. All instances share it, so only one
    // FixedClock should live at a time.
    static inline tk::expr::ClockTime now_{};
    tk::expr::ClockSource previous_;
};

}  // namespace exprtest
