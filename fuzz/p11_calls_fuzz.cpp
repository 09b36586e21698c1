// Sequences of PKCS#11 calls against the application object over one test
// token (an RSA and a P-256 key, an RSA key that needs its PIN before each
// use, a certificate). Input: one octet per call (its number modulo the
// table below) followed by the octets that call reads; a call short of
// octets reads zeros. Every call must answer a result a caller may see: no
// module-internal code, no crash, no leak.

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/pkcs11_app.h"
#include "fuzz_support.h"
#include "soft_token.h"

namespace {

// The single cursor over the fuzz input, shared by the main loop, the templates and the PIN
// prompt. Past the end byte() gives 0 without moving, so callers need no length checks, while
// empty() stops the main loop.
struct Input {
    const std::uint8_t *data;
    std::size_t size;
    std::size_t at = 0;
    bool empty() const { return at >= size; }
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
};

// Codes that must not leave the application object. A further internal code has to be added here,
// or the check after each call will not notice it.
bool internalCode(CK_RV rv)
{
    return rv == CKR_ATTRIBUTE_DIFFERENT || rv == CKR_ATTRIBUTE_TYPE_UNSUPPORTED || rv == CKR_ATTRIBUTE_NOT_FOUND ||
           rv == CKR_KALVEX_CARD_NOT_INITIALIZED || rv == CKR_KALVEX_CARD_NOT_ACTIVATED;
}

const CK_ATTRIBUTE_TYPE kTypes[] = {CKA_CLASS, CKA_TOKEN,   CKA_PRIVATE, CKA_LABEL,  CKA_ID,
                                    CKA_SIGN,  CKA_DECRYPT, CKA_MODULUS, CKA_SUBJECT, CKA_VALUE,
                                    CKA_KEY_TYPE, CKA_ALWAYS_AUTHENTICATE, CKA_PRIVATE_EXPONENT};
// Case 13/14 picks from this table with a literal modulo 5, so its size and that number must
// change together.
const CK_MECHANISM_TYPE kMechanisms[] = {CKM_RSA_PKCS, CKM_SHA256_RSA_PKCS, CKM_ECDSA, CKM_SHA_1,
                                         CKM_RSA_PKCS_KEY_PAIR_GEN};

// A template of up to four entries: type, then a length octet (0xFF: no
// buffer, length as the next octet) and that many value octets.
struct FuzzTemplate {
    // The entries point into the buffers of `values`, so the object must outlive the call that
    // gets the template. A copy would still point into the original.
    std::vector<CK_ATTRIBUTE> entries;
    std::vector<std::vector<std::uint8_t>> values;
    void read(Input &in)
    {
        const int n = in.byte() % 5;
        values.resize(n);
        for (int i = 0; i < n; ++i) {
            const CK_ATTRIBUTE_TYPE type = kTypes[in.byte() % (sizeof kTypes / sizeof kTypes[0])];
            const std::uint8_t length = in.byte();
            if (length == 0xFF) {
                // Gives a null pointer with a claimed length of 0 to 255, so the length need not
                // be zero.
                entries.push_back({type, nullptr, in.byte()});
                continue;
            }
            // Lengths wrap to 0-63: 70 gives 6 octets. A length of 0 or 64 gives a null pointer
            // and length 0.
            values[i].resize(length % 64);
            for (auto &b : values[i]) b = in.byte();
            entries.push_back({type, values[i].empty() ? nullptr : values[i].data(),
                               static_cast<CK_ULONG>(values[i].size())});
        }
    }
    CK_ATTRIBUTE *data() { return entries.empty() ? nullptr : entries.data(); }
    CK_ULONG count() const { return entries.size(); }
};

// The keys are made once per process, as RSA generation is slow. Each call adds a reference for
// the caller, so a token that releases its key leaves the shared one alive.
EVP_PKEY *sharedKey(int which)
{
    static EVP_PKEY *keys[3] = {EVP_RSA_gen(2048), EVP_RSA_gen(2048), EVP_EC_gen("P-256")};
    EVP_PKEY_up_ref(keys[which]);
    return keys[which];
}

// Takes its answer from the same input as the calls, so a prompt inside a call moves the cursor
// for what follows. It either cancels, reports that no PIN is needed, or enters one of two PINs.
CK_RV prompt(PinPromptInfo *info, CK_UTF8CHAR *pin, CK_ULONG *length)
{
    auto *in = static_cast<Input *>(info->context);
    const std::uint8_t choice = in->byte() % 4;
    if (choice == 0) return CKR_FUNCTION_CANCELED;
    if (choice == 1) return kPinPromptNotNeeded;
    const char *text = choice == 2 ? "1234" : "0000";
    // Exactly 4 octets are copied, without a terminating NUL; the length tells the caller where
    // the PIN ends.
    std::memcpy(pin, text, 4);
    *length = 4;
    return kPinPromptEntered;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static SoftDesk desk;
    static bool ready = false;
    // The desk is registered by address and used again by later inputs, so it is static and set up
    // once.
    if (!ready) {
        desk.readers = {{"Reader A", 1, 0}};
        // The factory may run more than once; each token gets its own references to the same three
        // keys. Only key "02" is added with the last argument true.
        desk.factory = [](const std::string &, int) {
            auto *token = new SoftToken("fuzz");
            token->AddKey(sharedKey(0), "01", "sign", false);
            token->AddKey(sharedKey(1), "02", "always", true);
            token->AddKey(sharedKey(2), "03", "ec", false);
            token->AddCertificate("Fuzz");
            return token;
        };
        STokenDesk::Instance().SetBackend(&desk);
        ready = true;
    }

    Input in{data, size};
    // A new application object for each input keeps sessions and logins from carrying over. `in`
    // is declared first, so it outlives the object whose prompt callback points to it.
    CPkcs11App app;
    app.SetPinPromptCallback(prompt, &in);
    FUZZ_CHECK(app.Initialize(nullptr) == CKR_OK);
    // Both lists start non-empty, so the modulo below never divides by zero. Handles are added but
    // never taken out, so closed sessions and destroyed objects are used again later.
    std::vector<CK_SESSION_HANDLE> sessions{0};
    std::vector<CK_OBJECT_HANDLE> objects{0, 1, 2, 3};
    auto session = [&] { return sessions[in.byte() % sessions.size()]; };
    auto object = [&] { return objects[in.byte() % objects.size()]; };

    // At most 64 calls are made, which bounds the time spent on a long input.
    for (int calls = 0; !in.empty() && calls < 64; ++calls) {
        CK_RV rv = CKR_OK;
        std::uint8_t buffer[300];
        CK_ULONG length = 0;
        switch (in.byte() % 20) {
        case 0: {
            CK_ULONG count = in.byte() % 4;
            CK_SLOT_ID ids[4];
            rv = app.GetSlotList(in.byte() & 1, (in.byte() & 1) ? ids : nullptr, &count);
            break;
        }
        case 1: {
            CK_SESSION_HANDLE h = 0;
            // The low four flag bits cover sessions with and without CKF_SERIAL_SESSION (4) and
            // CKF_RW_SESSION (2).
            rv = app.OpenSession(in.byte() % 2, in.byte() & 0x0F, nullptr, nullptr, &h);
            if (rv == CKR_OK) sessions.push_back(h);
            break;
        }
        case 2: rv = app.CloseSession(session()); break;
        case 3: rv = app.CloseAllSessions(in.byte() % 2); break;
        case 4: {
            // The value 3 is none of the user types PKCS#11 defines.
            const CK_USER_TYPE users[] = {CKU_SO, CKU_USER, CKU_CONTEXT_SPECIFIC, 3};
            const CK_USER_TYPE user = users[in.byte() % 4];
            const char *pins[] = {"1234", "87654321", "0000", ""};
            const char *pin = pins[in.byte() % 4];
            rv = app.Login(session(), user, reinterpret_cast<CK_UTF8CHAR *>(const_cast<char *>(pin)), std::strlen(pin));
            break;
        }
        case 5: rv = app.Logout(session()); break;
        case 6: {
            CK_SESSION_INFO info;
            rv = app.GetSessionInfo(session(), (in.byte() & 1) ? &info : nullptr);
            break;
        }
        case 7: {
            FuzzTemplate t;
            t.read(in);
            rv = app.FindObjectsInit(session(), t.data(), t.count());
            break;
        }
        case 8: {
            CK_OBJECT_HANDLE found[8];
            CK_ULONG count = 0;
            const CK_ULONG max = in.byte() % 9;
            rv = app.FindObjects(session(), max ? found : nullptr, max, &count);
            if (rv == CKR_OK && max) {
                // Must come before the insert, which would otherwise read past `found`; `max` is
                // at most 8, the size of that array.
                FUZZ_CHECK(count <= max);
                objects.insert(objects.end(), found, found + count);
            }
            break;
        }
        case 9: rv = app.FindObjectsFinal(session()); break;
        case 10: {
            FuzzTemplate t;
            t.read(in);
            // Left null, an entry asks only for the length of its value. With the bit set, all
            // null entries share one buffer and overwrite each other, which does not matter as the
            // contents are never looked at.
            if (in.byte() & 1)
                for (auto &entry : t.entries)
                    if (!entry.pValue) {
                        entry.pValue = buffer;
                        entry.ulValueLen = sizeof buffer;
                    }
            rv = app.GetAttributeValue(session(), object(), t.data(), t.count());
            break;
        }
        case 11: {
            FuzzTemplate t;
            t.read(in);
            CK_OBJECT_HANDLE h = 0;
            rv = app.CreateObject(session(), t.data(), t.count(), &h);
            if (rv == CKR_OK) objects.push_back(h);
            break;
        }
        case 12: rv = app.DestroyObject(session(), object()); break;
        case 13:
        case 14: {
            CK_MECHANISM mechanism{kMechanisms[in.byte() % 5], nullptr, 0};
            rv = in.byte() & 1 ? app.SignInit(session(), &mechanism, object())
                               : app.DecryptInit(session(), &mechanism, object());
            break;
        }
        case 15:
        case 16: {
            const std::uint8_t inputLength = in.byte() % 64;
            std::uint8_t input[64] = {};
            for (std::uint8_t i = 0; i < inputLength; ++i) input[i] = in.byte();
            // One octet claims at most 255, within the 300 of `buffer`. With a null `out` the call
            // only asks for the length needed.
            length = in.byte();
            CK_BYTE *out = (in.byte() & 1) ? buffer : nullptr;
            if (length > sizeof buffer) length = sizeof buffer;
            // Nothing ties this to an earlier SignInit or DecryptInit on the same session, so
            // calls out of order are tried as well.
            rv = in.byte() & 1 ? app.Sign(session(), input, inputLength, out, &length)
                               : app.Decrypt(session(), input, inputLength, out, &length);
            break;
        }
        case 17: {
            CK_ULONG size = 0;
            rv = app.GetObjectSize(session(), object(), &size);
            break;
        }
        case 18: rv = app.GenerateRandom(session(), buffer, 1 + in.byte() % 32); break;
        case 19: {
            // The claimed count is 0 to 5, always below the 6 entries of `list`.
            CK_ULONG count = in.byte() % 6;
            CK_MECHANISM_TYPE list[6];
            rv = app.GetMechanismList(in.byte() % 2, (in.byte() & 1) ? list : nullptr, &count);
            break;
        }
        }
        FUZZ_CHECK(!internalCode(rv));
    }
    // Finalize must succeed whatever the calls left behind, open sessions and unfinished searches
    // included.
    FUZZ_CHECK(app.Finalize(nullptr) == CKR_OK);
    return 0;
}
