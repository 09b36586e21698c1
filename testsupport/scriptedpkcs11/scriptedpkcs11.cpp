// A PKCS#11 module whose slots, tokens and certificates come from a script
// file named by SCRIPTED_PKCS11_CONFIG, read at every C_Initialize. Calls
// are appended, one line each, to the file the script's "record" line
// names. Lines of the script (values with blanks in double quotes):
//   initialize rv=<CK_RV>                 C_Initialize answers this
//   extended on|off                       ETC_GetFunctionListEx fills a list
//   record <path>                         the call log
//   delay <function> <milliseconds>       the function sleeps first
//   fail <function> <CK_RV>               the function answers this
//   slot id=<n> [description= label= model= manufacturer= serial= flags=
//        pin= so_pin= agent_pin= signature_pin= signature_puk= min= max= utc= sessions= token=0|1]
//        (agent_pin: the card line's personalisation agent, user 0xABEC1001;
//        signature_pin, signature_puk: the extended change's user types
//        0x80000002 and 0x80000003)
//   cert slot=<id> file=<DER path> [label= id=<hex> private=0|1]
//   pubkey slot=<id> [label= id=<hex>]
//   pin slot=<id> handle=<n> type=<CK_USER_TYPE> [label= min= max=
//       protected_by= flags= status=<state> status_rv=<CK_RV>]
//   pinlist rv=<CK_RV>                    KALVEX_PKCS11_GetPinList answers this
//   pinlist extra=<n>                     ... and claims n handles more than it wrote
//   tokendata slot=<id> type=<n> value=<byte>
// C_CreateObject is logged (types, label, id, user) and answered CKR_OK.
// C_InitToken is logged (PIN, label without its padding); with the slot's
// so_pin it gives the token its label (any PIN when so_pin is empty).
// The card line's PIN exports (all but the plain build) serve the "pin"
// lines of the session's slot; a slot without any answers its PIN list
// with CKR_FUNCTION_NOT_SUPPORTED.
// A slot id given twice is listed twice.

#include <fcntl.h>
#include <openssl/x509.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pkcs11.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A token object as a set of raw attribute values, held in the byte form C_GetAttributeValue
// copies out. Searches compare the same bytes, so numbers and booleans must be stored in the
// layout a client has in memory.
struct Object {
    CK_SLOT_ID slot = 0;
    std::map<CK_ATTRIBUTE_TYPE, Bytes> attributes;
};

// A slot and its token in one record. The initial values stand for whatever a "slot" line leaves
// out: "slot id=1" alone gives a token labelled "Token" with user PIN 1234 and PIN lengths 4 to
// 16. C_SetPIN, C_InitPIN, C_InitToken and the extended change write their results here, where
// they last until the script is read again.
struct Slot {
    CK_SLOT_ID id = 0;
    std::string description = "Scripted reader", label = "Token", model = "ID Prime", manufacturer = "Scripted",
                serial = "0001", pin = "1234", soPin = "12345678", agentPin, utc;
    // The IDPrime signature part's PIN (0x80000002) and PUK (0x80000003)
    // for the extended change; empty: the user PIN stands for them.
    std::string signaturePin, signaturePuk;
    CK_FLAGS flags = CKF_TOKEN_INITIALIZED | CKF_LOGIN_REQUIRED | CKF_USER_PIN_INITIALIZED;
    CK_ULONG minPin = 4, maxPin = 16;
    // Negative: C_GetTokenInfo reports the sessions really open. From 0 up, the value replaces
    // ulSessionCount in that answer and has no effect on C_OpenSession.
    long sessions = -1;
    // With false the slot stays but is empty: C_GetSlotList leaves it out when asked for present
    // tokens only, and C_GetTokenInfo and C_OpenSession answer CKR_TOKEN_NOT_PRESENT.
    bool token = true;
};

// One PIN as the KALVEX_PKCS11 calls show it, apart from the PIN strings in Slot. status and
// statusRv are independent: the status call hands out both, so a script can pair a status value
// with an error code.
struct Pin {
    CK_SLOT_ID slot = 0;
    CK_KALVEX_PIN_INFO info{};
    CK_ULONG status = 0;
    CK_RV statusRv = CKR_OK;
};

// An open session with its search. found is the result list fixed by C_FindObjectsInit, next the
// index of the first handle not yet handed out, and finding is true between C_FindObjectsInit and
// C_FindObjectsFinal.
struct Session {
    CK_SLOT_ID slot = 0;
    CK_FLAGS flags = 0;
    std::vector<CK_OBJECT_HANDLE> found;
    std::size_t next = 0;
    bool finding = false;
};

// Everything the module knows, guarded by stateMutex. readScript replaces it as a whole, so the
// initial values here are also what an empty script yields, and sessions cannot outlive the slots
// they refer to.
struct State {
    CK_RV initializeRv = CKR_OK;
    bool extended = true;
    std::string record;
    std::map<std::string, int> delays;
    std::map<std::string, CK_RV> failures;
    std::vector<Slot> slots;
    std::vector<Object> objects;  // handle = index + 1
    std::vector<Pin> pins;
    // Anything but CKR_OK makes the PIN list call answer this for a known session, before it looks
    // at the pins.
    CK_RV pinListRv = CKR_OK;
    // Handles claimed beyond those written, with CKR_OK.
    CK_ULONG pinListExtra = 0;
    // One byte per slot and type. KALVEX_PKCS11_SetTokenData may add keys that the script did not
    // name.
    std::map<std::pair<CK_SLOT_ID, CK_ATTRIBUTE_TYPE>, CK_BYTE> tokenData;
    std::map<CK_SESSION_HANDLE, Session> sessions;
    // Starts at 1, so 0 is not the handle of a session in ordinary use. Reading the script resets
    // it, and handles are then given out from 1 again.
    CK_SESSION_HANDLE nextSession = 1;
    // Login state per slot id: -1 none, else the CK_USER_TYPE.
    std::map<CK_SLOT_ID, long> logins;
    bool initialized = false;
};

// Not recursive. record and scripted lock it themselves, so an entry point must log and run
// SCRIPTED_ENTRY before it takes the lock, or let go of it first; doing either under the lock
// would hang the call.
std::mutex stateMutex;
State state;

// Returns a copy, so that record can do its file work without holding the lock.
std::string recordPath() {
    const std::lock_guard<std::mutex> lock(stateMutex);
    return state.record;
}

// Opens, appends and closes for each line, so a test can read the log while the module is loaded.
// O_APPEND and one write for text and newline together keep lines of several threads or processes
// from overwriting each other. With no path, or a file that does not open, the line is dropped and
// the PKCS#11 call goes on unchanged.
void record(const std::string &line) {
    const std::string path = recordPath();
    if (path.empty()) return;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const std::string text = line + "\n";
    [[maybe_unused]] const ssize_t written = ::write(fd, text.data(), text.size());
    ::close(fd);
}

// Takes exactly `length` bytes, with no terminator needed. A null pointer becomes "(null)" for the
// log, so code that compares PINs has to test the pointer first; otherwise a stored PIN spelled
// "(null)" would match a missing one.
std::string text(const CK_UTF8CHAR *data, CK_ULONG length) {
    return data ? std::string(reinterpret_cast<const char *>(data), length) : std::string("(null)");
}

// The scripted delay and fault of `name`; true when the fault answers.
bool scripted(const char *name, CK_RV &rv) {
    // The delay is copied out and slept after the lock is released, so calls on other threads go
    // on meanwhile. With "delay C_Login 200" and a non-zero "fail C_Login", the call sleeps 200 ms
    // and then answers the fault.
    int delay = 0;
    {
        const std::lock_guard<std::mutex> lock(stateMutex);
        if (const auto d = state.delays.find(name); d != state.delays.end()) delay = d->second;
        if (const auto f = state.failures.find(name); f != state.failures.end()) {
            rv = f->second;
            if (delay == 0) return true;
        } else {
            rv = CKR_OK;
        }
    }
    if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    return rv != CKR_OK;
}

