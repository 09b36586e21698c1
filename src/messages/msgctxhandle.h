#pragma once

// The message context an API call creates with orvCreateMsgCtx, released
// with orvDeleteObject on every way out.

#include "src/base/api/orvapi.h"
#include "src/messages/smimectx.h"

class MessageContext {
public:
    MessageContext() = default;
    ~MessageContext() {
        if (message) orvDeleteObject(message);
    }
    MessageContext(const MessageContext &) = delete;
    MessageContext &operator=(const MessageContext &) = delete;

    SMIMEctx *message = nullptr;
};
