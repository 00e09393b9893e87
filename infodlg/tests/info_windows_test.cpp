// The product-information and technical-support windows: their lines, titles,
// placement, OK handling and clean release.
#include <gtest/gtest.h>

#include <QPointer>
#include <QWidget>
#include <clocale>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "rnqdlg.h"
#include "rnqent.h"
#include "ui/ui.h"

namespace {

IFrameWindow::Style ownerStyle()
{
    return IFrameWindow::defaultStyle();
}

// An owner of a given size standing away from the desktop's origin, so that a
// placement that used its position would show.
std::unique_ptr<IFrameWindow> ownerOfSize(long width, long height)
{
    // The id lies clear of the ids 1 to 7 that the windows under test use.
    return std::make_unique<IFrameWindow>(4096, nullptr, nullptr,
                                          IRectangle(120, 80, 120 + width, 80 + height),
                                          ownerStyle(), "Owner");
}

// Finds a control of the frame by id. A missing control and one of another type both make the cast
// give null, and the marker text returned then shows the id in the failed comparison.
std::string textOf(IWindow& frame, unsigned long id)
{
    auto* text = dynamic_cast<IStaticText*>(IWindow::windowWithId(id, &frame));
    return text ? text->text().str() : std::string("<no static text ") + std::to_string(id) + ">";
}

// Splits the utility library's support text into lines, so that the window is compared with its
// source and not with literals repeated here.
std::vector<std::string> supportLines()
{
    char buffer[RNQ_TEXT_BUFFER_SIZE];
    std::vector<std::string> lines;
    std::string text = techSupport(buffer), line;
    // The added newline flushes the last line: "a\nb" gives "a" and "b", where the bare text would
    // lose "b".
    for (char c : text + "\n") {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    return lines;
}

// Takes what follows the last newline of the product text. Without any newline, npos + 1 wraps to
// 0 and the whole text comes back.
std::string webLine()
{
    char buffer[RNQ_TEXT_BUFFER_SIZE];
    std::string text = prodInfo("X", 1.0f, "2003", "12/01/2003", buffer);
    return text.substr(text.rfind('\n') + 1);
}

TEST(ProductInformation, ShowsTheLinesAndTitle)
{
    auto owner = ownerOfSize(640, 480);
    DlgProdInfo window(owner.get(), "X", 1.5, "2003", "12/01/2003");
    EXPECT_EQ(window.titleText(), IString("X - Product Information"));
    EXPECT_EQ(textOf(window, 2), "X version: 1.50");
    EXPECT_EQ(textOf(window, 3), "Build Date: 12/01/2003");
    EXPECT_EQ(textOf(window, 4), "DLL version: 2.00");
    EXPECT_EQ(textOf(window, 5), "Copyright 2003");
    EXPECT_EQ(textOf(window, 6), "RNQ Enterprises");
    EXPECT_EQ(textOf(window, 7), webLine());
    // Two empty texts would have passed the comparison above.
    EXPECT_FALSE(webLine().empty());
    // Every line is centred both ways (alignment 5).
    for (unsigned long id = 2; id <= 7; ++id) {
        auto* text = dynamic_cast<IStaticText*>(IWindow::windowWithId(id, &window));
        // Ends the test here, before a null pointer is used on the next line.
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(static_cast<int>(text->alignment()), 5);
    }
    EXPECT_FALSE(window.isVisible());
}

TEST(ProductInformation, ControlsStandAtTheirRectangles)
{
    DlgProdInfo window(ownerOfSize(640, 480).get(), "X", 1.5, "2003", "12/01/2003");
    const std::pair<unsigned long, IRectangle> expected[] = {
        {2, IRectangle(10, 180, 290, 200)}, {3, IRectangle(10, 155, 290, 175)},
        {4, IRectangle(10, 130, 290, 150)}, {5, IRectangle(10, 105, 290, 125)},
        {6, IRectangle(10, 80, 290, 100)},  {7, IRectangle(10, 55, 290, 75)},
        {1, IRectangle(125, 10, 175, 40)},
    };
    for (const auto& [id, rect] : expected) {
        IWindow* control = IWindow::windowWithId(id, &window);
        ASSERT_NE(control, nullptr) << id;
        EXPECT_EQ(control->rect(), rect) << id;
    }
    // The button has the same id as the frame itself, so the cast also confirms that the lookup
    // gave the button.
    auto* ok = dynamic_cast<IPushButton*>(IWindow::windowWithId(1, &window));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), IString("~OK"));
    EXPECT_TRUE(ok->isDefault());
}

