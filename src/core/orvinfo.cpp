#include "src/core/orvinfo.h"

#include <string>
#include <vector>

#include "libasn/asnocstr.h"
#include "libutils/src/base64.h"
#include "libutils/src/hexcodec.h"
#include "libutils/src/memfile.h"
#include "libutils/src/vidid.h"
#include "src/base/orvresultcodes.h"
#include "src/core/algutils.h"
#include "src/core/an_sem.h"
#include "src/core/decimalserial.h"

namespace {

constexpr const char kVididUnit[] = "src/src/orvinfo";
constexpr std::int32_t kBase64Run = 64;

bool put(GenericFile &out, const std::string &text) {
    return out.Write(static_cast<std::int32_t>(text.size()), text.data()) == 0;
}

// Base64 of `data` with CR LF and a space before every run of 64 characters,
// the first included.
bool putBase64Wrapped(GenericFile &out, const std::vector<std::uint8_t> &data) {
    const std::int32_t length = static_cast<std::int32_t>(data.size());
    std::string text(static_cast<std::size_t>(base64Encode(data.data(), length, nullptr)), '\0');
    base64Encode(data.data(), length, text.data());
    for (std::size_t at = 0; at < text.size(); at += kBase64Run)
        if (!put(out, "\r\n " + text.substr(at, kBase64Run))) return false;
    return true;
}

bool putBase64Wrapped(GenericFile &out, ASNobject &object) {
    std::vector<std::uint8_t> der;
    return object.encode(der) > 0 && putBase64Wrapped(out, der);
}

const char *cipherName(const ASNobjectId &algorithm) {
    if (algorithm == "2.16.840.1.101.3.4.1.2") return "RIJNDAEL-128-CBC";
    if (algorithm == "2.16.840.1.101.3.4.1.22") return "RIJNDAEL-192-CBC";
    if (algorithm == "2.16.840.1.101.3.4.1.42") return "RIJNDAEL-256-CBC";
    if (algorithm == "1.2.840.113549.3.7") return "DES3-EDE-CBC";
    if (algorithm == "1.2.840.113549.3.40") return "DES3-EEE-CBC";
    if (algorithm == "1.2.840.113549.3.41") return "DES3-XEEEX-CBC";
    return nullptr;
}

const char *rsaMicName(int digest) {
    switch (digest) {
    case 8: return "RSA-MD5";
    case 1: return "RSA-SHA1";
    case 2: return "RSA-SHA224";
    case 3: return "RSA-SHA256";
    case 4: return "RSA-SHA384";
    case 5: return "RSA-SHA512";
    case 10: return "RSA-SHA3_224";
    case 11: return "RSA-SHA3_256";
    case 12: return "RSA-SHA3_384";
    case 13: return "RSA-SHA3_512";
    default: return nullptr;
    }
}

// The certificate of `certificates` that names the signer, or null.
SignedCertificate *signerCertificate(OrvInfo &info, IssuerAndSerialNumber &id) {
    for (ListPosition pos = info.certificates.GetHeadPosition(); pos;) {
        SignedCertificate *certificate = info.certificates.GetNext(pos);
        if (certificate->tbsCertificate.serialNumber.compare(id.serialNumber) == 0 &&
            certificate->tbsCertificate.issuer == id.issuer)
            return certificate;
    }
    return nullptr;
}

bool putProcType(OrvInfo &info, GenericFile &out, std::int32_t contentLength) {
    std::string line = "Proc-Type: 4,";
    if (info.procType == 'M') {
        line += "MIC-ONLY";
    } else {
        line += "ENCRYPTED";
        if (info.procType == 'S') {
            int blockSize = 0;
            VIDID_UNIT_ASSERT(bcOidToParameters(info.contentEncryption.algorithm, &blockSize, nullptr, nullptr,
                                                nullptr, nullptr) &&
                              blockSize > 0);
            // Padding always adds to the content: a whole block when it fills the last one.
            line += "," + std::to_string(std::int64_t{contentLength} + blockSize - contentLength % blockSize);
        }
    }
    return put(out, line + "\r\n");
}

bool putDekInfo(OrvInfo &info, GenericFile &out) {
    const char *name = cipherName(info.contentEncryption.algorithm);
    VIDID_UNIT_ASSERT(name != nullptr);
    ASNoctstr iv;
    VIDID_UNIT_ASSERT(info.contentEncryption.parametersPresent && iv.readFromAny(info.contentEncryption.parameters) > 0);
    std::string ivText;
    binaryToHexString(iv.valueData(), iv.length, nullptr, ivText);
    return put(out, std::string("DEK-Info: ") + name + ",\r\n" + ivText + "\r\n");
}

// Originator-ID-Asymmetric or Recipient-ID-Asymmetric: `field`, the issuer
// and the decimal serial on a continuation line.
int putIdAsymmetric(GenericFile &out, const char *field, IssuerAndSerialNumber &id) {
    if (!put(out, field) || !putBase64Wrapped(out, id.issuer)) return EORV_WR_OUTFILE;
    return put(out, "\r\n ," + serialToDecimal(id.serialNumber) + "\r\n") ? ORV_OK : EORV_WR_OUTFILE;
}

int putOriginator(OrvInfo &info, GenericFile &out, SignerInfo &signer) {
    if (SignedCertificate *certificate = signerCertificate(info, signer.issuerAndSerialNumber)) {
        if (!put(out, "Originator-Certificate:") || !putBase64Wrapped(out, *certificate) || !put(out, "\r\n"))
            return EORV_WR_OUTFILE;
    } else if (const int r = putIdAsymmetric(out, "Originator-ID-Asymmetric:", signer.issuerAndSerialNumber)) {
        return r;
    }
    std::string mic = "MIC-Info: ";
    if (signatureAlgorithmKind(signer.signatureAlgorithm, nullptr) == SIG_KIND_RSA) {
        int digest = 0;
        oidToDigestAndLen(signer.digestAlgorithm.algorithm, nullptr, &digest, nullptr);
        const char *name = rsaMicName(digest);
        VIDID_UNIT_ASSERT(name != nullptr);
        mic += std::string(name) + ",RSA,";
    } else {
        mic += "DSA-SHA1,DSA,";
    }
    const std::uint8_t *value = signer.signature.valueData();
    const std::vector<std::uint8_t> signature(value, value + (value ? signer.signature.length : 0));
    if (!put(out, mic) || !putBase64Wrapped(out, signature) || !put(out, "\r\n")) return EORV_WR_OUTFILE;
    return ORV_OK;
}

int putRecipient(GenericFile &out, RecipientInfo &recipient) {
    VIDID_UNIT_ASSERT(recipient.chosenIndex() == 0);
    KeyTransRecipientInfo &ktri = recipient.ktri;
    if (const int r = putIdAsymmetric(out, "Recipient-ID-Asymmetric:", ktri.rid)) return r;
    const std::uint8_t *value = ktri.encryptedKey.valueData();
    const std::vector<std::uint8_t> key(value, value + (value ? ktri.encryptedKey.length : 0));
    if (!put(out, "Key-Info: RSA,") || !putBase64Wrapped(out, key) || !put(out, "\r\n")) return EORV_WR_OUTFILE;
    return ORV_OK;
}

}  // namespace

