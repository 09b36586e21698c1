#pragma once

// The table the provider's dialogs library (libquenzelcsp-dialogs.so) hands
// the provider, which loads it on its first dialog. The provider looks up
// kCspDialogsEntryName and checks the version before any other use. Plain
// types only, so that the provider's side needs no Qt.

#include <cstddef>
#include <string>

namespace csp {

class PKCS11Device;

inline constexpr unsigned kCspDialogsAbiVersion = 4;
inline constexpr const char kCspDialogsEntryName[] = "QuenzelCspDialogsTable";
inline constexpr const char kCspDialogsLibraryName[] = "libquenzelcsp-dialogs.so";

// Results of the modal dialogs.
inline constexpr int kCspDialogOk = 1;
inline constexpr int kCspDialogCancel = 2;
inline constexpr int kCspDialogFailed = -1;
// Not shown for want of a window: the display refused the dialogs.
inline constexpr int kCspDialogNoWindow = -2;

struct CspPinRequest {
    const char *prompt = nullptr;  // a login prompt; null or empty: the signature texts
    const char *container = nullptr;
    const char *reader = nullptr;
    const char *serialNumber = nullptr;
    const char *process = nullptr;
    const char *version = nullptr;
    const char *pin = nullptr;  // shown in the PIN field, or null
    bool topMost = true;
    unsigned long owner = 0;  // the caller's window (an X11 window id), 0 for none
};

struct CspSelectCardRequest {
    PKCS11Device *device = nullptr;
    const char *prompt = nullptr;
    bool waitForCard = false;
    bool hotplug = false;
    bool topMost = true;
    unsigned long owner = 0;
};

// Each window is made transient for its `owner` and centred on it; a null
// owner, or one that is no window of the display, leaves it centred on the
// work area. A modal dialog that the display refuses (canShow passed, then
// its connection failed) answers kCspDialogNoWindow.
struct CspDialogsTable {
    unsigned version;
    // Whether widgets can be shown now; on false `why` receives the reason.
    bool (*canShow)(std::string *why);
    // The signature-PIN dialog (the login dialog with a prompt). `buffer`
    // (`capacity` bytes) receives on OK the PIN and a terminating zero, its
    // length in *length; it is all zero after any other end. A PIN that does
    // not fit fails.
    int (*pinDialog)(const CspPinRequest *request, char *buffer, std::size_t capacity, std::size_t *length);
    // The card-selection dialog; on OK the chosen slot in *slot.
    int (*selectCard)(const CspSelectCardRequest *request, int *slot);
    // A question with Yes and No: kCspDialogOk for Yes, kCspDialogCancel for No.
    int (*askYesNo)(const char *text, const char *caption, bool topMost, unsigned long owner);
    // The modeless wait window with its text; null when it cannot be shown.
    void *(*openWait)(const char *text, bool topMost, unsigned long owner);
    void (*closeWait)(void *window);
    // The provider's trace file and level, for the dialogs' own trace lines;
    // handed on before each use of the table.
    void (*setTrace)(const char *path, int level);
};

}  // namespace csp

extern "C" const csp::CspDialogsTable *QuenzelCspDialogsTable();
