#pragma once
// IFrameWindow: a top-level window with a title bar, optionally a menu bar, an
// accelerator table and an icon from the program's resources, and one client
// window that fills the area below the menu bar. Other children are placed at
// their rectangles in the frame's coordinates (origin lower left).

#include <memory>

#include "ui/export.h"
#include "ui/resource_id.h"
#include "ui/style.h"
#include "ui/window.h"

class KOBEL_UI_API IFrameWindow : public IWindow {
public:
    // A set of frame style bits; combine with |, remove with & ~.
    using Style = IStyleBits<struct IFrameWindowStyleKind>;

    static constexpr Style titleBar{0x0001};
    static constexpr Style systemMenu{0x0002};
    static constexpr Style minimizeButton{0x0004};
    static constexpr Style maximizeButton{0x0008};
    static constexpr Style sizingBorder{0x0010};
    static constexpr Style windowList{0x0020};
    static constexpr Style appDBCSStatus{0x0040};
    static constexpr Style dialogBackground{0x0080};
    static constexpr Style animated{0x0100};
    static constexpr Style menuBar{0x0200};        // menu from the frame's resource id
    static constexpr Style accelerator{0x0400};    // accelerator table from the resource id
    static constexpr Style minimizedIcon{0x0800};  // icon from the resource id
    static constexpr Style dialogBorder{0x1000};
    static constexpr Style border{0x2000};
    static constexpr Style visible{0x4000};

    // Title bar, system menu, minimize and maximize buttons, sizing border,
    // window-list entry and the application status area.
    static Style defaultStyle();
    static void setDefaultStyle(const Style& style);
    // Where the shell would place the next new top-level window.
    static IRectangle nextShellRect();

    // A frame from a resource id: the id is the window id, and menuBar, accelerator
    // and minimizedIcon load those resources of the same id. Parent null is the desktop.
    explicit IFrameWindow(const IResourceId& resourceId, IWindow* parent = nullptr,
                          IWindow* owner = nullptr, const IRectangle& rectangle = nextShellRect(),
                          const Style& style = defaultStyle(), const IString& title = IString());
    // A frame with a window id and a title, loading no resources.
    IFrameWindow(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rectangle,
                 const Style& style, const IString& title);
    ~IFrameWindow() override;

    Style style() const;

    // The window that fills the frame below the menu bar (not owned), or null.
    IFrameWindow& setClient(IWindow* client);
    IWindow* client() const;

    // Shows the frame and runs a nested message loop until it is closed; the frame's
    // owner takes no input meanwhile. Returns the result given to dismiss (0 on close).
    unsigned long showModally();
    Boolean isModal() const;
    // Asks the frame to close: the request is posted and takes effect in the message
    // loop (or at once inside a modal run). A modal run then ends; a frame closed
    // this way is hidden, not destroyed.
    IFrameWindow& close();
    // Ends a modal run with this result.
    IFrameWindow& dismiss(unsigned long result);
    // True once a close took effect (until the frame is shown again).
    Boolean isClosed() const;

    // The title-bar text (ITitle sets it).
    IString titleText() const;

    IWindow& show(Boolean visible = true) override;
    // A frame without the sizing border keeps whatever size it is given here.
    IWindow& moveSizeTo(const IRectangle& rectangle) override;

protected:
    QWidget* childArea() const override;

private:
    friend class IMenuBar;
    friend class ITitle;
    struct FrameData;
    std::unique_ptr<FrameData> frame_;
    friend class FrameWidget;
    void build(const IString& title, Boolean loadResources);
    // Runs the close: WM_CLOSE to the handlers, then hiding and ending a modal run.
    // Returns false when a handler kept the frame open.
    Boolean closeNow();
    // The system menu's Close: WM_SYSCOMMAND SC_CLOSE first, then closeNow.
    Boolean systemClose();
    void layoutFrame();
    void attachMenuBar(class QMenuBar* menu);
};
