// Keys and certificates imported from files made by openssl onto softhsm2:
// the objects read back by pkcs11-tool --list-objects and compared with the
// source through openssl pkey, signatures of the imported keys checked by
// openssl, an RSA decryption on the token; labels, public keys and the
// confirmation of each object.

#include <gtest/gtest.h>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "src/TokenDesk/commandids.h"
#include "src/TokenDesk/importfile.h"
#include "src/TokenDesk/p11device.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/ec_oracle.h"
#include "testsupport/hex.h"
#include "testsupport/run_command.h"
#include "testsupport/softhsm.h"
#include "testsupport/tempdir.h"

namespace {

using orvalis::test::Bytes;
using orvalis::test::kSoftHsmModule;
using orvalis::test::readFileBytes;
using orvalis::test::runChecked;
using orvalis::test::runCommand;
using orvalis::test::writeFile;
using tokendesk::E_P11D_OK;
namespace fs = std::filesystem;

// The accented letters and the space make encoding matter: openssl gets these UTF-8 bytes in its
// pass: argument, while the importer gets the same text as a QString, and both must derive the
// same key from it.
const std::string kPassword = "hasło-Żółw 1";
// One PIN serves the token's creation, the device's login and each pkcs11-tool call, so these stay
// in step only through this constant.
const std::string kPin = "1234";

// Decodes UTF-8 explicitly, since labels and messages in these tests hold Polish letters.
QString Q(const std::string &utf8) { return QString::fromStdString(utf8); }

// One object of pkcs11-tool --list-objects.
struct ListedObject {
    std::string kind;  // "Private Key", "Public Key", "Certificate"
    std::string type;  // what follows "Object;"
    std::string label;
    // Hex text as the tool prints it, so it can be handed back unchanged as --id; a 20-byte id is
    // 40 digits.
    std::string id;
};

// Works line by line: an unindented heading opens a new object, and the indented lines after it
// fill the object opened last. Fields that never appear stay empty strings.
std::vector<ListedObject> ParseListing(const std::string &text)
{
    std::vector<ListedObject> objects;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const std::size_t object = line.find(" Object;");
        // A match proves the line is not empty, so line[0] can be read. The test for a leading
        // space keeps an indented field that happens to contain the same words from opening an
        // object.
        if (object != std::string::npos && line[0] != ' ') {
            ListedObject next;
            next.kind = line.substr(0, object);
            // " Object;" is 8 characters and the ninth is the space after it. In "Private Key
            // Object; RSA" the match is at 11, so the kind is the first 11 characters and the type
            // starts at 20 with "RSA".
            next.type = line.substr(object + 9);
            objects.push_back(next);
            continue;
        }
        // Text printed before the first heading belongs to no object; dropping it here also keeps
        // back() below valid.
        if (objects.empty())
            continue;
        const std::size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos)
            continue;
        const std::string field = line.substr(start);
        // Skips the field's name and the padding after it: "label:      Klucz RSA" gives "Klucz
        // RSA". A field with nothing but spaces after the name gives an empty string, not an
        // exception from substr.
        auto valueOf = [&](const std::string &name) {
            const std::size_t at = field.find_first_not_of(' ', name.size());
            return at == std::string::npos ? std::string() : field.substr(at);
        };
        // rfind with position 0 matches at the start of the field only, so a label whose text
        // contains "ID:" is not mistaken for an id.
        if (field.rfind("label:", 0) == 0)
            objects.back().label = valueOf("label:");
        else if (field.rfind("ID:", 0) == 0)
            objects.back().id = valueOf("ID:");
    }
    return objects;
}

