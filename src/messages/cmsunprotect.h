#pragma once

// Unprotecting a CMS message: S/MIME or plain CMS enveloped or signed data
// decoded by a message context, and the verdict of every signer.

#include <functional>

class GenericFile;
class MsgInfo;
struct ORVctx;

// Recognises the message on a stream: 0 with its kind and whether only
// Base64 decoding found it, or the refusal.
using MessageDetection = int (*)(GenericFile &in, int &kind, bool &base64);
// Unprotects a message of `kind` read from `source`.
using KindUnprotection = std::function<int(int kind, bool decryptOnly, GenericFile &source)>;

// The frame of unprotecting the message on `in` into `out`: `*list` emptied,
// the context valid, a list to fill, both streams rewound, the message
// recognised by `detect` and read through a Base64 decoder when only that
// found it, the key-device session held for the call; `unprotect` does the
// rest with the context's decrypt-only option. 0 or the refusal.
int unprotectInFrame(ORVctx *context, GenericFile &in, GenericFile &out, MsgInfo **list, MessageDetection detect,
                     const KindUnprotection &unprotect);

// S/MIME (kind SIG_SMIME) and plain CMS (SIG_PKCS7_ENVELOPED_DATA,
// SIG_PKCS7_SIGNED_DATA) decoded from `in` into `out` by a message context
// that the result list keeps; `decryptOnly` leaves the signatures unverified.
// No list while the context skips them.
int unprotectCmsMessage(ORVctx *context, int kind, bool decryptOnly, GenericFile &in, GenericFile &out,
                        MsgInfo **list, int digestOptional);

// A CMS message on `in`, as it is or Base64-encoded, unprotected into `out`
// with the checks, options, key-device session and result that
// orvUnprotectMessageGF gives it; a message of any other format is
// EORV_INV_ORV_MSG. An API exception is returned as its code, its text kept
// as the last-error text.
int unprotectCmsStream(ORVctx *context, GenericFile &in, GenericFile &out, MsgInfo **list, int digestOptional);
