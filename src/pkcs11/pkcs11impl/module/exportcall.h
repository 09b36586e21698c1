#pragma once

// The common pattern of the exported functions: a starting line, the
// application object's member, a completion line; an exception becomes
// CKR_GENERAL_ERROR. Texts are built only while tracing is on.

#include <cstdarg>
#include <string>
#include <vector>

#include "app/pkcs11_app.h"
#include "app/pkcs11_log.h"

// A text of Pkcs11Log's builders, released on scope exit.
class LogText {
public:
    explicit LogText(char *text) : text_(text) {}
    ~LogText() { Pkcs11Log::FreeText(text_); }
    LogText(const LogText &) = delete;
    LogText &operator=(const LogText &) = delete;
    const char *c_str() const { return text_ ? text_ : ""; }

private:
    char *text_;
};

class ExportCall {
public:
    explicit ExportCall(const char *name) : name_(name), log_(CPkcs11App::Instance().Log()) {}

    bool On() const { return log_.IsEnabled(); }
    Pkcs11Log &Log() { return log_; }
    const char *Name() const { return name_; }
    void Line(int phase, CK_RV rv, const char *format = nullptr, ...) __attribute__((format(printf, 4, 5)));
    // Phase 3 for CKR_OK, else phase 0.
    void Done(CK_RV rv, const char *format = nullptr, ...) __attribute__((format(printf, 3, 4)));

    // Runs the member; an exception writes `exceptionText` and gives CKR_GENERAL_ERROR.
    // Once the module has detached nothing runs.
    template <typename F>
    CK_RV Run(F &&member, const char *exceptionText = "Exception caught!!") {
        if (CPkcs11App::Instance().IsDetached()) return CKR_CRYPTOKI_NOT_INITIALIZED;
        try {
            return member();
        } catch (...) {
            log_.Call(name_, Pkcs11Log::Error, CKR_GENERAL_ERROR, "%s", exceptionText);
            return CKR_GENERAL_ERROR;
        }
    }

private:
    const char *name_;
    Pkcs11Log &log_;
};

// Formatting helpers of the argument and result texts.
std::string LogPrintf(const char *format, ...) __attribute__((format(printf, 1, 2)));
// "%p" or "<null>".
std::string PointerText(const void *pointer);
// "%ld" of *value, with `prefix` when given, or "<null>".
std::string CountText(const CK_ULONG *value, const char *prefix = "");
// The output length note of the output family: "len: <null>", "maxlen: %ld" or "len: %ld".
std::string LengthNote(const void *buffer, const CK_ULONG *length);
// Hex of the bytes: "<null>" for a null pointer, empty for length 0 or ~0.
std::string HexText(const void *bytes, CK_ULONG length);

// A dump rendered by `render(separator, buffer, size)` into at most `size`
// bytes, its lines joined by the trace's separator; empty when it does not fit.
template <typename Render>
std::string RenderedDump(std::size_t size, Render render) {
    std::vector<char> buffer(size);
    render("\n    ", buffer.data(), buffer.size());
    return buffer.data();
}

// An information structure rendered by one of the trace's dumps into at most `size` bytes.
template <typename Info>
std::string InfoDump(std::size_t (*format)(const Info *, const char *, char *, std::size_t), const Info *info,
                     std::size_t size) {
    return RenderedDump(size, [&](const char *separator, char *buffer, std::size_t n) {
        return format(info, separator, buffer, n);
    });
}