// Returns from the function that uses it when a fault is scripted, so it must stand before the
// real work and outside the state lock. In functions that log their arguments first, a fault gives
// two lines: the call itself, then for example "C_Login -> fault". The do/while makes it a single
// statement that takes a semicolon.
#define SCRIPTED_ENTRY(name)               \
    do {                                   \
        CK_RV scriptedRv = CKR_OK;         \
        if (scripted(name, scriptedRv)) {  \
            record(std::string(name) + " -> fault"); \
            return scriptedRv;             \
        }                                  \
    } while (0)

// ---- the script

std::vector<std::string> words(const std::string &line) {
    // Splits at blanks and tabs outside double quotes. Quotes may open in the middle of a word and
    // are removed: label="My token" gives the one word label=My token. `any` tells an empty quoted
    // word, which is kept, from a run of blanks, which yields nothing. There is no escape for a
    // quote, and an unclosed one reaches to the end of the line.
    std::vector<std::string> out;
    std::string current;
    bool quoted = false, any = false;
    for (const char c : line) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (any) out.push_back(current);
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any) out.push_back(current);
    return out;
}

// Base 0 lets the script write decimal, 0x hex or octal with a leading 0: "16", "0x10" and "020"
// are all 16. Text that does not start with a number gives 0.
unsigned long number(const std::string &value) { return std::strtoul(value.c_str(), nullptr, 0); }

// Takes two digits per byte, so "0a1b" gives 0x0a, 0x1b. Comparing i + 1 with the size, rather
// than i with size - 1, keeps an empty string from wrapping around.
Bytes fromHex(const std::string &hex) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Native size and byte order, because a client passes a CK_ULONG attribute as it lies in memory
// and matches compares byte for byte.
Bytes ulongBytes(CK_ULONG value) {
    Bytes out(sizeof value);
    std::memcpy(out.data(), &value, sizeof value);
    return out;
}

Bytes boolBytes(bool value) { return Bytes{static_cast<std::uint8_t>(value ? CK_TRUE : CK_FALSE)}; }

Bytes textBytes(const std::string &value) { return Bytes(value.begin(), value.end()); }

// Subject, issuer and serial number of a DER certificate.
void certificateFields(Object &object, const Bytes &der) {
    // d2i_X509 moves the pointer it is given, hence the separate p. Data that does not parse
    // leaves the object without subject, issuer and serial number; asking for them then gives
    // CKR_ATTRIBUTE_TYPE_INVALID.
    const unsigned char *p = der.data();
    X509 *cert = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
    if (!cert) return;
    // Given a null output pointer, the i2d functions allocate the buffer themselves, and it has to
    // be released with OPENSSL_free. The parameters are generic because names and integers have
    // different encoders and item types.
    auto put = [&](CK_ATTRIBUTE_TYPE type, auto encode, auto *item) {
        unsigned char *out = nullptr;
        const int length = encode(item, &out);
        if (length > 0) object.attributes[type] = Bytes(out, out + length);
        OPENSSL_free(out);
    };
    // The three getters return pointers into cert, so the values must be encoded before X509_free.
    // The serial number is stored as a whole DER INTEGER, tag and length included, which is the
    // form PKCS#11 defines for CKA_SERIAL_NUMBER.
    put(CKA_SUBJECT, i2d_X509_NAME, X509_get_subject_name(cert));
    put(CKA_ISSUER, i2d_X509_NAME, X509_get_issuer_name(cert));
    put(CKA_SERIAL_NUMBER, i2d_ASN1_INTEGER, X509_get0_serialNumber(cert));
    X509_free(cert);
}

// Collects the key=value words after the keyword. The split is at the first '=', so "label=a=b"
// gives label the value "a=b". A key given twice keeps its last value, and words without '=' are
// passed over.
std::map<std::string, std::string> options(const std::vector<std::string> &w) {
    std::map<std::string, std::string> out;
    for (std::size_t i = 1; i < w.size(); ++i) {
        const auto eq = w[i].find('=');
        if (eq != std::string::npos) out[w[i].substr(0, eq)] = w[i].substr(eq + 1);
    }
    return out;
}

void readScript(State &s) {
    // Reset before anything else, so no slot, session, login or changed PIN remains from an
    // earlier run. Without the environment variable, or with a file that cannot be read, the
    // module therefore has no slots and no log.
    s = State{};
    const char *path = std::getenv("SCRIPTED_PKCS11_CONFIG");
    if (!path) return;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> w = words(line);
        // words returns nothing for a blank line. The first word can still be an empty quoted one;
        // index 0 then reads the string's terminating null, which is not '#'.
        if (w.empty() || w[0][0] == '#') continue;
        const auto o = options(w);
        auto has = [&](const char *key) { return o.count(key) != 0; };
        // A line with an unknown keyword, or without the options its branch asks for, matches no
        // branch and is skipped silently. When a new option seems to do nothing, check the
        // spelling in the script first.
        if (w[0] == "initialize" && has("rv")) {
            s.initializeRv = number(o.at("rv"));
        } else if (w[0] == "extended" && w.size() > 1) {
            s.extended = w[1] == "on";
        } else if (w[0] == "record" && w.size() > 1) {
            s.record = w[1];
        } else if (w[0] == "delay" && w.size() > 2) {
            s.delays[w[1]] = static_cast<int>(number(w[2]));
        } else if (w[0] == "fail" && w.size() > 2) {
            s.failures[w[1]] = number(w[2]);
        } else if (w[0] == "slot") {
            Slot slot;
            if (has("id")) slot.id = number(o.at("id"));
            if (has("description")) slot.description = o.at("description");
            if (has("label")) slot.label = o.at("label");
            if (has("model")) slot.model = o.at("model");
            if (has("manufacturer")) slot.manufacturer = o.at("manufacturer");
            if (has("serial")) slot.serial = o.at("serial");
            if (has("flags")) slot.flags = number(o.at("flags"));
            if (has("pin")) slot.pin = o.at("pin");
            if (has("so_pin")) slot.soPin = o.at("so_pin");
            if (has("agent_pin")) slot.agentPin = o.at("agent_pin");
            if (has("signature_pin")) slot.signaturePin = o.at("signature_pin");
            if (has("signature_puk")) slot.signaturePuk = o.at("signature_puk");
            if (has("min")) slot.minPin = number(o.at("min"));
            if (has("max")) slot.maxPin = number(o.at("max"));
            if (has("utc")) slot.utc = o.at("utc");
            // strtoul accepts a minus sign and wraps, and the cast back to long restores it:
            // "sessions=-1" ends as -1 and keeps the real count.
            if (has("sessions")) slot.sessions = static_cast<long>(number(o.at("sessions")));
            if (has("token")) slot.token = o.at("token") != "0";
            // Appended without a check for duplicates, in script order, which is also the order of
            // C_GetSlotList. Lookups by id take the first entry, so a second line with the same id
            // only adds to the list.
            s.slots.push_back(slot);
 } else if (w[0] == "pinlist" && (has("rv") || has("extra"))) {
            if (has("rv")) s.pinListRv = number(o.at("rv"));
            if (has("extra")) s.pinListExtra = number(o.at("extra"));
        } else if (w[0] == "tokendata" && has("slot") && has("type")) {
            // Only the low byte of the value is kept: value=0x1FF is stored as 0xFF. A later line
            // for the same slot and type replaces the earlier one.
            s.tokenData[{number(o.at("slot")), number(o.at("type"))}] =
                static_cast<CK_BYTE>(has("value") ? number(o.at("value")) : 0);
        } else if (w[0] == "pin" && has("slot") && has("handle")) {
            Pin pin;
            pin.slot = number(o.at("slot"));
            pin.info.structSize = sizeof(CK_KALVEX_PIN_INFO);
            pin.info.pinId = static_cast<std::uint32_t>(number(o.at("handle")));
            pin.info.pinType = static_cast<std::uint32_t>(has("type") ? number(o.at("type")) : CKU_USER);
            // The label field has a fixed width with no terminator: blanks first, then as many
            // bytes of the label as fit.
            std::memset(pin.info.label, ' ', sizeof pin.info.label);
            const std::string label = has("label") ? o.at("label") : std::string();
            std::memcpy(pin.info.label, label.data(), std::min(label.size(), sizeof pin.info.label));
            pin.info.minLen = static_cast<CK_BYTE>(has("min") ? number(o.at("min")) : 4);
            pin.info.maxLen = static_cast<CK_BYTE>(has("max") ? number(o.at("max")) : 8);
            pin.info.protectedBy =
                static_cast<std::uint32_t>(has("protected_by") ? number(o.at("protected_by")) : 0xFFFFFFFFUL);
            pin.info.flags = static_cast<std::uint32_t>(has("flags") ? number(o.at("flags")) : 0);
            // States are 32-bit values (-3 blocked) as the card line's module reports them.
            if (has("status")) pin.status = static_cast<std::uint32_t>(std::strtol(o.at("status").c_str(), nullptr, 0));
            if (has("status_rv")) pin.statusRv = number(o.at("status_rv"));
            s.pins.push_back(pin);
        } else if ((w[0] == "cert" || w[0] == "pubkey") && has("slot")) {
            Object object;
            object.slot = number(o.at("slot"));
            const bool cert = w[0] == "cert";
            object.attributes[CKA_CLASS] = ulongBytes(cert ? CKO_CERTIFICATE : CKO_PUBLIC_KEY);
            object.attributes[CKA_TOKEN] = boolBytes(true);
            // Must be set for every object, public keys too: C_FindObjectsInit reads it with at(),
            // which throws when the attribute is missing.
            object.attributes[CKA_PRIVATE] = boolBytes(has("private") && o.at("private") == "1");
            object.attributes[CKA_LABEL] = textBytes(has("label") ? o.at("label") : std::string());
            object.attributes[CKA_ID] = has("id") ? fromHex(o.at("id")) : Bytes{};
            if (cert) {
                object.attributes[CKA_CERTIFICATE_TYPE] = ulongBytes(CKC_X_509);
                Bytes der;
                if (has("file")) {
                    std::ifstream file(o.at("file"), std::ios::binary);
                    der.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
                }
                certificateFields(object, der);
                // The file's bytes become CKA_VALUE whether or not they parsed as a certificate,
                // so a script can also offer a token object with a damaged certificate.
                object.attributes[CKA_VALUE] = der;
            } else {
                object.attributes[CKA_KEY_TYPE] = ulongBytes(CKK_RSA);
            }
            // The position across all slots decides the handle: after two certificates in slot 1,
            // the first object of slot 2 has handle 3.
            s.objects.push_back(object);
        }
    }
}

