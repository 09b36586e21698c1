// The trusted lists' signature verifier of the XML library, installed in
// the engine by the programs' start-up.

#include "src/xml/libxmlsignature/tslxmlverifier.h"

#include <climits>
#include <memory>
#include <string>

#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/siginfo.h"
#include "src/engine/tslsignature.h"
#include "src/validation/verdictstatus.h"
#include "src/xml/libxmlsignature/orvxml.h"
#include "src/xml/libxmlsignature/xmlcalls.h"
#include "src/xml/libxmlsignature/xmlctx.h"

namespace {

[[noreturn]] void failedCall(int code, const char *call) { throw OrvApiException(code, call); }

// Codes up to and including WORV_GENERIC_WARNING count as success; only higher ones throw, with
// the call's name as the exception's text.
void check(int code, const char *call) {
    if (code > WORV_GENERIC_WARNING) failedCall(code, call);
}

// The list's one signature verified as the XML API verifies documents.
class XmlListVerifier : public TslSignatureVerifier {
public:
    std::unique_ptr<SignedCertificate> verify(ORVctx *context, const std::vector<std::uint8_t> &bytes) override {
        // The loader takes its length as an int, so larger input is refused before the cast could
        // change the value.
        if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX))
            failedCall(EORV_API_INV_PAR, "ovXmlLoadDocMem()");
        OwnedXmlContext xml;
        check(createXmlContext(xml), "ovXmlCreateCtx()");
        OVxmlDoc *doc = nullptr;
        check(ovXmlLoadDocMem(xml.get(), bytes.data(), static_cast<int>(bytes.size()), nullptr, XDOC_XML, &doc),
              "ovXmlLoadDocMem()");
        MsgInfoXml *made = nullptr;
        const int verified = ovXmlVerifyInt(context, xml.get(), doc, nullptr, &made, 0);
        // Ownership is taken before the code is checked, so a result made by a failing
        // verification is freed when check throws.
        std::unique_ptr<MsgInfo> list(made);
        check(verified, "ovXmlVerify()");
        if (!list) failedCall(EORV_API_INV_PAR, "orvMsgType()");
        // Zero signatures are refused here as well as two or more; the signer returned is that of
        // the single entry.
        if (list->GetCount() != 1) failedCall(EORV_INV_TSL_FORMAT, "Znaleniono więcej niż 1 podpis");
        SigInfo *signature = list->GetHead();
        if (!signature) failedCall(EORV_API_INV_PAR, "orvSignatureStatus()");
        if (signature->status != SGN_OK)
            failedCall(EORV_MSGSIGN, ("Kod przyczyny: " + std::to_string(signature->reason)).c_str());
        SignedCertificate *signer = nullptr;
        // Stricter than check: a nonzero code of any kind fails, warnings included.
        if (signature->getSignerCertificate(signer)) failedCall(EORV_NO_SENDR_CRT, "orvGetSenderCertificate()");
        // The caller gets a copy of its own, since the message info and the XML context are both
        // destroyed on return.
        return std::make_unique<SignedCertificate>(*signer);
    }
};

}  // namespace

void installXmlListVerifier() {
    // A static object, because the engine is given its address and uses it after this function
    // returns. Repeated calls install the same object.
    static XmlListVerifier verifier;
    installTslSignatureVerifier(&verifier);
}