// The openssl files, made once: RSA, EC and DSA keys, self-signed RSA and EC
// certificates and the containers.
class KeyImportFiles : public ::testing::Test {
protected:
    // gtest runs this once before the first test of the suite. The order matters: keys come first,
    // certificates are made from them, and the containers are packed from both. Tests only read
    // these files, so no test depends on what another one did.
    static void SetUpTestSuite()
    {
        dir = new orvalis::test::TempDir();
        const fs::path &d = dir->path();
        rsaKey = orvalis::test::opensslGenKey(d, "rsa", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"});
        ecKey = orvalis::test::opensslGenKey(d, "ec", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
        // DSA takes two steps, because the key is generated from a parameter file that must exist
        // first.
        runChecked({"openssl", "genpkey", "-genparam", "-algorithm", "DSA", "-pkeyopt", "dsa_paramgen_bits:2048",
                    "-out", file("dsa.params")});
        dsaKey = d / "dsa.pem";
        runChecked({"openssl", "genpkey", "-paramfile", file("dsa.params"), "-out", dsaKey.string()});
        rsaCert = new orvalis::test::OpensslCert(orvalis::test::opensslSelfSigned(d, "rsacert", rsaKey, {}));
        ecCert = new orvalis::test::OpensslCert(orvalis::test::opensslSelfSigned(d, "eccert", ecKey, {}));
        // Two PEM blocks one after the other, so a single import has to find more than one
        // certificate in a file.
        writeFile(d / "chain.pem", rsaCert->pem + ecCert->pem);
        writeFile(d / "rsacert.der", rsaCert->der);
        const std::string pass = "pass:" + kPassword;
        auto openssl = [](std::vector<std::string> argv) {
            argv.insert(argv.begin(), "openssl");
            runChecked(argv);
        };
        // The RSA certificate matches the key, and -certfile adds the EC one as an extra. -name
        // labels the key and its own certificate but not the extra, which the label test relies
        // on. Expected contents: one key and two certificates.
        openssl({"pkcs12", "-export", "-inkey", rsaKey.string(), "-in", rsaCert->certPem.string(), "-certfile",
                 ecCert->certPem.string(), "-name", "Klucz RSA", "-passout", pass, "-out", file("default.p12")});
        // -legacy makes openssl 3 encrypt with the older PKCS#12 algorithms, so the reader is
        // tried on these as well as on the defaults of the container above.
        openssl({"pkcs12", "-export", "-legacy", "-inkey", ecKey.string(), "-in", ecCert->certPem.string(),
                 "-name", "Klucz EC", "-passout", pass, "-out", file("legacy.p12")});
        // PKCS#8 under a password, while the two files that follow are written with -nocrypt, one
        // as DER and one as PEM.
        openssl({"pkcs8", "-topk8", "-v2", "aes-256-cbc", "-in", rsaKey.string(), "-passout", pass, "-out",
                 file("v2.p8.pem")});
        openssl({"pkcs8", "-topk8", "-nocrypt", "-in", ecKey.string(), "-outform", "DER", "-out", file("plain.p8")});
        openssl({"pkcs8", "-topk8", "-nocrypt", "-in", dsaKey.string(), "-out", file("dsa.p8.pem")});
        openssl({"pkey", "-in", ecKey.string(), "-pubout", "-outform", "DER", "-out", file("ec.pub.der")});
        // Reference public keys named after the key type, such as "rsa.spki". They are what
        // results are compared with and verified against, while ec.pub.der above is itself
        // imported.
        for (const auto &[name, key] : {std::pair{"rsa", rsaKey}, std::pair{"ec", ecKey}, std::pair{"dsa", dsaKey}})
            openssl({"pkey", "-in", key.string(), "-pubout", "-outform", "DER", "-out", file(std::string(name) + ".spki")});
        // A key type that the importer reads but does not write, needed for the count of
        // unsupported keys.
        openssl({"genpkey", "-algorithm", "ED25519", "-out", file("ed25519.pem")});
        writeFile(d / "empty.bin", Bytes{});
        writeFile(d / "unknown.bin", Bytes{0x04, 0x03, 0x01, 0x02, 0x03, 0x99});
    }
    static void TearDownTestSuite()
    {
        // The pointers start as null and deleting null does nothing, so a setup that stopped
        // halfway can still be cleaned up.
        delete rsaCert;
        delete ecCert;
        delete dir;
    }
    // Dereferences dir, so it may be called only once SetUpTestSuite has created the directory.
    static std::string file(const std::string &name) { return dir->file(name).string(); }

    // gtest builds a new fixture object for each test, so only static members can carry the files
    // from one test to the next. Pointers delay the construction until SetUpTestSuite runs.
    static inline orvalis::test::TempDir *dir = nullptr;
    static inline fs::path rsaKey, ecKey, dsaKey;
    static inline orvalis::test::OpensslCert *rsaCert = nullptr, *ecCert = nullptr;
};

// A fresh softhsm2 token "import" for each test, logged in through the device.
class KeyImport : public KeyImportFiles {
protected:
    // The steps build on each other: the token is created before the module is loaded, the slot
    // list is read before the label search, and the login needs the session opened on the slot
    // that was found.
    void SetUp() override
    {
        // An empty string means softhsm2 can be used; otherwise the text is the reason shown for
        // skipping the test instead of failing it.
        const std::string why = orvalis::test::SoftHsm::unavailable();
        if (!why.empty())
            GTEST_SKIP() << why;
        hsm = std::make_unique<orvalis::test::SoftHsm>(work.path() / "hsm");
        hsm->initToken("import", kPin);
        const std::u16string module = Q(kSoftHsmModule).toStdU16String();
        ASSERT_EQ(device.Reload(module.c_str()), E_P11D_OK);
        ASSERT_EQ(device.ReadSlotList(true), E_P11D_OK);
        // The token's position in the slot list is not assumed. The search ends at the first match
        // because slot is then no longer negative.
        for (int i = 0; i < static_cast<int>(device.GetSlotCount()) && slot < 0; ++i) {
            CK_TOKEN_INFO info{};
            // PKCS#11 pads the 32-byte label with spaces and does not end it with a null, so a
            // fixed count of characters is compared. The seventh, a pad space, rules out longer
            // names such as "import2".
            if (device.GetTokenInfo(i, &info) == E_P11D_OK && std::string(reinterpret_cast<char *>(info.label), 7) == "import ")
                slot = i;
        }
        ASSERT_GE(slot, 0);
        ASSERT_EQ(device.OpenSession(slot, false), E_P11D_OK);
        ASSERT_EQ(device.Login(slot, reinterpret_cast<const std::uint8_t *>(kPin.data()), kPin.size(), CKU_USER),
                  E_P11D_OK);
    }
    // gtest calls this after a skipped or failed SetUp too, when no module may have been loaded.
    // It runs before the members are destroyed, so the device drops its module while the token and
    // its directory still exist.
    void TearDown() override { device.Reload(nullptr); }

    // Goes through the same two steps as a real import, reading the file and then writing its
    // objects. EXPECT is used because ASSERT cannot return from a function with a result, so the
    // import is still attempted after a failed read.
    ImportOutcome Import(const std::string &name, const std::string &password, const ImportOptions &options)
    {
        KeyFileContents contents;
        EXPECT_EQ(contents.Read(Q(file(name)), Q(password)), kKeyFileOk) << name;
        return ImportKeyFileObjects(device, slot, contents, options);
    }
    orvalis::test::CommandResult Tool(std::vector<std::string> args) const
    {
        // The common arguments go in front, so callers pass only the operation. Logging in is
        // needed for private keys to be listed. The result comes back unchecked and each caller
        // judges it.
        args.insert(args.begin(),
                    {"pkcs11-tool", "--module", kSoftHsmModule, "--token-label", "import", "--login", "--pin", kPin});
        return runCommand(args);
    }
    // Each call starts a new process, so the list shows what the token holds and not what the
    // device object remembers.
    std::vector<ListedObject> Listed() const
    {
        const auto r = Tool({"--list-objects"});
        EXPECT_TRUE(r.ok()) << r.err;
        return ParseListing(r.out);
    }
    // The DER value of an object read by pkcs11-tool.
    Bytes ReadObject(const char *type, const std::string &id) const
    {
        // Type and id together name the file, so a certificate and a public key with the same id
        // do not overwrite each other.
        const fs::path out = work.file(std::string(type) + id + ".der");
        const auto r = Tool({"--read-object", "--type", type, "--id", id, "--output-file", out.string()});
        EXPECT_TRUE(r.ok()) << r.err;
        return readFileBytes(out);
    }
    // The SubjectPublicKeyInfo of a DER key (public or certificate) as openssl pkey writes it.
    Bytes PkeyOfPublic(const fs::path &der) const
    {
        // openssl rewrites the key in its own encoding, the one the .spki files were written in,
        // so the two can be compared byte for byte.
        const fs::path out = work.file("pkey.der");
        runChecked({"openssl", "pkey", "-pubin", "-inform", "DER", "-in", der.string(), "-outform", "DER", "-out",
                    out.string()});
        return readFileBytes(out);
    }

    // CKA_VALUE of the token's one DSA public key.
    Bytes DsaPublicValueOnToken()
    {
        // For a DSA public key CKA_VALUE is y. Unless exactly one such key is found the result
        // stays empty, so the token must not hold a second one.
        std::vector<CK_OBJECT_HANDLE> found;
        EXPECT_EQ(device.FindPublicKeys(slot, found, CKK_DSA), E_P11D_OK);
        std::vector<std::uint8_t> value;
        if (found.size() == 1)
            EXPECT_EQ(device.GetAttribute(slot, found.front(), CKA_VALUE, value), E_P11D_OK);
        return value;
    }
    // y of a DER SubjectPublicKeyInfo, by libcrypto.
    static Bytes DsaPublicValueOf(const std::string &spki)
    {
        const Bytes der = readFileBytes(spki);
        // d2i_PUBKEY moves the pointer it is given, so it gets a copy and der keeps its own start.
        const unsigned char *p = der.data();
        EVP_PKEY *key = d2i_PUBKEY(nullptr, &p, static_cast<long>(der.size()));
        BIGNUM *y = nullptr;
        Bytes out;
        // With y null, libcrypto allocates the number and the caller owns it. Both free calls
        // below accept null, so one path cleans up after success and failure alike.
        if (key && EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_PUB_KEY, &y) == 1) {
            out.resize(static_cast<std::size_t>(BN_num_bytes(y)));
            BN_bn2bin(y, out.data());
        }
        BN_free(y);
        EVP_PKEY_free(key);
        return out;
    }

    // Members are destroyed in reverse order, so the device goes first, then the token, and last
    // the directory that holds the token's files.
    orvalis::test::TempDir work;
    std::unique_ptr<orvalis::test::SoftHsm> hsm;
    tokendesk::P11Device device;
    // -1 means not found yet; the search in SetUp depends on this starting value.
    int slot = -1;
};

TEST_F(KeyImport, EachFormatLandsOnTheTokenAsTheSourceHoldsIt)
{
    struct Row {
        const char *file;
        std::string password;
        // Concerns the public half of a private key. The ec.pub.der row leaves it false and still
        // expects a public key, because there the file itself holds one.
        bool savePublicKeys;
        std::map<std::string, int> kinds;  // objects per kind
        // Public key objects (by their source SPKI) and certificates expected.
        std::vector<std::string> spkis;
        std::vector<const orvalis::test::OpensslCert *> certificates;
    };
    const Row rows[] = {
        {"default.p12", kPassword, true, {{"Private Key", 1}, {"Public Key", 1}, {"Certificate", 2}}, {"rsa.spki"},
         {rsaCert, ecCert}},
        {"legacy.p12", kPassword, true, {{"Private Key", 1}, {"Public Key", 1}, {"Certificate", 1}}, {"ec.spki"},
         {ecCert}},
        {"v2.p8.pem", kPassword, false, {{"Private Key", 1}}, {}, {}},
        {"plain.p8", "", true, {{"Private Key", 1}, {"Public Key", 1}}, {"ec.spki"}, {}},
        {"dsa.p8.pem", "", true, {{"Private Key", 1}, {"Public Key", 1}}, {"dsa.spki"}, {}},
        {"chain.pem", "", false, {{"Certificate", 2}}, {}, {rsaCert, ecCert}},
        {"rsacert.der", "", false, {{"Certificate", 1}}, {}, {rsaCert}},
        {"ec.pub.der", "", false, {{"Public Key", 1}}, {"ec.spki"}, {}},
    };
    // All rows share one token, so each starts by deleting what the previous one left. An id can
    // belong to a key and its certificate at once, which is why the type is passed along with it.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.file);
        // Each file onto an empty token.
        for (const ListedObject &object : Listed())
            Tool({"--delete-object", "--type", object.kind == "Certificate" ? "cert"
                                                : object.kind == "Public Key" ? "pubkey"
                                                                              : "privkey",
                  "--id", object.id});
        ImportOptions options;
        options.defaultName = Q("Zaimportowany");
        options.savePublicKeys = row.savePublicKeys;
        const ImportOutcome outcome = Import(row.file, row.password, options);
        EXPECT_EQ(outcome.error, 0) << device.GetErrorText(outcome.error).toStdString();
        EXPECT_EQ(outcome.unsupportedKeys, 0);
        const std::vector<ListedObject> listed = Listed();
        std::map<std::string, int> kinds;
        for (const ListedObject &object : listed)
            ++kinds[object.kind];
        // The maps must be equal, so a kind that is not expected may not appear at all. For
        // default.p12 that means 1, 1 and 2 objects, and the written count below must be 4.
        EXPECT_EQ(kinds, row.kinds);
        EXPECT_EQ(outcome.written, static_cast<int>(listed.size()));

        std::vector<std::string> spkis;
        for (const ListedObject &object : listed) {
            if (object.kind == "Public Key" && object.type.find("RSA") == std::string::npos &&
                object.type.find("EC") == std::string::npos) {
                // pkcs11-tool does not read DSA public keys: y against openssl's.
                if (DsaPublicValueOnToken() == DsaPublicValueOf(file("dsa.spki")))
                    spkis.push_back("dsa.spki");
            } else if (object.kind == "Public Key") {
                const fs::path der = work.file("pub.der");
                writeFile(der, ReadObject("pubkey", object.id));
                const Bytes pkey = PkeyOfPublic(der);
                // A key that matches none of the row's sources adds nothing, so the list comes out
                // short and the comparison below fails.
                for (const std::string &spki : row.spkis)
                    if (readFileBytes(file(spki)) == pkey)
                        spkis.push_back(spki);
            }
        }
        EXPECT_EQ(spkis, row.spkis);
        std::size_t certificatesFound = 0;
        for (const ListedObject &object : listed) {
            if (object.kind != "Certificate")
                continue;
            const Bytes der = ReadObject("cert", object.id);
            // Each match adds 1. For default.p12 two certificates are read and each equals one of
            // the two sources, giving 2.
            for (const orvalis::test::OpensslCert *certificate : row.certificates)
                certificatesFound += certificate->der == der;
        }
        EXPECT_EQ(certificatesFound, row.certificates.size());
        // A key and its certificate share their id; every object has one.
        for (const ListedObject &object : listed) {
            // 40 hex digits are 20 bytes, the length of a SHA-1 digest.
            EXPECT_EQ(object.id.size(), 40u) << object.kind;
            if (object.kind == "Private Key" && row.certificates.size() > 0) {
                // Exactly one, not at least one: in default.p12 the extra EC certificate must not
                // get the RSA key's id.
                int sameId = 0;
                for (const ListedObject &other : listed)
                    sameId += other.kind == "Certificate" && other.id == object.id;
                EXPECT_EQ(sameId, 1);
            }
        }
    }
}

