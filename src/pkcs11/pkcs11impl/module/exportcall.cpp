#include "src/pkcs11/pkcs11impl/module/exportcall.h"

#include <cstdio>

#include "src/pkcs11/pkcs11impl/cfg/cfgbase.h"

void ExportCall::Line(int phase, CK_RV rv, const char *format, ...) {
    if (!On()) return;
    if (!format) {
        log_.Call(name_, phase, rv, nullptr);
        return;
    }
    va_list args;
    va_start(args, format);
    std::string text;
    CfgFormat(text, format, args);
    va_end(args);
    log_.Call(name_, phase, rv, "%s", text.c_str());
}

void ExportCall::Done(CK_RV rv, const char *format, ...) {
    if (!On()) return;
    const int phase = rv == CKR_OK ? Pkcs11Log::Complete : Pkcs11Log::Error;
    if (!format) {
        log_.Call(name_, phase, rv, nullptr);
        return;
    }
    va_list args;
    va_start(args, format);
    std::string text;
    CfgFormat(text, format, args);
    va_end(args);
    log_.Call(name_, phase, rv, "%s", text.c_str());
}

std::string LogPrintf(const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::string text;
    CfgFormat(text, format, args);
    va_end(args);
    return text;
}

std::string PointerText(const void *pointer) { return pointer ? LogPrintf("%p", pointer) : "<null>"; }

std::string CountText(const CK_ULONG *value, const char *prefix) {
    return value ? LogPrintf("%s%ld", prefix, static_cast<long>(*value)) : "<null>";
}

std::string LengthNote(const void *buffer, const CK_ULONG *length) {
    if (!length) return "len: <null>";
    return LogPrintf("%slen: %ld", buffer ? "max" : "", static_cast<long>(*length));
}

std::string HexText(const void *bytes, CK_ULONG length) {
    if (!bytes) return "<null>";
    LogText text(Pkcs11Log::FormatBytes(bytes, length));
    return text.c_str();
}
