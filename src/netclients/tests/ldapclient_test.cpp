/*
 * Tests LdapClient against a directory server shared by the whole suite: filter templates, paged
 * certificate searches, searches by name, CRL searches, binds, error codes and the size limit. A
 * test takes a server description from the fixture, changes its base, scope, filter or
 * credentials, runs a search and compares the result code and the objects found. Searches by name
 * expand the template in the filter first, while searches by filter send the given text as it is.
 * The template tests need no server and so do not use the fixture class.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "src/engine/tests/dn_fixture.h"
#include "src/engine/tests/ldap_directory.h"
#include "src/netclients/ldapclient.h"
#include "src/quenzellibs/tests/loopback_server.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/crl_oracle.h"
#include "testsupport/peer_process.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

using namespace orvalis::test;

namespace {

using ldapfixture::Directory;
using ldapfixture::kPeople;
using ldapfixture::Made;

// Created once before the first LdapClientTest and deleted after the last; it is null outside that
// time, so only tests of that fixture may use it.
Directory *directory = nullptr;

class LdapClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // No Kerberos ticket can be found.
        ::setenv("KRB5CCNAME", "FILE:/nonexistent/orvalis-krb5cc", 1);
        directory = new Directory();
    }
    static void TearDownTestSuite() {
        delete directory;
        directory = nullptr;
    }
};

// Encodes the certificates found again, in list order, so that tests can compare them octet by
// octet with the originals.
std::vector<Bytes> ders(ASNsequenceList<SignedCertificate> &list) {
    std::vector<Bytes> out;
    for (ListPosition pos = list.GetHeadPosition(); pos;) {
        Bytes der;
        list.GetNext(pos)->encode(der);
        out.push_back(der);
    }
    return out;
}

// Builds a name from OID and value pairs in the order given. Values are std::string so that they
// can hold a NUL.
std::unique_ptr<DistinguishedName> nameOf(std::initializer_list<std::pair<const char *, std::string>> attributes) {
    auto name = std::make_unique<DistinguishedName>();
    for (const auto &[oid, value] : attributes) dnfixture::addRaw(*name, oid, 12, value);
    return name;
}

}  // namespace

TEST(LdapFilterTemplate, Expansion) {
    auto name = nameOf({{"2.5.4.6", "PL"}, {"2.5.4.3", "Jan (test)"}, {"1.2.840.113549.1.9.1", "a*b@x.pl"}});
    struct Case {
        const char *filterTemplate, *expected;
    };
    // Parentheses and the asterisk become a backslash and two hex digits, as LDAP filters require.
    // The name has no organization, so "$o" stays as written, and text that matches no variable is
    // left alone.
    const Case cases[] = {
        {"(&(cn=$cn)(c=$c))", "(&(cn=Jan \\28test\\29)(c=PL))"},
        {"(|(mail=$mail)(o=$o))", "(|(mail=a\\2ab@x.pl)(o=$o))"},
        {"$ou$x$", "$ou$x$"},
        {"", ""},
    };
    for (const Case &c : cases) EXPECT_EQ(LdapClient::expandFilterTemplate(c.filterTemplate, *name), c.expected);

    // A value holding a variable is inserted once, not expanded again; a
    // backslash and a NUL are escaped too.
    auto tricky = nameOf({{"2.5.4.3", std::string("$cn\\x\0y", 7)}, {"2.5.4.10", "Firma"}});
    EXPECT_EQ(LdapClient::expandFilterTemplate("(&(cn=$cn)(o=$o))", *tricky), "(&(cn=$cn\\5cx\\00y)(o=Firma))");
    EXPECT_EQ(LdapClient::attributeValueForFilter(*tricky, "2.5.4.10"), "Firma");
    // A missing attribute gives an empty value here, whereas the template expansion keeps the
    // variable in the text.
    EXPECT_EQ(LdapClient::attributeValueForFilter(*tricky, "2.5.4.6"), "");
}

TEST_F(LdapClientTest, PagedSearchCollectsAllPagesInEachScope) {
    struct Case {
        const char *rootDn;
        int scope;
        std::size_t count;
    };
    // Scope 0 is the base entry alone, 1 its direct children, 2 the whole subtree. The ou=people
    // entry holds no certificate itself, hence 0, 0 and kPeople; from dc=test the people are two
    // levels down, so scope 1 finds nothing and scope 2 adds three certificates stored elsewhere.
    const Case cases[] = {
        {"cn=user7,ou=people,dc=test", 0, 1},
        {"ou=people,dc=test", 0, 0},
        {"ou=people,dc=test", 1, kPeople},
        {"dc=test", 1, 0},
        {"dc=test", 2, kPeople + 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.rootDn) + " scope " + std::to_string(c.scope));
        SrvDsc server = directory->server(c.rootDn, c.scope);
        server.attributes = {"userCertificate;binary"};
        LdapClient client(5);
        ASNsequenceList<SignedCertificate> results;
        EXPECT_EQ(client.searchCertificatesByFilter(server, std::nullopt, results), 0);
        EXPECT_EQ(static_cast<std::size_t>(results.GetCount()), c.count);
    }
    // All attributes, the filter given; values that are no certificates are skipped.
    LdapClient client(0);
    ASNsequenceList<SignedCertificate> results;
    EXPECT_EQ(client.searchCertificatesByFilter(directory->server("ou=special,dc=test"),
                                                std::string("(cn=Gwiazdka\\2a)"), results, 10),
              0);
    ASSERT_EQ(results.GetCount(), 1);
    EXPECT_EQ(ders(results)[0], directory->star().cert.der);
}

TEST_F(LdapClientTest, SearchByNameEscapesTheName) {
    struct Case {
        const char *cn;
        const Made *expected;
    };
    // Both names contain filter syntax: parentheses would end the expression early and an asterisk
    // would act as a wildcard.
    const Case cases[] = {{"Jan (test)", &directory->jan()}, {"Gwiazdka*", &directory->star()}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cn);
        SrvDsc server = directory->server("dc=test");
        server.filter = "(cn=$cn)";
        auto name = nameOf({{"2.5.4.3", c.cn}});
        LdapClient client(5);
        ASNsequenceList<SignedCertificate> results;
        EXPECT_EQ(client.searchCertificatesByName(server, *name, results), 0);
        // "Gwiazdka*" unescaped would also find "Gwiazdka-druga".
        ASSERT_EQ(results.GetCount(), 1);
        EXPECT_EQ(ders(results)[0], c.expected->cert.der);
    }
    // A name without the template's attribute leaves "$cn", which matches nobody.
    SrvDsc server = directory->server("dc=test");
    server.filter = "(cn=$cn)";
    auto country = nameOf({{"2.5.4.6", "PL"}});
    LdapClient client(5);
    ASNsequenceList<SignedCertificate> results;
    EXPECT_EQ(client.searchCertificatesByName(server, *country, results), 0);
    EXPECT_EQ(results.GetCount(), 0);
}

TEST_F(LdapClientTest, CrlSearch) {
    SrvDsc server = directory->server("ou=crl,dc=test");
    server.filter = "(cn=$cn)";
    auto ca = nameOf({{"2.5.4.6", "PL"}, {"2.5.4.3", "CA Testowe"}});
    // The CRL search takes no name argument; the template is filled from the CA name stored in the
    // server description.
    server.setCaName(*ca);
    LdapClient client(5);
    ASNsequenceList<SignedCertRevList> crls;
    ASSERT_EQ(client.searchCrls(server, crls), 0);
    ASSERT_EQ(crls.GetCount(), 1);
    Bytes der;
    crls.GetHead()->encode(der);
    EXPECT_EQ(der, directory->crl);

    auto broken = nameOf({{"2.5.4.3", "CA Zepsute"}});
    server.setCaName(*broken);
    ASNsequenceList<SignedCertRevList> none;
    // For this name the CRL search fails with 16 and adds nothing, whereas the certificate search
    // above skips unusable values and still returns 0.
    EXPECT_EQ(client.searchCrls(server, none), 16);
    EXPECT_EQ(none.GetCount(), 0);
}

TEST_F(LdapClientTest, Binds) {
    struct Case {
        const char *name;
        std::string user, password;
        int winAuth;
        int result;
    };
    // A failed bind gives 18 whether the password is wrong or no Kerberos ticket is found; the
    // ticket case relies on the KRB5CCNAME set for the suite.
    const Case cases[] = {
        {"anonymous", "", "", 0, 0},
        {"right password", "cn=admin,dc=test", "tajne", 0, 0},
        {"wrong password", "cn=admin,dc=test", "zle", 0, 18},
        {"Kerberos without a ticket", "", "", 1, 18},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SrvDsc server = directory->server("ou=special,dc=test");
        server.user = c.user;
        server.password = c.password;
        server.winAuth = c.winAuth;
        server.filter = "(cn=$cn)";
        auto name = nameOf({{"2.5.4.3", "Jan (test)"}});
        LdapClient client(5);
        ASNsequenceList<SignedCertificate> byName, byFilter;
        // Each bind is tried through both search methods. The name is escaped to match literally,
        // while the asterisk in the filter below keeps its meaning as a wildcard; both find the
        // same single entry.
        EXPECT_EQ(client.searchCertificatesByName(server, *name, byName), c.result);
        EXPECT_EQ(client.searchCertificatesByFilter(server, std::string("(cn=Jan*)"), byFilter), c.result);
        EXPECT_EQ(byName.GetCount(), c.result == 0 ? 1 : 0);
        EXPECT_EQ(byFilter.GetCount(), c.result == 0 ? 1 : 0);
    }
}

TEST_F(LdapClientTest, Failures) {
    LdapClient client(2);
    // Shared by all the searches below and never emptied, so the count of 0 at the end shows that
    // none of the failures left anything behind.
    ASNsequenceList<SignedCertificate> results;
    auto name = nameOf({{"2.5.4.3", "Jan"}});

    SrvDsc server = directory->server("dc=test");
    // Simple search: an empty expanded filter.
    EXPECT_EQ(client.searchCertificatesByName(server, *name, results), 33);
    // FF and FE never occur in UTF-8, so this filter is not valid text.
    server.filter = "(cn=\xff\xfe)";
    EXPECT_EQ(client.searchCertificatesByName(server, *name, results), 33);
    // Paged search: a scope outside 0..2, a negative time limit, a broken filter.
    server.scope = 3;
    EXPECT_EQ(client.searchCertificatesByFilter(server, std::string("(cn=*)"), results), 33);
    // The scope is valid again, so the next two failures come from the time limit and the filter
    // alone.
    server.scope = 2;
    EXPECT_EQ(client.searchCertificatesByFilter(server, std::string("(cn=*)"), results, -1), 33);
    EXPECT_EQ(client.searchCertificatesByFilter(server, std::string("(cn="), results), 33);
    // The directory's own size limit, which only paging gets past.
    SrvDsc people = directory->server("ou=people,dc=test");
    people.filter = "(cn=user*)";
    // This search asks for everything at once and runs into the directory's limit; the code is the
    // same 22 that the client's own size limit gives.
    EXPECT_EQ(client.searchCertificatesByName(people, *name, results), 22);
    // A base that does not exist.
    SrvDsc missing = directory->server("ou=brak,dc=test");
    missing.filter = "(cn=$cn)";
    EXPECT_EQ(client.searchCertificatesByFilter(missing, std::nullopt, results), 42);
    EXPECT_EQ(client.searchCertificatesByName(missing, *name, results), 42);
    // Nobody listens, or the host is no host name.
    SrvDsc closed = directory->server("dc=test");
    closed.port = freeLoopbackPort();
    closed.filter = "(cn=$cn)";
    EXPECT_EQ(client.searchCertificatesByFilter(closed, std::nullopt, results), 17);
    EXPECT_EQ(client.searchCertificatesByName(closed, *name, results), 17);
    // A host that never completes the connection: the connect time-out ends the wait.
    quenzellibs_test::FullBacklogListener silent;
    SrvDsc unanswered = directory->server("dc=test");
    unanswered.port = silent.port();
    unanswered.filter = "(cn=$cn)";
    // Runs the search by name first and the paged one second, since both have to give up on the
    // connection in time.
    for (int paged = 0; paged < 2; ++paged) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(paged ? client.searchCertificatesByFilter(unanswered, std::nullopt, results)
                        : client.searchCertificatesByName(unanswered, *name, results),
                  17);
        // Far above the two seconds given to the client, so a slow machine passes and an unbounded
        // wait does not.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    }
    closed.host = "127.0.0.1/dc=x";
    EXPECT_EQ(client.searchCertificatesByName(closed, *name, results), 17);
    EXPECT_EQ(results.GetCount(), 0);
}

TEST_F(LdapClientTest, ValuesStopAtTheSizeLimit) {
    const std::size_t certificate = directory->user().cert.der.size();
    {
        // Two pages' worth of certificates are more than the limit.
        SrvDsc server = directory->server("ou=people,dc=test", 1);
        server.attributes = {"userCertificate;binary"};
        LdapClient client(5);
        // Room for 1500 certificates, counted over the whole search and not per page.
        client.maxDataSize = certificate * 1500;
        ASNsequenceList<SignedCertificate> results;
        EXPECT_EQ(client.searchCertificatesByFilter(server, std::nullopt, results), 22);
        // The values read before the limit was passed are dropped too; a failed search gives no
        // partial result.
        EXPECT_EQ(results.GetCount(), 0);
        // Room for every certificate plus 64 KiB for whatever else counts. The same list is used
        // again, so a count of exactly kPeople also confirms that the failed search added nothing.
        client.maxDataSize = certificate * kPeople + 64 * 1024;
        EXPECT_EQ(client.searchCertificatesByFilter(server, std::nullopt, results), 0);
        EXPECT_EQ(results.GetCount(), kPeople);
    }
    {
        SrvDsc server = directory->server("ou=crl,dc=test");
        server.filter = "(cn=$cn)";
        auto ca = nameOf({{"2.5.4.3", "CA Testowe"}});
        server.setCaName(*ca);
        LdapClient client(5);
        // The entry's other values (cn, objectClass) count as well.
        client.maxDataSize = directory->crl.size() - 1;
        ASNsequenceList<SignedCertRevList> crls;
        EXPECT_EQ(client.searchCrls(server, crls), 22);
        EXPECT_EQ(crls.GetCount(), 0);
    }
}
