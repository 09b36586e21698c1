#pragma once

// What the three families of the processing stage share: the mapping of
// key-manager, DER and base64 results to engine codes, the stage's
// assertions, the CMS structures behind a streaming object and the digest
// lists.

#include <cstdint>
#include <vector>

class ASNobject;
class EncodeBase64;
class EncryptedContentInfo;
class GenericFile;
class KeyManager;
class SignedData;
class SMIMEctx;

namespace protmsgpipe {

// The source path the stage's assertions name.
inline constexpr char kSource[] = "src/mime/protmsgpipe";

[[noreturn]] void assertionFailed(const char *expression, int line);

// A key-manager code: 0 continues, the known failures become engine codes,
// any other is an assertion failure at `line`.
int keyManagerResult(int result, int line);
// The init's answer where only a device failure is expected: 20 gives 39,
// any other failure is an assertion failure.
int keyManagerInitResult(int result, int line);
// A streaming DER write of a piece: success (a positive length, or -3 for a
// piece that is not the last) continues, -1 and -2 give 100, anything else
// is an assertion failure.
int derWriteResult(int result, bool last, int line);
// The base64 stage: 0 and 4 succeed, 103 gives 62, anything else 100.
int base64Result(int result);

// Streams `source` as the next piece of `object`: into `out`, or with
// `base64` into a scratch buffer that then passes through `base64` (final
// with `last`) into `out`.
int writePiece(ASNobject &object, GenericFile &source, bool last, EncodeBase64 *base64, GenericFile &out,
               int line);

KeyManager &keyManagerOf(SMIMEctx &owner);
// The SignedData or EnvelopedData's EncryptedContentInfo a streaming object
// is (a ContentInfo around it or the structure itself); null otherwise.
SignedData *signedDataOf(ASNobject *object);
EncryptedContentInfo *encryptedContentOf(ASNobject *object);

// The hashes of the SignedData's digest algorithms that the engine knows
// (sha1WithRSAEncryption counts as SHA-1), in order, appended to `list`;
// false when none was known.
bool appendDigestHashes(SignedData &signedData, std::vector<std::int32_t> &list);
// MD5, SHA-1, SHA-224, SHA-256, SHA-384, SHA-512, RIPEMD-160.
const std::vector<std::int32_t> &defaultVerificationDigests();

}  // namespace protmsgpipe
