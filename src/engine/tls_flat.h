#pragma once

// The flat interface of the TLS library. A caller makes a client or server
// configuration, sets its suites and options, creates sessions on it and
// moves bytes: tlsUnprotect takes what arrived from the peer and returns
// what to send and the application data; tlsProtect turns application data
// into records. The library never touches a socket. Results are the TLS
// result codes (0 success ... 10 success with new resumption parameters);
// a VididException inside a function is result 7 with its text stored.
// Buffers handed out are released with tlsFreeBuffer.

#include <cstdint>

#include "src/tls/tls_client.h"
#include "src/tls/tls_configuration.h"

struct ORVctx;

namespace TLSAPI {
struct TLSFlatSession;
}

using TLSSession = TLSAPI::TLSFlatSession *;

// Option identifiers with names.
constexpr int TLS_USE_VERSION_10 = TLSAPI::TLS_OPTION_USE_VERSION_10;
constexpr int TLS_USE_VERSION_11 = TLSAPI::TLS_OPTION_USE_VERSION_11;
constexpr int TLS_USE_VERSION_12 = TLSAPI::TLS_OPTION_USE_VERSION_12;
constexpr int TLS_ALLOW_EMPTY_USER_CERT = TLSAPI::TLS_OPTION_ALLOW_EMPTY_USER_CERT;
constexpr int TLS_USE_VERSION_13 = TLSAPI::TLS_OPTION_USE_VERSION_13;

int tlsInitClient(TLSAPI::TLSConfiguration **configuration);
int tlsInitServer(TLSAPI::TLSConfiguration **configuration);
// Every code must be a suite of the library, else nothing changes.
int tlsSetCipherSuites(TLSAPI::TLSConfiguration *configuration, const std::uint32_t *suites, int count);
// The value is the first min(length, 4) bytes, little-endian.
int tlsSetOption(TLSAPI::TLSConfiguration *configuration, int option, const void *value, int length);
// `context` must outlive the session.
int tlsCreateSession(TLSAPI::TLSConfiguration *configuration, ORVctx *context, TLSSession *session);
int tlsSetServerNameIndication(TLSSession session, const char *name);
// A new zero-terminated copy, possibly empty.
int tlsGetServerNameIndication(TLSSession session, char **name);
int tlsSetResumeParams(TLSSession session, const std::uint8_t *bytes, int length);
int tlsGetResumeParams(TLSSession session, std::uint8_t **buffer, int *length);
int tlsProtect(TLSSession session, const std::uint8_t *data, int length, std::uint8_t **records, int *recordsLength);
// The close_notify record of an orderly close, to be sent before the
// connection is closed; the peer's answer need not be awaited. 2 when the
// session is not connected, a fatal alert ended it or it was closed before.
int tlsClose(TLSSession session, std::uint8_t **records, int *recordsLength);
// `length` in: the bytes of `data`; out on result 1: the bytes still
// missing of an incomplete record. `status`: 0 handshake in progress, 1
// connected after a full handshake, 2 after a resumed one.
int tlsUnprotect(TLSSession session, const std::uint8_t *data, int *length, std::uint8_t **send, int *sendLength,
                 std::uint8_t **application, int *applicationLength, int *status);
// The alert of the last tlsUnprotect or tlsProtect: 0, or 2 when it recorded none.
int tlsGetAlert(TLSSession session, int *level, int *description);
// Texts without a terminating zero.
void tlsGetAlertText(int level, int description, char **text, int *length);
void tlsGetIntErrorDesc(TLSSession session, char **text, int *length);
void tlsDestroySession(TLSSession session);
void tlsDeinit(TLSAPI::TLSConfiguration *configuration);
// Zero-fills `length` bytes and releases the buffer; a length below 1 releases nothing.
void tlsFreeBuffer(void *buffer, int length);
