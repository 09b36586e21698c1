#pragma once

#include <string>
#include <string_view>
#include <typeinfo>

#include <gtest/gtest.h>

namespace orvalis::test {

// Checks a libalispp exception text: exactly the six lines LIBRARY
// (libalispp), EXCEPTION, REASON, FUNCTION, FILE with the given values, then
// LINE with a decimal number.
::testing::AssertionResult isSiteText(const char *text, std::string_view exception, std::string_view reason,
                                      std::string_view function, std::string_view file);

// Runs `f`, which must throw exactly `E` (not a subclass), and returns the
// thrown object's what(); records a failure and returns "" otherwise.
template <class E, class F>
std::string thrownText(F &&f) {
    try {
        f();
    } catch (const E &e) {
        if (typeid(e) != typeid(E)) {
            ADD_FAILURE() << "threw " << typeid(e).name() << ", expected exactly " << typeid(E).name();
            return "";
        }
        return e.what();
    }
    ADD_FAILURE() << "nothing thrown, expected " << typeid(E).name();
    return "";
}

}  // namespace orvalis::test
