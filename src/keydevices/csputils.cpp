#include "src/keydevices/csputils.h"

#include <cstring>
#include <map>
#include <stdexcept>
#include <vector>

#include "libutils/src/logger.h"
#include "src/core/algutils.h"

using namespace orvalis::platform;

namespace {

// A provider that asks for more than this per enumeration entry, or lists
// more entries than this, is not followed further.
constexpr DWORD kMaxEnumEntrySize = 64 * 1024;
constexpr int kMaxEnumEntries = 4096;

Logger *cspLogger() {
    static Logger *const logger = getLogger();
    return logger;
}

std::string digestName(int digestAlgorithm) {
    const char *name = algorithmNameById(digestAlgorithm);
    return name ? name : std::to_string(digestAlgorithm);
}

[[noreturn]] void throwCallFailure(const char *call, DWORD code) {
    throw std::runtime_error(std::string(call) + " - kod błędu: " + std::to_string(code) + "; " +
                             CspUtils::errorText(code));
}

}  // namespace

std::string CspUtils::errorText(std::uint32_t code) {
    const std::string text = systemErrorText(code);
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string cryptoApiFailureText(const std::string &prefix, std::uint32_t code) {
    return prefix + CspUtils::errorText(code) + " Kod błędu: " + std::to_string(code);
}

std::set<CspUtils::ALG_ID> CspUtils::providerHashAlgorithms(HCRYPTPROV prov) {
    std::set<ALG_ID> algorithms;
    std::vector<BYTE> buffer(sizeof(PROV_ENUMALGS));
    DWORD flags = CRYPT_FIRST;
    for (int entries = 0; entries < kMaxEnumEntries;) {
        DWORD size = static_cast<DWORD>(buffer.size());
        const bool read = CryptGetProvParam(prov, PP_ENUMALGS, buffer.data(), &size, flags);
        const DWORD code = read ? ERROR_SUCCESS : GetLastError();
        if (!read && code == ERROR_NO_MORE_ITEMS) break;
        if ((read && size > buffer.size()) || (!read && code == ERROR_MORE_DATA)) {
            if (size <= buffer.size() || size > kMaxEnumEntrySize) {
                throw std::runtime_error(
                    "Microsoft CSP - wystąpił błąd odczytywania dostępnych algorytmów skrótu (error code: " +
                    std::to_string(ERROR_MORE_DATA) + "): " + errorText(ERROR_MORE_DATA));
            }
            buffer.resize(size);
            continue;
        }
        if (!read) {
            throw std::runtime_error(
                "Microsoft CSP - wystąpił błąd odczytywania dostępnych algorytmów skrótu (error code: " +
                std::to_string(code) + "): " + errorText(code));
        }
        if (size >= sizeof(ALG_ID)) {
            ALG_ID algId = 0;
            std::memcpy(&algId, buffer.data(), sizeof algId);
            if ((algId & ALG_CLASS_MASK) == ALG_CLASS_HASH) algorithms.insert(algId);
        }
        flags = CRYPT_NEXT;
        ++entries;
    }
    return algorithms;
}

CspUtils::ALG_ID CspUtils::hashAlgId(int digestAlgorithm, HCRYPTPROV prov) {
    static const std::map<int, ALG_ID> kAlgorithms = {
        {8, CALG_MD5}, {1, CALG_SHA1}, {3, CALG_SHA_256}, {4, CALG_SHA_384}, {5, CALG_SHA_512}};
    const auto found = kAlgorithms.find(digestAlgorithm);
    if (found == kAlgorithms.end())
        throw std::runtime_error("Microsoft CSP nie wspiera wybranego algorytmu skrótu: " + digestName(digestAlgorithm));
    if (!providerHashAlgorithms(prov).count(found->second)) {
        throw std::runtime_error("Wybrany Microsoft CSP provider nie wspiera wybranego algorytmu skrótu: " +
                                 digestName(digestAlgorithm));
    }
    return found->second;
}

CspUtils::HCRYPTHASH CspUtils::createHashWithValue(HCRYPTPROV prov, ALG_ID algId, const std::uint8_t *digest,
                                                   std::uint32_t digestLen) {
    HCRYPTHASH hash = 0;
    if (!CryptCreateHash(prov, algId, 0, 0, &hash)) throwCallFailure("CryptCreateHash", GetLastError());
    try {
        DWORD hashSize = 0;
        DWORD length = sizeof hashSize;
        if (!CryptGetHashParam(hash, HP_HASHSIZE, reinterpret_cast<BYTE *>(&hashSize), &length, 0))
            throwCallFailure("CryptGetHashParam(HP_HASHSIZE)", GetLastError());
        if (digestLen != hashSize) {
            throw std::runtime_error(
                "Podany skrót nie odpowiada zadanemu algorytmowi skrótu. Podana długość: " + std::to_string(digestLen) +
                ", oczekiwana: " + std::to_string(hashSize));
        }
        if (!CryptSetHashParam(hash, HP_HASHVAL, digest, 0))
            throwCallFailure("CryptSetHashParam(HP_HASHVAL)", GetLastError());
    } catch (...) {
        CryptDestroyHash(hash);
        throw;
    }
    return hash;
}

void CspUtils::signHash(HCRYPTHASH hash, std::uint32_t keySpec, std::uint8_t *signature,
                        std::uint32_t *signatureLen) {
    DWORD needed = 0;
    if (!CryptSignHashA(hash, keySpec, nullptr, 0, nullptr, &needed))
        throwCallFailure("CryptSignHash(get size)", GetLastError());
    if (needed > *signatureLen) {
        throw std::runtime_error("Podano za mały bufor na podpis. Podana długość: " + std::to_string(*signatureLen) +
                                 ", oczekiwana: " + std::to_string(needed));
    }
    DWORD length = *signatureLen;
    if (!CryptSignHashA(hash, keySpec, nullptr, 0, signature, &length))
        throwCallFailure("CryptSignHash", GetLastError());
    *signatureLen = length;
}

int CspUtils::rsaRawSign(HCRYPTPROV prov, std::uint32_t keySpec, int digestAlgorithm, const std::uint8_t *digest,
                         std::uint32_t digestLen, std::uint8_t *signature, std::uint32_t *signatureLen) {
    const auto logFailure = [](const std::exception &failure) {
        Logger *logger = cspLogger();
        if (logger->isLevelEnabled(kLogDebug))
            logger->debug((std::string("CspUtils::rsaRawSign - ") + failure.what()).c_str());
    };
    HCRYPTHASH hash = 0;
    try {
        hash = createHashWithValue(prov, hashAlgId(digestAlgorithm, prov), digest, digestLen);
    } catch (const std::exception &failure) {
        logFailure(failure);
        return 1;
    }
    int result = 0;
    try {
        signHash(hash, keySpec, signature, signatureLen);
    } catch (const std::exception &failure) {
        logFailure(failure);
        result = 14;
    }
    CryptDestroyHash(hash);
    return result;
}
