#pragma once

// The suite and version settings the handshake tests start from.

#include <cstdint>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "src/tls/tls_tables.h"
#include "src/tls/tls_connection.h"
#include "testsupport/run_command.h"

namespace tls_test {

// Every suite of both lists, the TLS 1.3 list first.
inline std::vector<std::uint32_t> allSuites() {
    std::vector<std::uint32_t> codes;
    std::size_t count = 0;
    const TlsCipherSuite *rows = tls13CipherSuites(count);
    for (std::size_t i = 0; i < count; ++i) codes.push_back(rows[i].id);
    rows = tls12CipherSuites(count);
    for (std::size_t i = 0; i < count; ++i) codes.push_back(rows[i].id);
    return codes;
}

// Options that enable TLS 1.0 to 1.3.
inline std::map<int, int> allVersions() {
    return {{TLSAPI::TLS_OPTION_USE_VERSION_10, 1}, {TLSAPI::TLS_OPTION_USE_VERSION_11, 1},
            {TLSAPI::TLS_OPTION_USE_VERSION_12, 1}, {TLSAPI::TLS_OPTION_USE_VERSION_13, 1}};
}

// False when the system's openssl has none of the suites that `flags` name
// after "-cipher" (Debian's build lacks finite-field DHE); true without one.
inline bool opensslHasCipher(const std::vector<std::string> &flags) {
    for (std::size_t i = 0; i + 1 < flags.size(); ++i)
        if (flags[i] == "-cipher") return orvalis::test::runCommand({"openssl", "ciphers", "-s", flags[i + 1]}).ok();
    return true;
}

// The rows of a peer table that could not run: each is reported, and the
// test is skipped only when no row ran.
class SkippedRows {
public:
    void skip(const std::string &row, const std::string &why) {
        ++count;
        std::cout << "[ SKIPPED  ] row \"" << row << "\": " << why << std::endl;
    }
    template <class Table>
    bool all(const Table &table) const {
        return count == std::size(table);
    }

private:
    std::size_t count = 0;
};

}  // namespace tls_test
