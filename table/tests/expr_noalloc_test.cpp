// Evaluating a key allocates nothing: the work area lives on the stack.  The test
// counts calls of malloc (interposed here), so it runs only in the tree without the
// address sanitizer, which brings its own allocator.
#include <gtest/gtest.h>

#include <cstdlib>

#include "expr_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
#define EXPR_COUNT_MALLOC 0
#else
#define EXPR_COUNT_MALLOC 1
#endif

#if EXPR_COUNT_MALLOC
namespace {
long g_mallocs = 0;
bool g_counting = false;
}  // namespace

extern "C" void* __libc_malloc(size_t size);
extern "C" void* malloc(size_t size)
{
    if (g_counting) ++g_mallocs;
    return __libc_malloc(size);
}
#endif

namespace {

TEST(ExprNoAllocTest, EvaluationAllocatesNothing)
{
#if !EXPR_COUNT_MALLOC
    GTEST_SKIP() << "the sanitizer's allocator is in place";
#else
    exprtest::MemTable table{{exprtest::Field("NUM", 'N', 6), exprtest::Field("NAME", 'C', 40),
                              exprtest::Field("DATE", 'D', 8)}};
    table.Set("NUM", "   101");
    table.Set("NAME", "  12345678901234567890123456789.5e3 Lee");
    table.Set("DATE", "19970315");
    const char* keys[] = {
        "DTOS(DATE)+STR(NUM,6,0)",
        "VAL(NAME)+VAL('123456789012345678901234567890.123456789e-5')",
        "SOUNDEX(SUBSTR(NAME,37,3))+UPPER(NAME)+STR(NUM*1.5,20,4)",
        "IIF(DATE()>DATE .AND. TIME()>'00', NAME-'x', 'y')",
    };
    for (const char* key : keys) {
        exprtest::Compiled compiled(table.get(), key);
        ASSERT_GT(compiled.size(), 0) << key;
        char out[300];
        int16_t decimals = 0;
        int16_t length = sizeof out;
        uint8_t type = tk::ExprEvaluate(compiled.get(), &length, out, &decimals);  // warm-up
        ASSERT_NE(type, 0xFF) << key;
        g_mallocs = 0;
        g_counting = true;
        for (int i = 0; i < 100; ++i) {
            length = sizeof out;
            tk::ExprEvaluate(compiled.get(), &length, out, &decimals);
        }
        g_counting = false;
        EXPECT_EQ(g_mallocs, 0) << key;
    }
#endif
}

}  // namespace
