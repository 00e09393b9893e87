/*
 * Tests IProfile, the class interface to profiles, against real files in a temporary directory.
 * Values are written through one object and read through another, or through the Prf functions, so
 * they must have reached the file or a store that both share. The last test fixes which exception
 * each failure raises.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "profile/prf.h"
#include "profile/profile.h"
#include "temp_dir.h"
#include "ui/exception.h"

namespace {

using kobel::profile::testing::TempDir;

TEST(IProfile, ProgramProfileRoundTrip)
{
    TempDir dir;
    std::string path = dir.file("KOBEL.INI");
    {
        IProfile profile(path.c_str());
        profile.setDefaultApplicationName("Kobel");
        EXPECT_FALSE(profile.containsKeyName("CHECKBOOK"));
        profile.addOrReplaceElementWithKey("CHECKBOOK", IString("qzpmmpqz"));
        // A null application means the default one, so this replaces the value written just
        // before.
        profile.addOrReplaceElementWithKey("CHECKBOOK", IString("/home/a/HOME.KBK"), nullptr);
    }
    EXPECT_TRUE(std::filesystem::exists(path));
    IProfile profile(path.c_str());
    profile.setDefaultApplicationName("Kobel");
    ASSERT_TRUE(profile.containsKeyName("CHECKBOOK"));
    EXPECT_EQ(profile.elementWithKey("CHECKBOOK"), "/home/a/HOME.KBK");
    // A named application is looked up as given, without falling back to the default.
    EXPECT_FALSE(profile.containsKeyName("CHECKBOOK", "Other"));
}

TEST(IProfile, ElementsKeepEveryByte)
{
    TempDir dir;
    std::string path = dir.file("KOBEL.INI");
    // Five bytes, with a NUL, a high byte and an LF among them.
    const std::string bytes("a\0b\xff\n", 5);
    // Each IProfile here is a temporary that ends with its statement, so the read goes through a
    // newly opened profile.
    IProfile(path.c_str()).addOrReplaceElementWithKey("k", IString(bytes), "App");
    EXPECT_EQ(IProfile(path.c_str()).elementWithKey("k", "App").str(), bytes);
}

TEST(IProfile, SharesTheStoreOfTheProfileFunctions)
{
    TempDir dir;
    std::string path = dir.file("KOBEL.INI");
    IProfile(path.c_str()).addOrReplaceElementWithKey("CHECKBOOK", IString("x.KBK"), "Kobel");
    HINI hini = PrfOpenProfile(NULLHANDLE, path.c_str());
    char buffer[32];
    // The count includes the terminator: 5 characters of "x.KBK" and a NUL.
    EXPECT_EQ(PrfQueryProfileString(hini, "Kobel", "CHECKBOOK", "", buffer, sizeof buffer), 6u);
    PrfCloseProfile(hini);
}

TEST(IProfile, OpeningCreatesAMissingProfile)
{
    TempDir dir;
    std::string path = dir.file("KOBEL.INI");
    IProfile profile(path.c_str());
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(profile.containsKeyName("CHECKBOOK", "Kobel"));
}

TEST(IProfile, FailuresAreExceptions)
{
    TempDir dir;
    EXPECT_THROW(IProfile(dir.file("no/dir/KOBEL.INI").c_str()), IAccessError);
    IProfile profile(dir.file("KOBEL.INI").c_str());
    EXPECT_THROW(profile.elementWithKey("CHECKBOOK", "Kobel"), IInvalidParameter);
    // No default application was set and none is given, so there is nowhere to put the value.
    EXPECT_THROW(profile.addOrReplaceElementWithKey("CHECKBOOK", IString("x")), IInvalidParameter);
}

}  // namespace
