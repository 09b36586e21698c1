#include "src/engine/profilestore.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "libutils/src/vidid.h"
#include "registry/registry.h"
#include "src/base/orvexception.h"
#include "src/config/storedpassword.h"
#include "src/stores/dbconfig.h"
#include "src/engine/orvprofilekinds.h"
#include "src/engine/profileparams.h"
#include "testsupport/tempdir.h"

namespace {

using orvalis::platform::RegistryHive;
using orvalis::platform::RegistryKey;
using orvalis::platform::RegistryValue;
using orvalis::test::TempDir;

constexpr const char *kRoot = "SOFTWARE\\QUENZEL\\ORVALIS_SIGNER\\3.9\\Profile";
const char *const kProxyVariables[] = {"http_proxy", "https_proxy", "no_proxy", "HTTP_PROXY", "HTTPS_PROXY",
                                       "NO_PROXY"};

std::string hex(const std::vector<std::uint8_t> &bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Every stored member of a profile, as one text.
std::string describe(const OrvProfile &p) {
    std::ostringstream s;
    s << "kind=" << p.kind << " roots=" << p.rootsFile << "|" << p.rootsReg << "|" << p.rootsEmptyPassword
      << " trv=" << p.trvLibPath << " eku=";
    for (const auto &[name, oid] : p.extKeyUsages) {
        std::string text;
        oid.toText(text);
        s << name << "=" << text << ",";
    }
    s << " srv=";
    for (const auto &[seq, e] : p.servers)
        s << seq << ":" << e.name << "," << e.url << "," << e.type << "," << e.caDn << "," << e.user << ","
          << e.password << "," << e.periodSeconds << "," << e.winAuth << ";";
    s << " proxy=" << p.useSystemProxySettings << "," << p.proxyAddress << "," << p.proxyPort << ","
      << p.proxyLogin << "," << p.proxyPassword << " jpelt=" << p.jPeltAddress << "," << p.jPeltSealId << ","
      << p.jPeltUser;
    std::string db;
    p.getAttrString(ORVPROFILE_ATTR_DB_TYPE, db);
    s << " db=" << db;
    if (db == "orvalis") p.getAttrString(ORVPROFILE_ATTR_DB, db);
    if (db == "w pamieci") p.getAttrString(ORVPROFILE_ATTR_DB_NAME, db);
    s << "/" << db;
    if (const auto *k = dynamic_cast<const Pkcs11Profile *>(&p))
        s << " p11=" << k->readerName << "|" << k->pkcs11Library << "|" << k->pkcs11LibraryList << "|"
          << k->keepSessionOpen << k->syncByLib << k->ignoreSftFile << k->autoExternPinsOff << "|" << k->certFilter
          << "|" << k->certFilterFieldType << "|" << k->skeyTokDefault << hex(k->skeyTok) << "|"
          << k->dkeyTokDefault << hex(k->dkeyTok) << "|" << k->skeyIdDefault << hex(k->skeyId) << "|"
          << k->dkeyIdDefault << hex(k->dkeyId) << "|" << k->skeyUsage << "," << k->dkeyUsage << ","
          << k->externSPin << "," << k->externDPin;
    if (const auto *k = dynamic_cast<const Pkcs12Profile *>(&p)) s << " p12=" << k->pkcs12File << k->ignoreSftFile;
    if (const auto *k = dynamic_cast<const Tirva23Profile *>(&p))
        s << " t23=" << k->t23Type << k->cardIdDefault << hex(k->cardId);
    if (const auto *k = dynamic_cast<const CspProfile *>(&p))
        s << " csp=" << k->cspProvider << "|" << k->cspContainer << "|" << k->cspProvType << "|" << k->cspKeySpec;
    return s.str();
}

class ProfileStore : public testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        ::setenv("ORVALIS_REGISTRY_ROOT", registry.path().c_str(), 1);
        ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
        for (const char *name : kProxyVariables) ::unsetenv(name);
        file = (data.path() / "profiles.txt").string();
    }
    void TearDown() override { ::unsetenv("ORVALIS_REGISTRY_ROOT"); }

    const char *root(int source) const { return source == 2 ? file.c_str() : kRoot; }

