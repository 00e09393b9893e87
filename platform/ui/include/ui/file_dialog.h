#pragma once
// IFileDialog: the open and save-as dialog. Constructing it runs it modally; then
// pressedOK tells how it ended and fileName gives the chosen full path. With a
// modal driver installed, the driver answers instead of the user.

#include "ui/base.h"
#include "ui/export.h"
#include "ui/string.h"

class IWindow;

class KOBEL_UI_API IFileDialog : public IBase {
public:
    class Settings : public IBase {
    public:
        Settings() = default;  // an open dialog without title or pattern
        Settings& setTitle(const IString& title)
        {
            title_ = title;
            return *this;
        }
        Settings& setFileName(const IString& pattern)
        {
            fileName_ = pattern;
            return *this;
        }
        Settings& setOpenDialog()
        {
            saveAs_ = false;
            return *this;
        }
        Settings& setSaveAsDialog()
        {
            saveAs_ = true;
            return *this;
        }
        // The question a save-as dialog asks when the chosen file exists, after the
        // line that names the file; empty (the default) asks whether to replace it.
        // For a program that writes into the file instead of replacing it.
        Settings& setExistingFileQuestion(const IString& question)
        {
            existingFileQuestion_ = question;
            return *this;
        }
        IString existingFileQuestion() const { return existingFileQuestion_; }
        IString title() const { return title_; }
        IString fileName() const { return fileName_; }
        Boolean isOpenDialog() const { return !saveAs_; }
        Boolean isSaveAsDialog() const { return saveAs_; }

    private:
        IString title_;
        IString fileName_;
        IString existingFileQuestion_;
        bool saveAs_ = false;
    };

    class Style {
    public:
        constexpr explicit Style(unsigned long bits = 0) : bits_(bits) {}
        constexpr unsigned long asUnsignedLong() const { return bits_; }

    private:
        unsigned long bits_;
    };
    static Style defaultStyle() { return Style(0); }

    // parent null is the desktop.
    IFileDialog(IWindow* parent, IWindow* owner, const Settings& settings,
                const Style& style = defaultStyle());
    IFileDialog(const IFileDialog&) = delete;
    IFileDialog& operator=(const IFileDialog&) = delete;

    Boolean pressedOK() const { return ok_; }
    unsigned long selectedFileCount() const { return ok_ ? 1 : 0; }
    // The chosen file's full path; empty when the dialog was cancelled.
    IString fileName(unsigned long index = 0) const;

private:
    bool ok_ = false;
    IString chosen_;
};
