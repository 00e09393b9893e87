// Generated expressions over generated records: every value the evaluator gives
// equals the value computed here from the record's fields in plain C++.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>

#include "expr_fixture.h"

using exprtest::Field;
using exprtest::MemTable;

namespace {

// One generated record, held both as the text stored in the table and as the numbers that text
// stands for. A blank num or amt leaves its value at 0, so the test expects a blank numeric field
// to read as zero.
struct Row {
    std::string num, amt, name, clear, date;  // the fields' stored text
    double numValue = 0, amtValue = 0;
};

// The type letter decides which of the other members counts; the rest keep their defaults.
struct Val {
    char type = 0;
    std::string text;  // C and D
    double number = 0;
    bool logical = false;
};

// An expression's source text paired with a closure that works out the same value from a Row. Both
// are built side by side, so a change to the meaning of one has to be made in the other too.
struct Gen {
    std::string text;
    std::function<Val(const Row&)> eval;
    // Set when AMT occurs anywhere in the text, even inside STR, a comparison or an IIF branch
    // that is not taken. The test expects two decimals for such an expression and none otherwise.
    bool readsAmt = false;
};

// Letters that no number reading takes for part of a number ("inf", "nan", hex
// prefixes, exponents), so the C library's reading serves as the reference.
constexpr char kAlphabet[] = "BCDGHJKLMORSTUVWYZbcdghjklmorstuvwyz0123456789 .-";

// Number text as N fields and STR lay it out.
// A negative zero shows no sign, as a negative value that rounds to zero.
std::string NumberText(double value, int width, int decimals)
{
    // The comparison also holds for -0.0, and the assignment replaces it with +0.0, which snprintf
    // prints without a minus.
    if (value == 0) value = 0;
    char buffer[512];
    int n = std::snprintf(buffer, sizeof buffer, "%*.*f", width, decimals, value);
    // The width is checked while the sign is still there: -0.3 with width 1 and no decimals prints
    // as "-0", two characters, and becomes "*" although a bare "0" would fit.
    if (n > width) return std::string(size_t(width), '*');
    std::string s(buffer, size_t(n));
    // Going left past zeros and the point, the scan meets either a nonzero digit, and the sign
    // stays, or the minus itself, which becomes a blank. So -0.3 at width 4 without decimals goes
    // from "  -0" to "   0", while -10 stops at the 1.
    if (value < 0) {
        for (size_t i = s.size(); i-- > 0;) {
            if (s[i] == '0' || s[i] == '.') continue;
            if (s[i] == '-') s[i] = ' ';
            break;
        }
    }
    return s;
}

// Compares only as many bytes as the shorter text has, so "AB" and "ABC" set *cmp to 0 and neither
// is less. An empty text therefore equals any other.
bool TextLess(const std::string& a, const std::string& b, int* cmp)
{
    size_t m = std::min(a.size(), b.size());
    *cmp = m == 0 ? 0 : std::memcmp(a.data(), b.data(), m);
    return *cmp < 0;
}

// Number, Char and Logical each build an expression of their own type and call one another with
// depth - 1. At depth 0 or less they pick only cases without operands, which ends the recursion.
// All draws come from one engine, so adding or removing a draw changes the rows and expressions
// that come after it.
class Generator {
public:
    explicit Generator(uint32_t seed) : rng_(seed) {}

