#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "environment.h"
#include "rnqent.h"

namespace {

// Puts TMP back as it was, whatever the test did to it.
class ChkEnvTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* tmp = std::getenv("TMP")) saved = tmp;
        ::unsetenv("TMP");
    }
    void TearDown() override
    {
        if (saved)
            ::setenv("TMP", saved->c_str(), 1);
        else
            ::unsetenv("TMP");
    }
    static std::string tmp() { return std::getenv("TMP") ? std::getenv("TMP") : "<unset>"; }
    std::optional<std::string> saved;
};

TEST_F(ChkEnvTest, SetsTmpToTheProgramsDirectory)
{
    EXPECT_EQ(ChkEnv("/apps/prog"), 0);
    EXPECT_EQ(tmp(), "/apps");
}

TEST_F(ChkEnvTest, PresentTmpIsLeftAlone)
{
    ::setenv("TMP", "", 1);  // empty counts as set
    EXPECT_NE(ChkEnv("/apps/prog"), 0);
    EXPECT_EQ(tmp(), "");
    ::setenv("TMP", "/var/tmp", 1);
    EXPECT_NE(ChkEnv("/apps/prog"), 0);
    EXPECT_EQ(tmp(), "/var/tmp");
}

TEST_F(ChkEnvTest, DirectoryOfEveryKindOfPath)
{
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    struct Case {
        std::string path;
        std::string directory;
    } cases[] = {
        {"/apps/prog", "/apps"},
        {"/prog", "/"},  // the root directory, not an empty TMP
        {"prog", cwd},   // no directory part: the current directory
        {"", cwd},
        {"./prog", "."},
        {"/a/b//prog", "/a/b"},  // no trailing '/'
        {"/apps.d/prog.bin", "/apps.d"},
        {std::string(5000, 'd') + "/prog", std::string(5000, 'd')},  // longer than any fixed buffer
    };
    for (const auto& c : cases) EXPECT_EQ(rnqent::programDirectory(c.path), c.directory) << c.path;
}

TEST_F(ChkEnvTest, ProgramWithoutDirectoryPart)
{
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(ChkEnv("kobel"), 0);
    EXPECT_EQ(tmp(), cwd);
}

TEST_F(ChkEnvTest, NullPathGivesTheCurrentDirectory)
{
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(ChkEnv(nullptr), 0);
    EXPECT_EQ(tmp(), cwd);
}

// What ChkEnv set is what every later reader in the process sees.
TEST_F(ChkEnvTest, LaterReadersSeeTheValue)
{
    ASSERT_EQ(ChkEnv("/books/kobel"), 0);
    EXPECT_STREQ(std::getenv("TMP"), "/books");
    EXPECT_NE(ChkEnv("/other/kobel"), 0);
    EXPECT_STREQ(std::getenv("TMP"), "/books");
}

}  // namespace
