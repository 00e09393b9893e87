// The compiler's output area and operator stack.  Both refuse a write that would
// pass their limit instead of reaching it, so a long or deeply nested expression
// fails to compile and never overruns its work area or wraps a length byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "expr/bytecode.h"

namespace tk::expr {

// Code is written downward from the end of the area, each emission in its natural
// byte order, so that nodes emitted in post-order read forward in prefix order.
class CodeWriter {
public:
    bool Bytes(const void* data, size_t size)
    {
        if (size > pos_) return false;
        pos_ -= size;
        std::memcpy(area_.data() + pos_, data, size);
        return true;
    }
    bool Byte(uint8_t value) { return Bytes(&value, 1); }
    bool Int32(int32_t value) { return Bytes(&value, sizeof value); }
    // A number literal: the double, then its opcode in front of it.
    bool Number(double value)
    {
        return Fits(1 + sizeof value) && Bytes(&value, sizeof value) && Byte(op::kNumber);
    }
    // A text literal: the bytes, the length byte, the opcode.
    bool Text(const char* text, size_t length)
    {
        return length <= kMaxLiteralLength && Fits(length + 2) && Bytes(text, length) &&
               Byte(static_cast<uint8_t>(length)) && Byte(op::kText);
    }
    // A field node: the number, then the opcode.
    bool Field(int32_t number) { return Fits(5) && Int32(number) && Byte(op::kField); }

    bool Fits(size_t size) const { return size <= pos_; }
    size_t Used() const { return area_.size() - pos_; }
    // The code written so far; its first byte is the opcode of the last node.
    const uint8_t* Data() const { return area_.data() + pos_; }

private:
    std::array<uint8_t, kOutputArea> area_{};
    size_t pos_ = kOutputArea;
};

// Pending operators and opening-parenthesis markers.
class OperatorStack {
public:
    bool Push(uint8_t entry)
    {
        if (count_ == entries_.size()) return false;
        entries_[count_++] = entry;
        return true;
    }
    // The top entry, op::kStackEmpty when there is none.
    uint8_t Top() const { return count_ == 0 ? op::kStackEmpty : entries_[count_ - 1]; }
    void Pop()
    {
        if (count_ > 0) --count_;
    }
    bool Empty() const { return count_ == 0; }

private:
    std::array<uint8_t, kOperatorStackSize> entries_{};
    size_t count_ = 0;
};

}  // namespace tk::expr
