/*
 * Two in-memory fakes let a test fill public fields and pass the object to code that works on the
 * SignatureProperties interface. The getters read those fields directly, so a change made between
 * calls shows at once. Analysis and the three form-raising calls write the inherited form, while
 * added timestamps land in the same lists that the getters return by reference. The digest calls
 * hash nothing and return the requested algorithm number as a single byte.
 */
#pragma once

// Signature properties of a made-up signature for the tests of the code that
// reads them: everything a test sets is handed out as it was set.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "src/base/orvresultcodes.h"
#include "src/engine/siginfo.h"
#include "src/engine/signatureproperties.h"

class StubSignedAttributes : public SignedAttributes {
public:
    int getCount() override { return static_cast<int>(attributes.size()); }
    // The description is the attribute's text, "/" and the language.
    int getAttribute(int index, int &type, char *&text, int &size, int language) override {
        // Rejects the index before the cast to an unsigned type: with two attributes, -1 and 2
        // both return here and leave type, text and size untouched.
        if (index < 0 || index >= getCount()) return EORV_API_INV_PAR;
        const auto &[code, description] = attributes[static_cast<std::size_t>(index)];
        // An attribute text of "abc" asked for in language 1 is passed on as "abc/1", so a test
        // can tell which language reached this call.
        return describe(code, description + "/" + std::to_string(language), type, text, size);
    }
    std::vector<std::uint8_t> getSigningCertificateDigest() override { return certificateDigest; }
    int getSigningCertificateDigestAlgorithm() override { return certificateDigestAlgorithm; }
    const ASNgenTime &getSigningTime() override { return signingTime; }
    bool hasSigningTime() override { return signingTimePresent; }

    std::vector<std::pair<int, std::string>> attributes;
    std::vector<std::uint8_t> certificateDigest;
    int certificateDigestAlgorithm = 0;
    ASNgenTime signingTime;
    // Independent of signingTime: getSigningTime returns that field even while this is false.
    bool signingTimePresent = false;
};

class StubSignatureProperties : public SignatureProperties {
public:
    // The throw comes first, so a failing analysis leaves form as it was. An error in
    // analyzeResult, by contrast, is returned after form has already been set.
    int analyze(int) override {
        if (analyzeThrows) throw std::runtime_error("analysis failed");
        form = analyzedForm;
        return analyzeResult;
    }
    bool isXml() override { return xml; }
    bool checkMessageDigest() override { return true; }
    SignedAttributes *getSignedAttributes() override { return &attributes; }
    int getSignatureValue(std::uint8_t *buffer, int *size) override {
        // The size is dereferenced below, so null must return first; the error code then tells the
        // xml setting apart.
        if (!size) return xml ? EORV_TOO_MANY_KEYS : EORV_INTERNAL_ERROR;
        return copySignatureValue(value.data(), value.size(), buffer, *size);
    }
    int getCounterSigCount() override { return static_cast<int>(counterSignatures.size()); }
    SigInfo *getCounterSigInfo(unsigned index) override {
        // The object stays owned by counterSignatures, so callers must not delete it. An index
        // equal to the count already gives null.
        return index < counterSignatures.size() ? counterSignatures[index].get() : nullptr;
    }
    // Replaces whatever out held: digest 3 yields the one byte 3.
    void computeSignedDataDigest(int digest, std::vector<std::uint8_t> &out) override { out.assign(1, digest); }
    void computeSignatureTimeStampInput(TimeStampToken *, int digest, std::vector<std::uint8_t> &out) override {
        out.assign(1, digest);
    }
    void computeArchiveTimeStampInputs(TimeStampToken *, int digest,
                                       std::vector<std::vector<std::uint8_t>> &out) override {
        // Appends instead of replacing, so calls with 3 and then 5 on the same vector leave two
        // one-byte inputs.
        out.emplace_back(1, digest);
    }
    IssuerAndSerialNumber *getSignerIdentifier() override { return nullptr; }
    void replaceTimeStampToken(TimeStampToken *, int) override {}
    CertificateSet *getCertificates() override { return certificates; }
    SignatureCrtValues *getCertificateValues() override { return &values.certificates; }
    RevocationValueList *getRevocationValues() override { return &values.revocationValues; }
    SignatureCrtValues *getTimeStampCertificateValues() override { return nullptr; }
    RevocationValueList *getTimeStampRevocationValues() override { return nullptr; }
    SignatureCrtRefs *getCertificateRefs() override { return nullptr; }
    SignatureCrlOrOcspRefs *getRevocationRefs() override { return nullptr; }
    std::vector<std::shared_ptr<TimeStampToken>> &getSignatureTimeStamps() override { return signatureTimeStamps; }
    TimeStampTokenList &getArchiveTimeStamps() override { return archiveTimeStamps; }
    void addSignatureTimeStamp(std::shared_ptr<TimeStampToken> token) override {
        signatureTimeStamps.push_back(std::move(token));
    }
    void addArchiveTimeStamp(std::shared_ptr<TimeStampToken> token) override {
        archiveTimeStamps.push_back(std::move(token));
    }
    // Only form changes here and in the next two methods; no timestamp, reference or value is
    // stored.
    void addArchiveForm(ORVctx *) override { form = SIGF_A; }
    void addValidationRefs(ItemsToArchive &) override { form = SIGF_C; }
    void addValidationValues(ItemsToArchive &) override { form = SIGF_X_LONG; }

    using SignatureProperties::addDigestAlgorithm;

    int analyzedForm = SIGF_BES;
    int analyzeResult = ORV_OK;
    // Takes precedence over analyzeResult and analyzedForm.
    bool analyzeThrows = false;
    // Not owned.
    CertificateSet *certificates = nullptr;
    bool xml = false;
    StubSignedAttributes attributes;
    std::vector<std::uint8_t> value;
    std::vector<std::unique_ptr<SigInfo>> counterSignatures;
    VerificationValues values;
    std::vector<std::shared_ptr<TimeStampToken>> signatureTimeStamps;
    TimeStampTokenList archiveTimeStamps;
};