TEST_F(KeyImport, ImportedKeysSignAndDecryptAsTheirSources)
{
    ImportOptions options;
    options.defaultName = Q("Podpis");
    // One object per file, since savePublicKeys is not set here. Only v2.p8.pem is encrypted, so
    // the other two get an empty password.
    for (const char *name : {"v2.p8.pem", "plain.p8", "dsa.p8.pem"})
        ASSERT_EQ(Import(name, std::string(name) == "v2.p8.pem" ? kPassword : "", options).written, 1) << name;
    std::vector<CK_OBJECT_HANDLE> keys;
    ASSERT_EQ(device.FindPrivateKeys(slot, keys), E_P11D_OK);
    ASSERT_EQ(keys.size(), 3u);
    const std::string message = "Dane podpisane kluczem z pliku";
    writeFile(work.file("message"), message);
    const std::string digestHex = runChecked({"openssl", "dgst", "-sha256", "-r", work.file("message").string()});
    // With -r openssl prints the digest first and the file name after it; the first 64 hex digits
    // are the 32 bytes of SHA-256.
    const Bytes digest = orvalis::test::fromHex(digestHex.substr(0, 64));
    writeFile(work.file("digest"), digest);
    int verified = 0;
    for (CK_OBJECT_HANDLE key : keys) {
        std::vector<std::uint8_t> type;
        ASSERT_EQ(device.GetAttribute(slot, key, CKA_KEY_TYPE, type), E_P11D_OK);
        CK_ULONG keyType = 0;
        // The attribute arrives as raw bytes and has to be turned into a CK_ULONG before it can be
        // compared with the CKK_ constants.
        ASSERT_TRUE(tokendesk::UlongFromAttributeValue(type.data(), type.size(), keyType));
        const bool rsa = keyType == CKK_RSA;
        // The RSA mechanism hashes on the token, so it is given the whole message. CKM_ECDSA and
        // CKM_DSA sign what they are given, so they get the finished digest.
        CK_MECHANISM mechanism{rsa ? CKM_SHA256_RSA_PKCS : keyType == CKK_EC ? CKM_ECDSA : CKM_DSA, nullptr, 0};
        const Bytes input = rsa ? Bytes(message.begin(), message.end()) : digest;
        Bytes signature(512);
        // Holds the buffer's capacity going in and the signature's real length coming out: 256
        // bytes for RSA 2048, 64 for P-256. Without the resize below, the unused rest of the
        // buffer would be verified too.
        CK_ULONG length = signature.size();
        ASSERT_EQ(device.Sign(slot, key, &mechanism, input.data(), input.size(), signature.data(), &length),
                  E_P11D_OK);
        signature.resize(length);
        const char *spki = rsa ? "rsa.spki" : keyType == CKK_EC ? "ec.spki" : "dsa.spki";
        // PKCS#11 returns ECDSA and DSA signatures as r and s side by side, while openssl expects
        // them in a DER sequence. RSA signatures have the same form on both sides.
        writeFile(work.file("sig"), rsa ? signature : orvalis::test::derOfPlainSignature(signature));
        std::vector<std::string> argv{"openssl", "pkeyutl", "-verify", "-pubin", "-keyform", "DER", "-inkey",
                                      file(spki), "-in", work.file("digest").string(), "-sigfile",
                                      work.file("sig").string()};
        // pkeyutl is given the digest for all three keys. For RSA it must also know the hash,
        // because the PKCS#1 signature contains the hash's identifier along with the digest.
        if (rsa)
            argv.insert(argv.end(), {"-pkeyopt", "digest:sha256"});
        const auto r = runCommand(argv);
        EXPECT_TRUE(r.ok()) << spki << ": " << r.out << r.err;
        verified += r.ok();
    }
    EXPECT_EQ(verified, 3);

    // RSA: encrypted by openssl with the source's public key, decrypted on the token.
    const auto listed = Listed();
    // All three keys were stored under the same label, so the RSA one is picked by the type in its
    // heading.
    std::string rsaId;
    for (const ListedObject &object : listed)
        if (object.kind == "Private Key" && object.type.find("RSA") != std::string::npos)
            rsaId = object.id;
    ASSERT_FALSE(rsaId.empty());
    writeFile(work.file("plain"), std::string("tajne dane"));
    // pkeyutl encrypts with PKCS#1 v1.5 padding by default, which is what the RSA-PKCS mechanism
    // below removes.
    runChecked({"openssl", "pkeyutl", "-encrypt", "-pubin", "-keyform", "DER", "-inkey", file("rsa.spki"), "-in",
                work.file("plain").string(), "-out", work.file("cipher").string()});
    const auto r = Tool({"--decrypt", "-m", "RSA-PKCS", "--id", rsaId, "--input-file", work.file("cipher").string(),
                         "--output-file", work.file("decrypted").string()});
    ASSERT_TRUE(r.ok()) << r.err;
    const Bytes decrypted = readFileBytes(work.file("decrypted"));
    EXPECT_EQ(std::string(decrypted.begin(), decrypted.end()), "tajne dane");
}

