// Logins of a provider context: the cached PIN, the remote tokens' dummy
// PIN, the reader's keypad under the wait window and the login dialog; the
// PIN asked for without a login; the device's results as last errors.
// PINs are held in wiping buffers and never traced.

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "csp/device/ckrdescription.h"
#include "csp/device/csptrace.h"
#include "csp/entry/cspcontext.h"
#include "csp/entry/cspdialogfront.h"
#include "csp/entry/cspnames.h"
#include "labasic/lasecure.h"
#include "registry/registry.h"

namespace csp {

using namespace orvalis::platform;

namespace {

constexpr const char *kPkcs11OptionKey = "Software\\Quenzel\\Kalvex\\PKCS11";
constexpr const char *kDummyPinValue = "useDummyPin";
constexpr const char *kDialogFailed = "NTE_FAIL: acquire pin dialogbox failed for unknown reason";
// Room for a PIN from the dialog with its terminating zero.
constexpr std::size_t kPinCapacity = 256;

// A zeroed buffer for a PIN, wiped when it goes.
struct PinBuffer {
    char data[kPinCapacity] = {};
    std::size_t length = 0;
    ~PinBuffer() { laSecureZero(data, sizeof data); }
};

// The calling process's command line, arguments separated by blanks.
std::string processCommandLine() {
    char buffer[4096];
    const int fd = ::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (n <= 0) return {};
    std::string text(buffer, static_cast<std::size_t>(n));
    while (!text.empty() && text.back() == '\0') text.pop_back();
    for (char &c : text)
        if (c == '\0') c = ' ';
    return text;
}

void failWith(DWORD code, const char *function, const char *format, const char *argument = "") {
    logMessage(kLogError, function, format, errorName(code).c_str(), argument);
    setCspLastError(code);
}

// A PIN dialog that could not be shown or failed, logged with the last error
// set: without a window to show it in, the answer of a silent context;
// NTE_FAIL when the dialogs library fails.
void failPinDialog(const char *function) {
    if (cspDialogsNoWindow()) {
        failWith(NTE_SILENT_CONTEXT, function, "%s: can't ask for the PIN, no window for its dialog (%s)",
                 cspDialogsLastError().c_str());
    } else {
        logMessage(kLogError, function, "%s (%s)", kDialogFailed, cspDialogsLastError().c_str());
        setCspLastError(NTE_FAIL);
    }
}

// The dialogs, or null after failPinDialog.
const CspDialogsTable *dialogsOrFail(const char *function) {
    const CspDialogsTable *dialogs = cspDialogs();
    if (dialogs == nullptr) failPinDialog(function);
    return dialogs;
}

// The texts a PIN dialog shows about a container, held while a request points at them.
struct PinRequestTexts {
    std::string container, reader, serial, process;

