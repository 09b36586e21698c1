// SignerInfo: whole, indefinite and incremental reads of openssl's signer
// information, writing back, copies and the digest over the signed attributes.

#include <openssl/evp.h>

#include "libasn/asnoids.h"
#include "libcms/sgnrinfo.h"
#include "libcms/tests/signer_samples.h"
#include "testsupport/random_data.h"

using namespace asntest;
using signersamples::Messages;
using signersamples::Sample;

namespace {

// The incremental read of `data` in the given pieces; the last result.
int streamPieces(SignerInfo &info, const std::vector<std::span<const std::uint8_t>> &pieces) {
    // Dropping any earlier partial read first lets a caller reuse the same object, and the count
    // then starts at this feed's first octet.
    info.resetStream();
    int r = EASN_INCOMPLETE;
    for (auto piece : pieces) {
        r = info.streamRead(piece.data(), static_cast<int>(piece.size()), 0, nullptr);
        // Stops at the first result other than "incomplete", so later pieces are not fed. A
        // complete read returns the octets taken over all calls, not those of the last piece. If
        // the pieces run out, or there are none, EASN_INCOMPLETE comes back.
        if (r != EASN_INCOMPLETE) break;
    }
    return r;
}

std::vector<std::span<const std::uint8_t>> octetByOctet(const Bytes &data) {
    std::vector<std::span<const std::uint8_t>> out;
    // Each span points into `data`, so the caller's buffer has to outlive the returned list.
    for (std::size_t i = 0; i < data.size(); ++i) out.emplace_back(data.data() + i, 1);
    return out;
}

// The encoding of the signed attributes under the SET tag, as signed.
Bytes signedAttributesAsSet(SignerInfo &info) {
    // The tag is part of what `encoded` writes, so it is switched for this one encoding and put
    // back afterwards. Without the restore, later encodings of `info` would carry 0x31 where the
    // signer information needs [0].
    info.signedAttrs.tag = TAG_SET;
    Bytes out = encoded(info.signedAttrs);
    info.signedAttrs.tag = 0xA0;
    return out;
}

std::string evpDigestName(SignerInfo &info) {
    if (info.digestAlgorithm.algorithm == oids::id_sha1) return "SHA1";
    if (info.digestAlgorithm.algorithm == oids::id_sha256) return "SHA256";
    if (info.digestAlgorithm.algorithm == oids::id_sha384) return "SHA384";
    ADD_FAILURE() << "unexpected digest algorithm";
    return "";
}

Bytes evpDigest(const std::string &name, const Bytes &data) {
    // Starts at the largest digest size and is cut to the `n` octets OpenSSL reports, such as 32
    // for SHA-256.
    Bytes out(EVP_MAX_MD_SIZE);
    unsigned int n = 0;
    EXPECT_EQ(EVP_Digest(data.data(), data.size(), out.data(), &n, EVP_get_digestbyname(name.c_str()), nullptr), 1);
    out.resize(n);
    return out;
}

// Fields the whole and the incremental read must agree on.
void expectSameSigner(SignerInfo &a, SignerInfo &b) {
    // The flags are compared apart from the encodings so that a failure tells which choice or
    // optional field differs. The encodings cover all that is written, in hex for a readable
    // message.
    EXPECT_EQ(a.useSubjectKeyIdentifier, b.useSubjectKeyIdentifier);
    EXPECT_EQ(a.signedAttrsPresent, b.signedAttrsPresent);
    EXPECT_EQ(a.unsignedAttrsPresent, b.unsignedAttrsPresent);
    EXPECT_EQ(toHex(encoded(a)), toHex(encoded(b)));
}

// Version 1, issuer CN=A serial 5, SHA-256, `signedAttrs` (empty: none),
// sha256WithRSAEncryption, signature 01 02, `unsignedAttrs` (empty: none).
Bytes handmadeSigner(const Bytes &signedAttrs, const Bytes &unsignedAttrs) {
    // An empty argument adds no octets, so the field is absent rather than present with length
    // zero. With a two-octet header, the element after the digest algorithm starts at 2 + 3 + 19 +
    // 15 = 39; tests below patch tags at that offset.
    return tlv(0x30, concat({fromHex("020101"), fromHex("3011300c310a300806035504030c0141020105"),
                             fromHex("300d06096086480165030402010500"), signedAttrs,
                             fromHex("300d06092a864886f70d01010b0500"), fromHex("04020102"), unsignedAttrs}));
}

// `oidHex` is the whole OID element with tag and length. `value` is placed in the SET as it is, so
// it may hold several elements in a row.
Bytes attribute(const char *oidHex, const Bytes &value) { return tlv(0x30, concat({fromHex(oidHex), tlv(0x31, value)})); }

// contentType id-data and a messageDigest, in that (not the DER) order.
Bytes unsortedSignedAttrs() {
    // DER orders SET OF members by their encodings. These begin 30 18 and 30 10, so the second
    // would have to come first; keeping this order shows whether a read preserves what it
    // received.
    return tlv(0xA0, concat({attribute("06092a864886f70d010903", fromHex("06092a864886f70d010701")),
                             attribute("06092a864886f70d010904", fromHex("0401aa"))}));
}

}  // namespace

