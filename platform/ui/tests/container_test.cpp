// The details view: columns read the rows' text fields; the container owns its rows.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QTableView>
#include <cstddef>
#include <string>
#include <vector>

#include "ui/ui.h"

namespace {

// Counts the Row objects alive: the constructor adds one and the destructor takes one away, rows
// on the stack included. That lets a test prove that the container deleted what it owned. The
// count is shared by the whole file, so a test that reads it must start from zero.
int liveRows = 0;

class Row : public ICnrObj {
public:
    // The payee goes to the base as its icon text, which a column made with isIconViewText shows.
    // The other two texts are members, and their columns reach them by pointer to member.
    Row(const char* payee, const char* number, const char* amount)
        : ICnrObj(payee), number(number), amount(amount)
    {
        ++liveRows;
    }
    ~Row() override { --liveRows; }
    // The two operators belong together: memory taken from newRecord has to go back through
    // deleteRecord. The destructor is virtual, so deleting a row through an ICnrObj pointer ends
    // here too. Rows on the stack use neither.
    static void* operator new(std::size_t size) { return ICnrObj::newRecord(size); }
    static void operator delete(void* record) { ICnrObj::deleteRecord(record); }

    IString number;
    IString amount;
};

class ContainerTest : public ::testing::Test {
protected:
    ContainerTest()
        : frame(4096, nullptr, nullptr, IRectangle(0, 0, 400, 300), IFrameWindow::defaultStyle(),
                "Register"),
          container(4099, &frame, &frame),
          numberColumn(&Row::number),
          payeeColumn(IContainerColumn::isIconViewText),
          amountColumn(&Row::amount)
    {
        // With no argument showSeparators uses its default, while the payee column names both
        // flags; a test below expects the two flags together to equal bothSeparators.
        numberColumn.setHeadingText("Number").showSeparators();
        payeeColumn.setHeadingText("Payee").showSeparators(IContainerColumn::horizontalSeparator |
                                                           IContainerColumn::verticalSeparator);
        amountColumn.setHeadingText("Deposit").showSeparators().justifyData(
            IContainerColumn::right);
        // The order of these calls fixes the column indexes the tests use: 0 is the number, 1 the
        // payee, 2 the amount.
        container.addColumn(&numberColumn).addColumn(&payeeColumn).addColumn(&amountColumn);
        container.showDetailsView().showDetailsViewTitles();
        frame.setClient(&container);
        liveRows = 0;
    }

    // The tests read this model beside the container's own accessors, to see what the view is
    // given to draw. The cast relies on the container's widget being the table view itself.
    QAbstractItemModel* model() { return static_cast<QTableView*>(container.widget())->model(); }