    // A profile of `kind` with a value other than the default wherever it can.
    static std::unique_ptr<OrvProfile> sample(std::int32_t kind, const std::string &name) {
        auto p = createProfile(kind);
        p->name = name;
        p->rootsFile = "/etc/roots.p7b";
        p->rootsEmptyPassword = 1;
        p->trvLibPath = "/opt/trv";
        p->addExtKeyUsage("Własne zastosowanie", "1.2.3.4.5");
        ServerEntry crl;
        crl.name = "crl1";
        crl.url = "ldap://ldap.example:3890/o=X,c=PL?certificateRevocationList";
        crl.type = 2;
        crl.caDn = "CN=Główne CA,C=PL";
        crl.user = "u";
        crl.password = "hasło serwera";
        crl.periodSeconds = 60;
        crl.winAuth = 1;
        p->addSrv(crl);
        ServerEntry ocsp;
        ocsp.name = "ocsp";
        ocsp.url = "http://ocsp.example/";
        ocsp.type = 4;
        p->addSrv(ocsp);
        p->proxyAddress = "proxy.example";
        p->proxyPort = 3128;
        p->proxyLogin = "pl";
        p->proxyPassword = "proxy pw";
        p->useSystemProxySettings = false;
        p->setJPeltConfiguration("https://seal.example", "seal-7", "jan");
        if (kind != ORVPROFILE_MEMORY) {
            EXPECT_EQ(p->setAttr(ORVPROFILE_ATTR_DB, std::string("/var/orvdb")), 0);
        }
        switch (kind) {
            case ORVPROFILE_PKCS11: {
                auto &k = static_cast<Pkcs11Profile &>(*p);
                k.readerName = "Reader 1";
                k.pkcs11LibraryList = "/usr/lib/a.so;/usr/lib/b.so";
                k.pkcs11Library = "/usr/lib/a.so";
                k.keepSessionOpen = true;
                k.syncByLib = false;
                k.ignoreSftFile = true;
                k.autoExternPinsOff = true;
                k.certFilter = "Jan";
                k.certFilterFieldType = 2;
                EXPECT_EQ(k.setAttr(ORVPROFILE_ATTR_SKEY_TOK, std::string("TOKEN")), 0);
                EXPECT_EQ(k.setAttr(ORVPROFILE_ATTR_DKEY_TOK | ORVPROFILE_ATTR_FLAG_DEFAULT, nullptr, 0), 0);
                EXPECT_EQ(k.setAttr(ORVPROFILE_ATTR_SKEY_ID | ORVPROFILE_ATTR_FLAG_NONE, nullptr, 0), 0);
                EXPECT_EQ(k.setAttr(ORVPROFILE_ATTR_DKEY_ID, "\x01\x02", 2), 0);
                k.skeyUsage = 3;
                k.dkeyUsage = 4;
                k.externSPin = 1;
                k.externDPin = 2;
                break;
            }
            case ORVPROFILE_PKCS12: {
                auto &k = static_cast<Pkcs12Profile &>(*p);
                EXPECT_EQ(k.setAttr(ORVPROFILE_ATTR_PKCS12_FILE, std::string("keys/jan.p12")), 0);
                k.ignoreSftFile = true;
                break;
            }
            case ORVPROFILE_TIRVA23: {
                auto &k = static_cast<Tirva23Profile &>(*p);
                EXPECT_EQ(k.setAttr(ORVPROFILE_ATTR_T23_CARD_ID, "0123456789ABCDEF", 16), 0);
                k.t23Type = 0;
                break;
            }
            case ORVPROFILE_CSP: {
                auto &k = static_cast<CspProfile &>(*p);
                k.cspProvider = "Provider";
                k.cspContainer = "Container";
                k.cspProvType = 24;
                k.cspKeySpec = 2;
                break;
            }
            default: break;
        }
        return p;
    }

    UniversalConfMgr load(int source) const {
        UniversalConfMgr tree;
        loadProfileStore(source, root(source), tree);
        return tree;
    }
    void save(int source, UniversalConfMgr &tree) const { saveProfileStore(source, root(source), tree); }
    // Changes the stored store through its tree.
    void change(int source, const std::function<void(UniversalConfMgr &)> &edit) const {
        UniversalConfMgr tree = load(source);
        edit(tree);
        save(source, tree);
    }

    TempDir runtime;
    TempDir registry;
    TempDir data;
    std::string file;
};