// PKCS#11 text fields are filled with blanks and carry no terminating null. A value longer than
// the field is cut to `width`.
void blankPad(CK_UTF8CHAR *field, std::size_t width, const std::string &value) {
    std::memset(field, ' ', width);
    std::memcpy(field, value.data(), std::min(width, value.size()));
}

// The first slot of an id, under the state lock.
Slot *findSlot(CK_SLOT_ID id) {
    // The pointer goes into state.slots and holds only until the script is read again, so it must
    // not be kept past the lock.
    for (Slot &slot : state.slots)
        if (slot.id == id) return &slot;
    return nullptr;
}

// Null for an unknown or closed handle. The caller holds the state lock, and the pointer ends with
// the session's entry in the map.
Session *findSession(CK_SESSION_HANDLE handle) {
    const auto found = state.sessions.find(handle);
    return found == state.sessions.end() ? nullptr : &found->second;
}

// ---- entry points

CK_FUNCTION_LIST functionList;

#define SCRIPTED_NOT_SUPPORTED(name, args) \
    CK_RV unsupported##name args { return CKR_FUNCTION_NOT_SUPPORTED; }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
// Generates one stub for each function of the list, which C_GetFunctionList installs as the
// default entry. A function without an implementation here thus answers CKR_FUNCTION_NOT_SUPPORTED
// instead of leaving a null pointer to be called.
CK_PKCS11_FUNCTIONS(SCRIPTED_NOT_SUPPORTED)
#pragma GCC diagnostic pop
#undef SCRIPTED_NOT_SUPPORTED

CK_RV initialize(CK_VOID_PTR) {
    {
        const std::lock_guard<std::mutex> lock(stateMutex);
        // Read before the log line, since the script names the log. While the module is
        // initialised the script is not read again, so a repeated C_Initialize keeps open sessions
        // and changed PINs.
        if (!state.initialized) readScript(state);
    }
    record("C_Initialize");
    // A "fail C_Initialize" answer leaves here with initialized still false, unlike the
    // "initialize rv=" answer below. The next attempt then reads the script anew and sees any edit
    // made in between.
    SCRIPTED_ENTRY("C_Initialize");
    const std::lock_guard<std::mutex> lock(stateMutex);
    if (state.initialized) return CKR_CRYPTOKI_ALREADY_INITIALIZED;
    state.initialized = true;
    // The scripted answer, also "already initialised", leaves it initialised.
    return state.initializeRv;
}

// Sessions and logins end here, while slots, PINs and the log path stay until the next
// C_Initialize reads the script. This call has no scripted delay or fault.
CK_RV finalize(CK_VOID_PTR) {
    record("C_Finalize");
    const std::lock_guard<std::mutex> lock(stateMutex);
    if (!state.initialized) return CKR_CRYPTOKI_NOT_INITIALIZED;
    state.initialized = false;
    state.sessions.clear();
    state.logins.clear();
    return CKR_OK;
}

// Answers fixed values, needs no C_Initialize and leaves no log line.
CK_RV getInfo(CK_INFO_PTR info) {
    if (!info) return CKR_ARGUMENTS_BAD;
    *info = CK_INFO{};
    info->cryptokiVersion = {2, 40};
    blankPad(info->manufacturerID, sizeof info->manufacturerID, "Scripted");
    blankPad(info->libraryDescription, sizeof info->libraryDescription, "Scripted PKCS#11 module");
    info->libraryVersion = {1, 0};
    return CKR_OK;
}

// A list of handles as the list calls give it: its size alone without
// `list`, CKR_BUFFER_TOO_SMALL with the size when `*count` is too small.
CK_RV copyIds(const std::vector<CK_ULONG> &ids, CK_ULONG_PTR list, CK_ULONG_PTR count) {
    if (!list) {
        *count = ids.size();
        return CKR_OK;
    }
    // Nothing is copied in this case: with three ids and room for two, the list stays untouched
    // and the count becomes 3, so the caller can retry with a larger buffer.
    if (*count < ids.size()) {
        *count = ids.size();
        return CKR_BUFFER_TOO_SMALL;
    }
    std::copy(ids.begin(), ids.end(), list);
    *count = ids.size();
    return CKR_OK;
}

