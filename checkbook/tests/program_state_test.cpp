// Where the program keeps its profile on Linux.
#include "program_state.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "support.h"
#include "temporary_index.h"

namespace {

using cbtest::TempDir;

// Sets environment variables for one scope and puts the old values back.
class Environment {
public:
    void set(const char* name, const char* value)
    {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~Environment()
    {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(ProgramProfile, LivesInTheUsersConfiguration)
{
    TempDir dir;
    struct Case {
        const char* config;  // XDG_CONFIG_HOME, relative to the directory; null: unset
        const char* expected;
    } cases[] = {{"conf", "conf/kobel/KOBEL.INI"},
                 {nullptr, "home/.config/kobel/KOBEL.INI"},
                 {"", "home/.config/kobel/KOBEL.INI"}};
    for (const Case& c : cases) {
        Environment environment;
        environment.set("HOME", dir.File("home").c_str());
        std::string config = c.config && *c.config ? dir.File(c.config) : std::string();
        environment.set("XDG_CONFIG_HOME", c.config ? config.c_str() : nullptr);
        const std::string path = checkbook::defaultProgramProfilePath();
        EXPECT_EQ(path, dir.File(c.expected));
        // The directory is made, so the profile can be written at the first exit.
        EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(path).parent_path()));
    }
}

TEST(ProgramProfile, ARelativeConfigurationHomeIsIgnored)
{
    TempDir dir;
    Environment environment;
    environment.set("HOME", dir.File("home").c_str());
    environment.set("XDG_CONFIG_HOME", "relative/conf");
    EXPECT_EQ(checkbook::defaultProgramProfilePath(), dir.File("home/.config/kobel/KOBEL.INI"));
}

TEST(StartUp, TheProgramPathIsTheExecutablesOwn)
{
    // However the program was started: "kobel" from the PATH, "./kobel", a link.
    const std::string own = std::filesystem::canonical("/proc/self/exe").string();
    for (const char* argv0 : {"kobel", "./kobel", "/elsewhere/kobel"})
        EXPECT_EQ(checkbook::executablePath(argv0), own) << argv0;
}

// A TMP that only start-up supplied never places temporary files in the program's or the
// current directory while $TMPDIR or /tmp can take them; the user's own TMP wins.
TEST(StartUp, TmpSuppliedAtStartUpRanksBelowTmpdirAndTmp)
{
    TempDir dir;
    const std::string programDirectory =
        std::filesystem::canonical("/proc/self/exe").parent_path().string();
    const std::string mine = dir.File("mine");
    const std::string other = dir.File("other");
    std::filesystem::create_directory(mine);
    std::filesystem::create_directory(other);
    const std::string cwd = std::filesystem::current_path().string();
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    struct Case {
        const char* tmp;     // null: unset at start-up
        const char* tmpdir;  // null: unset
        std::string base;
    } cases[] = {
        {nullptr, other.c_str(), other},
        {nullptr, nullptr, "/tmp"},
        {mine.c_str(), other.c_str(), mine},
        {mine.c_str(), nullptr, mine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tmp ? c.tmp : "(unset)");
        Environment environment;
        environment.set("TMP", c.tmp);
        environment.set("TMPDIR", c.tmpdir);
        checkbook::ensureTmp("kobel");
        ASSERT_NE(std::getenv("TMP"), nullptr);
        EXPECT_EQ(std::getenv("TMP"), c.tmp ? std::string(c.tmp) : programDirectory);
        EXPECT_EQ(checkbook::temporaryBase(), c.base);
        startUpTmp.clear();
    }
    ASSERT_EQ(::chdir(cwd.c_str()), 0);
}

}  // namespace