TEST_F(KeyImport, LabelsComeFromFriendlyNamesOrTheDefaultName)
{
    ImportOptions options;
    options.defaultName = Q("Domyślna nazwa");
    // The private key and two certificates; no public key is written without savePublicKeys.
    ASSERT_EQ(Import("default.p12", kPassword, options).written, 3);
    std::vector<std::pair<std::string, std::string>> labels;
    for (const ListedObject &object : Listed())
        labels.emplace_back(object.kind, object.label);
    // The listing's order is not relied on. Pairs sort by kind and then by label, so "Domyślna
    // nazwa" comes before "Klucz RSA".
    std::sort(labels.begin(), labels.end());
    // The key and its certificate carry the file's name; the extra
    // certificate has none and takes the default.
    const std::vector<std::pair<std::string, std::string>> expected{
        {"Certificate", "Domyślna nazwa"}, {"Certificate", "Klucz RSA"}, {"Private Key", "Klucz RSA"}};
    EXPECT_EQ(labels, expected);

    // Without friendly names every object takes the default name.
    Tool({"--delete-object", "--type", "privkey", "--label", "Klucz RSA"});
    // With the private key gone only the two certificates remain, so the first entry is a
    // certificate. The list is fetched again each time because the id just deleted is no longer
    // valid.
    for (int i = 0; i < 2; ++i)
        Tool({"--delete-object", "--type", "cert", "--id", Listed().front().id});
    ASSERT_TRUE(Listed().empty());
    options.useFriendlyNames = false;
    ASSERT_EQ(Import("legacy.p12", kPassword, options).written, 2);
    for (const ListedObject &object : Listed())
        EXPECT_EQ(object.label, "Domyślna nazwa") << object.kind;
}

