// Renders a register-like frame (menu bar, details view with right-aligned amount
// columns) to a PNG in the build tree, for a person to look at, and checks the
// picture: the menu bar's and the columns' texts are drawn where they stand.
#include <gtest/gtest.h>

#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QMenuBar>
#include <QPixmap>
#include <QTableView>
#include <QWidget>
#include <cstddef>

#include "picture_checks.h"
#include "ui/ui.h"

namespace {

// One line of the register, as plain texts that nothing here calculates or checks. The payee goes
// to the base as the icon text, and the columns read the other six by pointer to member. The
// unnamed namespace keeps this class apart from the Row of the container tests.
class Row : public ICnrObj {
public:
    Row(const char* number, const char* date, const char* payee, const char* deposit,
        const char* withdraw, const char* cleared, const char* balance)
        : ICnrObj(payee),
          number(number),
          date(date),
          deposit(deposit),
          withdraw(withdraw),
          cleared(cleared),
          balance(balance)
    {
    }
    // As a pair these keep allocation and release with ICnrObj, so the container can delete the
    // rows it is given.
    static void* operator new(std::size_t size) { return ICnrObj::newRecord(size); }
    static void operator delete(void* record) { ICnrObj::deleteRecord(record); }
    IString number, date, deposit, withdraw, cleared, balance;
};

IMenuItemTemplate item(unsigned long id, const char* text)
{
    return {id, text, MIS_TEXT, 0, {}};
}

// The items are taken by value and moved on, so a nested menu can be written as one expression
// without a second copy of the list here.
IMenuItemTemplate submenu(unsigned long id, const char* text, std::vector<IMenuItemTemplate> items)
{
    return {id, text, MIS_TEXT | MIS_SUBMENU, 0, std::move(items)};
}

QString renderPath(const char* name)
{
    // The macro has to be a string literal, as it is joined to the folder name at compile time.
    // mkpath creates missing parent folders too and also succeeds when the folder exists, so
    // repeated runs work.
    QDir dir(QString::fromLocal8Bit(KOBEL_BINARY_DIR "/renders"));
    dir.mkpath(QStringLiteral("."));
    return dir.filePath(QString::fromLatin1(name));
}

TEST(Render, FrameWithMenuBarAndDetailsView)
{
    IMenuTemplate menu;
    // The tilde marks the mnemonic, which may stand inside a word as in "T~ools", and a tab
    // separates the text from the name of its key.
    menu.items = {submenu(100, "~File", {item(101, "~New\tCtrl+N"), item(106, "~Quit\tF3")}),
                  submenu(300, "~Sort", {item(301, "~Payee\tAlt+P")}),
                  submenu(400, "~Transactions", {item(405, "~Void\tCtrl+V")}),
                  submenu(500, "T~ools", {item(501, "~Reconcile\tAlt-R")}),
                  submenu(600, "~Help", {item(601, "~Product Information")})};
    // The menu is registered under the id that the frame is made with, and must be there first,
    // because the menuBar style makes the frame load it.
    IResources::addMenu(6000, menu);
    IFrameWindow frame(IResourceId(6000), nullptr, nullptr, IRectangle(0, 0, 640, 300),
                       IFrameWindow::defaultStyle() | IFrameWindow::menuBar);
    ITitle(&frame).setText("Kobel/2 - /home/user/HOME.KBK");
    // The IMenuBar object is a temporary that ends with this statement. Auto-destroy is turned off
    // so that the menu bar itself stays on the frame, where it is looked up in the picture later.
    IMenuBar(&frame).setAutoDestroyWindow(false).disableItem(300).disableItem(500);

    ICnrCtl container(4099, &frame, &frame);
    IContainerColumn number(&Row::number), date(&Row::date),
        payee(IContainerColumn::isIconViewText), deposit(&Row::deposit), withdraw(&Row::withdraw),
        cleared(&Row::cleared), balance(&Row::balance);
    const std::pair<IContainerColumn*, const char*> columns[] = {
        {&number, "Number"},     {&date, "Date"},       {&payee, "Payee"},    {&deposit, "Deposit"},
        {&withdraw, "Withdraw"}, {&cleared, "Cleared"}, {&balance, "Balance"}};
    // The order of the table becomes the order of the columns, so the payee has index 2, which the
    // check of the cells below relies on.
    for (const auto& [column, heading] : columns) {
        column->setHeadingText(heading).showSeparators(IContainerColumn::bothSeparators);
        container.addColumn(column);
    }
    // The alignment is set after the columns were added, so the container must use a column's
    // current setting and not one noted when it was added.
    deposit.justifyData(IContainerColumn::right);
    withdraw.justifyData(IContainerColumn::right);
    balance.justifyData(IContainerColumn::right);
    container.showDetailsView().showDetailsViewTitles();
    frame.setClient(&container);

    // Updates are off while the five rows go in, and refresh(true) then brings the view up to date
    // once.
    container.disableUpdate();
    container.addObject(
        new Row("", "01/02/2003", "Opening Balance", "1000.00", "", "X", "1000.00"));
    // The balances are typed in to form a believable account: 1000.00 less 25.00 is 975.00, less
    // 1234.56 is -259.56, plus 3.50 is -256.06, and the void line leaves it unchanged.
    container.addObject(new Row("101", "01/05/2003", "Corner Grocer", "", "25.00", "", "975.00"));
    container.addObject(new Row("102", "01/09/2003", "City Water", "", "1234.56", "", "-259.56"));
    container.addObject(new Row("", "01/15/2003", "Deposit", "3.50", "", "", "-256.06"));
    container.addObject(new Row("103", "01/20/2003", "Void", "0.00", "", "X", "-256.06"));
    container.enableUpdate();
    container.refresh(true);

    frame.show();
    // Pending layout and paint work has to be done before the grab, or the picture could show the
    // frame half arranged.
    ICurrentApplication::current().processMessages();
    QPixmap picture = frame.widget()->grab();
    QString path = renderPath("ui_register_frame.png");
    ASSERT_TRUE(picture.save(path, "PNG"));
    // The picture is read back from the file, so the checks apply to what a person will open. Its
    // size must equal the rectangle the frame was given.
    QImage image(path);
    EXPECT_EQ(image.width(), 640);
    EXPECT_EQ(image.height(), 300);
    using namespace kobel::ui::test;
    EXPECT_FALSE(isOneColour(image));
    QWidget& top = *frame.widget();
    auto* menuBar = top.findChild<QMenuBar*>();
    ASSERT_NE(menuBar, nullptr);
    // More than zero dark pixels shows only that something is drawn in the area; it does not read
    // the words.
    EXPECT_GT(darkPixelsIn(image, rectangleIn(top, *menuBar)), 0) << "no menu texts";
    // findChild searches the descendants but not the widget itself, so a container whose widget is
    // the table view is covered by the cast that follows.
    auto* view = container.widget()->findChild<QTableView*>();
    if (view == nullptr) view = qobject_cast<QTableView*>(container.widget());
    ASSERT_NE(view, nullptr);
    EXPECT_GT(darkPixelsIn(image, rectangleIn(top, *view->horizontalHeader())), 0)
        << "no column headings";
    // Each record's row shows its payee; the first holds the cursor, highlighted, its
    // text light on the dark highlight.
    for (int row = 0; row < 5; ++row) {
        // visualRect counts from the viewport's corner and the picture from the frame's, so the
        // cell is mapped to the frame before its pixels are read.
        QRect cell = view->visualRect(view->model()->index(row, 2));
        const QRect area(view->viewport()->mapTo(&top, cell.topLeft()), cell.size());
        if (row == 0) {
            // A point two pixels inside the corner avoids the cell's edge and is meant to hit the
            // background and not the text.
            const QColor background = image.pixelColor(area.topLeft() + QPoint(2, 2));
            const QPalette& palette = view->palette();
            // The highlight colour may differ between an active and an inactive window, and the
            // test does not wait for activation, so either one is accepted.
            EXPECT_TRUE(background == palette.color(QPalette::Active, QPalette::Highlight) ||
                        background == palette.color(QPalette::Inactive, QPalette::Highlight));
            EXPECT_GT(lightPixelsIn(image, area), 0) << row;
        } else {
            EXPECT_GT(darkPixelsIn(image, area), 0) << row;
        }
    }
    frame.close();
    ICurrentApplication::current().processMessages();
}

}  // namespace
