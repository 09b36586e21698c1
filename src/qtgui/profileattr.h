#pragma once

// Reading the signing profile's attributes and the engine's text outputs.

#include <QString>

#include "src/base/api/orvapi.h"
#include "src/engine/orvprofile.h"

enum class TextEncoding { Utf8, Local8Bit };

// A text attribute, read with two calls (length, then value); longer than
// `maxBytes` answers EORV_BUFF_TO_SHORT. 0 or the engine's code; `out` is set
// only on 0.
int readProfileText(OrvProfile *profile, int attribute, QString &out, TextEncoding encoding = TextEncoding::Utf8,
                    unsigned maxBytes = 64 * 1024);
// A 4-byte integer attribute.
int readProfileInt(OrvProfile *profile, int attribute, int &out);

// A text the engine hands out, wiped and released with the holder.
struct EngineText {
    char *text = nullptr;
    EngineText() = default;
    ~EngineText();
    EngineText(const EngineText &) = delete;
    EngineText &operator=(const EngineText &) = delete;
    bool empty() const { return !text || !*text; }
    QString local8Bit() const;
};
