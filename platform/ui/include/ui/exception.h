#pragma once
// The window layer reports its own failures by exceptions of these classes.

#include <stdexcept>
#include <string>

#include "ui/base.h"
#include "ui/export.h"

class KOBEL_UI_API IException : public std::runtime_error, public IBase {
public:
    explicit IException(const std::string& text) : std::runtime_error(text) {}
    const char* text() const { return what(); }
};

// An argument the layer cannot act on (an unknown resource id, a null window).
class KOBEL_UI_API IInvalidParameter : public IException {
public:
    using IException::IException;
};

// A request that the window's state does not allow (a modal run of a visible modal window).
class KOBEL_UI_API IInvalidRequest : public IException {
public:
    using IException::IException;
};

// The system refused the request (a profile that cannot be read or written).
class KOBEL_UI_API IAccessError : public IException {
public:
    using IException::IException;
};
