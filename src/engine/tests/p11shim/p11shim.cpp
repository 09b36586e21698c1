// A PKCS#11 module for tests: every call goes to another module (softhsm2
// unless P11SHIM_TARGET names one), with faults the test sets through the
// p11shim* exports and a count of some calls.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "pkcs11.h"
#include "version/fileversion.h"

// The version the tests read from the module file (and patch in its copies).
ORVALIS_VERSION_NOTE(4, 3, 3, 127);

namespace {

// Filled by the first C_GetFunctionList; the shim functions use it without a check, so none of
// them may run before that call has succeeded.
CK_FUNCTION_LIST_PTR target = nullptr;
// A copy of the target's list with some entries replaced. An entry left as copied goes straight to
// the target, with no fault and no count.
CK_FUNCTION_LIST shim;
// Guards the three maps below. It is not recursive, and setting(), text() and count() each take
// it, so code that already holds it must use the maps directly, as shimSign does.
std::mutex stateMutex;
// Faults by name. Most hold a return value or a switch, some a number of calls still to fail,
// which the shim counts down in place.
std::map<std::string, unsigned long> settings;
std::map<std::string, std::string> texts;
// Calls by function name. p11shimReset leaves these alone, so a test compares a count with the one
// it read earlier.
std::map<std::string, unsigned long> counts;

// Gives 0 both for a name never set and for one set to 0. That is why the settings that name an
// attribute type hold the type plus one: CKA_CLASS is 0 and is set as 1.
unsigned long setting(const char *name) {
    const std::lock_guard<std::mutex> lock(stateMutex);
    const auto found = settings.find(name);
    return found == settings.end() ? 0 : found->second;
}

// Returns a copy, since the stored string may be replaced or cleared by a test as soon as the lock
// is released.
std::string text(const char *name) {
    const std::lock_guard<std::mutex> lock(stateMutex);
    const auto found = texts.find(name);
    return found == texts.end() ? std::string() : found->second;
}

void count(const char *name) {
    const std::lock_guard<std::mutex> lock(stateMutex);
    ++counts[name];
}

// With `overlap_check` set, the calls that take a Call mark record as
// "overlap" any call that starts while another is still inside the target
// module (each stays there `overlap_check` microseconds at least).
std::atomic<int> callsInside{0};

// Held as the first local of a function, so that its destructor runs after the target has answered
// and the whole call counts as inside.
struct Call {
    // Read once for both ends of the call: were the setting changed in between, an increment
    // without its decrement would leave callsInside wrong for good.
    const bool checking = setting("overlap_check") != 0;
    Call() {
        if (!checking) return;
        // fetch_add gives the value before the addition, so test and increment are one step. The
        // first thread sees 0; a second that enters meanwhile sees 1 and is counted.
        if (callsInside.fetch_add(1) > 0) count("overlap");
        // The sleep follows the increment, which gives another thread time to arrive while this
        // call is counted as inside.
        std::this_thread::sleep_for(std::chrono::microseconds(setting("overlap_check")));
    }
    ~Call() {
        if (checking) callsInside.fetch_sub(1);
    }
};

// PKCS#11 text fields have a fixed width, are filled up with blanks and carry no terminating zero.
// A 4-letter model in the 16-octet field leaves 12 blanks; a longer value is cut at the width.
void blankPad(CK_UTF8CHAR *field, std::size_t width, const std::string &value) {
    std::memset(field, ' ', width);
    std::memcpy(field, value.data(), std::min(width, value.size()));
}

CK_RV shimInitialize(CK_VOID_PTR args) {
    count("C_Initialize");
    // The setting is returned as it stands and the target is not called, so the target stays
    // uninitialised after this fault.
    if (const unsigned long rv = setting("initialize_rv")) return rv;
    // A module that insists on the application's mutex callbacks.
    const auto *init = static_cast<CK_C_INITIALIZE_ARGS *>(args);
    // PKCS#11 lets the caller pass no arguments at all, so the null test has to come before the
    // callback is looked at.
    if (setting("initialize_needs_mutexes") && (init == nullptr || init->CreateMutex == nullptr))
        return CKR_CANT_LOCK;
    return target->C_Initialize(args);
}

CK_RV shimFinalize(CK_VOID_PTR reserved) {
    count("C_Finalize");
    return target->C_Finalize(reserved);
}

CK_RV shimGetInfo(CK_INFO_PTR info) {
    const CK_RV rv = target->C_GetInfo(info);
    if (rv != CKR_OK) return rv;
    // The target has filled the structure by now; the text replaces this one field, and an empty
    // text keeps the target's.
    if (const std::string description = text("library_description"); !description.empty())
        blankPad(info->libraryDescription, sizeof info->libraryDescription, description);
    return rv;
}

// The base of all the slot list answers. It keeps the two-call convention: a null `list` asks for
// the count, otherwise `*n` is the capacity on entry and the number of slots on return.
CK_RV listedSlots(CK_BBOOL present, CK_SLOT_ID_PTR list, CK_ULONG_PTR n) {
    // `no_tokens` empties only the list of slots with a token present; a caller that asks for all
    // slots still sees the readers.
    if (setting("no_slots") || (present && setting("no_tokens"))) {
        *n = 0;
        return CKR_OK;
    }
    if (!setting("initialised_only")) return target->C_GetSlotList(present, list, n);
    // Only the slots whose token is initialised.
    CK_ULONG total = 0;
    if (const CK_RV rv = target->C_GetSlotList(present, nullptr, &total); rv != CKR_OK) return rv;
    // The second call may find fewer slots and lowers `total`, so the loop below runs to `total`
    // and not to the size of the vector.
    std::vector<CK_SLOT_ID> all(total);
    if (const CK_RV rv = target->C_GetSlotList(present, all.data(), &total); rv != CKR_OK) return rv;
    std::vector<CK_SLOT_ID> kept;
    for (CK_ULONG i = 0; i < total; ++i) {
        CK_TOKEN_INFO info{};
        // A slot whose token information cannot be read is left out; it does not fail the whole
        // list.
        if (target->C_GetTokenInfo(all[i], &info) == CKR_OK && (info.flags & CKF_TOKEN_INITIALIZED))
            kept.push_back(all[i]);
    }
    if (list != nullptr) {
        // A short buffer gets the needed count and no slot at all, so the caller can enlarge it
        // and ask again.
        if (*n < kept.size()) {
            *n = kept.size();
            return CKR_BUFFER_TOO_SMALL;
        }
        std::copy(kept.begin(), kept.end(), list);
    }
    *n = kept.size();
    return CKR_OK;
}

// Every slot twice: the list reversed, then as the target gives it.
CK_RV repeatedSlots(CK_BBOOL present, CK_SLOT_ID_PTR list, CK_ULONG_PTR n) {
    CK_ULONG real = 0;
    if (const CK_RV rv = listedSlots(present, nullptr, &real); rv != CKR_OK) return rv;
    std::vector<CK_SLOT_ID> ids(real);
    if (const CK_RV rv = listedSlots(present, ids.data(), &real); rv != CKR_OK) return rv;
    // Taken from `real` after the second read, which may have changed it.
    const CK_ULONG needed = 2 * real;
    if (list != nullptr && *n < needed) {
        *n = needed;
        return CKR_BUFFER_TOO_SMALL;
    }
    if (list != nullptr)
        for (CK_ULONG i = 0; i < real; ++i) {
            // Two slots 5 and 9 come out as 9, 5, 5, 9: the reversed half fills the first `real`
            // places, the plain half the rest.
            list[i] = ids[real - 1 - i];
            list[real + i] = ids[i];
        }
    *n = needed;
    return CKR_OK;
}

// The settings are tried in a fixed order. `slots_repeated` and then `slots_hidden` answer on
// their own, so the fewer, more and reversed settings have no effect beside them.
CK_RV shimGetSlotList(CK_BBOOL present, CK_SLOT_ID_PTR list, CK_ULONG_PTR n) {
    // Hits only the query for the count, where no buffer exists that could be too small.
    if (list == nullptr && setting("slot_count_too_small")) return CKR_BUFFER_TOO_SMALL;
    if (setting("slots_repeated")) return repeatedSlots(present, list, n);
    // The last slots kept back until the test lets them appear.
    if (const unsigned long hidden = setting("slots_hidden")) {
        CK_ULONG total = 0;
        if (const CK_RV rv = listedSlots(present, nullptr, &total); rv != CKR_OK) return rv;
        std::vector<CK_SLOT_ID> all(total);
        if (const CK_RV rv = listedSlots(present, all.data(), &total); rv != CKR_OK) return rv;
        // The minimum keeps the unsigned subtraction from wrapping: of 2 slots with 5 hidden, 0
        // are shown; with 1 hidden, the first one is.
        const CK_ULONG shown = total - std::min<CK_ULONG>(total, hidden);
        if (list != nullptr) {
            if (*n < shown) {
                *n = shown;
                return CKR_BUFFER_TOO_SMALL;
            }
            std::copy(all.begin(), all.begin() + shown, list);
        }
        *n = shown;
        return CKR_OK;
    }
    const CK_RV rv = listedSlots(present, list, n);
    // Only the call that fills the list is altered. The count query keeps the real number, so the
    // two answers of one listing disagree.
    if (rv == CKR_OK && list != nullptr) {
        // The list read again: one slot fewer, or more slots claimed than
        // the list holds (none written past it).
        if (setting("slots_fewer") && *n > 0) --*n;
        *n += setting("slots_more");
    }
    // softhsm2 lists its free slot last: reversed, it comes first.
    if (rv == CKR_OK && list != nullptr && setting("slots_reversed")) std::reverse(list, list + *n);
    return rv;
}

CK_RV shimGetTokenInfo(CK_SLOT_ID slot, CK_TOKEN_INFO_PTR info) {
    const Call call;
    // Answers before the target is asked, so `info` is left unwritten.
    if (const unsigned long rv = setting("token_info_rv")) return rv;
    const CK_RV rv = target->C_GetTokenInfo(slot, info);
    if (rv != CKR_OK) return rv;
    if (const std::string model = text("model"); !model.empty()) blankPad(info->model, sizeof info->model, model);
    if (const std::string label = text("label"); !label.empty()) blankPad(info->label, sizeof info->label, label);
    if (const std::string maker = text("manufacturer"); !maker.empty())
        blankPad(info->manufacturerID, sizeof info->manufacturerID, maker);
    if (const unsigned long most = setting("max_pin_len")) info->ulMaxPinLen = most;
    // The flag tells an application to pass a null PIN at login; shimLogin then supplies the one
    // in `pinpad_pin`.
    if (setting("protected_path")) info->flags |= CKF_PROTECTED_AUTHENTICATION_PATH;
    return rv;
}

// `slot_no_token` changes this answer alone: C_GetSlotList goes by settings of its own and may
// still list the slot as one with a token.
CK_RV shimGetSlotInfo(CK_SLOT_ID slot, CK_SLOT_INFO_PTR info) {
    const Call call;
    const CK_RV rv = target->C_GetSlotInfo(slot, info);
    if (rv != CKR_OK) return rv;
    if (const std::string description = text("slot_description"); !description.empty())
        blankPad(info->slotDescription, sizeof info->slotDescription, description);
    // The card pulled from every reader.
    if (setting("slot_no_token")) info->flags &= ~CKF_TOKEN_PRESENT;
    return rv;
}

CK_RV shimLogin(CK_SESSION_HANDLE session, CK_USER_TYPE user, CK_UTF8CHAR_PTR pin, CK_ULONG length) {
    count("C_Login");
    // The login that a single key operation may ask for has its own fault, so a test can let the
    // user login pass and refuse this one. A security officer's login meets neither fault.
    if (user == CKU_CONTEXT_SPECIFIC)
        if (const unsigned long rv = setting("context_login_rv")) return rv;
    if (user == CKU_USER)
        if (const unsigned long rv = setting("login_rv")) return rv;
    // The PIN pad: the PIN comes from the reader.
    std::string pad = text("pinpad_pin");
    // The pad's PIN stands in only for a null one; a PIN the caller gives goes through unchanged,
    // and a null PIN with no pad text reaches the target as null.
    if (pin == nullptr && !pad.empty())
        return target->C_Login(session, user, reinterpret_cast<CK_UTF8CHAR_PTR>(pad.data()), pad.size());
    return target->C_Login(session, user, pin, length);
}

CK_RV shimLogout(CK_SESSION_HANDLE session) {
    count("C_Logout");
    // The target is not called here, so the token stays logged in although the caller sees the
    // logout answered.
    if (const unsigned long rv = setting("logout_rv")) return rv;
    return target->C_Logout(session);
}

// A line to the file P11SHIM_LOG names, written in one call.
void logLine(const char *what) {
    const char *path = std::getenv("P11SHIM_LOG");
    if (path == nullptr) return;
    // With O_APPEND each write lands at the current end of the file, so several processes can
    // share one log, and the process id tells their lines apart.
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT, 0600);
    // A log that cannot be opened is passed over, and signing goes on without it.
    if (fd < 0) return;
    const std::string line = std::string(what) + " " + std::to_string(::getpid()) + "\n";
    if (::write(fd, line.data(), line.size()) < 0) {}
    ::close(fd);
}

