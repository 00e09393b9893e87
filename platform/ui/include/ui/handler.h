#pragma once
// Events and handlers. A window hands each event to the handlers attached to it,
// the one attached last first, until one reports it handled; then the window's
// default processing runs. ICommandHandler turns WM_COMMAND into command().

#include <vector>

#include "ui/base.h"
#include "ui/export.h"

class IWindow;

// Event ids, as on the original desktop.
inline constexpr unsigned long WM_COMMAND = 0x0020;
inline constexpr unsigned long WM_SYSCOMMAND = 0x0021;
inline constexpr unsigned long WM_CLOSE = 0x0029;
inline constexpr unsigned long WM_QUIT = 0x002A;
// The system command that closes a frame.
inline constexpr unsigned long SC_CLOSE = 0x8004;
// Where a command came from (the low half of the second parameter).
inline constexpr unsigned short CMDSRC_OTHER = 0;
inline constexpr unsigned short CMDSRC_PUSHBUTTON = 1;
inline constexpr unsigned short CMDSRC_MENU = 2;
inline constexpr unsigned short CMDSRC_ACCELERATOR = 3;

// A 32-bit event parameter with its two 16-bit halves.
class IEventParameter : public IBase {
public:
    constexpr IEventParameter(unsigned long value = 0) : value_(value & 0xFFFFFFFFul) {}
    constexpr IEventParameter(unsigned short low, unsigned short high)
        : value_(static_cast<unsigned long>(low) | (static_cast<unsigned long>(high) << 16))
    {
    }
    constexpr unsigned long asUnsignedLong() const { return value_; }
    constexpr unsigned short number1() const
    {
        return static_cast<unsigned short>(value_ & 0xFFFF);
    }
    constexpr unsigned short number2() const { return static_cast<unsigned short>(value_ >> 16); }

private:
    unsigned long value_;
};
using IEventParameter1 = IEventParameter;
using IEventParameter2 = IEventParameter;

class KOBEL_UI_API IEvent : public IBase {
public:
    IEvent(IWindow* window, unsigned long eventId, IEventParameter1 parameter1 = {},
           IEventParameter2 parameter2 = {})
        : window_(window), eventId_(eventId), parameter1_(parameter1), parameter2_(parameter2)
    {
    }
    virtual ~IEvent() = default;

    IWindow* window() const { return window_; }
    unsigned long eventId() const { return eventId_; }
    IEventParameter1 parameter1() const { return parameter1_; }
    IEventParameter2 parameter2() const { return parameter2_; }
    unsigned long result() const { return result_; }
    IEvent& setResult(unsigned long result)
    {
        result_ = result;
        return *this;
    }

private:
    IWindow* window_;
    unsigned long eventId_;
    IEventParameter1 parameter1_;
    IEventParameter2 parameter2_;
    unsigned long result_ = 0;
};

// WM_COMMAND or WM_SYSCOMMAND: the command id is the low half of the first parameter.
class KOBEL_UI_API ICommandEvent : public IEvent {
public:
    explicit ICommandEvent(const IEvent& event) : IEvent(event) {}
    unsigned short commandId() const { return parameter1().number1(); }
    unsigned short source() const { return parameter2().number1(); }
};

class KOBEL_UI_API IHandler : public IBase {
public:
    IHandler() = default;
    IHandler(const IHandler&) = delete;
    IHandler& operator=(const IHandler&) = delete;
    // A handler still attached to windows detaches itself.
    virtual ~IHandler();

    virtual IHandler& handleEventsFor(IWindow* window);
    virtual IHandler& stopHandlingEventsFor(IWindow* window);
    virtual IHandler& enable(Boolean enabled = true);
    virtual IHandler& disable();
    Boolean isEnabled() const { return enabled_; }

    // Called by the window for each event; the result is the handled flag.
    virtual Boolean dispatchHandlerEvent(IEvent& event) = 0;

private:
    friend class IWindow;
    void forget(IWindow* window);
    std::vector<IWindow*> windows_;
    Boolean enabled_ = true;
};

class KOBEL_UI_API ICommandHandler : public IHandler {
public:
    // WM_COMMAND goes to command(), WM_SYSCOMMAND to systemCommand(); the result of
    // either is the handled flag. Other events are not handled.
    Boolean dispatchHandlerEvent(IEvent& event) override;

protected:
    virtual Boolean command(ICommandEvent& event) = 0;
    virtual Boolean systemCommand(ICommandEvent& event);
};
