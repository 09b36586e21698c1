// The extension check of path building and the qualified status of a path,
// on certificates made by openssl.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "libasn/asnobjid.h"
#include "libx509/certificate.h"
#include "src/base/api/orvapi.h"
#include "src/base/orvresultcodes.h"
#include "src/validation/certmgr.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/engine/orvprofilekinds.h"
#include "src/engine/siginfo.h"
#include "src/engine/tests/certmgr_fixture.h"
#include "src/engine/tsldocument.h"

namespace {

using certmgrtest::kCaExtensions;
using certmgrtest::Pki;

using Bytes = std::vector<std::uint8_t>;

// Builds one DER element. Content below 128 bytes gets a single length octet, longer content the
// form 0x81 plus one octet: 200 bytes are written as 81 C8 after the tag. The length has one octet
// at most, so the content must not exceed 255 bytes.
Bytes tlv(std::uint8_t tag, const Bytes &content) {
    Bytes out{tag};
    if (content.size() < 0x80) {
        out.push_back(static_cast<std::uint8_t>(content.size()));
    } else {
        out.push_back(0x81);
        out.push_back(static_cast<std::uint8_t>(content.size()));
    }
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

// The result is a complete OBJECT IDENTIFIER element, tag and length included, so it can stand
// directly inside tlv() or concat().
Bytes oid(const char *text) {
    Bytes der;
    ASNobjectId(text).encode(der);
    return der;
}

// Keeps the order given, which matters because a statement's identifier must come before its
// information.
Bytes concat(const std::vector<Bytes> &parts) {
    Bytes out;
    for (const Bytes &part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// QCStatements of the statements given (each a statement's DER).
std::string qcStatements(bool critical, const std::vector<Bytes> &statements) {
    // Two hex digits per octet, high half first, as openssl's DER: form reads them: 0x30 becomes
    // "30". The outer tlv covers all statements together, so their total length is what has to fit
    // its one-octet limit.
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (std::uint8_t octet : tlv(0x30, concat(statements))) {
        hex += digits[octet >> 4];
        hex += digits[octet & 0x0F];
    }
    return std::string("1.3.6.1.5.5.7.1.3 = ") + (critical ? "critical," : "") + "DER:" + hex + "\n";
}

// A statement with an identifier alone. The optional statement information is left out, which
// suits statements that only assert something.
Bytes statement(const char *id) { return tlv(0x30, oid(id)); }

// A statement whose information is a SEQUENCE holding just a semantics identifier. The check
// therefore has to look inside the statement: the outer identifier is the same for kNatural, which
// passes as critical, and for kLegal, which does not.
Bytes pkixSyntaxV2(const char *semantics) {
    return tlv(0x30, concat({oid("1.3.6.1.5.5.7.11.2"), tlv(0x30, oid(semantics))}));
}

constexpr char kCompliance[] = "0.4.0.1862.1.1";
constexpr char kSscd[] = "0.4.0.1862.1.4";
constexpr char kNatural[] = "0.4.0.194121.1.1";
constexpr char kLegal[] = "0.4.0.194121.1.2";

// The certificate store and its Root are shared by the suite, while each test gets a context of
// its own, so options, report text and trust state do not carry over from one test to the next.
class ExtensionCheck : public testing::Test {
protected:
    static void SetUpTestSuite() {
        pki = new Pki;
        pki->make("Root", "", kCaExtensions);
    }
    static void TearDownTestSuite() { delete pki; }

    void SetUp() override {
        // The configuration accepts e-mail protection only.
        std::unique_ptr<OrvProfile> profile = createProfile(ORVPROFILE_MEMORY);
        // Emptied first, so that the entry added next is the only extended key usage the profile
        // brings. The critical emailProtection row passes because of it, and timeStamping for a
        // signer fails for want of it.
        profile->extKeyUsages.clear();
        profile->addExtKeyUsage("S/MIME", "1.3.6.1.5.5.7.3.4");
        ORVctx *created = nullptr;
        // The unique_ptr gives the profile up in this call, so the fixture does not delete it. A
        // failure ends SetUp here, and the test body is then not run.
        ASSERT_EQ(orvInitEx(&created, profile.release()), ORV_OK);
        ctx = created;
    }
    void TearDown() override { orvDeinit(ctx); }

    // Reading empties the buffer, so each call returns just what was reported since the previous
    // one. An empty buffer gives an empty string without asking for a pointer to its first
    // element.
    std::string report() {
        const std::int32_t size = ctx->reportBuffer.GetSize();
        std::string text;
        if (size > 0) text.assign(reinterpret_cast<const char *>(ctx->reportBuffer.GetPointer(0)), size);
        ctx->reportBuffer.Clear();
        return text;
    }

    static inline Pki *pki = nullptr;
    ORVctx *ctx = nullptr;
};

TEST_F(ExtensionCheck, CriticalAndNonCriticalExtensions) {
    const int signer = CertificateManager::PATH_SIGNER, tsa = CertificateManager::PATH_TIMESTAMP,
              ocsp = CertificateManager::PATH_OCSP;
    // Where error is null the row expects a report without an error entry. The extensions text
    // goes into openssl's configuration as it stands, so a row may open a further section such as
    // [dp].
    const struct Case {
        const char *name;
        std::string extensions;
        int pathType;
        bool passes;
        const char *error;  // part of the report's error entry
    } cases[] = {
        {"critical policies", "certificatePolicies = critical,1.2.3.4\n", signer, true, nullptr},
        {"critical EKU timeStamping for a TSA", "extendedKeyUsage = critical,timeStamping\n", tsa, true, nullptr},
        {"critical EKU timeStamping for a signer", "extendedKeyUsage = critical,timeStamping\n", signer, false,
         "Nieobsługiwana wartość krytycznego rozszerzenia certyfikatu ExtendedKeyUsage: 1.3.6.1.5.5.7.3.8"},
        {"critical EKU OCSPSigning for a responder", "extendedKeyUsage = critical,OCSPSigning\n", ocsp, true, nullptr},
        {"critical EKU of the configuration", "extendedKeyUsage = critical,emailProtection\n", signer, true, nullptr},
        {"critical EKU of our own arc", "extendedKeyUsage = critical,1.3.6.1.4.1.32473.2.1.1.1\n", signer, true,
         nullptr},
        {"non-critical EKU", "extendedKeyUsage = timeStamping\n", signer, true, nullptr},
        {"known statements", qcStatements(true, {statement(kCompliance), statement(kSscd),
                                                 statement("1.2.616.1.101.3.1.1.2"), pkixSyntaxV2(kNatural)}),
         signer, true, nullptr},
        {"unknown statement, not critical", qcStatements(false, {statement("1.2.3.9")}), signer, true, nullptr},
        {"unknown statement, critical", qcStatements(true, {statement(kCompliance), statement("1.2.3.9")}), signer,
         false, "Nierozpoznana wartość rozszerzenia QCStatement : 1.2.3.9"},
        {"legal semantics, not critical", qcStatements(false, {pkixSyntaxV2(kLegal)}), signer, true, nullptr},
        {"legal semantics, critical", qcStatements(true, {pkixSyntaxV2(kLegal)}), signer, false,
         "Nierozpoznana wartość rozszerzenia QCStatement : 0.4.0.194121.1.2"},
        {"critical distribution point", "crlDistributionPoints = critical,URI:http://127.0.0.1/ca.crl\n", signer,
         true, nullptr},
        {"critical distribution point for some reasons",
         "crlDistributionPoints = critical,dp\n[dp]\nfullname = URI:http://127.0.0.1/ca.crl\nreasons = keyCompromise\n",
         signer, false, "Wymaga sie aby punkt dystrybucji list CRL"},
        {"non-critical freshest CRL without URI", "freshestCRL = dp\n[dp]\nreasons = keyCompromise\n", signer, true,
         nullptr},
        {"critical AIA", "authorityInfoAccess = critical,caIssuers;URI:http://127.0.0.1/ca.der\n", signer, false,
         "Rozszerzenie 'Authority Information Access' jest krytyczne, co jest zabronione (RFC 3280)."},
        {"critical subjectAltName", "subjectAltName = critical,email:a@example.pl\n", signer, true, nullptr},
        {"unknown critical extension", "1.2.3.4.5 = critical,ASN1:NULL\n", signer, false,
         "Nieobsługiwane krytyczne rozszerzenie certyfikatu: 1.2.3.4.5"},
        {"unknown extension", "1.2.3.4.5 = ASN1:NULL\n", signer, true, nullptr},
        {"critical EKU that does not decode", "2.5.29.37 = critical,DER:0500\n", signer, false,
         "Błędny format rozszerzenia certyfikatu: 2.5.29.37"},
    };
    // Counts the rows so that each gets a name, and with it a key and files, of its own: Ee1, Ee2
    // and so on.
    int serial = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "Ee" + std::to_string(++serial);
        pki->make(name, "Root", c.extensions);
        SignedCertificate certificate = pki->decoded(name);
        // Discards what was reported before, so the text read after the check comes from this row
        // alone.
        report();
        EXPECT_EQ(ctx->certManager.checkExtensions(certificate, c.pathType), c.passes);
        const std::string text = report();
        if (c.error) {
            EXPECT_NE(text.find(c.error), std::string::npos) << text;
        } else {
            EXPECT_EQ(text.find("<E>"), std::string::npos) << text;
        }
    }
}

// A certificate that carries one extension twice (RFC 5280 4.2 forbids it)
// is refused as badly formed, whichever instance comes first.
TEST_F(ExtensionCheck, AnExtensionTwiceIsABadFormat) {
    const struct Case {
        const char *name;
        std::string extensions;
        const char *repeated;
    } cases[] = {
        {"two subjectAltName", "subjectAltName = email:a@example.pl\n", "2.5.29.17"},
        {"two basicConstraints", "basicConstraints = critical,CA:false\n", "2.5.29.19"},
        {"an unknown extension twice", "1.2.3.4.5 = ASN1:NULL\n", "1.2.3.4.5"},
    };
    int serial = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "Twice" + std::to_string(++serial);
        pki->make(name, "Root", std::string("keyUsage = critical,digitalSignature\n") + c.extensions);
        SignedCertificate certificate = pki->decoded(name);
        report();
        // With the extension present once the check has to pass. Only then does the later refusal
        // prove that the repetition, and not the extension itself, is the cause. The report in the
        // message is read, and so emptied, only if this assertion fails.
        ASSERT_TRUE(ctx->certManager.checkExtensions(certificate, CertificateManager::PATH_SIGNER)) << report();

        Extensions &extensions = certificate.tbsCertificate.extensions.inner;
        Extension *once = findExtensionByOid(extensions, ASNobjectId(c.repeated));
        ASSERT_NE(once, nullptr);
        auto *again = new Extension;
        // The copy takes the identifier and the value but not the critical flag. Placed at the
        // head, it is the instance met first, and the original follows it.
        again->extnID = once->extnID;
        again->extnValue.setValue(once->extnValue.valueData(), once->extnValue.length);
        extensions.AddHead(again);
        EXPECT_FALSE(ctx->certManager.checkExtensions(certificate, CertificateManager::PATH_SIGNER));
        EXPECT_NE(report().find(std::string("Błędny format rozszerzenia certyfikatu: ") + c.repeated),
                  std::string::npos);
    }
}

TEST_F(ExtensionCheck, QualifiedStatusFromTheServiceAndTheCertificate) {
    // Qc carries both statements, Plain none, and Seal the compliance statement plus an
    // organizationIdentifier in its subject. The rows differ in what the trusted list adds to
    // these.
    pki->make("Qc", "Root", qcStatements(false, {statement(kCompliance), statement(kSscd)}));
    pki->make("Plain", "Root", "");
    pki->make("Seal", "Root", qcStatements(false, {statement(kCompliance)}), "/CN=Seal/organizationIdentifier=VATPL-1");
    // The status is a set of bits. Qc from a qualified service gives 0x3; with qualifier 0x04 bit
    // 0x1 goes and 0x2 stays; adding 0x08 brings 0x1 back. Plain gains 0x2 from qualifier 0x01,
    // but not when 0x02 contradicts it.
    const struct Case {
        const char *certificate;
        bool tslVerified, qualifiedService;
        std::int32_t qualifiers;
        int status;
    } cases[] = {
        {"Qc", false, true, 0, 0},
        {"Qc", true, true, 0, 0x3},
        {"Qc", true, false, 0, 0x2},  // a CA/PKC service: never qualified
        {"Plain", true, true, 0, 0x1},
        {"Qc", true, true, 0x04, 0x2},  // NotQualified
        {"Qc", true, true, 0x04 | 0x08, 0x3},
        {"Plain", true, true, 0x01 | 0x02, 0x1},  // QCWithQSCD and QCNoQSCD together
        {"Plain", true, true, 0x01, 0x3},
        {"Qc", true, true, 0x02, 0x1},
        {"Seal", true, true, 0, 0x5},
        {"Plain", true, true, 0x10, 0x5},
        {"Seal", true, true, 0x20, 0x9},
        {"Seal", true, true, 0x40, 0x1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.certificate) + " " + std::to_string(c.qualifiers));
        // The path is filled by hand with the one certificate and the values a trusted-list
        // service would otherwise record, so qualifiedStatus() is tested without a list or a path
        // search.
        CertificatePath path;
        auto *item = new CertificateItem;
        item->certificate = pki->decoded(c.certificate);
        path.AddTail(item);
        path.tslVerified = c.tslVerified;
        path.qualifiedService = c.qualifiedService;
        path.tslQualifiers[0] = c.qualifiers;
        EXPECT_EQ(path.qualifiedStatus(), c.status);
    }
}

TEST_F(ExtensionCheck, TheAcceptingServiceIsRecorded) {
    // Made again without the kSscd statement, so the qualified outcome below is 0x1 and not the
    // 0x3 of the previous test. The name keeps its key, but the certificate stored under it is
    // replaced.
    pki->make("Qc", "Root", qcStatements(false, {statement(kCompliance)}));
    for (const auto &[type, qualified] : {std::pair{"http://uri.etsi.org/TrstSvc/Svctype/CA/QC", true},
                                          std::pair{"http://uri.etsi.org/TrstSvc/Svctype/TSA/TSS-QC", true},
                                          std::pair{"http://uri.etsi.org/TrstSvc/Svctype/CA/PKC", false}}) {
        SCOPED_TRACE(type);
        CertificatePath path;
        auto *item = new CertificateItem;
        item->certificate = pki->decoded("Qc");
        path.AddTail(item);
        // A value other than zero, so that the check for seven zeros below shows that
        // recordAcceptance() overwrites old qualifiers.
        path.tslQualifiers[0] = 0x7F;
        TslService service;
        service.serviceType = type;
        service.recordAcceptance(path);
        EXPECT_TRUE(path.tslVerified);
        EXPECT_EQ(path.qualifiedService, qualified);
        EXPECT_EQ(path.tslQualifiers, std::vector<std::int32_t>(7, 0)) << "a service without qualifications";
        EXPECT_EQ(path.qualifiedStatus(), qualified ? 0x1 : 0);
    }
}

}  // namespace
