#pragma once
// rnqdlg: two ready-made information windows for programs built on the window
// layer. DlgProdInfo shows a program's name, version and build date, this
// library's version, a copyright line and the maker's name and web address;
// DlgTechSupport shows the maker's contact lines. Each closes when its OK button
// is pressed. Construction builds, places and focuses the window but does not
// show it: the caller shows it (modally or not) with the frame's own operations
// and deletes it when done.
//
// Programs compile against this header and the window layer's headers (<ui/...>,
// installed beside it) and link -lrnqdlg -lkobelui with Qt 6 Widgets.

#include "ui/frame_window.h"
#include "ui/handler.h"
#include "ui/push_button.h"
#include "ui/static_text.h"
#include "ui/string.h"

#if defined(RNQDLG_BUILDING)
#define RNQDLG_API __attribute__((visibility("default")))
#else
#define RNQDLG_API
#endif
#define RNQDLG_INTERNAL __attribute__((visibility("hidden")))

// Closes the product-information window on OK (command 1).
class RNQDLG_API ProdHandler : public ICommandHandler {
public:
    RNQDLG_INTERNAL ProdHandler();
    ~ProdHandler() override;
    // Command 1 closes the event's window and is handled; any other is not.
    Boolean command(ICommandEvent& event) override;
};

// Closes the technical-support window on OK (command 1).
class RNQDLG_API TechHandler : public ICommandHandler {
public:
    RNQDLG_INTERNAL TechHandler();
    ~TechHandler() override;
    Boolean command(ICommandEvent& event) override;
};

class RNQDLG_API DlgProdInfo : public IFrameWindow {
public:
    // Window id 1, 300 by 250, titled "<name> - Product Information", centred on a
    // window of the owner's size standing at the desktop's origin.
    DlgProdInfo(IWindow* owner, IString name, double version, const char* copyright,
                const char* buildDate);
    ~DlgProdInfo() override;

private:
    IStaticText versionLine_;    // id 2
    IStaticText buildDateLine_;  // id 3
    IStaticText libraryLine_;    // id 4
    IStaticText copyrightLine_;  // id 5
    IStaticText makerLine_;      // id 6
    IStaticText webLine_;        // id 7
    IPushButton ok_;             // id 1
    ProdHandler handler_;
};

class RNQDLG_API DlgTechSupport : public IFrameWindow {
public:
    // Window id 1, 330 by 250, titled "Technical Support", placed like DlgProdInfo.
    explicit DlgTechSupport(IWindow* owner);
    ~DlgTechSupport() override;

private:
    IStaticText makerLine_;   // id 2
    IStaticText webLine_;     // id 5
    IStaticText streetLine_;  // id 3
    IStaticText townLine_;    // id 4
    IStaticText mailLine_;    // id 6
    IPushButton ok_;          // id 1
    TechHandler handler_;
};