int formatPrivacyEnhancedHeader(OrvInfo &info, GenericFile *out, std::int32_t contentLength) {
    VIDID_UNIT_ASSERT(out != nullptr);
    const bool encrypted = info.procType == 'E' || info.procType == 'S';
    if (!put(*out, "-----BEGIN PRIVACY-ENHANCED MESSAGE-----\r\n") || !putProcType(info, *out, contentLength) ||
        !put(*out, "Content-Domain: RFC822\r\n") || (encrypted && !putDekInfo(info, *out)))
        return EORV_WR_OUTFILE;
    for (ListPosition pos = info.signerInfos.GetHeadPosition(); pos;)
        if (const int r = putOriginator(info, *out, *info.signerInfos.GetNext(pos))) return r;
    if (encrypted)
        for (ListPosition pos = info.recipientInfos.GetHeadPosition(); pos;)
            if (const int r = putRecipient(*out, *info.recipientInfos.GetNext(pos))) return r;
    return put(*out, "\r\n") ? ORV_OK : EORV_WR_OUTFILE;
}

int writePrivacyEnhancedEnd(GenericFile *out) {
    VIDID_UNIT_ASSERT(out != nullptr);
    return put(*out, "\r\n-----END PRIVACY-ENHANCED MESSAGE-----\r\n") ? ORV_OK : EORV_WR_OUTFILE;
}
