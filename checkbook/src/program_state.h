#pragma once
// The program-wide state, used on the main thread only.

#include <string>

#include "pm/os2def.h"
#include "ui/window.h"

// The descriptor path that stands for no checkbook, everywhere in the program.
inline constexpr const char* NO_CHECKBOOK = "qzpmmpqz";

// The descriptor path of the open checkbook, or NO_CHECKBOOK.
extern std::string currentCheckbook;
// The program profile's path.
extern std::string programProfilePath;
// The main frame, once it is built.
extern IWindowHandle mainFrameHandle;
// The main frame's anchor block; null while the main window is being built.
extern HAB anchorBlock;
// The TMP that start-up supplied because the environment had none; empty when TMP is
// the user's own.
extern std::string startUpTmp;

namespace checkbook {

// $XDG_CONFIG_HOME/kobel/KOBEL.INI, or ~/.config/kobel/KOBEL.INI when it is not set (an
// unset HOME falls back to the user database). The directory is made when it is
// missing; a failure to make it shows later as a profile that cannot be opened.
std::string defaultProgramProfilePath();

// The running program's own file, as the kernel names it, however the program was
// started (by a relative path, from the PATH, through a link); `fallback` when it cannot
// be read.
std::string executablePath(const char* fallback);

// Makes sure TMP is set for the whole process (ChkEnv with the program's real path) and
// notes in startUpTmp a value that only start-up supplied.
void ensureTmp(const char* argv0);

}  // namespace checkbook
