/*
 * Checks signature properties and signed attributes through their stubs: starting values, the list
 * of document digests, and how results reach the caller. The signature value is copied into a
 * buffer the caller supplies, whereas an attribute's description arrives as a new buffer the
 * caller must release.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "src/api/tests/stubsignatureproperties.h"
#include "src/base/api/orvapi.h"
#include "src/base/orvresultcodes.h"

namespace {

TEST(SignatureProperties, FreshPropertiesAreUnanalysed) {
    StubSignatureProperties properties;
    EXPECT_EQ(properties.nestingLevel, 1);
    EXPECT_EQ(properties.form, SIGF_INVALID);
    EXPECT_EQ(properties.keyAlgorithm, SIGKEY_RSA);
    EXPECT_EQ(properties.digestAlgorithm, 0);
    EXPECT_FALSE(properties.requireSigningCertificate);
    EXPECT_TRUE(properties.digestAlgorithms.empty());
    EXPECT_EQ(properties.getDocumentDigestNames(), "nieznana");
    // The form stays SIGF_INVALID until analyze() has run, so it must be read after that call and
    // not before.
    EXPECT_EQ(properties.analyze(0), 0);
    EXPECT_EQ(properties.form, SIGF_BES);
}

TEST(SignatureProperties, DocumentDigestsAreDistinctAndNamedInOrder) {
    // A repeated digest is dropped and the first occurrence keeps its place, so 3, 1, 3, 1 leaves
    // 3, 1. An unnamed digest stays in the list but is missing from the names; the fallback
    // appears when no digest has a name.
    const struct {
        std::vector<int> added;
        std::vector<int> kept;
        const char *names;
    } kCases[] = {
        {{3}, {3}, "SHA-256"},
        {{3, 1, 3, 1}, {3, 1}, "SHA-256,SHA-1"},
        {{11, 9, 8}, {11, 9, 8}, "SHA-3-256,MD5"},  // 9 has no name
        {{9, 99}, {9, 99}, "nieznana"},
    };
    for (const auto &row : kCases) {
        StubSignatureProperties properties;
        for (const int digest : row.added) properties.addDigestAlgorithm(digest);
        EXPECT_EQ(properties.digestAlgorithms, row.kept) << row.names;
        EXPECT_EQ(properties.getDocumentDigestNames(), row.names);
    }
}

TEST(SignatureProperties, SignatureValueIsCopiedOnlyIntoARoomyBuffer) {
    StubSignatureProperties properties;
    properties.value = {1, 2, 3, 4, 5};
    // The size brings in the room and takes out the length of the value. When the room is too
    // small it is left as it was, so the needed length must be asked for with a null buffer first.
    const struct {
        bool buffer;
        int size;
        int result;
        int sizeAfter;
        bool copied;
    } kCases[] = {
        {false, 0, ORV_OK, 5, false},   // the length only
        {true, 4, EORV_TOO_MANY_QVXS, 4, false},
        {true, 0, EORV_TOO_MANY_QVXS, 0, false},
        {true, 5, ORV_OK, 5, true},
        {true, 9, ORV_OK, 5, true},
    };
    for (const auto &row : kCases) {
        // The filler shows which bytes were touched: with room for 9, the last 4 must still be
        // 0xEE.
        std::vector<std::uint8_t> buffer(9, 0xEE);
        int size = row.size;
        EXPECT_EQ(properties.getSignatureValue(row.buffer ? buffer.data() : nullptr, &size), row.result) << row.size;
        EXPECT_EQ(size, row.sizeAfter) << row.size;
        std::vector<std::uint8_t> expected(9, 0xEE);
        if (row.copied) std::memcpy(expected.data(), properties.value.data(), 5);
        EXPECT_EQ(buffer, expected) << row.size;
    }
    // An empty value is a success of length 0 that writes nothing into the buffer.
    properties.value.clear();
    std::uint8_t byte = 0xEE;
    int size = 1;
    EXPECT_EQ(properties.getSignatureValue(&byte, &size), ORV_OK);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(byte, 0xEE);
}

TEST(SignedAttributes, DescriptionIsANewTextCountingItsZero) {
    StubSignedAttributes attributes;
    attributes.attributes = {{8, "Czas złożenia podpisu"}};
    int type = -1, size = -1;
    char *text = nullptr;
    ASSERT_EQ(attributes.getAttribute(0, type, text, size, 1), ORV_OK);
    EXPECT_EQ(type, 8);
    EXPECT_STREQ(text, "Czas złożenia podpisu/1");
    // The size is in bytes, not characters: ł and ż take two each, so the 23 characters make 25
    // bytes, and 26 with the zero.
    EXPECT_EQ(size, static_cast<int>(std::strlen(text)) + 1);
    // The caller releases it as any buffer of the engine.
    EXPECT_EQ(orvDeleteBuffer(text, size), 0);
    text = nullptr;
    EXPECT_EQ(attributes.getAttribute(1, type, text, size, 0), EORV_API_INV_PAR);
    EXPECT_EQ(text, nullptr);
}

}  // namespace