TEST_F(ProfileStore, EveryKindRoundTripsThroughEveryStore) {
    for (int source : {0, 1, 2}) {
        for (std::int32_t kind : {1, 3, 5, 6, 7}) {
            const std::string name = "Profil" + std::to_string(kind);
            auto written = sample(kind, name);
            ASSERT_NO_THROW(written->writeProfile(source, root(source))) << source << "/" << kind;
            auto read = readProfileFromStore(source, root(source), name.c_str());
            ASSERT_NE(read, nullptr) << source << "/" << kind;
            EXPECT_EQ(read->name, name);
            EXPECT_EQ(describe(*read), describe(*written)) << source << "/" << kind;
            EXPECT_TRUE(read->jPeltAddress == "https://seal.example" && read->servers.size() == 2);
        }
        // Accounts of the remote services are never read back.
        for (std::int32_t kind : {8, 9}) {
            auto account = sample(kind, "Konto" + std::to_string(kind));
            account->writeProfile(source, root(source));
            EXPECT_EQ(readProfileFromStore(source, root(source), account->name.c_str()), nullptr);
        }
        int count = 0;
        ProfileIterator *raw = nullptr;
        getProfileIterator(source, root(source), &count, &raw);
        std::unique_ptr<ProfileIterator> iterator(raw);
        EXPECT_EQ(count, 7);  // every profile key counts, readable or not
        ASSERT_NE(iterator, nullptr);
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i)
            if (auto p = iterator->next()) names.push_back(p->name);
        EXPECT_EQ(iterator->next(), nullptr);
        EXPECT_EQ(names, (std::vector<std::string>{"PROFIL1", "PROFIL3", "PROFIL5", "PROFIL6", "PROFIL7"}));
    }
    // A read-back Pkcs12 file is the full path in the data folder.
    auto p12 = readProfileFromStore(2, file.c_str(), "Profil1");
    ASSERT_NE(p12, nullptr);
    EXPECT_EQ(static_cast<Pkcs12Profile &>(*p12).pkcs12File, (data.path() / "Orvalis/keys/jan.p12").string());
}

