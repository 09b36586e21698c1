/*
 * Checks the configuration manager from the outside: which servers a search yields, which
 * algorithm, hash and PIN a setting leads to, and which lock name a profile gives. Most tests
 * build a profile, hand it over through setProfile and then query the manager, which answers from
 * the profile in use. Searches and the PIN query for a CSP profile also go through the engine
 * context, so those tests call setContext first. RSA-PSS encodings and SHA-1 lock names are
 * compared with the output of the openssl command, which must therefore be installed. The
 * remaining expectations are fixed values.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "libasn/asnoids.h"
#include "libutils/src/memfile.h"
#include "libutils/src/vidid.h"
#include "libx509/certificate.h"
#include "libx509/certpolicies.h"
#include "libx509/dn.h"
#include "src/base/api/orvpin.h"
#include "src/base/orvexception.h"
#include "src/config/miscutils.h"
#include "src/config/srvdsc.h"
#include "src/core/conv_xml.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofilekinds.h"
#include "src/engine/tests/dn_fixture.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace {

// The URL is derived from the name, so entries with different names also differ in URL. An empty
// caDn stands for a server tied to no CA.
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
    // Entries are stored under their sequence number, so a number given twice keeps the last
    // entry.
    auto profile = createProfile(ORVPROFILE_PKCS11);
    for (const auto &[sequence, entry] : servers) profile->servers[sequence] = entry;
    return profile;
}

// Collects the names in the order the search yields them. The position lives in seek and each hit
// overwrites the last, so the name is copied out before the next call. A null issuer leaves the CA
// out of the selection.
std::vector<std::string> search(const ConfigurationManager &manager, ORVctx *ctx, std::int32_t usage,
                                 DistinguishedName *issuer = nullptr) {
    std::vector<std::string> names;
    SrvSeekCtx seek;
    SrvDsc hit;
    for (std::int32_t rc = manager.findFirstServer(ctx, seek, usage, issuer, hit); rc == 0;
         rc = manager.findNextServer(seek, hit))
        names.push_back(hit.name);
    // Asking once more after the loop checks that the end is lasting. It also holds when
    // findFirstServer itself found nothing, so the seek context has to be usable after a failed
    // start.
    EXPECT_EQ(manager.findNextServer(seek, hit), kServerSearchEnd);
    return names;
}

TEST(ServerSearch, FindsTheServersOfTheProfileInUseBySequence) {
    ORVctx ctx;
    ctx.cfgManager.setContext(&ctx);  // as orvInitEx binds it
    ConfigurationManager &manager = ctx.cfgManager;
    EXPECT_TRUE(search(manager, &ctx, 3).empty());  // no profile yet
    // A null profile is refused with 33 and leaves the manager without one.
    EXPECT_EQ(manager.setProfile(nullptr), 33);

    // The numbers are out of order on purpose. Type 3 sits at 5, 2 and 9, so the hits come as b,
    // a, d, while c at 7 has type 2 and shows up only in the second search.
    ASSERT_EQ(manager.setProfile(withServers({{5, server("a", 3)}, {2, server("b", 3)}, {7, server("c", 2)},
                                              {9, server("d", 3)}})),
              0);
    EXPECT_EQ(search(manager, &ctx, 3), (std::vector<std::string>{"b", "a", "d"}));
    EXPECT_EQ(search(manager, &ctx, 2), (std::vector<std::string>{"c"}));

    // A new profile replaces the old one as a whole: b, a and d are gone and e alone is found. The
    // binding to the context outlives the change.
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
    distinguishedNameToString(&ca, caText);
    ORVctx ctx;
    ctx.cfgManager.setContext(&ctx);
    // Server "any" has the right type but no CA text. It is left out as soon as an issuer is
    // given, so an empty CA does not act as a wildcard.
    ctx.cfgManager.setProfile(
        withServers({{1, server("any", 2)}, {2, server("ca", 2, caText)}, {3, server("ca2", 2, caText)}}));
    EXPECT_EQ(search(ctx.cfgManager, &ctx, 2, &ca), (std::vector<std::string>{"ca", "ca2"}));
    EXPECT_TRUE(search(ctx.cfgManager, &ctx, 2, &other).empty());
}

TEST(ServerSearch, AConfiguredCaNameOfSeveralAttributesSelectsItsServers) {
    // The configured text names the attributes in the order of the name,
    // the text form of a name the other way round.
    DistinguishedName ca;
    dnfixture::addRaw(ca, "2.5.4.6", 19, "PL");
    dnfixture::addRaw(ca, "2.5.4.10", 12, "Test");
    dnfixture::addRaw(ca, "2.5.4.3", 12, "CA One");
    std::string reversed;
    distinguishedNameToString(&ca, reversed);
    ORVctx ctx;
    ctx.cfgManager.setContext(&ctx);
    // The first two entries spell the same name in opposite attribute orders and must both match.
    // The third differs in the CN value alone, and the fourth is no name at all and must simply
    // not match.
    ctx.cfgManager.setProfile(withServers({{1, server("forward", 2, "C=PL,O=Test,CN=CA One")},
                                           {2, server("text", 2, reversed)},
                                           {3, server("other", 2, "C=PL,O=Test,CN=CA Two")},
                                           {4, server("unreadable", 2, "no name")}}));
    EXPECT_EQ(search(ctx.cfgManager, &ctx, 2, &ca), (std::vector<std::string>{"forward", "text"}));
    SrvSeekCtx seek;
    SrvDsc hit;
    // The search helper returns just names, so a separate search is needed to look at the
    // descriptor itself.
    ASSERT_EQ(ctx.cfgManager.findFirstServer(&ctx, seek, 2, &ca, hit), 0);
    EXPECT_TRUE(hit.caName == ca) << "the descriptor's CA is the issuer";
}

TEST(ServerSearch, AssignedManagerCopiesTheProfileAndKeepsItsOwnContext) {
    ConfigurationManager loose;  // no engine context
    loose.setProfile(withServers({{1, server("x", 3)}}));
    EXPECT_EQ(loose.serverSeek().context(), nullptr);
    // The profile does hold a type 3 server, yet nothing is found without a context. The same
    // entry is found below once it is copied into a bound manager.
    EXPECT_TRUE(search(loose, nullptr, 3).empty());

    ORVctx ctx;
    ctx.cfgManager.setContext(&ctx);
    // Assignment takes over the profile but not the null context of the source. If it did, the
    // target would lose its link to its own engine context.
    ctx.cfgManager = loose;
    EXPECT_EQ(ctx.cfgManager.serverSeek().context(), &ctx);
    EXPECT_EQ(search(ctx.cfgManager, &ctx, 3), (std::vector<std::string>{"x"}));
    // The two managers must own separate profile objects. The cast further down shows that the
    // copy keeps its derived class and is not cut down to the base.
    ASSERT_NE(ctx.cfgManager.currentProfile(), loose.currentProfile());
    EXPECT_EQ(ctx.cfgManager.currentProfile()->getKind(), ORVPROFILE_PKCS11);
    EXPECT_NE(dynamic_cast<const Pkcs11Profile *>(ctx.cfgManager.currentProfile()), nullptr);
}

TEST(LdapSearchServer, Defaults) {
    SrvDsc s;
    // Every field is filled beforehand so that the checks below prove the call clears old values,
    // the CA name and its derived forms included.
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
    // Two countries are given after a common name: the first country, DE, becomes the search root.
    dnfixture::addRaw(name, "2.5.4.3", 12, "Jan");
    dnfixture::addRaw(name, "2.5.4.6", 19, "DE");
    dnfixture::addRaw(name, "2.5.4.6", 19, "FR");
    // The descriptor still holds the settings of kind 1, so this also shows that the attribute
    // list is replaced and not appended to.
    initLdapSearchServer(s, 2, &name);
    EXPECT_EQ(s.type, 2);
    EXPECT_EQ(s.rootDn, "c=DE");
    EXPECT_EQ(s.attributes, (std::vector<std::string>{"authorityRevocationList", "certificateRevocationList"}));
    EXPECT_EQ(s.filter, "(|(cn=$cn)(o=$o)(ou=$ou))");

    DistinguishedName noCountry;
    dnfixture::addRaw(noCountry, "2.5.4.3", 12, "Jan");
    // A name without a country falls back to the same root as a null name. The descriptor held
    // c=DE before, so the default has to be written afresh.
    initLdapSearchServer(s, 1, &noCountry);
    EXPECT_EQ(s.rootDn, "c=PL");

    try {
        initLdapSearchServer(s, 3, nullptr);
        FAIL() << "kind 3 accepted";
    } catch (const VididException &e) {
        EXPECT_NE(std::string(e.what()).find("src/src/miscutils"), std::string::npos) << e.what();
    }
}

// The write leaves the file position at the end, hence the Seek before reading back. EXPECT is
// used because gtest's ASSERT macros need a function returning void.
std::vector<std::uint8_t> der(AlgorithmIdentifier &id) {
    MemFile out;
    EXPECT_GT(id.write(out), 0);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(out.GetSize()));
    out.Seek(0);
    std::int32_t got = 0;
    out.Read(static_cast<std::int32_t>(bytes.size()), bytes.data(), &got);
    return bytes;
}

// The signature algorithm of a certificate OpenSSL signs with RSA-PSS.
std::vector<std::uint8_t> opensslPssAlgorithm(const char *digest) {
    // Each call creates a new key and certificate, but only the algorithm identifier is returned.
    // That does not depend on the key, so results can be compared byte for byte. The salt length
    // is tied to the digest, for example 32 bytes with sha256 and 64 with sha512.
    orvalis::test::TempDir dir;
    const std::string cert = (dir.path() / "c.der").string();
    orvalis::test::runChecked({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                               (dir.path() / "k.pem").string(), "-out", cert, "-outform", "DER", "-subj", "/CN=pss",
                               std::string("-") + digest, "-sigopt", "rsa_padding_mode:pss", "-sigopt",
                               "rsa_pss_saltlen:digest"});
    std::ifstream in(cert, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    MemFile file(bytes.data(), static_cast<std::int32_t>(bytes.size()), false);
    SignedCertificate certificate;
    EXPECT_GT(certificate.read(file), 0);
    return der(certificate.signatureAlgorithm);
}

TEST(CfgMgrAlgorithms, RsaPssDigestsAsOpensslWritesThem) {
    AlgorithmIdentifier id(TAG_SEQUENCE);
    ASSERT_TRUE(ConfigurationManager::setDefaultSignatureAlgorithm(3, id));
    EXPECT_EQ(der(id), opensslPssAlgorithm("sha256"));
    // The identifier is changed in place. Hash, mask generation hash and salt length must all move
    // together, or the encoding would differ from the one OpenSSL writes.
    ASSERT_TRUE(ConfigurationManager::replaceSignatureDigest(id, 5));
    EXPECT_EQ(der(id), opensslPssAlgorithm("sha512"));
    // SHA-1 leaves every field at its default out: an empty SEQUENCE.
    ASSERT_TRUE(ConfigurationManager::replaceSignatureDigest(id, 1));
    EXPECT_EQ(der(id), (std::vector<std::uint8_t>{0x30, 0x0d, 0x06, 0x09, 0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x01,
                                                  0x01, 0x0a, 0x30, 0x00}));

    AlgorithmIdentifier ecdsa(TAG_SEQUENCE);
    ASSERT_TRUE(ecdsa.setEcdsaSignatureAlgorithm(3));
    const auto before = der(ecdsa);
    // Replacing a digest by itself reports success and leaves the encoding untouched.
    EXPECT_TRUE(ConfigurationManager::replaceSignatureDigest(ecdsa, 3));
    EXPECT_EQ(der(ecdsa), before);
    ASSERT_TRUE(ConfigurationManager::replaceSignatureDigest(ecdsa, 4));
    AlgorithmIdentifier expected(TAG_SEQUENCE);
    expected.setEcdsaSignatureAlgorithm(4);
    EXPECT_EQ(der(ecdsa), der(expected));

    AlgorithmIdentifier unknown(TAG_SEQUENCE);
    unknown.set(ASNobjectId("1.2.3.4"), nullptr);
    try {
        ConfigurationManager::replaceSignatureDigest(unknown, 3);
        FAIL() << "unknown algorithm accepted";
    } catch (const VididException &e) {
        // The text of the failed condition is part of the expected message, so rewording that
        // condition in the manager breaks this check.
        EXPECT_NE(std::string(e.what()).find(
                      "Assertion signatureAlgoIdToDigestParameters( algoId, &hashAlgo, NULL ) failed in "),
                  std::string::npos);
        EXPECT_NE(std::string(e.what()).find("src/src/cfgmgr"), std::string::npos);
    }
}

TEST(CfgMgrOptions, HashAndOptionsPerContextHideTheContainer) {
    ConfigurationManager manager;
    // As the values show, the first flag asks the container, the second the per-context setting,
    // and the third picks the second hash. With both of the first two set, the per-context value
    // wins.
    EXPECT_EQ(manager.getHashAlgo(false, true, false), 3);
    EXPECT_EQ(manager.getHashAlgo(true, false, false), 0);  // nothing in the container
    EXPECT_EQ(manager.getHashAlgo(true, true, false), 3);
    EXPECT_EQ(manager.setHashAlgo(5, true, false), 1);
    EXPECT_EQ(manager.getHashAlgo(false, true, false), 5);
    EXPECT_EQ(manager.getHashAlgo(true, false, false), 0);
    // With the second flag false the value goes to the container, which now reads 4 while the
    // per-context hash stays 5.
    EXPECT_EQ(manager.setHashAlgo(4, false, false), 1);
    EXPECT_EQ(manager.getHashAlgo(true, false, false), 4);
    EXPECT_EQ(manager.getHashAlgo(false, true, true), 3);  // the second hash is its own

    // A signature algorithm in the container follows the per-context hash.
    AlgorithmIdentifier rsa(TAG_SEQUENCE);
    ASSERT_TRUE(rsa.setRsaSignatureAlgorithm(3));
    // Storing RSA with SHA-256 moves the container's hash from 4 to 3. The algorithm in force
    // still comes out as RSA with hash 5, since the per-context hash replaces the digest.
    EXPECT_TRUE(manager.setSignatureAlgorithm(rsa, true, false));
    EXPECT_EQ(manager.getHashAlgo(true, false, false), 3);
    AlgorithmIdentifier inForce(TAG_SEQUENCE);
    ASSERT_TRUE(manager.getSignatureAlgorithm(inForce, false));
    AlgorithmIdentifier rsa512(TAG_SEQUENCE);
    rsa512.setRsaSignatureAlgorithm(5);
    EXPECT_TRUE(inForce == rsa512);

    ASSERT_EQ(manager.setDefaults(), 1);
    EXPECT_EQ(manager.getIntOption(17), 30);
    EXPECT_EQ(manager.getIntOption(40), 300);
    EXPECT_EQ(manager.setOption(17, 60, true), 1);
    EXPECT_EQ(manager.getIntOption(17), 60);
    // Option 17 holds an integer, so asking for it as a string yields null and not a converted
    // text.
    EXPECT_EQ(manager.getStringOption(17), nullptr);

    std::vector<ASNobjectId> policies;
    EXPECT_TRUE(manager.getAcceptedPolicies(policies));
    ASSERT_EQ(policies.size(), 1u);
    EXPECT_TRUE(policies[0] == oids::anyPolicy);
}

std::unique_ptr<OrvProfile> pkcs11(int signLabel, int decryptLabel) {
    auto p = createProfile(ORVPROFILE_PKCS11);
    p->name = "karta";
    // State 0 stores a label, 37 marks the key as default, and any other value, here 38, marks it
    // as none.
    auto set = [&](int id, int state) {
        const int rc = state == 0    ? p->setAttr(id, std::string("LABEL"))
                       : state == 37 ? p->setAttr(id | ORVPROFILE_ATTR_FLAG_DEFAULT, nullptr, 0)
                                     : p->setAttr(id | ORVPROFILE_ATTR_FLAG_NONE, nullptr, 0);
        EXPECT_EQ(rc, 0);
    };
    set(ORVPROFILE_ATTR_SKEY_TOK, signLabel);
    set(ORVPROFILE_ATTR_DKEY_TOK, decryptLabel);
    return p;
}

TEST(CfgMgrProfile, PinsTheOperationsNeed) {
    ConfigurationManager manager;
    std::int32_t types = -1, extra = -1;
    // Without a profile the answer is 39, distinct from the 33 given for bad arguments below.
    EXPECT_EQ(manager.getPinInfo(2, &types, &extra), 39);
    struct Case {
        int sign, decrypt, query, types;
    };
    // Query 2 asks about signing and 4 about decryption. A key marked none needs no PIN if the
    // other one has a label, as in 38/0/2, but does need one if the other is the default, as in
    // 38/37/2. A labelled key needs its own PIN.
    const Case cases[] = {
        {38, 0, 2, 0},  {38, 37, 2, ORV_PIN_SIGN}, {0, 38, 2, ORV_PIN_SIGN}, {37, 38, 4, ORV_PIN_DECRYPT},
        {0, 38, 4, 0},  {38, 0, 4, ORV_PIN_DECRYPT},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(manager.setProfile(pkcs11(c.sign, c.decrypt)), 0);
        EXPECT_EQ(manager.getDevType(), KDEV_PKCS11);
        ASSERT_EQ(manager.getPinInfo(c.query, &types, &extra), 0);
        EXPECT_EQ(types, c.types) << c.sign << "/" << c.decrypt << "/" << c.query;
    }
    EXPECT_EQ(manager.getPinInfo(3, &types, &extra), 33);
    EXPECT_EQ(manager.getPinInfo(2, nullptr, &extra), 33);
    ASSERT_EQ(manager.getPinInfo(16, &types, &extra), 0);
    EXPECT_EQ(types, ORV_PIN_JPELT);

    auto roots = createProfile(ORVPROFILE_PKCS12);
    roots->name = "p12";
    roots->rootsFile = "/roots.p12";
    ASSERT_EQ(manager.setProfile(std::move(roots)), 0);
    EXPECT_EQ(manager.getDevType(), KDEV_KEY_FILE);
    ASSERT_EQ(manager.getPinInfo(8, &types, &extra), 0);
    EXPECT_EQ(types, ORV_PIN_ROOTS);
    ASSERT_EQ(manager.getPinInfo(2, &types, &extra), 0);
    EXPECT_EQ(types, ORV_PIN_SIGN);
    EXPECT_EQ(extra, 1);
}

TEST(CfgMgrProfile, CryptoApiProfileNeedsThePinOfASilentContainer) {
    ORVctx ctx;
    ctx.cfgManager.setContext(&ctx);
    ASSERT_EQ(ctx.cfgManager.setProfile(createProfile(ORVPROFILE_CSP)), 0);
    EXPECT_EQ(ctx.cfgManager.getDevType(), KDEV_CSP);
    std::int32_t types = -1, extra = -1;
    for (bool silent : {false, true}) {
        // The flag is changed after setProfile and the answer follows at once, so it is read
        // through the context at query time. Both queries report the signing PIN, decryption
        // included.
        ctx.keyManager.cspSilent = silent;
        for (std::int32_t query : {2, 4}) {
            ASSERT_EQ(ctx.cfgManager.getPinInfo(query, &types, &extra), 0);
            EXPECT_EQ(types, silent ? ORV_PIN_SIGN : 0) << silent << "/" << query;
            EXPECT_EQ(extra, 0);
        }
    }
}

std::string opensslSha1Hex(const std::string &text) {
    // With -r the digest comes first on the line, so the first 40 characters are the whole SHA-1
    // value.
    std::string hex = orvalis::test::runChecked({"openssl", "sha1", "-r"}, text).substr(0, 40);
    for (char &c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return hex;
}

// Uses a new manager for every call, so the name can depend on the path but not on earlier state.
// The cast relies on createProfile returning a Pkcs12Profile for this kind.
std::string lockNameOf(const std::string &keyFile) {
    ConfigurationManager manager;
    auto p = createProfile(ORVPROFILE_PKCS12);
    p->name = "p12";
    static_cast<Pkcs12Profile &>(*p).pkcs12File = keyFile;
    manager.setProfile(std::move(p));
    std::string name;
    manager.getLockName(name, false);
    return name;
}

TEST(CfgMgrProfile, LockNamesAgreeAcrossProcesses) {
    const std::string keyFile = "/home/jan/.local/share/Orvalis/jan.p12";
    const std::string here = lockNameOf(keyFile);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string there = lockNameOf(keyFile);
        (void)!write(fds[1], there.data(), there.size());
        // Leaves without running exit handlers or flushing buffers inherited from the parent,
        // which would otherwise repeat test output.
        _exit(0);
    }
    // The parent must drop its own write end, or the read would block forever if the child died
    // before writing.
    close(fds[1]);
    char buffer[128] = {};
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    close(fds[0]);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0), here);
    // SHA-1 of the path and "\orv.pfx.lck", in upper-case hexadecimal.
    EXPECT_EQ(here, opensslSha1Hex(keyFile + "\\orv.pfx.lck"));
    EXPECT_NE(lockNameOf("/other.p12"), here);

    // These kinds have no key file to derive a name from and share one fixed name, whatever the
    // profile is called.
    for (std::int32_t kind : {3, 5, 6, 7, 8, 9}) {
        ConfigurationManager manager;
        auto p = createProfile(kind);
        p->name = "x";
        ASSERT_EQ(manager.setProfile(std::move(p)), 0);
        std::string name;
        manager.getLockName(name, false);
        EXPECT_EQ(name.size(), 28u);
        EXPECT_EQ(name, "Orvalis.KeyDevice.Lock.Name1");
    }
    // Key data in memory: the SHA-1 of the data.
    ConfigurationManager inMemory;
    auto p = createProfile(ORVPROFILE_PKCS12);
    p->name = "mem";
    ASSERT_EQ(p->setAttr(ORVPROFILE_ATTR_PKCS12_DATA, "pfx", 3), 0);
    ASSERT_EQ(inMemory.setProfile(std::move(p)), 0);
    std::string name;
    inMemory.getLockName(name, false);
    EXPECT_EQ(name, opensslSha1Hex("pfx"));
    // With the flag set, the same in-memory profile is refused by an exception instead of giving a
    // name.
    EXPECT_THROW(inMemory.getLockName(name, true), VididException);
}

TEST(CfgMgrProfile, CopiesCarryTheDerivedSettings) {
    ORVctx first;
    auto p = createProfile(ORVPROFILE_PKCS11);
    p->name = "karta";
    static_cast<Pkcs11Profile &>(*p).pkcs11LibraryList = "/a.so;/b.so";
    first.cfgManager.setProfile(std::move(p));
    first.cfgManager.setOption(17, 45, true);
    first.cfgManager.setSignaturePolicy("1.2.3", 3, "ABCD", nullptr);
    ORVctx second;
    second.cfgManager.setContext(&second);
    second.cfgManager = first.cfgManager;
    EXPECT_EQ(second.cfgManager.getDevType(), KDEV_PKCS11);
    EXPECT_EQ(second.cfgManager.getIntOption(17), 45);
    EXPECT_EQ(second.cfgManager.signaturePolicyId(), "1.2.3");
    const auto *copy = dynamic_cast<const Pkcs11Profile *>(second.cfgManager.currentProfile());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->pkcs11LibraryList, "/a.so;/b.so");
    EXPECT_EQ(second.cfgManager.serverSeek().context(), &second);
    CertificatePolicies policies;
    // One policy is put in beforehand so that a count of 0 shows the list was replaced and not
    // merely left alone.
    policies.addPolicy("1.2.3.4");
    second.cfgManager.getCertificatePolicies(policies);
    EXPECT_EQ(policies.GetCount(), 0);  // replaced by the (empty) accepted list
}

}  // namespace
