// The unsigned attributes of a CMS signature: CAdES-T from `openssl ts
// -reply`, complete references and values written as DER by hand, CRLs
// from `openssl ca -gencrl`, archive timestamps and countersignatures (an
// `openssl cms -sign` signature over the parent's signature value).

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "libasn/asnobjid.h"
#include "libutils/src/vidid.h"
#include "src/api/tests/cmsfixtures.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/msgprocessctx.h"
#include "src/engine/orvctx.h"
#include "src/engine/siginfo.h"
#include "src/messages/signaturepropertiespkcs7.h"
#include "src/messages/smimectx.h"
#include "testsupport/crl_oracle.h"

using namespace orvalis::test;

namespace {

// Digest codes as the engine reports them. Code 1 comes back for a CRL hash given as a bare OCTET
// STRING, code 3 for the algorithm identifier that `sha256AlgorithmId` builds.
constexpr int kSha1 = 1;
constexpr int kSha256 = 3;

const std::string kTimeStamp = "1.2.840.113549.1.9.16.2.14";
const std::string kCertRefs = "1.2.840.113549.1.9.16.2.21";
const std::string kRevRefs = "1.2.840.113549.1.9.16.2.22";
const std::string kCertValues = "1.2.840.113549.1.9.16.2.23";
const std::string kRevValues = "1.2.840.113549.1.9.16.2.24";
const std::string kEscTimeStamp = "1.2.840.113549.1.9.16.2.25";
const std::string kArchiveTimeStampV2 = "1.2.840.113549.1.9.16.2.48";
const std::string kCounterSignature = "1.2.840.113549.1.9.6";

using Attributes = std::vector<std::pair<std::string, std::vector<Bytes>>>;

// A -cades signature of the RSA signer with the unsigned attributes appended.
struct Signed {
    // Signs anew on construction, with the content embedded by -nodetach. Without an argument the
    // signature has just what openssl wrote, and a test can still call `add` later.
    explicit Signed(const Attributes &added = {})
        : message(CmsSigners::get().sign(CmsSigners::get().signer("rsa"), kContent, {"-nodetach", "-cades"})) {
        add(added);
    }
    // Unsigned attributes lie outside what the signature covers, so they can be appended after
    // signing without changing its value. Each pair becomes an attribute of its own: one type in
    // two pairs gives two attributes, two encodings in one pair give one attribute with two
    // values. The analysis cases use both shapes.
    void add(const Attributes &added) {
        SignerInfo &si = message.signer(0);
        for (const auto &[type, values] : added) appendAttribute(si.unsignedAttrs, type, values);
        // The presence flag is kept apart from the list, so it has to be raised by hand. With
        // nothing added it keeps the value it had after signing.
        if (!added.empty()) si.unsignedAttrsPresent = true;
    }
    // The content octets alone, without the OCTET STRING tag and length, because a signature
    // timestamp and a countersignature are both computed over those bytes.
    Bytes signatureValue() {
        ASNoctstr &value = message.signer(0).signature;
        return Bytes(value.valueData(), value.valueData() + value.length);
    }
    // The complete DER of the Name, so it can be put as it is inside a GeneralName or a CRL
    // identifier.
    Bytes issuerName() {
        Bytes out;
        message.signer(0).issuerAndSerialNumber.issuer.encode(out);
        return out;
    }