TEST_F(ProfileStore, StoredValuesFollowTheLayout) {
    sample(ORVPROFILE_PKCS11, "Karta")->writeProfile(0, kRoot);
    auto memory = sample(ORVPROFILE_MEMORY, "Pamiec");
    memory->proxyPort = 0;
    memory->useSystemProxySettings = true;
    memory->deleteJPeltConfiguration();
    memory->writeProfile(0, kRoot);

    // Read straight from the platform registry, as another program would.
    RegistryKey key;
    ASSERT_EQ(RegistryKey::open(RegistryHive::CurrentUser, std::string(kRoot) + "\\KARTA", key), 0);
    auto number = [&](const RegistryKey &k, const char *name) -> long {
        RegistryValue v;
        if (k.queryValue(name, v) != 0) return -1000;
        EXPECT_EQ(v.type, orvalis::platform::kRegDword) << name;
        return static_cast<long>(v.data[0] | v.data[1] << 8 | v.data[2] << 16 | v.data[3] << 24);
    };
    auto text = [&](const RegistryKey &k, const char *name) -> std::string {
        RegistryValue v;
        if (k.queryValue(name, v) != 0) return "<absent>";
        EXPECT_EQ(v.type, orvalis::platform::kRegString) << name;
        std::string s(v.data.begin(), v.data.end());
        return s.substr(0, s.find('\0'));
    };
    auto binary = [&](const RegistryKey &k, const char *name) -> std::string {
        RegistryValue v;
        if (k.queryValue(name, v) != 0) return "<absent>";
        EXPECT_EQ(v.type, orvalis::platform::kRegBinary) << name;
        return std::string(v.data.begin(), v.data.end());
    };
    const std::pair<const char *, long> numbers[] = {
        {"Type", 5},         {"RootsEmptyPassword", 1},    {"PKCS11KeepSessionOpen", 1}, {"PKCS11SyncByLib", 0},
        {"IgnoreSftFile", 1}, {"CertFilterFieldType", 2},  {"SKeyTokStatus", 2},         {"DKeyTokStatus", 1},
        {"SKeyIdStatus", 0},  {"DKeyIdStatus", 2},         {"SKeyUsageSpec", 3},         {"DKeyUsageSpec", 4},
        {"externSPin", 1},    {"externDPin", 2},           {"DisableAutoExternPins", 1},
    };
    for (const auto &[name, value] : numbers) EXPECT_EQ(number(key, name), value) << name;
    const std::pair<const char *, const char *> texts[] = {
        {"RootsFile", "/etc/roots.p7b"},
        {"TrvLibPath", "/opt/trv"},
        {"ReaderName", "Reader 1"},
        {"PKCS11Library", "/usr/lib/a.so;/usr/lib/b.so"},
        {"CertFilter", "Jan"},
        {"dbtype", "orvalis"},
        {"db", "/var/orvdb"},
        {"RootsReg", "<absent>"},
    };
    for (const auto &[name, value] : texts) EXPECT_EQ(text(key, name), value) << name;
    EXPECT_EQ(binary(key, "SKeyTok"), "TOKEN" + std::string(27, ' '));
    EXPECT_EQ(binary(key, "DKeyTok"), "<absent>");
    EXPECT_EQ(binary(key, "SKeyId"), "<absent>");
    EXPECT_EQ(binary(key, "DKeyId"), "\x01\x02");

    RegistryKey usages, srv, proxy, jpelt;
    ASSERT_EQ(RegistryKey::open(RegistryHive::CurrentUser, std::string(kRoot) + "\\KARTA\\extKeyUsages", usages), 0);
    EXPECT_EQ(text(usages, "WłASNE ZASTOSOWANIE"), "1.2.3.4.5");
    EXPECT_EQ(text(usages, "PODPISYWANIE KODU APLIKACJI"), "1.3.6.1.5.5.7.3.3");
    ASSERT_EQ(RegistryKey::open(RegistryHive::CurrentUser, std::string(kRoot) + "\\KARTA\\SRV\\CRL1", srv), 0);
    EXPECT_EQ(number(srv, "SEQUENCE"), 1);
    EXPECT_EQ(text(srv, "URL"), "ldap://ldap.example:3890/o=X,c=PL?certificateRevocationList");
    EXPECT_EQ(text(srv, "USAGE"), "CRL");
    EXPECT_EQ(number(srv, "CADN_UTF8"), 1);
    EXPECT_EQ(text(srv, "CADN"), "CN=Główne CA,C=PL");
    EXPECT_EQ(text(srv, "USER"), "u");
    EXPECT_EQ(text(srv, "PASS"), "<absent>");
    const std::string stored = text(srv, "PASSWORD");
    EXPECT_EQ(stored.find("hasło"), std::string::npos);
    EXPECT_EQ(decryptStoredPassword(stored), "hasło serwera");
    EXPECT_EQ(number(srv, "PERIODSECONDS"), 60);
    EXPECT_EQ(number(srv, "WINAUTH"), 1);
    ASSERT_EQ(RegistryKey::open(RegistryHive::CurrentUser, std::string(kRoot) + "\\KARTA\\PROXY\\HTTP", proxy), 0);
    EXPECT_EQ(text(proxy, "ADDR"), "proxy.example");
    EXPECT_EQ(number(proxy, "PORT"), 3128);
    EXPECT_EQ(text(proxy, "USER"), "pl");
    EXPECT_EQ(decryptStoredPassword(text(proxy, "PASS")), "proxy pw");
    EXPECT_EQ(number(proxy, "USESYSTEMSETTINGS"), 0);
    ASSERT_EQ(RegistryKey::open(RegistryHive::CurrentUser, std::string(kRoot) + "\\KARTA\\JPELT", jpelt), 0);
    EXPECT_EQ(text(jpelt, "ADDR") + "|" + text(jpelt, "ID") + "|" + text(jpelt, "USER"),
              "https://seal.example|seal-7|jan");

    // A memory profile stores no database; a proxy without a port leaves
    // only the system flag; a deleted remote-seal account is three empty texts.
    RegistryKey pamiec;
    ASSERT_EQ(RegistryKey::open(RegistryHive::CurrentUser, std::string(kRoot) + "\\PAMIEC", pamiec), 0);
    EXPECT_EQ(number(pamiec, "Type"), 7);
    EXPECT_EQ(text(pamiec, "dbtype"), "<absent>");
    ASSERT_EQ(RegistryKey::open(RegistryHive::CurrentUser, std::string(kRoot) + "\\PAMIEC\\PROXY\\HTTP", proxy), 0);
    std::string valueName;
    std::uint32_t type = 0;
    EXPECT_EQ(proxy.enumValue(0, valueName, type), 0);
    EXPECT_EQ(valueName, "USESYSTEMSETTINGS");
    EXPECT_NE(proxy.enumValue(1, valueName, type), 0);
    EXPECT_EQ(number(proxy, "USESYSTEMSETTINGS"), 1);
    ASSERT_EQ(RegistryKey::open(RegistryHive::CurrentUser, std::string(kRoot) + "\\PAMIEC\\JPELT", jpelt), 0);
    EXPECT_EQ(text(jpelt, "ADDR") + "|" + text(jpelt, "ID") + "|" + text(jpelt, "USER"), "||");
    auto back = readProfileFromStore(0, kRoot, "Pamiec");
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->jPeltAddress.empty() && back->jPeltSealId.empty());
}

