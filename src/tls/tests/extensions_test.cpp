/*
 * Checks how TLS hello extensions are read, kept in order, changed and written, with wire bytes
 * given as hex. An extension list is tested in two layers: the outer block of type, length and
 * data, and the typed setters and getters that encode and decode the data of one extension.
 * Further tests cover signature schemes, key shares, pre-shared key offers and the set of
 * extensions a client sends. One test captures a real ClientHello from the openssl program over a
 * loopback socket, so that the reader isn't checked against this code's own writer alone.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "libutils/src/vidid.h"
#include "src/tls/tls_clientextensions.h"
#include "src/tls/tls_extensions.h"
#include "src/tls/tls_keyexchange.h"
#include "src/tls/tls_keyservices.h"
#include "src/tls/tests/tls_test_bytes.h"
#include "testsupport/hex.h"
#include "testsupport/peer_process.h"

using namespace TLSAPI;
namespace ot = orvalis::test;
using tlstest::hex;
using tlstest::bufferOf;

namespace {

// The block starts with its two-byte total length. A failed read is reported with the block's
// text, but the list is still returned and the test goes on.
TLSExtensionList listOf(const std::string &block) {
    TLSExtensionList list;
    InputBuffer in = bufferOf(hex(block));
    EXPECT_EQ(list.read(in), IO_OK) << block;
    return list;
}

// A list holding one extension of `type` with the given data.
TLSExtensionList withExtension(std::uint16_t type, const std::string &data) {
    // The lengths are computed from the data, so the outer block is well formed even if the data
    // is not. A getter that then refuses has done so because of the data itself. Example: type 41
    // with "0002" gives the block 0006 0029 0002 0002.
    const ByteVector bytes = hex(data);
    ByteVector block;
    appendUint16(block, static_cast<std::uint16_t>(bytes.size() + 4));
    appendUint16(block, type);
    appendUint16(block, static_cast<std::uint16_t>(bytes.size()));
    appendVector(block, bytes);
    TLSExtensionList list;
    InputBuffer in = bufferOf(block);
    EXPECT_EQ(list.read(in), IO_OK);
    return list;
}

ByteVector encoded(const TLSExtensionList &list) {
    ByteVector out;
    list.write(out);
    // Each encoding is also held against the announced length, so the two can't drift apart
    // unnoticed.
    EXPECT_EQ(out.size(), list.encodedLength());
    return out;
}

// Turns the list into plain pairs of type and hex text, so that one comparison covers order,
// duplicates and data, and a failure prints readable values.
std::vector<std::pair<std::uint16_t, std::string>> contents(const TLSExtensionList &list) {
    std::vector<std::pair<std::uint16_t, std::string>> result;
    for (const TLSExtension &extension : list.items()) result.emplace_back(extension.type, ot::toHex(extension.data));
    return result;
}

}  // namespace

TEST(TlsExtensionBlock, ReadsWhatTheBlockDeclares) {
    // `consumed` counts from the start of the block, including the two bytes of the total. The
    // block with duplicates holds 6 + 6 + 4 = 16 bytes of extensions, so the position ends at 18.
    // The total is only looked at between extensions: with a total of 2, the first extension of 8
    // bytes is still read whole and the position ends at 10.
    struct Case {
        const char *name;
        std::string block;
        IOStatus status;
        std::vector<std::pair<std::uint16_t, std::string>> extensions;
        std::size_t consumed;
    };
    const std::vector<Case> cases = {
        {"empty block", "0000", IO_OK, {}, 2},
        {"empty block, bytes after it untouched", "0000 ffff", IO_OK, {}, 2},
        {"two extensions, one empty", "0009 0000 0000 ff01 0001 00", IO_OK, {{0, ""}, {0xFF01, "00"}}, 11},
        {"total below the first extension takes it whole", "0002 000a 0004 0002 0017", IO_OK, {{10, "00020017"}}, 10},
        {"duplicate and unknown types kept in order", "0010 1234 0002 abcd 002b 0002 0304 1234 0000", IO_OK,
         {{0x1234, "abcd"}, {43, "0304"}, {0x1234, ""}}, 18},
        {"no length", "00", IO_NEED_MORE_DATA, {}, 0},
        {"total beyond the body", "0010 0000 0000", IO_NEED_MORE_DATA, {}, 0},
        {"data cut short", "0009 0033 0005 0001", IO_NEED_MORE_DATA, {}, 0},
        {"extension header cut short", "0006 0033 00", IO_NEED_MORE_DATA, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TLSExtensionList list = listOf("0004 7777 0000");  // read empties what was there
        InputBuffer in = bufferOf(hex(c.block));
        ASSERT_EQ(list.read(in), c.status);
        // After a short read neither the list nor the position is checked, so callers can't rely
        // on this test for what they hold then.
        if (c.status != IO_OK) continue;
        EXPECT_EQ(contents(list), c.extensions);
        EXPECT_EQ(in.getPosition(), c.consumed);
    }
}

TEST(TlsExtensionBlock, WritesBackWhatItRead) {
    // Holds a duplicate, an unknown type and an empty extension, which a writer that sorted,
    // merged or dropped entries would not reproduce. The total is 6 + 6 + 4 + 5 = 21 (0x15).
    const std::string block = "0015 1234 0002 abcd 002b 0002 0304 1234 0000 ff01 0001 00";
    const TLSExtensionList list = listOf(block);
    EXPECT_EQ(encoded(list), hex(block));
    EXPECT_EQ(encoded(TLSExtensionList{}), hex("0000"));

    TLSExtension one;
    // The extra byte 99 lies beyond the declared three and must not end up in the data. The cut
    // input below declares three bytes but has two.
    InputBuffer in = bufferOf(hex("0033 0003 aabbcc 99"));
    ASSERT_EQ(readExtension(in, one), IO_OK);
    EXPECT_EQ(one.type, 51);
    EXPECT_EQ(one.data, hex("aabbcc"));
    ByteVector out;
    writeExtension(out, one);
    EXPECT_EQ(out, hex("0033 0003 aabbcc"));
    InputBuffer cut = bufferOf(hex("0033 0003 aabb"));
    EXPECT_EQ(readExtension(cut, one), IO_NEED_MORE_DATA);
}

// Data layouts of RFC 8446 4.2, RFC 6066 3, RFC 4492 5.1 and RFC 5746 3.2.
TEST(TlsExtensionData, SettersWriteTheWireForms) {
    // Three forms of a share: with a curve and a 65-byte uncompressed point (1 + 2 * 32), with a
    // group that has no curve here, and with the group alone, as a HelloRetryRequest names it.
    TLS13KeyShare p256;
    p256.setDomain(23);
    p256.keyExchange = ByteVector(65, 0x04);
    TLS13KeyShare x25519{29, nullptr, ByteVector(32, 0x11)};
    TLS13KeyShare bare;
    bare.setDomain(24);
    bare.bareGroup = true;

    struct Case {
        const char *name;
        std::function<void(TLSExtensionList &)> set;
        std::uint16_t type;
        std::string data;
    };
    // Several types have different layouts for client and server: supported_versions is a counted
    // list from the client but a single version from the server. The client's key_share list is 4
    // + 65 + 4 + 32 = 105 (0x69) bytes long. A server share whose domain is null is written as the
    // bare group, without its key.
    const std::vector<Case> cases = {
        {"server_name", [](auto &l) { l.setServerName("server"); }, 0, "0009 00 0006 736572766572"},
        {"server_name empty", [](auto &l) { l.setServerName(""); }, 0, ""},
        {"supported_groups", [](auto &l) { l.setSupportedGroups({23, 24, 25}); }, 10, "0006 0017 0018 0019"},
        {"ec_point_formats", [](auto &l) { l.setEcPointFormats({0}); }, 11, "01 00"},
        {"signature_algorithms, the client's schemes",
         [](auto &l) { l.setSignatureAlgorithms(tlsClientSignatureSchemes()); },
         13, "0014 0603 0503 0403 0806 0805 0804 0601 0501 0401 0201"},
        {"supported_versions, client", [](auto &l) { l.setSupportedVersions({0x0304, 0x0303, 0x0301}); }, 43,
         "06 0304 0303 0301"},
        {"supported_versions, server", [](auto &l) { l.setSupportedVersion(0x0304); }, 43, "0304"},
        {"psk_key_exchange_modes", [](auto &l) { l.setPskKeyExchangeModes(); }, 45, "01 01"},
        {"cookie", [](auto &l) { l.setCookie(hex("aabbcc")); }, 44, "0003 aabbcc"},
        {"renegotiation_info, first handshake", [](auto &l) { l.setRenegotiationInfo({}); }, 0xFF01, "00"},
        {"renegotiation_info, verify data",
         [](auto &l) { l.setRenegotiationInfo(hex("0102030405060708090a0b0c")); }, 0xFF01,
         "0c 0102030405060708090a0b0c"},
        {"key_share, client", [&](auto &l) { l.setKeyShares({p256, x25519}); }, 51,
         "0069 0017 0041 " + ot::toHex(p256.keyExchange) + " 001d 0020 " + ot::toHex(x25519.keyExchange)},
        {"key_share, server", [&](auto &l) { l.setServerKeyShare(p256); }, 51,
         "0017 0041 " + ot::toHex(p256.keyExchange)},
        {"key_share, HelloRetryRequest", [&](auto &l) { l.setServerKeyShare(bare); }, 51, "0018"},
        {"key_share, server group without a curve", [&](auto &l) { l.setServerKeyShare(x25519); }, 51, "001d"},
        {"pre_shared_key, server", [](auto &l) { l.setSelectedIdentity(1); }, 41, "0001"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TLSExtensionList list;
        c.set(list);
        ASSERT_EQ(list.items().size(), 1u);
        EXPECT_EQ(list.items()[0].type, c.type);
        // The expected text passes through hex and back to lose its spaces, so both sides are
        // plain hex and a mismatch can be read in the output.
        EXPECT_EQ(ot::toHex(list.items()[0].data), ot::toHex(hex(c.data)));
    }
}

TEST(TlsExtensionData, SettersActOnTheFirstOfTheirTypeAndKeepOthers) {
    // An unknown type, two supported_groups and ec_point_formats.
    TLSExtensionList list = listOf("0019 7777 0001 aa 000a 0004 0002 0017 000b 0002 0101 000a 0004 0002 0018");
    // Replaces the data of the first supported_groups where it stands: 23 becomes 25, while the
    // second entry with 24 remains. The point formats already there keep their value 1, and the
    // cookie, being new, goes to the end.
    list.setSupportedGroups({25});
    list.setEcPointFormats({0});  // present: left alone
    list.setCookie(hex("01"));
    EXPECT_EQ(contents(list), (std::vector<std::pair<std::uint16_t, std::string>>{
                                  {0x7777, "aa"}, {10, "00020019"}, {11, "0101"}, {10, "00020018"}, {44, "000101"}}));
    std::vector<std::uint16_t> groups;
    // Getter and setter agree on the first entry, so the value just set is the one read back,
    // despite the duplicate.
    ASSERT_TRUE(list.getSupportedGroups(groups));
    EXPECT_EQ(groups, std::vector<std::uint16_t>{25});

    list.setPskKeyExchangeModes();
    // Two modes, 0 and 1, where the setter would write a list with mode 1 alone. Getting both back
    // proves that the present extension wasn't replaced.
    TLSExtensionList modes = withExtension(45, "02 0001");
    modes.setPskKeyExchangeModes();  // present: left alone
    ByteVector got;
    ASSERT_TRUE(modes.getPskKeyExchangeModes(got));
    EXPECT_EQ(got, hex("0001"));
}

TEST(TlsExtensionData, GettersDecodeAndRefuseMalformedData) {
    // Just the verdict of the getter is compared here, not the decoded values. An empty value is
    // judged by type: an empty renegotiation_info and an empty client key_share list are valid,
    // while an empty cookie or an empty list of groups or schemes is refused.
    struct Case {
        const char *name;
        std::uint16_t type;
        std::string data;
        bool decodes;
    };
    const std::vector<Case> cases = {
        {"supported_groups", 10, "0004 0017 0018", true},
        {"supported_groups odd length rounds up to a whole group", 10, "0001 0017", true},
        {"supported_groups length 0", 10, "0000", false},
        {"supported_groups cut short", 10, "0004 0017", false},
        {"signature_algorithms", 13, "0004 0403 0804", true},
        {"signature_algorithms length 0", 13, "0000", false},
        {"signature_algorithms length 1", 13, "0001 04", false},
        {"signature_algorithms cut short", 13, "0004 0403", false},
        {"supported_versions", 43, "04 0304 0303", true},
        {"supported_versions length 1", 43, "01 03", false},
        {"supported_versions cut short", 43, "04 0304", false},
        {"psk_key_exchange_modes", 45, "01 01", true},
        {"psk_key_exchange_modes count 0", 45, "00", false},
        {"psk_key_exchange_modes cut short", 45, "02 01", false},
        {"renegotiation_info empty", 0xFF01, "00", true},
        {"renegotiation_info cut short", 0xFF01, "0c 0102", false},
        {"renegotiation_info no count", 0xFF01, "", false},
        {"cookie", 44, "0002 abcd", true},
        {"cookie length 0", 44, "0000", false},
        {"cookie cut short", 44, "0003 abcd", false},
        {"key_share client empty list", 51, "0000", true},
        {"key_share client entry with empty key", 51, "0004 0017 0000", false},
        {"key_share client entry cut short", 51, "0008 0017 0004 0102", false},
        {"key_share client group cut short", 51, "0002 00", false},
        {"absent", 0x7777, "00", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TLSExtensionList list = withExtension(c.type, c.data);
        bool decoded = false;
        std::vector<std::uint16_t> values;
        std::vector<SignatureAndHashAlgorithm> schemes;
        std::vector<TLS13KeyShare> shares;
        ByteVector bytes;
        // Picks the getter that belongs to the type. Type 43 is read in its client form and 51 as
        // the client's list. The "absent" case asks two getters for types that the list doesn't
        // hold, and both have to say no.
        switch (c.type) {
        case 10: decoded = list.getSupportedGroups(values); break;
        case 13: decoded = list.getSignatureAlgorithms(schemes); break;
        case 43: decoded = list.getSupportedVersions(values); break;
        case 45: decoded = list.getPskKeyExchangeModes(bytes); break;
        case 0xFF01: decoded = list.getRenegotiationInfo(bytes); break;
        case 44: decoded = list.getCookie(bytes); break;
        case 51: decoded = list.getClientKeyShares(shares); break;
        default: decoded = list.getCookie(bytes) || list.getSupportedGroups(values); break;
        }
        EXPECT_EQ(decoded, c.decodes);
    }
}

TEST(TlsExtensionData, GettersIgnoreOtherTypesAndReadTheFirst) {
    const TLSExtensionList list =
        listOf("001a 7777 0002 0000 002b 0003 02 0304 002b 0003 02 0303 ff01 0001 00 002c 0003 0001 aa");
    std::vector<std::uint16_t> versions;
    ASSERT_TRUE(list.getSupportedVersions(versions));
    // Two supported_versions are present, 0x0304 and then 0x0303; the first one counts.
    EXPECT_EQ(versions, std::vector<std::uint16_t>{0x0304});
    ByteVector cookie;
    ASSERT_TRUE(list.getCookie(cookie));
    EXPECT_EQ(cookie, hex("aa"));
    // Filled beforehand to show that a getter replaces its output: an empty value must leave the
    // vector empty and not keep the 1.
    ByteVector renegotiation = {1};
    ASSERT_TRUE(list.getRenegotiationInfo(renegotiation));
    EXPECT_TRUE(renegotiation.empty());
    std::vector<std::uint16_t> groups;
    EXPECT_FALSE(list.getSupportedGroups(groups));

    std::uint16_t selected = 0;
    // The server's form has no count byte, just two bytes for the version. The same holds for the
    // selected identity, so a single byte is refused below.
    ASSERT_TRUE(withExtension(43, "0304").getSelectedVersion(selected));
    EXPECT_EQ(selected, 0x0304);
    ASSERT_TRUE(withExtension(41, "0002").getSelectedIdentity(selected));
    EXPECT_EQ(selected, 2);
    EXPECT_FALSE(withExtension(41, "00").getSelectedIdentity(selected));
}

TEST(TlsSignatureScheme, PssSchemesSwapTheirBytesOnTheWire) {
    struct Case {
        // In memory the hash comes first. Older schemes go out in the same order, so {4, 3} is
        // 0403, while PSS schemes have 08 as the high byte on the wire, so {4, 8} becomes 0804.
        // Writing and fromWire must make the same swap, or a scheme read from a peer would not
        // equal the same scheme held here.
        std::uint8_t hash, signature;
        std::string wire;
    };
    const std::vector<Case> cases = {
        {4, 8, "0804"}, {5, 8, "0805"}, {6, 8, "0806"}, {4, 3, "0403"}, {6, 3, "0603"}, {2, 1, "0201"}, {4, 1, "0401"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.wire);
        ByteVector out;
        SignatureAndHashAlgorithm{c.hash, c.signature}.write(out);
        EXPECT_EQ(ot::toHex(out), c.wire);
        const ByteVector wire = hex(c.wire);
        EXPECT_EQ(SignatureAndHashAlgorithm::fromWire(wire[0], wire[1]),
                  (SignatureAndHashAlgorithm{c.hash, c.signature}));
    }
    std::vector<SignatureAndHashAlgorithm> schemes;
    // The swap is applied entry by entry in a mixed list: 0805 turns into {5, 8}, while 0403 and
    // 0201 stay as they are.
    ASSERT_TRUE(withExtension(13, "0006 0805 0403 0201").getSignatureAlgorithms(schemes));
    EXPECT_EQ(schemes, (std::vector<SignatureAndHashAlgorithm>{{5, 8}, {4, 3}, {2, 1}}));
}

TEST(TlsKeyShare, EntriesCarryTheCurveOfTheirGroup) {
    for (const std::uint16_t group : {23, 24, 25}) {
        TLS13KeyShare entry;
        entry.setDomain(group);
        EXPECT_EQ(entry.group, group);
        EXPECT_EQ(entry.domain, tlsCurveDomain(group));
    }
    TLS13KeyShare entry;
    // Setting a group without a curve is an error on our side and throws. The same group in a
    // peer's list is kept with a null domain instead, because a client may offer groups we don't
    // support next to ones we do.
    EXPECT_THROW(entry.setDomain(29), std::runtime_error);

    // A client list with an x25519 share (no curve here) and a P-256 share.
    std::vector<TLS13KeyShare> shares;
    const std::string p256Point = "04" + std::string(128, 'a');
    // The x25519 entry takes 4 + 32 bytes and the P-256 entry 4 + 65, together 105 (0x69). The
    // second entry can be found only if the unsupported first one is stepped over by its full
    // length.
    ASSERT_TRUE(withExtension(51, "0069 001d 0020 " + std::string(64, '1') + " 0017 0041 " + p256Point)
                    .getClientKeyShares(shares));
    ASSERT_EQ(shares.size(), 2u);
    EXPECT_EQ(shares[0].group, 29);
    EXPECT_EQ(shares[0].domain, nullptr);
    EXPECT_EQ(shares[0].keyExchange, ByteVector(32, 0x11));
    EXPECT_EQ(shares[1].group, 23);
    EXPECT_EQ(shares[1].domain, tlsCurveDomain(23));
    EXPECT_EQ(ot::toHex(shares[1].keyExchange), p256Point);

    TLSECParameters params;
    ByteVector point;
    ASSERT_EQ(shares[1].toECDHParameters(params, point), IO_OK);
    EXPECT_EQ(params.curveType, TLSECParameters::NAMED_CURVE);
    EXPECT_EQ(params.namedCurve, 23);
    EXPECT_EQ(ot::toHex(point), p256Point);
    // Code that takes a share must expect this refusal for a null domain, since the list getter
    // lets such shares through.
    EXPECT_EQ(shares[0].toECDHParameters(params, point), IO_DECODE_ERROR);
    // An elliptic-curve point in the older key exchange has a one-byte length, so 255 bytes is the
    // most it can hold; 256 would wrap to 0.
    TLS13KeyShare oversized{23, tlsCurveDomain(23), ByteVector(256, 4)};
    EXPECT_EQ(oversized.toECDHParameters(params, point), IO_DECODE_ERROR);
}

TEST(TlsKeyShare, ServerEntryReadAsFullOrBareGroup) {
    struct Case {
        const char *name;
        std::string data;
        // The data doesn't tell the two forms apart, so the reader has to say which one it
        // expects. Two bytes alone are a valid HelloRetryRequest group, but a truncated entry when
        // a key is expected.
        bool bare;
        bool decodes;
        std::uint16_t group;
        std::string key;
    };
    const std::vector<Case> cases = {
        {"full entry", "0018 0002 0405", false, true, 24, "0405"},
        {"HelloRetryRequest group", "0018", true, true, 24, ""},
        {"group without a curve", "001d 0001 09", false, true, 29, "09"},
        {"empty key", "0017 0000", false, false, 0, ""},
        {"key cut short", "0017 0003 0405", false, false, 0, ""},
        {"no key length", "0017", false, false, 0, ""},
        {"group cut short", "00", true, false, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TLS13KeyShare entry;
        // Set before the getter runs, since it is an input that selects the form to parse.
        entry.bareGroup = c.bare;
        ASSERT_EQ(withExtension(51, c.data).getServerKeyShare(entry), c.decodes);
        if (!c.decodes) continue;
        EXPECT_EQ(entry.group, c.group);
        EXPECT_EQ(entry.domain, tlsCurveDomain(c.group));
        EXPECT_EQ(ot::toHex(entry.keyExchange), c.key);
    }
}

TEST(TlsPreSharedKey, IdentitiesCarryObfuscatedAgesAndZeroBinders) {
    const std::int64_t now = 1'700'000'000;
    std::list<TLSTicketRecord> tickets(2);
    tickets.front().ticket = hex("a1a2a3");
    // An age of 5 seconds gives 5,000 ms; with the constant 777 the result is 5,777 (0x1691). The
    // first ticket leaves ageAdd at its default, which adds nothing.
    tickets.front().receiveTime = now - 5;
    tickets.back().ticket = hex("b1");
    tickets.back().receiveTime = now - 4'294'968;  // the age wraps modulo 2^32
    tickets.back().ageAdd = 0x01020304;

    TLSExtensionList list;
    list.setPreSharedKey(tickets, 32, now);
    // The product 4,294,968,000 is 704 above 2^32, so the unsigned arithmetic wraps. With 777 and
    // 0x01020304 added, the result is 0x010208cd. The time is chosen just past the wrap, where a
    // wider sum that isn't reduced would give a different value.
    const std::uint32_t wrapped = static_cast<std::uint32_t>(4'294'968u * 1000u + 777u + 0x01020304u);
    char wrappedHex[9];
    std::snprintf(wrappedHex, sizeof wrappedHex, "%08x", wrapped);
    // One length byte (32) and 32 zero bytes. Two such binders make 2 * 33 = 66 (0x42) bytes, and
    // the identities (2 + 3 + 4) + (2 + 1 + 4) = 16 (0x10). The zeros hold the place until the
    // real binders can be computed over the message.
    const std::string binder = "20" + std::string(64, '0');
    ASSERT_EQ(list.items().size(), 1u);
    EXPECT_EQ(ot::toHex(list.items()[0].data),
              ot::toHex(hex("0010 0003 a1a2a3 00001691 0001 b1 " + std::string(wrappedHex) + " 0042 " + binder + binder)));
    EXPECT_EQ(list.items()[0].type, TLS_EXT_PRE_SHARED_KEY);

    std::vector<PskIdentity> identities;
    std::vector<ByteVector> binders;
    ASSERT_TRUE(list.getPreSharedKey(identities, binders));
    ASSERT_EQ(identities.size(), 2u);
    EXPECT_EQ(identities[0].identity, hex("a1a2a3"));
    EXPECT_EQ(identities[0].obfuscatedTicketAge, 5777u);
    EXPECT_EQ(identities[1].obfuscatedTicketAge, wrapped);
    EXPECT_EQ(binders, std::vector<ByteVector>(2, ByteVector(32, 0)));
}

TEST(TlsPreSharedKey, BindersReplacedAndExtensionMovedLast) {
    std::list<TLSTicketRecord> tickets(2);
    tickets.front().ticket = hex("01");
    tickets.back().ticket = hex("02");
    TLSExtensionList list;
    list.setRenegotiationInfo({});
    // One binder of 48 bytes is reserved for each ticket. The extension is added in the middle on
    // purpose, so that the move to the end can be seen.
    list.setPreSharedKey(tickets, 48, 0);
    list.setKeyShares({});
    list.setCookie(hex("cc"));  // appended behind pre_shared_key, as after a HelloRetryRequest
    const std::size_t before = list.encodedLength();

    // Swaps in the real binders and moves the extension behind the cookie, because TLS 1.3 demands
    // that pre_shared_key be the last one in a ClientHello. The encoded length must not change:
    // binders are computed over a message whose length fields already count them, so another size
    // would make them invalid.
    list.setPskBinders({ByteVector(48, 0x5a), ByteVector(48, 0xa5)});
    EXPECT_EQ(list.encodedLength(), before);
    ASSERT_EQ(list.items().size(), 4u);
    EXPECT_EQ(list.items()[0].type, TLS_EXT_RENEGOTIATION_INFO);
    EXPECT_EQ(list.items()[1].type, TLS_EXT_KEY_SHARE);
    EXPECT_EQ(list.items()[2].type, TLS_EXT_COOKIE);
    EXPECT_EQ(list.items()[3].type, TLS_EXT_PRE_SHARED_KEY);
    std::vector<PskIdentity> identities;
    std::vector<ByteVector> binders;
    ASSERT_TRUE(list.getPreSharedKey(identities, binders));
    EXPECT_EQ(identities.size(), 2u);
    // The identities have to survive the replacement in their order, since a binder belongs to the
    // identity at the same position.
    EXPECT_EQ(identities[1].identity, hex("02"));
    EXPECT_EQ(binders, (std::vector<ByteVector>{ByteVector(48, 0x5a), ByteVector(48, 0xa5)}));

    TLSExtensionList none;
    none.setCookie(hex("cc"));
    // Written out as try and catch to compare the text as well. The Polish message says that the
    // extension should already be here: binders can replace reserved ones but not create the
    // extension.
    try {
        none.setPskBinders({ByteVector(32, 0)});
        FAIL() << "no pre_shared_key";
    } catch (const VididException &e) {
        EXPECT_STREQ(e.what(), "to rozszerzenie juz powinno tu byc");
    }
}

TEST(TlsPreSharedKey, MalformedOffersRefused) {
    // The smallest valid offer: a one-byte identity takes 2 + 1 + 4 = 7 bytes, and a 32-byte
    // binder with its length byte takes 33 (0x21). Most cases below go just under one of these
    // limits, for instance a binder list of 32 bytes whose own lengths add up but which is too
    // short to hold a valid binder.
    const std::string identity = "0007 0001 aa 00000000";
    const std::string binder32 = "20" + std::string(64, '0');
    struct Case {
        const char *name;
        std::string data;
        bool decodes;
    };
    const std::vector<Case> cases = {
        {"one identity, one binder", identity + " 0021 " + binder32, true},
        {"identities length 6", "0006 0000 00000000 0021 " + binder32, false},
        {"empty identity", "0007 0000 00000000 00 0021 " + binder32, false},
        {"identity cut short", "0007 0001 aa 0000", false},
        {"no binders", identity, false},
        {"binders length 32", identity + " 0020 1f" + std::string(62, '0'), false},
        {"binder of 31 bytes", identity + " 0021 1f" + std::string(64, '0'), false},
        {"binder cut short", identity + " 0021 20" + std::string(40, '0'), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<PskIdentity> identities;
        std::vector<ByteVector> binders;
        EXPECT_EQ(withExtension(41, c.data).getPreSharedKey(identities, binders), c.decodes);
    }
}

namespace {

// The first record `openssl s_client` sends to a listener of ours: its ClientHello.
ByteVector captureClientHello(const std::vector<std::string> &options) {
    // Close-on-exec keeps the listener out of the openssl process started below.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port was left at 0, so the system picks a free one and getsockname reads it back for the
    // command line. The order of the calls matters: the socket has to listen before the client
    // starts, or its connection would be refused.
    if (::bind(listener, reinterpret_cast<sockaddr *>(&address), size) != 0 || ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &size) != 0) {
        ::close(listener);
        throw std::runtime_error("no listener");
    }
    std::vector<std::string> argv = {"openssl", "s_client", "-connect",
                                     "127.0.0.1:" + std::to_string(ntohs(address.sin_port))};
    argv.insert(argv.end(), options.begin(), options.end());
    orvalis::test::PeerProcess client(argv);
    ByteVector record;
    pollfd ready{listener, POLLIN, 0};
    // Waits at most ten seconds for a connection, so a missing or failing openssl program gives an
    // empty record instead of a test that hangs.
    if (::poll(&ready, 1, 10000) == 1) {
        const int connection = ::accept(listener, nullptr, nullptr);
        std::uint8_t chunk[4096];
        // One read may return just part of the record. The loop first wants the five header bytes
        // and then as many more as the header declares; the size check on the left keeps bytes 3
        // and 4 from being read too early. A timeout or a closed connection ends it with whatever
        // has arrived.
        while (record.size() < 5 || record.size() < 5u + (record[3] << 8 | record[4])) {
            pollfd more{connection, POLLIN, 0};
            if (::poll(&more, 1, 10000) != 1) break;
            const ssize_t got = ::read(connection, chunk, sizeof chunk);
            if (got <= 0) break;
            record.insert(record.end(), chunk, chunk + got);
        }
        ::close(connection);
    }
    ::close(listener);
    return record;
}

// The extension block of a ClientHello record.
InputBuffer extensionBlockOf(const ByteVector &record) {
    // The fixed parts end at offset 43, where the session id's length byte stands. Each variable
    // field is then skipped by its own length plus the size of its length field: one byte for the
    // session id and the compression methods, two for the cipher suites. The at() calls throw if
    // the record stops short of a length byte.
    std::size_t at = 5 + 4 + 2 + 32;  // record and handshake headers, version, random
    at += 1 + record.at(at);          // session id
    at += 2 + (record.at(at) << 8 | record.at(at + 1));  // cipher suites
    at += 1 + record.at(at);                               // compression methods
    InputBuffer in;
    in.append(record.data() + at, record.size() - at);
    return in;
}

}  // namespace

TEST(TlsExtensionInterop, ReadsTheClientHelloOfOpenSsl) {
    const ByteVector record =
        captureClientHello({"-servername", "orvalis.test", "-groups", "P-256:P-384", "-no_ticket"});
    // Without a usable openssl program the test is skipped and doesn't fail. The next checks make
    // sure that the bytes are a handshake record (22) with a ClientHello (1) before offsets are
    // computed from them.
    if (record.size() < 5) GTEST_SKIP() << "openssl s_client sent nothing";
    ASSERT_EQ(record[0], 22);
    ASSERT_EQ(record[5], 1);
    InputBuffer in = extensionBlockOf(record);
    TLSExtensionList list;
    ASSERT_EQ(list.read(in), IO_OK);
    EXPECT_EQ(in.remaining(), 0u);
    ByteVector rewritten;
    list.write(rewritten);
    // The extension block is the last part of a ClientHello, so what is written again must equal
    // the tail of the record, byte for byte, including types this code doesn't know.
    EXPECT_EQ(rewritten, ByteVector(record.end() - static_cast<std::ptrdiff_t>(rewritten.size()), record.end()));

    std::vector<std::uint16_t> versions;
    ASSERT_TRUE(list.getSupportedVersions(versions));
    EXPECT_NE(std::find(versions.begin(), versions.end(), 0x0304), versions.end());
    std::vector<std::uint16_t> groups;
    ASSERT_TRUE(list.getSupportedGroups(groups));
    EXPECT_EQ(groups, (std::vector<std::uint16_t>{23, 24}));
    std::vector<SignatureAndHashAlgorithm> schemes;
    ASSERT_TRUE(list.getSignatureAlgorithms(schemes));
    // Membership is checked instead of the whole list, because the schemes offered depend on the
    // installed OpenSSL. The groups above can be compared exactly, since the command line sets
    // them. {4, 8} and {4, 3} are SHA-256 with RSA-PSS and with ECDSA.
    EXPECT_NE(std::find(schemes.begin(), schemes.end(), SignatureAndHashAlgorithm{4, 8}), schemes.end());
    EXPECT_NE(std::find(schemes.begin(), schemes.end(), SignatureAndHashAlgorithm{4, 3}), schemes.end());
    ByteVector modes;
    ASSERT_TRUE(list.getPskKeyExchangeModes(modes));
    EXPECT_NE(std::find(modes.begin(), modes.end(), 1), modes.end());
    const TLSExtension *serverName = list.find(TLS_EXT_SERVER_NAME);
    ASSERT_NE(serverName, nullptr);
    TLSExtensionList ours;
    ours.setServerName("orvalis.test");
    // The same host name encoded by two implementations must give the same bytes, which checks our
    // setter against an outside reference.
    EXPECT_EQ(serverName->data, ours.items()[0].data);

    // OpenSSL's P-256 share is a point our TLS 1.3 server takes.
    std::vector<TLS13KeyShare> shares;
    ASSERT_TRUE(list.getClientKeyShares(shares));
    // Two groups are offered but a key is sent for the first one alone; a server that wants the
    // other has to ask with a HelloRetryRequest.
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0].group, 23);
    EXPECT_EQ(shares[0].keyExchange.size(), 65u);
    TLSSoftwareKeyServices keys;
    TLS13EcDhe server(2, &keys);
    // Goes beyond parsing: the received share is passed to the server's side of the key exchange,
    // which must accept it.
    EXPECT_EQ(server.generateExchangeKey(&shares[0]), IO_OK);
}

namespace {

std::vector<std::uint16_t> typesOf(const TLSExtensionList &list) {
    std::vector<std::uint16_t> types;
    for (const TLSExtension &extension : list.items()) types.push_back(extension.type);
    return types;
}

}  // namespace

TEST(TlsClientExtensions, OfferedInWireOrderForTheVersionsAimedAt) {
    TLS13KeyShare share;
    share.setDomain(23);
    share.keyExchange = ByteVector(65, 4);
    // Declared ahead of the cases, which hold a pointer to this list and not a copy.
    std::list<TLSTicketRecord> tickets(2);
    tickets.front().ticket = hex("01");
    tickets.back().ticket = hex("02");

    struct Case {
        const char *name;
        // Defaults stand for a client without TLS 1.3 and without a host name. renegotiation_info
        // (0xFF01) depends on the older versions being enabled and server_name on a non-empty
        // host; 43, 45 and 51 come with TLS 1.3, and 41 comes last when tickets are given.
        TLSClientExtensionValues values;
        std::vector<std::uint16_t> types;
    };
    std::vector<Case> cases(4);
    cases[0] = {"TLS 1.2 only", {}, {0xFF01, 13, 11, 10}};
    cases[1] = {"TLS 1.2 with a host name", {}, {0xFF01, 0, 13, 11, 10}};
    cases[1].values.hostName = "orvalis.test";
    cases[2] = {"TLS 1.3 only", {}, {13, 11, 10, 43, 45, 51}};
    cases[2].values.legacyVersions = false;
    cases[2].values.tls13 = true;
    cases[2].values.keyShare = share;
    cases[3] = {"TLS 1.3 resumption, TLS 1.2 and 1.0 enabled", {}, {0xFF01, 0, 13, 11, 10, 43, 45, 51, 41}};
    cases[3].values.hostName = "h";
    cases[3].values.tls13 = true;
    cases[3].values.lowerVersions = {0x0303, 0x0301};
    cases[3].values.keyShare = share;
    cases[3].values.tickets = &tickets;
    cases[3].values.binderLength = 32;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TLSExtensionList list;
        setClientHelloExtensions(list, c.values);
        EXPECT_EQ(typesOf(list), c.types);
    }

    TLSExtensionList list;
    setClientHelloExtensions(list, cases[3].values);
    // A count of 6 bytes, then 0x0304 ahead of the lower versions in the order in which they were
    // given.
    EXPECT_EQ(ot::toHex(list.find(TLS_EXT_SUPPORTED_VERSIONS)->data), "06030403030301");
    std::vector<PskIdentity> identities;
    std::vector<ByteVector> binders;
    ASSERT_TRUE(list.getPreSharedKey(identities, binders));
    EXPECT_EQ(identities.size(), 2u);
    EXPECT_EQ(binders.size(), 2u);

    // The second ClientHello after a HelloRetryRequest: key_share in place,
    // the cookie appended, the binders set again behind it.
    TLS13KeyShare retry;
    retry.setDomain(24);
    retry.keyExchange = ByteVector(97, 4);
    // A share for P-384 has 1 + 2 * 48 = 97 bytes. It replaces the P-256 share at the same
    // position, so a single share remains. The cookie lands behind pre_shared_key at first;
    // setting the binders afterwards brings 41 back to the end, which is why that call comes last.
    list.setKeyShares({retry});
    list.setCookie(hex("c0"));
    list.setPskBinders({ByteVector(32, 1), ByteVector(32, 2)});
    EXPECT_EQ(typesOf(list), (std::vector<std::uint16_t>{0xFF01, 0, 13, 11, 10, 43, 45, 51, 44, 41}));
    std::vector<TLS13KeyShare> shares;
    ASSERT_TRUE(list.getClientKeyShares(shares));
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0].group, 24);
}
