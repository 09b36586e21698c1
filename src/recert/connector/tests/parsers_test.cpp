// The connector's readers of outside text: service addresses and the
// server errors of a fault detail.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/recert/connector/servererrors.h"
#include "src/remote/serviceurl.h"

namespace {

TEST(ParseServiceUrl, RewritesToPlainHttpWithAPort) {
    struct Row {
        const char *in;
        const char *out;
    };
    const Row rows[] = {
        {"https://host/ws/recert", "http://host:443/ws/recert"},
        {"http://host:8080/ws/recert", "http://host:8080/ws/recert"},
        {"http://host/ws", "http://host:80/ws"},
        {"https://host", "http://host:443"},
        {"https://host/ws?x=1#f", "http://host:443/ws"},
        {"https://host/ws#f?x", "http://host:443/ws"},
        {"https://host:8443/ws", "http://host:8443/ws"},
        {"https://host//ws/recert", "http://host:443//ws/recert"},
        {"https://host:", "http://host:443"},
        {"http://host?x", "http://host?x:80"},
        {"http://host:80?x/p", "http://host:80?x/p"},
        {"https://h\xc3\xb3st/ws", "http://h\xc3\xb3st:443/ws"},
        // Not of the form: unchanged.
        {"ftp://host/ws", "ftp://host/ws"},
        {"HTTPS://host/ws", "HTTPS://host/ws"},
        {"https://", "https://"},
        {"https:///ws", "https:///ws"},
        {"https://:443/ws", "https://:443/ws"},
        {"https://host/w s", "https://host/w s"},
        {" https://host/ws", " https://host/ws"},
        {"", ""},
    };
    // The parser rewrites its argument in place, so each row starts from a fresh string. EXPECT_EQ
    // lets the remaining rows run after a mismatch, and the streamed input names the row that
    // failed.
    for (const Row &row : rows) {
        std::string address = row.in;
        remote::parseServiceUrl(address);
        EXPECT_EQ(address, row.out) << row.in;
    }
}

// The expected pairs describe a literal text scan, not an XML parse: a prefixed errors tag, one
// with an attribute or one never closed yields nothing. Within the element a code counts only with
// a message after it, so a trailing code B is dropped while the pair before it stays. Empty
// elements still form a pair of empty strings.
TEST(ParseServerErrors, ScansTheDetailText) {
    using Errors = std::vector<std::pair<std::string, std::string>>;
    struct Row {
        const char *detail;
        Errors errors;
    };
    const std::vector<Row> rows = {
        {"<a:WSRecertException><problem><errors><code>A</code><message>m1</message>"
         "<code>B</code><message>m2</message></errors></problem></a:WSRecertException>",
         {{"A", "m1"}, {"B", "m2"}}},
        // Only the first errors element is read; entities stay as written.
        {"<errors><code>A</code><message>x &amp; y</message></errors><errors><code>B</code><message>n</message></errors>",
         {{"A", "x &amp; y"}}},
        {"<errors><message>m</message><code>C</code></errors>", {}},
        {"<errors><code>C</code><message>m</message>", {}},
        {"<r:errors><code>C</code><message>m</message></r:errors>", {}},
        {"<errors attr=\"1\"><code>C</code><message>m</message></errors>", {}},
        {"<errors><code></code><message></message></errors>", {{"", ""}}},
        {"<errors><code>A</code><message>m</message><code>B</code></errors>", {{"A", "m"}}},
        {"</errors><errors>", {}},
        {"", {}},
    };
    for (const Row &row : rows) {
        // The errors are copied into plain string pairs so that the whole list, order and length
        // included, is compared at once.
        Errors read;
        for (const RecertServerError &error : parseServerErrors(row.detail)) read.emplace_back(error.code, error.message);
        EXPECT_EQ(read, row.errors) << row.detail;
    }
}

}  // namespace
