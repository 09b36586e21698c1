// A CryptoAPI provider for tests, with software RSA keys through OpenSSL.
// TESTCSP_DIR holds the containers: <name>.pem the RSA private key (both
// key kinds), <name>.der a certificate answered as KP_CERTIFICATE,
// <name>.conf settings as key=value lines:
//   pin=<text>      a context acquired silently needs this PIN set
//                   (PP_SIGNATURE_PIN or PP_KEYEXCHANGE_PIN) before its key
//   state=blocked|cancelled|refused   CryptGetUserKey fails with the card code
//                   (refused: SCARD_E_INVALID_CHV, a wrong PIN as the card
//                   line's provider reports it)
//   ui=1            CRYPT_SILENT is refused (NTE_SILENT_CONTEXT)
//   hashes=<ids>    the hash ALG_IDs enumerated and accepted (comma list)
//   enumsize=<n>    the buffer size PP_ENUMALGS asks for each entry
//   exchangekey=<file>  the AT_KEYEXCHANGE key from that PEM file of the folder
// A container named "\\.\<reader>\<name>" is <name> in that reader.
// A context acquired with CRYPT_VERIFYCONTEXT and no container enumerates
// the containers (PP_ENUMCONTAINERS: the names of the .conf files); a file
// "enumerror" in the folder holding a number makes that enumeration fail
// with it.
// CRYPT_DELETEKEYSET removes the container's files and keeps no context.
// Session keys: CPGenKey and PLAINTEXTKEYBLOB import and export of AES keys,
// AES-CBC with PKCS#7 padding (KP_IV, zero by default) in CPEncrypt and
// CPDecrypt; CPDeriveKey takes the first key bytes of the hash value. A hash
// holds a value set by HP_HASHVAL, else the digest of what CPEncrypt,
// CPDecrypt and CPHashSessionKey fed it. CPVerifySignature checks a
// PKCS#1 signature, least significant byte first, by a container key or an
// imported PUBLICKEYBLOB. Built with TESTCSP_WITHOUT_DUPLICATE_HASH it lacks
// CPDuplicateHash.
// testcspCount(name) counts the calls of an entry point; testcspAcquired()
// lists the container names acquired (one a line) since testcspClearAcquired();
// testcspOwnerWindow(&window) asks the FuncReturnhWnd of the last table
// received (FALSE when it had none).

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cryptoapi/cspinterface.h"

using namespace orvalis::platform;

