#include "libpkcs15/asnpkcs15read.h"

#include <gtest/gtest.h>

#include "libasn/asnint.h"
#include "libasn/asnocstr.h"

#include "pkcs15test.h"

namespace {

using namespace pkcs15test;

// INTEGER, then OCTET STRING (either form), then [0] INTEGER (implicit or explicit).
struct Record {
    ASNinteger number;
    ASNoctstr octets;
    ASNinteger tagged{0x80};
    bool wasNumber = false, wasOctets = false, wasTagged = false;

    Record() { pkcs15asn::setExplicitForm(tagged, false); }

    int read(const Bytes &contents, int budget) {
        const pkcs15asn::OrderedMember members[] = {
            {0x02, false, &number, &wasNumber},
            {0x04, true, &octets, &wasOctets},
            {0x80, true, &tagged, &wasTagged, pkcs15asn::takeEitherForm},
        };
        MemFile in(const_cast<std::uint8_t *>(contents.data()), static_cast<int>(contents.size()), false);
        return pkcs15asn::readOrderedMembers(in, budget, 0, members);
    }
};

struct Case {
    const char *name;
    const char *hex;
    int budget;  // -1: the whole input
    int result;
    bool number, octets, tagged;
};

const Case kCases[] = {
    {"nothing", "", -1, 1, false, false, false},
    {"all in order", "0201010401aa800105", -1, 1, true, true, true},
    {"first and last", "020101800105", -1, 1, true, false, true},
    {"constructed octets", "24030401aa", -1, 1, false, true, false},
    {"explicit tagged", "a003020105", -1, 1, false, false, true},
    {"stops at the budget", "0201010401aa", 3, 1, true, false, false},
    {"out of order", "0401aa020101", -1, 0, false, false, false},
    {"repeated", "020101020102", -1, 0, false, false, false},
    {"unknown tag", "0500", -1, 0, false, false, false},
    {"constructed form not accepted", "2203020101", -1, 0, false, false, false},
    {"member refuses its contents", "a0030401ff", -1, 0, false, false, false},
    {"element beyond the budget", "0201010401aa", 5, 0, false, false, false},
};

TEST(Pkcs15OrderedMembers, ReadTable) {
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        const Bytes der = fromHex(c.hex);
        Record record;
        const int r = record.read(der, c.budget < 0 ? static_cast<int>(der.size()) : c.budget);
        EXPECT_EQ(r, c.result);
        if (r != 1) continue;
        EXPECT_EQ(record.wasNumber, c.number);
        EXPECT_EQ(record.wasOctets, c.octets);
        EXPECT_EQ(record.wasTagged, c.tagged);
    }
}

TEST(Pkcs15OrderedMembers, ValuesLandInTheirMembers) {
    Record record;
    ASSERT_EQ(record.read(fromHex("0201070401aaa003020105"), 11), 1);
    EXPECT_EQ(record.number.toUint64(), 7u);
    ASSERT_EQ(record.octets.length, 1);
    EXPECT_EQ(record.octets.valueData()[0], 0xAA);
    EXPECT_TRUE(pkcs15asn::isExplicitForm(record.tagged));
    EXPECT_EQ(record.tagged.toUint64(), 5u);
}

}  // namespace
