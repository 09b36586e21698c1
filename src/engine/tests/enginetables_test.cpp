/*
 * Pins down fixed lookup tables and a few objects that must be ready before main: TLS suites,
 * digest lengths, result codes of remote services and LDAP attributes. An absent key is answered
 * in three ways, and callers must handle the right one: a null pointer for suites,
 * std::out_of_range for the hash maps and std::nullopt for the service results.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "src/engine/enginetables.h"
#include "src/netclients/ldapattributetable.h"
#include "src/tls/tls_tables.h"

namespace {

TEST(TlsTables, SuitesByVersion) {
    const TlsCipherSuite *s = findTlsCipherSuite(TLS_VERSION_33, 0xFF33);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->name, "TLS_DHE_TIRVA3RSA_WITH_AES_128_CBC_SHA");
    EXPECT_EQ(s->hash, 1);
    EXPECT_EQ(s->authentication, 1);
    EXPECT_EQ(s->bulkCipher, 6);
    EXPECT_EQ(s->keyExchange, 1);
    // The version is part of the key: the suite found above under TLS_VERSION_33 does not exist
    // under TLS_VERSION_34.
    EXPECT_EQ(findTlsCipherSuite(TLS_VERSION_34, 0xFF33), nullptr);
    EXPECT_EQ(findTlsCipherSuite(TLS_VERSION_33, 0x009C), nullptr);  // AES_128_GCM without ECDHE/DHE
    EXPECT_NE(findTlsCipherSuite(TLS_VERSION_34, 0x1301), nullptr);
    EXPECT_NE(findTlsCipherSuite(TLS_VERSION_34, 0x1302), nullptr);
    EXPECT_EQ(findTlsCipherSuite(TLS_VERSION_34, 0x1303), nullptr);
    EXPECT_EQ(findTlsCipherSuite(TLS_VERSION_34, 0xC02C), nullptr);
    EXPECT_EQ(findTlsCipherSuite(TLS_VERSION_31, 0x1301), nullptr);

    std::size_t count = 0;
    const TlsCipherSuite *rows = tls12CipherSuites(count);
    ASSERT_EQ(count, 21u);
    EXPECT_EQ(rows[0].id, 0xC02C);
    EXPECT_EQ(rows[20].id, 0x000A);
    // The call overwrites `count`, which held 21 until here, so the next line checks the size of
    // the second table.
    EXPECT_EQ(tls13CipherSuites(count)[0].id, 0x1302);
    EXPECT_EQ(count, 2u);
}

TEST(TlsTables, HashMapsThrowForAbsentKeys) {
    EXPECT_EQ(tlsDigestLength(1), 20);
    EXPECT_EQ(tlsDigestLength(5), 64);
    // The mapping is no plain subtraction: 4 gives 3 and 6 gives 5, yet 3 has no entry and throws
    // below.
    EXPECT_EQ(tlsHashOfSignatureHash(4), 3);
    EXPECT_EQ(tlsHashOfSignatureHash(6), 5);
    for (int hash : {2, 0}) EXPECT_THROW(tlsDigestLength(hash), std::out_of_range) << hash;
    for (int code : {1, 3}) {
        try {
            tlsHashOfSignatureHash(static_cast<std::uint8_t>(code));
            // Reached only if nothing was thrown. The try block is needed because the message is
            // checked too, not just the exception type.
            ADD_FAILURE() << code;
        } catch (const std::out_of_range &e) {
            EXPECT_STREQ(e.what(), "invalid map<K, T> key");
        }
    }
}

TEST(RemoteServiceMaps, Results) {
    EXPECT_EQ(sealServiceErrorResult(0), 1);
    EXPECT_EQ(sealServiceErrorResult(18), 19);
    // Code 18 is still mapped, to 19, and code 19 is already outside the table.
    EXPECT_EQ(sealServiceErrorResult(19), std::nullopt);
    EXPECT_EQ(sealServiceErrorResult(-1), std::nullopt);
    // Here 0 is a mapped result, so an absent code must be recognised by nullopt and not by zero.
    EXPECT_EQ(sealConnectorKeyManagerResult(16), 0);
    EXPECT_EQ(sealConnectorKeyManagerResult(1), 102);
    EXPECT_EQ(sealConnectorKeyManagerResult(14), 72);
    EXPECT_EQ(sealConnectorKeyManagerResult(21), std::nullopt);
    EXPECT_EQ(remoteSignatureStatusResult("KEY_BLOCKED"), 83);
    // Status names are matched with their case.
    EXPECT_EQ(remoteSignatureStatusResult("key_blocked"), std::nullopt);
    EXPECT_EQ(remoteSignatureStatusResult("NO_KEY_TO_SIGN"), 37);
}

TEST(LdapAttributeTable, BuiltBeforeMain) {
    const LdapAttributeTable &table = ldapAttributeTable();
    ASSERT_EQ(table.size(), 9u);
    EXPECT_EQ(table.front().filterTerm, "(cn=$cn)");
    // The order of the rows is fixed as well: this is the eighth of nine.
    EXPECT_EQ(std::next(table.begin(), 7)->filterTerm, "(userPrincipalName=$mail)");
    EXPECT_EQ(table.back().displayName, "Lokalizacja");
}

}  // namespace

#include "libutils/src/filelogger.h"
#include "src/engine/networkmanager.h"

namespace {

TEST(StartUpObjects, BuiltBeforeMain) {
    EXPECT_EQ(networkManagerList.GetCount(), 0);
    EXPECT_EQ(fileLogger, getLogger());
}

}  // namespace
