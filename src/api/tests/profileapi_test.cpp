/*
 * Exercises the C functions that create, store, read and configure engine profiles, working with
 * the registry, runtime and data folders redirected to temporary directories. The fixture sets
 * these up before each test and offers helpers that make a named profile and take over returned
 * strings. Objects go back through orvDeleteObject and strings through orvDeleteBuffer. The tests
 * then check result codes, stores kept apart by source, lookups that ignore case, optional output
 * arguments and the refusal of handles whose tag does not match.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "src/base/api/orvapi.h"
#include "src/base/lasterrortext.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/engine/orvprofilekinds.h"
#include "src/engine/orvrelease.h"
#include "src/engine/profilestore.h"
#include "testsupport/tempdir.h"

using orvalis::test::TempDir;

namespace {

// This has to be the key that orvGetProfileCount, orvGetProfileByName and orvGetProfile read by
// themselves: the store test writes through this path and then expects to see its profiles through
// those functions.
constexpr const char *kEngineProfiles = "SOFTWARE\\QUENZEL\\ORVALIS\\3.9\\Profile";

// Used in failure messages to show the engine's own explanation next to the result code.
std::string lastErrorText() {
    std::string text;
    LastErrorText::instance().get(text);
    return text;
}

// googletest builds a new fixture object for each test, so the three directories start empty and
// profiles written by one test are not seen by the next.
class ProfileApiTest : public testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        ::setenv("ORVALIS_REGISTRY_ROOT", registry.path().c_str(), 1);
        ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
        // A proxy in the environment of the machine running the tests could otherwise show up in
        // the proxy results.
        for (const char *name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "no_proxy", "NO_PROXY"})
            ::unsetenv(name);
        file = (data.path() / "profiles.txt").string();
    }
    // Only the registry root is unset here; the XDG variables keep pointing at this test's
    // directories until the next SetUp replaces them.
    void TearDown() override { ::unsetenv("ORVALIS_REGISTRY_ROOT"); }

    // The caller owns the profile and has to pass it to orvDeleteObject. The name's length is
    // given without the terminating zero.
    OrvProfile *named(int kind, const char *name) {
        OrvProfile *profile = orvCreateProfile(kind);
        EXPECT_EQ(orvSetProfileAttr(profile, ORVPROFILE_ATTR_NAME, name, static_cast<int>(std::strlen(name))), 0);
        return profile;
    }
    static std::string take(char *text) {
        std::string copy = text ? text : "<null>";
        // The buffer is given back with its size including the terminating zero, so a text of 2
        // characters is released as 3 bytes. The caller's pointer is stale afterwards and must be
        // filled again before it is read.
        if (text) orvDeleteBuffer(text, static_cast<int>(std::strlen(text)) + 1);
        return copy;
    }

    TempDir runtime, registry, data;
    std::string file;
};

TEST_F(ProfileApiTest, CreatedKinds) {
    // The refused values lie below, between and above the accepted kinds, so a plain range check
    // from 1 to 9 would not pass.
    for (int kind : {0, 2, 4, 10, -1}) EXPECT_EQ(orvCreateProfile(kind), nullptr) << kind;
    for (int kind : {1, 3, 5, 6, 7, 8, 9}) {
        OrvProfile *profile = orvCreateProfile(kind);
        ASSERT_NE(profile, nullptr) << kind;
        EXPECT_EQ(profile->getKind(), kind);
        EXPECT_EQ(orvDeleteObject(profile), 0);
    }
    OrvProfile *csp = orvCreateProfile(6);
    EXPECT_NE(dynamic_cast<CspProfile *>(csp), nullptr);
    orvDeleteObject(csp);
}

TEST_F(ProfileApiTest, StoresThroughUserMachineAndOptionFile) {
    for (int source : {0, 1, 2}) {
        // Sources 0 and 1 take a registry key, source 2 the path of a text file. As the same key
        // serves both 0 and 1, the count of 2 in each round also shows that user and machine
        // stores do not mix.
        const std::string path = source == 2 ? file : kEngineProfiles;
        OrvProfile *first = named(5, "Karta");
        ASSERT_EQ(orvSetProfileAttr(first, ORVPROFILE_ATTR_DB, "/var/orvdb", 10), 0);
        OrvProfile *second = named(7, "Pamiec");
        ASSERT_EQ(orvWriteProfile(first, source, path.c_str()), 0) << source << lastErrorText();
        ASSERT_EQ(orvWriteProfile(second, source, path.c_str()), 0) << source;
        orvDeleteObject(first);
        orvDeleteObject(second);

        // Written as "Karta" and read as "KARTA": names are matched without regard to case.
        OrvProfile *read = orvReadProfile(source, path.c_str(), "KARTA");
        ASSERT_NE(read, nullptr) << source;
        EXPECT_EQ(read->getKind(), 5);
        orvDeleteObject(read);
        EXPECT_EQ(orvReadProfile(source, path.c_str(), "BRAK"), nullptr);

        int count = -1;
        ProfileIterator *iterator = nullptr;
        ASSERT_EQ(orvGetProfileIterator(source, path.c_str(), &count, &iterator), 0);
        EXPECT_EQ(count, 2);
        ASSERT_NE(iterator, nullptr);
        int seen = 0;
        // The end is signalled by a null profile together with result 0, not by an error code, so
        // a loop has to test the pointer. Profiles handed out belong to the caller.
        for (OrvProfile *profile = nullptr;; ++seen) {
            ASSERT_EQ(orvGetNextProfile(iterator, &profile), 0);
            if (!profile) break;
            orvDeleteObject(profile);
        }
        EXPECT_EQ(seen, 2);
        // Any non-null pointer will do here; it is not dereferenced and just proves that the call
        // stores null itself.
        OrvProfile *after = reinterpret_cast<OrvProfile *>(this);
        EXPECT_EQ(orvGetNextProfile(iterator, &after), 0);  // past the last: still 0
        EXPECT_EQ(after, nullptr);
        orvDeleteObject(iterator);
    }
    EXPECT_EQ(orvGetProfileIterator(3, file.c_str(), nullptr, nullptr), EORV_API_INV_PAR);
    EXPECT_EQ(orvGetNextProfile(nullptr, nullptr), EORV_API_INV_PAR);

    // The fixed key: user store for 0, machine store otherwise.
    EXPECT_EQ(orvGetProfileCount(0), 2);
    EXPECT_EQ(orvGetProfileCount(7), 2);
    OrvProfile *byName = orvGetProfileByName("pamiec", 1);
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName->getKind(), 7);
    orvDeleteObject(byName);
    EXPECT_EQ(orvGetProfileByName("nikt", 0), nullptr);
    // The index counts from zero: with two profiles stored, 1 is the last one and 2 is already
    // past the end.
    OrvProfile *byIndex = orvGetProfile(1, 0);
    ASSERT_NE(byIndex, nullptr);
    orvDeleteObject(byIndex);
    EXPECT_EQ(orvGetProfile(2, 0), nullptr);
}

TEST_F(ProfileApiTest, AttributeResultsAreMapped) {
    OrvProfile *profile = named(5, "Karta");
    char small[2];
    unsigned length = sizeof small;
    // The length is both input and output: 2 goes in as the room available, and 5, the size needed
    // for "Karta" without a terminating zero, comes out. That is why it is set again before each
    // following call.
    EXPECT_EQ(orvGetProfileAttr(profile, ORVPROFILE_ATTR_NAME, small, &length), EORV_BUFF_TO_SHORT);
    EXPECT_EQ(length, 5u);
    length = 0;
    // A null buffer is a question for the size and succeeds even with a length of 0, where a
    // buffer that is too small gives an error.
    EXPECT_EQ(orvGetProfileAttr(profile, ORVPROFILE_ATTR_NAME, nullptr, &length), 0);
    EXPECT_EQ(length, 5u);
    char id[64];
    length = sizeof id;
    // An attribute that was not set still answers, with a code of its own that tells a default
    // from a stored value.
    EXPECT_EQ(orvGetProfileAttr(profile, ORVPROFILE_ATTR_SKEY_ID, id, &length), EORV_ATTR_HAS_DEFAULT_VALUE);
    length = sizeof id;
    EXPECT_EQ(orvGetProfileAttr(profile, 9999, id, &length), EORV_API_INV_PAR);
    EXPECT_EQ(orvSetProfileAttr(profile, 9999, "x", 1), EORV_API_INV_PAR);
    EXPECT_EQ(orvGetProfileAttr(nullptr, ORVPROFILE_ATTR_NAME, id, &length), EORV_API_INV_PAR);
    orvDeleteObject(profile);
}

TEST_F(ProfileApiTest, ServersProxyAndRemoteSeal) {
    OrvProfile *profile = named(9, "Pieczec");
    EXPECT_EQ(orvAddServer(profile, 2, nullptr, "crl", "http://crl.example/a.crl", "u", "tajne"), 0);
    // The name identifies a server: the second call has another address but is refused because
    // "crl" is taken.
    EXPECT_EQ(orvAddServer(profile, 2, nullptr, "crl", "http://other.example/", nullptr, nullptr), EORV_SRV_EXIST);
    EXPECT_EQ(orvAddServer(profile, 2, nullptr, nullptr, "http://x/", nullptr, nullptr), EORV_API_INV_PAR);
    char *url = nullptr, *login = nullptr, *password = nullptr;
    ASSERT_EQ(orvGetServerByName(profile, "crl", &url, &login, &password), 0);
    EXPECT_EQ(take(url), "http://crl.example/a.crl");
    EXPECT_EQ(take(login), "u");
    EXPECT_EQ(take(password), "tajne");
    // The null arguments are outputs the caller does not want, and they do not change the result
    // code.
    EXPECT_EQ(orvGetServerByName(profile, "brak", &url, nullptr, nullptr), EORV_SRV_NOT_FND);
    EXPECT_EQ(orvDelServer(profile, "brak"), EORV_SRV_NOT_FND);
    EXPECT_EQ(orvDelServer(profile, "crl"), 0);

    ASSERT_EQ(orvAddProxy(profile, "proxy.example", 3128, "pu", "pp"), 0);
    char *address = nullptr;
    int port = -1;
    ASSERT_EQ(orvGetProxy(profile, &address, nullptr, nullptr, nullptr, nullptr), 0);  // only the address
    EXPECT_EQ(take(address), "proxy.example");
    // Starts at 9 so that the expected 0 can only come from the call.
    std::uint8_t system = 9;
    char *user = nullptr;
    ASSERT_EQ(orvGetProxy(profile, nullptr, &port, &user, nullptr, &system), 0);
    EXPECT_EQ(port, 3128);
    EXPECT_EQ(take(user), "pu");
    EXPECT_EQ(system, 0);
    EXPECT_EQ(orvGetProxyForUrlAPI(profile, nullptr, &address, &port, nullptr, nullptr), EORV_API_INV_PAR);
    ASSERT_EQ(orvGetProxyForUrlAPI(profile, "http://tsa.example/", &address, &port, nullptr, nullptr), 0);
    EXPECT_EQ(take(address), "proxy.example");
    EXPECT_EQ(orvSetUseSystemProxySettings(profile, 1), 0);

    // A recognisable pointer shows that the failing call leaves its outputs alone. It must not
    // reach `take`, which would try to release it.
    char *seal = reinterpret_cast<char *>(this);
    EXPECT_EQ(orvGetJPeltConfiguration(profile, &address, &seal, nullptr), EORV_NO_JPELT_CONFIG);
    EXPECT_EQ(seal, reinterpret_cast<char *>(this));  // untouched
    ASSERT_EQ(orvSetJPeltConfiguration(profile, "https://seal.example", "seal-7", "jan"), 0);
    ASSERT_EQ(orvGetJPeltConfiguration(profile, &address, &seal, &user), 0);
    EXPECT_EQ(take(address), "https://seal.example");
    EXPECT_EQ(take(seal), "seal-7");
    EXPECT_EQ(take(user), "jan");
    EXPECT_EQ(orvDeleteJPeltConfiguration(profile), 0);
    EXPECT_EQ(orvGetJPeltConfiguration(profile, &address, nullptr, nullptr), EORV_NO_JPELT_CONFIG);
    orvDeleteObject(profile);
}

TEST_F(ProfileApiTest, ForeignHandlesAreRefused) {
    // A profile whose tag does not match: the functions that check for null only check the tag as well.
    OrvProfile *bad = orvCreateProfile(7);
    bad->tag[0] ^= 1;
    EXPECT_EQ(orvAddServer(bad, 2, nullptr, "n", "http://x/", nullptr, nullptr), EORV_API_INV_PAR);
    EXPECT_EQ(orvDelServer(bad, "n"), EORV_API_INV_PAR);
    EXPECT_EQ(orvGetServerByName(bad, "n", nullptr, nullptr, nullptr), EORV_API_INV_PAR);
    EXPECT_EQ(orvWriteProfile(bad, 2, file.c_str()), EORV_API_INV_PAR);
    EXPECT_EQ(orvAddProxy(bad, "a", 1, nullptr, nullptr), EORV_API_INV_PAR);
    // Flipping the same bit a second time restores the tag, so that the profile can be deleted as
    // a proper one.
    bad->tag[0] ^= 1;
    orvDeleteObject(bad);
    // Zeroed storage with the size and alignment of a context has no matching tag. It is refused
    // with EORV_API_INV_CTX, while a null pointer gives EORV_API_INV_PAR; callers can tell the two
    // apart.
    alignas(ORVctx) char context[sizeof(ORVctx)] = {};
    EXPECT_EQ(orvSetConfigPkcsLib(reinterpret_cast<ORVctx *>(context), "/x.so"), EORV_API_INV_CTX);
    EXPECT_EQ(orvReloadDevice(reinterpret_cast<ORVctx *>(context)), EORV_API_INV_CTX);
    EXPECT_EQ(orvSetConfigPkcsLib(nullptr, "/x.so"), EORV_API_INV_PAR);
    EXPECT_EQ(orvReloadDevice(nullptr), EORV_API_INV_PAR);
    EXPECT_EQ(orvGetProfileFromCtx(nullptr), nullptr);
}

TEST_F(ProfileApiTest, ContextProfileAndLibrary) {
    ORVctx *ctx = nullptr;
    OrvProfile *profile = orvCreateProfile(7);
    // From here on the test no longer deletes the profile itself; orvDeinit ends the context that
    // received it.
    ASSERT_EQ(orvInitEx(&ctx, profile), 0);
    // The same pointer is expected, not an equal copy, so the result must not be deleted by the
    // caller.
    EXPECT_EQ(orvGetProfileFromCtx(ctx), ctx->cfgManager.currentProfile());
    EXPECT_EQ(orvSetConfigPkcsLib(ctx, nullptr), EORV_API_INV_PAR);
    EXPECT_EQ(orvSetConfigPkcsLib(ctx, "/usr/lib/x.so"), 0);
    EXPECT_EQ(ctx->cfgManager.pkcs11Library(), "/usr/lib/x.so");
    EXPECT_EQ(orvReloadDevice(ctx), 0);
    EXPECT_EQ(orvDeinit(ctx), 0);
}

}  // namespace
