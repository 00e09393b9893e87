// Where the program keeps its profile on Linux.
#include "program_state.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support.h"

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

}  // namespace
