// Finding fields by number and by name, and the descriptor queries.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "field_fixture.h"
#include "tabkit.h"

using namespace fieldtest;

namespace {

// Checks how a field is found by number or by name, and what callers get when there is none.
// Queries then answer -1, 0xFF or a null pointer, FldValue gives 0.0 and the writers give -5. Each
// test builds its own MemoryTable, so those that spoil offsets, widths or the record buffer affect
// no other test.
struct NameCase {
    const char* name;
    int16_t expected;
};

TEST(FieldLookup, NamesResolveByTheirFirstTenCharactersInUpperCase)
{
    // AMOUNT_LON has exactly ten characters, so "amount_long" and "AMOUNT_LONGER" are cut to it
    // and match, while the nine of "AMOUNT_LO" do not. The name looked for is upper-cased but the
    // stored one is not, so the field "lower" cannot be found at all. Of the two PAYEE fields the
    // first wins.
    MemoryTable t({Def("PAYEE", 'C', 20), Def("AMOUNT_LON", 'N', 8, 2), Def("lower", 'C', 3),
                   Def("PAYEE", 'C', 5)});
    const NameCase cases[] = {
        {"PAYEE", 0},      {"payee", 0},   {"PaYeE", 0},       {"", -1},
        {" PAYEE", -1},    {"PAYEE ", -1}, {"amount_long", 1}, {"AMOUNT_LONGER", 1},
        {"AMOUNT_LO", -1}, {"lower", -1},  {"LOWER", -1},      {"nosuch", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(FldRef(t.get(), c.name), c.expected) << c.name;
    EXPECT_EQ(FldRef(t.get(), nullptr), -1);
    EXPECT_EQ(FldRef(nullptr, "PAYEE"), -1);
}

TEST(FieldLookup, NumbersOutsideTheTableAreNoFields)
{
    MemoryTable t(StandardFields());
    const int16_t count = int16_t(StandardFields().size());
    EXPECT_EQ(FldCount(t.get()), count);
    // One below the first field, one past the last, and both ends of the int16_t range.
    for (int16_t f : {int16_t(-1), count, int16_t(SHRT_MAX), int16_t(SHRT_MIN)}) {
        // Filled beforehand to show that a refused FldName leaves the caller's buffer alone.
        char name[11] = "unchanged";
        EXPECT_EQ(FldNRef(t.get(), f), -1) << f;
        EXPECT_EQ(FldType(t.get(), f), 0xFF) << f;
        EXPECT_EQ(FldWidth(t.get(), f), -1) << f;
        EXPECT_EQ(FldDecimals(t.get(), f), -1) << f;
        EXPECT_EQ(FldPtr(t.get(), f), nullptr) << f;
        EXPECT_EQ(FldPtr2(t.get(), f), nullptr) << f;
        EXPECT_EQ(FldName(t.get(), f, name), -1) << f;
        EXPECT_STREQ(name, "unchanged");
    }
    for (int16_t f = 0; f < count; ++f) EXPECT_EQ(FldNRef(t.get(), f), f);
}

TEST(FieldLookup, DescriptorQueries)
{
    MemoryTable t(StandardFields());
    // Ten characters and the terminator, the most a field name takes.
    char name[11];
    ASSERT_EQ(FldName(t.get(), kAmt, name), 0);
    EXPECT_STREQ(name, "AMT");
    EXPECT_EQ(FldName(t.get(), kAmt, nullptr), -1);
    EXPECT_EQ(FldType(t.get(), kDate), 'D');
    EXPECT_EQ(FldWidth(t.get(), kAmt), 8);
    EXPECT_EQ(FldDecimals(t.get(), kAmt), 2);
    EXPECT_EQ(FldRefType(t.get(), "note"), 'M');
    EXPECT_EQ(FldRefWidth(t.get(), "qty"), 5);
    EXPECT_EQ(FldRefType(t.get(), "nosuch"), 0xFF);
    EXPECT_EQ(FldRefWidth(t.get(), "nosuch"), -1);
}

TEST(FieldLookup, NameOfTenCharactersIsCopiedWithItsTerminator)
{
    MemoryTable t({Def("ABCDEFGHIJ", 'C', 2)});
    char name[12];
    std::memset(name, 'x', sizeof name);
    ASSERT_EQ(FldName(t.get(), 0, name), 0);
    EXPECT_STREQ(name, "ABCDEFGHIJ");
    EXPECT_EQ(name[11], 'x');  // nothing beyond the 11 bytes
}

TEST(FieldLookup, PointersAddressTheFieldInTheRecordBuffer)
{
    MemoryTable t(StandardFields());
    // All four accessors must give the same address, inside the record itself. Text written there
    // is the field's content at once. The eight bytes of "IN PLACE" carry no terminator and leave
    // the field's last two blanks standing.
    char* p = FldPtr(t.get(), kNote);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p, FldPtr2(t.get(), kNote));
    EXPECT_EQ(p, FldRefPtr(t.get(), "NOTE"));
    EXPECT_EQ(p, FldRefPtr2(t.get(), "note"));
    EXPECT_EQ(FldRefPtr(t.get(), "nosuch"), nullptr);
    std::memcpy(p, "IN PLACE", 8);
    EXPECT_EQ(t.Bytes(kNote), "IN PLACE  ");
}

// A field that does not lie inside the record buffer must be no field at all, for
// readers and writers alike, whatever its descriptor or pointer claims.
TEST(FieldLookup, FieldsReachingOutsideTheRecordAreRefused)
{
    MemoryTable t(StandardFields());
    auto& offsets = t.Offsets();
    // Taken before the damage and compared at the end, so a refused writer that still changed a
    // byte would show.
    const std::string before = t.Record();
    // The record is 1+10+8+1+8+10+5+4+3 = 50 bytes long, so QTY now starts at 48 and would end at
    // 53.
    offsets[kQty] = uint16_t(t.get()->recordLength - 2);  // 5 wide, 2 left
    t.Defs()[kName].width = 300;                          // wider than the record
    offsets[kNote] = 0;                                   // the deletion flag
    for (int16_t f : {kQty, kName, kNote}) {
        // Larger than the widest claim of 300, so that even a copy wrongly let through would stay
        // inside this buffer.
        char out[400];
        const double v = 1;
        EXPECT_EQ(FldNRef(t.get(), f), -1) << f;
        EXPECT_EQ(FldPtr(t.get(), f), nullptr) << f;
        EXPECT_EQ(FldCopy2(t.get(), f, out), nullptr) << f;
        EXPECT_EQ(FldValue(t.get(), f), 0.0) << f;
        EXPECT_EQ(FldReplace(t.get(), f, "ABCDEFGHIJKLMNOP"), -5) << f;
        EXPECT_EQ(FldReplaceNum(t.get(), f, &v), -5) << f;
        EXPECT_EQ(FldReplaceDirect(t.get(), f, "ABCDEFGHIJKLMNOP", 16), -5) << f;
    }
    EXPECT_EQ(t.Record(), before);
}

TEST(FieldLookup, TableWithoutBuffersHasNoFields)
{
    MemoryTable t(StandardFields());
    // Descriptors and offsets stay valid here; only the bytes they point into are gone. Fields
    // must therefore be checked against the buffer's real size as well.
    t.get()->record.clear();
    EXPECT_EQ(FldPtr(t.get(), kName), nullptr);
    EXPECT_EQ(FldReplace(t.get(), kName, "X"), -5);
}

}  // namespace