CK_RV shimSign(CK_SESSION_HANDLE session, CK_BYTE_PTR data, CK_ULONG length, CK_BYTE_PTR sig, CK_ULONG_PTR sigLength) {
    count("C_Sign");
    // A null `sig` only asks for the signature's length and leaves the operation open, so the
    // faults wait for the call that signs. Both calls are counted.
    if (sig != nullptr)
        if (const unsigned long rv = setting("sign_rv")) return rv;
    // A remote token's session lost while signing, `sign_session_lost` times:
    // the operation ends, the token is logged out, the card is reported gone.
    if (sig != nullptr) {
        // Carries the decision out of the locked block, so that the target is called with the
        // mutex free.
        bool lost = false;
        {
            // Test and decrement share one lock: two threads could otherwise both use up the last
            // remaining loss.
            const std::lock_guard<std::mutex> lock(stateMutex);
            if (auto it = settings.find("sign_session_lost"); it != settings.end() && it->second > 0) {
                --it->second;
                lost = true;
            }
        }
        if (lost) {
            // Run for its effect on the session, with the result dropped. Returning without it
            // would leave the operation active in the target, and the next C_SignInit would be
            // refused.
            target->C_Sign(session, data, length, sig, sigLength);
            target->C_Logout(session);
            return CKR_TOKEN_NOT_PRESENT;
        }
    }
    // The two log lines enclose the delay and the signing. Two \"begin\" lines in a row from
    // different processes therefore show that they were signing at the same time.
    logLine("begin");
    if (const unsigned long delay = setting("sign_delay_ms"))
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    const CK_RV rv = target->C_Sign(session, data, length, sig, sigLength);
    logLine("end");
    // Only the reported length shrinks, a 256-octet signature to 255; the buffer still holds all
    // of it. A length query is left as it was.
    if (rv == CKR_OK && sig != nullptr && setting("sign_short") && *sigLength > 0) --*sigLength;
    return rv;
}