TEST(ProductInformation, VersionsAreFormattedInTheCLocaleWithTwoDecimals)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, because a later setlocale call may overwrite the string that `previous`
    // points to.
    std::string saved = previous ? previous : "C";
    // German uses a decimal comma, so formatting that followed the process's locale would give
    // "1,00". If the locale is not installed, the call returns null and changes nothing.
    bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    DlgProdInfo small(nullptr, "Tool", 1.0, "", "");
    DlgProdInfo large(nullptr, "Tool", 12.345, "", "");
    // The texts were made during construction, so the former locale can return before they are
    // compared.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(textOf(small, 2), "Tool version: 1.00");
    // The double nearest to 12.345 lies slightly above it, so two decimals round up to 12.35.
    EXPECT_EQ(textOf(large, 2), "Tool version: 12.35");
    EXPECT_EQ(textOf(small, 4), "DLL version: 2.00");
    if (!comma) GTEST_LOG_(INFO) << "no German locale here; the C locale was checked only";
}

// Every version reads as "%4.2lf" gives it, however many digits: the digits are kept,
// only the line's end is cut.
TEST(ProductInformation, VersionsOfAnySizeReadAsPrintfGivesThem)
{
    for (double version : {1.5, -0.004, 1e20, 1e100, -1.7976931348623157e308}) {
        // The longest case is the lowest double: a sign, 309 digits and ".00" make 313 characters,
        // and "X version: " adds 11. The 324 fit here, and the comparison then cuts them to 254.
        char expected[400];
        std::snprintf(expected, sizeof expected, "X version: %4.2lf", version);
        DlgProdInfo window(nullptr, "X", version, "2003", "12/01/2003");
        EXPECT_EQ(textOf(window, 2), std::string(expected).substr(0, 254)) << version;
    }
}

TEST(ProductInformation, ALongNameIsCutTo254Characters)
{
    std::string name(300, 'N');
    DlgProdInfo window(nullptr, IString(name), 1.5, "2003", "12/01/2003");
    std::string line = textOf(window, 2);
    EXPECT_EQ(line.size(), 254u);
    // The name alone fills the line, so neither the label nor the version is left. The title
    // checked next is not cut.
    EXPECT_EQ(line, std::string(254, 'N'));
    EXPECT_EQ(window.titleText(), IString(name + " - Product Information"));
}

// The two windows, made the same way for the tables below.
struct InfoWindow {
    const char* name;
    long width, height;
    // A plain function pointer, to which the captureless lambdas below convert. The window comes
    // back as its base class, whose virtual destructor lets the unique_ptr delete it properly.
    std::unique_ptr<IFrameWindow> (*make)(IWindow* owner);
};

// This object and the next live at namespace scope because the test parameters keep their
// addresses for the whole run.
const InfoWindow productWindow{
    "Product", 300, 250, [](IWindow* owner) -> std::unique_ptr<IFrameWindow> {
        return std::make_unique<DlgProdInfo>(owner, "X", 1.5, "2003", "12/01/2003");
    }};
const InfoWindow supportWindow{"Support", 330, 250,
                               [](IWindow* owner) -> std::unique_ptr<IFrameWindow> {
                                   return std::make_unique<DlgTechSupport>(owner);
                               }};

// Test listings show a window by its name.
void PrintTo(const InfoWindow* window, std::ostream* out)
{
    *out << window->name;
}

// Placement: centred on a window of the owner's size at the desktop's origin.
struct PlacementCase {
    // Also becomes the suffix of the generated test's name, so it must be unique in the suite and
    // hold no spaces.
    const char* name;
    const InfoWindow* window;
    long ownerWidth, ownerHeight;
    // The expected origin: owner size minus window size, halved and truncated toward zero on each
    // axis.
    long x, y;
};

// GoogleTest finds this overload by the argument's namespace; without it, a failure would list the
// struct's raw bytes.
void PrintTo(const PlacementCase& c, std::ostream* out)
{
    *out << c.name;
}

