// The main window under test: a private directory and program profile, a scripted
// user, and readers of the register and the menu.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "checkbook_window.h"
#include "profile/profile.h"
#include "resources.h"
#include "support.h"

namespace cbtest {

// SetUp points process-wide state (the profile path, the current checkbook, the modal driver, the
// working directory) at this test's own objects, and TearDown puts the driver and the directory
// back. A test prepares files and profile first, then calls start().
class Window : public ::testing::Test {
protected:
    void SetUp() override
    {
        checkbook::registerResources();
        programProfilePath = dir.File("config/KOBEL.INI");
        std::filesystem::create_directory(dir.File("config"));
        currentCheckbook = NO_CHECKBOOK;
        anchorBlock = NULLHANDLE;
        IModalSeam::clearMessageBoxes();
        previous_ = IModalSeam::setDriver(&user);
        // The old directory must be known before chdir replaces it. getcwd returns the buffer it
        // was given, or null on failure, which ends SetUp here.
        ASSERT_EQ(::getcwd(cwd_, sizeof cwd_), cwd_);
        ASSERT_EQ(::chdir(dir.path().c_str()), 0);  // nothing may land in the current directory
    }
    void TearDown() override
    {
        // The window goes first, while the scripted user is still the driver and the private
        // directory is still current, because closing it writes the profile.
        window.reset();
        IModalSeam::setDriver(previous_);
        EXPECT_EQ(::chdir(cwd_), 0);
    }

    CheckbookWindow& start()
    {
        // The new window is built before the assignment releases an old one, so a test that starts
        // twice must reset `window` in between.
        window = std::make_unique<CheckbookWindow>(checkbook::kMainWindowId);
        return *window;
    }
    void rememberInProfile(const std::string& path)
    {
        IProfile profile(programProfilePath.c_str());
        profile.setDefaultApplicationName("Kobel");
        profile.addOrReplaceElementWithKey("CHECKBOOK", path);
    }
    std::optional<std::string> remembered()
    {
        IProfile profile(programProfilePath.c_str());
        profile.setDefaultApplicationName("Kobel");
        if (!profile.containsKeyName("CHECKBOOK")) return std::nullopt;
        return profile.elementWithKey("CHECKBOOK").str();
    }
    bool itemEnabled(unsigned long id)
    {
        IMenuBar menu(window.get());
        // The wrapper lives only for this call. With auto-destroy off, its end does not take the
        // window's menu along.
        menu.setAutoDestroyWindow(false);
        return menu.isItemEnabled(id);
    }
    std::vector<unsigned long> disabledItems()
    {
        std::vector<unsigned long> ids;
        for (unsigned long id :
             {100, 101, 102, 103, 200, 201, 202, 203, 204, 205, 700, 106, 300, 301, 302,
              303, 400, 401, 404, 403, 402, 405, 406, 407, 500, 501, 600, 601, 602})
            if (!itemEnabled(id)) ids.push_back(id);
        return sorted(ids);
    }
    std::vector<std::string> column(unsigned long index)
    {
        std::vector<std::string> texts;
        ICnrCtl& container = window->registerContainer();
        for (unsigned long r = 0; r < container.objectCount(); ++r)
            texts.push_back(container.cellText(r, index).str());
        return texts;
    }
    // Sends the command as the menu does; the handled flag.
    bool command(unsigned long id) { return window->sendCommand(id, CMDSRC_MENU); }
    // Both answers are queued before the command is sent, because the dialogs run inside it: first
    // the file dialog, then the balance dialog with entry field 511.
    void newCheckbook(const std::string& chosen, const std::string& balance)
    {
        user.files.push_back(chosen);
        user.windows.push_back(typeAndPress(511, balance));
        command(checkbook::cmdNew);
    }
    static std::vector<unsigned long> sorted(std::vector<unsigned long> ids)
    {
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // Members are destroyed in reverse order, so the window, declared after the directory and the
    // user, never outlives them.
    TempDir dir;
    ScriptedUser user;
    std::unique_ptr<CheckbookWindow> window;

private:
    IModalDriver* previous_ = nullptr;
    char cwd_[4096] = {};
};

}  // namespace cbtest
