#pragma once

// The configuration program's exception: its text is already the user's
// message, shown by the catcher as it is.

#include <string>

#include "src/orvalis-zVeraConfiguration/services/cloudmessages.h"
#include "src/qtgui/guiexceptions.h"

class ZVeraException : public OrvGuiException {
public:
    // Message `number`.
    explicit ZVeraException(unsigned char number) : OrvGuiException(cloudMessageText(number)) {}
    // Message `number`, " (", `detail`, ")".
    ZVeraException(unsigned char number, const std::string &detail)
        : OrvGuiException(cloudMessageText(number) + " (" + detail + ")") {}
};
