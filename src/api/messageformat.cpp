#include "src/api/messageformat.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "libutils/src/b64file.h"
#include "src/base/orvresultcodes.h"
#include "src/core/an_sem.h"
#include "src/mime/cmsprobe.h"
#include "src/mime/smimemessagereader.h"
#include "src/pdf/pdfsigner.h"
#include "src/src/siginfo.h"
#include "src/xml/libxmlsignature/orvxml.h"

namespace {

// The bytes the DER step reads, and those it offers to the identifier.
constexpr std::int32_t kHeadLength = 102;
constexpr std::int32_t kOidWindow = 100;

// A BEGIN line, a valid Proc-Type field and "Content-Domain: RFC822".
bool isPrivacyEnhancedMessage(GenericFile &in) {
    PrivacyEnhancedReader reader;
    return reader.begin(&in) == PEM_OK && reader.isPrivacyEnhanced();
}
int probeXml(GenericFile &in, bool &isXml) { return ovXmlIsXmlFile(&in, &isXml); }

// Result of one pass that recognised nothing.
constexpr int kNotFound = -1;

// The content type of a DER ContentInfo header in `head`, when its first
// element is an object identifier: the final answer of detection (0 with
// `kind`, or EORV_INV_ORV_MSG); kNotFound otherwise.
int derContentType(const std::uint8_t *head, std::int32_t got, int &kind) {
    if (got < kHeadLength || head[0] != 0x30) return kNotFound;
    const std::int32_t lengthOctets = (head[1] & 0x80) ? head[1] & 0x7F : 0;
    const std::int32_t offered = kOidWindow - lengthOctets;
    if (offered <= 0) return kNotFound;
    switch (decodeContentType(head + 2 + lengthOctets, static_cast<std::size_t>(offered))) {
    case CmsContentType::none: return kNotFound;
    case CmsContentType::envelopedData: kind = SIG_PKCS7_ENVELOPED_DATA; return ORV_OK;
    case CmsContentType::signedData: kind = SIG_PKCS7_SIGNED_DATA; return ORV_OK;
    case CmsContentType::other: return EORV_INV_ORV_MSG;
    }
    return kNotFound;
}

// One pass of detection over `in` from its current position: 0 with `kind`,
// kNotFound, or an error. `decoded` is set in the Base64 pass.
int detectInPass(GenericFile &in, bool decoded, int &kind) {
    const std::int32_t start = in.Tell();
    int smimeKind = 0;
    if (probeSmime(&in, smimeKind)) {
        kind = SIG_SMIME;
        return ORV_OK;
    }
    if (in.Seek(start) != 0) return EORV_RD_INFILE;
    std::uint8_t head[kHeadLength] = {};
    std::int32_t got = 0;
    if (in.Read(kHeadLength, head, &got) != 0) return decoded ? EORV_INV_ORV_MSG : EORV_RD_INFILE;
    if (const int der = derContentType(head, got, kind); der != kNotFound) return der;

    if (in.Seek(start) != 0) return EORV_RD_INFILE;
    if (isPrivacyEnhancedMessage(in)) {
        kind = SIG_ORV;
        return ORV_OK;
    }
    if (in.Seek(start) != 0) return EORV_RD_INFILE;
    bool isPdf = false;
    // A Base64 pass that cannot be read further holds no PDF either.
    if (const int probed = probePdf(in, isPdf)) return decoded ? EORV_INV_ORV_MSG : probed;
    if (isPdf) {
        kind = SIG_PDF;
        return ORV_OK;
    }
    if (in.Seek(start) != 0) return EORV_RD_INFILE;
    bool isXml = false;
    if (const int probed = probeXml(in, isXml)) return probed;
    if (isXml) {
        kind = SIG_XML;
        return ORV_OK;
    }
    if (got > 2 && head[0] == 'P' && head[1] == 'K') {
        kind = SIG_ZIP;
        return ORV_OK;
    }
    return kNotFound;
}

}  // namespace

int detectMessageFormat(GenericFile &in, int &kind, bool &base64) {
    const std::int32_t entry = in.Tell();
    base64 = false;
    int result = detectInPass(in, false, kind);
    if (result == kNotFound) {
        if (in.Seek(entry) != 0) return EORV_RD_INFILE;
        Base64File decoder(&in, 64);
        base64 = true;
        result = detectInPass(decoder, true, kind);
    }
    if (in.Seek(entry) != 0 && result == ORV_OK) result = EORV_RD_INFILE;
    if (result == kNotFound) result = EORV_INV_ORV_MSG;
    if (result != ORV_OK) base64 = false;
    return result;
}
