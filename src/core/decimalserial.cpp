#include "src/core/decimalserial.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "libasn/asnint.h"

bool decimalToSerial(const char *text, int length, ASNinteger &serial) {
    if (!text || length <= 0) return false;
    // Big-endian magnitude, multiplied by ten and added to per digit.
    std::vector<std::uint8_t> magnitude;
    for (int i = 0; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        unsigned carry = static_cast<unsigned>(text[i] - '0');
        for (auto octet = magnitude.rbegin(); octet != magnitude.rend(); ++octet) {
            const unsigned value = *octet * 10u + carry;
            *octet = static_cast<std::uint8_t>(value & 0xFF);
            carry = value >> 8;
        }
        if (carry) magnitude.insert(magnitude.begin(), static_cast<std::uint8_t>(carry));
    }
    if (magnitude.empty()) magnitude.push_back(0);
    return serial.setUnsigned(magnitude.data(), static_cast<int>(magnitude.size())) == 1;
}

std::string serialToDecimal(ASNinteger &serial) {
    const std::uint8_t *octets = serial.valueData();
    std::vector<std::uint8_t> magnitude;
    if (octets) magnitude.assign(octets, octets + serial.length);
    std::string digits;
    // Repeated division by ten of the big-endian magnitude.
    while (std::any_of(magnitude.begin(), magnitude.end(), [](std::uint8_t b) { return b != 0; })) {
        unsigned remainder = 0;
        for (std::uint8_t &octet : magnitude) {
            const unsigned value = (remainder << 8) | octet;
            octet = static_cast<std::uint8_t>(value / 10);
            remainder = value % 10;
        }
        digits.push_back(static_cast<char>('0' + remainder));
    }
    if (digits.empty()) digits = "0";
    std::reverse(digits.begin(), digits.end());
    return digits;
}
