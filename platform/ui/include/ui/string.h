#pragma once
// IString: the text type that windows, profiles and the program pass around.
// A thin value type over std::string; the bytes are kept exactly as given.

#include <cstddef>
#include <string>
#include <string_view>

#include "ui/base.h"

class IString : public IBase {
public:
    IString() = default;
    IString(const char* text) : text_(text ? text : "") {}
    IString(const std::string& text) : text_(text) {}
    IString(std::string&& text) : text_(std::move(text)) {}
    IString(std::string_view text) : text_(text) {}
    IString(const char* text, std::size_t length)
        : text_(text ? std::string(text, length) : std::string())
    {
    }
    // Decimal text of a number, as the class library's numeric constructors give it.
    explicit IString(int value) : text_(std::to_string(value)) {}
    explicit IString(long value) : text_(std::to_string(value)) {}
    explicit IString(unsigned long value) : text_(std::to_string(value)) {}

    const char* c_str() const { return text_.c_str(); }
    operator const char*() const { return text_.c_str(); }
    const std::string& str() const { return text_; }
    std::size_t length() const { return text_.size(); }
    std::size_t size() const { return text_.size(); }
    bool empty() const { return text_.empty(); }
    bool isEmpty() const { return text_.empty(); }

    IString& operator+=(const IString& other)
    {
        text_ += other.text_;
        return *this;
    }
    friend IString operator+(const IString& a, const IString& b)
    {
        return IString(a.text_ + b.text_);
    }
    friend IString operator+(const IString& a, const char* b)
    {
        return IString(a.text_ + (b ? b : ""));
    }
    friend IString operator+(const char* a, const IString& b)
    {
        return IString((a ? a : "") + b.text_);
    }
    friend bool operator==(const IString& a, const IString& b) { return a.text_ == b.text_; }
    friend bool operator==(const IString& a, const char* b) { return a.text_ == (b ? b : ""); }

private:
    std::string text_;
};