class SignerInfoSample : public ::testing::TestWithParam<Sample> {};

TEST_P(SignerInfoSample, ReadsWritesBackAndVerifies) {
    const Sample &sample = GetParam();
    Messages &messages = Messages::get();
    const Bytes &received = messages.signerInfo(sample.name);

    SignerInfo info;
    ASSERT_EQ(readBytes(info, received), static_cast<int>(received.size()));
    EXPECT_EQ(info.useSubjectKeyIdentifier, sample.keyId);
    EXPECT_EQ(info.signedAttrsPresent, sample.signedAttrs);
    EXPECT_FALSE(info.unsignedAttrsPresent);
    // CMS ties the version to the signer identifier: 3 with a subject key identifier, 1 with
    // issuer and serial number.
    EXPECT_TRUE(info.version.equalsUint64(sample.keyId ? 3 : 1));
    if (!sample.keyId) {
        EXPECT_TRUE(info.issuerAndSerialNumber.serialNumber.equalsUint64(4660));
    }
    EXPECT_EQ(toHex(encoded(info)), toHex(received));

    SignerInfo copy;
    copy.assign(info);
    EXPECT_EQ(toHex(encoded(copy)), toHex(received));

    SignerInfo kept;
    ASSERT_EQ(readBytes(kept, received, ASN_FLAG_CONST | ASN_FLAG_COPY), static_cast<int>(received.size()));
    EXPECT_EQ(toHex(encoded(kept)), toHex(received));

    // A copy of a signer info that refers to the caller's buffer outlives the buffer.
    SignerInfo detached;
    {
        // Both `buffer` and `referring` are gone at the closing brace. If `assign` only copied
        // pointers, the encoding of `detached` below would read released memory.
        const Bytes buffer = received;
        SignerInfo referring;
        ASSERT_EQ(readBytes(referring, buffer, ASN_FLAG_CONST), static_cast<int>(buffer.size()));
        detached.assign(referring);
    }
    EXPECT_EQ(toHex(encoded(detached)), toHex(received));

    // The signature covers the signed attributes under the SET tag (or the content).
    const std::string digest = evpDigestName(info);
    const Bytes signature(info.signature.valueData(), info.signature.valueData() + info.signature.length);
    // One branch returns by value, so the conditional yields a temporary; binding it to a const
    // reference keeps it alive to the end of the test.
    const Bytes &signedBytes = sample.signedAttrs ? signedAttributesAsSet(info) : messages.content();
    EXPECT_TRUE(signersamples::opensslVerifies(messages.cert(sample.key).der, digest, sample.pss, signedBytes,
                                               signature));
    if (sample.signedAttrs) {
        // The signed bytes are the received [0] element under the SET tag.
        Bytes asReceived = encoded(info.signedAttrs);
        // Only the first octet changes: both tags take one octet, and the length and contents are
        // the same under either.
        asReceived[0] = TAG_SET;
        EXPECT_EQ(toHex(signedBytes), toHex(asReceived));
        std::vector<std::uint8_t> ours;
        // The digest is taken over the encoding with the current tag, so SET must be in place
        // before the call. The numbers passed next select SHA-1 (1), SHA-256 (3) and SHA-384 (4).
        info.signedAttrs.tag = TAG_SET;
        info.signedAttrs.digest(digest == "SHA1" ? 1 : digest == "SHA256" ? 3 : 4, ours);
        info.signedAttrs.tag = 0xA0;
        EXPECT_EQ(toHex(Bytes(ours.begin(), ours.end())), toHex(evpDigest(digest, asReceived)));
        // messageDigest holds the digest of the content.
        ASNoctstr messageDigest;
        ASSERT_TRUE(getAttributeValue(info.signedAttrs, oids::messageDigest, messageDigest, 0));
        // `valueData` is the digest without the OCTET STRING header, so it compares directly with
        // OpenSSL's raw output.
        EXPECT_EQ(toHex(messageDigest.valueData(), messageDigest.length),
                  toHex(evpDigest(digest, messages.content())));
    }
}