namespace {

// Guards the counters, the acquired list and the handle sets. It is not recursive, so code that
// runs while it is held must not call an entry point or a testcsp function.
std::mutex mutex;
std::map<std::string, unsigned long> counts;
std::string acquired;
void (*onAcquire)(const char *) = nullptr;
// Taken from the caller's table in CPAcquireContext and kept for later calls, whichever context
// they use. While it is null, fail returns FALSE without reporting its code.
void (*setLastError)(DWORD) = nullptr;
FuncReturnhWndFn returnWindow = nullptr;

// Takes and releases the mutex by itself, so an entry point calls it before taking its own lock;
// under that lock it would deadlock. Calls that go on to fail are counted too.
void count(const char *name) {
    std::lock_guard<std::mutex> lock(mutex);
    ++counts[name];
}

// Lets a failing path report its code and leave in one statement. The callback runs while the
// entry point holds the mutex, so it must not come back into the provider.
BOOL fail(DWORD code) {
    if (setLastError) setLastError(code);
    return FALSE;
}

// One acquired context: the settings and keys of a container as read at acquire time, plus the
// PINs and enumeration position of this context. Its address is the HCRYPTPROV handle, so it must
// stay in place until CPReleaseContext deletes it. Two acquires of the same name share neither PIN
// nor position.
struct Container {
    std::string name;
    std::map<std::string, std::string> settings;
    std::vector<BYTE> certificate;
    EVP_PKEY *key = nullptr;
    EVP_PKEY *exchangeKey = nullptr;
    // Such a context has no key. CPGetUserKey refuses it by this flag, and its empty hash list
    // stops CPCreateHash, so CPSignHash never gets as far as a null key.
    bool verifyOnly = false;
    std::vector<std::string> enumerated;
    std::vector<ALG_ID> hashes;
    bool silent = false;
    std::string signaturePin;
    std::string exchangePin;
    // Position shared by PP_ENUMCONTAINERS and PP_ENUMALGS. A walk of one kind must start with
    // CRYPT_FIRST, or it goes on from where the other stopped.
    std::size_t enumIndex = 0;
    ~Container() {
        EVP_PKEY_free(key);
        EVP_PKEY_free(exchangeKey);
    }
    // AT_KEYEXCHANGE falls back to the signature key when no exchangekey setting named a second
    // one. The pointer is borrowed; the container keeps ownership.
    EVP_PKEY *keyOf(DWORD keySpec) const { return keySpec == AT_KEYEXCHANGE && exchangeKey ? exchangeKey : key; }
};

// A hash with two sources for its result: value, set through HP_HASHVAL, takes precedence, while
// fed collects raw input that is digested only when the result is asked for. So a result can be
// read and more data fed afterwards.
struct Hash {
    Container *owner = nullptr;
    ALG_ID alg = 0;
    std::vector<BYTE> value;
    std::vector<BYTE> fed;
};

// A key pair of the container (keySpec), an imported public key or an AES
// session key (secret) with its chaining state.
struct Key {
    Container *owner = nullptr;
    // Non-zero only for a key pair of the container; 0 marks session keys and imported public
    // keys. KP_CERTIFICATE and the PUBLICKEYBLOB export depend on it.
    DWORD keySpec = 0;
    ALG_ID alg = 0;
    EVP_PKEY *publicKey = nullptr;
    std::vector<BYTE> secret;
    // The start vector of a message, one AES block long. The running chain lives in cipher, so
    // this stays unchanged while data is processed and the next message starts from it again.
    std::vector<BYTE> iv = std::vector<BYTE>(16);
    // Open only in the middle of a message; null makes the next runCipher call start afresh from
    // secret and iv.
    EVP_CIPHER_CTX *cipher = nullptr;
    bool encrypting = false;
    Key(Container *c, DWORD pairKind, ALG_ID algId) : owner(c), keySpec(pairKind), alg(algId) {}
    // The copy takes the secret and the start vector but no running cipher, so it begins a new
    // message even when the original is halfway through one.
    Key(const Key &other)
        : owner(other.owner), keySpec(other.keySpec), alg(other.alg), publicKey(other.publicKey),
          secret(other.secret), iv(other.iv) {
        // Both objects free publicKey in their destructors, so the copy needs a reference of its
        // own; without it the second free would hit a released key.
        if (publicKey) EVP_PKEY_up_ref(publicKey);
    }
    Key &operator=(const Key &) = delete;
    ~Key() {
        EVP_PKEY_free(publicKey);
        EVP_CIPHER_CTX_free(cipher);
        // Wiped before the vector gives its memory back, since freeing alone would leave the key
        // bytes in the heap.
        OPENSSL_cleanse(secret.data(), secret.size());
    }
    // Picks the RSA key for CPVerifySignature: the imported public key, else the container's pair
    // for keySpec, else null for a session key. The caller does not own the result.
    EVP_PKEY *rsaKey() const { return publicKey ? publicKey : keySpec ? owner->keyOf(keySpec) : nullptr; }
};

// The live handles. A handle is an object's address, and the lookups below search these sets
// before they follow the pointer, so a released or made-up handle is found missing instead of
// being read. An object goes in when its handle is given out and must leave when it is deleted.
std::set<Container *> containers;
std::set<Hash *> hashes;
std::set<Key *> keys;

std::string directory() {
    const char *dir = std::getenv("TESTCSP_DIR");
    return dir ? dir : ".";
}

// A file that cannot be opened gives an empty vector, the same as an empty file. Callers read
// empty as absent: no settings, no certificate, no forced error.
std::vector<BYTE> readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

// Null marks an algorithm without a digest here. CPCreateHash refuses those, so later calls on a
// Hash can use the result without a check.
const EVP_MD *digestOf(ALG_ID alg) {
    switch (alg) {
        case CALG_MD5: return EVP_md5();
        case CALG_SHA1: return EVP_sha1();
        case CALG_SHA_256: return EVP_sha256();
        case CALG_SHA_384: return EVP_sha384();
        case CALG_SHA_512: return EVP_sha512();
        default: return nullptr;
    }
}

// The AES cipher of a key length in bytes.
const EVP_CIPHER *aesOf(std::size_t length) {
    switch (length) {
        case 16: return EVP_aes_128_cbc();
        case 24: return EVP_aes_192_cbc();
        case 32: return EVP_aes_256_cbc();
        default: return nullptr;
    }
}

// The 0 for other algorithms is the signal on which CPGenKey and CPDeriveKey answer NTE_BAD_ALGID.
std::size_t aesLengthOf(ALG_ID alg) {
    switch (alg) {
        case CALG_AES_128: return 16;
        case CALG_AES_192: return 24;
        case CALG_AES_256: return 32;
        default: return 0;
    }
}

// The value of a hash: the one set, else the digest of what it was fed.
std::vector<BYTE> hashValue(const Hash &h) {
    if (!h.value.empty()) return h.value;
    // Starts at the largest digest size and is cut to what was written, for example from 64 bytes
    // to 32 for SHA-256. With nothing fed, the result is the digest of empty input.
    std::vector<BYTE> digest(EVP_MAX_MD_SIZE);
    unsigned length = 0;
    EVP_Digest(h.fed.data(), h.fed.size(), digest.data(), &length, digestOf(h.alg), nullptr);
    digest.resize(length);
    return digest;
}

Container *containerOf(HCRYPTPROV handle) {
    auto *c = reinterpret_cast<Container *>(handle);
    return containers.count(c) ? c : nullptr;
}

// The hash must be live and belong to the given context. An unknown context gives null from
// containerOf, which matches no owner, as hashes are created with a live container.
Hash *hashOf(HCRYPTPROV prov, HCRYPTHASH handle) {
    auto *h = reinterpret_cast<Hash *>(handle);
    return hashes.count(h) && h->owner == containerOf(prov) ? h : nullptr;
}

Key *keyOf(HCRYPTPROV prov, HCRYPTKEY handle) {
    auto *k = reinterpret_cast<Key *>(handle);
    return keys.count(k) && k->owner == containerOf(prov) ? k : nullptr;
}

// The output-buffer rule: a null buffer answers the length.
BOOL answer(const BYTE *data, DWORD length, BYTE *out, DWORD *outLength) {
    // The capacity is read before the same variable is overwritten with the needed length. That
    // length is stored on every path, so with 32 bytes to give and room for 20 the call fails but
    // leaves 32 for the caller to allocate.
    const DWORD available = *outLength;
    *outLength = length;
    if (!out) return TRUE;
    if (available < length) return fail(ERROR_MORE_DATA);
    std::memcpy(out, data, length);
    return TRUE;
}

EVP_PKEY *readKey(const std::string &path) {
    FILE *pem = std::fopen(path.c_str(), "r");
    if (!pem) return nullptr;
    EVP_PKEY *key = PEM_read_PrivateKey(pem, nullptr, nullptr, nullptr);
    std::fclose(pem);
    return key;
}

// The container names of the folder: its .conf files, in name order.
std::vector<std::string> containerNames() {
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code forms keep a missing folder from throwing: the loop ends on the first error
    // and the names found so far are returned, possibly none. Directory order is unspecified,
    // hence the sort.
    for (std::filesystem::directory_iterator it(directory(), ec), endIt; !ec && it != endIt; it.increment(ec))
        if (it->path().extension() == ".conf") names.push_back(it->path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

BOOL enumerateContainers(Container *c, BYTE *pbData, DWORD *pdwDataLen, DWORD dwFlags) {
    const std::vector<BYTE> error = readFile(directory() + "/enumerror");
    // Base 0 lets the file hold a decimal or a 0x-prefixed number. The file is read on each step,
    // so one put in place during a walk makes the next step fail.
    if (!error.empty()) return fail(static_cast<DWORD>(std::strtoul(std::string(error.begin(), error.end()).c_str(), nullptr, 0)));
    if (dwFlags & CRYPT_FIRST) {
        // The names are captured once per walk, so files added or removed later do not shift the
        // position.
        c->enumerated = containerNames();
        c->enumIndex = 0;
    }
    if (c->enumIndex >= c->enumerated.size()) return fail(ERROR_NO_MORE_ITEMS);
    const std::string &name = c->enumerated[c->enumIndex];
    const BOOL result = answer(reinterpret_cast<const BYTE *>(name.c_str()), static_cast<DWORD>(name.size() + 1),
                               pbData, pdwDataLen);
    // A size query or a buffer that is too small leaves the position alone, so the caller can ask
    // again and get the same name.
    if (result && pbData) ++c->enumIndex;
    return result;
}

// One step of AES-CBC on a session key: `in` through the key's running cipher.
BOOL runCipher(Key *k, bool encrypt, BOOL final, const BYTE *in, std::size_t length, std::vector<BYTE> &out) {
    if (k->secret.empty()) return fail(NTE_BAD_KEY);
    // A message keeps its cipher context across calls for the CBC chaining. A change of direction
    // drops the running one and starts again from iv.
    if (!k->cipher || k->encrypting != encrypt) {
        EVP_CIPHER_CTX_free(k->cipher);
        k->cipher = EVP_CIPHER_CTX_new();
        k->encrypting = encrypt;
        if (!k->cipher ||
            EVP_CipherInit_ex(k->cipher, aesOf(k->secret.size()), nullptr, k->secret.data(), k->iv.data(),
                              encrypt ? 1 : 0) != 1)
            return fail(NTE_FAIL);
    }
    out.resize(length + 16);
    int written = 0;
    int last = 0;
    bool ok = EVP_CipherUpdate(k->cipher, out.data(), &written, in, static_cast<int>(length)) == 1;
    if (ok && final) ok = EVP_CipherFinal_ex(k->cipher, out.data() + written, &last) == 1;
    // Both the end of a message and a failure close the context, so the next call starts from iv
    // and not from a half-finished chain.
    if (final || !ok) {
        EVP_CIPHER_CTX_free(k->cipher);
        k->cipher = nullptr;
    }
    // When decrypting, wrong padding or a final length that is not whole blocks ends here.
    if (!ok) return fail(NTE_BAD_DATA);
    out.resize(static_cast<std::size_t>(written + last));
    return TRUE;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) unsigned long testcspCount(const char *name) {
    std::lock_guard<std::mutex> lock(mutex);
    // operator[] adds an entry for a name not seen yet, so an entry point that was never called
    // answers 0.
    return counts[name];
}

__attribute__((visibility("default"))) const char *testcspAcquired() {
    std::lock_guard<std::mutex> lock(mutex);
    // The pointer belongs to the shared string. The next named acquire or a testcspClearAcquired
    // can make it stale, so the text has to be copied before that.
    return acquired.c_str();
}

__attribute__((visibility("default"))) void testcspClearAcquired() {
    std::lock_guard<std::mutex> lock(mutex);
    acquired.clear();
}

__attribute__((visibility("default"))) BOOL testcspOwnerWindow(void **window) {
    FuncReturnhWndFn ask = nullptr;
    {
        // Only the pointer is copied under the lock. The callback runs after the release, so it
        // may call back into the provider without a deadlock.
        std::lock_guard<std::mutex> lock(mutex);
        ask = returnWindow;
    }
    if (!ask) return FALSE;
    ask(window);
    return TRUE;
}

// Called with each container name before it is acquired (null: none).
__attribute__((visibility("default"))) void testcspOnAcquire(void (*hook)(const char *)) {
    std::lock_guard<std::mutex> lock(mutex);
    onAcquire = hook;
}

__attribute__((visibility("default"))) BOOL CPAcquireContext(HCRYPTPROV *phProv, const char *szContainer,
                                                             DWORD dwFlags, VTableProvStruc *pVTable) {
    count("CPAcquireContext");
    // Runs before the mutex is taken, so the hook can use the testcsp functions or change the
    // container's files, which are read only further down. It gets the name as passed, reader
    // prefix included.
    if (onAcquire && szContainer && *szContainer) onAcquire(szContainer);
    std::lock_guard<std::mutex> lock(mutex);
    // A table older than version 4 leaves the callback of an earlier acquire in place, whereas
    // returnWindow follows the latest call and is cleared by one without a table.
    if (pVTable && pVTable->Version >= 4) setLastError = pVTable->FuncSetLastError;
    returnWindow = pVTable ? reinterpret_cast<FuncReturnhWndFn>(pVTable->FuncReturnhWnd) : nullptr;
    if (!szContainer || !*szContainer) {
        if (!(dwFlags & CRYPT_VERIFYCONTEXT)) return fail(NTE_BAD_KEYSET);
        auto verify = std::make_unique<Container>();
        verify->verifyOnly = true;
        *phProv = reinterpret_cast<HCRYPTPROV>(verify.get());
        containers.insert(verify.release());
        return TRUE;
    }
    // Logged before the name is checked, so a refused or missing container shows up in
    // testcspAcquired as well, and so does a deletion.
    acquired += std::string(szContainer) + "\n";
    std::string file = szContainer;
    // In \\.\R1\abc the search for the closing backslash starts behind the four prefix characters
    // and finds index 6, so abc remains. The reader name is not compared with anything.
    if (file.rfind("\\\\.\\", 0) == 0) {
        const auto slash = file.find('\\', 4);
        if (slash == std::string::npos) return fail(NTE_BAD_KEYSET);
        file = file.substr(slash + 1);
    }
    // The rest becomes part of a file name, so a path separator is refused: the container has to
    // lie directly in the folder.
    if (file.find('/') != std::string::npos || file.find('\\') != std::string::npos) return fail(NTE_BAD_KEYSET);
    if (dwFlags & CRYPT_DELETEKEYSET) {
        std::error_code ec;
        // The .pem file decides whether the container exists; the other two are optional and their
        // removal is not checked. No context is created, hence the zero handle.
        if (!std::filesystem::remove(directory() + "/" + file + ".pem", ec)) return fail(NTE_BAD_KEYSET);
        for (const char *extension : {".conf", ".der"}) std::filesystem::remove(directory() + "/" + file + extension, ec);
        *phProv = 0;
        return TRUE;
    }
    auto container = std::make_unique<Container>();
    container->name = file;
    // A container without a .conf file still opens, with default settings; it is just not listed
    // by containerNames, which goes by those files.
    const std::vector<BYTE> settings = readFile(directory() + "/" + file + ".conf");
    std::istringstream conf(std::string(settings.begin(), settings.end()));
    for (std::string line; std::getline(conf, line);) {
        // Splits at the first equals sign, so pin=a=b gives the value a=b. Lines without one are
        // skipped, a repeated key keeps its last value, and spaces are not trimmed.
        const auto eq = line.find('=');
        if (eq != std::string::npos) container->settings[line.substr(0, eq)] = line.substr(eq + 1);
    }
    container->key = readKey(directory() + "/" + file + ".pem");
    // On this and the later failures the unique_ptr frees what was loaded so far; ownership passes
    // to the containers set only at the end.
    if (!container->key) return fail(NTE_BAD_KEYSET);
    if (container->settings.count("exchangekey")) {
        container->exchangeKey = readKey(directory() + "/" + container->settings["exchangekey"]);
        if (!container->exchangeKey) return fail(NTE_BAD_KEYSET);
    }
    // Checked after the keys, so a missing key file is reported as NTE_BAD_KEYSET even where ui=1
    // would refuse.
    if ((dwFlags & CRYPT_SILENT) && container->settings["ui"] == "1") return fail(NTE_SILENT_CONTEXT);
    container->silent = (dwFlags & CRYPT_SILENT) != 0;
    container->certificate = readFile(directory() + "/" + file + ".der");
    const auto listed = container->settings.find("hashes");
    // An empty hashes setting differs from none: the empty one leaves no hash accepted, while a
    // missing one gives this default list.
    const std::string list = listed != container->settings.end() ? listed->second : "0x8003,0x8004,0x800C,0x800D,0x800E";
    std::istringstream ids(list);
    for (std::string id; std::getline(ids, id, ',');)
        container->hashes.push_back(static_cast<ALG_ID>(std::strtoul(id.c_str(), nullptr, 0)));
    *phProv = reinterpret_cast<HCRYPTPROV>(container.get());
    containers.insert(container.release());
    return TRUE;
}

__attribute__((visibility("default"))) BOOL CPReleaseContext(HCRYPTPROV hProv, DWORD) {
    count("CPReleaseContext");
    std::lock_guard<std::mutex> lock(mutex);
    Container *c = containerOf(hProv);
    if (!c) return fail(NTE_BAD_UID);
    // Hashes and keys go first, since they point to the context as owner and would otherwise
    // outlive it. A later CPDestroyHash or CPDestroyKey on one of them fails, as its handle is no
    // longer in the set.
    std::erase_if(hashes, [&](Hash *h) { return h->owner == c ? (delete h, true) : false; });
    std::erase_if(keys, [&](Key *k) { return k->owner == c ? (delete k, true) : false; });
    containers.erase(c);
    delete c;
    return TRUE;
}

__attribute__((visibility("default"))) BOOL CPGenRandom(HCRYPTPROV hProv, DWORD dwLen, BYTE *pbBuffer) {
    count("CPGenRandom");
    std::lock_guard<std::mutex> lock(mutex);
    if (!containerOf(hProv)) return fail(NTE_BAD_UID);
    return RAND_bytes(pbBuffer, static_cast<int>(dwLen)) == 1 ? TRUE : fail(NTE_FAIL);
}

__attribute__((visibility("default"))) BOOL CPGetProvParam(HCRYPTPROV hProv, DWORD dwParam, BYTE *pbData,
                                                           DWORD *pdwDataLen, DWORD dwFlags) {
    count("CPGetProvParam");
    std::lock_guard<std::mutex> lock(mutex);
    Container *c = containerOf(hProv);
    if (!c) return fail(NTE_BAD_UID);
    // Open to verify-only contexts, so it has to come before the next line refuses them.
    if (dwParam == PP_ENUMCONTAINERS) return enumerateContainers(c, pbData, pdwDataLen, dwFlags);
    if (c->verifyOnly || dwParam != PP_ENUMALGS) return fail(NTE_BAD_TYPE);
    // The hashes with a signature and a key-exchange algorithm between them.
    std::vector<ALG_ID> all = {CALG_RSA_SIGN};
    for (ALG_ID alg : c->hashes) all.push_back(alg);
    all.push_back(CALG_RSA_KEYX);
    // The walk covers the hashes plus two: with five hashes the indexes run from 0 to 6, and 7
    // ends it with ERROR_NO_MORE_ITEMS.
    std::size_t index = dwFlags & CRYPT_FIRST ? 0 : c->enumIndex;
    if (index >= all.size()) return fail(ERROR_NO_MORE_ITEMS);
    const DWORD needed = c->settings.count("enumsize") ? static_cast<DWORD>(std::stoul(c->settings["enumsize"]))
                                                       : static_cast<DWORD>(sizeof(PROV_ENUMALGS));
    // At least a whole PROV_ENUMALGS, because the copy below writes one even when enumsize is
    // smaller; the caller then gets its first enumsize bytes. With a larger enumsize the rest
    // stays zero.
    std::vector<BYTE> entry(std::max<std::size_t>(needed, sizeof(PROV_ENUMALGS)));
    PROV_ENUMALGS algs{};
    algs.aiAlgid = all[index];
    algs.dwBitLen = 0;
    std::snprintf(algs.szName, sizeof algs.szName, "ALG_%04X", static_cast<unsigned>(all[index]));
    // Counts the terminating zero: ALG_8004 gives 9.
    algs.dwNameLen = static_cast<DWORD>(std::strlen(algs.szName) + 1);
    std::memcpy(entry.data(), &algs, sizeof algs);
    if (pbData && *pdwDataLen < needed) {
        *pdwDataLen = needed;
        return fail(ERROR_MORE_DATA);
    }
    const BOOL result = answer(entry.data(), needed, pbData, pdwDataLen);
    // Stored only when an entry was delivered. A size query with CRYPT_FIRST therefore does not
    // rewind the walk; the call that fetches the entry has to carry the flag too.
    if (result && pbData) c->enumIndex = index + 1;
    return result;
}

__attribute__((visibility("default"))) BOOL CPSetProvParam(HCRYPTPROV hProv, DWORD dwParam, const BYTE *pbData,
                                                           DWORD) {
    count("CPSetProvParam");
    std::lock_guard<std::mutex> lock(mutex);
    Container *c = containerOf(hProv);
    if (!c) return fail(NTE_BAD_UID);
    if (!pbData) return fail(ERROR_INVALID_PARAMETER);
    // The PIN is only stored, as text up to the first zero byte. A wrong one is accepted here and
    // shows up later in CPGetUserKey, which does the comparing.
    if (dwParam == PP_SIGNATURE_PIN) c->signaturePin = reinterpret_cast<const char *>(pbData);
    else if (dwParam == PP_KEYEXCHANGE_PIN) c->exchangePin = reinterpret_cast<const char *>(pbData);
    else return fail(NTE_BAD_TYPE);
    return TRUE;
}

__attribute__((visibility("default"))) BOOL CPGetUserKey(HCRYPTPROV hProv, DWORD dwKeySpec, HCRYPTKEY *phUserKey) {
    count("CPGetUserKey");
    std::lock_guard<std::mutex> lock(mutex);
    Container *c = containerOf(hProv);
    if (!c) return fail(NTE_BAD_UID);
    if (c->verifyOnly || (dwKeySpec != AT_SIGNATURE && dwKeySpec != AT_KEYEXCHANGE)) return fail(NTE_NO_KEY);
    const std::string state = c->settings["state"];
    // The card states come before the PIN test, so they are answered whatever PIN was set, for
    // silent and other contexts alike.
    if (state == "blocked") return fail(SCARD_W_CHV_BLOCKED);
    if (state == "cancelled") return fail(SCARD_W_CANCELLED_BY_USER);
    if (state == "refused") return fail(SCARD_E_INVALID_CHV);
    // Only a silent context is tested. The key kinds have separate PINs: one set with
    // PP_SIGNATURE_PIN does not open AT_KEYEXCHANGE.
    if (c->silent && c->settings.count("pin") &&
        (dwKeySpec == AT_SIGNATURE ? c->signaturePin : c->exchangePin) != c->settings["pin"])
        return fail(SCARD_W_WRONG_CHV);
    // A new handle on each call. It refers to the container's pair through keySpec and holds no
    // reference to the EVP_PKEY, so destroying it leaves the pair alone.
    auto *key = new Key(c, dwKeySpec, dwKeySpec == AT_SIGNATURE ? CALG_RSA_SIGN : CALG_RSA_KEYX);
    keys.insert(key);
    *phUserKey = reinterpret_cast<HCRYPTKEY>(key);
    return TRUE;
}

__attribute__((visibility("default"))) BOOL CPGetKeyParam(HCRYPTPROV hProv, HCRYPTKEY hKey, DWORD dwParam,
                                                          BYTE *pbData, DWORD *pdwDataLen, DWORD) {
    count("CPGetKeyParam");
    std::lock_guard<std::mutex> lock(mutex);
    Key *k = keyOf(hProv, hKey);
    if (!k) return fail(NTE_BAD_KEY);
    if (dwParam == KP_ALGID)
        return answer(reinterpret_cast<const BYTE *>(&k->alg), sizeof k->alg, pbData, pdwDataLen);
    // Session keys and imported public keys have keySpec 0 and so no certificate. Both kinds of
    // container pair answer the same one.
    if (dwParam != KP_CERTIFICATE || !k->keySpec) return fail(NTE_BAD_TYPE);
    if (k->owner->certificate.empty()) return fail(NTE_NOT_FOUND);
    return answer(k->owner->certificate.data(), static_cast<DWORD>(k->owner->certificate.size()), pbData,
                  pdwDataLen);
}

__attribute__((visibility("default"))) BOOL CPDestroyKey(HCRYPTPROV hProv, HCRYPTKEY hKey) {
    count("CPDestroyKey");
    std::lock_guard<std::mutex> lock(mutex);
    Key *k = keyOf(hProv, hKey);
    if (!k) return fail(NTE_BAD_KEY);
    keys.erase(k);
    delete k;
    return TRUE;
}

__attribute__((visibility("default"))) BOOL CPExportKey(HCRYPTPROV hProv, HCRYPTKEY hKey, HCRYPTKEY, DWORD dwBlobType,
                                                        DWORD, BYTE *pbData, DWORD *pdwDataLen) {
    count("CPExportKey");
    std::lock_guard<std::mutex> lock(mutex);
    Key *k = keyOf(hProv, hKey);
    if (!k) return fail(NTE_BAD_KEY);
    // Header, length as a DWORD, then the key bytes: 8 + 4 + 16 = 28 bytes for AES-128.
    // CPImportKey reads the same layout back.
    if (dwBlobType == PLAINTEXTKEYBLOB && !k->secret.empty()) {
        std::vector<BYTE> blob(sizeof(BLOBHEADER) + sizeof(DWORD) + k->secret.size());
        const BLOBHEADER header{PLAINTEXTKEYBLOB, CUR_BLOB_VERSION, 0, k->alg};
        const DWORD length = static_cast<DWORD>(k->secret.size());
        std::memcpy(blob.data(), &header, sizeof header);
        std::memcpy(blob.data() + sizeof header, &length, sizeof length);
        std::memcpy(blob.data() + sizeof header + sizeof length, k->secret.data(), k->secret.size());
        const BOOL result = answer(blob.data(), static_cast<DWORD>(blob.size()), pbData, pdwDataLen);
        // Wiped only after answer has copied from it, as this temporary holds the key in the
        // clear.
        OPENSSL_cleanse(blob.data(), blob.size());
        return result;
    }
    if (dwBlobType != PUBLICKEYBLOB || !k->keySpec) return fail(NTE_BAD_TYPE);
    BIGNUM *n = nullptr;
    BIGNUM *e = nullptr;
    // Given a null pointer, the call allocates the BIGNUM, so both numbers are freed below.
    EVP_PKEY_get_bn_param(k->owner->keyOf(k->keySpec), "n", &n);
    EVP_PKEY_get_bn_param(k->owner->keyOf(k->keySpec), "e", &e);
    const int bytes = BN_num_bytes(n);
    std::vector<BYTE> blob(sizeof(BLOBHEADER) + sizeof(RSAPUBKEY) + static_cast<std::size_t>(bytes));
    BLOBHEADER header{PUBLICKEYBLOB, CUR_BLOB_VERSION, 0, k->keySpec == AT_SIGNATURE ? CALG_RSA_SIGN : CALG_RSA_KEYX};
    // The bit length is counted from whole bytes, 256 * 8 = 2048 for a 2048-bit modulus, so it is
    // a multiple of 8 as CPImportKey demands.
    RSAPUBKEY rsa{RSA1_MAGIC, static_cast<DWORD>(bytes * 8), static_cast<DWORD>(BN_get_word(e))};
    std::memcpy(blob.data(), &header, sizeof header);
    std::memcpy(blob.data() + sizeof header, &rsa, sizeof rsa);
    // CryptoAPI blobs hold the modulus least significant byte first, so the little-endian form of
    // the OpenSSL call is needed.
    BN_bn2lebinpad(n, blob.data() + sizeof header + sizeof rsa, bytes);
    BN_free(n);
    BN_free(e);
    return answer(blob.data(), static_cast<DWORD>(blob.size()), pbData, pdwDataLen);
}

__attribute__((visibility("default"))) BOOL CPCreateHash(HCRYPTPROV hProv, ALG_ID Algid, HCRYPTKEY, DWORD,
                                                         HCRYPTHASH *phHash) {
    count("CPCreateHash");
    std::lock_guard<std::mutex> lock(mutex);
    Container *c = containerOf(hProv);
    if (!c) return fail(NTE_BAD_UID);
    // OpenSSL must have a digest for the algorithm and the container must list it. A listed id
    // without a digest is still enumerated by PP_ENUMALGS but refused here.
    if (!digestOf(Algid) || std::find(c->hashes.begin(), c->hashes.end(), Algid) == c->hashes.end())
        return fail(NTE_BAD_ALGID);
    auto *hash = new Hash{c, Algid, {}, {}};
    hashes.insert(hash);
    *phHash = reinterpret_cast<HCRYPTHASH>(hash);
    return TRUE;
}

__attribute__((visibility("default"))) BOOL CPGetHashParam(HCRYPTPROV hProv, HCRYPTHASH hHash, DWORD dwParam,
                                                           BYTE *pbData, DWORD *pdwDataLen, DWORD) {
    count("CPGetHashParam");
    std::lock_guard<std::mutex> lock(mutex);
    Hash *h = hashOf(hProv, hHash);
    if (!h) return fail(NTE_BAD_HASH);
    if (dwParam == HP_HASHVAL) {
        const std::vector<BYTE> value = hashValue(*h);
        return answer(value.data(), static_cast<DWORD>(value.size()), pbData, pdwDataLen);
    }
    if (dwParam != HP_HASHSIZE) return fail(NTE_BAD_TYPE);
    const DWORD size = static_cast<DWORD>(EVP_MD_get_size(digestOf(h->alg)));
    return answer(reinterpret_cast<const BYTE *>(&size), sizeof size, pbData, pdwDataLen);
}

__attribute__((visibility("default"))) BOOL CPSetHashParam(HCRYPTPROV hProv, HCRYPTHASH hHash, DWORD dwParam,
                                                           const BYTE *pbData, DWORD) {
    count("CPSetHashParam");
    std::lock_guard<std::mutex> lock(mutex);
    Hash *h = hashOf(hProv, hHash);
    if (!h) return fail(NTE_BAD_HASH);
    if (dwParam != HP_HASHVAL || !pbData) return fail(NTE_BAD_TYPE);
    // Reads as many bytes as the digest has, 32 for SHA-256, so the caller's buffer must hold at
    // least that; the interface passes no length.
    h->value.assign(pbData, pbData + EVP_MD_get_size(digestOf(h->alg)));
    return TRUE;
}

__attribute__((visibility("default"))) BOOL CPSignHash(HCRYPTPROV hProv, HCRYPTHASH hHash, DWORD dwKeySpec,
                                                       const char16_t *, DWORD, BYTE *pbSignature, DWORD *pdwSigLen) {
    count("CPSignHash");
    std::lock_guard<std::mutex> lock(mutex);
    Hash *h = hashOf(hProv, hHash);
    if (!h) return fail(NTE_BAD_HASH);
    if (dwKeySpec != AT_SIGNATURE && dwKeySpec != AT_KEYEXCHANGE) return fail(NTE_NO_KEY);
    // Only a value set through HP_HASHVAL is signed. A hash that has just fed data is refused
    // here, while CPVerifySignature accepts both.
    if (h->value.empty()) return fail(NTE_BAD_HASH);
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(h->owner->keyOf(dwKeySpec), nullptr);
    std::size_t length = 0;
    std::vector<BYTE> signature;
    // With the digest named, OpenSSL wraps the hash value in the DigestInfo that PKCS#1 signatures
    // carry. The last call has a null output and only asks for the length.
    bool signedOk = ctx && EVP_PKEY_sign_init(ctx) == 1 && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1 &&
                    EVP_PKEY_CTX_set_signature_md(ctx, digestOf(h->alg)) == 1 &&
                    EVP_PKEY_sign(ctx, nullptr, &length, h->value.data(), h->value.size()) == 1;
    if (signedOk) {
        signature.resize(length);
        // A size query skips the signing and answers with the length alone.
        signedOk = !pbSignature ||
                   EVP_PKEY_sign(ctx, signature.data(), &length, h->value.data(), h->value.size()) == 1;
    }
    EVP_PKEY_CTX_free(ctx);
    if (!signedOk) return fail(NTE_FAIL);
    // OpenSSL gives the most significant byte first; CryptoAPI signatures run the other way.
    std::vector<BYTE> reversed(signature.rbegin(), signature.rend());
    return answer(reversed.data(), static_cast<DWORD>(length), pbSignature, pdwSigLen);
}

__attribute__((visibility("default"))) BOOL CPDestroyHash(HCRYPTPROV hProv, HCRYPTHASH hHash) {
    count("CPDestroyHash");
    std::lock_guard<std::mutex> lock(mutex);
    Hash *h = hashOf(hProv, hHash);
    if (!h) return fail(NTE_BAD_HASH);
    hashes.erase(h);
    delete h;
    return TRUE;
}

__attribute__((visibility("default"))) BOOL CPGenKey(HCRYPTPROV hProv, ALG_ID Algid, DWORD, HCRYPTKEY *phKey) {
    count("CPGenKey");
    std::lock_guard<std::mutex> lock(mutex);
    Container *c = containerOf(hProv);
    if (!c) return fail(NTE_BAD_UID);
    const std::size_t length = aesLengthOf(Algid);
    if (!length) return fail(NTE_BAD_ALGID);
    // keySpec 0 makes it a session key. If the random bytes fail, the unique_ptr deletes it before
    // a handle is given out.
    auto key = std::make_unique<Key>(c, 0, Algid);
    key->secret.resize(length);
    if (RAND_bytes(key->secret.data(), static_cast<int>(length)) != 1) return fail(NTE_FAIL);
    *phKey = reinterpret_cast<HCRYPTKEY>(key.get());
    keys.insert(key.release());
    return TRUE;
}

__attribute__((visibility("default"))) BOOL CPDeriveKey(HCRYPTPROV hProv, ALG_ID Algid, HCRYPTHASH hBaseData,
                                                        DWORD dwFlags, HCRYPTKEY *phKey) {
    count("CPDeriveKey");
    std::lock_guard<std::mutex> lock(mutex);
    Hash *h = hashOf(hProv, hBaseData);
    if (!h) return fail(NTE_BAD_HASH);
    const std::size_t length = aesLengthOf(Algid);
    const std::vector<BYTE> value = hashValue(*h);
    // The hash must be at least as long as the key: the 20 bytes of SHA-1 serve AES-128 with 16
    // but not AES-192 with 24.
    if (!length || value.size() < length) return fail(NTE_BAD_ALGID);
    Key *updated = nullptr;
    if (dwFlags & CRYPT_UPDATE_KEY) {
        // With CRYPT_UPDATE_KEY phKey is input: it must name a live key of this context with the
        // same key length.
        updated = keyOf(hProv, *phKey);
        if (!updated || updated->secret.size() != length) return fail(NTE_BAD_KEY);
        // Mixes the hash into the old key by XOR, 0x0F with 0x35 giving 0x3A, so the result
        // depends on both and the handle stays the same.
        for (std::size_t i = 0; i < length; ++i) updated->secret[i] ^= value[i];
        return TRUE;
    }
    auto key = std::make_unique<Key>(h->owner, 0, Algid);
    key->secret.assign(value.begin(), value.begin() + static_cast<std::ptrdiff_t>(length));
    *phKey = reinterpret_cast<HCRYPTKEY>(key.get());
    keys.insert(key.release());
    return TRUE;
}

__attribute__((visibility("default"))) BOOL CPSetKeyParam(HCRYPTPROV hProv, HCRYPTKEY hKey, DWORD dwParam,
                                                          const BYTE *pbData, DWORD) {
    count("CPSetKeyParam");
    std::lock_guard<std::mutex> lock(mutex);
    Key *k = keyOf(hProv, hKey);
    if (!k) return fail(NTE_BAD_KEY);
    if (dwParam != KP_IV || k->secret.empty()) return fail(NTE_BAD_TYPE);
    if (!pbData) return fail(ERROR_INVALID_PARAMETER);
    k->iv.assign(pbData, pbData + 16);
    // The running cipher was opened with the old vector, so it is dropped; otherwise the new one
    // would take effect only after the current message.
    EVP_CIPHER_CTX_free(k->cipher);
    k->cipher = nullptr;
    return TRUE;
}

__attribute__((visibility("default"))) BOOL CPImportKey(HCRYPTPROV hProv, const BYTE *pbData, DWORD cbDataLen,
                                                        HCRYPTKEY hPubKey, DWORD, HCRYPTKEY *phKey) {
    count("CPImportKey");
    std::lock_guard<std::mutex> lock(mutex);
    Container *c = containerOf(hProv);
    if (!c) return fail(NTE_BAD_UID);
    // hPubKey is only checked for being a live key of this context; the blob is read as it stands.
    if (hPubKey && !keyOf(hProv, hPubKey)) return fail(NTE_BAD_KEY);
    BLOBHEADER header{};
    if (cbDataLen < sizeof header) return fail(NTE_BAD_DATA);
    // Copied out after the length check, since the caller's bytes need not be aligned for the
    // struct.
    std::memcpy(&header, pbData, sizeof header);
    const BYTE *body = pbData + sizeof header;
    const std::size_t bodyLength = cbDataLen - sizeof header;
    auto key = std::make_unique<Key>(c, 0, header.aiKeyAlg);
    if (header.bType == PLAINTEXTKEYBLOB) {
        DWORD length = 0;
        if (bodyLength < sizeof length) return fail(NTE_BAD_DATA);
        std::memcpy(&length, body, sizeof length);
        // The stated length must match both the bytes present and the algorithm: an AES-256 blob
        // has a 36-byte body, 4 for the length and 32 of key.
        if (length != bodyLength - sizeof length || length != aesLengthOf(header.aiKeyAlg)) return fail(NTE_BAD_DATA);
        key->secret.assign(body + sizeof length, body + bodyLength);
    } else if (header.bType == PUBLICKEYBLOB) {
        RSAPUBKEY rsa{};
        if (bodyLength < sizeof rsa) return fail(NTE_BAD_DATA);
        std::memcpy(&rsa, body, sizeof rsa);
        // The modulus must fill the rest exactly: a bitlen of 2048 needs 256 bytes after the
        // RSAPUBKEY.
        if (rsa.magic != RSA1_MAGIC || rsa.bitlen % 8 || rsa.bitlen / 8 != bodyLength - sizeof rsa)
            return fail(NTE_BAD_DATA);
        BIGNUM *n = BN_lebin2bn(body + sizeof rsa, static_cast<int>(rsa.bitlen / 8), nullptr);
        BIGNUM *e = BN_new();
        BN_set_word(e, rsa.pubexp);
        // The builder only refers to n and e, so they have to live until OSSL_PARAM_BLD_to_param
        // has copied them. The finished key needs none of these helpers, which are freed below on
        // success and failure alike.
        OSSL_PARAM_BLD *build = OSSL_PARAM_BLD_new();
        OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_N, n);
        OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_E, e);
        OSSL_PARAM *params = OSSL_PARAM_BLD_to_param(build);
        EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
        if (!ctx || EVP_PKEY_fromdata_init(ctx) != 1 ||
            EVP_PKEY_fromdata(ctx, &key->publicKey, EVP_PKEY_PUBLIC_KEY, params) != 1)
            key->publicKey = nullptr;
        EVP_PKEY_CTX_free(ctx);
        OSSL_PARAM_free(params);
        OSSL_PARAM_BLD_free(build);
        BN_free(n);
        BN_free(e);
        if (!key->publicKey) return fail(NTE_BAD_DATA);
    } else {
        return fail(NTE_BAD_TYPE);
    }
    *phKey = reinterpret_cast<HCRYPTKEY>(key.get());
    keys.insert(key.release());
    return TRUE;
}

__attribute__((visibility("default"))) BOOL CPEncrypt(HCRYPTPROV hProv, HCRYPTKEY hKey, HCRYPTHASH hHash, BOOL fFinal,
                                                      DWORD, BYTE *pbData, DWORD *pcbDataLen, DWORD cbBufLen) {
    count("CPEncrypt");
    std::lock_guard<std::mutex> lock(mutex);
    Key *k = keyOf(hProv, hKey);
    if (!k) return fail(NTE_BAD_KEY);
    Hash *h = hHash ? hashOf(hProv, hHash) : nullptr;
    if (hHash && !h) return fail(NTE_BAD_HASH);
    const DWORD length = *pcbDataLen;
    // PKCS#7 adds 1 to 16 bytes, a whole block when the input is already aligned: 20 bytes need
    // 32, 16 also need 32, and 0 need 16.
    const DWORD needed = fFinal ? (length / 16 + 1) * 16 : length;
    // Decided before the cipher runs, so a size query or a short buffer does not advance the
    // chain.
    if (!pbData || cbBufLen < needed) {
        *pcbDataLen = needed;
        return pbData ? fail(ERROR_MORE_DATA) : TRUE;
    }
    std::vector<BYTE> out;
    if (!runCipher(k, true, fFinal, pbData, length, out)) return FALSE;
    // The hash takes the plaintext, so it must be fed before the next line overwrites pbData with
    // the ciphertext.
    if (h) h->fed.insert(h->fed.end(), pbData, pbData + length);
    std::memcpy(pbData, out.data(), out.size());
    *pcbDataLen = static_cast<DWORD>(out.size());
    return TRUE;
}

__attribute__((visibility("default"))) BOOL CPDecrypt(HCRYPTPROV hProv, HCRYPTKEY hKey, HCRYPTHASH hHash, BOOL fFinal,
                                                      DWORD, BYTE *pbData, DWORD *pcbDataLen) {
    count("CPDecrypt");
    std::lock_guard<std::mutex> lock(mutex);
    Key *k = keyOf(hProv, hKey);
    if (!k) return fail(NTE_BAD_KEY);
    Hash *h = hHash ? hashOf(hProv, hHash) : nullptr;
    if (hHash && !h) return fail(NTE_BAD_HASH);
    std::vector<BYTE> out;
    if (!runCipher(k, false, fFinal, pbData, *pcbDataLen, out)) return FALSE;
    // The hash gets the decrypted bytes without the padding, which for a whole message equals what
    // CPEncrypt feeds.
    if (h) h->fed.insert(h->fed.end(), out.begin(), out.end());
    std::memcpy(pbData, out.data(), out.size());
    *pcbDataLen = static_cast<DWORD>(out.size());
    return TRUE;
}

__attribute__((visibility("default"))) BOOL CPHashSessionKey(HCRYPTPROV hProv, HCRYPTHASH hHash, HCRYPTKEY hKey,
                                                             DWORD) {
    count("CPHashSessionKey");
    std::lock_guard<std::mutex> lock(mutex);
    Hash *h = hashOf(hProv, hHash);
    if (!h) return fail(NTE_BAD_HASH);
    Key *k = keyOf(hProv, hKey);
    if (!k || k->secret.empty()) return fail(NTE_BAD_KEY);
    // Appends the raw key bytes to the input collected so far, so the order of this call and the
    // encrypt or decrypt calls on the same hash decides the digest.
    h->fed.insert(h->fed.end(), k->secret.begin(), k->secret.end());
    return TRUE;
}

__attribute__((visibility("default"))) BOOL CPVerifySignature(HCRYPTPROV hProv, HCRYPTHASH hHash,
                                                              const BYTE *pbSignature, DWORD cbSigLen,
                                                              HCRYPTKEY hPubKey, const char16_t *, DWORD) {
    count("CPVerifySignature");
    std::lock_guard<std::mutex> lock(mutex);
    Hash *h = hashOf(hProv, hHash);
    if (!h) return fail(NTE_BAD_HASH);
    Key *k = keyOf(hProv, hPubKey);
    // Refuses session keys, which have no RSA key behind them.
    if (!k || !k->rsaKey()) return fail(NTE_BAD_KEY);
    const std::vector<BYTE> value = hashValue(*h);
    // Turned round in a copy, as the caller's buffer is const and OpenSSL wants the most
    // significant byte first.
    std::vector<BYTE> signature(pbSignature, pbSignature + cbSigLen);
    std::reverse(signature.begin(), signature.end());
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(k->rsaKey(), nullptr);
    const bool valid = ctx && EVP_PKEY_verify_init(ctx) == 1 &&
                       EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1 &&
                       EVP_PKEY_CTX_set_signature_md(ctx, digestOf(h->alg)) == 1 &&
                       EVP_PKEY_verify(ctx, signature.data(), signature.size(), value.data(), value.size()) == 1;
    EVP_PKEY_CTX_free(ctx);
    return valid ? TRUE : fail(NTE_BAD_SIGNATURE);
}

#ifndef TESTCSP_WITHOUT_DUPLICATE_HASH
__attribute__((visibility("default"))) BOOL CPDuplicateHash(HCRYPTPROV hProv, HCRYPTHASH hHash, DWORD *, DWORD,
                                                            HCRYPTHASH *phHash) {
    count("CPDuplicateHash");
    std::lock_guard<std::mutex> lock(mutex);
    Hash *h = hashOf(hProv, hHash);
    if (!h) return fail(NTE_BAD_HASH);
    // Copies the set value and the fed data, so the two hashes go on independently. The copy has
    // the same owner and is deleted with the context at the latest.
    auto *copy = new Hash(*h);
    hashes.insert(copy);
    *phHash = reinterpret_cast<HCRYPTHASH>(copy);
    return TRUE;
}
#endif

__attribute__((visibility("default"))) BOOL CPDuplicateKey(HCRYPTPROV hProv, HCRYPTKEY hKey, DWORD *, DWORD,
                                                           HCRYPTKEY *phKey) {
    count("CPDuplicateKey");
    std::lock_guard<std::mutex> lock(mutex);
    Key *k = keyOf(hProv, hKey);
    if (!k) return fail(NTE_BAD_KEY);
    // The duplicate is a handle of its own, to be destroyed separately; a KP_IV set on one later
    // does not reach the other.
    auto *copy = new Key(*k);
    keys.insert(copy);
    *phKey = reinterpret_cast<HCRYPTKEY>(copy);
    return TRUE;
}

}  // extern "C"