TEST_F(ProfileStore, StoredRowsThatMakeAProfileUnreadable) {
    struct Case {
        const char *what;
        std::function<void(UniversalConfMgr &)> edit;
        bool readable;
        std::function<void(const OrvProfile &)> check;
    };
    auto p11 = [](const OrvProfile &p) -> const Pkcs11Profile & { return static_cast<const Pkcs11Profile &>(p); };
    const std::string k = "\\KARTA\\";
    auto set = [k](const char *name, std::int32_t v) {
        return [=](UniversalConfMgr &t) { t.setData((k + name).c_str(), v); };
    };
    auto setBytes = [k](const char *name, std::size_t n) {
        return [=](UniversalConfMgr &t) { t.setData((k + name).c_str(), std::string(n, 'b').data(), int(n)); };
    };
    auto drop = [k](const char *name) { return [=](UniversalConfMgr &t) { t.remove((k + name).c_str()); }; };
    const Case cases[] = {
        {"SKeyTokStatus 3", set("SKEYTOKSTATUS", 3), false, nullptr},
        {"SKeyTokStatus absent", drop("SKEYTOKSTATUS"), false, nullptr},
        {"SKeyTok of 33 bytes", setBytes("SKEYTOK", 33), false, nullptr},
        {"SKeyTok of 5 bytes", setBytes("SKEYTOK", 5), true,
         [&](const OrvProfile &p) {
             EXPECT_EQ(std::string(p11(p).skeyTok.begin(), p11(p).skeyTok.end()), "bbbbb" + std::string(27, ' '));
         }},
        {"SKeyIdStatus 3", set("SKEYIDSTATUS", 3), true,
         [&](const OrvProfile &p) { EXPECT_TRUE(p11(p).skeyIdDefault && p11(p).skeyId.empty()); }},
        {"DKeyId absent with status 2", drop("DKEYID"), false, nullptr},
        {"PKCS11Library absent", drop("PKCS11LIBRARY"), false, nullptr},
        {"PKCS11KeepSessionOpen 2", set("PKCS11KEEPSESSIONOPEN", 2), false, nullptr},
        {"PKCS11SyncByLib 2", set("PKCS11SYNCBYLIB", 2), false, nullptr},
        {"PKCS11SyncByLib absent", drop("PKCS11SYNCBYLIB"), true,
         [&](const OrvProfile &p) { EXPECT_FALSE(p11(p).syncByLib); }},
        {"IgnoreSftFile 5", set("IGNORESFTFILE", 5), false, nullptr},
        {"DisableAutoExternPins 3", set("DISABLEAUTOEXTERNPINS", 3), false, nullptr},
        {"Type absent", drop("TYPE"), false, nullptr},
        {"Type 8", set("TYPE", 8), false, nullptr},
        {"Type 9", set("TYPE", 9), false, nullptr},
        {"extKeyUsages value not an OID",
         [k](UniversalConfMgr &t) { t.setData((k + "EXTKEYUSAGES\\ZLE").c_str(), "1.2.x"); }, false, nullptr},
        {"extKeyUsages value replaces a built-in one",
         [k](UniversalConfMgr &t) { t.setData((k + "EXTKEYUSAGES\\PODPISYWANIE KODU APLIKACJI").c_str(), "1.2.9"); },
         true,
         [](const OrvProfile &p) { EXPECT_TRUE(p.extKeyUsages.at("PODPISYWANIE KODU APLIKACJI") == "1.2.9"); }},
        {"two servers with one sequence number", [k](UniversalConfMgr &t) { t.setData((k + "SRV\\OCSP\\SEQUENCE").c_str(), 1); },
         false, nullptr},
        {"server usage in small letters", [k](UniversalConfMgr &t) { t.setData((k + "SRV\\OCSP\\USAGE").c_str(), "crt"); },
         true, [](const OrvProfile &p) { EXPECT_EQ(p.servers.at(2).type, 1); }},
        {"server usage unknown", [k](UniversalConfMgr &t) { t.setData((k + "SRV\\OCSP\\USAGE").c_str(), "WWW"); },
         true, [](const OrvProfile &p) { EXPECT_EQ(p.servers.size(), 1u); }},
        {"server without URL", drop("SRV\\OCSP\\URL"), true,
         [](const OrvProfile &p) { EXPECT_EQ(p.servers.count(2), 0u); }},
        {"server period absent", drop("SRV\\CRL1\\PERIODSECONDS"), true,
         [](const OrvProfile &p) { EXPECT_EQ(p.servers.at(1).periodSeconds, 3600); }},
        {"server password not Base64",
         [k](UniversalConfMgr &t) { t.setData((k + "SRV\\CRL1\\PASSWORD").c_str(), "???"); }, false, nullptr},
        {"proxy password not Base64",
         [k](UniversalConfMgr &t) { t.setData((k + "PROXY\\HTTP\\PASS").c_str(), "AAAA"); }, false, nullptr},
        {"unknown database type", [k](UniversalConfMgr &t) { t.setData((k + "DBTYPE").c_str(), "oracle"); }, false,
         nullptr},
        {"empty database type takes the default",
         [k](UniversalConfMgr &t) { t.setData((k + "DBTYPE").c_str(), ""); }, true,
         [](const OrvProfile &p) {
             std::string type;
             p.getAttrString(ORVPROFILE_ATTR_DB_TYPE, type);
             EXPECT_EQ(type, "orvalis");
         }},
        {"remote seal without ID", drop("JPELT\\ID"), true,
         [](const OrvProfile &p) { EXPECT_TRUE(p.jPeltAddress.empty() && p.jPeltSealId.empty()); }},
    };
    for (const Case &c : cases) {
        std::filesystem::remove(file);
        sample(ORVPROFILE_PKCS11, "Karta")->writeProfile(2, file.c_str());
        change(2, c.edit);
        auto p = readProfileFromStore(2, file.c_str(), "karta");
        EXPECT_EQ(p != nullptr, c.readable) << c.what;
        if (p && c.check) c.check(*p);
    }

    struct TirvaCase {
        std::int32_t status;
        std::size_t idLength;
        bool readable;
    };
    const TirvaCase tirva[] = {{2, 16, true}, {2, 15, false}, {2, 17, false}, {1, 0, true}, {0, 0, true},
                               {3, 16, false}};
    for (const TirvaCase &c : tirva) {
        std::filesystem::remove(file);
        sample(ORVPROFILE_TIRVA23, "T")->writeProfile(2, file.c_str());
        change(2, [&](UniversalConfMgr &t) {
            t.setData("\\T\\T23CARDIDSTATUS", c.status);
            t.remove("\\T\\T23CARDID");
            if (c.idLength) t.setData("\\T\\T23CARDID", std::string(c.idLength, 'i').data(), int(c.idLength));
        });
        EXPECT_EQ(readProfileFromStore(2, file.c_str(), "T") != nullptr, c.readable) << c.status << "/" << c.idLength;
    }
}