// A session busy with another operation for the next `sign_init_active` calls.
CK_RV shimSignInit(CK_SESSION_HANDLE session, CK_MECHANISM_PTR mechanism, CK_OBJECT_HANDLE key) {
    count("C_SignInit");
    {
        // Set to 2, the next two calls are answered with CKR_OPERATION_ACTIVE and the third
        // reaches the target; all three are counted.
        const std::lock_guard<std::mutex> lock(stateMutex);
        if (auto busy = settings.find("sign_init_active"); busy != settings.end() && busy->second > 0) {
            --busy->second;
            return CKR_OPERATION_ACTIVE;
        }
    }
    return target->C_SignInit(session, mechanism, key);
}

// A card pulled: its sessions are gone and none opens.
CK_RV shimGetSessionInfo(CK_SESSION_HANDLE session, CK_SESSION_INFO_PTR info) {
    if (const unsigned long rv = setting("session_info_rv")) return rv;
    return target->C_GetSessionInfo(session, info);
}

CK_RV shimOpenSession(CK_SLOT_ID slot, CK_FLAGS flags, CK_VOID_PTR app, CK_NOTIFY notify,
                      CK_SESSION_HANDLE_PTR session) {
    const Call call;
    count("C_OpenSession");
    // Answers before the target opens anything, so there is no session to close and no handle is
    // written.
    if (const unsigned long rv = setting("open_session_rv")) return rv;
    return target->C_OpenSession(slot, flags, app, notify, session);
}