    // Members are destroyed from the last to the first: the columns go while the container still
    // exists, then the container, then the frame it stands in. Keep this order when adding
    // members.
    IFrameWindow frame;
    ICnrCtl container;
    IContainerColumn numberColumn;
    IContainerColumn payeeColumn;
    IContainerColumn amountColumn;
};

TEST_F(ContainerTest, ColumnsShowHeadingsAndFieldsInOrder)
{
    container.addObject(new Row("Grocer", "101", "25.00"));
    container.addObject(new Row("Deposit", "", "1000.00"));
    ASSERT_EQ(container.objectCount(), 2u);
    ASSERT_EQ(container.columnCount(), 3u);
    EXPECT_EQ(container.cellText(0, 0), IString("101"));
    EXPECT_EQ(container.cellText(0, 1), IString("Grocer"));
    EXPECT_EQ(container.cellText(1, 2), IString("1000.00"));
    // This is the heading of column 2, not the payee of the second row, which has the same text.
    EXPECT_EQ(model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(),
              QString("Deposit"));
    EXPECT_EQ(model()->data(model()->index(1, 2), Qt::DisplayRole).toString(), QString("1000.00"));
    auto alignment =
        model()->data(model()->index(0, 2), Qt::TextAlignmentRole).value<Qt::Alignment>();
    EXPECT_TRUE(alignment & Qt::AlignRight);
    alignment = model()->data(model()->index(0, 0), Qt::TextAlignmentRole).value<Qt::Alignment>();
    EXPECT_TRUE(alignment & Qt::AlignLeft);
    EXPECT_TRUE(container.areDetailsViewTitlesVisible());
    EXPECT_TRUE(static_cast<QTableView*>(container.widget())->showGrid());
    EXPECT_EQ(payeeColumn.separators(), IContainerColumn::bothSeparators);
}

// A container that gets its first record puts its cursor there, selected, after every
// emptying too; scrollToObject brings a record into view.
TEST_F(ContainerTest, TheFirstRecordTakesTheCursorAndScrollingShowsARecord)
{
    auto* view = static_cast<QTableView*>(container.widget());
    frame.show();
    for (int round = 0; round < 2; ++round) {
        std::vector<Row*> rows;
        // A hundred rows are far more than a frame 300 pixels high can show, so the last one
        // starts out of view.
        for (int i = 0; i < 100; ++i) {
            rows.push_back(new Row("P", std::to_string(i).c_str(), "1.00"));
            container.addObject(rows.back());
        }
        EXPECT_EQ(container.cursoredObject(), rows[0]) << round;
        EXPECT_TRUE(view->currentIndex().isValid()) << round;
        EXPECT_TRUE(container.isSelected(rows[0])) << round;
        // The second round needs this as well: the view must not stay scrolled to the end after
        // the rows were deleted.
        EXPECT_FALSE(view->viewport()->rect().contains(view->visualRect(model()->index(99, 0))));
        container.scrollToObject(rows[99]);
        EXPECT_TRUE(view->viewport()->rect().contains(view->visualRect(model()->index(99, 0))));
        // This deletes the rows themselves, so the pointers in the vector must not be followed
        // afterwards. Each round therefore fills a new vector.
        container.deleteAllObjects();
        EXPECT_EQ(container.cursoredObject(), nullptr);
    }
    frame.hide();
}

TEST_F(ContainerTest, AddAfterInsertsBehindTheGivenRow)
{
    Row* first = new Row("A", "1", "");
    Row* last = new Row("C", "3", "");
    container.addObject(first);
    container.addObject(last);
    // A null predecessor means the front. The list goes from A, C to A, B, C and then to 0, A, B,
    // C.
    container.addObjectAfter(new Row("B", "2", ""), first);
    container.addObjectAfter(new Row("0", "0", ""), nullptr);
    std::vector<std::string> payees;
    for (unsigned long i = 0; i < container.objectCount(); ++i)
        payees.push_back(container.objectAt(i)->iconText().str());
    EXPECT_EQ(payees, (std::vector<std::string>{"0", "A", "B", "C"}));
}

TEST_F(ContainerTest, DeleteAllDeletesTheRecords)
{
    for (int i = 0; i < 5; ++i) container.addObject(new Row("P", "1", "2"));
    EXPECT_EQ(liveRows, 5);
    // The rows are deleted while updates are off, so the count, the live rows and the cursor must
    // come out right without the view having followed each step.
    container.disableUpdate();
    EXPECT_FALSE(container.isUpdateEnabled());
    container.deleteAllObjects();
    container.enableUpdate();
    container.refresh(false);
    EXPECT_EQ(container.objectCount(), 0u);
    EXPECT_EQ(liveRows, 0);
    EXPECT_EQ(container.cursoredObject(), nullptr);
}

TEST_F(ContainerTest, CursorAndSelectedRowsInSingleSelection)
{
    Row* a = new Row("A", "1", "");
    Row* b = new Row("B", "2", "");
    Row* c = new Row("C", "3", "");
    container.addObject(a).addObject(b).addObject(c);
    EXPECT_EQ(container.cursoredObject(), a);  // untouched: the first row
    // Setting the cursor also selects the row, and moving it on to c takes the selection from b,
    // since only one row can be selected.
    container.setCursor(b);
    EXPECT_EQ(container.cursoredObject(), b);
    EXPECT_TRUE(container.isSelected(b));
    container.setCursor(c);
    EXPECT_FALSE(container.isSelected(b));
    // Replace the cursored row the way a cleared flag is shown: insert, then delete the old.
    Row* replacement = new Row("C", "3", "X");
    // The rows are now a, b, c, replacement, and the selection must still be on c. Deleting the
    // selected row then removes c alone, and the replacement moves from index 3 to 2. Had the
    // insertion moved the selection, the new row would be deleted instead.
    container.addObjectAfter(replacement, c);
    container.deleteSelectedObjects();
    EXPECT_EQ(container.objectCount(), 3u);
    EXPECT_EQ(container.objectAt(2), replacement);
    EXPECT_EQ(liveRows, 3);
}

TEST_F(ContainerTest, ARecordDestroyedLeavesTheContainer)
{
    Row* a = new Row("A", "1", "");
    container.addObject(a);
    container.addObject(new Row("B", "2", ""));
    // The row is deleted directly, with no call to the container, which must drop it by itself. B
    // then moves up from row 1 to row 0.
    delete a;
    EXPECT_EQ(container.objectCount(), 1u);
    EXPECT_EQ(container.cellText(0, 1), IString("B"));
}

TEST_F(ContainerTest, RefreshShowsChangedTexts)
{
    Row* a = new Row("A", "1", "5.00");
    container.addObject(a);
    // The new text goes straight into the row's field and not through the container; refresh(true)
    // is what brings it to the view.
    a->amount = "6.00";
    container.refresh(true);
    EXPECT_EQ(model()->data(model()->index(0, 2), Qt::DisplayRole).toString(), QString("6.00"));
}

TEST_F(ContainerTest, BadRequestsThrow)
{
    Row* a = new Row("A", "1", "");
    container.addObject(a);
    EXPECT_THROW(container.addObject(a), IInvalidRequest);
    // Both rows live on the stack, so the container must not keep either one. If the failed
    // insertion left extra inside, the container would later delete an object that was never
    // allocated.
    Row stranger("S", "9", ""), extra("X", "", "");
    EXPECT_THROW(container.addObjectAfter(&extra, &stranger), IInvalidParameter);
    EXPECT_FALSE(container.containsObject(&extra));
    EXPECT_THROW(container.cellText(5, 0), IInvalidParameter);
    EXPECT_THROW(container.addObject(nullptr), IInvalidParameter);
}

TEST(ContainerLifetime, DestroyingTheContainerDeletesItsRows)
{
    // This test has no fixture to reset the count, so it does so itself.
    liveRows = 0;
    {
        IFrameWindow frame(1, nullptr, nullptr, IRectangle(0, 0, 100, 100),
                           IFrameWindow::defaultStyle(), "F");
        ICnrCtl container(4099, &frame, &frame);
        // Declared after the container, the column is destroyed before it. The rows must still be
        // deleted when the container goes at the end of this block.
        IContainerColumn column(&Row::number);
        container.addColumn(&column);
        container.addObject(new Row("A", "1", ""));
        container.addObject(new Row("B", "2", ""));
        EXPECT_EQ(liveRows, 2);
    }
    EXPECT_EQ(liveRows, 0);
}

TEST(ContainerLifetime, AColumnDestroyedFirstLeavesTheContainer)
{
    IFrameWindow frame(1, nullptr, nullptr, IRectangle(0, 0, 100, 100),
                       IFrameWindow::defaultStyle(), "F");
    ICnrCtl container(4099, &frame, &frame);
    {
        // The inner block ends the column's life while the container lives on. The container holds
        // a pointer to it, so the column has to be taken out, and the count falls from 1 to 0.
        IContainerColumn column(&Row::number);
        container.addColumn(&column);
        EXPECT_EQ(container.columnCount(), 1u);
    }
    EXPECT_EQ(container.columnCount(), 0u);
}

}  // namespace
