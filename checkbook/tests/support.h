// What the checkbook tests share: a private directory, a scripted stand-in for the
// user, and readers of a checkbook's files.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "checkbook.h"
#include "profile/prf.h"
#include "program_state.h"
#include "tabkit.h"
#include "temp_dir.h"
#include "ui/ui.h"

namespace cbtest {

using tktest::TempDir;

// Plays the user: answers file dialogs and message boxes from queues (Cancel and the
// default button when they run dry) and runs a scripted action on each modal window.
class ScriptedUser : public IModalDriver {
public:
    std::deque<std::optional<std::string>> files;
    std::deque<IMessageBox::Response> answers;
    std::deque<std::function<void(IFrameWindow&)>> windows;
    std::vector<IFileDialogRecord> fileDialogs;
    std::vector<std::string> modalTitles;

    void runModal(IFrameWindow& window) override
    {
        modalTitles.push_back(window.titleText().str());
        if (windows.empty()) return;
        auto act = std::move(windows.front());
        windows.pop_front();
        act(window);
    }
    IMessageBox::Response answerMessageBox(const IMessageBoxRecord& box) override
    {
        if (answers.empty()) return IMessageBox::defaultResponse(box.style);
        IMessageBox::Response answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::optional<std::string> answerFileDialog(const IFileDialogRecord& dialog) override
    {
        fileDialogs.push_back(dialog);
        if (files.empty()) return std::nullopt;
        std::optional<std::string> answer = files.front();
        files.pop_front();
        return answer;
    }
};

// Also remembers the pointer shown while each box is up: no box may come with the wait.
class PointerWatcher : public ScriptedUser {
public:
    std::vector<unsigned long> pointers;
    IMessageBox::Response answerMessageBox(const IMessageBoxRecord& box) override
    {
        pointers.push_back(IPointer::systemPointer());
        return ScriptedUser::answerMessageBox(box);
    }
};

// Types into the entry with this id and presses the button with this id.
inline std::function<void(IFrameWindow&)> typeAndPress(unsigned long entryId, std::string text,
                                                       unsigned long buttonId = 1)
{
    return [entryId, text, buttonId](IFrameWindow& window) {
        if (auto* entry = dynamic_cast<IEntryField*>(IWindow::windowWithId(entryId, &window)))
            entry->setText(text);
        if (auto* button = dynamic_cast<IPushButton*>(IWindow::windowWithId(buttonId, &window)))
            button->click();
    };
}

inline std::vector<std::string> boxTexts()
{
    std::vector<std::string> texts;
    for (const IMessageBoxRecord& box : IModalSeam::messageBoxes()) texts.push_back(box.text);
    return texts;
}

inline bool fileExists(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs a command line and gives what it printed; a failed exit is appended as
// "[exit N]", so that a comparison of the output fails as well.
inline std::string runTool(const std::string& command)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return "[cannot run " + command + "]";
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    const int rc = ::pclose(pipe);
    if (rc != 0) out += "[exit " + std::to_string(rc) + "]";
    return out;
}

inline std::vector<std::string> directoryEntries(const std::string& directory)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The raw bytes of a descriptor value; nothing when the key is missing.
inline std::optional<std::string> descriptorBytes(const std::string& path, const char* key)
{
    HINI profile = PrfOpenProfile(NULLHANDLE, path.c_str());
    ULONG size = 0;
    PrfQueryProfileData(profile, "Kobel", key, nullptr, &size);
    std::optional<std::string> value;
    std::string bytes(size + 1, '\0');
    ULONG room = ULONG(bytes.size());
    if (PrfQueryProfileData(profile, "Kobel", key, bytes.data(), &room))
        value = bytes.substr(0, room);
    PrfCloseProfile(profile);
    return value;
}

inline void writeDescriptorBytes(const std::string& path, const char* key, const std::string& bytes)
{
    HINI profile = PrfOpenProfile(NULLHANDLE, path.c_str());
    PrfWriteProfileData(profile, "Kobel", key, bytes.data(), ULONG(bytes.size()));
    PrfCloseProfile(profile);
}

// Creates a checkbook at `descriptor`; true when it was made.
inline bool makeCheckbook(const std::string& descriptor, double balance)
{
    Checkbook book(nullptr);
    book.setFileName(descriptor);
    OpenCheckbook open;
    return book.create(open, balance) == 1;
}

// A checkbook opened without a register, closed again at the end of the scope.
class OpenedBook {
public:
    explicit OpenedBook(const std::string& descriptor) : holder_(nullptr)
    {
        holder_.setFileName(descriptor);
        opened_ = holder_.openTable(book_) == 1;
    }
    ~OpenedBook() { holder_.close(book_); }
    OpenedBook(const OpenedBook&) = delete;
    OpenedBook& operator=(const OpenedBook&) = delete;

    bool ok() const { return opened_; }
    DbfTable* table() const { return book_.table; }
    OpenCheckbook& book() { return book_; }
    Checkbook& holder() { return holder_; }

private:
    Checkbook holder_;
    OpenCheckbook book_;
    bool opened_ = false;
};

inline TransactionRecord transaction(int32_t mode, const std::string& payee, double amount,
                                     int32_t number = 0, const std::string& date = "03/15/2024",
                                     const std::string& memo = std::string())
{
    TransactionRecord record;
    record.mode = mode;
    record.payee = payee;
    record.amount = amount;
    record.number = number;
    record.date = date;
    record.memo = memo;
    return record;
}

}  // namespace cbtest
