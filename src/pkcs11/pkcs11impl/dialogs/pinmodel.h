#pragma once

// The PIN prompt's state: the request, the PIN length limit, which of the
// two warning pairs shows, and the hand-over of the typed PIN.

#include <optional>
#include <string>

#include "pkcs11.h"
#include "src/pkcs11/pkcs11impl/dialogs/pinrequest.h"

// The longest text taken from the PIN field.
inline constexpr int kPinMaxTypedChars = 1023;

class PinPromptModel {
public:
    PinPromptModel(const P11PinRequest &request, CK_ULONG maxLength);

    bool HasPrompt() const { return request_.prompt && *request_.prompt; }
    bool HasExplanation() const { return request_.explanation && *request_.explanation; }
    bool HasWarning() const { return request_.warning && *request_.warning; }
    const P11PinRequest &Request() const { return request_; }
    int MaxLength() const { return maxLength_; }

    // A Caps Lock reading (every tick); true when the visible pair changed.
    bool CapsLockChanged(bool on);
    bool WarningVisible() const { return warningVisible_; }
    bool CapsLockVisible() const { return capsVisible_; }

    // Copies the typed PIN (8-bit text, at most the buffer's length) and sets
    // *length; the caller's buffer was zeroed before.
    static void HandOver(const char *pin, std::size_t pinLength, CK_BYTE *buffer, CK_ULONG *length);

private:
    P11PinRequest request_;
    int maxLength_;
    std::optional<bool> lastCaps_;
    bool warningVisible_ = false;
    bool capsVisible_ = false;
};