TEST_F(KeyImport, EachObjectIsConfirmedWithItsDescription)
{
    std::vector<ImportItem> asked;
    ImportOptions options;
    options.defaultName = Q("Potwierdzony");
    options.savePublicKeys = true;
    // Refuses certificates and accepts keys, so one import shows both answers and proves that a No
    // skips one object without ending the run.
    options.confirm = [&](const ImportItem &item) {
        asked.push_back(item);
        return item.kind == ImportItem::kCertificate ? IDNO : IDYES;
    };
    const ImportOutcome outcome = Import("default.p12", kPassword, options);
    EXPECT_EQ(outcome.written, 2);
    EXPECT_EQ(outcome.skipped, 2);
    EXPECT_FALSE(outcome.cancelled);
    // The skipped objects were asked about as well: 2 written and 2 skipped make 4 questions. The
    // checks below fix the order, private key, public key, then certificates.
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[0].kind, ImportItem::kPrivateKey);
    EXPECT_EQ(asked[1].kind, ImportItem::kPublicKey);
    EXPECT_EQ(asked[2].kind, ImportItem::kCertificate);
    EXPECT_TRUE(asked[0].description.startsWith(Q("    typ klucza: RSA\n    długość: 2048 bitów")))
        << asked[0].description.toStdString();
    EXPECT_TRUE(asked[0].description.contains(Q("\n    nazwa: Klucz RSA")));
    EXPECT_TRUE(asked[0].description.contains(Q("\n    identyfikator: ")));
    EXPECT_TRUE(asked[2].description.contains(Q("  wystawiony przez:\n")));
    EXPECT_TRUE(asked[2].description.contains(Q("  o nazwie: Klucz RSA")));
    EXPECT_TRUE(ImportConfirmationText(asked[2]).startsWith(Q("Czy zapisać na karcie certyfikat urzędu")));
    std::map<std::string, int> kinds;
    for (const ListedObject &object : Listed())
        ++kinds[object.kind];
    EXPECT_EQ(kinds, (std::map<std::string, int>{{"Private Key", 1}, {"Public Key", 1}}));

    // Cancel at the first object stops the import: nothing more is written.
    asked.clear();
    options.confirm = [&](const ImportItem &item) {
        asked.push_back(item);
        return IDCANCEL;
    };
    const ImportOutcome cancelled = Import("chain.pem", "", options);
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_EQ(cancelled.written, 0);
    // The file holds two certificates, so a single question shows that the second was never
    // reached.
    EXPECT_EQ(asked.size(), 1u);
    // The two keys accepted in the first import are still there; cancelling adds nothing and
    // removes nothing.
    EXPECT_EQ(Listed().size(), 2u);
}

