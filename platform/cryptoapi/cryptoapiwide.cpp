// The wide-character calls: UTF-16 names over the UTF-8 ones of the
// registry and the providers.

#include <algorithm>
#include <optional>
#include <string>

#include "cryptoapi/cryptoapi.h"

namespace orvalis::platform {

namespace {

// UTF-8 of a NUL-terminated UTF-16 text; nothing for a lone surrogate.
std::optional<std::string> narrowFromWide(const char16_t *text) {
    std::string out;
    for (const char16_t *p = text; *p; ++p) {
        std::uint32_t c = *p;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (p[1] < 0xDC00 || p[1] > 0xDFFF) return std::nullopt;
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return std::nullopt;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | c >> 6));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | c >> 12));
            out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | c >> 18));
            out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// UTF-16 of a UTF-8 text; nothing for a malformed sequence.
std::optional<std::u16string> wideFromNarrow(const std::string &text) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t extra = lead < 0x80             ? 0
                                  : (lead & 0xE0) == 0xC0 ? 1
                                  : (lead & 0xF0) == 0xE0 ? 2
                                  : (lead & 0xF8) == 0xF0 ? 3
                                                          : 4;
        if (extra == 4 || i + extra >= text.size()) return std::nullopt;
        std::uint32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            c = c << 6 | (next & 0x3F);
        }
        static constexpr std::uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        if (c < kLeast[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
        if (c >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
        i += extra + 1;
    }
    return out;
}

}  // namespace

BOOL CryptAcquireContextW(HCRYPTPROV *phProv, const char16_t *szContainer, const char16_t *szProvider,
                          DWORD dwProvType, DWORD dwFlags) {
    if (phProv) *phProv = 0;
    std::optional<std::string> container;
    std::optional<std::string> provider;
    if (szContainer && !(container = narrowFromWide(szContainer))) {
        SetLastError(NTE_BAD_KEYSET);
        return FALSE;
    }
    if (szProvider && !(provider = narrowFromWide(szProvider))) {
        SetLastError(NTE_KEYSET_NOT_DEF);
        return FALSE;
    }
    return CryptAcquireContextA(phProv, container ? container->c_str() : nullptr,
                                provider ? provider->c_str() : nullptr, dwProvType, dwFlags);
}

BOOL CryptEnumProvidersW(DWORD dwIndex, DWORD *pdwReserved, DWORD dwFlags, DWORD *pdwProvType, char16_t *szProvName,
                         DWORD *pcbProvName) {
    if (pdwReserved || dwFlags || !pdwProvType || !pcbProvName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD narrowLength = 0;
    if (!CryptEnumProvidersA(dwIndex, nullptr, 0, pdwProvType, nullptr, &narrowLength)) return FALSE;
    std::string name(narrowLength, '\0');
    if (!CryptEnumProvidersA(dwIndex, nullptr, 0, pdwProvType, name.data(), &narrowLength)) return FALSE;
    name.resize(narrowLength ? narrowLength - 1 : 0);
    const auto wide = wideFromNarrow(name);
    if (!wide) {
        SetLastError(NTE_KEYSET_NOT_DEF);
        return FALSE;
    }
    const DWORD needed = static_cast<DWORD>((wide->size() + 1) * sizeof(char16_t));
    const DWORD available = *pcbProvName;
    *pcbProvName = needed;
    if (!szProvName) return TRUE;
    if (available < needed) {
        SetLastError(ERROR_MORE_DATA);
        return FALSE;
    }
    std::copy(wide->c_str(), wide->c_str() + wide->size() + 1, szProvName);
    return TRUE;
}

}  // namespace orvalis::platform
