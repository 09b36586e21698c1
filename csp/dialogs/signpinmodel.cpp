/*
 * Works out where the buttons and window edges go when the details part is opened or closed, and
 * turns version text into CRLF lines.
 */
#include "csp/dialogs/signpinmodel.h"

namespace csp {

SignPinModel::Layout SignPinModel::showDetails(bool show, const Geometry &g) {
    Layout layout;
    layout.buttonsY = show ? g.detailsBoxBottom + detailsGap : g.processBoxTop;
    layout.detailsButtonText = show ? "&Mniej <<<" : "&Więcej >>>";
    layout.windowTop = g.windowTop;
    layout.windowBottom = layout.buttonsY + bottomMargin;
    // A workAreaBottom of 0 or less skips this. Bottom 446 against 430 moves the top from 100 to
    // 84.
    if (g.workAreaBottom > 0 && layout.windowBottom > g.workAreaBottom) {
        layout.windowTop -= layout.windowBottom - g.workAreaBottom;
        layout.windowBottom = g.workAreaBottom;
    }
    expanded = show;
    return layout;
}

std::string SignPinModel::versionLines(const std::string &version) {
    std::string out;
    for (char c : version) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

}  // namespace csp
