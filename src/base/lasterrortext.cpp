/*
 * Keeps one string per thread, which take swaps against an empty one so that nothing stays behind.
 */
#include "src/base/lasterrortext.h"

LastErrorText &LastErrorText::instance() {
    thread_local LastErrorText holder;
    return holder;
}

void LastErrorText::set(const char *text) {
    if (text) text_ = text;
}

void LastErrorText::get(std::string &out) { out = text_; }

std::string LastErrorText::take() {
    std::string text;
    text.swap(text_);
    return text;
}
