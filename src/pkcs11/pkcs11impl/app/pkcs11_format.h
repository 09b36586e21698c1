#pragma once

#include "app/pkcs11_names.h"
#include "pkcs11.h"

#include <cstddef>

// Renderers of the call trace: PKCS#11 numbers as names, PKCS#11 structures
// as text. Pure functions of their input that write into a caller's buffer.
// A renderer returning std::size_t reports the size it needs with the
// terminating zero and writes only when the whole text fits. A null
// separator means "\n".

// The name of a value in a table; with a buffer, unlisted and vendor values
// are spelled out with their number (the result may point into the buffer).
const char *FormatCkValue(CK_ULONG value, const CkNameTable &table, char *buffer,
                          std::size_t size);
const char *CkRvName(CK_RV rv);
const char *MechanismName(CK_MECHANISM_TYPE type, char *buffer, std::size_t size);
const char *AttributeTypeName(CK_ATTRIBUTE_TYPE type, char *buffer, std::size_t size);
const char *UserTypeName(CK_USER_TYPE type, char *buffer, std::size_t size);
const char *SessionStateName(CK_STATE state, char *buffer, std::size_t size);

// The names of the set bits; the text length, or the needed size negated
// when no buffer or too small a one is given (nothing is written then).
long FormatFlags(CK_FLAGS value, const CkNameTable &table, char *buffer, std::size_t size);

// An attribute array with the types and lengths, and the values when asked.
// Key material is never rendered.
std::size_t FormatTemplate(const CK_ATTRIBUTE *attributes, CK_ULONG count, bool withValues,
                           const char *separator, char *buffer, std::size_t size,
                           int depth = 0);
// One attribute's value by its kind.
std::size_t FormatAttributeValue(const CK_ATTRIBUTE &attribute, char *buffer, std::size_t size,
                                 int depth = 0);
// Bytes as upper-case hex pairs separated by blanks.
std::size_t FormatHex(const void *bytes, CK_ULONG length, char *buffer, std::size_t size);

std::size_t FormatMechanismDump(const CK_MECHANISM *mechanism, const char *separator,
                                char *buffer, std::size_t size);
// `libraryParameters`: the field after the flags holds the NSS-style text.
std::size_t FormatInitializeArgs(const CK_C_INITIALIZE_ARGS *args, bool libraryParameters,
                                 const char *separator, char *buffer, std::size_t size);
std::size_t FormatLibraryInfo(const CK_INFO *info, const CK_FUNCTION_LIST *functions,
                              const char *separator, char *buffer, std::size_t size);
std::size_t FormatSlotInfo(const CK_SLOT_INFO *info, const char *separator, char *buffer,
                           std::size_t size);
std::size_t FormatTokenInfo(const CK_TOKEN_INFO *info, const char *separator, char *buffer,
                            std::size_t size);
std::size_t FormatSessionInfo(const CK_SESSION_INFO *info, const char *separator, char *buffer,
                              std::size_t size);
std::size_t FormatMechanismInfo(CK_MECHANISM_TYPE type, const CK_MECHANISM_INFO *info,
                                bool withMechanism, const char *separator, char *buffer,
                                std::size_t size);
std::size_t FormatPinInfo(const CK_KALVEX_PIN_INFO *info, const char *separator, char *buffer,
                          std::size_t size);
const char *PinStatusName(CK_ULONG status, char *buffer, std::size_t size);
std::size_t FormatQualifiedPart(CK_FLAGS flags, char *buffer, std::size_t size);
