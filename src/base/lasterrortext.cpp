#include "src/base/lasterrortext.h"

LastErrorText &LastErrorText::instance() {
    static LastErrorText holder;
    return holder;
}

void LastErrorText::set(const char *text) {
    if (!text) return;
    std::string copy(text);
    std::lock_guard<std::mutex> guard(lock_);
    text_.swap(copy);
}

void LastErrorText::get(std::string &out) {
    std::string copy;
    {
        std::lock_guard<std::mutex> guard(lock_);
        copy = text_;
    }
    out.swap(copy);
}

std::string LastErrorText::take() {
    std::lock_guard<std::mutex> guard(lock_);
    std::string text;
    text.swap(text_);
    return text;
}