class Placement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, CentresOnOwner)
{
    const PlacementCase c = GetParam();
    auto owner = ownerOfSize(c.ownerWidth, c.ownerHeight);
    std::unique_ptr<IFrameWindow> window = c.window->make(owner.get());
    // Comparing the whole rectangle checks the final size as well as the origin, since the frame
    // was constructed empty.
    EXPECT_EQ(window->rect(), IRectangle(c.x, c.y, c.x + c.window->width, c.y + c.window->height));
}

// The wide owner gives (800 - 300) / 2 = 250 and (600 - 250) / 2 = 175. The owners one unit off
// pin the rounding: 1 / 2 and -1 / 2 both give 0, where rounding down would give -1 for the
// smaller one.
INSTANTIATE_TEST_SUITE_P(
    InfoWindows, Placement,
    ::testing::Values(PlacementCase{"ProductNarrowOwner", &productWindow, 200, 250, -50, 0},
                      PlacementCase{"ProductOwnerOneWider", &productWindow, 301, 250, 0, 0},
                      PlacementCase{"ProductWideOwner", &productWindow, 800, 600, 250, 175},
                      PlacementCase{"ProductOwnerOneSmaller", &productWindow, 299, 249, 0, 0},
                      PlacementCase{"ProductSmallOwner", &productWindow, 100, 100, -100, -75},
                      PlacementCase{"SupportNarrowOwner", &supportWindow, 200, 250, -65, 0},
                      PlacementCase{"SupportOwnerOneWider", &supportWindow, 331, 250, 0, 0},
                      PlacementCase{"SupportWideOwner", &supportWindow, 800, 600, 235, 175}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) { return info.param.name; });

TEST(TechnicalSupport, ShowsTheContactLinesAndTitle)
{
    auto owner = ownerOfSize(640, 480);
    DlgTechSupport window(owner.get());
    std::vector<std::string> lines = supportLines();
    // The indexing below needs all five lines, so a different count stops the test.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(window.titleText(), IString("Technical Support"));
    EXPECT_EQ(textOf(window, 2), "RNQ Enterprises");
    EXPECT_EQ(textOf(window, 3), lines[1]);
    EXPECT_EQ(textOf(window, 4), lines[2]);
    // Compared with the last line of the product text, which ties the two windows to the same web
    // line.
    EXPECT_EQ(textOf(window, 5), webLine());
    EXPECT_EQ(textOf(window, 6), lines[4]);
    // The rows are 20 high and 20 apart, so they touch without overlapping. Id 5 stands between
    // ids 4 and 6, as in the contact text.
    const std::pair<unsigned long, IRectangle> expected[] = {
        {2, IRectangle(10, 180, 320, 200)}, {3, IRectangle(10, 160, 320, 180)},
        {4, IRectangle(10, 140, 320, 160)}, {5, IRectangle(10, 120, 320, 140)},
        {6, IRectangle(10, 100, 320, 120)}, {1, IRectangle(140, 10, 190, 40)},
    };
    for (const auto& [id, rect] : expected)
        EXPECT_EQ(IWindow::windowWithId(id, &window)->rect(), rect) << id;
    EXPECT_FALSE(window.isVisible());
}

// Both windows close on command 1 and leave every other command to the frame.
class Commands : public ::testing::TestWithParam<const InfoWindow*> {};

TEST_P(Commands, ClosesOnOkOnly)
{
    // Without an owner, placement falls back on the desktop's size.
    std::unique_ptr<IFrameWindow> window = GetParam()->make(nullptr);
    window->show();
    // The handler returns false for command 2, and sendCommand must report it as not handled.
    EXPECT_FALSE(window->sendCommand(2));
    // Pending events run first, so that a close which was merely queued would show in the checks
    // below.
    ICurrentApplication::current().processMessages();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isClosed());
    EXPECT_TRUE(window->sendCommand(1));
    ICurrentApplication::current().processMessages();
    EXPECT_TRUE(window->isClosed());
    EXPECT_FALSE(window->isVisible());
}

INSTANTIATE_TEST_SUITE_P(InfoWindows, Commands, ::testing::Values(&productWindow, &supportWindow),
                         [](const ::testing::TestParamInfo<const InfoWindow*>& info) {
                             // Without this generator the tests would be told apart by index
                             // alone.
                             return info.param->name;
                         });

