#include "src/config/profileattr.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "src/core/commonerror.h"

namespace profileattr {

bool badLen(const unsigned *len) { return !len || static_cast<std::int32_t>(*len) < 0; }

int getBytes(const void *value, std::size_t size, void *out, unsigned *len, bool storeNeeded, bool noValueIfEmpty) {
    if (badLen(len)) return CE_BAD_PARAM;
    if (noValueIfEmpty && size == 0) return CE_NO_VALUE;
    if (!out) {
        *len = static_cast<unsigned>(size);
        return CE_OK;
    }
    if (*len < size) {
        if (storeNeeded) *len = static_cast<unsigned>(size);
        return CE_BUFFER_TOO_SHORT;
    }
    if (size) std::memcpy(out, value, size);
    *len = static_cast<unsigned>(size);
    return CE_OK;
}

int getText(const std::string &value, void *out, unsigned *len, bool storeNeeded, bool noValueIfEmpty) {
    return getBytes(value.data(), value.size(), out, len, storeNeeded, noValueIfEmpty);
}

int getBool(bool value, void *out, unsigned *len) {
    if (badLen(len)) return CE_BAD_PARAM;
    if (*len < 4) return CE_BUFFER_TOO_SHORT;
    if (!out) return CE_OK;
    std::memset(out, 0, *len);
    const std::int32_t v = value ? 1 : 0;
    std::memcpy(out, &v, 4);
    return CE_OK;
}

int getInt(std::int32_t value, void *out, unsigned *len, IntGet mode) {
    if (badLen(len)) return CE_BAD_PARAM;
    if (!out) {
        switch (mode) {
            case IntGet::SizeQuery:
                *len = 4;
                return CE_OK;
            case IntGet::KeepLen:
                return CE_OK;
            default:
                return CE_BAD_PARAM;
        }
    }
    if (*len < 4) return CE_BUFFER_TOO_SHORT;
    std::memcpy(out, &value, 4);
    if (mode != IntGet::BufferRequiredLenUntouched) *len = 4;
    return CE_OK;
}

int setText(std::string &target, const void *data, int len, int maxLen) {
    if (len < 0 || len > maxLen || (len > 0 && !data)) return CE_BAD_PARAM;
    target.assign(static_cast<const char *>(data), static_cast<std::size_t>(len));
    return CE_OK;
}

int setPositive(std::string &target, const void *data, int len) {
    if (!data || len < 1) return CE_BAD_PARAM;
    target.assign(static_cast<const char *>(data), static_cast<std::size_t>(len));
    return CE_OK;
}

int setPositive(std::vector<std::uint8_t> &target, const void *data, int len) {
    if (!data || len < 1) return CE_BAD_PARAM;
    const auto *bytes = static_cast<const std::uint8_t *>(data);
    target.assign(bytes, bytes + len);
    return CE_OK;
}

int setBool(bool &target, const void *data, int len) {
    if (!data || len != 4) return CE_BAD_PARAM;
    std::int32_t v;
    std::memcpy(&v, data, 4);
    if (v != 0 && v != 1) return CE_BAD_PARAM;
    target = v == 1;
    return CE_OK;
}

int setInt(std::int32_t &target, const void *data, int len) {
    if (!data || len != 4) return CE_BAD_PARAM;
    std::memcpy(&target, data, 4);
    return CE_OK;
}

bool parseDecimal(const std::string &text, std::int32_t &out) {
    if (text.empty() || text.find('\0') != std::string::npos) return false;
    errno = 0;
    char *end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<std::int32_t>(v);
    return true;
}

std::string upperCase(std::string text) {
    for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace profileattr