TEST_F(ProfileStore, ClearServerPasswordIsStoredEncipheredAfterTheNextWrite) {
    sample(ORVPROFILE_PKCS11, "Karta")->writeProfile(0, kRoot);
    change(0, [](UniversalConfMgr &t) {
        t.remove("\\KARTA\\SRV\\CRL1\\PASSWORD");
        t.setData("\\KARTA\\SRV\\CRL1\\PASS", "jawne");
    });
    const std::string key = std::string(kRoot) + "\\KARTA\\SRV\\CRL1";
    RegistryKey srv;
    RegistryValue value;
    ASSERT_EQ(RegistryKey::open(RegistryHive::CurrentUser, key, srv), 0);
    ASSERT_EQ(srv.queryValue("PASS", value), 0);
    ASSERT_NE(srv.queryValue("PASSWORD", value), 0);

    auto read = readProfileFromStore(0, kRoot, "Karta");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->servers.at(1).password, "jawne");
    EXPECT_TRUE(read->servers.at(1).passInClear);
    read->writeProfile(0, kRoot);
    ASSERT_EQ(RegistryKey::open(RegistryHive::CurrentUser, key, srv), 0);
    EXPECT_NE(srv.queryValue("PASS", value), 0);
    ASSERT_EQ(srv.queryValue("PASSWORD", value), 0);
    EXPECT_EQ(std::string(value.data.begin(), value.data.end()).find("jawne"), std::string::npos);
    auto again = readProfileFromStore(0, kRoot, "Karta");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->servers.at(1).password, "jawne");
    EXPECT_FALSE(again->servers.at(1).passInClear);
}

TEST_F(ProfileStore, UserProfileWithoutProxyKeysTakesTheMachineCopy) {
    struct Case {
        const char *what;
        std::function<void(UniversalConfMgr &)> machine;  // the machine's engine key
        bool useSystem;
        const char *address;
        std::int32_t port;
    };
    const Case cases[] = {
        {"address without port", [](UniversalConfMgr &t) { t.setData("\\PROFILE\\KARTA\\PROXY\\HTTP\\ADDR", "m.example"); },
         false, "m.example", 80},
        {"address and port",
         [](UniversalConfMgr &t) {
             t.setData("\\PROFILE\\KARTA\\PROXY\\HTTP\\ADDR", "m.example");
             t.setData("\\PROFILE\\KARTA\\PROXY\\HTTP\\PORT", 8080);
             t.setData("\\PROFILE\\KARTA\\PROXY\\HTTP\\PASS", encryptStoredPassword("mpw").c_str());
         },
         false, "m.example", 8080},
        {"system settings off", [](UniversalConfMgr &t) { t.setData("\\PROFILE\\KARTA\\PROXY\\HTTP\\USESYSTEMSETTINGS", 0); },
         false, "", 0},
        {"nothing", [](UniversalConfMgr &t) { t.setData("\\PROFILE\\KARTA\\TYPE", 5); }, true, "", 0},
    };
    for (const Case &c : cases) {
        RegistryKey::removeTree(RegistryHive::LocalMachine, "SOFTWARE");
        RegistryKey::removeTree(RegistryHive::CurrentUser, "SOFTWARE");
        UniversalConfMgr machine;
        c.machine(machine);
        machine.saveToRegistry("SOFTWARE\\QUENZEL\\ORVALIS\\3.9", true);
        sample(ORVPROFILE_PKCS11, "Karta")->writeProfile(0, kRoot);
        change(0, [](UniversalConfMgr &t) { t.remove("\\KARTA\\PROXY\\"); });
        auto p = readProfileFromStore(0, kRoot, "Karta");
        ASSERT_NE(p, nullptr) << c.what;
        EXPECT_EQ(p->useSystemProxySettings, c.useSystem) << c.what;
        EXPECT_EQ(p->proxyAddress, c.address) << c.what;
        EXPECT_EQ(p->proxyPort, c.port) << c.what;
        if (c.port == 8080) {
            EXPECT_EQ(p->proxyPassword, "mpw");
        }
    }

    // Machine-store and file profiles without proxy keys follow the system.
    for (int source : {1, 2}) {
        sample(ORVPROFILE_PKCS11, "Karta")->writeProfile(source, root(source));
        change(source, [](UniversalConfMgr &t) { t.remove("\\KARTA\\PROXY\\"); });
        auto p = readProfileFromStore(source, root(source), "Karta");
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->useSystemProxySettings) << source;
        EXPECT_TRUE(p->proxyAddress.empty()) << source;
    }
    // The system flag alone, switched off: no proxy at all.
    change(2, [](UniversalConfMgr &t) { t.setData("\\KARTA\\PROXY\\HTTP\\USESYSTEMSETTINGS", 0); });
    auto p = readProfileFromStore(2, file.c_str(), "Karta");
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->useSystemProxySettings);
    EXPECT_TRUE(p->proxyAddress.empty() && p->proxyPort == 0);
}