CK_RV shimDecrypt(CK_SESSION_HANDLE session, CK_BYTE_PTR in, CK_ULONG inLength, CK_BYTE_PTR out,
                  CK_ULONG_PTR outLength) {
    const CK_RV rv = target->C_Decrypt(session, in, inLength, out, outLength);
    // The operation ends as the module ended it; only the answer is replaced.
    if (const unsigned long fault = setting("decrypt_rv"); fault != 0 && out != nullptr) return fault;
    return rv;
}

// The attr_ faults meet only a template of one attribute, and they are tried in order: if several
// name the same type, the first that applies answers. A larger template goes to the target
// untouched.
CK_RV shimGetAttributeValue(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object, CK_ATTRIBUTE_PTR tab, CK_ULONG n) {
    const Call call;
    count("C_GetAttributeValue");
    const unsigned long unavailable = setting("attr_unavailable");
    const unsigned long empty = setting("attr_empty");
    // The setting is the type plus one: CKA_VALUE, 0x11, is chosen with 0x12.
    if (n == 1 && unavailable != 0 && tab[0].type == unavailable - 1) {
        tab[0].ulValueLen = CK_UNAVAILABLE_INFORMATION;
        return tab[0].pValue == nullptr ? CKR_OK : CKR_BUFFER_TOO_SMALL;
    }
    if (n == 1 && empty != 0 && tab[0].type == empty - 1) {
        // The buffer is not touched; success with a length of zero is the whole answer.
        tab[0].ulValueLen = 0;
        return CKR_OK;
    }
    // A length past what any device holds: 16 MiB and one byte.
    if (const unsigned long huge = setting("attr_huge"); n == 1 && huge != 0 && tab[0].type == huge - 1) {
        // Only claimed, as 16777217: no octet is written, whatever buffer the caller gave.
        tab[0].ulValueLen = (16UL << 20) + 1;
        return tab[0].pValue == nullptr ? CKR_OK : CKR_BUFFER_TOO_SMALL;
    }
    // CKR_OK with a length past the buffer given (the buffer holds what fits).
    if (const unsigned long longer = setting("attr_ok_long");
        n == 1 && longer != 0 && tab[0].type == longer - 1 && tab[0].pValue != nullptr) {
        // A null pValue makes the target report the real length without copying the value.
        CK_ATTRIBUTE probe{tab[0].type, nullptr, 0};
        const CK_RV rv = target->C_GetAttributeValue(session, object, &probe, 1);
        // With the value unavailable, or short enough for the buffer, there is no length to
        // overstate and the plain call answers. The unavailable mark must be caught here, as it
        // would otherwise size the vector below.
        if (rv != CKR_OK || probe.ulValueLen == CK_UNAVAILABLE_INFORMATION || probe.ulValueLen <= tab[0].ulValueLen)
            return target->C_GetAttributeValue(session, object, tab, n);
        std::vector<unsigned char> whole(probe.ulValueLen);
        probe.pValue = whole.data();
        if (const CK_RV read = target->C_GetAttributeValue(session, object, &probe, 1); read != CKR_OK) return read;
        // The copy uses the caller's length before the next line overwrites it; the other order
        // would write past the buffer. With room for 10 octets and a value of 32, 10 are copied
        // and 32 reported.
        std::memcpy(tab[0].pValue, whole.data(), tab[0].ulValueLen);
        tab[0].ulValueLen = probe.ulValueLen;
        return CKR_OK;
    }
    // A length one past every buffer given, answered with CKR_OK.
    if (const unsigned long growing = setting("attr_growing");
        n == 1 && growing != 0 && tab[0].type == growing - 1 && tab[0].pValue != nullptr) {
        // A caller with 20 octets is told 21, and one that comes back with 21 is told 22, so
        // enlarging the buffer never catches up.
        ++tab[0].ulValueLen;
        return CKR_OK;
    }
    const CK_RV rv = target->C_GetAttributeValue(session, object, tab, n);
    const unsigned long shorter = setting("attr_short");
    // Applies to the length query and to the read alike, so both report 31 for a value of 32. The
    // test for zero keeps the unsigned length from wrapping.
    if (rv == CKR_OK && n == 1 && shorter != 0 && tab[0].type == shorter - 1 && tab[0].ulValueLen > 0)
        --tab[0].ulValueLen;
    return rv;
}

