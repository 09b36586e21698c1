#include "src/api/messageformat.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "src/base/orvresultcodes.h"
#include "src/core/an_sem.h"
#include "src/engine/siginfo.h"
#include "src/messages/cmsformat.h"
#include "src/messages/smimemessagereader.h"
#include "src/pdf/pdfsigner.h"
#include "src/xml/libxmlsignature/orvxml.h"

namespace {

// A BEGIN line, a valid Proc-Type field and "Content-Domain: RFC822".
bool isPrivacyEnhancedMessage(GenericFile &in) {
    PrivacyEnhancedReader reader;
    return reader.begin(&in) == PEM_OK && reader.isPrivacyEnhanced();
}
int probeXml(GenericFile &in, bool &isXml) { return ovXmlIsXmlFile(&in, &isXml); }

// One pass of detection over `in` from its current position, CMS first: 0
// with `kind`, kFormatNotFound, or an error. `decoded` is set in the Base64
// pass.
int detectInPass(GenericFile &in, bool decoded, int &kind) {
    const std::int32_t start = in.Tell();
    std::uint8_t head[kCmsHeadLength] = {};
    std::int32_t got = 0;
    if (const int cms = detectCmsInPass(in, decoded, kind, head, got); cms != kFormatNotFound) return cms;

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
    return kFormatNotFound;
}

}  // namespace

int detectMessageFormat(GenericFile &in, int &kind, bool &base64) {
    return detectInPasses(in, kind, base64, detectInPass);
}
