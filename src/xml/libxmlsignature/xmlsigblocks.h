#pragma once

// The pieces of signing a new ds:Signature that have a table of their own
// (the SignatureMethod and CanonicalizationMethod URIs, the width of a DSA or
// ECDSA value, the engine code of a failed key-manager signature), and the
// steps of adding a signature beside an existing one.

#include <libxml/tree.h>

#include <cstddef>

struct ORVctx;
class OVxmlCtx;
class SubPubKeyInfo;

// The SignatureMethod URI of a key type (SIGKEY_*) and engine hash number;
// null where none is written (SHA-224, RSASSA-PSS, other keys).
const char *signatureMethodUri(int keyType, int hashId);

// The CanonicalizationMethod URI of a method number (1, 2, 8, 9); null for
// another number.
const char *canonicalizationMethodUri(int method);

// The octets of each half of r||s for a DSA or ECDSA key: the length of the
// group order (q, or the curve's field for a named curve); 0 when the key
// does not tell it.
std::size_t signatureHalfWidth(SubPubKeyInfo &key, int keyType);

// The engine code of a failed createMsgSignature (the PIN cache of `engine`
// cleared for a wrong PIN); a result without a row is an assertion failure.
int xmlSigningFailureCode(ORVctx *engine, int keyManagerResult);

// The ds:Signature of a signature document's root: the first element child
// of a Signatures root, else the root itself. 0, or EORV_INV_ORV_MSG (with
// an error entry in `engine` for a Signatures root without one).
int existingSignature(ORVctx *engine, xmlNodePtr root, xmlNodePtr &signature);

// A new Signatures container document of `ctx` holding a copy of
// `signature`; its root element. OrvApiException EORV_INV_ORV_MSG when the
// container does not parse, EORV_MEM when the copy fails.
xmlNodePtr signatureContainer(OVxmlCtx *ctx, xmlNodePtr signature);
