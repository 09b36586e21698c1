#pragma once

// A text that an API function hands out (orvGetJPeltConfiguration,
// orvGetProxy ...), wiped and released with orvDeleteBuffer.

#include <cstring>
#include <string>

#include "src/base/api/orvapi.h"

class ApiText {
public:
    ApiText() = default;
    ApiText(const ApiText &) = delete;
    ApiText &operator=(const ApiText &) = delete;
    ~ApiText() { release(); }
    // The place for the API to store a new text; a text held is released first.
    char **out() {
        release();
        return &text_;
    }
    // A copy; empty when no text is held.
    std::string str() const { return text_ ? std::string(text_) : std::string(); }
    void release() {
        if (text_) orvDeleteBuffer(text_, static_cast<int>(std::strlen(text_)));
        text_ = nullptr;
    }

private:
    char *text_ = nullptr;
};
