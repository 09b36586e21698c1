#pragma once

// One call's outcome in the wrapper tests' call sequences, run straight and
// through the wrapper and compared.

#include <ostream>
#include <string>
#include <vector>

#include "cryptoapi/cryptoapi.h"

namespace wrappertest {

using orvalis::platform::BOOL;
using orvalis::platform::BYTE;
using orvalis::platform::DWORD;

struct Step {
    std::string name;
    BOOL result;
    DWORD error;
    std::vector<BYTE> output;
    bool operator==(const Step &) const = default;
};

inline std::ostream &operator<<(std::ostream &out, const Step &s) {
    return out << s.name << " -> " << s.result << " / 0x" << std::hex << s.error << std::dec << " ("
               << s.output.size() << " bytes)";
}

inline std::vector<BYTE> bytes(const BYTE *p, DWORD n) { return std::vector<BYTE>(p, p + n); }

}  // namespace wrappertest
