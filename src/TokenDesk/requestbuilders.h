#pragma once

// The requests of the certificate-request command: PKCS#10 requests and
// card-verifiable requests (BSI TR-03110), signed through a signer that
// takes the digest, and their files.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pkcs11.h"
#include "src/TokenDesk/textconv.h"

class DistinguishedName;
class ECDomainParameters;
class PrivateKeyInfo;
class PrvKey;
class SubPubKeyInfo;

// Signs a digest with an algorithm id of the signature-algorithm table: the
// raw signature (r || s for DSA and ECDSA); a PKCS#11 result.
using RequestSigner = std::function<CK_RV(int algorithm, const std::uint8_t *digest, CK_ULONG length,
                                          std::vector<std::uint8_t> &signature)>;
// Asks the PIN of a key that wants one before each signature (UTF-8);
// false when the user cancels.
using RequestPinSource = std::function<bool(std::string &pin)>;
// A card key's signer; with `askPin`, a key with CKA_ALWAYS_AUTHENTICATE
// gets its PIN asked before each signature (wiped after it).
RequestSigner CardKeySigner(PrvKey &key, RequestPinSource askPin = {});
RequestSigner FileKeySigner(PrivateKeyInfo &key);

// The hash of `data` by an algorithm's hash; empty when it has none.
std::vector<std::uint8_t> RequestDigest(int algorithm, const std::uint8_t *data, std::size_t length);

// A signed CertificationRequest: subject, key, the keyUsage extension in
// extensionRequest when `withKeyUsage`, the algorithm's identifier (RSASSA-
// PSS with its parameters). CKR_OK with the DER, else the failing result.
CK_RV BuildPkcs10Request(DistinguishedName &subject, SubPubKeyInfo &key, bool withKeyUsage, std::uint32_t keyUsageBits,
                         int algorithm, const RequestSigner &signer, std::vector<std::uint8_t> &out);
// The PEM form with CR LF line ends.
std::string Pkcs10Pem(const std::vector<std::uint8_t> &der);

// The CV request 7F21 = body 7F4E (profile 00, CAR when not empty, the
// public key, CHR) and 5F37 the signature over the body. A key that is not
// RSA or EC over a prime field gives CKR_KEY_TYPE_INCONSISTENT.
CK_RV BuildCvRequest(SubPubKeyInfo &key, int algorithm, const CString &chr, const CString &car,
                     const RequestSigner &signer, std::vector<std::uint8_t> &out);
// The authenticated request 67 = the request, 42 previous CAR, 5F37 the
// external signature over both.
CK_RV WrapCvRequest(const std::vector<std::uint8_t> &request, const CString &previousCar, int algorithm,
                    const RequestSigner &signer, std::vector<std::uint8_t> &out);
// EC parameters (named or specified) of a curve over a prime field.
bool IsPrimeFieldCurve(ECDomainParameters &parameters);
// A TLV with a one- or two-byte tag.
void AppendCvTlv(std::vector<std::uint8_t> &out, std::uint32_t tag, const std::vector<std::uint8_t> &value);

// Writes a request file; empty on success, else "Błąd otwarcia pliku" or
// "Błąd zapisu pliku" with the file's name and the reason.
CString WriteRequestFile(const CString &path, const std::vector<std::uint8_t> &bytes);

// The save dialogs' titles, names, extensions and filters.
struct RequestFileDialog {
    const char *title;
    const char *defaultName;
    const char *extension;
    const char *filter;
};
const RequestFileDialog &Pkcs10FileDialog();
const RequestFileDialog &CvFileDialog();