// Takes the user's part in a modal run: it finds the OK button by its id and clicks it.
class PressOk : public IModalDriver {
public:
    void runModal(IFrameWindow& window) override
    {
        if (auto* ok = dynamic_cast<IPushButton*>(IWindow::windowWithId(1, &window))) ok->click();
    }
};

TEST(ModalRun, PressingOkEndsIt)
{
    PressOk driver;
    // Declared after the driver and so destroyed before it, which means the scope never refers to
    // a dead driver.
    IModalDriverScope scope(driver);
    auto owner = ownerOfSize(640, 480);
    DlgProdInfo product(owner.get(), "X", 1.5, "2003", "12/01/2003");
    // The click has to arrive as command 1 at the window's handler, which closes the frame.
    product.showModally();
    EXPECT_TRUE(product.isClosed());
    DlgTechSupport support(owner.get());
    support.showModally();
    EXPECT_TRUE(support.isClosed());
}

// Deleting a window that was never shown releases every member.
template <class Window>
void checkRelease(Window* window, std::vector<unsigned long> ids)
{
    // Handles and widgets are gathered while the window exists, because its controls cannot be
    // looked up by id after the delete.
    std::vector<IWindowHandle> handles{window->handle()};
    // A QPointer turns null when its widget is destroyed, so it can be tested afterwards where a
    // raw pointer would dangle.
    std::vector<QPointer<QWidget>> widgets{window->widget()};
    for (unsigned long id : ids) {
        IWindow* control = IWindow::windowWithId(id, window);
        ASSERT_NE(control, nullptr) << id;
        handles.push_back(control->handle());
        widgets.push_back(control->widget());
    }
    EXPECT_FALSE(window->isVisible());
    // This function takes over the window, so callers pass one made with new and must not use it
    // again.
    delete window;
    for (const IWindowHandle& handle : handles)
        EXPECT_EQ(IWindow::windowWithHandle(handle), nullptr);
    // Fails for a widget that outlives its window, including one merely scheduled for later
    // deletion.
    for (const QPointer<QWidget>& widget : widgets) EXPECT_TRUE(widget.isNull());
}

TEST(Release, ProductInformationNeverShown)
{
    auto owner = ownerOfSize(640, 480);
    checkRelease(new DlgProdInfo(owner.get(), "X", 1.5, "2003", "12/01/2003"),
                 {1, 2, 3, 4, 5, 6, 7});
    EXPECT_FALSE(owner->sendCommand(1));  // the owner never had the window's handler
}

TEST(Release, TechnicalSupportNeverShown)
{
    auto owner = ownerOfSize(640, 480);
    checkRelease(new DlgTechSupport(owner.get()), {1, 2, 3, 4, 5, 6});
}

TEST(Release, AfterClosing)
{
    auto* window = new DlgProdInfo(nullptr, "X", 1.5, "2003", "12/01/2003");
    window->show();
    window->sendCommand(1);
    ICurrentApplication::current().processMessages();
    // Closing must not delete the window or its controls: they are still found by id here, and the
    // delete releases them.
    checkRelease(window, {1, 2, 3, 4, 5, 6, 7});
}

TEST(Frame, IsAFixedDialogWithoutMinimizeOrMaximize)
{
    DlgProdInfo window(nullptr, "X", 1.5, "2003", "12/01/2003");
    IFrameWindow::Style style = window.style();
    EXPECT_TRUE(style.has(IFrameWindow::titleBar));
    EXPECT_TRUE(style.has(IFrameWindow::systemMenu));
    EXPECT_TRUE(style.has(IFrameWindow::dialogBackground));
    EXPECT_TRUE(style.has(IFrameWindow::animated));
    EXPECT_FALSE(style.has(IFrameWindow::minimizeButton));
    EXPECT_FALSE(style.has(IFrameWindow::maximizeButton));
    EXPECT_FALSE(style.has(IFrameWindow::sizingBorder));
    EXPECT_EQ(window.id(), 1u);
    EXPECT_EQ(window.parent(), IWindow::desktopWindow());
    // Equal minimum and maximum sizes are what keeps a Qt widget from being resized.
    EXPECT_EQ(window.widget()->minimumSize(), window.widget()->maximumSize());
}

}  // namespace
