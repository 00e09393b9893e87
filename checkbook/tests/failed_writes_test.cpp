// Every change of the program on a write that fails: another process holding the payee
// index's write byte, and files that may not grow (a file-size limit, as a full disk).
// A failed change shows its box and leaves the table, every index and the register as
// they were; a change that is made is made in the table and every index.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <map>

#include "book_orders.h"
#include "file_size_limit.h"
#include "reconcile_window.h"
#include "register_view.h"
#include "transaction_dialog.h"
#include "window_fixture.h"

namespace {

using namespace cbtest;
using namespace checkbook;

// The byte of an index file that its writers lock, as the engine's interface lists it.
constexpr off_t kIndexWriteByte = (off_t(1) << 62) - 16;

// A helper process that holds an index file's write byte until it is released.
class WriteByteHolder {
public:
    explicit WriteByteHolder(const std::string& index)
    {
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
        child_ = ::fork();
        if (child_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            const int fd = ::open(index.c_str(), O_RDWR | O_CLOEXEC);
            struct flock byte = {};
            byte.l_type = F_WRLCK;
            byte.l_whence = SEEK_SET;
            byte.l_start = kIndexWriteByte;
            byte.l_len = 1;
            const char held = fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &byte) == 0 ? 'y' : 'n';
            if (::write(ready[1], &held, 1) != 1) ::_exit(1);
            char go;
            const ssize_t ignored = ::read(release[0], &go, 1);
            (void)ignored;
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        char held = 'n';
        held_ = ::read(ready[0], &held, 1) == 1 && held == 'y';
        ::close(ready[0]);
    }
    ~WriteByteHolder()
    {
        if (release_ >= 0) ::close(release_);  // the child's read ends
        if (child_ > 0) ::waitpid(child_, nullptr, 0);
    }
    WriteByteHolder(const WriteByteHolder&) = delete;
    WriteByteHolder& operator=(const WriteByteHolder&) = delete;

    bool held() const { return held_; }

private:
    pid_t child_ = -1;
    int release_ = -1;
    bool held_ = false;
};

using tktest::FileSizeLimit;

// Types into the transaction dialog's entries and presses OK.
std::function<void(IFrameWindow&)> fill(std::vector<std::pair<unsigned long, std::string>> texts)
{
    return [texts](IFrameWindow& dialog) {
        for (const auto& [id, text] : texts)
            dynamic_cast<IEntryField*>(IWindow::windowWithId(id, &dialog))->setText(text);
        dynamic_cast<IPushButton*>(IWindow::windowWithId(kTransactionOk, &dialog))->click();
    };
}

class FailedWrites : public Window {
protected:
    void SetUp() override
    {
        Window::SetUp();
        start();
        newCheckbook(dir.File("HOME.KBK"), "100");
        ASSERT_TRUE(window->book().isOpen());
        for (int i = 0; i < 6; ++i)
            add({{502, std::to_string(1001 + i)}, {504, "Payee " + std::to_string(i)}, {505, "5"}});
        IModalSeam::clearMessageBoxes();
    }

public:
    // The commands, as the user gives them.
    bool add(std::vector<std::pair<unsigned long, std::string>> texts)
    {
        user.windows.push_back(fill(std::move(texts)));
        return command(cmdAddCheck);
    }
    void cursorOn(const std::string& payee)
    {
        ICnrCtl& container = window->registerContainer();
        for (unsigned long r = 0; r < container.objectCount(); ++r)
            if (container.cellText(r, 2).str() == payee) container.setCursor(container.objectAt(r));
    }
    void edit(const std::string& payee, const std::string& newPayee)
    {
        cursorOn(payee);
        user.windows.push_back(fill({{504, newPayee}}));
        command(cmdEdit);
    }
    void voidRow(const std::string& payee)
    {
        cursorOn(payee);
        user.answers.push_back(IMessageBox::yes);
        command(cmdVoid);
    }
    void removeRow(const std::string& payee)
    {
        cursorOn(payee);
        user.answers.push_back(IMessageBox::yes);
        command(cmdRemove);
    }

protected:
    // The checkbook's files, name and bytes.
    std::map<std::string, std::string> files()
    {
        std::map<std::string, std::string> bytes;
        for (const char* name : {"HOME.DBF", "HOM1.NDX", "HOM2.NDX", "HOM3.NDX"})
            bytes[name] = readFile(dir.File(name));
        return bytes;
    }
    // The register's rows, all columns.
    std::vector<std::vector<std::string>> rows()
    {
        std::vector<std::vector<std::string>> all;
        for (unsigned long c = 0; c < RegisterColumns::count; ++c) all.push_back(column(c));
        return all;
    }
    void expectInStep()
    {
        const auto all = payeesInEachOrder(dir.File("HOME.KBK"));
        EXPECT_EQ(all, decltype(all)(4, all[0]));
    }
    // What a failed change must leave as it found: the table's bytes and the records in
    // each index's order (an undone change may leave an index's pages laid out anew).
    std::vector<std::string> contents()
    {
        std::vector<std::string> state = {readFile(dir.File("HOME.DBF"))};
        OpenedBook book(dir.File("HOME.KBK"));
        EXPECT_TRUE(book.ok());
        for (int16_t slot : {book.book().payeeSlot, book.book().dateSlot, book.book().numberSlot}) {
            IndexSetCurrent(book.table(), slot);
            std::string order;
            for (int16_t moved = DbfTop(book.table()); moved == 0; moved = DbfSkip(book.table(), 1))
                order += std::to_string(DbfRecno(book.table())) + " ";
            state.push_back(order);
        }
        return state;
    }
    std::size_t largestFile()
    {
        std::size_t largest = 0;
        for (const auto& [name, bytes] : files()) largest = std::max(largest, bytes.size());
        return largest;
    }
};

struct HeldCase {
    const char* name;
    std::function<void(FailedWrites&)> act;
    const char* box;  // null: the change is made
};

class HeldWriteByte : public FailedWrites, public ::testing::WithParamInterface<HeldCase> {};

// Another process holds the payee index's write byte: a change that needs it is refused
// with its box and changes nothing; a removal, which changes no key, is made.
TEST_P(HeldWriteByte, RefusesTheChangeWithItsBoxAndChangesNothing)
{
    const HeldCase& c = GetParam();
    const auto before = files();
    const auto shown = rows();
    {
        WriteByteHolder holder(dir.File("HOM1.NDX"));
        ASSERT_TRUE(holder.held());
        c.act(*this);
    }
    if (c.box) {
        EXPECT_EQ(boxTexts().back(), c.box);
        EXPECT_EQ(files(), before);
        EXPECT_EQ(rows(), shown);
    } else {
        EXPECT_NE(rows(), shown);
    }
    expectInStep();
    // Once the byte is free again the same change is made, once.
    IModalSeam::clearMessageBoxes();
    c.act(*this);
    const std::vector<std::string> texts = boxTexts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), c.box ? c.box : ""), 0);
    expectInStep();
}

