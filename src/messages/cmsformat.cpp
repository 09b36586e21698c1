#include "src/messages/cmsformat.h"

#include "src/engine/siginfo.h"
#include "src/messages/cmsprobe.h"
#include "src/messages/smimemessagereader.h"

namespace {

// The bytes of the head offered to the identifier of the content type.
constexpr std::int32_t kOidWindow = 100;

// The content type of a DER ContentInfo header in `head`, when its first
// element is an object identifier: the final answer of detection (0 with
// `kind`, or EORV_INV_ORV_MSG); kFormatNotFound otherwise.
int derContentType(const std::uint8_t *head, std::int32_t got, int &kind) {
    if (got < kCmsHeadLength || head[0] != 0x30) return kFormatNotFound;
    const std::int32_t lengthOctets = (head[1] & 0x80) ? head[1] & 0x7F : 0;
    const std::int32_t offered = kOidWindow - lengthOctets;
    if (offered <= 0) return kFormatNotFound;
    switch (decodeContentType(head + 2 + lengthOctets, static_cast<std::size_t>(offered))) {
    case CmsContentType::none: return kFormatNotFound;
    case CmsContentType::envelopedData: kind = SIG_PKCS7_ENVELOPED_DATA; return ORV_OK;
    case CmsContentType::signedData: kind = SIG_PKCS7_SIGNED_DATA; return ORV_OK;
    case CmsContentType::other: return EORV_INV_ORV_MSG;
    }
    return kFormatNotFound;
}

}  // namespace

int detectCmsInPass(GenericFile &in, bool decoded, int &kind, std::uint8_t (&head)[kCmsHeadLength],
                    std::int32_t &got) {
    const std::int32_t start = in.Tell();
    got = 0;
    int smimeKind = 0;
    if (probeSmime(&in, smimeKind)) {
        kind = SIG_SMIME;
        return ORV_OK;
    }
    if (in.Seek(start) != 0) return EORV_RD_INFILE;
    if (in.Read(kCmsHeadLength, head, &got) != 0) return decoded ? EORV_INV_ORV_MSG : EORV_RD_INFILE;
    return derContentType(head, got, kind);
}

int detectCmsFormat(GenericFile &in, int &kind, bool &base64) {
    return detectInPasses(in, kind, base64, [](GenericFile &stream, bool decoded, int &found) {
        std::uint8_t head[kCmsHeadLength] = {};
        std::int32_t got = 0;
        return detectCmsInPass(stream, decoded, found, head, got);
    });
}