    // The tests hand pointers into this message to SignaturePropertiesPkcs7, so the Signed object
    // has to be declared first and outlive the properties.
    CmsMessage message;
};

Bytes sha256AlgorithmId() { return der::seq({der::oid("2.16.840.1.101.3.4.2.1")}); }

// CompleteCertificateRefs of one OtherCertID: a SHA-256 OtherHashAlgAndValue
// and an issuerSerial with the `names` as GeneralNames and serial 4097.
Bytes certRefs(const Bytes &hash, const std::vector<Bytes> &names, const Bytes &algorithm = sha256AlgorithmId()) {
    // Serial 4097 is 0x10 * 256 + 0x01; the top bit of the first byte is clear, so the INTEGER is
    // positive. Number and kind of `names` are left to the caller, which lets a case build an
    // issuer that is not exactly one directory name.
    const Bytes issuerSerial = der::seq({der::seq(names), der::tlv(0x02, {0x10, 0x01})});
    // From the inside out: algorithm and hash, then the OtherCertID that joins them with the
    // issuerSerial, then the list with this single reference.
    return der::seq({der::seq({der::seq({algorithm, der::octets(hash)}), issuerSerial})});
}

// CompleteRevocationRefs of one CrlOcspRef: a CRL by SHA-1 hash with its
// identifier, and an OCSP response by responder key hash.
Bytes revRefs(const Bytes &issuerName) {
    // Issuer and issue time as UTCTime, 2 January 2025 at 12:00:00 UTC; the two-digit year 25 has
    // to be read as 2025. The optional CRL number is left out, which `numberPresent` is checked
    // for later.
    const Bytes crlIdentifier = der::seq({issuerName, der::tlv(0x17, {'2', '5', '0', '1', '0', '2', '1', '2', '0',
                                                                       '0', '0', '0', 'Z'})});
    // A hash written as a bare OCTET STRING, with no algorithm beside it, means SHA-1 by
    // definition, hence 20 bytes.
    const Bytes crlValidated = der::seq({der::octets(Bytes(20, 0xC1)), crlIdentifier});
    // GeneralizedTime with a four-digit year: 3 January 2025, one day after the CRL's time, so the
    // two dates cannot be mistaken for each other.
    const Bytes producedAt = der::tlv(0x18, {'2', '0', '2', '5', '0', '1', '0', '3', '1', '2', '0', '0', '0', '0', 'Z'});
    // Tag [2] selects the responder's key hash rather than its name. The outer sequence could also
    // carry a hash of the response; it is omitted, so the converted reference has no digest.
    const Bytes ocspResponses = der::seq({der::seq({der::tlv(0xA2, der::octets(Bytes(20, 0x0C))), producedAt})});
    // Tag [0] holds the CRL list and [1] the OCSP list. This one entry carries both, and the
    // conversion makes two items of it, the CRL first.
    const Bytes crlOcspRef = der::seq({der::tlv(0xA0, der::seq({der::seq({crlValidated})})),
                                       der::tlv(0xA1, der::seq({der::seq({ocspResponses})}))});
    return der::seq({crlOcspRef});
}

// A list that decodes but has no elements. The cases need it to tell an empty attribute from one
// that cannot be read.
Bytes emptySequence() { return der::seq({}); }

struct Fixture {
    // A function-local static: the CRL is issued on first use and shared, so the tests compare
    // against the same bytes.
    static Fixture &get() {
        static Fixture fixture;
        return fixture;
    }
    Fixture() : crls(CmsSigners::get().dir.file("crls"), CmsSigners::get().ca) {
        crl = crls.issue();
    }
    OpensslCrlIssuer crls;
    Bytes crl;
};

// Return code, form and report are expected separately because they vary independently: an
// attribute may be reported while the analysis still returns ORV_OK.
struct AnalysisCase {
    const char *name;
    Attributes added;
    int result;
    int form;
    std::vector<const char *> entries;  // texts the report holds; none: an empty report
};

// Looks for each entry by itself behind the common Polish prefix, so neither order nor further
// entries are checked. An empty list is stricter: the report must then be empty.
void expectReport(ORVctx &ctx, const std::vector<const char *> &entries) {
    const std::string report = reportText(ctx);
    if (entries.empty()) {
        EXPECT_EQ(report, "");
    }
    for (const char *entry : entries)
        EXPECT_NE(report.find(std::string("Błąd podczas analizy podpisu: ") + entry), std::string::npos) << report;
}

// Two kinds of trouble are told apart. An attribute that does not decode is reported and the
// analysis still returns ORV_OK; one with the wrong number of values, or with decoded content that
// breaks a rule, gives EORV_INV_ORV_MSG. In both the form stays at SIGF_BES.
TEST(CmsUnsignedAttributes, FormsAndErrors) {
    Signed plain;
    const Bytes name = plain.issuerName();
    // The hash of no certificate in particular. The analysis converts references without looking
    // for what they refer to, so any 32 bytes will do.
    const Bytes hash(32, 0xAB);
    // Tag [4] is the directoryName choice of GeneralName. It wraps the whole Name, sequence tag
    // included.
    const Bytes directoryName = der::tlv(0xA4, name);
    // Tag [0] is the CRL list of RevocationValues, here with one CRL.
    const Bytes crlValues = der::seq({der::tlv(0xA0, der::seq({Fixture::get().crl}))});
    const Bytes certs = der::seq({CmsSigners::get().signer("rsa").cert.der, CmsSigners::get().ca.der});
    // Encodes as 04 01 00: well-formed DER, but of a type that none of these attributes accepts.
    // Given twice it yields the error for the number of values, which shows that the count is
    // checked before decoding.
    const Bytes notAToken = der::octets({0x00});
    // The value rows separate two rules. Pairing goes by presence: an empty certificate list
    // beside a CRL raises no entry. The form goes by content: one non-empty side is enough for
    // SIGF_X_LONG, while two empty lists leave SIGF_BES. References differ, as one side alone
    // stays at SIGF_BES.
    const AnalysisCase cases[] = {
        {"no unsigned attributes", {}, ORV_OK, SIGF_BES, {}},
        {"timestamp that does not decode", {{kTimeStamp, {notAToken}}}, ORV_OK, SIGF_BES,
         {"Błędny format ASN.1 atrybutu 'id-aa-signatureTimeStampToken'"}},
        {"timestamp with two values", {{kTimeStamp, {notAToken, notAToken}}}, EORV_INV_ORV_MSG, SIGF_BES,
         {"Błędny format atrybutu 'id-aa-signatureTimeStampToken'"}},
        // A signed message is a ContentInfo with SignedData, but no TSTInfo.
        {"timestamp without a TSTInfo", {{kTimeStamp, {plain.message.der}}}, EORV_INV_ORV_MSG, SIGF_BES,
         {"Błędny format atrybutu 'id-aa-signatureTimeStampToken'"}},
        {"certificate references alone", {{kCertRefs, {certRefs(hash, {directoryName})}}}, ORV_OK, SIGF_BES,
         {"Obecny atrybut 'id-aa-ets-certificateRefs', a brak atrybutu 'id-aa-ets-revocationRefs'"}},
        {"revocation references alone", {{kRevRefs, {revRefs(name)}}}, ORV_OK, SIGF_BES,
         {"Obecny atrybut 'id-aa-ets-revocationRefs', a brak atrybutu 'id-aa-ets-certificateRefs'"}},
        {"empty revocation references", {{kCertRefs, {certRefs(hash, {directoryName})}}, {kRevRefs, {emptySequence()}}},
         EORV_INV_ORV_MSG, SIGF_BES,
         {"Lista referencji w atrybutach 'id-aa-ets-revocationRefs' lub 'id-aa-ets-certificateRefs' jest pusta"}},
        {"references", {{kCertRefs, {certRefs(hash, {directoryName})}}, {kRevRefs, {revRefs(name)}}}, ORV_OK, SIGF_C,
         {}},
        {"issuer of two names",
         {{kCertRefs, {certRefs(hash, {directoryName, directoryName})}}, {kRevRefs, {revRefs(name)}}},
         EORV_INV_ORV_MSG, SIGF_BES, {"Błędny format referencji w atrybucie 'id-aa-ets-certificateRefs'"}},
        {"issuer not a directory name",
         {{kCertRefs, {certRefs(hash, {der::tlv(0x82, {'x'})})}}, {kRevRefs, {revRefs(name)}}}, EORV_INV_ORV_MSG,
         SIGF_BES, {"Błędny format referencji w atrybucie 'id-aa-ets-certificateRefs'"}},
        {"unknown reference digest",
         {{kCertRefs, {certRefs(hash, {directoryName}, der::seq({der::oid("1.2.3.4")}))}}, {kRevRefs, {revRefs(name)}}},
         EORV_INV_ORV_MSG, SIGF_BES, {"Nieznany algorytm skrótu w atrybucie 'id-aa-ets-certificateRefs'"}},
        {"two certificate-reference attributes",
         {{kCertRefs, {certRefs(hash, {directoryName})}}, {kCertRefs, {certRefs(hash, {directoryName})}}},
         EORV_INV_ORV_MSG, SIGF_BES, {"Błędny format atrybutu 'id-aa-ets-certificateRefs'"}},
        {"references that do not decode", {{kCertRefs, {notAToken}}, {kRevRefs, {notAToken}}}, ORV_OK, SIGF_BES,
         {"Błędny format atrybutu 'id-aa-ets-certificateRefs'", "Błędny format atrybutu 'id-aa-ets-revocationRefs'"}},
        {"empty certificate values and a CRL", {{kCertValues, {emptySequence()}}, {kRevValues, {crlValues}}}, ORV_OK,
         SIGF_X_LONG, {}},
        {"certificate values alone", {{kCertValues, {certs}}}, ORV_OK, SIGF_X_LONG,
         {"Obecny atrybut 'id-aa-ets-certValues', a brak atrybutu 'id-aa-ets-revocationValues'"}},
        {"revocation values alone", {{kRevValues, {crlValues}}}, ORV_OK, SIGF_X_LONG,
         {"Obecny atrybut 'id-aa-ets-revocationValues', a brak atrybutu 'id-aa-ets-certValues'"}},
        {"empty values", {{kCertValues, {emptySequence()}}, {kRevValues, {emptySequence()}}}, ORV_OK, SIGF_BES, {}},
        {"certificate values with two values", {{kCertValues, {certs, certs}}}, EORV_INV_ORV_MSG, SIGF_BES,
         {"Błędny format atrybutu 'id-aa-ets-certValues'"}},
        {"escTimeStamp passed over", {{kEscTimeStamp, {notAToken, notAToken}}}, ORV_OK, SIGF_BES, {}},
        {"countersignature with two values", {{kCounterSignature, {notAToken, notAToken}}}, EORV_INV_ORV_MSG, SIGF_BES,
         {"Błędny format atrybutu 'id-countersignature'"}},
        {"countersignature that does not decode", {{kCounterSignature, {notAToken}}}, ORV_OK, SIGF_BES,
         {"Błędny format atrybutu 'id-countersignature'"}},
    };
    for (const AnalysisCase &c : cases) {
        SCOPED_TRACE(c.name);
        Signed signature(c.added);
        // A fresh context per case, since entries of an earlier case would otherwise remain in the
        // report and spoil the check for an empty one.
        ORVctx ctx;
        // No message context is passed, which suffices as long as no case adds an archive
        // timestamp.
        SignaturePropertiesPkcs7 properties(&ctx, &signature.message.signedData(), &signature.message.signer(0), true,
                                            false);
        EXPECT_EQ(properties.analyze(0), c.result);
        EXPECT_EQ(properties.form, c.form);
        expectReport(ctx, c.entries);
        // Holds for the two countersignature cases as well: one that is malformed is reported but
        // not counted.
        EXPECT_EQ(properties.getCounterSigCount(), 0);
    }
}

// A warning, not an error, for values without their pair.
TEST(CmsUnsignedAttributes, LoneValuesAreWarnings) {
    Signed signature({{kCertValues, {der::seq({CmsSigners::get().ca.der})}}});
    ORVctx ctx;
    SignaturePropertiesPkcs7 properties(&ctx, &signature.message.signedData(), &signature.message.signer(0), true,
                                        false);
    ASSERT_EQ(properties.analyze(0), ORV_OK);
    // Compares the whole report, so this is the sole entry and its element is W. The search in
    // `expectReport` would accept the text under any element.
    EXPECT_EQ(reportText(ctx), "<?xml version=\"1.0\"?><W>Błąd podczas analizy podpisu: Obecny atrybut "
                               "'id-aa-ets-certValues', a brak atrybutu 'id-aa-ets-revocationValues'</W>");
}

TEST(CmsUnsignedAttributes, ReferencesConverted) {
    Signed plain;
    const Bytes name = plain.issuerName();
    const Bytes hash(32, 0xAB);
    Signed signature({{kCertRefs, {certRefs(hash, {der::tlv(0xA4, name)})}}, {kRevRefs, {revRefs(name)}}});
    ORVctx ctx;
    SignaturePropertiesPkcs7 properties(&ctx, &signature.message.signedData(), &signature.message.signer(0), true,
                                        false);
    ASSERT_EQ(properties.analyze(0), ORV_OK) << reportText(ctx);
    // The lists are filled by the analysis, so they are read after it.
    ASSERT_NE(properties.getCertificateRefs(), nullptr);
    ASSERT_EQ(properties.getCertificateRefs()->items.size(), 1u);
    SignatureCrtRef &cert = *properties.getCertificateRefs()->items[0];
    EXPECT_EQ(cert.digestAlgorithm, kSha256);
    EXPECT_EQ(cert.digest, hash);
    EXPECT_TRUE(cert.issuerSerialPresent);
    Bytes issuer;
    cert.issuer.encode(issuer);
    // The issuer comes back as the bare Name, without the [4] wrapper it was written in.
    EXPECT_EQ(issuer, name);
    EXPECT_EQ(cert.serial.toUint64(), 4097u);

    ASSERT_EQ(properties.getRevocationRefs()->items.size(), 2u);
    const SignatureCrlOrOcspRef &first = *properties.getRevocationRefs()->items[0];
    // An item is either a CRL or an OCSP reference, with exactly one of the two pointers set.
    ASSERT_TRUE(first.crl && !first.ocsp);
    EXPECT_EQ(first.crl->digestAlgorithm, kSha1);
    EXPECT_EQ(first.crl->digest, Bytes(20, 0xC1));
    EXPECT_TRUE(first.crl->crlIdPresent);
    EXPECT_FALSE(first.crl->numberPresent);
    Bytes crlIssuer;
    first.crl->issuer.encode(crlIssuer);
    EXPECT_EQ(crlIssuer, name);
    EXPECT_EQ(first.crl->issueTime.year, 2025);
    const SignatureCrlOrOcspRef &second = *properties.getRevocationRefs()->items[1];
    ASSERT_TRUE(second.ocsp && !second.crl);
    EXPECT_FALSE(second.ocsp->digestPresent);
    EXPECT_TRUE(second.ocsp->responderKeyHashPresent);
    EXPECT_FALSE(second.ocsp->responderNamePresent);
    EXPECT_EQ(second.ocsp->responderKeyHash, Bytes(20, 0x0C));
    EXPECT_EQ(second.ocsp->producedAt.day, 3);
}

TEST(CmsUnsignedAttributes, ValuesTaken) {
    const Bytes crlValues = der::seq({der::tlv(0xA0, der::seq({Fixture::get().crl}))});
    const OpensslCert &user = CmsSigners::get().signer("rsa").cert;
    // The second certificate belongs to the timestamp authority and has no part in this signature.
    // It is taken all the same: values are collected in their order, not selected by chain.
    Signed signature({{kCertValues, {der::seq({user.der, CmsSigners::get().tsa.der})}}, {kRevValues, {crlValues}}});
    ORVctx ctx;
    SignaturePropertiesPkcs7 properties(&ctx, &signature.message.signedData(), &signature.message.signer(0), true,
                                        false);
    ASSERT_EQ(properties.analyze(0), ORV_OK) << reportText(ctx);
    EXPECT_EQ(properties.form, SIGF_X_LONG);
    const auto &certificates = properties.getCertificateValues()->items;
    ASSERT_EQ(certificates.size(), 2u);
    Bytes first, second;
    certificates[0]->encode(first);
    certificates[1]->encode(second);
    // Comparing re-encoded bytes shows that decoding lost or rearranged nothing, which matters for
    // signed structures.
    EXPECT_EQ(first, user.der);
    EXPECT_EQ(second, CmsSigners::get().tsa.der);
    ASSERT_EQ(properties.getRevocationValues()->size(), 1u);
    const CrlOrOcspValue &value = *properties.getRevocationValues()->front();
    ASSERT_TRUE(value.m_crl && !value.m_ocsp);
    Bytes crl;
    value.m_crl->encode(crl);
    EXPECT_EQ(crl, Fixture::get().crl);
}

// CAdES-T: a token of `openssl ts -reply` over the signature value.
TEST(CmsUnsignedAttributes, SignatureTimeStamp) {
    // The order is fixed: sign, take the token over the finished signature value, then append it.
    // The token cannot be passed to the constructor because its input does not exist before
    // signing.
    Signed signature;
    const Bytes token = CmsSigners::get().timeStampToken(sha256Of(signature.signatureValue()));
    signature.add({{kTimeStamp, {token}}});
    ORVctx ctx;
    SignaturePropertiesPkcs7 properties(&ctx, &signature.message.signedData(), &signature.message.signer(0), true,
                                        false);
    ASSERT_EQ(properties.analyze(0), ORV_OK) << reportText(ctx);
    EXPECT_EQ(properties.form, SIGF_T);
    ASSERT_EQ(properties.getSignatureTimeStamps().size(), 1u);
    TimeStampToken &read = *properties.getSignatureTimeStamps()[0];
    Bytes imprint;
    // Recomputes the digest the token should carry from the signature the properties refer to.
    // Equality with the token's imprint ties the two together.
    properties.computeSignatureTimeStampInput(&read, kSha256, imprint);
    EXPECT_EQ(read.info.imprint, imprint);
    EXPECT_EQ(read.imprintAlgorithm, kSha256);
    EXPECT_TRUE(read.info.policy == "1.2.3.4.1");
    Bytes encoded;
    read.token.encode(encoded);
    EXPECT_EQ(encoded, token);
    EXPECT_TRUE(properties.getArchiveTimeStamps().empty());
}

// Archive timestamps need the digests of the message context.
TEST(CmsUnsignedAttributes, ArchiveTimeStamp) {
    // An imprint of 32 bytes 0x42 that was not derived from the message. The analysis still
    // succeeds below, so matching the imprint is not part of it.
    const Bytes token = CmsSigners::get().timeStampToken(Bytes(32, 0x42));
    {
        Signed signature({{kArchiveTimeStampV2, {token}}});
        ORVctx ctx;
        SignaturePropertiesPkcs7 properties(&ctx, &signature.message.signedData(), &signature.message.signer(0), true,
                                            false);
        // Without a message context there is nothing to take the content digest from, and the
        // analysis throws instead of returning a code.
        EXPECT_THROW(properties.analyze(0), VididException);
    }
    Signed signature({{kArchiveTimeStampV2, {token}}});
    ORVctx ctx;
    // Shares the report of `ctx`, so that entries made through the message context also show up in
    // `reportText`.
    SMIMEctx msgCtx(false, &ctx.report);
    msgCtx.orvCtx = &ctx;
    // Plain CMS, as the message API's contexts: the primary state digested.
    msgCtx.rawCms = true;
    // The digest of the encapsulated content info the message context keeps.
    msgCtx.primaryMsgCtx()->digests2.add(kSha256)->update(kContent.data(), static_cast<unsigned int>(kContent.size()));
    // This constructor also takes the message context. Its digest has been filled in above, before
    // the analysis that needs it.
    SignaturePropertiesPkcs7 properties(&ctx, &msgCtx, &signature.message.signedData(), &signature.message.signer(0),
                                        true, true);
    ASSERT_EQ(properties.analyze(0), ORV_OK) << reportText(ctx);
    EXPECT_EQ(properties.form, SIGF_A);
    ASSERT_EQ(properties.getArchiveTimeStamps().size(), 1u);
    TimeStampToken &read = *properties.getArchiveTimeStamps().front();
    EXPECT_EQ(read.imprintAlgorithm, kSha256);
    std::vector<Bytes> candidates;
    // Candidates are compared with candidates, not with the token's own imprint, which covers
    // unrelated bytes here.
    properties.computeArchiveTimeStampInputs(&read, kSha256, candidates);
    EXPECT_FALSE(read.imprintCandidates.empty());
    EXPECT_EQ(read.imprintCandidates, candidates);
}

// A countersignature: a signature by openssl over the parent's signature value.
struct Countersigned {
    // The parent's signature value is read first, since token and countersignature are both made
    // over it. Appending them as unsigned attributes leaves that value unchanged, so both still
    // fit afterwards.
    Countersigned() : signature(std::make_unique<Signed>()) {
        const Bytes value = signature->signatureValue();
        // The parent's signature value is signed as if it were a message's content. The EC key
        // differs in type from the parent's RSA key, so a mix-up of the two signers would show in
        // `keyAlgorithm`.
        CmsMessage counter(CmsSigners::get().sign(CmsSigners::get().signer("ec"), value, {"-cades"}));
        // A countersignature is a bare SignerInfo, so that part is lifted out of the CMS message
        // and the rest is dropped.
        counter.signer(0).encode(counterSigner);
        const Bytes token = CmsSigners::get().timeStampToken(sha256Of(value));
        signature->add({{kTimeStamp, {token}},
                        {kCertValues, {der::seq({CmsSigners::get().ca.der})}},
                        {kCounterSignature, {counterSigner}}});
    }
    Bytes counterSigner;
    std::unique_ptr<Signed> signature;
};

TEST(CmsUnsignedAttributes, Countersignature) {
    Countersigned c;
    ORVctx ctx;
    SignaturePropertiesPkcs7 properties(&ctx, &c.signature->message.signedData(), &c.signature->message.signer(0),
                                        true, false);
    // The certificate values stand without revocation values, which is a warning and does not
    // change the result.
    ASSERT_EQ(properties.analyze(0), ORV_OK) << reportText(ctx);
    ASSERT_EQ(properties.getCounterSigCount(), 1);
    // Indices start at 0; with one countersignature, 1 is already past the end and answers null.
    EXPECT_EQ(properties.getCounterSigInfo(1), nullptr);
    SigInfo *info = properties.getCounterSigInfo(0);
    ASSERT_NE(info, nullptr);
    auto *counter = dynamic_cast<SignaturePropertiesPkcs7 *>(info->properties.get());
    ASSERT_NE(counter, nullptr);
    EXPECT_TRUE(counter->isCounterSig);
    // Levels count from the signer, so a countersignature directly below one is at 2.
    EXPECT_EQ(counter->nestingLevel, 2);
    EXPECT_FALSE(counter->requireSigningCertificate);
    // Its signed attributes are there before it is analysed.
    EXPECT_GT(counter->getSignedAttributes()->getCount(), 0);
    // The parent's analysis creates the countersignature's properties but does not analyse them;
    // the form is set by the separate call below.
    EXPECT_EQ(counter->form, SIGF_INVALID);

    ASSERT_EQ(counter->analyze(0), ORV_OK) << reportText(ctx);
    EXPECT_EQ(counter->form, SIGF_BES);
    EXPECT_EQ(counter->keyAlgorithm, SIGKEY_ECDSA);
    // Its message digest is that of the parent's signature value.
    EXPECT_TRUE(counter->checkMessageDigest());
    Bytes encoded;
    counter->signerInfo->encode(encoded);
    // The SignerInfo has to survive being read out of the attribute byte for byte.
    EXPECT_EQ(encoded, c.counterSigner);
}

// Only the countersignatures: timestamps and values are not looked at.
TEST(CmsUnsignedAttributes, CountersignaturesOnly) {
    Countersigned c;
    ORVctx ctx;
    SignaturePropertiesPkcs7 properties(&ctx, &c.signature->message.signedData(), &c.signature->message.signer(0),
                                        true, false);
    // `analyze` is not run here, so the form is given by hand. The message carries a timestamp and
    // certificate values that a full analysis would use to raise it, so an unchanged SIGF_BES
    // shows they were passed over.
    properties.form = SIGF_BES;
    ASSERT_EQ(properties.analyzeUnsignedAttributes(true), ORV_OK);
    EXPECT_EQ(properties.getCounterSigCount(), 1);
    EXPECT_EQ(properties.form, SIGF_BES);
    EXPECT_TRUE(properties.getSignatureTimeStamps().empty());
    EXPECT_TRUE(properties.getCertificateValues()->items.empty());
    // In a full analysis the certificate values without their counterpart leave a warning, so an
    // empty report is further proof that they were skipped.
    EXPECT_EQ(reportText(ctx), "");
}

}  // namespace
