#pragma once

#include "app/pkcs11_names.h"
#include "app/pkcs11_text_sink.h"
#include "pkcs11.h"

// Pieces the renderers share, writing into a sink.
void writeFlags(TextSink &out, CK_FLAGS value, const CkNameTable &table);
void writeHex(TextSink &out, const void *bytes, CK_ULONG length);
void writeFixedField(TextSink &out, const CK_UTF8CHAR *field, std::size_t length);
void writeTemplate(TextSink &out, const CK_ATTRIBUTE *attributes, CK_ULONG count,
                   bool withValues, const char *separator, int depth);
void writeAttributeValue(TextSink &out, const CK_ATTRIBUTE &attribute, int depth);

inline const char *separatorOrNewline(const char *separator)
{
    return separator != nullptr ? separator : "\n";
}

constexpr const char *kInformationUnavailable = "<informaion unavailable>";
