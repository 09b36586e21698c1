#pragma once

// The signature-PIN dialog without widgets: its texts, the PIN handed in
// and out (in a wiping buffer) and the layout of the details part.

#include <string>

#include "csp/device/slotpincache.h"

namespace csp {

class SignPinModel {
public:
    // Positions in screen pixels of the parts the details move.
    struct Geometry {
        int detailsBoxBottom = 0;  // bottom of group box 1030
        int processBoxTop = 0;     // top of group box 1016
        int windowTop = 0;
        int workAreaBottom = 0;
    };
    struct Layout {
        int buttonsY = 0;       // buttons 1009, 1 and 2
        int windowTop = 0;
        int windowBottom = 0;
        const char *detailsButtonText = "";
    };

    static constexpr const char *kTitle = "KALVEX CSP - Podaj PIN do wykonania podpisu";

    // The window keeps its top; its bottom is buttonsY + bottomMargin, moved
    // up so that it stays on the work area.
    Layout showDetails(bool show, const Geometry &g);
    // Every "\n" of the provider's version text as "\r\n".
    static std::string versionLines(const std::string &version);

    void setPin(const std::string &text) { assignPinText(pin, text.data(), text.size()); }
    const char *getPin() const { return pinTextOf(pin); }
    // OK: the PIN as entered (an empty one included).
    void accept(const char *entered, std::size_t length) { assignPinText(pin, entered, length); }

    // A login prompt: shown in place of the signature texts when not empty.
    std::string prompt;
    std::string container;
    std::string process;
    std::string reader;
    std::string serialNumber;
    bool expanded = true;
    int bottomMargin = 30;
    int detailsGap = 16;

private:
    SecureBuffer pin;
};

}  // namespace csp
