/*
 * Checks an exception text line by line and reports the first difference in the assertion message.
 * The text is split into views that point into the caller's string, so nothing is copied until a
 * message is built.
 */
#include "testsupport/exception_text.h"

#include <vector>

namespace orvalis::test {

namespace {

// A final newline adds no empty line: "a\nb\n" and "a\nb" both give two entries, so the caller
// must check the terminator itself.
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            out.push_back(text);  // unterminated last line
            break;
        }
        out.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    return out;
}

bool isDecimal(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

::testing::AssertionResult isSiteText(const char *text, std::string_view exception, std::string_view reason,
                                      std::string_view function, std::string_view file) {
    // This has to come first, because building a string_view from null is undefined.
    if (text == nullptr) return ::testing::AssertionFailure() << "text is null";
    const std::string_view all(text);
    const std::vector<std::string_view> got = lines(all);
    const std::string expected[] = {"LIBRARY: libalispp",
                                    "EXCEPTION: " + std::string(exception),
                                    "REASON: " + std::string(reason),
                                    "FUNCTION: " + std::string(function),
                                    "FILE: " + std::string(file)};
    // The count is tested first: six lines mean the text is not empty, which back() requires.
    if (got.size() != 6 || all.back() != '\n')
        return ::testing::AssertionFailure() << "not six terminated lines:\n" << all;
    for (std::size_t i = 0; i < 5; ++i)
        if (got[i] != expected[i])
            return ::testing::AssertionFailure() << "line " << i + 1 << " is \"" << got[i] << "\", expected \""
                                                 << expected[i] << "\"";
    // The prefix is six characters long, so "LINE: 42" leaves "42". A bare "LINE: " fails because
    // isDecimal rejects an empty string.
    if (got[5].substr(0, 6) != "LINE: " || !isDecimal(got[5].substr(6)))
        return ::testing::AssertionFailure() << "line 6 is \"" << got[5] << "\"";
    return ::testing::AssertionSuccess();
}

}  // namespace orvalis::test
