// Keys taken from the record's bytes against the same keys made by running the
// expression: every record the byte path takes must give the very bytes the
// expression gives, over canonical and garbage field contents alike, and the byte
// path must be taken for the texts an engine or a peer writes.
#include "expr/key_slices.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "expr_fixture.h"
#include "index/key_form.h"

namespace {

using exprtest::Compiled;
using exprtest::Field;
using exprtest::MemTable;

std::vector<FldDef> Fields()
{
    return {Field("NAME", 'C', 12),  Field("DAY", 'D', 8),  Field("NUM", 'N', 6),
            Field("AMT", 'N', 9, 2), Field("BIG", 'N', 20), Field("TINY", 'N', 4, 2),
            Field("CLEAR", 'C', 1)};
}

// The key's length as the index would store it.
uint16_t KeyLength(const CompiledExpr* expr)
{
    int16_t length = 0, decimals = 0;
    tk::ExprEvaluate(expr, &length, nullptr, &decimals);
    return uint16_t(length);
}

TEST(KeySlices, KeysOfFieldBytesAreRecognisedAndOthersAreNot)
{
    MemTable table(Fields());
    struct Case {
        const char* key;
        size_t pieces;  // 0: the expression must run
    };
    const Case cases[] = {
        {"NAME", 1},
        {"name", 1},
        {"DTOS(DAY)", 1},
        {"STR(NUM,6,0)", 1},
        {"STR(NUM,6)", 1},
        {"STR(AMT,9,2)", 1},
        {"DTOS(DAY)+STR(NUM,6,0)", 2},
        {"STR(NUM,6,0)+DTOS(DAY)", 2},
        {"CLEAR+STR(NUM,6,0)", 2},
        {"NAME+DTOS(DAY)+STR(AMT,9,2)+CLEAR", 4},
        {"STR(NUM,8,0)", 0},  // another width
        {"STR(AMT,9,1)", 0},  // other decimals
        {"STR(AMT,9)", 0},    // decimals 0 of a field with 2
        {"STR(NUM)", 1},      // the compiler gives it the field's width
        {"UPPER(NAME)", 0},
        {"DTOC(DAY)", 0},
        {"SUBSTR(NAME,1,3)", 0},
        {"NAME+'X'", 0},
        {"NUM", 0},  // a numeric key
        {"DAY", 0},  // a date key
        {"STR(NUM+1,6,0)", 0},
    };
    for (const Case& c : cases) {
        Compiled key(table.get(), c.key);
        ASSERT_GE(key.size(), 0) << c.key;
        EXPECT_EQ(tk::expr::KeyPieces(key.get()).size(), c.pieces) << c.key;
    }
}

// Contents of one field: what the engine writes, or bytes of the kind foreign and
// damaged files hold.
std::string Garbage(std::mt19937& rng, size_t width)
{
    static const char alphabet[] = " -0123456789.*A+e";
    std::string text(width, ' ');
    for (char& c : text) c = alphabet[rng() % (sizeof alphabet - 1)];
    if (rng() % 4 == 0) text[rng() % width] = '\0';
    return text;
}

void FillRecord(MemTable& table, std::mt19937& rng)
{
    const bool garbage = rng() % 3 == 0;
    auto pick = [&](const char* name, size_t width, auto canonical) {
        if (garbage && rng() % 2 == 0)
            table.Set(name, Garbage(rng, width));
        else
            canonical();
    };
    pick("NAME", 12, [&] { table.Set("NAME", "PAYEE " + std::to_string(rng() % 1000)); });
    pick("DAY", 8, [&] {
        char day[9];
        std::snprintf(day, sizeof day, "%04u%02u%02u", unsigned(1900 + rng() % 200),
                      unsigned(1 + rng() % 12), unsigned(1 + rng() % 28));
        table.Set("DAY", rng() % 10 == 0 ? "        " : day);
    });
    pick("NUM", 6, [&] { table.SetNumber("NUM", double(int(rng() % 2000000) - 1000000) / 10); });
    pick("AMT", 9, [&] { table.SetNumber("AMT", double(int(rng() % 2000001) - 1000000) / 100); });
    pick("BIG", 20, [&] { table.SetNumber("BIG", double(rng()) * double(rng() % 100000)); });
    pick("TINY", 4, [&] { table.SetNumber("TINY", double(rng() % 1000) / 100); });
    pick("CLEAR", 1, [&] { table.Set("CLEAR", rng() % 2 ? "X" : " "); });
}

TEST(KeySlices, TheBytePathGivesTheExpressionsBytes)
{
    MemTable table(Fields());
    const char* keys[] = {"NAME",
                          "DTOS(DAY)",
                          "STR(NUM,6,0)",
                          "STR(AMT,9,2)",
                          "STR(BIG,20,0)",
                          "STR(TINY,4,2)",
                          "STR(NUM)",
                          "DTOS(DAY)+STR(NUM,6,0)",
                          "STR(NUM,6,0)+DTOS(DAY)",
                          "CLEAR+STR(NUM,6,0)",
                          "NAME+DTOS(DAY)+STR(AMT,9,2)+CLEAR"};
    std::mt19937 rng(7);
    for (const char* text : keys) {
        Compiled key(table.get(), text);
        const std::vector<tk::expr::KeyPiece> pieces = tk::expr::KeyPieces(key.get());
        ASSERT_FALSE(pieces.empty()) << text;
        const uint16_t length = KeyLength(key.get());
        std::vector<uint8_t> slow(length), fast(length);
        int taken = 0, left = 0;
        for (int i = 0; i < 20000; ++i) {
            FillRecord(table, rng);
            const uint8_t* record = table.get()->record.data();
            if (!tk::expr::TakeKey(pieces, record, fast.data())) {
                ++left;
                continue;
            }
            ++taken;
            ASSERT_TRUE(tk::index::StoredKey(key.get(), 'C', length, slow.data()).ok()) << text;
            ASSERT_EQ(std::string(slow.begin(), slow.end()), std::string(fast.begin(), fast.end()))
                << text << " record " << i;
        }
        EXPECT_GT(taken, 10000) << text;
        (void)left;
    }
}

// Number texts at the edges of what STR gives back unchanged.
TEST(KeySlices, NumberTextsThatStrWouldChangeGoThroughTheExpression)
{
    MemTable table(Fields());
    Compiled amt(table.get(), "STR(AMT,9,2)");
    Compiled big(table.get(), "STR(BIG,20,0)");
    struct Case {
        const char* field;
        const char* text;
        bool taken;
    };
    const Case cases[] = {
        {"AMT", "     0.50", true},
        {"AMT", "  -123.45", true},
        {"AMT", "999999.99", true},
        {"AMT", "      .50", false},  // no integer digit
        {"AMT", "    -0.00", false},  // negative zero
        {"AMT", "  0012.50", false},  // leading zeros
        {"AMT", "   12.5  ", false},
        {"AMT", "*********", false},
        {"AMT", "         ", false},
        {"AMT", "  1 23.45", false},
        {"AMT", "  +12.50", false},
        {"BIG", "     999999999999999", true},   // 15 digits
        {"BIG", "    1234567890123456", false},  // 16 digits
        {"BIG", "12345678901234567890", false},
    };
    for (const Case& c : cases) {
        table.Set(c.field, c.text);
        const Compiled& key = std::string(c.field) == "AMT" ? amt : big;
        const auto pieces = tk::expr::KeyPieces(key.get());
        const uint16_t length = KeyLength(key.get());
        std::vector<uint8_t> slow(length), fast(length);
        const bool taken = tk::expr::TakeKey(pieces, table.get()->record.data(), fast.data());
        EXPECT_EQ(taken, c.taken) << c.text;
        ASSERT_TRUE(tk::index::StoredKey(key.get(), 'C', length, slow.data()).ok());
        if (taken) {
            EXPECT_EQ(slow, fast) << c.text;
        }
    }
}

}  // namespace