CK_RV shimCreateObject(CK_SESSION_HANDLE session, CK_ATTRIBUTE_PTR tab, CK_ULONG n, CK_OBJECT_HANDLE_PTR object) {
    count("C_CreateObject");
    // Both faults here answer before the target is called, so no object is made. The unknown type
    // is looked for in the whole template, whatever its size.
    if (const unsigned long rv = setting("create_object_rv")) return rv;
    // A module that does not know one attribute type.
    if (const unsigned long unknown = setting("create_unknown_attribute"))
        for (CK_ULONG i = 0; i < n; ++i)
            if (tab[i].type == unknown - 1) return CKR_ATTRIBUTE_TYPE_INVALID;
    return target->C_CreateObject(session, tab, n, object);
}

// The attribute types of a template in order, as hexadecimal words.
std::string templateTypes(const CK_ATTRIBUTE *tab, CK_ULONG n) {
    std::string out;
    // Room for a blank, the 16 digits of a 64-bit value and the terminating zero.
    char word[24];
    for (CK_ULONG i = 0; i < n; ++i) {
        // Types 0 and 0x100 give \"0 100\"; the blank goes before every word but the first.
        std::snprintf(word, sizeof word, "%s%lx", i ? " " : "", static_cast<unsigned long>(tab[i].type));
        out += word;
    }
    return out;
}

