#include <gtest/gtest.h>

#include <string>

#include "libasn/asnbool.h"
#include "libasn/asnocstr.h"
#include "src/core/asncertid.h"
#include "src/netclients/pelagorframe.h"
#include "testsupport/hex.h"

namespace {

using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::toHex;

// Name CN=Test.
const std::string kName = "300f310d300b06035504030c0454657374";
// UTCTime 261227223000Z.
const std::string kTime = "170d3236313232373232333030305a";

Bytes encode(ASNobject &object) {
    Bytes out;
    EXPECT_GT(object.encode(out), 0);
    return out;
}

TEST(PelagorFrame, WireFormOfACrlRequestFrameReadsBackWholly) {
    // type 1, the time, body = ASNCrlRequest { issuer, time }.
    const std::string crlRequest = "3020" + kName + kTime;
    const Bytes wire = fromHex("3034020101" + kTime + crlRequest);
    ASNPelagorRequestFrame frame;
    ASSERT_EQ(frame.readFrom(wire, 0), static_cast<int>(wire.size()));
    EXPECT_EQ(frame.frameType(), kFrameCrlRequest);
    ASSERT_TRUE(frame.hasBody);
    EXPECT_EQ(toHex(encode(frame.body)), crlRequest);
    EXPECT_EQ(toHex(encode(frame)), toHex(wire));

    ASNCrlRequest request;
    ASSERT_EQ(request.readFrom(encode(frame.body), 0), 34);
    EXPECT_TRUE(request.hasTime);
    EXPECT_EQ(request.time.year, 2026);
    EXPECT_EQ(toHex(encode(request.issuer)), kName);
}

TEST(PelagorFrame, BodyFF00MeansNoBodyAndIsWrittenBack) {
    const Bytes wire = fromHex("3014020103" + kTime + "ff00");
    ASNPelagorRequestFrame frame;
    ASSERT_EQ(frame.readFrom(wire, 0), static_cast<int>(wire.size()));
    EXPECT_EQ(frame.frameType(), kFrameEndOfCertificates);
    EXPECT_FALSE(frame.hasBody);
    EXPECT_EQ(toHex(encode(frame)), toHex(wire));
}

TEST(PelagorFrame, BuiltFrameCarriesUtcNowAndTheNullBody) {
    ASNnull null;
    ASNPelagorRequestFrame frame;
    frame.build(kFrameEndAfterCrl, null);
    const Bytes wire = encode(frame);
    ASNPelagorRequestFrame back;
    ASSERT_EQ(back.readFrom(wire, 0), static_cast<int>(wire.size()));
    EXPECT_EQ(back.frameType(), kFrameEndAfterCrl);
    EXPECT_EQ(back.time.tag, TAG_UTCT_TIME);
    ASSERT_TRUE(back.hasBody);
    EXPECT_EQ(toHex(encode(back.body)), "0500");  // two octets that are not FF 00
}

TEST(PelagorFrame, EncodingsThatDoNotFillTheContentAreRefused) {
    const std::string head = "020102" + kTime;
    const struct {
        const char *what;
        std::string hex;
    } cases[] = {
        {"no body", "3012" + head},
        {"octets after the body", "3015" + head + "0500" + "00"},
        {"FF 00 and more", "3015" + head + "ff00" + "00"},
        {"a single octet", "3013" + head + "FF"},
        {"body longer than the frame", "3016" + head + "0403aabb"},
        {"time missing", "3005" + std::string("020102") + "0500"},
        {"type not an integer", "3014040102" + kTime + "0500"},
    };
    for (const auto &c : cases) {
        ASNPelagorRequestFrame frame;
        EXPECT_LE(frame.readFrom(fromHex(c.hex), 0), 0) << c.what;
    }
}

TEST(PelagorFrame, TypeBeyond31BitsIsNoType) {
    ASNPelagorRequestFrame frame;
    ASSERT_GT(frame.readFrom(fromHex("3019020601ffffffffff" + kTime + "0500"), 0), 0);
    EXPECT_EQ(frame.frameType(), -1);
}

TEST(PelagorCrlRequest, TimeIsOptional) {
    ASNCrlRequest request;
    ASSERT_GT(request.readFrom(fromHex("3011" + kName), 0), 0);
    EXPECT_FALSE(request.hasTime);
    EXPECT_EQ(toHex(encode(request)), "3011" + kName);
    // Anything after the issuer must be one time.
    EXPECT_LE(request.readFrom(fromHex("3013" + kName + "0500"), 0), 0);
}

TEST(PelagorCertificateRequest, KeyTakesTheContextTagOfItsKind) {
    DistinguishedName name;
    ASSERT_GT(name.readFrom(fromHex(kName), 0), 0);
    ASNoctstr email;
    email.setValue(reinterpret_cast<const std::uint8_t *>("a@b.pl"), 6);
    ASNCertificateID id;
    id.issuer = name;
    id.serialNumber.setUint64(0x9F01);
    const Bytes idDer = encode(id);

    const struct {
        int kind;
        ASNobject *value;
        std::string key;
    } cases[] = {
        {ASNCertificateRequest::kBySubject, &name, "a00f" + kName.substr(4)},
        {ASNCertificateRequest::kByEmail, &email, "81066140622e706c"},
        {ASNCertificateRequest::kByIssuerAndSerial, &id, "a2" + toHex(idDer).substr(2)},
    };
    for (const auto &c : cases) {
        ASNCertificateRequest request;
        request.requester = name;
        ASSERT_EQ(request.setKey(c.kind, *c.value), 1) << c.kind;
        const Bytes wire = encode(request);
        EXPECT_EQ(toHex(wire).substr(4), kName + c.key) << c.kind;
        ASNCertificateRequest back;
        ASSERT_EQ(back.readFrom(wire, 0), static_cast<int>(wire.size())) << c.kind;
        EXPECT_EQ(back.keyKind(), c.kind);
    }
    ASNCertificateRequest request;
    EXPECT_EQ(request.setKey(3, name), 0);
}

}  // namespace