CK_RV getSlotList(CK_BBOOL present, CK_SLOT_ID_PTR list, CK_ULONG_PTR count) {
    // Logged before the checks, so calls that are then refused appear in the log too.
    record("C_GetSlotList present=" + std::to_string(present));
    SCRIPTED_ENTRY("C_GetSlotList");
    if (!count) return CKR_ARGUMENTS_BAD;
    const std::lock_guard<std::mutex> lock(stateMutex);
    if (!state.initialized) return CKR_CRYPTOKI_NOT_INITIALIZED;
    std::vector<CK_ULONG> ids;
    for (const Slot &slot : state.slots)
        if (!present || slot.token) ids.push_back(slot.id);
    return copyIds(ids, list, count);
}

CK_RV getSlotInfo(CK_SLOT_ID id, CK_SLOT_INFO_PTR info) {
    SCRIPTED_ENTRY("C_GetSlotInfo");
    if (!info) return CKR_ARGUMENTS_BAD;
    const std::lock_guard<std::mutex> lock(stateMutex);
    const Slot *slot = findSlot(id);
    if (!slot) return CKR_SLOT_ID_INVALID;
    *info = CK_SLOT_INFO{};
    blankPad(info->slotDescription, sizeof info->slotDescription, slot->description);
    blankPad(info->manufacturerID, sizeof info->manufacturerID, slot->manufacturer);
    // Only the token-present flag follows the script; the slot is reported as hardware with a
    // removable token either way.
    info->flags = CKF_HW_SLOT | CKF_REMOVABLE_DEVICE | (slot->token ? CKF_TOKEN_PRESENT : 0);
    return CKR_OK;
}

CK_RV getTokenInfo(CK_SLOT_ID id, CK_TOKEN_INFO_PTR info) {
    SCRIPTED_ENTRY("C_GetTokenInfo");
    if (!info) return CKR_ARGUMENTS_BAD;
    const std::lock_guard<std::mutex> lock(stateMutex);
    const Slot *slot = findSlot(id);
    if (!slot) return CKR_SLOT_ID_INVALID;
    if (!slot->token) return CKR_TOKEN_NOT_PRESENT;
    *info = CK_TOKEN_INFO{};
    blankPad(info->label, sizeof info->label, slot->label);
    blankPad(info->manufacturerID, sizeof info->manufacturerID, slot->manufacturer);
    blankPad(info->model, sizeof info->model, slot->model);
    blankPad(info->serialNumber, sizeof info->serialNumber, slot->serial);
    // The current flags, including what C_SetPIN, C_InitPIN and C_InitToken changed since the
    // script was read.
    info->flags = slot->flags;
    CK_ULONG open = 0;
    for (const auto &[handle, session] : state.sessions)
        if (session.slot == id) ++open;
    // A scripted count wins even when it contradicts the sessions: with sessions=5 the answer is 5
    // while none is open.
    info->ulSessionCount = slot->sessions >= 0 ? static_cast<CK_ULONG>(slot->sessions) : open;
    info->ulMaxSessionCount = CK_EFFECTIVELY_INFINITE;
    info->ulRwSessionCount = open;
    info->ulMaxRwSessionCount = CK_EFFECTIVELY_INFINITE;
    info->ulMinPinLen = slot->minPin;
    info->ulMaxPinLen = slot->maxPin;
    info->ulTotalPublicMemory = info->ulFreePublicMemory = CK_UNAVAILABLE_INFORMATION;
    info->ulTotalPrivateMemory = info->ulFreePrivateMemory = CK_UNAVAILABLE_INFORMATION;
    info->hardwareVersion = {1, 0};
    info->firmwareVersion = {1, 0};
    blankPad(info->utcTime, sizeof info->utcTime, slot->utc);
    // Without a scripted time the field holds zero bytes rather than the blanks blankPad has just
    // written, so this must come after it.
    if (slot->utc.empty()) std::memset(info->utcTime, 0, sizeof info->utcTime);
    return CKR_OK;
}

CK_RV openSession(CK_SLOT_ID id, CK_FLAGS flags, CK_VOID_PTR, CK_NOTIFY, CK_SESSION_HANDLE_PTR handle) {
    record("C_OpenSession slot=" + std::to_string(id) + " rw=" + std::to_string((flags & CKF_RW_SESSION) ? 1 : 0));
    SCRIPTED_ENTRY("C_OpenSession");
    if (!handle) return CKR_ARGUMENTS_BAD;
    // PKCS#11 keeps this flag for old callers and requires it to be set on each C_OpenSession.
    if (!(flags & CKF_SERIAL_SESSION)) return CKR_SESSION_PARALLEL_NOT_SUPPORTED;
    const std::lock_guard<std::mutex> lock(stateMutex);
    const Slot *slot = findSlot(id);
    if (!slot) return CKR_SLOT_ID_INVALID;
    if (!slot->token) return CKR_TOKEN_NOT_PRESENT;
    *handle = state.nextSession++;
    // Logins are kept per slot, not here, so a session opened after C_Login on another session of
    // the slot is logged in from the start.
    state.sessions[*handle] = Session{id, flags, {}, 0, false};
    return CKR_OK;
}

CK_RV closeSession(CK_SESSION_HANDLE handle) {
    record("C_CloseSession session=" + std::to_string(handle));
    SCRIPTED_ENTRY("C_CloseSession");
    const std::lock_guard<std::mutex> lock(stateMutex);
    const Session *session = findSession(handle);
    if (!session) return CKR_SESSION_HANDLE_INVALID;
    // Copied first, because the erase below ends the object `session` points to.
    const CK_SLOT_ID slot = session->slot;
    state.sessions.erase(handle);
    // Closing the last session of a slot also logs its user out, as PKCS#11 demands. Sessions on
    // other slots do not count.
    const bool last = std::none_of(state.sessions.begin(), state.sessions.end(),
                                   [&](const auto &entry) { return entry.second.slot == slot; });
    if (last) state.logins.erase(slot);
    return CKR_OK;
}

CK_RV closeAllSessions(CK_SLOT_ID id) {
    record("C_CloseAllSessions slot=" + std::to_string(id));
    const std::lock_guard<std::mutex> lock(stateMutex);
    // erase returns the next iterator, so each round moves on by exactly one of the two branches;
    // incrementing an erased iterator would be undefined. An id without sessions is answered
    // CKR_OK as well.
    for (auto it = state.sessions.begin(); it != state.sessions.end();)
        it = it->second.slot == id ? state.sessions.erase(it) : std::next(it);
    state.logins.erase(id);
    return CKR_OK;
}

CK_RV getSessionInfo(CK_SESSION_HANDLE handle, CK_SESSION_INFO_PTR info) {
    if (!info) return CKR_ARGUMENTS_BAD;
    const std::lock_guard<std::mutex> lock(stateMutex);
    const Session *session = findSession(handle);
    if (!session) return CKR_SESSION_HANDLE_INVALID;
    // The state is worked out on each call from the slot's login and the session's own read/write
    // flag, so it changes for all sessions of a slot at once. After a user login, a read/write
    // session reports CKS_RW_USER_FUNCTIONS and a read-only one beside it CKS_RO_USER_FUNCTIONS.
    // An agent login counts as a user here.
    const auto login = state.logins.find(session->slot);
    const bool rw = session->flags & CKF_RW_SESSION;
    *info = CK_SESSION_INFO{};
    info->slotID = session->slot;
    info->flags = session->flags;
    if (login == state.logins.end())
        info->state = rw ? CKS_RW_PUBLIC_SESSION : CKS_RO_PUBLIC_SESSION;
    else if (login->second == static_cast<long>(CKU_SO))
        info->state = CKS_RW_SO_FUNCTIONS;
    else
        info->state = rw ? CKS_RW_USER_FUNCTIONS : CKS_RO_USER_FUNCTIONS;
    return CKR_OK;
}