CK_RV shimGenerateKeyPair(CK_SESSION_HANDLE session, CK_MECHANISM_PTR mechanism, CK_ATTRIBUTE_PTR pub, CK_ULONG npub,
                          CK_ATTRIBUTE_PTR prv, CK_ULONG nprv, CK_OBJECT_HANDLE_PTR pubKey,
                          CK_OBJECT_HANDLE_PTR prvKey) {
    count("C_GenerateKeyPair");
    {
        // Recorded ahead of the faults, so a refused generation leaves its templates too. They
        // share the map with the test's own texts, and p11shimReset clears them as well.
        const std::lock_guard<std::mutex> lock(stateMutex);
        texts["generate_public"] = templateTypes(pub, npub);
        texts["generate_private"] = templateTypes(prv, nprv);
    }
    if (const unsigned long rv = setting("generate_rv")) return rv;
    // A card that takes EC parameters in one form only: explicit (a
    // SEQUENCE) or named (an OBJECT IDENTIFIER) refused.
    for (CK_ULONG i = 0; i < npub; ++i) {
        // The first octet is read next, so an entry without a value has to be passed over.
        if (pub[i].type != CKA_EC_PARAMS || pub[i].ulValueLen == 0 || pub[i].pValue == nullptr) continue;
        const unsigned char tag = *static_cast<const unsigned char *>(pub[i].pValue);
        if (tag == 0x30)
            if (const unsigned long rv = setting("generate_explicit_ec_rv")) return rv;
        if (tag == 0x06)
            if (const unsigned long rv = setting("generate_named_ec_rv")) return rv;
    }
    return target->C_GenerateKeyPair(session, mechanism, pub, npub, prv, nprv, pubKey, prvKey);
}

