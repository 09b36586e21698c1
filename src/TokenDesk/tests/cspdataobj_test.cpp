// The CSP data object's record: what it encodes (read back by openssl
// asn1parse), what it decodes, and the DER it refuses.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/TokenDesk/cspdataobj.h"
#include "testsupport/hex.h"
#include "testsupport/run_command.h"

namespace {

using Field = CSPContainerObj_v11;
using Bytes = std::vector<std::uint8_t>;

// The length is written as one short-form octet, so the content may hold at most 127 octets; the
// cast would cut a longer size without an error. For example tlv(0x81, {1, 2, 3}) gives 81 03 01
// 02 03.
Bytes tlv(std::uint8_t tag, const Bytes &content) {
    Bytes out{tag, static_cast<std::uint8_t>(content.size())};
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes text(const std::string &s) { return Bytes(s.begin(), s.end()); }

TEST(CspRecord, EncodesWhatOpensslReads) {
    CSPDataObj_v11 record;
    CSPContainerObj_v11 *first = record.AddContainer();
    ASSERT_NE(first, nullptr);
    // A container starts out non-default, which is why the second one, never marked, is expected
    // to encode its flag as 00.
    EXPECT_FALSE(first->IsDefault());
    first->SetDefault(true);
    ASSERT_TRUE(first->SetName(CString::fromUtf8("Karta Łódź:0123")));
    const Bytes id{0x01, 0x02, 0x03};
    const Bytes hash(20, 0xAB);
    ASSERT_TRUE(first->SetField(Field::SignatureKeyId, id.data(), id.size()));
    ASSERT_TRUE(first->SetField(Field::ExchangeCertHash, hash.data(), hash.size()));
    CSPContainerObj_v11 *second = record.AddContainer();
    ASSERT_TRUE(second->SetName(CString("b")));

    Bytes der;
    ASSERT_TRUE(record.Encode(der));
    // The name literal is split before its "d" because a hex escape swallows each hex digit that
    // follows, so \xB3d would be read as one oversized escape. The name takes 18 octets, the first
    // container 52 with its header and the second 8, so the outer length is 60 (0x3C) and still
    // fits tlv.
    const Bytes expected = tlv(
        0x30, cat({tlv(0x30, cat({tlv(0x01, {0xFF}), tlv(0x80, text("Karta \xC5\x81\xC3\xB3" "d\xC5\xBA:0123")),
                                  tlv(0x81, id), tlv(0x84, hash)})),
                   tlv(0x30, cat({tlv(0x01, {0x00}), tlv(0x80, text("b"))}))}));
    EXPECT_EQ(orvalis::test::toHex(der), orvalis::test::toHex(expected));

    const auto parsed = orvalis::test::runCommand({"openssl", "asn1parse", "-inform", "DER"},
                                                  std::string(der.begin(), der.end()));
    ASSERT_TRUE(parsed.ok()) << parsed.err;
    // DER writes true as FF, which openssl prints as 255. Tags 0x81 and 0x84 appear as cont [ 1 ]
    // and cont [ 4 ]; an unset field must leave no element, hence no cont [ 2 ].
    EXPECT_NE(parsed.out.find("BOOLEAN           :255"), std::string::npos) << parsed.out;
    EXPECT_NE(parsed.out.find("BOOLEAN           :0"), std::string::npos) << parsed.out;
    EXPECT_NE(parsed.out.find("cont [ 1 ]"), std::string::npos) << parsed.out;
    EXPECT_NE(parsed.out.find("cont [ 4 ]"), std::string::npos) << parsed.out;
    EXPECT_EQ(parsed.out.find("cont [ 2 ]"), std::string::npos) << parsed.out;

    CSPDataObj_v11 back;
    ASSERT_EQ(back.Decode(der.data(), der.size()), 1);
    ASSERT_EQ(back.GetContainerCount(), 2);
    // With two containers the valid indices are 0 and 1; one past the end must give null.
    EXPECT_EQ(back.GetContainer(2), nullptr);
    CSPContainerObj_v11 *read = back.GetContainer(0);
    EXPECT_TRUE(read->IsDefault());
    EXPECT_EQ(read->GetName(), CString::fromUtf8("Karta Łódź:0123"));
    EXPECT_EQ(read->GetField(Field::SignatureKeyId), id);
    EXPECT_EQ(read->GetField(Field::ExchangeCertHash), hash);
    EXPECT_FALSE(read->HasField(Field::ExchangeKeyId));
    EXPECT_FALSE(read->HasField(Field::SignatureCertHash));
    // Pointers are compared, so the default container must be the very object held in the list and
    // not a copy.
    EXPECT_EQ(back.getDefaultContainer(), read);

    // A copy is independent of its source.
    CSPDataObj_v11 copy;
    copy = back;
    // Removing a field from the source after the assignment would show up in the copy if the two
    // shared containers. Encoding the copy afterwards must still give the first octets.
    back.GetContainer(0)->RemoveField(Field::SignatureKeyId);
    EXPECT_TRUE(copy.GetContainer(0)->HasField(Field::SignatureKeyId));
    Bytes again;
    ASSERT_TRUE(copy.Encode(again));
    EXPECT_EQ(again, der);
}

TEST(CspRecord, ContainerListOperations) {
    CSPDataObj_v11 record;
    CSPContainerObj_v11 *a = record.AddContainer();
    a->SetName(CString("a"));
    // Pointer `a` is used again after this call, so adding a container must leave the earlier ones
    // where they are in memory. Renaming `b` must also not touch the name of `a`.
    CSPContainerObj_v11 *b = record.AddContainerCopy(*a);
    ASSERT_NE(b, nullptr);
    b->SetName(CString("b"));
    b->SetDefault(true);
    EXPECT_EQ(record.GetContainer(0)->GetName(), CString("a"));
    EXPECT_EQ(record.getDefaultContainer(), b);
    EXPECT_TRUE(record.RemoveContainer(a));
    CSPContainerObj_v11 stranger;
    // Removal goes by membership in the list: a container that was never added is refused and the
    // count stays 1.
    EXPECT_FALSE(record.RemoveContainer(&stranger));
    EXPECT_EQ(record.GetContainerCount(), 1);
    // The last container left is `b`, which was also the default, so afterwards no default may be
    // reported.
    record.RemoveLastContainer();
    EXPECT_EQ(record.GetContainerCount(), 0);
    EXPECT_EQ(record.getDefaultContainer(), nullptr);
    // An empty record is an empty SEQUENCE, and decodes.
    Bytes der;
    ASSERT_TRUE(record.Encode(der));
    EXPECT_EQ(der, (Bytes{0x30, 0x00}));
    EXPECT_EQ(record.Decode(der.data(), der.size()), 1);
}

TEST(CspRecord, RefusesWhatIsNotOneDerRecord) {
    const Bytes good = tlv(0x30, tlv(0x30, cat({tlv(0x01, {0xFF}), tlv(0x80, text("n")), tlv(0x82, {7})})));
    CSPDataObj_v11 probe;
    // The base record must decode first, otherwise the cases built from it could fail for some
    // other reason than their one change.
    ASSERT_EQ(probe.Decode(good.data(), good.size()), 1);

    // Cases differ from a good record by one defect. 0xA1 is tag 0x81 with the constructed bit
    // 0x20 set, and the last case is closed by 00 00, a form BER allows and DER forbids. In
    // "length past the end" the outer header promises five octets where four follow.
    const struct {
        const char *what;
        Bytes der;
    } cases[] = {
        {"empty", {}},
        {"trailing byte", cat({good, {0x00}})},
        {"truncated", Bytes(good.begin(), good.end() - 1)},
        {"not a sequence", tlv(0x31, {})},
        {"no name", tlv(0x30, tlv(0x30, tlv(0x01, {0xFF})))},
        {"no default flag", tlv(0x30, tlv(0x30, tlv(0x80, text("n"))))},
        {"fields out of order", tlv(0x30, tlv(0x30, cat({tlv(0x01, {0}), tlv(0x80, {}), tlv(0x82, {1}), tlv(0x81, {1})})))},
        {"field twice", tlv(0x30, tlv(0x30, cat({tlv(0x01, {0}), tlv(0x80, {}), tlv(0x81, {1}), tlv(0x81, {1})})))},
        {"unknown field", tlv(0x30, tlv(0x30, cat({tlv(0x01, {0}), tlv(0x80, {}), tlv(0x85, {1})})))},
        {"constructed field", tlv(0x30, tlv(0x30, cat({tlv(0x01, {0}), tlv(0x80, {}), tlv(0xA1, tlv(0x04, {1}))})))},
        {"optional field before the name", tlv(0x30, tlv(0x30, cat({tlv(0x01, {0}), tlv(0x81, {1})})))},
        {"length past the end", {0x30, 0x05, 0x30, 0x03, 0x01, 0x01}},
        {"indefinite length", {0x30, 0x80, 0x30, 0x05, 0x01, 0x01, 0xFF, 0x80, 0x00, 0x00, 0x00}},
    };
    for (const auto &c : cases) {
        CSPDataObj_v11 record;
        // The record holds a container beforehand, so a count of 0 proves that a refused decode
        // drops the old content and keeps nothing half read.
        record.AddContainer();
        EXPECT_LT(record.Decode(c.der.data(), c.der.size()), 1) << c.what;
        EXPECT_EQ(record.GetContainerCount(), 0) << c.what;
    }
}

}  // namespace
