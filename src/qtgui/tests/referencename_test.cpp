/*
 * Feeds reference URIs to referenceDocumentName and checks its two results together: the
 * percent-decoded name it writes out, and whether that name is a plain file name. The name is
 * expected even when the verdict is false.
 */
#include <gtest/gtest.h>

#include <string>

#include "src/qtgui/referencename.h"

namespace {

TEST(ReferenceName, OnlyPlainFileNamesSurviveDecoding) {
    struct Case {
        std::string uri;
        std::string decoded;
        bool plain;
    };
    // The verdict goes by the decoded text: "%2E%2E" is refused like "..". The NUL case passes its
    // length, 4 + 1 + 4 = 9, or the string would end at "name".
    const Case cases[] = {
        {"dane.txt", "dane.txt", true},
        {"faktura%20marzec.xml", "faktura marzec.xml", true},
        {"za%C5%BC%C3%B3%C5%82%C4%87.pdf", "zażółć.pdf", true},
        {"100%.txt", "100%.txt", true},
        {"bad%zzescape", "bad%zzescape", true},
        {"tail%4", "tail%4", true},
        {"..", "..", false},
        {"%2E%2E", "..", false},
        {".", ".", false},
        {"", "", false},
        {"../etc/passwd", "../etc/passwd", false},
        {"%2E%2E%2Fsecret", "../secret", false},
        {"sub/doc.txt", "sub/doc.txt", false},
        {"/etc/passwd", "/etc/passwd", false},
        {"..%5Cwin.ini", "..\\win.ini", false},
        {"name%00.txt", std::string("name\0.txt", 9), false},
        {"line%0Abreak", "line\nbreak", false},
        {"http://example.com/doc", "http://example.com/doc", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.uri);
        std::string name;
        EXPECT_EQ(referenceDocumentName(c.uri, name), c.plain);
        EXPECT_EQ(name, c.decoded);
    }
}

}  // namespace
