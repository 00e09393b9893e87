// The evaluator tests' fixture: a known record of every field type, and a table of
// expressions with the type and bytes each must give.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "expr_fixture.h"

namespace exprtest {

// The type returned when a compiled expression cannot be evaluated. It differs from 0, which a
// null expression gives.
inline constexpr uint8_t kFailed = 0xFF;

// Logical results are 16-bit integers, so an expected value is two bytes long.
inline std::string L(bool v)
{
    return Bytes(int16_t(v ? 1 : 0));
}
inline std::string N(double v)
{
    return Bytes(v);
}
// Copies eight bytes without looking at the size, so the argument must hold at least that many.
inline double AsNumber(const std::string& bytes)
{
    double v = 0;
    std::memcpy(&v, bytes.data(), sizeof v);
    return v;
}

struct Case {
    const char* text;
    uint8_t type;       // kFailed: the evaluation fails
    std::string bytes;  // the value; its size is the expected length
};

class EvaluateTest : public ::testing::Test {
protected:
    EvaluateTest()
    {
        table.SetNumber("NUM", 101);
        table.Set("DATE", "19970315");
        table.Set("NAME", "Smith");
        table.SetNumber("AMT", -12.5);
        table.Set("FLAG", "T");
        table.Set("NOTE", "         1");
        table.Set("CLEAR", "X");
        table.get()->recno = 7;
        table.get()->recordCount = 42;
    }

    void Check(const Case* cases, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            const Case& c = cases[i];
            exprtest::Result r = Evaluate(table.get(), c.text);
            // An expression that does not compile ends the whole list here, while the other
            // mismatches are reported and the loop goes on.
            ASSERT_GT(r.compiled, 0) << c.text;
            EXPECT_EQ(r.type, c.type) << c.text;
            if (c.type == kFailed) {
                EXPECT_EQ(r.length, 0) << c.text;
                continue;
            }
            EXPECT_EQ(r.length, int16_t(c.bytes.size())) << c.text;
            // Numbers are compared as doubles, so 0.0 and -0.0 match although their bytes differ.
            // A result of the wrong size goes to the byte comparison, where it fails.
            if (c.type == 'N' && r.bytes.size() == 8)
                EXPECT_EQ(r.number(), AsNumber(c.bytes)) << c.text;
            else
                EXPECT_EQ(r.bytes, c.bytes) << c.text;
        }
    }
    // Takes the count from a braced list, so tests can pass their cases without naming an array.
    template <size_t n>
    void Check(const Case (&cases)[n])
    {
        Check(cases, n);
    }

    MemTable table{{Field("NUM", 'N', 6), Field("DATE", 'D', 8), Field("NAME", 'C', 10),
                    Field("AMT", 'N', 9, 2), Field("FLAG", 'L', 1), Field("NOTE", 'M', 10),
                    Field("CLEAR", 'C', 1)}};
};

}  // namespace exprtest
