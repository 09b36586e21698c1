/*
 * Finds the key container that belongs to a certificate by comparing public keys, then stores the
 * certificate with a link to that container. The register functions list a provider's containers
 * and try them one by one through registerInContainers and registerCertificate, which reads each
 * key with readContainerPublicKey. The reason for a failure travels in the thread's last error, so
 * cleanup on the way must not overwrite it.
 */
#include "src/qtgui/cspcontainers.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "certstore/usercertstore.h"
#include "cryptoapi/cryptoapi.h"
#include "libx509/certificate.h"
#include "libx509/subpubkeyinfo.h"
#include "src/misc/no_oop.h"
#include "src/qtgui/guiexceptions.h"

namespace CspContainers {

using namespace orvalis::platform;

namespace {

constexpr DWORD kEnumBufferSize = 1024;
constexpr DWORD kBlobHeaderSize = sizeof(BLOBHEADER) + sizeof(RSAPUBKEY);
constexpr const char *kUserStore = "MY";
// The wait before the second key pair when the reader was not ready.
constexpr auto kReaderRetryDelay = std::chrono::milliseconds(100);

// Releases a context (and a key) keeping the thread's last error.
class ContextGuard {
public:
    explicit ContextGuard(HCRYPTPROV context) : context_(context) {}
    ~ContextGuard() {
        // Saved because the two cleanup calls may change the last error, which registerCertificate
        // and registerInContainers read to recognise a cancelled prompt.
        const DWORD error = GetLastError();
        // The key handle goes first, since it is not valid once its context is released.
        if (key) CryptDestroyKey(key);
        CryptReleaseContext(context_, 0);
        SetLastError(error);
    }
    // A copy would release the same context twice.
    ContextGuard(const ContextGuard &) = delete;
    ContextGuard &operator=(const ContextGuard &) = delete;
    // Public so that CryptGetUserKey can write the handle straight into it; 0 means there is no
    // key to destroy.
    HCRYPTKEY key = 0;

private:
    HCRYPTPROV context_;
};

bool samePublicKey(SubPubKeyInfo &a, SubPubKeyInfo &b) {
    return a.algorithm == b.algorithm && a.subjectPublicKey.equals(b.subjectPublicKey);
}

// True when the key pair `keySpec` of the container holds the certificate's key.
bool keyMatches(const std::string &provider, const std::string &container, DWORD keySpec,
                SignedCertificate &certificate) {
    SubPubKeyInfo key;
    // The last error is left as the provider set it, so the caller can tell a cancel or a missing
    // reader from a wrong key.
    if (!readContainerPublicKey(provider, container, keySpec, key)) return false;
    if (samePublicKey(key, certificate.tbsCertificate.subjectPublicKeyInfo)) return true;
    // The key was read but is another one. Setting the error replaces a stale value, such as an
    // earlier cancel, that would end the search too early.
    SetLastError(NTE_BAD_KEY);
    return false;
}

// Turns an exception or an empty encoding into false, so the callers have one failure to handle.
bool encodeCertificate(SignedCertificate &certificate, std::vector<std::uint8_t> &der) {
    try {
        return certificate.encode(der) > 0 && !der.empty();
    } catch (const std::exception &) {
        return false;
    }
}

std::size_t utf16Units(const std::string &text) { return Utf8ToUnicode(text).size(); }

// The content octets of a DER INTEGER of a big-endian magnitude: no leading
// zero octets, one zero octet before a set high bit.
std::vector<std::uint8_t> integerOctets(const std::uint8_t *magnitude, std::size_t length) {
    // The loop stops before the last octet, so zero stays one octet. 00 01 00 01 becomes 01 00 01,
    // while 00 80 is cut to 80 and then gets its zero back, because a set high bit would make the
    // INTEGER negative. Empty input gives a single 00.
    std::size_t skip = 0;
    while (skip + 1 < length && magnitude[skip] == 0) ++skip;
    std::vector<std::uint8_t> octets(magnitude + skip, magnitude + length);
    if (octets.empty() || (octets[0] & 0x80)) octets.insert(octets.begin(), 0);
    return octets;
}

}  // namespace

std::set<std::string> listContainers(const std::string &provider) {
    HCRYPTPROV context = 0;
    // CRYPT_VERIFYCONTEXT opens the provider without any key container, which is enough to list
    // them.
    if (!CryptAcquireContextA(&context, nullptr, provider.c_str(), PROV_RSA_FULL, CRYPT_VERIFYCONTEXT))
        throw CspException(std::to_string(GetLastError()));
    // The set drops repeated names and sorts the rest; registration later tries them in this
    // order.
    std::set<std::string> containers;
    std::vector<BYTE> buffer(kEnumBufferSize + 1);
    for (DWORD flags = CRYPT_FIRST;; flags = CRYPT_NEXT) {
        // Cleared on every pass so that no tail of a longer earlier name can follow a shorter one.
        std::fill(buffer.begin(), buffer.end(), 0);
        // The call overwrites the length, so it is set again for each name.
        DWORD length = kEnumBufferSize;
        if (!CryptGetProvParam(context, PP_ENUMCONTAINERS, buffer.data(), &length, flags)) {
            // Read before the context is released, as the release may change it.
            const DWORD error = GetLastError();
            CryptReleaseContext(context, 0);
            if (error == ERROR_NO_MORE_ITEMS) return containers;
            throw CspException(std::to_string(error));
        }
        // The name up to its NUL; the extra zero byte ends one that fills the buffer.
        containers.insert(reinterpret_cast<const char *>(buffer.data()));
    }
}

bool listProviders(DWORD type, std::set<std::string> &providers) {
    for (DWORD index = 0;; ++index) {
        DWORD providerType = 0;
        // The first call asks only for the size of the name, the second fetches it.
        DWORD length = 0;
        if (!CryptEnumProvidersA(index, nullptr, 0, &providerType, nullptr, &length)) return true;
        std::vector<char> name;
        try {
            // One byte more than reported, so the name ends in a zero in any case.
            name.assign(length + 1, 0);
        } catch (const std::bad_alloc &) {
            return false;
        }
        if (!CryptEnumProvidersA(index, nullptr, 0, &providerType, name.data(), &length))
            return GetLastError() == ERROR_NO_MORE_ITEMS;
        if (providerType == type) providers.insert(name.data());
    }
}

bool readContainerPublicKey(const std::string &provider, const std::string &container, DWORD keySpec,
                            SubPubKeyInfo &out) {
    HCRYPTPROV context = 0;
    // Opens the existing container with access to its keys, unlike listContainers; the provider
    // may turn to the card here.
    if (!CryptAcquireContextA(&context, container.c_str(), provider.c_str(), PROV_RSA_FULL, 0)) return false;
    ContextGuard guard(context);
    if (!CryptGetUserKey(context, keySpec, &guard.key)) return false;
    // The export without a buffer gives the size needed; the second one fills the blob and may
    // report a smaller length.
    DWORD length = 0;
    if (!CryptExportKey(guard.key, 0, PUBLICKEYBLOB, 0, nullptr, &length)) return false;
    std::vector<BYTE> blob(length, 0);
    if (!CryptExportKey(guard.key, 0, PUBLICKEYBLOB, 0, blob.data(), &length)) return false;
    // Must come before the copies below, which read both fixed headers, and before the subtraction
    // in the next check, which would otherwise wrap around.
    if (length > blob.size() || length < kBlobHeaderSize) return false;
    BLOBHEADER header;
    RSAPUBKEY rsa;
    // Copied out rather than cast, because a byte buffer need not be aligned for these structures.
    std::memcpy(&header, blob.data(), sizeof header);
    std::memcpy(&rsa, blob.data() + sizeof header, sizeof rsa);
    // Rounds bits up to whole bytes: 2048 gives 256 and 1025 gives 129.
    const std::size_t modulusLength = (static_cast<std::size_t>(rsa.bitlen) + 7) / 8;
    // Accepts only an RSA public key whose modulus lies entirely within the bytes received.
    if (header.bType != PUBLICKEYBLOB || (header.aiKeyAlg != CALG_RSA_KEYX && header.aiKeyAlg != CALG_RSA_SIGN) ||
        rsa.magic != RSA1_MAGIC || modulusLength == 0 || modulusLength > length - kBlobHeaderSize)
        return false;
    // The blob keeps the modulus least significant byte first.
    const BYTE *stored = blob.data() + kBlobHeaderSize;
    std::vector<std::uint8_t> modulus(stored, stored + modulusLength);
    std::reverse(modulus.begin(), modulus.end());
    // Written most significant byte first: 65537 becomes 00 01 00 01, which integerOctets shortens
    // to 01 00 01.
    const std::uint8_t exponent[4] = {static_cast<std::uint8_t>(rsa.pubexp >> 24),
                                      static_cast<std::uint8_t>(rsa.pubexp >> 16),
                                      static_cast<std::uint8_t>(rsa.pubexp >> 8),
                                      static_cast<std::uint8_t>(rsa.pubexp)};
    // A 2048-bit modulus with its top bit set comes to 257 octets, the first being the sign zero.
    const auto n = integerOctets(modulus.data(), modulus.size());
    const auto e = integerOctets(exponent, sizeof exponent);
    return out.setRSAKey(n.data(), static_cast<int>(n.size()), e.data(), static_cast<int>(e.size()));
}

bool registerCertificate(const std::vector<std::uint8_t> &der, const std::string &provider,
                         const std::string &container) {
    // Names that do not fit a link are refused whole, never cut.
    const std::size_t containerUnits = utf16Units(container);
    const std::size_t providerUnits = utf16Units(provider);
    if (containerUnits == 0 || providerUnits == 0 || containerUnits > kMaxLinkNameUnits ||
        providerUnits > kMaxLinkNameUnits) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    SignedCertificate certificate;
    // Parsed before the provider is asked, so empty or malformed input never reaches the card.
    if (der.empty() || certificate.readFrom(der, 0) <= 0) {
        SetLastError(CRYPT_E_ASN1_BADTAG);
        return false;
    }
    // The key exchange pair is tried first, then the signature pair; the one that matches is
    // recorded in the link.
    DWORD keySpec = AT_KEYEXCHANGE;
    if (!keyMatches(provider, container, AT_KEYEXCHANGE, certificate)) {
        // Taken at once, before another call can replace it.
        const DWORD error = GetLastError();
        // Going on to the second pair could prompt a user who has just cancelled. The last error
        // still holds the cancel for registerInContainers.
        if (error == SCARD_W_CANCELLED_BY_USER) return false;
        if (error == SCARD_E_READER_UNAVAILABLE) std::this_thread::sleep_for(kReaderRetryDelay);
        keySpec = AT_SIGNATURE;
        if (!keyMatches(provider, container, AT_SIGNATURE, certificate)) return false;
    }
    // Opened only after a key has matched, so a failed search leaves the store untouched.
    WritableCertStore store;
    if (const int error = WritableCertStore::open(kUserStore, store)) {
        // The store reports errno values; callers expect Windows codes in the last error.
        SetLastError(error == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
        return false;
    }
    const CertKeyLink link{container, provider, PROV_RSA_FULL, 0, keySpec};
    if (const int error = store.add(der, &link, true)) {
        SetLastError(error == ENOSPC ? ERROR_DISK_FULL : ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

int registerInContainers(const std::vector<std::uint8_t> &der, const std::string &provider,
                         const std::set<std::string> &containers, const std::string &readerName) {
    for (const std::string &container : containers) {
        // Reader "R 0" and container "c1" give \\.\R 0\c1.
        const std::string name = readerName.empty() ? container : "\\\\.\\" + readerName + "\\" + container;
        if (registerCertificate(der, provider, name)) return 1;
        // Only a cancel ends the search; after any other failure the next container is tried.
        if (GetLastError() == SCARD_W_CANCELLED_BY_USER) return -1;
    }
    return 0;
}

bool registerInBaseCsp(const std::vector<std::uint8_t> &der, const std::string &readerName) {
    // Listing the containers throws when the provider cannot be opened, and that becomes false
    // here. A cancel, -1, also ends as false because only 1 counts.
    try {
        const std::set<std::string> containers = listContainers(kBaseCspName);
        if (containers.empty()) return false;
        return registerInContainers(der, kBaseCspName, containers, readerName) == 1;
    } catch (const std::exception &) {
        return false;
    }
}

bool registerInBaseCsp(SignedCertificate &certificate, const std::string &readerName) {
    std::vector<std::uint8_t> der;
    return encodeCertificate(certificate, der) && registerInBaseCsp(der, readerName);
}

int registerInKalvexCsp(const std::vector<std::uint8_t> &der, const std::string &readerName) {
    std::set<std::string> providers;
    if (!listProviders(PROV_RSA_FULL, providers)) return 0;
    std::string provider;
    // The current provider name wins when both are installed; with neither the answer is 0.
    if (providers.count(kKalvexCspName)) provider = kKalvexCspName;
    else if (providers.count(kKalvexCspOldName)) provider = kKalvexCspOldName;
    else return 0;
    // The exception of listContainers is not caught here, unlike in registerInBaseCsp.
    return registerInContainers(der, provider, listContainers(provider), readerName);
}

int registerInKalvexCsp(SignedCertificate &certificate, const std::string &readerName) {
    std::vector<std::uint8_t> der;
    if (!encodeCertificate(certificate, der)) return 0;
    return registerInKalvexCsp(der, readerName);
}

// The certificate is encoded again and looked up by its DER. A null pointer or a failed encoding
// gives false before the store is touched.
bool deleteCertificateFromStore(SignedCertificate *certificate) {
    if (!certificate) return false;
    std::vector<std::uint8_t> der;
    if (!encodeCertificate(*certificate, der)) return false;
    // A store never written to has nothing to delete (and is not created).
    if (WritableCertStore::lookUp(kUserStore, der) != 0) return false;
    WritableCertStore store;
    if (WritableCertStore::open(kUserStore, store) != 0) return false;
    return store.remove(der) == 0;
}

}  // namespace CspContainers