CK_RV login(CK_SESSION_HANDLE handle, CK_USER_TYPE user, CK_UTF8CHAR_PTR pin, CK_ULONG length) {
    // The PIN is logged as received, so a test can check which bytes reached the module.
    record("C_Login session=" + std::to_string(handle) + " user=" + std::to_string(user) + " pin=" + text(pin, length));
    SCRIPTED_ENTRY("C_Login");
    const std::lock_guard<std::mutex> lock(stateMutex);
    const Session *session = findSession(handle);
    if (!session) return CKR_SESSION_HANDLE_INVALID;
    // Not tested for null: openSession accepted the id, and slots and sessions are only replaced
    // together by readScript.
    Slot *slot = findSlot(session->slot);
    // The agent user type exists only for slots that script an agent_pin; elsewhere it gets
    // CKR_USER_TYPE_INVALID like any unknown type.
    const bool agent = user == 0xABEC1001UL && !slot->agentPin.empty();
    if (user != CKU_USER && user != CKU_SO && !agent) return CKR_USER_TYPE_INVALID;
    // Comes before the PIN comparison, so a second login on the slot gets this answer from any of
    // its sessions, even with a wrong PIN.
    if (state.logins.count(session->slot)) return CKR_USER_ALREADY_LOGGED_IN;
    if (user == CKU_SO && !(session->flags & CKF_RW_SESSION)) return CKR_SESSION_READ_ONLY_EXISTS;
    const std::string &expected = agent ? slot->agentPin : user == CKU_SO ? slot->soPin : slot->pin;
    // A wrong PIN changes nothing: there is no try counter, and no flag is set in the token info.
    if (!pin || text(pin, length) != expected) return CKR_PIN_INCORRECT;
    state.logins[session->slot] = static_cast<long>(user);
    return CKR_OK;
}

CK_RV logout(CK_SESSION_HANDLE handle) {
    record("C_Logout session=" + std::to_string(handle));
    SCRIPTED_ENTRY("C_Logout");
    const std::lock_guard<std::mutex> lock(stateMutex);
    const Session *session = findSession(handle);
    if (!session) return CKR_SESSION_HANDLE_INVALID;
    // erase returns how many entries it removed, 0 when nobody was logged in. The logout holds for
    // the whole slot, and its sessions stay open.
    if (!state.logins.erase(session->slot)) return CKR_USER_NOT_LOGGED_IN;
    return CKR_OK;
}

// A new PIN of `slot` within its length limits.
CK_RV checkLength(const Slot &slot, CK_ULONG length) {
    // Both limits are allowed values: with the defaults, 4 and 16 pass while 3 and 17 give
    // CKR_PIN_LEN_RANGE. The length counts bytes, not characters.
    return length < slot.minPin || length > slot.maxPin ? CKR_PIN_LEN_RANGE : CKR_OK;
}

// `current`, a PIN of `slot`, replaced once the old PIN matches it and the
// new one is within the slot's length limits.
CK_RV replacePin(std::string &current, const Slot &slot, const CK_UTF8CHAR *oldPin, CK_ULONG oldLength,
                 const CK_UTF8CHAR *newPin, CK_ULONG newLength) {
    // The old PIN is judged first, so a wrong old PIN with a new one that is too short gives
    // CKR_PIN_INCORRECT, not CKR_PIN_LEN_RANGE. `current` refers to the stored string, which is
    // assigned only after the last check.
    if (!oldPin || text(oldPin, oldLength) != current) return CKR_PIN_INCORRECT;
    if (!newPin) return CKR_ARGUMENTS_BAD;
    if (const CK_RV rv = checkLength(slot, newLength); rv != CKR_OK) return rv;
    current = text(newPin, newLength);
    return CKR_OK;
}

CK_RV setPin(CK_SESSION_HANDLE handle, CK_UTF8CHAR_PTR oldPin, CK_ULONG oldLength, CK_UTF8CHAR_PTR newPin,
             CK_ULONG newLength) {
    record("C_SetPIN session=" + std::to_string(handle) + " old=" + text(oldPin, oldLength) +
           " new=" + text(newPin, newLength));
    SCRIPTED_ENTRY("C_SetPIN");
    const std::lock_guard<std::mutex> lock(stateMutex);
    const Session *session = findSession(handle);
    if (!session) return CKR_SESSION_HANDLE_INVALID;
    // Refused before either PIN is looked at, so a read-only session learns nothing about the old
    // PIN.
    if (!(session->flags & CKF_RW_SESSION)) return CKR_SESSION_READ_ONLY;
    Slot *slot = findSlot(session->slot);
    const auto login = state.logins.find(session->slot);
    // With the security officer logged in on the slot this changes the SO PIN; in every other
    // case, also without a login, the user PIN. The reference must name the member in the slot, as
    // replacePin writes through it.
    std::string &current = login != state.logins.end() && login->second == static_cast<long>(CKU_SO) ? slot->soPin
                                                                                                      : slot->pin;
    if (const CK_RV rv = replacePin(current, *slot, oldPin, oldLength, newPin, newLength); rv != CKR_OK) return rv;
    slot->flags &= ~CKF_USER_PIN_TO_BE_CHANGED;
    return CKR_OK;
}

// Logged with the attribute types in template order, the label, the id in
// hex and the user logged in on the session's slot (-1: none); not stored.
CK_RV createObject(CK_SESSION_HANDLE handle, CK_ATTRIBUTE_PTR tab, CK_ULONG count, CK_OBJECT_HANDLE_PTR object) {
    // The line is built up front but written only once the session is known, as the logged user
    // comes from its slot. A call with an unknown session therefore leaves no line.
    std::ostringstream line;
    std::string label = "(none)", id;
    line << "C_CreateObject session=" << handle << " types=";
    for (CK_ULONG i = 0; tab && i < count; ++i) {
        // Types are printed in hex without a prefix, then the stream goes back to decimal for the
        // numbers that follow. A template of CKA_CLASS, CKA_LABEL and CKA_ID appears as
        // "types=0,3,102".
        line << (i ? "," : "") << std::hex << tab[i].type << std::dec;
        const auto *bytes = static_cast<const CK_BYTE *>(tab[i].pValue);
        if (tab[i].type == CKA_LABEL) label = text(bytes, tab[i].ulValueLen);
        if (tab[i].type == CKA_ID)
            for (CK_ULONG k = 0; k < tab[i].ulValueLen; ++k) {
                static const char digits[] = "0123456789abcdef";
                // High half first, so the byte 0xA3 adds "a3".
                id += digits[bytes[k] >> 4];
                id += digits[bytes[k] & 15];
            }
    }
    // The lock is confined to the block below, because record and SCRIPTED_ENTRY after it take the
    // same mutex.
    long user = -1;
    {
        const std::lock_guard<std::mutex> lock(stateMutex);
        const Session *session = findSession(handle);
        if (!session) return CKR_SESSION_HANDLE_INVALID;
        if (const auto login = state.logins.find(session->slot); login != state.logins.end()) user = login->second;
    }
    line << " label=" << label << " id=" << id << " user=" << user;
    record(line.str());
    SCRIPTED_ENTRY("C_CreateObject");
    if (!object) return CKR_ARGUMENTS_BAD;
    *object = 0x5000;
    return CKR_OK;
}