    // Both ends are included.
    int Range(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool Chance(int percent) { return Range(1, 100) <= percent; }

    std::string RandomText(int maxLength)
    {
        std::string s;
        int n = Range(0, maxLength);
        // The array's size counts the terminating zero and Range includes its upper end, so the
        // last letter's index is the size minus 2.
        for (int i = 0; i < n; ++i) s += kAlphabet[Range(0, int(sizeof kAlphabet) - 2)];
        return s;
    }

    Row RandomRow()
    {
        Row r;
        if (Chance(10)) {
            r.num = "      ";
        } else {
            // The bounds are the extremes that fit six characters. A wider number would be stored
            // as asterisks while numValue still held the number.
            r.numValue = Range(-99999, 999999);
            r.num = NumberText(r.numValue, 6, 0);
        }
        if (Chance(10)) {
            r.amt = std::string(9, ' ');
        } else {
            // Whole cents are scaled to run from -99999.99 to 999999.99, both exactly nine
            // characters.
            r.amt = NumberText(Range(-9999999, 99999999) / 100.0, 9, 2);
            // The expected number is read back from the stored text, because that text is what the
            // table receives.
            r.amtValue = std::strtod(r.amt.c_str(), nullptr);
        }
        r.name = RandomText(12);
        // Padding to the field's width makes the trailing blanks part of the expected value of
        // NAME.
        r.name.resize(12, ' ');
        r.clear = Chance(50) ? "Y" : " ";
        if (Chance(10)) {
            r.date = "        ";
        } else {
            char d[16];
            // Days stop at 28, so the date exists in any month of any year.
            std::snprintf(d, sizeof d, "%04d%02d%02d", Range(1900, 2099), Range(1, 12),
                          Range(1, 28));
            r.date = d;
        }
        return r;
    }

    Gen Number(int depth)
    {
        int pick = depth <= 0 ? Range(0, 2) : Range(0, 7);
        switch (pick) {
            case 0:
                return {"NUM", [](const Row& r) { return N(r.numValue); }};
            case 1:
                return {"AMT", [](const Row& r) { return N(r.amtValue); }, true};
            case 2: {
                int k = Range(0, 99);
                return {std::to_string(k), [k](const Row&) { return N(k); }};
            }
            case 3:
            // Two case labels make arithmetic twice as likely as the other choices. The
            // parentheses make the text group as the closure does, whatever the operators'
            // precedence, as in (NUM)*((AMT)+(3)).
            case 4: {
                Gen a = Number(depth - 1), b = Number(depth - 1);
                const char* ops[] = {"+", "-", "*"};
                int o = Range(0, 2);
                // The closures are copied and captured by value, since a and b are gone by the
                // time the returned closure runs.
                auto fa = a.eval, fb = b.eval;
                return {"(" + a.text + ")" + ops[o] + "(" + b.text + ")",
                        [fa, fb, o](const Row& r) {
                            double x = fa(r).number, y = fb(r).number;
                            return N(o == 0 ? x + y : o == 1 ? x - y : x * y);
                        },
                        a.readsAmt || b.readsAmt};
            }
            case 5: {
                // strtod takes the leading number and ignores the rest, and gives 0 where there is
                // none: "12B" reads as 12, "B12" as 0.
                Gen c = Char(depth - 1);
                auto fc = c.eval;
                return {"VAL(" + c.text + ")",
                        [fc](const Row& r) { return N(std::strtod(fc(r).text.c_str(), nullptr)); },
                        c.readsAmt};
            }
            case 6: {
                Gen a = Number(depth - 1);
                auto fa = a.eval;
                return {"-(" + a.text + ")", [fa](const Row& r) { return N(0 - fa(r).number); },
                        a.readsAmt};
            }
            default:
                return Iif(depth, &Generator::Number);
        }
    }

    Gen Char(int depth)
    {
        int pick = depth <= 0 ? Range(0, 2) : Range(0, 9);
        switch (pick) {
            case 0:
                return {"NAME", [](const Row& r) { return C(r.name); }};
            case 1:
                return {"CLEAR", [](const Row& r) { return C(r.clear); }};
            case 2: {
                // The alphabet has no quote characters, so the text can stand between quotes
                // unchanged.
                std::string s = RandomText(6);
                return {"'" + s + "'", [s](const Row&) { return C(s); }};
            }
            case 3: {
                Gen a = Char(depth - 1), b = Char(depth - 1);
                bool minus = Chance(50);
                auto fa = a.eval, fb = b.eval;
                return {a.text + (minus ? "-" : "+") + b.text,
                        [fa, fb, minus](const Row& r) {
                            std::string x = fa(r).text, y = fb(r).text;
                            if (!minus) return C(x + y);
                            // The minus join moves the left text's trailing blanks to the end: "AB
                            // " and "CD" give "ABCD  ", as long as a plain join. A left text that
                            // is empty or all blanks puts nothing in front.
                            size_t keep = x.find_last_not_of(' ');
                            keep = keep == std::string::npos ? 0 : keep + 1;
                            return C(x.substr(0, keep) + y + std::string(x.size() - keep, ' '));
                        },
                        a.readsAmt || b.readsAmt};
            }
            case 4:
            case 5: {
                Gen a = Number(depth - 1);
                // Width and decimals are drawn independently, so STR(0,1,3) can come up: "0.000"
                // does not fit one character and "*" is expected.
                int w = Range(1, 12), d = Range(0, 3);
                auto fa = a.eval;
                return {"STR(" + a.text + "," + std::to_string(w) + "," + std::to_string(d) + ")",
                        [fa, w, d](const Row& r) { return C(NumberText(fa(r).number, w, d)); },
                        a.readsAmt};
            }
            case 6: {
                Gen a = Char(depth - 1);
                // The ranges reach from below 1 to beyond NAME's 12 characters, so that the
                // clamping below is exercised at both ends.
                int s = Range(-1, 14), n = Range(-1, 14);
                auto fa = a.eval;
                return {
                    "SUBSTR(" + a.text + "," + std::to_string(s) + "," + std::to_string(n) + ")",
                    [fa, s, n](const Row& r) {
                        std::string t = fa(r).text;
                        // A start below 1 counts as 1 and does not shorten the count: "ABCDEF"
                        // from -1 for 3 gives "ABC".
                        int len = int(t.size()), start = std::max(s, 1), count = n;
                        // A start past the end moves back to the last character. For "ABCDEF" from
                        // 9 for 3 the start becomes 6, the count is cut to 6 + 1 - 6 = 1, and the
                        // result is "F".
                        if (start > len) start = len;
                        if (start + count - 1 > len) count = len + 1 - start;
                        // For an empty text start has become 0 here, and start - 1 would turn into
                        // a huge index on which substr throws, so this return has to come first.
                        if (len == 0 || count <= 0) return C("");
                        return C(t.substr(size_t(start - 1), size_t(count)));
                    },
                    a.readsAmt};
            }
            case 7: {
                Gen a = Char(depth - 1);
                auto fa = a.eval;
                return {"UPPER(" + a.text + ")",
                        [fa](const Row& r) {
                            std::string t = fa(r).text;
                            for (char& c : t)
                                if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
                            return C(t);
                        },
                        a.readsAmt};
            }
            case 8:
                // The stored text is already the expected result, and a blank date gives eight
                // blanks.
                return {"DTOS(DATE)", [](const Row& r) { return C(r.date); }};
            default:
                return Iif(depth, &Generator::Char);
        }
    }

    Gen Logical(int depth)
    {
        int pick = depth <= 0 ? Range(0, 1) : Range(0, 7);
        switch (pick) {
            case 0:
                return {".T.", [](const Row&) { return Lg(true); }};
            case 1:
                return {".F.", [](const Row&) { return Lg(false); }};
            case 2: {
                Gen a = Number(depth - 1), b = Number(depth - 1);
                const char* ops[] = {"<", "=", ">=", "#"};
                int o = Range(0, 3);
                auto fa = a.eval, fb = b.eval;
                return {"(" + a.text + ")" + ops[o] + "(" + b.text + ")",
                        [fa, fb, o](const Row& r) {
                            double x = fa(r).number, y = fb(r).number;
                            return Lg(o == 0 ? x < y : o == 1 ? x == y : o == 2 ? x >= y : x != y);
                        },
                        a.readsAmt || b.readsAmt};
            }
            case 3: {
                Gen a = Char(depth - 1), b = Char(depth - 1);
                const char* ops[] = {"=", "<", "$", "<>"};
                int o = Range(0, 3);
                auto fa = a.eval, fb = b.eval;
                return {"(" + a.text + ")" + ops[o] + "(" + b.text + ")",
                        [fa, fb, o](const Row& r) {
                            std::string x = fa(r).text, y = fb(r).text;
                            int cmp = 0;
                            // Equality comes from the common length alone: for "AB" and "ABC", =
                            // is true while < and <> are false.
                            bool less = TextLess(x, y, &cmp);
                            if (o == 0) return Lg(cmp == 0);
                            if (o == 1) return Lg(less);
                            // The left text is searched for inside the right one; an empty left
                            // text is found in any text.
                            if (o == 2) return Lg(y.find(x) != std::string::npos);
                            return Lg(cmp != 0);
                        },
                        a.readsAmt || b.readsAmt};
            }
            case 4: {
                Gen a = Logical(depth - 1), b = Logical(depth - 1);
                bool andOp = Chance(50);
                auto fa = a.eval, fb = b.eval;
                return {"(" + a.text + (andOp ? ") .AND. (" : ") .OR. (") + b.text + ")",
                        [fa, fb, andOp](const Row& r) {
                            bool x = fa(r).logical, y = fb(r).logical;
                            return Lg(andOp ? x && y : x || y);
                        },
                        a.readsAmt || b.readsAmt};
            }
            case 5: {
                Gen a = Logical(depth - 1);
                auto fa = a.eval;
                return {".NOT. (" + a.text + ")", [fa](const Row& r) { return Lg(!fa(r).logical); },
                        a.readsAmt};
            }
            case 6:
                // With year, month and day in that order, byte order is date order. A blank date
                // starts with a space, which sorts below the digits, so the comparison is false
                // for it.
                return {"DATE > CTOD('19990101')", [](const Row& r) {
                            return Lg(std::memcmp(r.date.data(), "19990101", 8) > 0);
                        }};
            default:
                return Iif(depth, &Generator::Logical);
        }
    }

private:
    static Val N(double v) { return {'N', "", v, false}; }
    static Val C(std::string s) { return {'C', std::move(s), 0, false}; }
    static Val Lg(bool v) { return {'L', "", 0, v}; }

    // The member pointer builds both alternatives with the same generator, so the result has one
    // type whichever branch is taken. readsAmt joins all three parts because the expected decimals
    // do not depend on the condition's outcome.
    Gen Iif(int depth, Gen (Generator::*branch)(int))
    {
        Gen c = Logical(depth - 1), a = (this->*branch)(depth - 1), b = (this->*branch)(depth - 1);
        auto fc = c.eval, fa = a.eval, fb = b.eval;
        return {"IIF(" + c.text + "," + a.text + "," + b.text + ")",
                [fc, fa, fb](const Row& r) { return fc(r).logical ? fa(r) : fb(r); },
                c.readsAmt || a.readsAmt || b.readsAmt};
    }

    std::mt19937 rng_;
};

// Sets all five fields, so no value of the previous row stays in the record.
void Store(MemTable& table, const Row& r)
{
    table.Set("NUM", r.num);
    table.Set("AMT", r.amt);
    table.Set("NAME", r.name);
    table.Set("CLEAR", r.clear);
    table.Set("DATE", r.date);
}

// Each expression is compiled once and then evaluated for all rows, so the compiled form has to
// read the record as it stands at each evaluation. The first mismatch ends the test and prints the
// expression.
TEST(DifferentialTest, GeneratedExpressionsMatchPlainComputation)
{
    MemTable table{{Field("NUM", 'N', 6), Field("AMT", 'N', 9, 2), Field("NAME", 'C', 12),
                    Field("CLEAR", 'C', 1), Field("DATE", 'D', 8)}};
    // The fixed seed repeats the same run on the same build. Rows are drawn before expressions, so
    // changing their number also changes which expressions follow.
    Generator gen(20261227);
    std::vector<Row> rows;
    for (int i = 0; i < 300; ++i) rows.push_back(gen.RandomRow());

    int expressions = 0;
    while (expressions < 300) {
        int kind = gen.Range(0, 2);
        Gen g = kind == 0 ? gen.Number(3) : kind == 1 ? gen.Char(3) : gen.Logical(3);
        // Longer texts are dropped without being counted, so the run still ends with 300 evaluated
        // expressions.
        if (g.text.size() > 254) continue;
        ++expressions;
        exprtest::Compiled compiled(table.get(), g.text.c_str());
        ASSERT_GT(compiled.size(), 0) << g.text;
        for (const Row& row : rows) {
            Store(table, row);
            Val want = g.eval(row);
            char out[3000];
            // Carries the buffer's capacity in and the value's length out, so it has to be set
            // again for each row.
            int16_t length = sizeof out;
            // Neither expected count is -1, so a call that leaves the decimals unwritten fails the
            // check below.
            int16_t decimals = -1;
            uint8_t type = tk::ExprEvaluate(compiled.get(), &length, out, &decimals);
            ASSERT_EQ(type, uint8_t(want.type)) << g.text;
            ASSERT_EQ(decimals, g.readsAmt ? 2 : 0) << g.text;
            if (want.type == 'N') {
                double got = 0;
                // The buffer has only the alignment of char, so the double is copied out instead
                // of being read through a cast pointer.
                std::memcpy(&got, out, sizeof got);
                // Exact equality is required, which holds only while the closures do the same
                // double operations in the same order as the evaluator.
                ASSERT_EQ(got, want.number) << g.text << " NUM '" << row.num << "' AMT '" << row.amt
                                            << "' NAME '" << row.name << "'";
            } else if (want.type == 'L') {
                int16_t got = 0;
                std::memcpy(&got, out, sizeof got);
                ASSERT_EQ(got, want.logical ? 1 : 0) << g.text << " NAME '" << row.name << "'";
            } else {
                ASSERT_EQ(std::string(out, size_t(length)), want.text)
                    << g.text << " NAME '" << row.name << "'";
            }
        }
    }
}

}  // namespace
