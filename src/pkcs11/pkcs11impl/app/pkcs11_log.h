#pragma once

#include "pkcs11.h"

#include <cstdarg>
#include <initializer_list>
#include <string>

// The module's call trace: one line per event, handed to the card library's
// trace writer. Each writer of lines has its own log with its own prefix.
class Pkcs11Log {
public:
    enum Phase { Error = 0, Starting = 1, Inside = 2, Complete = 3, Warning = 4, Info = 5, Debug = 6 };

    static constexpr unsigned kEnabled = 0x1;
    static constexpr unsigned kComponentPrefix = 0x2;
    static constexpr unsigned kDebugLines = 0x100;
    static constexpr int kOptionDebug = 6;

    explicit Pkcs11Log(const char *prefix = nullptr);

    void SetPrefix(const char *prefix);
    const char *GetPrefix() const { return m_prefix.c_str(); }

    bool IsEnabled() const { return (m_flags & kEnabled) != 0; }
    void SetEnabled(bool on) { setFlag(kEnabled, on); }
    void SetDebug(bool on) { setFlag(kDebugLines, on); }
    void SetOption(int id, bool on);
    // Off, and the prefix's storage freed.
    void Release();

    // One line when logging is on and the phase is written (debug lines only
    // with kDebugLines). A format holding "%" is expanded with the arguments.
    void Call(const char *name, int phase, CK_RV rv, const char *format, ...)
        __attribute__((format(printf, 5, 6)));
    void VCall(const char *name, int phase, CK_RV rv, const char *format, va_list args)
        __attribute__((format(printf, 5, 0)));

    static const char *PhaseLabel(int phase);

    // Text builders of the argument and result dumps: each returns a text
    // allocated for the caller, released with FreeText; none when the
    // allocation fails.
    static char *FormatUlongArray(const CK_ULONG *values, const CK_ULONG *count, bool hex,
                                  bool withValues, bool withLengthPrefix);
    static char *FormatMechanismNames(const CK_MECHANISM_TYPE *types, CK_ULONG count);
    static char *FormatBytes(const void *bytes, CK_ULONG length);
    static char *FormatMechanism(const CK_MECHANISM *mechanism, const char *separator);
    static char *FormatTemplate(const CK_ATTRIBUTE *attributes, CK_ULONG count, bool withValues,
                                const char *separator);
    static void FreeText(char *text);
    static void ClearText(char **text);
    static void ClearTexts(std::initializer_list<char **> texts);

private:
    void setFlag(unsigned flag, bool on) { m_flags = on ? (m_flags | flag) : (m_flags & ~flag); }

    unsigned m_flags = 0;
    std::string m_prefix;
};
