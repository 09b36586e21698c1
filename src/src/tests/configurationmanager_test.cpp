/*
 * Checks the server search over a profile that keeps its servers in a plain list, and the defaults
 * of an LDAP search server. A local helper runs a search to its end and returns the names found,
 * so each test compares one list. The search tests change the profile in use and assign a manager
 * without a context to the one inside an engine context; the LDAP test calls the initialiser again
 * and again on one object.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libutils/src/vidid.h"
#include "libx509/dn.h"
#include "src/api/orvctx.h"
#include "src/src/miscutils.h"
#include "src/src/tests/dn_fixture.h"

namespace {

SrvDsc server(const std::string &name, std::int32_t type) {
    SrvDsc s;
    s.name = name;
    s.type = type;
    return s;
}

std::vector<std::string> search(const ConfigurationManager &manager, ORVctx *ctx, std::int32_t usage) {
    std::vector<std::string> names;
    SrvSeekCtx seek;
    SrvDsc hit;
    // Any code other than 0 ends the loop. The seek context holds the position, so it must outlive
    // the loop for the extra call below.
    for (std::int32_t rc = manager.findFirstServer(ctx, seek, usage, nullptr, hit); rc == 0;
         rc = manager.findNextServer(seek, hit))
        names.push_back(hit.name);
    // Asking again after the end must give the end code again and not start over.
    EXPECT_EQ(manager.findNextServer(seek, hit), kServerSearchEnd);
    return names;
}

TEST(ServerSearch, FindsTheServersOfTheProfileInUse) {
    ORVctx ctx;
    ConfigurationManager &manager = ctx.configurationManager;
    EXPECT_TRUE(search(manager, &ctx, 3).empty());  // no profile yet

    OrvProfile first;
    first.servers = {server("a", 3), server("b", 2), server("c", 3)};
    manager.useProfile(first);
    // Servers come in list order, filtered by type: a and c for usage 3, and b alone for usage 2.
    EXPECT_EQ(search(manager, &ctx, 3), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(search(manager, &ctx, 2), (std::vector<std::string>{"b"}));

    OrvProfile second;
    second.servers = {server("d", 3)};
    // Using a second profile drops the servers of the first, so a and c are no longer found.
    manager.useProfile(second);
    EXPECT_EQ(search(manager, &ctx, 3), (std::vector<std::string>{"d"}));
    EXPECT_EQ(manager.serverSeek().context(), &ctx);
}

TEST(ServerSearch, AssignedManagerKeepsItsOwnContext) {
    ConfigurationManager loose;  // no engine context
    OrvProfile profile;
    profile.servers = {server("x", 3)};
    loose.useProfile(profile);
    EXPECT_EQ(loose.serverSeek().context(), nullptr);
    // No context means no result, even though the profile in use has a matching server.
    EXPECT_TRUE(search(loose, nullptr, 3).empty());

    ORVctx ctx;
    // The target keeps its own context and takes only the profile. If the null context were copied
    // too, the search would find nothing.
    ctx.configurationManager = loose;
    EXPECT_EQ(ctx.configurationManager.serverSeek().context(), &ctx);
    EXPECT_EQ(search(ctx.configurationManager, &ctx, 3), (std::vector<std::string>{"x"}));
}

TEST(LdapSearchServer, Defaults) {
    SrvDsc s;
    // Set beforehand so that the empty fields checked after the call are the work of the call.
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
    // Called on the object already set up for kind 1: attributes and filter have to be replaced.
    // DE comes before FR in the name, so the root is c=DE.
    initLdapSearchServer(s, 2, &name);
    EXPECT_EQ(s.type, 2);
    EXPECT_EQ(s.rootDn, "c=DE");
    EXPECT_EQ(s.attributes, (std::vector<std::string>{"authorityRevocationList", "certificateRevocationList"}));
    EXPECT_EQ(s.filter, "(|(cn=$cn)(o=$o)(ou=$ou))");

    DistinguishedName noCountry;
    dnfixture::addRaw(noCountry, "2.5.4.3", 12, "Jan");
    initLdapSearchServer(s, 1, &noCountry);
    // Without a country in the name the root returns to the default and does not keep DE.
    EXPECT_EQ(s.rootDn, "c=PL");

    try {
        initLdapSearchServer(s, 3, nullptr);
        // Reached only when nothing was thrown, which makes a silent return a failure.
        FAIL() << "kind 3 accepted";
    } catch (const VididException &e) {
        EXPECT_NE(std::string(e.what()).find("src/src/miscutils"), std::string::npos) << e.what();
    }
}

}  // namespace
