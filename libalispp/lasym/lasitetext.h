#pragma once

#include "labasic/laexception.h"

// The constant six-line text of a throw site, typed by the class it is
// thrown with. Lets shared code raise a failure with the text of the site
// that owns it (LA_SITE expands __FILE__ and __LINE__ where it is written).
template <class E>
struct LaSiteText {
    const char *text;

    [[noreturn]] void raise() const {
        E exception;
        exception.setText(text);
        throw exception;
    }
};

#define LA_SITE(cls, reason, function) (LaSiteText<cls>{LA_SITE_TEXT(cls, reason, function)})
