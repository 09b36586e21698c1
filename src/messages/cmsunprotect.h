#pragma once

// Unprotecting a CMS message: S/MIME or plain CMS enveloped or signed data
// decoded by a message context, and the verdict of every signer.

class GenericFile;
class MsgInfo;
struct ORVctx;

// The checks before a message on `in` is unprotected into `out`: `*list`
// emptied, the context valid, a list to fill, both streams rewound. 0 or the
// refusal.
int checkUnprotectStreams(ORVctx *context, GenericFile &in, GenericFile &out, MsgInfo **list);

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