TEST_F(ProfileStore, CountsAndIndexesCoverUnreadableKeys) {
    sample(ORVPROFILE_CSP, "A")->writeProfile(2, file.c_str());
    sample(ORVPROFILE_MEMORY, "C")->writeProfile(2, file.c_str());
    change(2, [](UniversalConfMgr &t) { t.setData("\\B\\NOTYPE", 1); });
    int count = -1;
    getProfileIterator(2, file.c_str(), &count, nullptr);
    EXPECT_EQ(count, 3);
    auto first = getProfileByIndex(2, file.c_str(), 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name, "A");
    EXPECT_EQ(getProfileByIndex(2, file.c_str(), 1), nullptr);
    auto third = getProfileByIndex(2, file.c_str(), 2);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->getKind(), ORVPROFILE_MEMORY);
    EXPECT_EQ(getProfileByIndex(2, file.c_str(), 3), nullptr);
    EXPECT_EQ(getProfileByIndex(2, file.c_str(), -1), nullptr);

    // An empty store: no iterator, a count of 0.
    ProfileIterator *iterator = reinterpret_cast<ProfileIterator *>(1);
    getProfileIterator(0, "SOFTWARE\\NOTHING", &count, &iterator);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(iterator, nullptr);
}

TEST_F(ProfileStore, WritingNeedsANameAndKeepsTheOtherProfiles) {
    auto nameless = sample(ORVPROFILE_PKCS11, "");
    try {
        nameless->writeProfile(2, file.c_str());
        FAIL() << "written without a name";
    } catch (const OrvApiException &e) {
        EXPECT_EQ(e.code, 177);
    }
    EXPECT_FALSE(std::filesystem::exists(file));

    sample(ORVPROFILE_PKCS11, "Jeden")->writeProfile(2, file.c_str());
    sample(ORVPROFILE_CSP, "Dwa")->writeProfile(2, file.c_str());
    auto changed = sample(ORVPROFILE_PKCS11, "Jeden");
    changed->servers.clear();
    changed->writeProfile(2, file.c_str());
    auto one = readProfileFromStore(2, file.c_str(), "Jeden");
    ASSERT_NE(one, nullptr);
    EXPECT_TRUE(one->servers.empty());  // the old server keys are gone
    EXPECT_NE(readProfileFromStore(2, file.c_str(), "Dwa"), nullptr);

    // A profile without a database directory cannot be written; the store stays.
    auto noDb = sample(ORVPROFILE_PKCS11, "Trzy");
    ASSERT_EQ(noDb->setAttr(ORVPROFILE_ATTR_DB, std::string()), 0);
    EXPECT_ANY_THROW(noDb->writeProfile(2, file.c_str()));
    EXPECT_EQ(readProfileFromStore(2, file.c_str(), "Trzy"), nullptr);
    EXPECT_NE(readProfileFromStore(2, file.c_str(), "Dwa"), nullptr);

    EXPECT_FALSE(setStoreMarkerPath(2, "/x"));
    EXPECT_TRUE(setStoreMarkerPath(0, nullptr));
    EXPECT_EQ(readProfileFromStore(0, nullptr, "x"), nullptr);
    UniversalConfMgr tree;
    EXPECT_THROW(loadProfileStore(0, nullptr, tree), std::runtime_error);
}

