#pragma once
// The common root of the window layer's classes, carrying its truth type.

class IBase {
public:
    using Boolean = bool;
    static constexpr Boolean true_ = true;
    static constexpr Boolean false_ = false;
};
