// Finding a file whatever the case of its name: the cases of the one rule that the
// engine (tk::path::ExistingInAnyCase) and the program (checkbook::findCompanion)
// both follow, run against each of them by its own tests.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace tktest {

struct AnyCaseCase {
    std::vector<const char*> entries;  // what the directory holds
    const char* name;                  // the name looked for
    const char* found;                 // the entry found; null for none
    bool ambiguous;                    // several matched, none exactly
};

// A name is found exactly, or else as the one entry of that name in any (ASCII) case.
inline const std::vector<AnyCaseCase>& AnyCaseCases()
{
    static const std::vector<AnyCaseCase> cases = {
        {{"HOME.DBF"}, "HOME.DBF", "HOME.DBF", false},
        {{"home.dbf"}, "HOME.DBF", "home.dbf", false},
        {{"Home.Dbf", "other.dbf"}, "hOME.dbF", "Home.Dbf", false},
        {{"home.dbf", "HOME.DBF"}, "HOME.DBF", "HOME.DBF", false},
        {{"home.dbf", "HOME.DBF"}, "home.dbf", "home.dbf", false},
        {{"home.dbf", "HOME.DBF"}, "Home.Dbf", nullptr, true},
        {{"home.dbf", "Home.dbf", "HOME.dbf"}, "HOME.DBF", nullptr, true},
        {{"other.dbf"}, "HOME.DBF", nullptr, false},
        {{"HOME.DBF.BAK", "HOM.DBF"}, "HOME.DBF", nullptr, false},
        {{}, "HOME.DBF", nullptr, false},
        // Only ASCII letters have a case here: the bytes of other letters must match.
        {{"h\xC3\x96me1.ndx"}, "H\xC3\x96ME1.NDX", "h\xC3\x96me1.ndx", false},
        {{"h\xC3\xB6me1.ndx"}, "H\xC3\x96ME1.NDX", nullptr, false},
    };
    return cases;
}

// Runs every case in a directory of its own.  `find(directory, name, &ambiguous)`, with
// the directory ending in '/', gives the path found or nothing.
template <class Find>
void ExpectTheAnyCaseRule(Find&& find)
{
    for (const AnyCaseCase& c : AnyCaseCases()) {
        TempDir dir;
        for (const char* entry : c.entries) std::ofstream(dir / entry) << "x";
        const std::string directory = dir.path() + "/";
        bool ambiguous = !c.ambiguous;
        const std::optional<std::string> found = find(directory, c.name, &ambiguous);
        SCOPED_TRACE(std::string("looking for ") + c.name);
        EXPECT_EQ(found, c.found ? std::optional<std::string>(directory + c.found) : std::nullopt);
        EXPECT_EQ(ambiguous, c.ambiguous);
    }
}

}  // namespace tktest
