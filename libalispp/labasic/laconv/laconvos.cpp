#include <cstring>

#include "labasic/lacommon/lalength.h"
#include "labasic/laconv/laconv.h"
#include "labasic/laexception.h"

#define WRONG_CHARACTER                                                                             \
    "Wrong character in converted string (const char *str). Function accepts only characters from set " \
    "{0,1,2,3,4,5,6,7,8,9,A,B,C,D,E,F,a,b,c,d,e,f}."

namespace {

// Value of a hex digit of either case, or -1.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

LaConvOS::LaConvOS(const char *str) {
    const std::size_t count = str == nullptr ? 0 : std::strlen(str);
    if (count % 2 != 0)
        LA_THROW(LaWrongSyntaxException,
                 "Wrong syntax of input string (const char *str). Converted string should have even number of "
                 "characters.",
                 "LaConvOS::LaConvOS(const char *str)");
    if (count == 0) return;
    if (!laFitsLength(count / 2))
        LA_THROW(LaArgumentRangeException, LA_REASON_LENGTH_OVERFLOW, "LaConvOS::LaConvOS(const char *str)");
    const unsigned int octets = static_cast<unsigned int>(count / 2);
    data.setLength(octets);
    LaOctet *out = data.getBuffer();
    for (unsigned int i = 0; i < octets; ++i) {
        const int high = hexDigit(str[2 * std::size_t{i}]);
        if (high < 0)
            LA_THROW(LaWrongSyntaxException, WRONG_CHARACTER, "LaConvOS::LaConvOS(const char *str)");
        const int low = hexDigit(str[2 * std::size_t{i} + 1]);
        if (low < 0)
            LA_THROW(LaWrongSyntaxException, WRONG_CHARACTER, "LaConvOS::LaConvOS(const char *str)");
        out[i] = static_cast<LaOctet>(high * 16 + low);
    }
    length = octets;
}

LaConvOS LaConvOS::operator+(const LaConvOS &other) const {
    LaConvOS sum(getData(), length);
    sum += other;
    return sum;
}
