// The program, librnqdlg.so and librnqent.so share one window layer: the one
// libkobelui.so of the process. A window the dialogs library makes is the program's
// window too, and the utility library finds it by its handle.
#include <gtest/gtest.h>

#include <string>

#include "class_exports.h"
#include "rnqdlg.h"
#include "rnqent.h"
#include "ui/ui.h"

namespace {

using kobel::ui::test::commandOutput;

class OneLayer : public ::testing::TestWithParam<const char*> {};

// Neither library carries a copy of the layer's code; each loads the shared one.
TEST_P(OneLayer, TheLibraryLoadsTheLayerAndHoldsNoCopy)
{
    const std::string library = GetParam();
    EXPECT_NE(commandOutput("readelf -d '" + library + "'").find("[libkobelui.so.1]"),
              std::string::npos);
    std::string defined = commandOutput("nm --defined-only --demangle '" + library + "'");
    ASSERT_FALSE(defined.empty());
    EXPECT_EQ(defined.find("IWindow::desktopWindow()"), std::string::npos);
    EXPECT_EQ(defined.find("IModalSeam::setDriver"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Libraries, OneLayer, ::testing::Values(RNQDLG_SO, RNQENT_SO),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.index == 0 ? "Rnqdlg" : "Rnqent");
                         });

TEST(OneLayerState, AWindowOfTheDialogsIsSeenByTheProgramAndTheUtilityLibrary)
{
    IFrameWindow owner(4096, nullptr, nullptr, IRectangle(120, 80, 760, 560),
                       IFrameWindow::defaultStyle(), "Owner");
    DlgProdInfo window(&owner, "X", 1.5, "2003", "12/01/2003");
    EXPECT_EQ(IWindow::windowWithHandle(window.handle()), &window);
    EXPECT_NE(dynamic_cast<IStaticText*>(IWindow::windowWithId(2, &window)), nullptr);
    EXPECT_EQ(window.owner(), &owner);
    // The utility library looks the window and its owner up by handle and centres it.
    EXPECT_EQ(PositionDlg(window.handle().asUnsigned()), 1u);
    EXPECT_EQ(window.rect(), IRectangle(290, 195, 590, 445));
}

class PressOk : public IModalDriver {
public:
    void runModal(IFrameWindow& window) override
    {
        ++runs;
        if (auto* ok = dynamic_cast<IPushButton*>(IWindow::windowWithId(1, &window))) ok->click();
    }
    int runs = 0;
};

TEST(OneLayerState, TheProgramsModalDriverAnswersTheDialogsWindows)
{
    PressOk driver;
    IModalDriverScope scope(driver);
    DlgTechSupport window(nullptr);
    window.showModally();
    EXPECT_EQ(driver.runs, 1);
    EXPECT_TRUE(window.isClosed());
}

}  // namespace