CK_RV initPin(CK_SESSION_HANDLE handle, CK_UTF8CHAR_PTR pin, CK_ULONG length) {
    record("C_InitPIN session=" + std::to_string(handle) + " pin=" + text(pin, length));
    SCRIPTED_ENTRY("C_InitPIN");
    const std::lock_guard<std::mutex> lock(stateMutex);
    const Session *session = findSession(handle);
    if (!session) return CKR_SESSION_HANDLE_INVALID;
    const auto login = state.logins.find(session->slot);
    // Needs the security officer's login on the slot; a user login gets the same answer as none at
    // all.
    if (login == state.logins.end() || login->second != static_cast<long>(CKU_SO)) return CKR_USER_NOT_LOGGED_IN;
    Slot *slot = findSlot(session->slot);
    if (!pin) return CKR_ARGUMENTS_BAD;
    if (const CK_RV rv = checkLength(*slot, length); rv != CKR_OK) return rv;
    slot->pin = text(pin, length);
    // The fresh PIN counts as initialised and ends a scripted locked or to-be-changed state, so a
    // test can follow an unlock through C_GetTokenInfo.
    slot->flags = (slot->flags | CKF_USER_PIN_INITIALIZED) & ~(CKF_USER_PIN_LOCKED | CKF_USER_PIN_TO_BE_CHANGED);
    return CKR_OK;
}

CK_RV initToken(CK_SLOT_ID id, CK_UTF8CHAR_PTR pin, CK_ULONG length, CK_UTF8CHAR_PTR label) {
    // PKCS#11 passes the label as 32 bytes padded with blanks and without a terminator, so the
    // length is fixed here and not searched for.
    std::string name = label ? std::string(reinterpret_cast<const char *>(label), 32) : std::string();
    // For a label of blanks only, find_last_not_of returns npos, and npos + 1 wraps to 0, so the
    // whole name is erased.
    name.erase(name.find_last_not_of(' ') + 1);
    record("C_InitToken slot=" + std::to_string(id) + " pin=" + text(pin, length) + " label=" + name);
    SCRIPTED_ENTRY("C_InitToken");
    const std::lock_guard<std::mutex> lock(stateMutex);
    Slot *slot = findSlot(id);
    if (!slot) return CKR_SLOT_ID_INVALID;
    if (!pin) return CKR_ARGUMENTS_BAD;
    // The PIN is only compared here and not stored: soPin stays as it was, and an empty one goes
    // on accepting any PIN.
    if (!slot->soPin.empty() && text(pin, length) != slot->soPin) return CKR_PIN_INCORRECT;
    slot->label = name;
    slot->flags |= CKF_TOKEN_INITIALIZED;
    return CKR_OK;
}

// All wanted attributes must be present and equal byte for byte. An empty template matches every
// object, and a number passed with another width than CK_ULONG matches none.
bool matches(const Object &object, const std::vector<std::pair<CK_ATTRIBUTE_TYPE, Bytes>> &wanted) {
    for (const auto &[type, value] : wanted) {
        const auto found = object.attributes.find(type);
        if (found == object.attributes.end() || found->second != value) return false;
    }
    return true;
}

CK_RV findObjectsInit(CK_SESSION_HANDLE handle, CK_ATTRIBUTE_PTR tab, CK_ULONG count) {
    record("C_FindObjectsInit session=" + std::to_string(handle) + " attributes=" + std::to_string(count));
    SCRIPTED_ENTRY("C_FindObjectsInit");
    if (!tab && count) return CKR_ARGUMENTS_BAD;
    const std::lock_guard<std::mutex> lock(stateMutex);
    Session *session = findSession(handle);
    if (!session) return CKR_SESSION_HANDLE_INVALID;
    // One search per session: a second start needs C_FindObjectsFinal first, even when all handles
    // have been fetched.
    if (session->finding) return CKR_OPERATION_ACTIVE;
    std::vector<std::pair<CK_ATTRIBUTE_TYPE, Bytes>> wanted;
    for (CK_ULONG i = 0; i < count; ++i) {
        // A null value is taken as empty bytes, so it matches an attribute that is present but
        // empty, such as the CKA_ID of an object scripted without id.
        const auto *p = static_cast<const std::uint8_t *>(tab[i].pValue);
        wanted.emplace_back(tab[i].type, p ? Bytes(p, p + tab[i].ulValueLen) : Bytes{});
    }
    // Any login on the slot counts, whatever the user type. The result list is fixed in this call,
    // so a later login does not add private objects to a running search.
    const bool loggedIn = state.logins.count(session->slot) != 0;
    session->found.clear();
    for (std::size_t i = 0; i < state.objects.size(); ++i) {
        const Object &object = state.objects[i];
        if (object.slot != session->slot || !matches(object, wanted)) continue;
        // Private objects are left out without an error, so before the login a client sees just a
        // shorter list.
        if (!loggedIn && object.attributes.at(CKA_PRIVATE) == boolBytes(true)) continue;
        // Handles are the index plus 1, which keeps 0 free as the invalid handle;
        // getAttributeValue subtracts the 1 again.
        session->found.push_back(i + 1);
    }
    session->next = 0;
    session->finding = true;
    return CKR_OK;
}

CK_RV findObjects(CK_SESSION_HANDLE handle, CK_OBJECT_HANDLE_PTR out, CK_ULONG max, CK_ULONG_PTR count) {
    SCRIPTED_ENTRY("C_FindObjects");
    if (!out || !count) return CKR_ARGUMENTS_BAD;
    const std::lock_guard<std::mutex> lock(stateMutex);
    Session *session = findSession(handle);
    if (!session) return CKR_SESSION_HANDLE_INVALID;
    if (!session->finding) return CKR_OPERATION_NOT_INITIALIZED;
    // Hands out up to `max` handles and keeps its place for the next call. Five matches fetched
    // two at a time come as 2, 2 and 1, then 0, which tells the client that the search is done.
    CK_ULONG n = 0;
    while (n < max && session->next < session->found.size()) out[n++] = session->found[session->next++];
    *count = n;
    return CKR_OK;
}

CK_RV findObjectsFinal(CK_SESSION_HANDLE handle) {
    SCRIPTED_ENTRY("C_FindObjectsFinal");
    const std::lock_guard<std::mutex> lock(stateMutex);
    Session *session = findSession(handle);
    if (!session) return CKR_SESSION_HANDLE_INVALID;
    if (!session->finding) return CKR_OPERATION_NOT_INITIALIZED;
    // Ends the search, so the session can start another. Handles already given out stay usable, as
    // they are positions in state.objects.
    session->finding = false;
    session->found.clear();
    return CKR_OK;
}

CK_RV getAttributeValue(CK_SESSION_HANDLE handle, CK_OBJECT_HANDLE objectHandle, CK_ATTRIBUTE_PTR tab,
                        CK_ULONG count) {
    SCRIPTED_ENTRY("C_GetAttributeValue");
    if (!tab && count) return CKR_ARGUMENTS_BAD;
    const std::lock_guard<std::mutex> lock(stateMutex);
    const Session *session = findSession(handle);
    if (!session) return CKR_SESSION_HANDLE_INVALID;
    // The range check must come before the index below; handle 0 would otherwise wrap around to a
    // huge index.
    if (objectHandle == 0 || objectHandle > state.objects.size()) return CKR_OBJECT_HANDLE_INVALID;
    const Object &object = state.objects[objectHandle - 1];
    // An object of another slot is answered like an unknown handle, though the number itself
    // exists.
    if (object.slot != session->slot) return CKR_OBJECT_HANDLE_INVALID;
    CK_RV rv = CKR_OK;
    // The loop goes on after a failing attribute, so the rest of the template is still filled in.
    // A null pValue asks for the length only; a missing type or a short buffer gets
    // CK_UNAVAILABLE_INFORMATION as its length.
    for (CK_ULONG i = 0; i < count; ++i) {
        const auto found = object.attributes.find(tab[i].type);
        if (found == object.attributes.end()) {
            tab[i].ulValueLen = CK_UNAVAILABLE_INFORMATION;
            rv = CKR_ATTRIBUTE_TYPE_INVALID;
        } else if (!tab[i].pValue) {
            tab[i].ulValueLen = found->second.size();
        } else if (tab[i].ulValueLen < found->second.size()) {
            tab[i].ulValueLen = CK_UNAVAILABLE_INFORMATION;
            // Keeps an earlier error. If one attribute is missing and another buffer is too short,
            // the answer is CKR_ATTRIBUTE_TYPE_INVALID in either order, since the missing type
            // overwrites rv.
            if (rv == CKR_OK) rv = CKR_BUFFER_TOO_SMALL;
        } else {
            std::copy(found->second.begin(), found->second.end(), static_cast<std::uint8_t *>(tab[i].pValue));
            tab[i].ulValueLen = found->second.size();
        }
    }
    return rv;
}