TEST_P(SignerInfoSample, NamesTheSignersCertificate) {
    const Sample &sample = GetParam();
    Messages &messages = Messages::get();
    SignerInfo info;
    ASSERT_GT(readBytes(info, messages.signerInfo(sample.name)), 0);
    SignedCertificate own, other;
    ASSERT_GT(readBytes(own, messages.cert(sample.key).der), 0);
    // Takes a certificate of a different key from the sample's: "ec" for an "rsa" sample, "rsa"
    // for the rest.
    ASSERT_GT(readBytes(other, messages.cert(sample.key == "rsa" ? "ec" : "rsa").der), 0);
    EXPECT_TRUE(info.isFor(own));
    // The two certificates share issuer and serial number; their key identifiers differ.
    EXPECT_EQ(info.isFor(other), !sample.keyId);
}

TEST_P(SignerInfoSample, StreamReadMatchesWholeRead) {
    const Bytes &received = Messages::get().signerInfo(GetParam().name);
    SignerInfo whole;
    ASSERT_EQ(readBytes(whole, received), static_cast<int>(received.size()));

    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    // Single octets put a break at each possible place, inside tags and lengths too. The four
    // random cuts add longer pieces that can span several fields.
    std::vector<std::vector<std::span<const std::uint8_t>>> feeds{octetByOctet(received)};
    for (int i = 0; i < 4; ++i) feeds.push_back(rng.pieces(received, 12));
    for (const auto &pieces : feeds) {
        SignerInfo streamed;
        ASSERT_EQ(streamPieces(streamed, pieces), static_cast<int>(received.size()));
        expectSameSigner(whole, streamed);
    }

    // Every proper prefix asks for more input.
    SignerInfo prefix;
    for (std::size_t n = 0; n < received.size(); ++n) {
        // One object serves all prefixes, so each round must forget the octets of the one before.
        // The first round, with n = 0, feeds no input at all.
        prefix.resetStream();
        ASSERT_EQ(prefix.streamRead(received.data(), static_cast<int>(n), 0, nullptr), EASN_INCOMPLETE) << n;
    }
}

TEST_P(SignerInfoSample, UnsignedAttributesAndIndefiniteForm) {
    const Bytes &received = Messages::get().signerInfo(GetParam().name);
    SignerInfo info;
    ASSERT_EQ(readBytes(info, received), static_cast<int>(received.size()));
    // Taken before anything is built, as the reference that the signed attributes are checked
    // against after each re-encoding.
    const Bytes signedPart = encoded(info.signedAttrs);

    for (bool withUnsigned : {false, true}) {
        SignerInfo built;
        built.assign(info);
        if (withUnsigned) {
            ASNoctstr token;
            token.setValue(fromHex("0102").data(), 2);
            ASSERT_TRUE(setAttributeValue(built.unsignedAttrs, oids::contentType, token, false));
            // The field is written only when its flag is set, so filling the attribute set is not
            // enough.
            built.unsignedAttrsPresent = true;
        }
        const Bytes definite = encoded(built);
        built.flags |= ASN_FLAG_INDEFINITE;
        const Bytes indefinite = encoded(built);
        // 0x80 as the length octet marks the indefinite form. Checking it ensures that the loop
        // below really gets two different encodings.
        ASSERT_EQ(indefinite[1], 0x80);

        for (const Bytes *data : {&definite, &indefinite}) {
            SignerInfo whole;
            ASSERT_EQ(readBytes(whole, *data), static_cast<int>(data->size()));
            EXPECT_EQ(whole.unsignedAttrsPresent, withUnsigned);
            // A read keeps the received form in `flags`. Clearing the bit makes both inputs encode
            // in definite form, so one expected value serves for both.
            whole.flags &= ~ASN_FLAG_INDEFINITE;
            EXPECT_EQ(toHex(encoded(whole)), toHex(definite));
            // The signed attributes stay as they were received.
            EXPECT_EQ(toHex(encoded(whole.signedAttrs)), toHex(signedPart));

            SignerInfo streamed;
            ASSERT_EQ(streamPieces(streamed, octetByOctet(*data)), static_cast<int>(data->size()));
            streamed.flags &= ~ASN_FLAG_INDEFINITE;
            expectSameSigner(whole, streamed);
        }
    }
}

