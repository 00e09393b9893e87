/*
 * Tests the Prf functions, a handle-based C interface to profile files, on a new temporary file
 * for each test. Most tests write through one handle, close it and read through another, so that
 * values have to pass through the file. The expected numbers fix the return conventions: string
 * queries count the terminating NUL, data queries take the buffer's capacity in the size argument
 * and give back the stored length, and a null value or key deletes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "profile/prf.h"
#include "temp_dir.h"

namespace {

using kobel::profile::testing::readFile;
using kobel::profile::testing::TempDir;
using kobel::profile::testing::writeFile;

// Low byte first, so the comparison with it also fixes the byte order in which a double is stored.
constexpr unsigned char kVersionOne[8] = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F};  // the double 1.0

class PrfFunctions : public ::testing::Test {
protected:
    // Each access opens, reads or writes, and closes, as the checkbook does.
    HINI open() { return PrfOpenProfile(NULLHANDLE, path.c_str()); }
    // Must stay above path: members are initialised in declaration order, and path is built from
    // dir.
    TempDir dir;
    std::string path = dir.file("HOME.KBK");
};

TEST_F(PrfFunctions, OpenOfAMissingFileLeavesAnEmptyProfile)
{
    HINI hini = open();
    ASSERT_NE(hini, nullptr);
    double version = 0.0;
    ULONG size = sizeof version;
    EXPECT_EQ(PrfQueryProfileData(hini, "Kobel", "version", &version, &size), FALSE);
    // A failed query leaves the caller's variable as it was.
    EXPECT_EQ(version, 0.0);
    EXPECT_EQ(PrfCloseProfile(hini), TRUE);
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(PrfFunctions, DescriptorRoundTrip)
{
    HINI hini = open();
    ASSERT_NE(hini, nullptr);
    double one = 1.0;
    short sort = 2;
    EXPECT_EQ(PrfWriteProfileString(hini, "Kobel", "database", "HOME.DBF"), TRUE);
    EXPECT_EQ(PrfWriteProfileData(hini, "Kobel", "version", &one, sizeof one), TRUE);
    EXPECT_EQ(PrfWriteProfileData(hini, "Kobel", "sort", &sort, sizeof sort), TRUE);
    PrfCloseProfile(hini);

    hini = open();
    // The old text shows that the query really fills the buffer.
    char database[260] = "junk";
    // 8 characters and the NUL make 9.
    EXPECT_EQ(PrfQueryProfileString(hini, "Kobel", "database", "", database, sizeof database), 9u);
    EXPECT_STREQ(database, "HOME.DBF");
    unsigned char version[8] = {};
    ULONG size = sizeof version;
    EXPECT_EQ(PrfQueryProfileData(hini, "Kobel", "version", version, &size), TRUE);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(std::memcmp(version, kVersionOne, 8), 0);
    short readSort = -1;
    // size is both input and output, so it is set to the new buffer's capacity before each query.
    size = sizeof readSort;
    EXPECT_EQ(PrfQueryProfileData(hini, "Kobel", "sort", &readSort, &size), TRUE);
    EXPECT_EQ(readSort, 2);
    PrfCloseProfile(hini);
}

TEST_F(PrfFunctions, DataComesBackByteForByte)
{
    std::string bytes;
    // Counting down puts the NUL last, where code that treats the data as a string would lose it.
    for (int b = 255; b >= 0; --b) bytes += static_cast<char>(b);
    HINI hini = open();
    ASSERT_EQ(
        PrfWriteProfileData(hini, "Kobel", "all", bytes.data(), static_cast<ULONG>(bytes.size())),
        TRUE);
    PrfCloseProfile(hini);

    hini = open();
    std::string back(300, '?');
    ULONG size = static_cast<ULONG>(back.size());
    ASSERT_EQ(PrfQueryProfileData(hini, "Kobel", "all", back.data(), &size), TRUE);
    // size went in as 300 and came back as the stored length, 256, so the '?' filling is cut off
    // before comparing.
    back.resize(size);
    EXPECT_EQ(back, bytes);
    PrfCloseProfile(hini);
}

TEST_F(PrfFunctions, StringsKeepNonUtf8Bytes)
{
    // Latin-1 letters and two control bytes: none may be converted or dropped on the way through
    // the file.
    const char* latin1 = "Caf\xe9 M\xfcller \x01\x7f";
    HINI hini = open();
    ASSERT_EQ(PrfWriteProfileString(hini, "Kobel", "payee", latin1), TRUE);
    PrfCloseProfile(hini);
    hini = open();
    char buffer[64];
    EXPECT_EQ(PrfQueryProfileString(hini, "Kobel", "payee", "", buffer, sizeof buffer),
              std::strlen(latin1) + 1);
    EXPECT_STREQ(buffer, latin1);
    PrfCloseProfile(hini);
}

TEST_F(PrfFunctions, MissingKeysGiveTheCallersDefault)
{
    HINI hini = open();
    PrfWriteProfileString(hini, "Kobel", "database", "HOME.DBF");
    char buffer[260];
    // The default is copied and counted like a stored value: 4 characters and the NUL.
    EXPECT_EQ(PrfQueryProfileString(hini, "Kobel", "payee", "dflt", buffer, sizeof buffer), 5u);
    EXPECT_STREQ(buffer, "dflt");
    // A null default acts as an empty string, so just the NUL is counted.
    EXPECT_EQ(PrfQueryProfileString(hini, "Other", "database", nullptr, buffer, sizeof buffer), 1u);
    EXPECT_STREQ(buffer, "");
    short check = 0;  // the preset default stays in the buffer
    ULONG size = sizeof check;
    EXPECT_EQ(PrfQueryProfileData(hini, "Kobel", "check", &check, &size), FALSE);
    EXPECT_EQ(check, 0);
    // A missing key sets the size to 0, which tells it apart from a value too large for the
    // buffer, where the size is the length needed.
    EXPECT_EQ(size, 0u);
    PrfCloseProfile(hini);
}

TEST_F(PrfFunctions, NullHandleReadsDefaultsAndWritesNothing)
{
    char buffer[16] = "junk";
    // A null handle behaves like a profile without keys: the default is copied, and 1 counts its
    // NUL.
    EXPECT_EQ(PrfQueryProfileString(nullptr, "Kobel", "database", "", buffer, sizeof buffer), 1u);
    EXPECT_STREQ(buffer, "");
    short sort = -1;
    ULONG size = sizeof sort;
    EXPECT_EQ(PrfQueryProfileData(nullptr, "Kobel", "sort", &sort, &size), FALSE);
    EXPECT_EQ(sort, -1);
    EXPECT_EQ(PrfWriteProfileData(nullptr, "Kobel", "sort", &sort, sizeof sort), FALSE);
    EXPECT_EQ(PrfCloseProfile(nullptr), FALSE);
    EXPECT_EQ(PrfOpenProfile(NULLHANDLE, dir.file("no/such/dir/A.KBK").c_str()), nullptr);
}

TEST_F(PrfFunctions, ValuesThatDoNotFitAreNotCut)
{
    HINI hini = open();
    PrfWriteProfileString(hini, "Kobel", "database", "LONGNAME.DBF");
    char small[8] = "preset";
    // "LONGNAME.DBF" needs 13 bytes and the buffer has 8. The result is 0 and an empty string,
    // while an empty value that fits would give 1.
    EXPECT_EQ(PrfQueryProfileString(hini, "Kobel", "database", "", small, sizeof small), 0u);
    EXPECT_STREQ(small, "");
    double version = 0.0;
    unsigned char twoBytes[2] = {0xAA, 0xBB};
    PrfWriteProfileData(hini, "Kobel", "version", &version, sizeof version);
    ULONG size = sizeof twoBytes;
    EXPECT_EQ(PrfQueryProfileData(hini, "Kobel", "version", twoBytes, &size), FALSE);
    EXPECT_EQ(size, 8u);  // what a retry needs
    // The buffer is left untouched, not filled with the first two of the eight bytes.
    EXPECT_EQ(twoBytes[0], 0xAA);
    PrfCloseProfile(hini);
}

TEST_F(PrfFunctions, NullValueDeletesKeyOrApplication)
{
    HINI hini = open();
    PrfWriteProfileString(hini, "Kobel", "a", "1");
    PrfWriteProfileString(hini, "Kobel", "b", "2");
    PrfWriteProfileString(hini, "Other", "c", "3");
    EXPECT_EQ(PrfWriteProfileString(hini, "Kobel", "a", nullptr), TRUE);
    // A null key removes the whole application, where a null value with a key, as above, removes
    // that key alone.
    EXPECT_EQ(PrfWriteProfileData(hini, "Other", nullptr, nullptr, 0), TRUE);
    PrfCloseProfile(hini);
    hini = open();
    char buffer[8];
    EXPECT_EQ(PrfQueryProfileString(hini, "Kobel", "a", "gone", buffer, sizeof buffer), 5u);
    // The neighbouring key survives: "2" and its NUL make 2, where the default "gone" would make
    // 5.
    EXPECT_EQ(PrfQueryProfileString(hini, "Kobel", "b", "gone", buffer, sizeof buffer), 2u);
    EXPECT_EQ(PrfQueryProfileString(hini, "Other", "c", "gone", buffer, sizeof buffer), 5u);
    PrfCloseProfile(hini);
}

TEST_F(PrfFunctions, CorruptFileReadsEmptyAndIsNotOverwritten)
{
    // The length 40 drops the last 3 of 43 characters, so the text ends inside the second escape,
    // with no LF and no end line.
    const std::string corrupt("#Kobel/2 profile 1\n[Kobel]\nversion=\\x00\\x00", 40);
    writeFile(path, corrupt);
    HINI hini = open();
    ASSERT_NE(hini, nullptr);
    char buffer[260];
    EXPECT_EQ(PrfQueryProfileString(hini, "Kobel", "database", "", buffer, sizeof buffer), 1u);
    double version = 0.0;
    ULONG size = sizeof version;
    EXPECT_EQ(PrfQueryProfileData(hini, "Kobel", "version", &version, &size), FALSE);
    PrfCloseProfile(hini);
    // Opening, failed queries and closing must not write, so the damaged bytes are still there for
    // someone to recover.
    EXPECT_EQ(readFile(path), corrupt);

    hini = open();  // a write is a request to replace it
    EXPECT_EQ(PrfWriteProfileString(hini, "Kobel", "database", "NEW.DBF"), TRUE);
    PrfCloseProfile(hini);
    hini = open();
    // 7 characters of "NEW.DBF" and the NUL.
    EXPECT_EQ(PrfQueryProfileString(hini, "Kobel", "database", "", buffer, sizeof buffer), 8u);
    PrfCloseProfile(hini);
}

}  // namespace