    void describe(CSPcontext &context, const char *name, CspPinRequest &request) {
        container = name;
        reader = context.getReaderName();
        serial = context.getCardSerialNumber();
        process = processCommandLine();
        request.container = container.c_str();
        request.reader = reader.c_str();
        request.serialNumber = serial.c_str();
        request.process = process.c_str();
        request.version = cspVersionString();
        request.topMost = getCspSettings().displayWindowsTopMost;
        request.owner = context.ownerWindow();
    }
};

// The wait window of the device's remote-token logins.
class DeviceWaitWindow : public LoginWaitWindow {
public:
    explicit DeviceWaitWindow(const char *text) : window_(text) {}

private:
    WaitDlg window_;
};

void installDeviceWaitWindow(PKCS11Device &device) {
    device.setLoginWaitWindowFactory(
        [](const char *text) -> std::unique_ptr<LoginWaitWindow> { return std::make_unique<DeviceWaitWindow>(text); });
}

}  // namespace

void reportDeviceError(int result, const char *function, const char *text, int level) {
    PKCS11Device &device = getPkcs11Device();
    const bool withText = text != nullptr && *text != 0;
    if (result == kP11Ok) {
        logMessage(level, function, "PKCS11Device error: OK, not setting last error%s%s", withText ? ": " : "",
                   withText ? text : "");
        return;
    }
    DWORD code = NTE_FAIL;
    if (result == kP11Failed) {
        switch (device.getLastRv()) {
        case CKR_HOST_MEMORY: code = NTE_NO_MEMORY; break;
        case CKR_DEVICE_MEMORY: code = SCARD_E_WRITE_TOO_MANY; break;
        case CKR_DEVICE_REMOVED:
        case CKR_TOKEN_NOT_PRESENT: code = SCARD_E_NO_SMARTCARD; break;
        case CKR_KEY_FUNCTION_NOT_PERMITTED: code = NTE_PERM; break;
        case CKR_PIN_INCORRECT: code = SCARD_E_INVALID_CHV; break;
        case CKR_PIN_LOCKED: code = SCARD_W_CHV_BLOCKED; break;
        case CKR_TOKEN_NOT_RECOGNIZED: code = SCARD_E_CARD_UNSUPPORTED; break;
        case CKR_USER_NOT_LOGGED_IN: code = SCARD_W_CARD_NOT_AUTHENTICATED; break;
        default: code = NTE_FAIL; break;
        }
    } else if (result == kP11NoToken) {
        code = SCARD_E_NO_SMARTCARD;
    } else if (result == kP11NotFound) {
        code = NTE_NO_KEY;
    } else if (result == kP11NoMemory) {
        code = NTE_NO_MEMORY;
    }
    logMessage(level, function, "%s: %s%s%s", errorName(code).c_str(), device.getErrorText(result),
               withText ? ": " : "", withText ? text : "");
    setCspLastError(code);
}

void clearDummyPinOption() {
    RegistryKey key;
    if (RegistryKey::open(RegistryHive::CurrentUser, kPkcs11OptionKey, key) == 0) key.deleteValue(kDummyPinValue);
}

bool isDummyPinOptionSet() {
    RegistryKey key;
    RegistryValue value;
    if (RegistryKey::open(RegistryHive::CurrentUser, kPkcs11OptionKey, key) != 0 ||
        key.queryValue(kDummyPinValue, value) != 0)
        return false;
    for (const auto byte : value.data)
        if (byte != 0) return true;
    return false;
}

bool CSPcontext::loginFunction(const char *pin, std::size_t length) {
    static const char *const fn = "CSPcontext::loginFunction";
    PKCS11Device &device = getPkcs11Device();
    const int s = slot();
    if (s < 0) {
        failWith(SCARD_E_NO_SMARTCARD, fn, "%s: no card for the container%s");
        return false;
    }
    const auto i = static_cast<std::uint32_t>(s);
    installDeviceWaitWindow(device);
    const int r = device.login(i, reinterpret_cast<const std::uint8_t *>(pin), pin != nullptr ? length : 0, false);
    if (r != kP11Ok) {
        device.forgetCachedPin(s);
        reportDeviceError(r, fn, "login failed", kLogError);
        return false;
    }
    // One counted login per context: a repeated one is given back at once
    // (unless the device lost the earlier count with the card's session).
    if (loggedIn && device.getLoginCount(i) > 1) device.logout(i);
    loggedIn = true;
    if (pin != nullptr && !device.cachePin(s, pin, nullptr))
        logMessage(kLogWarn, fn, "PIN for slot %d could not be cached", s);
    return true;
}

bool CSPcontext::submitPin(const char *pin, std::size_t length, bool force) {
    static const char *const fn = "CSPcontext::logIn";
    PKCS11Device &device = getPkcs11Device();
    const int s = slot();
    const auto i = static_cast<std::uint32_t>(s);
    if (!force || !device.isLoggedIn(i)) return loginFunction(pin, length);
    // Logged in already: the token checks the PIN again, the slot keeps its
    // login when the PIN is refused.
    PinBuffer previous;
    if (const char *cached = device.getCachedPin(s, false, nullptr, nullptr); cached != nullptr) {
        previous.length = std::strlen(cached);
        if (previous.length >= kPinCapacity) previous.length = 0;
        std::memcpy(previous.data, cached, previous.length);
    }
    const int r = device.checkPinAgain(i, reinterpret_cast<const std::uint8_t *>(pin), pin != nullptr ? length : 0,
                                       previous.length != 0 ? reinterpret_cast<const std::uint8_t *>(previous.data)
                                                            : nullptr,
                                       previous.length);
    if (r != kP11Ok) {
        reportDeviceError(r, fn, "PIN checked again refused", kLogError);
        return false;
    }
    if (!loggedIn) {
        device.login(i, nullptr, 0, false);  // counted only: the token is logged in
        loggedIn = true;
    }
    if (pin != nullptr && !device.cachePin(s, pin, nullptr))
        logMessage(kLogWarn, fn, "PIN for slot %d could not be cached", s);
    return true;
}

bool CSPcontext::logIn(const char *prompt, std::string *pinOut, bool force) {
    static const char *const fn = "CSPcontext::logIn";
    PKCS11Device &device = getPkcs11Device();
    const int s = slot();
    const char *name = getContainerName();
    if (s < 0) {
        failWith(SCARD_E_NO_SMARTCARD, fn, "%s: no card for container %s", name);
        return false;
    }
    const auto i = static_cast<std::uint32_t>(s);
    CK_TOKEN_INFO info{};
    if (const int t = device.getTokenInfo(i, &info, true); t != kP11Ok) {
        const bool unsupported = t == kP11Failed && device.getLastRv() == CKR_TOKEN_NOT_RECOGNIZED;
        failWith(unsupported ? SCARD_E_CARD_UNSUPPORTED : SCARD_E_NO_SMARTCARD, fn, "%s: container %s", name);
        return false;
    }
    if (device.ensureSession(i, true) == 0) {
        failWith(SCARD_E_NO_SMARTCARD, fn, "%s: no session for container %s", name);
        return false;
    }
    PinBuffer pin;
    auto give = [&](const char *text) {
        if (pinOut != nullptr) pinOut->assign(text != nullptr ? text : "");
        return true;
    };
    if (!force) {
        if (device.isLoggedIn(i)) {
            if (!loggedIn) {
                device.login(i, nullptr, 0, false);  // counted only: the token is logged in
                loggedIn = true;
            }
            logMessage(kLogDebug, fn, "OK: %s, token is logged in", name);
            return give(device.getCachedPin(s, false, nullptr, nullptr));
        }
        if (const char *cached = device.getCachedPin(s, true, nullptr, &info); cached != nullptr) {
            // A copy: a refused PIN is wiped from the cache.
            pin.length = std::strlen(cached);
            if (pin.length < kPinCapacity) {
                std::memcpy(pin.data, cached, pin.length);
                if (loginFunction(pin.data, pin.length)) {
                    logMessage(kLogDebug, fn, "OK: %s, pin was cached", name);
                    return give(pin.data);
                }
                // A silent context reports the card's refusal.
                if (isSilent()) return false;
            }
            laSecureZero(pin.data, sizeof pin.data);
            pin.length = 0;
        }
    }
    if ((device.isZveraSlot(i) || device.isKlomaSlot(i)) && isDummyPinOptionSet()) {
        clearDummyPinOption();
        logMessage(kLogInfo, fn, "Using the remote token's fixed PIN once for container %s", name);
        if (!submitPin(kRemoteDummyPin, std::strlen(kRemoteDummyPin), force)) return false;
        return give(kRemoteDummyPin);
    }
    if (isSilent()) {
        failWith(NTE_SILENT_CONTEXT, fn, "%s: can't ask for PIN of container %s in silent context", name);
        return false;
    }
    if (info.flags & CKF_PROTECTED_AUTHENTICATION_PATH) {
        logMessage(kLogInfo, fn, "PIN of container %s from the reader's keypad", name);
        bool ok;
        {
            WaitDlg wait(prompt, ownerWindow());
            ok = submitPin(nullptr, 0, force);
        }
        return ok && give(nullptr);
    }
    const CspDialogsTable *dialogs = dialogsOrFail(fn);
    if (dialogs == nullptr) return false;
    PinRequestTexts texts;
    CspPinRequest request;
    texts.describe(*this, name, request);
    request.prompt = prompt != nullptr && *prompt != 0 ? prompt : " ";
    const int result = cspDialogAnswer(dialogs->pinDialog(&request, pin.data, sizeof pin.data, &pin.length));
    if (result == kCspDialogCancel) {
        failWith(SCARD_W_CANCELLED_BY_USER, fn, "%s: login to container %s cancelled", name);
        return false;
    }
    if (result != kCspDialogOk) {
        failPinDialog(fn);
        return false;
    }
    if (!submitPin(pin.data, pin.length, force)) return false;
    logMessage(kLogDebug, fn, "OK: %s, logged in with the PIN entered", name);
    return give(pin.data);
}

bool CSPcontext::acquirePin(const char *traceText, std::string &pinText) {
    static const char *const fn = "CSPcontext::acquirePin";
    const char *name = getContainerName();
    logMessage(kLogDebug, fn, "%s", traceText != nullptr ? traceText : "");
    if (isSilent()) {
        failWith(NTE_SILENT_CONTEXT, fn, "%s: can't ask for PIN of container %s in silent context", name);
        return false;
    }
    const CspDialogsTable *dialogs = dialogsOrFail(fn);
    if (dialogs == nullptr) return false;
    PinRequestTexts texts;
    CspPinRequest request;
    texts.describe(*this, name, request);
    request.pin = pinText.empty() ? nullptr : pinText.c_str();
    PinBuffer pin;
    const int result = cspDialogAnswer(dialogs->pinDialog(&request, pin.data, sizeof pin.data, &pin.length));
    if (result == kCspDialogOk) {
        laSecureZero(pinText.data(), pinText.size());
        pinText.assign(pin.data, pin.length);
        return true;
    }
    if (result == kCspDialogCancel) {
        failWith(SCARD_W_CANCELLED_BY_USER, fn, "%s: PIN for container %s cancelled", name);
        return false;
    }
    failPinDialog(fn);
    return false;
}

}  // namespace csp