TEST_P(SignerInfoSample, DamagedInputIsReadSafely) {
    // Every octet changed in turn: both reads end with a result, and what the
    // stream read accepts is written back as it came.
    Bytes data = Messages::get().signerInfo(GetParam().name);
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (std::size_t i = 0; i < data.size(); ++i) {
        const std::uint8_t original = data[i];
        // Both masks are nonzero, so the octet always changes. At index 0 the tag 0x30 becomes
        // 0xB0; at odd indexes all bits are inverted.
        data[i] = static_cast<std::uint8_t>(original ^ (i % 2 ? 0xFF : 0x80));
        SignerInfo whole;
        // The result is ignored because a changed octet may still give a readable structure, for
        // instance inside the signature value.
        readBytes(whole, data);
        SignerInfo streamed;
        const int r = streamPieces(streamed, rng.pieces(data, 6));
        // Limited to reads that took all of the input in definite form; a damaged length can end
        // the element early or turn it indefinite.
        if (r == static_cast<int>(data.size()) && !(streamed.flags & ASN_FLAG_INDEFINITE)) {
            EXPECT_EQ(encoded(streamed).size(), data.size()) << i;
        }
        // Restored so that each round has exactly one changed octet.
        data[i] = original;
    }
}

INSTANTIATE_TEST_SUITE_P(Openssl, SignerInfoSample, ::testing::ValuesIn(signersamples::samples()),
                         [](const auto &info) { return info.param.name; });

TEST(SignerInfo, MalformedInputIsNoMatch) {
    const Bytes unsignedSet = tlv(0xA1, attribute("06092a864886f70d010903", fromHex("0401aa")));
    const Bytes good = handmadeSigner(unsortedSignedAttrs(), unsignedSet);
    // A short-form length keeps the outer header at two octets, which the fixed offsets and the
    // `good.begin() + 2` below rely on.
    ASSERT_LT(good[1], 0x80);
    Bytes unsignedAsA2 = handmadeSigner(unsortedSignedAttrs(), unsignedSet);
    // The unsigned attributes come last, so their tag lies their own length before the end: 124 -
    // 20 = 104.
    unsignedAsA2[unsignedAsA2.size() - unsignedSet.size()] = 0xA2;
    Bytes signedAsSet = handmadeSigner(unsortedSignedAttrs(), {});
    signedAsSet[2 + 3 + 19 + 15] = TAG_SET;
    Bytes algorithmAsSet = handmadeSigner({}, {});
    // With no signed attributes, the signature algorithm takes their place at offset 39.
    algorithmAsSet[2 + 3 + 19 + 15] = TAG_SET;
    Bytes indefiniteWithoutEnd = handmadeSigner({}, {});
    // The contents now run until an end marker 00 00, but the case below puts 05 00 there.
    indefiniteWithoutEnd[1] = 0x80;

    const struct {
        const char *name;
        Bytes data;
        int result;
    } cases[] = {
        {"good", good, static_cast<int>(good.size())},
        {"0xA2 after the signature", unsignedAsA2, 0},
        {"0x31 for the signed attributes", signedAsSet, 0},
        {"0x31 for the signature algorithm", algorithmAsSet, 0},
        {"octet after the unsigned attributes", tlv(0x30, concat({Bytes(good.begin() + 2, good.end()), fromHex("0500")})), 0},
        {"sid of another tag", tlv(0x30, concat({fromHex("020101"), fromHex("0400"), fromHex("300b0609608648016503040201")})), 0},
        {"indefinite without its end", concat({indefiniteWithoutEnd, fromHex("0500")}), 0},
    };
    for (const auto &c : cases) {
        SignerInfo whole;
        const int r = readBytes(whole, c.data);
        // Zero and negative results both count as no match, so the table needs just one value for
        // a rejected input.
        EXPECT_EQ(r > 0 ? r : 0, c.result) << c.name;
        SignerInfo streamed;
        const int s = streamPieces(streamed, octetByOctet(c.data));
        EXPECT_EQ(s > 0 ? s : 0, c.result) << c.name << " (streamed)";
    }
}

// Empty contents hold no version for the whole read; the stream read takes
// them as complete and starts its count afresh.
TEST(SignerInfo, EmptyContentsCompleteTheStreamRead) {
    const Bytes empty = fromHex("3000");
    SignerInfo whole;
    EXPECT_EQ(readBytes(whole, empty), 0);
    SignerInfo streamed;
    EXPECT_EQ(streamPieces(streamed, octetByOctet(empty)), 2);

    SignerInfo direct;
    direct.createStreamContext();
    // A leftover count, to show that completing on empty contents sets it back to zero.
    direct.streamCtx->consumed = 7;
    MemFile none;
    EXPECT_EQ(direct.streamReadContents(none, 0, nullptr), 1);
    EXPECT_EQ(direct.streamCtx->consumed, 0);
}