TEST_F(KeyImport, AKeyOfAnotherTypeIsCountedNotWritten)
{
    KeyFileContents contents;
    // Reading succeeds: the key's type is turned down only at the import step, which counts it and
    // reports no error.
    ASSERT_EQ(contents.Read(Q(file("ed25519.pem")), Q("")), kKeyFileOk);
    ImportOptions options;
    options.defaultName = Q("Edwards");
    const ImportOutcome outcome = ImportKeyFileObjects(device, slot, contents, options);
    EXPECT_EQ(outcome.unsupportedKeys, 1);
    EXPECT_EQ(outcome.written, 0);
    EXPECT_EQ(outcome.error, 0);
    EXPECT_TRUE(Listed().empty());
}

TEST_F(KeyImport, ARefusedWriteStopsWithTheObjectAndTheDeviceCode)
{
    // Logged out, softhsm2 refuses private token objects.
    ASSERT_EQ(device.Logout(slot), E_P11D_OK);
    ImportOptions options;
    options.defaultName = Q("Bez logowania");
    const ImportOutcome outcome = Import("v2.p8.pem", kPassword, options);
    EXPECT_NE(outcome.error, 0);
    // A PKCS#8 file made this way carries no friendly name, so the failure is reported under the
    // default one.
    EXPECT_EQ(outcome.failedLabel, Q("Bez logowania"));
    EXPECT_EQ(outcome.written, 0);
    EXPECT_FALSE(device.GetErrorText(outcome.error).isEmpty());
    EXPECT_TRUE(outcome.failedPrivateKey);
    // Compared with the device's most recent return code, so no other operation on the device may
    // be placed between the import and this line.
    EXPECT_EQ(outcome.failedRv, device.GetLastRv());
    EXPECT_NE(outcome.failedRv, static_cast<unsigned long>(CKR_OK));
}