CK_RV shimFindObjects(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE_PTR found, CK_ULONG most, CK_ULONG_PTR got) {
    const Call call;
    count("C_FindObjects");
    const CK_RV rv = target->C_FindObjects(session, found, most, got);
    // More handles claimed than asked for (none written past the array).
    if (rv == CKR_OK && setting("find_more")) *got = most + setting("find_more");
    return rv;
}

}  // namespace

extern "C" {

// The value holds until it is set again or reset; 0 switches the fault off.
void p11shimSet(const char *name, unsigned long value) {
    const std::lock_guard<std::mutex> lock(stateMutex);
    settings[name] = value;
}

// The string is copied, so the caller may release it, but it must not be null. An empty one brings
// the target's own text back.
void p11shimText(const char *name, const char *value) {
    const std::lock_guard<std::mutex> lock(stateMutex);
    texts[name] = value;
}

// A text the shim recorded (the templates of the last key pair generation).
const char *p11shimRecorded(const char *name) {
    // The returned pointer leads into the static copy, not into the map, so it outlives a reset
    // and holds until the next call of this function. An unknown name gives an empty string.
    const std::lock_guard<std::mutex> lock(stateMutex);
    static std::string copy;
    copy = texts[name];
    return copy.c_str();
}

unsigned long p11shimCount(const char *name) {
    const std::lock_guard<std::mutex> lock(stateMutex);
    return counts[name];
}

void p11shimReset() {
    const std::lock_guard<std::mutex> lock(stateMutex);
    settings.clear();
    texts.clear();
}

// Reading does not clear the value; it stays until the test changes it or resets the shim.
CK_ULONG KALVEX_PKCS_CLOUD_GetLastError() { return setting("vendor_error"); }

CK_RV C_GetFunctionList(CK_FUNCTION_LIST_PTR_PTR list) {
    if (list == nullptr) return CKR_ARGUMENTS_BAD;
    if (target == nullptr) {
        const char *path = std::getenv("P11SHIM_TARGET");
        // RTLD_LOCAL keeps the target's exports out of the global lookup, where its
        // C_GetFunctionList would share a name with this one.
        void *module = dlopen(path != nullptr ? path : "/usr/lib/softhsm/libsofthsm2.so", RTLD_NOW | RTLD_LOCAL);
        // `target` is still null here, so a later call tries to load the module again.
        if (module == nullptr) return CKR_GENERAL_ERROR;
        const auto get = reinterpret_cast<CK_C_GetFunctionList>(dlsym(module, "C_GetFunctionList"));
        if (get == nullptr || get(&target) != CKR_OK) return CKR_GENERAL_ERROR;
        // The copy comes before the replacements, which it would otherwise undo. The target's own
        // list is left as it is: with shimSign entered there, `target->C_Sign` would call shimSign
        // without end.
        shim = *target;
        shim.C_Initialize = shimInitialize;
        shim.C_Finalize = shimFinalize;
        shim.C_GetInfo = shimGetInfo;
        shim.C_GetSlotList = shimGetSlotList;
        shim.C_GetTokenInfo = shimGetTokenInfo;
        shim.C_GetSlotInfo = shimGetSlotInfo;
        shim.C_Login = shimLogin;
        shim.C_Sign = shimSign;
        shim.C_Logout = shimLogout;
        shim.C_Decrypt = shimDecrypt;
        shim.C_GetAttributeValue = shimGetAttributeValue;
        shim.C_CreateObject = shimCreateObject;
        shim.C_FindObjects = shimFindObjects;
        shim.C_GenerateKeyPair = shimGenerateKeyPair;
        shim.C_SignInit = shimSignInit;
        shim.C_GetSessionInfo = shimGetSessionInfo;
        shim.C_OpenSession = shimOpenSession;
    }
    *list = &shim;
    return CKR_OK;
}

}  // extern "C"
