#include "app/pkcs11_format.h"
#include "app/pkcs11_log.h"
#include "app/pkcs11_text_sink.h"

#include <cstdlib>
#include <cstring>

namespace {

// Renders `body` into a text allocated for the caller; none on failure.
template <typename Body>
char *allocateText(Body &&body)
{
    TextSink counter(nullptr, 0);
    body(counter);
    char *text = static_cast<char *>(std::malloc(counter.length() + 1));
    if (text == nullptr)
        return nullptr;
    TextSink writer(text, counter.length() + 1);
    body(writer);
    text[writer.length()] = '\0';
    return text;
}

// The text of a renderer that reports the size it needs (pkcs11_format.h),
// allocated for the caller; none on failure.
template <typename Render>
char *allocateRendered(Render &&render)
{
    const std::size_t needed = render(nullptr, 0);
    char *text = static_cast<char *>(std::malloc(needed));
    if (text != nullptr)
        render(text, needed);
    return text;
}

char *copyText(const char *value)
{
    return allocateText([&](TextSink &out) { out.add(value); });
}

}  // namespace

char *Pkcs11Log::FormatUlongArray(const CK_ULONG *values, const CK_ULONG *count, bool hex,
                                  bool withValues, bool withLengthPrefix)
{
    return allocateText([&](TextSink &out) {
        if (values != nullptr) {
            if (count == nullptr) {
                out.addf("<len: null>!!!: buffer: %p", static_cast<const void *>(values));
                return;
            }
            if (!withValues) {
                out.addf("<max: %ld>", static_cast<long>(*count));
                return;
            }
            if (withLengthPrefix)
                out.addf("<len: %ld>: ", static_cast<long>(*count));
            for (CK_ULONG i = 0; i < *count; ++i) {
                if (i > 0)
                    out.add(", ");
                out.addf(hex ? "%08lX" : "%lu", values[i]);
            }
            return;
        }
        if (!withLengthPrefix) {
            if (withValues)
                out.add("<null>");
            return;
        }
        if (count != nullptr)
            out.addf("<len: %ld>", static_cast<long>(*count));
        else
            out.add("<len: null>");
        if (withValues)
            out.add(": <null>");
    });
}

char *Pkcs11Log::FormatMechanismNames(const CK_MECHANISM_TYPE *types, CK_ULONG count)
{
    if (types == nullptr)
        return copyText("<null>");
    if (count == 0)
        return nullptr;
    return allocateText([&](TextSink &out) {
        char name[256];
        for (CK_ULONG i = 0; i < count; ++i) {
            if (i > 0)
                out.add(", ");
            out.add(MechanismName(types[i], name, sizeof name));
        }
    });
}

char *Pkcs11Log::FormatBytes(const void *bytes, CK_ULONG length)
{
    if (bytes == nullptr)
        return copyText("<null>");
    if (length == 0 || length == CK_UNAVAILABLE_INFORMATION)
        return copyText("");
    return allocateRendered(
        [&](char *buffer, std::size_t size) { return FormatHex(bytes, length, buffer, size); });
}

char *Pkcs11Log::FormatMechanism(const CK_MECHANISM *mechanism, const char *separator)
{
    return allocateRendered([&](char *buffer, std::size_t size) {
        return FormatMechanismDump(mechanism, separator, buffer, size);
    });
}

char *Pkcs11Log::FormatTemplate(const CK_ATTRIBUTE *attributes, CK_ULONG count, bool withValues,
                                const char *separator)
{
    return allocateRendered([&](char *buffer, std::size_t size) {
        return ::FormatTemplate(attributes, count, withValues, separator, buffer, size);
    });
}

void Pkcs11Log::FreeText(char *text)
{
    std::free(text);
}

void Pkcs11Log::ClearText(char **text)
{
    if (text == nullptr)
        return;
    std::free(*text);
    *text = nullptr;
}

void Pkcs11Log::ClearTexts(std::initializer_list<char **> texts)
{
    for (char **text : texts)
        ClearText(text);
}