INSTANTIATE_TEST_SUITE_P(
    Commands, HeldWriteByte,
    ::testing::Values(HeldCase{"add",
                               [](FailedWrites& t) {
                                   t.add({{502, "2001"}, {504, "Grocer"}, {505, "7"}});
                               },
                               "Unable to add data to checkbook"},
                      HeldCase{"edit", [](FailedWrites& t) { t.edit("Payee 3", "Aqua"); },
                               "Unable to edit transaction"},
                      HeldCase{"void", [](FailedWrites& t) { t.voidRow("Payee 2"); },
                               "Did not void nor delete transaction"},
                      HeldCase{"remove", [](FailedWrites& t) { t.removeRow("Payee 4"); }, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Clear and Unclear in the reconcile window, with the payee index's write byte held:
// "Unable to write record", and the list, the balances and the files stay as they were.
TEST_F(FailedWrites, ReconcileClearAndUnclearAreRefusedWhileTheWriteByteIsHeld)
{
    std::vector<std::string> before, after;
    std::string balanceBefore, balanceAfter;
    const auto bytes = files();
    user.windows.push_back(typeAndPress(511, "1000"));
    user.windows.push_back([&](IFrameWindow& frame) {
        auto& reconcile = dynamic_cast<ReconcileWindow&>(frame);
        ICnrCtl& list = reconcile.list();
        auto payees = [&list] {
            std::vector<std::string> shown;
            for (unsigned long r = 0; r < list.objectCount(); ++r)
                shown.push_back(list.cellText(r, 2).str() + "|" + list.cellText(r, 6).str());
            return shown;
        };
        before = payees();
        balanceBefore = reconcile.balanceLine().str();
        list.setCursor(list.objectAt(1));
        {
            WriteByteHolder holder(dir.File("HOM1.NDX"));
            ASSERT_TRUE(holder.held());
            reconcile.sendCommand(cmdClear, CMDSRC_ACCELERATOR);
            reconcile.sendCommand(cmdUnclear, CMDSRC_ACCELERATOR);
        }
        after = payees();
        balanceAfter = reconcile.balanceLine().str();
        reconcile.sendCommand(cmdCloseReconcile, CMDSRC_ACCELERATOR);
    });
    command(cmdReconcile);
    EXPECT_EQ(boxTexts(),
              (std::vector<std::string>{"Unable to write record", "Unable to write record"}));
    EXPECT_EQ(after, before);
    EXPECT_EQ(balanceAfter, balanceBefore);
    EXPECT_EQ(files(), bytes);
    expectInStep();
}

// No file may grow beyond the largest one: adds and edits go on until the indexes need
// pages they cannot have. Each change is made whole or refused with its box leaving the
// files and the register as they were; the indexes list the table throughout.
TEST_F(FailedWrites, UnderAFileSizeLimitEveryChangeIsWholeOrNothing)
{
    std::map<std::string, int> failures;
    const std::size_t limit = largestFile();
    for (int i = 0; i < 60; ++i) {
        const auto before = contents();
        const auto shown = rows();
        const std::size_t boxes = IModalSeam::messageBoxes().size();
        const char* kind = nullptr;
        {
            FileSizeLimit small(limit);
            switch (i % 3) {
                case 0:
                    kind = "add";
                    add({{502, std::to_string(3000 + i)},
                         {504, "Added " + std::to_string(i)},
                         {505, "1"}});
                    break;
                case 1:
                    kind = "edit";
                    edit("Payee " + std::to_string(i % 6), "Edited " + std::to_string(i));
                    break;
                default:
                    kind = "void";
                    voidRow("Payee " + std::to_string(i % 6));
                    break;
            }
        }
        SCOPED_TRACE(std::string(kind) + " " + std::to_string(i));
        if (IModalSeam::messageBoxes().size() > boxes + (i % 3 == 2 ? 1u : 0u)) {
            ++failures[kind];
            EXPECT_EQ(contents(), before);
            EXPECT_EQ(rows(), shown);
        }
        expectInStep();
    }
    for (const char* kind : {"add", "edit", "void"}) EXPECT_GT(failures[kind], 0) << kind;
}

}  // namespace