TEST(SignerInfo, UnsortedSignedAttributesAreDigestedAsReceived) {
    const Bytes signedAttrs = unsortedSignedAttrs();
    const Bytes data = handmadeSigner(signedAttrs, {});
    SignerInfo info;
    ASSERT_EQ(readBytes(info, data), static_cast<int>(data.size()));
    EXPECT_EQ(toHex(encoded(info)), toHex(data));
    Bytes asSet = signedAttrs;
    asSet[0] = TAG_SET;
    EXPECT_EQ(toHex(signedAttributesAsSet(info)), toHex(asSet));

    // A set the signer builds is written and digested in DER order.
    SignerInfo built;
    built.assign(info);
    // With the mark cleared, the set is sorted on encoding instead of keeping its received order.
    // The messageDigest attribute (30 10) then moves ahead of contentType (30 18).
    built.signedAttrs.asRead = false;
    const Bytes sorted = tlv(TAG_SET, concat({attribute("06092a864886f70d010904", fromHex("0401aa")),
                                              attribute("06092a864886f70d010903", fromHex("06092a864886f70d010701"))}));
    EXPECT_EQ(toHex(signedAttributesAsSet(built)), toHex(sorted));
}

TEST(SignerInfo, SubjectKeyIdentifierIsWrittenBackAsContextZero) {
    SignerInfo info;
    info.version.setUint64(3);
    info.useSubjectKeyIdentifier = true;
    info.subjectKeyIdentifier.setValue(fromHex("0a0b").data(), 2);
    ASSERT_TRUE(info.digestAlgorithm.setDigestAlgorithm(3));
    ASSERT_TRUE(info.signatureAlgorithm.setEcdsaSignatureAlgorithm(3));
    info.signature.setValue(fromHex("01").data(), 1);
    const Bytes data = encoded(info);
    // Skipping four hex digits passes the outer tag and length. What follows is INTEGER 3, then
    // the identifier 0a0b under the primitive tag 0x80 in place of an OCTET STRING tag.
    EXPECT_EQ(toHex(data).substr(4, 14), "02010380020a0b");

    SignerInfo back;
    ASSERT_EQ(readBytes(back, data), static_cast<int>(data.size()));
    EXPECT_TRUE(back.useSubjectKeyIdentifier);
    EXPECT_FALSE(back.signedAttrsPresent);
    EXPECT_EQ(toHex(encoded(back)), toHex(data));
}

TEST(SignerInfo, StreamReadWithoutContextAsserts) {
    SignerInfo info;
    MemFile in;
    // No stream context has been created, so the contents read must stop at its assertion. `rfind`
    // with position 0 tests that the text starts with the expected prefix.
    const std::string text = assertionText([&] { info.streamReadContents(in, 3, nullptr); });
    EXPECT_EQ(text.rfind(assertionPrefix("streamCtx != NULL", "radodevov/libcms/sgnrinfo.cpp"), 0), 0u) << text;
}

TEST(SignerInfo, CopyOfAReceivedSignerKeepsItsOctets) {
    // The issuer's RDN holds CN=B before CN=A (not DER order), the serial is
    // not minimal and the attribute value set holds context-tagged values.
    const Bytes rdn = tlv(0x31, concat({fromHex("300806035504030c0142"), fromHex("300806035504030c0141")}));
    // 02 02 00 05 is serial 5 with a superfluous zero octet; encoding the number afresh would give
    // 02 01 05 and change the length.
    const Bytes sid = tlv(0x30, concat({tlv(0x30, rdn), fromHex("02020005")}));
    const Bytes signedAttrs =
        tlv(0xA0, attribute("06092a864886f70d010903", concat({fromHex("a000"), fromHex("800105"), fromHex("0500")})));
    const Bytes data = tlv(0x30, concat({fromHex("020101"), sid, fromHex("300d06096086480165030402010500"), signedAttrs,
                                         fromHex("300d06092a864886f70d01010b0500"), fromHex("04020102")}));
    SignerInfo whole, streamed;
    ASSERT_EQ(readBytes(whole, data), static_cast<int>(data.size()));
    ASSERT_EQ(streamPieces(streamed, octetByOctet(data)), static_cast<int>(data.size()));
    // Copies are taken from both kinds of read, since each has to retain the received octets in
    // its own way for `assign` to carry them over.
    for (SignerInfo *source : {&whole, &streamed}) {
        EXPECT_EQ(toHex(encoded(*source)), toHex(data));
        SignerInfo copy;
        copy.assign(*source);
        EXPECT_EQ(toHex(encoded(copy)), toHex(data));
    }
}