#ifndef SCRIPTED_PKCS11_NO_EXTENDED
// ---- the IDPrime extended list: one entry, its change-PIN function

constexpr std::size_t kChangePinOffset = 152;

// Logs `a` and `b` with their lengths and uses them for nothing else; the old and new PIN alone
// decide the answer.
CK_RV extendedChangePin(CK_SESSION_HANDLE handle, CK_USER_TYPE user, CK_BYTE_PTR a, CK_ULONG aLength, CK_BYTE_PTR b,
                        CK_ULONG bLength, CK_BYTE_PTR oldPin, CK_ULONG oldLength, CK_BYTE_PTR newPin,
                        CK_ULONG newLength) {
    record("ETC_ChangePin session=" + std::to_string(handle) + " user=" + std::to_string(user) +
           " a=" + text(a, aLength) + " aLength=" + std::to_string(aLength) + " b=" + text(b, bLength) +
           " bLength=" + std::to_string(bLength) + " old=" + text(oldPin, oldLength) +
           " new=" + text(newPin, newLength));
    SCRIPTED_ENTRY("ETC_ChangePin");
    const std::lock_guard<std::mutex> lock(stateMutex);
    const Session *session = findSession(handle);
    if (!session) return CKR_SESSION_HANDLE_INVALID;
    Slot *slot = findSlot(session->slot);
    // Picks the stored PIN by user type. 0x80000002 changes the signature PIN if the slot scripts
    // one; without it, and for any type not listed, the user PIN is compared and replaced.
    std::string &current = user == CKU_SO                                        ? slot->soPin
                           : user == 0x80000002UL && !slot->signaturePin.empty() ? slot->signaturePin
                           : user == 0x80000003UL && !slot->signaturePuk.empty() ? slot->signaturePuk
                                                                                  : slot->pin;
    return replacePin(current, *slot, oldPin, oldLength, newPin, newLength);
}

using ExtendedChangePin = decltype(&extendedChangePin);
// A table of zero bytes in which one function pointer is placed, 152 bytes from its start. With
// 8-byte pointers it is 152 + 64 = 216 bytes long, and the alignment lets a client read it as a
// structure of pointers.
alignas(void *) unsigned char extendedList[kChangePinOffset + 8 * sizeof(void *)] = {};
#endif

}  // namespace

