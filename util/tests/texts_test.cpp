/*
 * Checks the text functions of the library byte by byte: the version number, the product text and
 * the support text. The tests that look for overruns hand the function a GuardedBuffer, compare
 * the text it wrote, then ask whether the bytes behind the text area are unchanged. Expected texts
 * are spelled out in full or as a prefix, except in the last test, which builds them from the
 * shared maker lines.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

#include "maker_contact.h"
#include "rnqent.h"

namespace {

constexpr char kGuard = '#';

// A buffer of exactly the caller's 255 bytes, followed by guard bytes that must survive.
struct GuardedBuffer {
    // Filling the text area too means it starts without a terminator, so a string comparison holds
    // only if the function wrote its own.
    GuardedBuffer() { std::memset(bytes, kGuard, sizeof bytes); }
    bool guardIntact() const
    {
        // Starts at the first byte past the caller's area; the text area itself may hold anything.
        for (std::size_t i = RNQ_TEXT_BUFFER_SIZE; i < sizeof bytes; ++i)
            if (bytes[i] != kGuard) return false;
        return true;
    }
    char bytes[RNQ_TEXT_BUFFER_SIZE + 64];
};

TEST(Texts, LibraryVersionIsTwo)
{
    EXPECT_EQ(dllVer(), 2.0f);
}

TEST(Texts, ProductInformation)
{
    GuardedBuffer buffer;
    EXPECT_EQ(prodInfo("Kobel/2", 1.0f, "2003", "12/01/2003", buffer.bytes), buffer.bytes);
    EXPECT_STREQ(buffer.bytes,
                 "Kobel/2 version: 1.00\n"
                 "DLL version: 2.00\n"
                 "Release Date: 12/01/2003\n"
                 "Copyright 2003\n"
                 "RNQ Enterprises\n"
                 "https://www.kobel2.example/");
    EXPECT_TRUE(buffer.guardIntact());
}

TEST(Texts, VersionsWithTwoDecimalsInAFieldOfFour)
{
    struct Case {
        float version;
        const char* firstLine;
    } cases[] = {{1.5f, "X version: 1.50"},
                 {0.0f, "X version: 0.00"},
                 {12.345f, "X version: 12.35"},
                 {-1.0f, "X version: -1.00"}};
    for (const auto& c : cases) {
        GuardedBuffer buffer;
        prodInfo("X", c.version, "2003", "d", buffer.bytes);
        // The extra character takes in the newline, so a third decimal such as 1.500 would fail.
        EXPECT_EQ(std::string(buffer.bytes).substr(0, std::strlen(c.firstLine) + 1),
                  std::string(c.firstLine) + "\n");
    }
}

TEST(Texts, VersionsIgnoreTheHostLocale)
{
    // German formatting would give 1,50; setlocale returns null where that locale is not
    // installed.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE.UTF-8 locale";
    GuardedBuffer buffer;
    prodInfo("X", 1.5f, "2003", "d", buffer.bytes);
    // The locale is process-wide, so it goes back to "C" before the check and cannot leak into
    // later tests.
    std::setlocale(LC_ALL, "C");
    // 16 characters for the first line with its newline, plus 17 for the second, make 33.
    EXPECT_EQ(std::string(buffer.bytes).substr(0, 33), "X version: 1.50\nDLL version: 2.00");
}

TEST(Texts, LongProductInformationIsCutToTheBuffer)
{
    GuardedBuffer buffer;
    // The name alone overfills the buffer, so the cut falls inside it and none of the later lines
    // appear.
    std::string longName(400, 'N');
    prodInfo(longName.c_str(), 1.0f, "2003", "12/01/2003", buffer.bytes);
    EXPECT_EQ(std::strlen(buffer.bytes), RNQ_TEXT_BUFFER_SIZE - 1u);
    EXPECT_EQ(std::string(buffer.bytes), longName.substr(0, RNQ_TEXT_BUFFER_SIZE - 1));
    EXPECT_TRUE(buffer.guardIntact());
}

TEST(Texts, NullTextsReadAsEmpty)
{
    GuardedBuffer buffer;
    prodInfo(nullptr, 1.0f, nullptr, nullptr, buffer.bytes);
    EXPECT_EQ(std::string(buffer.bytes).substr(0, 15), " version: 1.00\n");
    EXPECT_EQ(prodInfo("X", 1.0f, "2003", "d", nullptr), nullptr);
    EXPECT_EQ(techSupport(nullptr), nullptr);
}

TEST(Texts, TechnicalSupport)
{
    GuardedBuffer buffer;
    EXPECT_EQ(techSupport(buffer.bytes), buffer.bytes);
    EXPECT_STREQ(buffer.bytes,
                 "RNQ Enterprises\n"
                 "Kobel/2 project, 1 Ledger Lane\n"
                 "Balance City, ST 00000\n"
                 "\n"
                 "support@kobel2.example");
    EXPECT_EQ(std::strchr(buffer.bytes, '\r'), nullptr);
    EXPECT_TRUE(buffer.guardIntact());
}

// The information windows show the lines of the shared private header; they are the
// lines both texts are made of.
TEST(Texts, MakerLinesAreTheLinesOfBothTexts)
{
    GuardedBuffer support, product;
    EXPECT_EQ(std::string(techSupport(support.bytes)),
              std::string(rnqent::kMakerName) + "\n" + rnqent::kMakerStreet + "\n" +
                  rnqent::kMakerTown + "\n\n" + rnqent::kMakerSupportMail);
    std::string productText = prodInfo("X", 1.0f, "2003", "d", product.bytes);
    std::string tail = std::string("\n") + rnqent::kMakerName + "\n" + rnqent::kMakerWeb;
    // A shorter text would make the unsigned subtraction below wrap and substr throw, so the test
    // stops here instead.
    ASSERT_GE(productText.size(), tail.size());
    EXPECT_EQ(productText.substr(productText.size() - tail.size()), tail);
}

}  // namespace
