// The signed XAdES properties as records: their descriptions by language,
// the container's order and refusals.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "libutils/src/vidid.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/orvrelease.h"
#include "src/xml/libxmlsignature/signaturepropertiesxml.h"
#include "src/xml/libxmlsignature/xmlnames.h"

namespace {

// The time parts are stored exactly as given, with no zone conversion, so a test can predict the
// text from these six numbers.
std::unique_ptr<SignedAttributeXmlSigningTime> signingTime(int year, int month, int day, int hour, int minute,
                                                           int second) {
    auto attribute = std::make_unique<SignedAttributeXmlSigningTime>();
    attribute->signingTime.setTime(year, month, day, hour, minute, second);
    return attribute;
}

// Only the identifier is filled in, so what description returns in the tests follows from this URI
// and the language alone.
std::unique_ptr<SignedAttributeXmlCommitmentType> commitment(const std::string &uri) {
    auto attribute = std::make_unique<SignedAttributeXmlCommitmentType>();
    attribute->identifier = uri;
    return attribute;
}

// The text getAttribute hands out, released as callers release it.
std::string attributeText(SignedAttributesXml &attributes, int index, int language, int &type) {
    // The pointer starts as null so that a call that hands out nothing can be told apart and ends
    // in an empty string below.
    char *text = nullptr;
    int size = 0;
    EXPECT_EQ(attributes.getAttribute(index, type, text, size, language), ORV_OK);
    if (!text) return {};
    // The text is copied before the buffer is released; the returned string must not refer to
    // memory that orvDeleteBufferAPI has taken back.
    const std::string value(text);
    // The reported size counts the terminating zero: "Proof of receipt" has 16 characters, so size
    // must be 17.
    EXPECT_EQ(size, static_cast<int>(value.size()) + 1);
    orvDeleteBufferAPI(text, size);
    return value;
}

TEST(XadesAttributeDescriptions, SigningTimeIsTheSameZeroPaddedTextInEveryLanguage) {
    // Month, day, hour, minute and second are all single digits here, so a missing zero in any of
    // them would change the expected text.
    const auto attribute = signingTime(2024, 3, 7, 9, 5, 0);
    for (int language = 0; language < 4; ++language)
        EXPECT_EQ(attribute->description(language), "2024.03.07 09:05:00") << language;
}

TEST(XadesAttributeDescriptions, CertificateDigestIsTheLabelThenUpperCaseHex) {
    SignedAttributeXmlSigningCertificate attribute;
    // The first byte is below 0x10 on purpose of the padding check: it must print as 0A, giving
    // 0AFF and not AFF.
    attribute.digest = {0x0A, 0xFF};
    const char *const expected[] = {
        "Skrót certyfikatu: 0AFF (HEX)",
        "Certificate digest: 0AFF (HEX)",
        "Хеш сертифіката (Certificate digest): 0AFF (HEX)",
        "Хэш сертификата (Certificate digest):0AFF (HEX)",
    };
    for (int language = 0; language < 4; ++language) EXPECT_EQ(attribute.description(language), expected[language]);
}

TEST(XadesAttributeDescriptions, CommitmentTypesByTheirWholeUri) {
    // This URI ends in the same fragment as a known commitment type but has another base. Matching
    // on the fragment alone would return a label, whereas the expected result is the URI itself.
    const std::string other = "http://example.com/commitment#ProofOfOrigin";
    // The same fragment in the XAdES 1.3.2 namespace is no ETSI type.
    const std::string otherNamespace = std::string(xns::Xades) + "ProofOfOrigin";
    // Known URIs give a label that depends on the language, and unknown ones come back unchanged
    // in whatever language is asked. The rows for unknown URIs point into the two strings above,
    // which must therefore outlive this table.
    const struct {
        std::string uri;
        int language;
        const char *text;
    } cases[] = {
        {commitmentTypeUri(1), 0, "Potwierdzenie pochodzenia (Proof of origin)"},
        {commitmentTypeUri(2), 1, "Proof of receipt"},
        {commitmentTypeUri(3), 2, "Доказ доставки (Proof of delivery)"},
        {commitmentTypeUri(4), 0, "Potwierdzenie wysłania/nadania (Proof of sender)"},
        {commitmentTypeUri(5), 1, "Proof of aproval"},
        {commitmentTypeUri(5), 3, "Доказательство утверждения (Proof of aproval)"},
        {commitmentTypeUri(6), 3, "Доказательство создания (Proof of creation)"},
        {other, 0, other.c_str()},
        {other, 3, other.c_str()},
        {otherNamespace, 1, otherNamespace.c_str()},
    };
    for (const auto &c : cases) EXPECT_EQ(commitment(c.uri)->description(c.language), c.text) << c.uri;
}

TEST(XadesSignedAttributes, KeepsTheFirstOfATypeAndListsByAscendingType) {
    SignedAttributesXml attributes;
    // The records go in as commitment, time, time, role and must come out as time, commitment,
    // role, so insertion order cannot pass for the sorted one.
    attributes.add(commitment(commitmentTypeUri(2)));
    attributes.add(signingTime(2024, 3, 7, 9, 5, 0));
    // This second signing time must be dropped without replacing the first: four adds leave a
    // count of 3, and the year read below is still 2024.
    attributes.add(signingTime(2025, 12, 31, 23, 59, 59));
    attributes.add(std::make_unique<SignedAttributeXmlSignerRole>("<xades:SignerRole/>"));
    ASSERT_EQ(attributes.getCount(), 3);

    const struct {
        int type;
        const char *text;
    } expected[] = {
        {XATTR_SIGNING_TIME, "2024.03.07 09:05:00"},
        {XATTR_COMMITMENT_TYPE, "Proof of receipt"},
        {XATTR_SIGNER_ROLE, "<xades:SignerRole/>"},
    };
    for (int i = 0; i < 3; ++i) {
        int type = 0;
        EXPECT_EQ(attributeText(attributes, i, 1, type), expected[i].text);
        EXPECT_EQ(type, expected[i].type);
    }
    ASSERT_TRUE(attributes.hasSigningTime());
    EXPECT_EQ(attributes.getSigningTime().year, 2024);
    // Asking find for a type that was not added gives null, unlike getSigningTime, which asserts
    // when the record is absent.
    EXPECT_EQ(attributes.find(XATTR_SIGNATURE_POLICY), nullptr);
}

TEST(XadesSignedAttributes, IndexOutsideTheListIsRefusedWithoutAllocating) {
    SignedAttributesXml attributes;
    attributes.add(signingTime(2024, 3, 7, 9, 5, 0));
    // With one record only index 0 is valid, so 1 is the first index past the end and -1 covers
    // the lower bound.
    for (const int index : {1, 2, -1}) {
        // The value -5 is a marker: finding it in type after the call shows that a refused index
        // leaves the output alone.
        int type = -5, size = -5;
        char *text = nullptr;
        EXPECT_EQ(attributes.getAttribute(index, type, text, size, 0), EORV_API_INV_PAR) << index;
        EXPECT_EQ(text, nullptr);
        EXPECT_EQ(type, -5);
    }
}

TEST(XadesSignedAttributes, SigningCertificateAndTimeAnswers) {
    SignedAttributesXml empty;
    // On an empty container the algorithm query and hasSigningTime answer with 0 and false, while
    // the digest and time getters below throw. Callers have to ask first.
    EXPECT_EQ(empty.getSigningCertificateDigestAlgorithm(), 0);
    EXPECT_FALSE(empty.hasSigningTime());
    const std::string unit = "failed in src/xml/libxmlsignature/signaturepropertiesxml:";
    // The unary plus turns each captureless lambda into a plain function pointer. Without it the
    // two lambdas have different types and could not share one braced list.
    for (const auto &ask : {+[](SignedAttributesXml &a) { a.getSigningCertificateDigest(); },
                            +[](SignedAttributesXml &a) { a.getSigningTime(); }}) {
        try {
            ask(empty);
            ADD_FAILURE() << "no assertion";
        } catch (const VididException &e) {
            // Calling rfind with position 0 tests for a prefix, so whatever follows the colon
            // after the unit name is not compared.
            EXPECT_EQ(std::string(e.what()).rfind("Assertion attr != NULL " + unit, 0), 0u) << e.what();
        }
    }

    SignedAttributesXml attributes;
    auto certificate = std::make_unique<SignedAttributeXmlSigningCertificate>();
    // The fields are filled before add, because the list takes over the record there.
    certificate->digest = {1, 2, 3};
    certificate->digestAlgorithm = 3;
    attributes.add(std::move(certificate));
    EXPECT_EQ(attributes.getSigningCertificateDigest(), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(attributes.getSigningCertificateDigestAlgorithm(), 3);
}

}  // namespace