// Only a private key that a card refused with one of the answers a card
// gives to a key made outside it is explained as such.
TEST(ImportWriteFailure, ExplainsTheCardsRefusalOfAnOutsideKeyOnly)
{
    const QString why = Q("Karta nie przyjmuje kluczy prywatnych utworzonych poza nią.");
    struct Case {
        bool card, privateKey;
        unsigned long rv;
        bool explained;
    };
    // The first three rows are the answers that get the explanation. The next two keep a private
    // key on a card but change the code to one with another cause. The last two repeat the first
    // row with only the object's type or the card flag changed, so each condition is shown to be
    // needed.
    const Case cases[] = {
        {true, true, CKR_GENERAL_ERROR, true},          {true, true, CKR_FUNCTION_NOT_SUPPORTED, true},
        {true, true, CKR_TEMPLATE_INCONSISTENT, true},  {true, true, CKR_USER_NOT_LOGGED_IN, false},
        {true, true, CKR_DEVICE_MEMORY, false},         {true, false, CKR_GENERAL_ERROR, false},
        {false, true, CKR_GENERAL_ERROR, false},
    };
    for (const Case &c : cases) {
        // The outcome is filled in by hand and no token is used, so this test runs even where
        // softhsm2 is unavailable.
        ImportOutcome outcome;
        outcome.error = 1;
        outcome.failedRv = c.rv;
        outcome.failedPrivateKey = c.privateKey;
        outcome.failedLabel = Q("Klucz");
        const QString text = ImportWriteFailureText(outcome, Q("Błąd"), c.card);
        EXPECT_TRUE(text.startsWith(Q("Nie udało się zapisać na karcie obiektu 'Klucz': Błąd"))) << text.toStdString();
        // The opening checked above is the same in each case; only the added sentence depends on
        // the row.
        EXPECT_EQ(text.contains(why), c.explained) << c.card << c.privateKey << " rv " << c.rv;
    }
}

}  // namespace