extern "C" {

__attribute__((visibility("default"))) CK_RV C_GetFunctionList(CK_FUNCTION_LIST_PTR_PTR list) {
    if (!list) return CKR_ARGUMENTS_BAD;
#define SCRIPTED_DEFAULT(name, args) functionList.C_##name = unsupported##name;
    // Sets every entry to its stub first; the assignments after it replace those that are
    // implemented. In the other order the stubs would wipe them out. A new entry point needs its
    // assignment below, or clients keep getting the stub.
    CK_PKCS11_FUNCTIONS(SCRIPTED_DEFAULT)
#undef SCRIPTED_DEFAULT
    functionList.version = {2, 40};
    functionList.C_Initialize = initialize;
    functionList.C_Finalize = finalize;
    functionList.C_GetInfo = getInfo;
    functionList.C_GetFunctionList = C_GetFunctionList;
    functionList.C_GetSlotList = getSlotList;
    functionList.C_GetSlotInfo = getSlotInfo;
    functionList.C_GetTokenInfo = getTokenInfo;
    functionList.C_OpenSession = openSession;
    functionList.C_CloseSession = closeSession;
    functionList.C_CloseAllSessions = closeAllSessions;
    functionList.C_GetSessionInfo = getSessionInfo;
    functionList.C_Login = login;
    functionList.C_Logout = logout;
    functionList.C_SetPIN = setPin;
    functionList.C_InitPIN = initPin;
    functionList.C_InitToken = initToken;
    functionList.C_CreateObject = createObject;
    functionList.C_FindObjectsInit = findObjectsInit;
    functionList.C_FindObjects = findObjects;
    functionList.C_FindObjectsFinal = findObjectsFinal;
    functionList.C_GetAttributeValue = getAttributeValue;
    *list = &functionList;
    return CKR_OK;
}

#ifndef SCRIPTED_PKCS11_NO_EXTENDED
__attribute__((visibility("default"))) CK_RV ETC_GetFunctionListEx(void **list) {
    record("ETC_GetFunctionListEx");
    if (!list) return CKR_ARGUMENTS_BAD;
    bool extended;
    {
        const std::lock_guard<std::mutex> lock(stateMutex);
        // Read the script when called before C_Initialize.
        if (!state.initialized) readScript(state);
        extended = state.extended;
    }
    // With "extended off" the export can still be found but gives no list, so a client's fallback
    // can be tested without the plain build.
    if (!extended) {
        *list = nullptr;
        return CKR_FUNCTION_NOT_SUPPORTED;
    }
    const ExtendedChangePin change = extendedChangePin;
    // The pointer is copied as bytes because the table is a plain byte array. Every call writes
    // the same value, so repeated calls hand out the same table.
    std::memcpy(extendedList + kChangePinOffset, &change, sizeof change);
    *list = extendedList;
    return CKR_OK;
}
#endif

#ifndef SCRIPTED_PKCS11_NO_EXTENDED
// ---- the card line's vendor exports

namespace {

// The slot of a session, under the state lock; false for an unknown one.
bool sessionSlot(CK_SESSION_HANDLE handle, CK_SLOT_ID &slot) {
    // `slot` is written only on success; on false the caller's value stays.
    const Session *session = findSession(handle);
    if (!session) return false;
    slot = session->slot;
    return true;
}

Pin *findPin(CK_SLOT_ID slot, CK_ULONG handle) {
    // The slot is part of the key, so two slots may use the same PIN handle. If one slot has a
    // handle twice, the first line of the script counts.
    for (Pin &pin : state.pins)
        if (pin.slot == slot && pin.info.pinId == handle) return &pin;
    return nullptr;
}

// The PIN `pinHandle` of a session's slot, under the state lock; null with
// `rv` set for an unknown session or PIN.
Pin *sessionPin(CK_SESSION_HANDLE handle, CK_ULONG pinHandle, CK_RV &rv) {
    // An unknown session and an unknown PIN get different codes, and the session is checked first.
    // `rv` is left alone on success, which is why the callers start it at CKR_OK.
    CK_SLOT_ID slot = 0;
    if (!sessionSlot(handle, slot)) {
        rv = CKR_SESSION_HANDLE_INVALID;
        return nullptr;
    }
    Pin *pin = findPin(slot, pinHandle);
    if (!pin) rv = CKR_ARGUMENTS_BAD;
    return pin;
}

}  // namespace

__attribute__((visibility("default"))) CK_RV KALVEX_PKCS11_GetPinList(CK_SESSION_HANDLE handle, CK_ULONG_PTR list,
                                                                      CK_ULONG_PTR count) {
    record("KALVEX_PKCS11_GetPinList session=" + std::to_string(handle));
    SCRIPTED_ENTRY("KALVEX_PKCS11_GetPinList");
    if (!count) return CKR_ARGUMENTS_BAD;
    const std::lock_guard<std::mutex> lock(stateMutex);
    CK_SLOT_ID slot = 0;
    if (!sessionSlot(handle, slot)) return CKR_SESSION_HANDLE_INVALID;
    // Comes after the session check, so an unknown session gets its own error even when a list
    // answer is scripted.
    if (state.pinListRv != CKR_OK) return state.pinListRv;
    std::vector<CK_ULONG> ids;
    for (const Pin &pin : state.pins)
        if (pin.slot == slot) ids.push_back(pin.info.pinId);
    if (ids.empty()) return CKR_FUNCTION_NOT_SUPPORTED;
    const CK_RV rv = copyIds(ids, list, count);
    // Added after copyIds has set the true count, and only when handles were written. With two
    // PINs and extra=3, the size query says 2, while the filling call writes two handles and
    // claims 5, which lets a test see whether the client trusts the count.
    if (rv == CKR_OK && list) *count += state.pinListExtra;
    return rv;
}

__attribute__((visibility("default"))) CK_RV KALVEX_PKCS11_GetPinInfo(CK_SESSION_HANDLE handle, CK_ULONG pinHandle,
                                                                      CK_KALVEX_PIN_INFO_PTR info) {
    SCRIPTED_ENTRY("KALVEX_PKCS11_GetPinInfo");
    if (!info) return CKR_ARGUMENTS_BAD;
    const std::lock_guard<std::mutex> lock(stateMutex);
    CK_RV rv = CKR_OK;
    const Pin *pin = sessionPin(handle, pinHandle, rv);
    if (!pin) return rv;
    // The caller must fill in structSize before the call. It is checked after the session and the
    // PIN, so their errors take precedence.
    if (info->structSize != sizeof(CK_KALVEX_PIN_INFO)) return CKR_ARGUMENTS_BAD;
    *info = pin->info;
    return CKR_OK;
}

__attribute__((visibility("default"))) CK_RV KALVEX_PKCS11_GetPinStatus(CK_SESSION_HANDLE handle, CK_ULONG pinHandle,
                                                                        CK_ULONG_PTR status) {
    SCRIPTED_ENTRY("KALVEX_PKCS11_GetPinStatus");
    if (!status) return CKR_ARGUMENTS_BAD;
    const std::lock_guard<std::mutex> lock(stateMutex);
    CK_RV rv = CKR_OK;
    const Pin *pin = sessionPin(handle, pinHandle, rv);
    if (!pin) return rv;
    *status = pin->status;
    // The status has been written by now, so the caller receives it even when the scripted return
    // value is an error.
    return pin->statusRv;
}

// Only logs its arguments: neither the session nor the PIN handle is checked and no state changes.
// Tests judge the call by its log line.
__attribute__((visibility("default"))) CK_RV KALVEX_PKCS11_InitPin(CK_SESSION_HANDLE handle, CK_ULONG pinHandle,
                                                                   CK_BYTE_PTR protecting, CK_ULONG protectingLength,
                                                                   CK_BYTE_PTR newPin, CK_ULONG newLength,
                                                                   CK_BYTE_PTR puk, CK_ULONG pukLength) {
    record("KALVEX_PKCS11_InitPin session=" + std::to_string(handle) + " pin=" + std::to_string(pinHandle) +
           " protecting=" + text(protecting, protectingLength) + " new=" + text(newPin, newLength) +
           " puk=" + text(puk, pukLength));
    SCRIPTED_ENTRY("KALVEX_PKCS11_InitPin");
    return CKR_OK;
}

// Like the call above, logged and answered CKR_OK without a check; the user PIN that C_Login
// compares stays the same.
__attribute__((visibility("default"))) CK_RV KALVEX_PKCS11_ChangePin(CK_SESSION_HANDLE handle, CK_ULONG pinHandle,
                                                                     CK_BYTE_PTR oldPin, CK_ULONG oldLength,
                                                                     CK_BYTE_PTR newPin, CK_ULONG newLength) {
    record("KALVEX_PKCS11_ChangePin session=" + std::to_string(handle) + " pin=" + std::to_string(pinHandle) +
           " old=" + text(oldPin, oldLength) + " new=" + text(newPin, newLength));
    SCRIPTED_ENTRY("KALVEX_PKCS11_ChangePin");
    return CKR_OK;
}

__attribute__((visibility("default"))) CK_RV KALVEX_PKCS11_UnblockPin(CK_SESSION_HANDLE handle, CK_ULONG pinHandle,
                                                                      CK_BYTE_PTR puk, CK_ULONG pukLength,
                                                                      CK_BYTE_PTR newPin, CK_ULONG newLength) {
    record("KALVEX_PKCS11_UnblockPin session=" + std::to_string(handle) + " pin=" + std::to_string(pinHandle) +
           " puk=" + text(puk, pukLength) + " new=" + text(newPin, newLength));
    SCRIPTED_ENTRY("KALVEX_PKCS11_UnblockPin");
    const std::lock_guard<std::mutex> lock(stateMutex);
    CK_RV rv = CKR_OK;
    Pin *pin = sessionPin(handle, pinHandle, rv);
    if (!pin) return rv;
    // The next status call for this PIN reports 3 instead of the scripted status, while a scripted
    // status_rv stays in force. The PUK and the new PIN are logged but not compared or stored.
    pin->status = 3;
    return CKR_OK;
}

__attribute__((visibility("default"))) CK_RV KALVEX_PKCS11_GetTokenData(CK_SESSION_HANDLE handle,
                                                                        CK_ATTRIBUTE_TYPE type, CK_BYTE_PTR data,
                                                                        CK_ULONG_PTR length) {
    SCRIPTED_ENTRY("KALVEX_PKCS11_GetTokenData");
    if (!length) return CKR_ARGUMENTS_BAD;
    const std::lock_guard<std::mutex> lock(stateMutex);
    CK_SLOT_ID slot = 0;
    if (!sessionSlot(handle, slot)) return CKR_SESSION_HANDLE_INVALID;
    const auto found = state.tokenData.find({slot, type});
    if (found == state.tokenData.end()) return CKR_ATTRIBUTE_TYPE_INVALID;
    // Values are one byte long. Without a buffer this is a size query, answered CKR_OK with length
    // 1; a buffer of length 0 also gets the length 1, but with CKR_BUFFER_TOO_SMALL.
    if (!data || *length < 1) {
        *length = 1;
        return data ? CKR_BUFFER_TOO_SMALL : CKR_OK;
    }
    *data = found->second;
    *length = 1;
    return CKR_OK;
}

__attribute__((visibility("default"))) CK_RV KALVEX_PKCS11_SetTokenData(CK_SESSION_HANDLE handle,
                                                                        CK_ATTRIBUTE_TYPE type, CK_BYTE_PTR data,
                                                                        CK_ULONG length) {
    record("KALVEX_PKCS11_SetTokenData session=" + std::to_string(handle) + " type=" + std::to_string(type) +
           " length=" + std::to_string(length));
    SCRIPTED_ENTRY("KALVEX_PKCS11_SetTokenData");
    // Exactly one byte is accepted, matching what the read call hands out.
    if (!data || length != 1) return CKR_ARGUMENTS_BAD;
    const std::lock_guard<std::mutex> lock(stateMutex);
    CK_SLOT_ID slot = 0;
    if (!sessionSlot(handle, slot)) return CKR_SESSION_HANDLE_INVALID;
    // Adds the entry or replaces the scripted one, and KALVEX_PKCS11_GetTokenData returns it from
    // then on. It is lost when the script is next read.
    state.tokenData[{slot, type}] = *data;
    return CKR_OK;
}
#endif
}