TEST_F(ProfileStore, FlatReaderTakesValuesAfterAPrefix) {
    struct Case {
        const char *what;
        std::function<void(UniversalConfMgr &)> edit;
        bool readable;
    };
    auto base = [](UniversalConfMgr &t) {
        t.setData("\\OLD\\PKCS11LIBRARY", "/a.so;/b.so");
        t.setData("\\OLD\\PKCS11SYNCBYLIB", 7);
        t.setData("\\OLD\\SKEYTOKSTATUS", 2);
        t.setData("\\OLD\\SKEYTOK", "TOK");
        t.setData("\\OLD\\DKEYTOKSTATUS", 1);
        t.setData("\\OLD\\SKEYIDSTATUS", 0);
        t.setData("\\OLD\\DKEYIDSTATUS", 1);
        t.setData("\\OLD\\SKEYUSAGESPEC", 9);
        t.setData("\\OLD\\READERNAME", "ignored");
    };
    const Case cases[] = {
        {"as stored", [](UniversalConfMgr &) {}, true},
        {"token label empty", [](UniversalConfMgr &t) { t.setData("\\OLD\\SKEYTOK", ""); }, false},
        {"token label of 33", [](UniversalConfMgr &t) { t.setData("\\OLD\\SKEYTOK", std::string(33, 't').c_str()); },
         false},
        {"identifier status 3", [](UniversalConfMgr &t) { t.setData("\\OLD\\SKEYIDSTATUS", 3); }, false},
        {"no library", [](UniversalConfMgr &t) { t.remove("\\OLD\\PKCS11LIBRARY"); }, false},
    };
    for (const Case &c : cases) {
        UniversalConfMgr tree;
        base(tree);
        c.edit(tree);
        Pkcs11Profile p;
        EXPECT_EQ(p.readKeysFlat(tree, "\\OLD\\"), c.readable) << c.what;
        if (c.readable) {
            EXPECT_EQ(p.pkcs11Library, "/a.so;/b.so");  // the whole text, as the first library
            EXPECT_TRUE(p.pkcs11LibraryList.empty());
            EXPECT_TRUE(p.syncByLib);
            EXPECT_FALSE(p.keepSessionOpen);
            EXPECT_EQ(std::string(p.skeyTok.begin(), p.skeyTok.end()), "TOK" + std::string(29, ' '));
            EXPECT_TRUE(p.dkeyTokDefault);
            EXPECT_EQ(p.skeyUsage, 0);
            EXPECT_TRUE(p.readerName.empty());
        }
    }
    UniversalConfMgr tree;
    tree.setData("\\OLD\\CSPPROVIDER", "P");
    tree.setData("\\OLD\\CSPCONTAINER", "C");
    tree.setData("\\OLD\\CSPPROVTYPE", 1);
    CspProfile csp;
    EXPECT_FALSE(csp.readKeysFlat(tree, "\\OLD\\"));
    tree.setData("\\OLD\\CSPKEYSPEC", 2);
    EXPECT_TRUE(csp.readKeysFlat(tree, "\\OLD\\"));
    Tirva23Profile tirva;
    EXPECT_FALSE(tirva.readKeysFlat(tree, "\\OLD\\"));
    EXPECT_THROW(readServerList(nullptr, "\\OLD\\", tirva.servers), VididException);
}

TEST_F(ProfileStore, CaNamesInTheAnsiCodePage) {
    ::unsetenv("ORVALIS_ANSI_CODEPAGE");  // CP1250
    auto p = createProfile(ORVPROFILE_MEMORY);
    p->name = "Ansi";
    ServerEntry entry;
    entry.name = "crt";
    entry.url = "http://crt.example/";
    entry.type = 1;
    entry.caDn = "CN=Łódź";
    entry.caDnUtf8 = 0;
    p->servers[1] = entry;
    p->writeProfile(2, file.c_str());
    UniversalConfMgr tree = load(2);
    std::string stored;
    ASSERT_TRUE(tree.getData("\\ANSI\\SRV\\CRT\\CADN", stored));
    EXPECT_EQ(stored, "CN=\xA3\xF3" "d\x9F");
    auto back = readProfileFromStore(2, file.c_str(), "Ansi");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->servers.at(1).caDn, "CN=Łódź");
    EXPECT_EQ(back->servers.at(1).caDnUtf8, 0);

    // A name the code page cannot hold, or text that is not UTF-8, is
    // refused with 164 rather than stored with '?'; the store stays.
    for (const char *name : {"CN=日本", "CN=\xC5"}) {
        p->servers[1].caDn = name;
        try {
            p->writeProfile(2, file.c_str());
            ADD_FAILURE() << "written: " << name;
        } catch (const OrvApiException &e) {
            EXPECT_EQ(e.code, 164);
        }
    }
    back = readProfileFromStore(2, file.c_str(), "Ansi");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->servers.at(1).caDn, "CN=Łódź");
}

}  // namespace
