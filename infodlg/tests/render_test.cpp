// Renders the two information windows to PNG files in the build tree, for a person
// to look at, and checks the pictures: something is drawn, and every line's text
// stands inside its control.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <vector>

#include "picture_checks.h"
#include "rnqdlg.h"
#include "ui/ui.h"

namespace {

// Creates the directory on first use, parents included; mkpath also succeeds when it already
// exists, so each test can call this without any set-up order.
QString renderPath(const char* name)
{
    QDir dir(QString::fromLocal8Bit(KOBEL_BINARY_DIR "/renders"));
    dir.mkpath(QStringLiteral("."));
    return dir.filePath(QString::fromLatin1(name));
}

// Returns void because ASSERT_* needs a void function. A fatal failure therefore leaves only this
// helper, not the calling test.
void render(IFrameWindow& window, const char* name, int width, int height,
            const std::vector<unsigned long>& lines)
{
    using namespace kobel::ui::test;
    window.show();
    // Handles the events that show() queued before the picture is taken.
    ICurrentApplication::current().processMessages();
    QString path = renderPath(name);
    ASSERT_TRUE(window.widget()->grab().save(path, "PNG"));
    // Reads the saved file back, so the checks below judge the very PNG a person will look at.
    QImage image(path);
    EXPECT_EQ(image.width(), width);
    EXPECT_EQ(image.height(), height);
    EXPECT_FALSE(isOneColour(image));
    for (unsigned long id : lines) {
        IWindow* line = IWindow::windowWithId(id, &window);
        // Must stop here on a missing control, since the next check dereferences it.
        ASSERT_NE(line, nullptr) << id;
        EXPECT_GT(darkPixelsIn(image, rectangleIn(*window.widget(), *line->widget())), 0)
            << "no text in line " << id;
    }
}

TEST(Render, ProductInformation)
{
    IFrameWindow owner(4096, nullptr, nullptr, IRectangle(0, 0, 640, 480),
                       IFrameWindow::defaultStyle(), "Kobel/2");
    DlgProdInfo window(&owner, "Kobel/2", 1.5, "2003", "12/01/2003");
    // 300 by 250 is the whole window's size, the same that its rectangle (290, 195) to (590, 445)
    // gives once centred on an owner. The list holds the ids of the controls that must show text.
    render(window, "rnqdlg_product_information.png", 300, 250, {2, 3, 4, 5, 6, 7});
}

TEST(Render, TechnicalSupport)
{
    IFrameWindow owner(4096, nullptr, nullptr, IRectangle(0, 0, 640, 480),
                       IFrameWindow::defaultStyle(), "Kobel/2");
    DlgTechSupport window(&owner);
    render(window, "rnqdlg_technical_support.png", 330, 250, {2, 3, 4, 5, 6});
}

}  // namespace
