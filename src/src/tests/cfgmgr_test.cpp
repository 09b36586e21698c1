/*
 * Checks the server search of the configuration manager and the defaults of an LDAP search server.
 * The search tests build a profile of numbered servers, hand it to a manager and collect the names
 * that findFirstServer and findNextServer yield. They cover the order, the usage and issuer
 * filters, the change of profile and the copying of a manager into an engine context. The LDAP
 * test reuses one server description over several calls to show what each call resets.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "libutils/src/vidid.h"
#include "libx509/dn.h"
#include "src/api/orvctx.h"
#include "src/src/conv_xml.h"
#include "src/src/miscutils.h"
#include "src/src/orvprofilekinds.h"
#include "src/src/tests/dn_fixture.h"

namespace {

ServerEntry server(const std::string &name, std::int32_t type, const std::string &caDn = "") {
    ServerEntry s;
    s.name = name;
    s.url = "http://" + name + ".example/";
    s.type = type;
    s.caDn = caDn;
    return s;
}

// A profile with the servers under the given sequence numbers.
std::unique_ptr<OrvProfile> withServers(const std::vector<std::pair<std::int32_t, ServerEntry>> &servers) {
    // The sequence number is the key in the profile, so a number given twice would keep only the
    // later server.
    auto profile = createProfile(ORVPROFILE_PKCS11);
    for (const auto &[sequence, entry] : servers) profile->servers[sequence] = entry;
    return profile;
}

std::vector<std::string> search(const ConfigurationManager &manager, ORVctx *ctx, std::int32_t usage,
                                 DistinguishedName *issuer = nullptr) {
    std::vector<std::string> names;
    SrvSeekCtx seek;
    SrvDsc hit;
    // The seek context carries the position from one call to the next, so the same object has to
    // serve the whole search.
    for (std::int32_t rc = manager.findFirstServer(ctx, seek, usage, issuer, hit); rc == 0;
         rc = manager.findNextServer(seek, hit))
        names.push_back(hit.name);
    // An ended search stays ended, also when findFirstServer already found nothing.
    EXPECT_EQ(manager.findNextServer(seek, hit), kServerSearchEnd);
    return names;
}

TEST(ServerSearch, FindsTheServersOfTheProfileInUseBySequence) {
    ORVctx ctx;
    ConfigurationManager &manager = ctx.configurationManager;
    EXPECT_TRUE(search(manager, &ctx, 3).empty());  // no profile yet
    // A null profile is refused with code 33 instead of clearing the one in use.
    EXPECT_EQ(manager.setProfile(nullptr), 33);

    // The numbers are out of order on purpose. Usage 3 has to give 2, 5, 9, which is b, a, d,
    // while c under 7 has type 2 and is left out.
    ASSERT_EQ(manager.setProfile(withServers({{5, server("a", 3)}, {2, server("b", 3)}, {7, server("c", 2)},
                                              {9, server("d", 3)}})),
              0);
    EXPECT_EQ(search(manager, &ctx, 3), (std::vector<std::string>{"b", "a", "d"}));
    EXPECT_EQ(search(manager, &ctx, 2), (std::vector<std::string>{"c"}));

    // The new profile replaces the old one as a whole: only e is found, none of a, b or d.
    manager.setProfile(withServers({{1, server("e", 3)}}));
    EXPECT_EQ(search(manager, &ctx, 3), (std::vector<std::string>{"e"}));
    EXPECT_EQ(manager.serverSeek().context(), &ctx);
}

TEST(ServerSearch, IssuerNameSelectsByCaText) {
    DistinguishedName ca;
    dnfixture::addRaw(ca, "2.5.4.3", 12, "CA");
    DistinguishedName other;
    dnfixture::addRaw(other, "2.5.4.3", 12, "Other");
    std::string caText;
    // The server entries hold the CA name as text, so the expected text comes from the same
    // conversion rather than from a literal that could differ in format.
    distinguishedNameToString(&ca, caText);
    ORVctx ctx;
    ctx.configurationManager.setProfile(
        withServers({{1, server("any", 2)}, {2, server("ca", 2, caText)}, {3, server("ca2", 2, caText)}}));
    // With an issuer given, a server without a CA name is no fallback: "any" is found neither for
    // this CA nor for the other one.
    EXPECT_EQ(search(ctx.configurationManager, &ctx, 2, &ca), (std::vector<std::string>{"ca", "ca2"}));
    EXPECT_TRUE(search(ctx.configurationManager, &ctx, 2, &other).empty());
}

TEST(ServerSearch, AssignedManagerCopiesTheProfileAndKeepsItsOwnContext) {
    ConfigurationManager loose;  // no engine context
    loose.setProfile(withServers({{1, server("x", 3)}}));
    EXPECT_EQ(loose.serverSeek().context(), nullptr);
    // The profile does hold a matching server, yet without an engine context the search yields
    // nothing.
    EXPECT_TRUE(search(loose, nullptr, 3).empty());

    ORVctx ctx;
    // Assignment takes over the profile but not the null context of the source; otherwise the
    // search below would come back empty.
    ctx.configurationManager = loose;
    EXPECT_EQ(ctx.configurationManager.serverSeek().context(), &ctx);
    EXPECT_EQ(search(ctx.configurationManager, &ctx, 3), (std::vector<std::string>{"x"}));
    // Different pointers show that the profile was cloned, and the cast below that the clone kept
    // its derived type and was not sliced to the base.
    ASSERT_NE(ctx.configurationManager.currentProfile(), loose.currentProfile());
    EXPECT_EQ(ctx.configurationManager.currentProfile()->getKind(), ORVPROFILE_PKCS11);
    EXPECT_NE(dynamic_cast<const Pkcs11Profile *>(ctx.configurationManager.currentProfile()), nullptr);
}

TEST(LdapSearchServer, Defaults) {
    // The fields are filled first so that the checks below prove that the call clears them.
    SrvDsc s;
    s.name = "n";
    s.host = "h";
    s.user = "u";
    s.password = "p";
    s.path = "/e";
    DistinguishedName ca;
    dnfixture::addRaw(ca, "2.5.4.3", 12, "CA");
    s.setCaName(ca);
    initLdapSearchServer(s, 1, nullptr);
    EXPECT_EQ(s.type, 1);
    EXPECT_TRUE(s.caDnHash.empty() && s.caDnDer.empty() && s.caName.GetCount() == 0);
    EXPECT_TRUE(s.name.empty() && s.host.empty() && s.user.empty() && s.password.empty() && s.path.empty());
    EXPECT_EQ(s.protocol, 5);
    EXPECT_EQ(s.port, 389);
    EXPECT_EQ(s.scope, 0);
    EXPECT_EQ(s.rootDn, "c=PL");
    EXPECT_EQ(s.attributes, (std::vector<std::string>{"userCertificate", "cACertificate"}));
    EXPECT_EQ(s.filter, "(|(cn=$cn)(sn=$sn)(mail=$mail))");

    DistinguishedName name;
    dnfixture::addRaw(name, "2.5.4.3", 12, "Jan");
    dnfixture::addRaw(name, "2.5.4.6", 19, "DE");
    dnfixture::addRaw(name, "2.5.4.6", 19, "FR");
    // The same object is used again, so the lists must be replaced and not appended to. Of the two
    // country values, DE and FR, the first one makes the root.
    initLdapSearchServer(s, 2, &name);
    EXPECT_EQ(s.type, 2);
    EXPECT_EQ(s.rootDn, "c=DE");
    EXPECT_EQ(s.attributes, (std::vector<std::string>{"authorityRevocationList", "certificateRevocationList"}));
    EXPECT_EQ(s.filter, "(|(cn=$cn)(o=$o)(ou=$ou))");

    DistinguishedName noCountry;
    dnfixture::addRaw(noCountry, "2.5.4.3", 12, "Jan");
    // A name without a country falls back to c=PL, as a null name does, and the c=DE of the call
    // before must not remain.
    initLdapSearchServer(s, 1, &noCountry);
    EXPECT_EQ(s.rootDn, "c=PL");

    // Only kinds 1 and 2 are accepted. The exception text has to name the source file that threw
    // it.
    try {
        initLdapSearchServer(s, 3, nullptr);
        FAIL() << "kind 3 accepted";
    } catch (const VididException &e) {
        EXPECT_NE(std::string(e.what()).find("src/src/miscutils"), std::string::npos) << e.what();
    }
}

}  // namespace
