// The object commands over softhsm2 with a scripted UI: the identifier
// written and read back by pkcs11-tool, a data object from a file read back
// by pkcs11-tool, exported files opened by openssl, the user's files that
// are not regular refused at once; and the views driven offscreen, one
// screenshot each.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <dlfcn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>

#include "src/TokenDesk/commandids.h"
#include "src/TokenDesk/dataobj.h"
#include "src/TokenDesk/keyfiles.h"
#include "src/TokenDesk/objectcommands.h"
#include "src/TokenDesk/objectdialogviews.h"
#include "src/TokenDesk/p11device.h"
#include "src/TokenDesk/pkcs11attributes.h"
#include "src/TokenDesk/requestbuilders.h"
#include "src/TokenDesk/slot.h"
#include "src/TokenDesk/token.h"
#include "testsupport/not_regular_file.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/run_command.h"
#include "testsupport/softhsm.h"
#include "testsupport/tempdir.h"

#include "token_lookup.h"
#include "view_support.h"

namespace {

#define U(text) QString::fromUtf8(text)
using orvalis::test::runChecked;
using orvalis::test::runCommand;
const std::string kPin = "1234";

struct ScriptedUi : ObjectCommandUi {
    std::vector<QString> messages;
    std::vector<QString> captions;
    std::function<int(ChangeKeyIdModel &)> changeKeyId = [](ChangeKeyIdModel &) { return IDOK; };
    std::function<int(CreateDataObjectModel &)> createData = [](CreateDataObjectModel &) { return IDOK; };
    std::function<int(ExportRequest &)> exportDialog = [](ExportRequest &) { return IDCANCEL; };
    int Ask(const CString &text, const CString &caption, unsigned) override {
        messages.push_back(text);
        captions.push_back(caption);
        return IDYES;
    }
    bool LoginToken(Token &token) override {
        return token.Login(reinterpret_cast<const std::uint8_t *>(kPin.data()), kPin.size(), CKU_USER) == CKR_OK;
    }
    int RunChangeKeyId(ChangeKeyIdModel &m) override { return changeKeyId(m); }
    int RunCreateDataObject(CreateDataObjectModel &m) override { return createData(m); }
    int RunExportDialog(ExportRequest &r) override { return exportDialog(r); }
    void ObjectsChanged(Token &) override {}
    bool AdvancedCommandsEnabled() override { return false; }
};

std::string BigNumber(EVP_PKEY *key, const char *name) {
    BIGNUM *bn = nullptr;
    if (!EVP_PKEY_get_bn_param(key, name, &bn)) throw std::runtime_error(name);
    std::string out(static_cast<std::size_t>(BN_num_bytes(bn)), '\0');
    BN_bn2bin(bn, reinterpret_cast<unsigned char *>(out.data()));
    BN_clear_free(bn);
    return out;
}

// The PEM RSA, P-256 or DSA key as a private key object that may leave the token
// in clear (CKA_SENSITIVE false, CKA_EXTRACTABLE true), or with `sensitive`
// one the token keeps to itself, written straight through softhsm2's own
// functions: pkcs11-tool always leaves such a key sensitive.
void WriteExtractableKey(const std::string &pem, const std::string &tokenLabel, const std::string &id,
                         const std::string &label, bool sensitive = false) {
    std::unique_ptr<FILE, int (*)(FILE *)> file(std::fopen(pem.c_str(), "r"), std::fclose);
    if (!file) throw std::runtime_error("no key file " + pem);
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY *)> key(PEM_read_PrivateKey(file.get(), nullptr, nullptr, nullptr),
                                                         EVP_PKEY_free);
    if (!key) throw std::runtime_error("unreadable key " + pem);
    const int type = EVP_PKEY_get_base_id(key.get());
    std::vector<std::string> parts;
    std::vector<CK_ATTRIBUTE_TYPE> partTypes;
    if (type == EVP_PKEY_DSA) {
        parts = {BigNumber(key.get(), OSSL_PKEY_PARAM_FFC_P), BigNumber(key.get(), OSSL_PKEY_PARAM_FFC_Q),
                 BigNumber(key.get(), OSSL_PKEY_PARAM_FFC_G), BigNumber(key.get(), OSSL_PKEY_PARAM_PRIV_KEY)};
        partTypes = {CKA_PRIME, CKA_SUBPRIME, CKA_BASE, CKA_VALUE};
    } else if (type == EVP_PKEY_EC) {
        // P-256 by its OID, the private value at the order's length.
        parts = {std::string("\x06\x08\x2a\x86\x48\xce\x3d\x03\x01\x07", 10),
                 BigNumber(key.get(), OSSL_PKEY_PARAM_PRIV_KEY)};
        parts[1].insert(0, 32 - parts[1].size(), '\0');
        partTypes = {CKA_EC_PARAMS, CKA_VALUE};
    } else {
        parts = {
            BigNumber(key.get(), OSSL_PKEY_PARAM_RSA_N),         BigNumber(key.get(), OSSL_PKEY_PARAM_RSA_E),
            BigNumber(key.get(), OSSL_PKEY_PARAM_RSA_D),         BigNumber(key.get(), OSSL_PKEY_PARAM_RSA_FACTOR1),
            BigNumber(key.get(), OSSL_PKEY_PARAM_RSA_FACTOR2),   BigNumber(key.get(), OSSL_PKEY_PARAM_RSA_EXPONENT1),
            BigNumber(key.get(), OSSL_PKEY_PARAM_RSA_EXPONENT2), BigNumber(key.get(), OSSL_PKEY_PARAM_RSA_COEFFICIENT1),
        };
        partTypes = {CKA_MODULUS, CKA_PUBLIC_EXPONENT, CKA_PRIVATE_EXPONENT, CKA_PRIME_1,
                     CKA_PRIME_2, CKA_EXPONENT_1,      CKA_EXPONENT_2,       CKA_COEFFICIENT};
    }
    CK_OBJECT_CLASS keyClass = CKO_PRIVATE_KEY;
    CK_KEY_TYPE keyType = type == EVP_PKEY_DSA ? CKK_DSA : type == EVP_PKEY_EC ? CKK_EC : CKK_RSA;
    CK_BBOOL yes = CK_TRUE, no = CK_FALSE;
    std::vector<CK_ATTRIBUTE> tmpl = {
        {CKA_CLASS, &keyClass, sizeof keyClass},
        {CKA_KEY_TYPE, &keyType, sizeof keyType},
        {CKA_TOKEN, &yes, sizeof yes},
        {CKA_PRIVATE, &yes, sizeof yes},
        {CKA_SENSITIVE, sensitive ? &yes : &no, sizeof no},
        {CKA_EXTRACTABLE, sensitive ? &no : &yes, sizeof yes},
        {CKA_SIGN, &yes, sizeof yes},
        {CKA_ID, const_cast<char *>(id.data()), id.size()},
        {CKA_LABEL, const_cast<char *>(label.data()), label.size()},
    };
    for (std::size_t i = 0; i < parts.size(); ++i)
        tmpl.push_back({partTypes[i], const_cast<char *>(parts[i].data()), parts[i].size()});

    void *library = dlopen(orvalis::test::kSoftHsmModule, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) throw std::runtime_error("softhsm2 does not load");
    auto getList = reinterpret_cast<CK_C_GetFunctionList>(dlsym(library, "C_GetFunctionList"));
    CK_FUNCTION_LIST_PTR f = nullptr;
    if (getList == nullptr || getList(&f) != CKR_OK) throw std::runtime_error("no function list");
    auto check = [](CK_RV rv, const char *what) {
        if (rv != CKR_OK) throw std::runtime_error(std::string(what) + " failed: " + std::to_string(rv));
    };
    check(f->C_Initialize(nullptr), "C_Initialize");
    CK_SLOT_ID slots[16];
    CK_ULONG count = std::size(slots);
    check(f->C_GetSlotList(CK_TRUE, slots, &count), "C_GetSlotList");
    CK_SESSION_HANDLE session = CK_INVALID_HANDLE;
    for (CK_ULONG i = 0; i < count && session == CK_INVALID_HANDLE; ++i) {
        CK_TOKEN_INFO info{};
        if (f->C_GetTokenInfo(slots[i], &info) != CKR_OK) continue;
        std::string shown(reinterpret_cast<const char *>(info.label), sizeof info.label);
        shown.erase(shown.find_last_not_of(' ') + 1);
        if (shown == tokenLabel)
            check(f->C_OpenSession(slots[i], CKF_SERIAL_SESSION | CKF_RW_SESSION, nullptr, nullptr, &session),
                  "C_OpenSession");
    }
    if (session == CK_INVALID_HANDLE) throw std::runtime_error("no token " + tokenLabel);
    check(f->C_Login(session, CKU_USER, reinterpret_cast<CK_UTF8CHAR_PTR>(const_cast<char *>(kPin.data())),
                     kPin.size()),
          "C_Login");
    CK_OBJECT_HANDLE object = CK_INVALID_HANDLE;
    check(f->C_CreateObject(session, tmpl.data(), tmpl.size(), &object), "C_CreateObject");
    f->C_Logout(session);
    f->C_CloseSession(session);
    f->C_Finalize(nullptr);
    dlclose(library);
}

struct Card {
    orvalis::test::TempDir dir;
    std::string why;
    std::unique_ptr<orvalis::test::SoftHsm> hsm;
    std::string path(const std::string &n) { return dir.file(n).string(); }
    Card() {
        why = orvalis::test::SoftHsm::unavailable();
        if (!why.empty()) return;
        hsm = std::make_unique<orvalis::test::SoftHsm>(dir.path());
        hsm->initToken("objs", kPin);
        runChecked({"openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out",
                    path("rsa.pem")});
        // The key's certificate issued by a CA whose certificate is on the token too.
        runChecked({"openssl", "req", "-x509", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout", path("ca.key"),
                    "-subj", "/CN=objs CA", "-days", "30", "-out", path("ca.pem")});
        runChecked({"openssl", "x509", "-in", path("ca.pem"), "-outform", "DER", "-out", path("ca.der")});
        runChecked({"openssl", "req", "-new", "-key", path("rsa.pem"), "-subj", "/CN=objs", "-out", path("cert.csr")});
        runChecked({"openssl", "x509", "-req", "-in", path("cert.csr"), "-CA", path("ca.pem"), "-CAkey",
                    path("ca.key"), "-set_serial", "7", "-days", "30", "-outform", "DER", "-out", path("cert.der")});
        WriteExtractableKey(path("rsa.pem"), "objs", std::string("\x01\x02", 2), "klucz");
        hsm->writeCertificate("objs", kPin, path("cert.der"), "0102", "cert");
        hsm->writeCertificate("objs", kPin, path("ca.der"), "0c0a", "ca");
        // A P-256 key with its public key, and the public key of another RSA key.
        runChecked({"openssl", "genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out",
                    path("ec.pem")});
        WriteExtractableKey(path("ec.pem"), "objs", "\x0e\x0c", "klucz ec");
        runChecked({"openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:1024", "-out",
                    path("rsa2.pem")});
        // DSA with a q of 160 bits (what the Windows key blobs carry), and of 224.
        runChecked({"openssl", "genpkey", "-genparam", "-algorithm", "DSA", "-pkeyopt", "dsa_paramgen_bits:1024",
                    "-pkeyopt", "dsa_paramgen_q_bits:160", "-out", path("dsa.params")});
        runChecked({"openssl", "genpkey", "-paramfile", path("dsa.params"), "-out", path("dsa.pem")});
        WriteExtractableKey(path("dsa.pem"), "objs", "\x0d\x5a", "klucz dsa");
        runChecked({"openssl", "genpkey", "-genparam", "-algorithm", "DSA", "-pkeyopt", "dsa_paramgen_bits:2048",
                    "-pkeyopt", "dsa_paramgen_q_bits:224", "-out", path("dsa224.params")});
        runChecked({"openssl", "genpkey", "-paramfile", path("dsa224.params"), "-out", path("dsa224.pem")});
        WriteExtractableKey(path("dsa224.pem"), "objs", "\x0d\x5b", "klucz dsa 224");
        // An RSA key the token keeps to itself, with its certificate.
        runChecked({"openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out",
                    path("kept.pem")});
        runChecked({"openssl", "req", "-new", "-key", path("kept.pem"), "-subj", "/CN=kept", "-out", path("kept.csr")});
        runChecked({"openssl", "x509", "-req", "-in", path("kept.csr"), "-CA", path("ca.pem"), "-CAkey",
                    path("ca.key"), "-set_serial", "8", "-days", "30", "-outform", "DER", "-out", path("kept.der")});
        WriteExtractableKey(path("kept.pem"), "objs", "\x0f\x0f", "klucz chroniony", true);
        hsm->writeCertificate("objs", kPin, path("kept.der"), "0f0f", "cert chroniony");
        // And a public key on a curve SSH has no name for.
        runChecked({"openssl", "genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:brainpoolP256r1",
                    "-out", path("bp.pem")});
        for (const char *name : {"ec", "rsa2", "bp"}) {
            const std::string base(name);
            runChecked({"openssl", "pkey", "-in", path(base + ".pem"), "-pubout", "-outform", "DER", "-out",
                        path(base + ".pub.der")});
            const auto written = tool({"--write-object", path(base + ".pub.der"), "--type", "pubkey", "--id",
                                       base == "ec" ? "0e0c" : base == "bp" ? "0b0c" : "0b0b", "--label",
                                       "publiczny " + base});
            if (written.exitCode != 0) throw std::runtime_error("public key not written: " + written.err);
        }
    }
    orvalis::test::CommandResult tool(std::vector<std::string> args) {
        args.insert(args.begin(), {"pkcs11-tool", "--module", orvalis::test::kSoftHsmModule, "--token-label",
                                   "objs", "--login", "--pin", kPin});
        return runCommand(args);
    }
};

Card &card() {
    static Card made;
    return made;
}

class ObjectCommands : public ::testing::Test {
protected:
    void SetUp() override {
        if (!card().why.empty()) GTEST_SKIP() << card().why;
        const std::u16string path = QString(orvalis::test::kSoftHsmModule).toStdU16String();
        ASSERT_EQ(module.LoadModule(device, path.c_str(), nullptr, 0), tokendesk::E_P11D_OK);
        token = FindTokenLabeled(module, U("objs"));
        ASSERT_NE(token, nullptr);
        ASSERT_TRUE(ui.LoginToken(*token));
    }
    // A data object made from `file` through the command (the dialog filled
    // as given); its node, null when the command failed.
    DataObj *CreateData(const std::string &file, const char *label, int access, const char *oid,
                        const char *application = "") {
        ui.createData = [&](CreateDataObjectModel &m) {
            m.filePath = QString::fromStdString(file);
            m.label = U(label);
            m.application = U(application);
            m.access = access;
            m.useObjectId = 1;
            m.objectId = U(oid);
            return IDOK;
        };
        return CreateDataObjectOnToken(token, ui) == 1 ? Labelled(token->dataObjects, label) : nullptr;
    }
    template <class Node>
    Node *Labelled(TypedPointerList<Node> &list, const char *label) {
        for (ListPosition pos = list.GetHeadPosition(); pos;) {
            Node *node = list.GetNext(pos);
            if (node->GetLabel() == U(label)) return node;
        }
        return nullptr;
    }
    tokendesk::P11Device device;
    ModuleItem module;
    Token *token = nullptr;
    ScriptedUi ui;
};

TEST_F(ObjectCommands, ChangeIdentifierWritesTheKeyAndItsRelatedObjects) {
    PrvKey *key = Labelled(token->privateKeys, "klucz");
    ASSERT_NE(key, nullptr);
    ChangeKeyIdModel seen;
    ui.changeKeyId = [&](ChangeKeyIdModel &m) {
        seen = m;
        m.source = kIdFreeHex;
        m.value = U("CA FE 01");
        m.relatedObjects = 1;
        return IDOK;
    };
    ASSERT_EQ(ChangeObjectId(token, key, ui), 1) << (ui.messages.empty() ? "" : ui.messages[0].toStdString());
    EXPECT_EQ(seen.caption, U("Zmiana identyfikatora obiektu"));
    EXPECT_EQ(seen.headerText, U("Zmień identyfikator klucza 'klucz'"));
    EXPECT_EQ(seen.chooser.candidates.certificateId, U("01 02"));
    EXPECT_EQ(seen.chooser.candidates.publicKeyHash.size(), 59);
    EXPECT_EQ(seen.chooser.candidates.pkcs15Hash.size(), 59);
    // The key's identifier is its certificate's: that source comes selected.
    EXPECT_EQ(seen.source, kIdCertificateId);

    const auto idCount = [](const std::string &hex) {
        const auto listed = card().tool({"--list-objects"});
        EXPECT_EQ(listed.exitCode, 0);
        std::size_t at = 0, count = 0;
        while ((at = listed.out.find("ID:         " + hex + "\n", at)) != std::string::npos) ++count, ++at;
        return count;
    };
    EXPECT_EQ(idCount("cafe01"), 2u);

    // A source with a value and no asking: the PKCS#15 identifier (SHA-1 of
    // the modulus) is written without the dialog, on the key and (its one
    // certificate giving the related-objects option 1) on the certificate.
    int shown = 0;
    ui.changeKeyId = [&](ChangeKeyIdModel &) {
        ++shown;
        return IDCANCEL;
    };
    ASSERT_EQ(ChangeObjectId(token, key, ui, kIdPkcs15Hash, false), 1);
    EXPECT_EQ(shown, 0);
    const auto modulus = runCommand({"openssl", "rsa", "-in", card().path("rsa.pem"), "-noout", "-modulus"});
    ASSERT_EQ(modulus.out.rfind("Modulus=", 0), 0u) << modulus.out;
    std::vector<unsigned char> bytes;
    for (std::size_t i = 8; i + 1 < modulus.out.size() && modulus.out[i] != '\n'; i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoi(modulus.out.substr(i, 2), nullptr, 16)));
    unsigned char sha1[EVP_MAX_MD_SIZE];
    unsigned int sha1Length = 0;
    ASSERT_EQ(EVP_Digest(bytes.data(), bytes.size(), sha1, &sha1Length, EVP_sha1(), nullptr), 1);
    std::string hex = BytesToHexString(sha1, sha1Length, "");
    std::transform(hex.begin(), hex.end(), hex.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_EQ(idCount(hex), 2u);
    EXPECT_EQ(idCount("cafe01"), 0u);

    // A refused selection.
    ui.messages.clear();
    EXPECT_EQ(ChangeObjectId(token, nullptr, ui), 0);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].startsWith(U("Należy wybrać klucz lub certyfikat")));
}

TEST_F(ObjectCommands, DataObjectFromAFileIsReadBack) {
    const std::string file = card().path("dane.bin");
    std::ofstream(file) << "zawartość obiektu";
    ASSERT_NE(CreateData(file, "dane", 0, "1 2 840 113549"), nullptr);
    EXPECT_EQ(ui.messages.back(), U("Obiekt został pomyślnie utworzony."));
    const std::string out = card().path("odczyt.bin");
    const auto read = card().tool({"--read-object", "--type", "data", "--label", "dane", "--output-file", out});
    ASSERT_EQ(read.exitCode, 0) << read.out;
    std::ifstream in(out);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "zawartość obiektu");

    ui.messages.clear();
    ui.createData = [&](CreateDataObjectModel &m) {
        m.useObjectId = 1;
        m.objectId = U("abc");
        return IDOK;
    };
    EXPECT_EQ(CreateDataObjectOnToken(token, ui), 0);
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_TRUE(ui.messages.back().startsWith(U("Niepoprawna wartosć OID-a 'abc'")));
    ui.messages.clear();
    EXPECT_EQ(CreateDataObjectOnToken(nullptr, ui), 0);
    EXPECT_EQ(ui.messages.at(0), U("Należy wybrać token, w którym zostanie utworzony obiekt."));
}

TEST_F(ObjectCommands, ExportedFilesOpenInOpenssl) {
    PrvKey *key = Labelled(token->privateKeys, "klucz");
    CertificateObj *certificate = Labelled(token->certificates, "cert");
    ASSERT_NE(key, nullptr);
    ASSERT_NE(certificate, nullptr);
    const auto publicKey = [](const std::string &keyFile) {
        return runCommand({"openssl", "pkey", "-pubout", "-in", keyFile}).out;
    };
    const std::string original = publicKey(card().path("rsa.pem"));
    ASSERT_NE(original.find("BEGIN PUBLIC KEY"), std::string::npos);
    struct Case {
        const char *name;
        CardObjectInfo *node;
        int filterIndex;
        const char *password;
        // openssl arguments, the file appended; a key file then writes the key in clear to "-out".
        std::vector<std::string> check;
        bool secret;
        bool issuers;      // the box of the issuers' certificates checked
        int certificates;  // in the file (or in the clear form of a key file)
    };
    const Case cases[] = {
        {"certificate der", certificate, 1, nullptr, {"x509", "-noout", "-inform", "DER", "-in"}, false, true, 0},
        {"certificate pem", certificate, 2, nullptr, {"x509", "-noout", "-in"}, false, false, 1},
        {"certificate pem and ca", certificate, 2, nullptr, {"x509", "-noout", "-in"}, false, true, 2},
        {"pkcs12", key, 3, "tajne1", {"pkcs12", "-info", "-nodes", "-passin", "pass:tajne1", "-in"}, true, false, 1},
        {"pkcs12 and ca", key, 3, "tajne1", {"pkcs12", "-info", "-nodes", "-passin", "pass:tajne1", "-in"}, true,
         true, 2},
        {"pkcs8 encrypted", key, 1, "tajne1", {"pkcs8", "-inform", "DER", "-passin", "pass:tajne1", "-in"}, true, false,
         0},
        {"pkcs8 text plain", key, 2, "", {"pkcs8", "-nocrypt", "-in"}, true, false, 0},
        // The certificate's PEM file with its private key: the key encrypted.
        {"certificate pem and key", certificate, 2, "tajne1", {"pkey", "-passin", "pass:tajne1", "-in"}, true, false,
         1},
    };
    const auto certificatesIn = [](const std::string &file) {
        std::ifstream in(file);
        const std::string text(std::istreambuf_iterator<char>(in), {});
        int count = 0;
        for (std::size_t at = 0; (at = text.find("-----BEGIN CERTIFICATE-----", at)) != std::string::npos; ++at)
            ++count;
        return count;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = card().path(std::string(c.name) + ".out");
        // A file that was there, readable by all, is replaced and closed to others.
        std::ofstream(out) << "poprzedni";
        ::chmod(out.c_str(), 0644);
        ui.exportDialog = [&](ExportRequest &r) {
            r.path = QString::fromStdString(out);
            r.filterIndex = c.filterIndex;
            r.states.assign(r.options.size(), 0);
            if (r.formats) {
                r.formats->ClearPassword();
                if (c.password) {
                    CString password = U(c.password);
                    r.formats->SetPassword(password);
                }
                if (r.formats->keyCertificateOption >= 0) r.states[r.formats->keyCertificateOption] = 1;
                if (c.issuers && r.formats->issuerCertificatesOption >= 0)
                    r.states[r.formats->issuerCertificatesOption] = 1;
                if (c.secret && r.formats->privateKeyOption >= 0) r.states[r.formats->privateKeyOption] = 1;
            }
            return IDOK;
        };
        ASSERT_EQ(ExportKeyOrCertificate(token, c.node, ui), 1)
            << (ui.messages.empty() ? "" : ui.messages.back().toStdString());
        std::vector<std::string> args{"openssl"};
        args.insert(args.end(), c.check.begin(), c.check.end());
        args.push_back(out);
        const std::string clear = out + ".pem";
        if (c.secret) args.insert(args.end(), {"-out", clear});
        const auto opened = runCommand(args);
        EXPECT_EQ(opened.exitCode, 0) << opened.out;
        struct stat st {};
        ASSERT_EQ(::stat(out.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.secret ? 0600u : 0644u);
        EXPECT_EQ(certificatesIn(c.check[0] == "pkcs12" ? clear : out), c.certificates);
        if (!c.secret) {
            // The exported certificate comes first.
            if (c.filterIndex == 2) {
                const auto subject = runCommand({"openssl", "x509", "-noout", "-subject", "-in", out});
                EXPECT_NE(subject.out.find("CN = objs\n"), std::string::npos) << subject.out;
            }
            continue;
        }
        EXPECT_EQ(publicKey(clear), original);
        if (c.password != nullptr && *c.password != '\0') {
            std::vector<std::string> wrong = args;
            for (std::string &arg : wrong)
                if (arg == "pass:tajne1") arg = "pass:zle";
            EXPECT_NE(runCommand(wrong).exitCode, 0);
        }
    }
}

// ------------------------------------------------- export formats read back

std::string FileText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool HaveTool(const std::string &name) {
    return runCommand({"sh", "-c", "command -v " + name + " >/dev/null"}).exitCode == 0;
}

// The DER of every certificate of a PEM file, in file order.
std::string CertificatesDer(const std::string &pemFile) {
    std::unique_ptr<BIO, int (*)(BIO *)> bio(BIO_new_file(pemFile.c_str(), "r"), BIO_free);
    std::string out;
    while (bio) {
        X509 *certificate = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr);
        if (certificate == nullptr) break;
        unsigned char *der = nullptr;
        const int length = i2d_X509(certificate, &der);
        if (length > 0) out.append(reinterpret_cast<char *>(der), static_cast<std::size_t>(length));
        OPENSSL_free(der);
        X509_free(certificate);
    }
    ERR_clear_error();
    return out;
}

// The first `count` blank-separated fields of the first line.
std::string Fields(const std::string &text, int count) {
    std::string out;
    std::size_t at = 0;
    for (int i = 0; i < count && at < text.size(); ++i) {
        const std::size_t end = std::min(text.find_first_of(" \n", at), text.size());
        out += (i ? " " : "") + text.substr(at, end - at);
        if (end >= text.size() || text[end] == '\n') break;
        at = end + 1;
    }
    return out;
}

std::string Decimal(EVP_PKEY *key, const char *name) {
    BIGNUM *bn = nullptr;
    if (!EVP_PKEY_get_bn_param(key, name, &bn)) throw std::runtime_error(name);
    char *text = BN_bn2dec(bn);
    std::string out(text);
    OPENSSL_free(text);
    BN_free(bn);
    return out;
}

// How an exported file is read back, and the value compared.
enum class Reader {
    kTraditional,  // openssl rsa|ec -inform DER|PEM: SubjectPublicKeyInfo
    kMsBlob,       // openssl rsa|dsa -inform MSBLOB
    kPvk,          // openssl rsa|dsa -inform PVK (legacy provider for RC4)
    kPublicKey,    // openssl pkey -pubin
    kOpenSsh,      // ssh-keygen -y (and -l): the OpenSSH public line
    kRfc4716,      // ssh-keygen -i
    kPutty,        // puttygen -O public-openssh, and -O text for the private part
    kSsh1,         // the same: "bits e n"
    kPkcs7,        // openssl pkcs7 -print_certs: the certificates' DER
    kNetscape,     // openssl nseq
    kPkcs7AndKey,  // both of openssl pkcs7 -print_certs and openssl pkey
};

// Every file type the export dialog offers, for each kind of object, read
// back by another program: the same key (its SubjectPublicKeyInfo, OpenSSH
// public line or SSH-1 numbers) or the same certificates (DER, in order).
// Keys the format cannot carry, and passwords it cannot use, are refused.
TEST_F(ObjectCommands, EveryExportFormatIsReadBackByAnotherProgram) {
    const std::string dir = card().path("");
    struct Expected {
        std::string spki, ssh, ssh1;
    };
    std::map<std::string, Expected> keys;
    for (const char *name : {"rsa", "ec", "rsa2", "dsa"}) {
        const std::string pem = card().path(std::string(name) + ".pem");
        ::chmod(pem.c_str(), 0600);
        Expected &e = keys[name];
        e.spki = runChecked({"openssl", "pkey", "-in", pem, "-pubout", "-outform", "DER"});
        if (HaveTool("ssh-keygen") && std::string(name) != "dsa") e.ssh = Fields(runChecked({"ssh-keygen", "-y", "-f", pem}), 2);
        std::unique_ptr<FILE, int (*)(FILE *)> file(std::fopen(pem.c_str(), "r"), std::fclose);
        std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY *)> key(
            PEM_read_PrivateKey(file.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
        ASSERT_TRUE(key);
        if (EVP_PKEY_get_base_id(key.get()) == EVP_PKEY_RSA)
            e.ssh1 = std::to_string(EVP_PKEY_get_bits(key.get())) + " " +
                     Decimal(key.get(), OSSL_PKEY_PARAM_RSA_E) + " " + Decimal(key.get(), OSSL_PKEY_PARAM_RSA_N);
    }
    const std::string leaf = FileText(card().path("cert.der")), chain = leaf + FileText(card().path("ca.der"));
    const char *noPassword =
        "Format PRIVATEKEYBLOB nie pozwala zabezpieczyć klucza hasłem. Zostaw hasło puste albo wybierz format PVK.";
    struct Row {
        const char *name;
        const char *node;  // label of the exported object
        std::uint32_t format;
        const char *password;
        bool publicOnly;
        bool issuers;
        bool withKey;  // "Eksportuj także klucz prywatny" of a certificate
        Reader reader;
        const char *key;          // the key expected, or null
        const char *refusal;      // the message of a refused export, or null
    };
    const Row rows[] = {
        // Certificates and chains.
        {"pkcs7 der", "cert", 0x100, nullptr, false, false, false, Reader::kPkcs7, nullptr, nullptr},
        {"pkcs7 der chain", "cert", 0x100, nullptr, false, true, false, Reader::kPkcs7, nullptr, nullptr},
        {"pkcs7 pem chain", "cert", 0x80000100u, nullptr, false, true, false, Reader::kPkcs7, nullptr, nullptr},
        {"pkcs7 pem and key", "cert", 0x80000100u, "tajne1", false, true, true, Reader::kPkcs7AndKey, "rsa", nullptr},
        {"netscape der chain", "cert", 0x200, nullptr, false, true, false, Reader::kNetscape, nullptr, nullptr},
        {"netscape pem", "cert", 0x80000200u, nullptr, false, false, false, Reader::kNetscape, nullptr, nullptr},
        // Public keys.
        {"public rsa ssh2", "publiczny rsa2", 0x80008000u, nullptr, false, false, false, Reader::kRfc4716, "rsa2",
         nullptr},
        {"public ec ssh2", "publiczny ec", 0x80008000u, nullptr, false, false, false, Reader::kRfc4716, "ec",
         nullptr},
        {"public ec der", "publiczny ec", 0x8, nullptr, false, false, false, Reader::kPublicKey, "ec", nullptr},
        // Private keys of a key file, RSA and EC.
        {"rsa pkcs1 der", "klucz", 0x10, nullptr, false, false, false, Reader::kTraditional, "rsa", nullptr},
        {"rsa pkcs1 pem", "klucz", 0x80000010u, nullptr, false, false, false, Reader::kTraditional, "rsa", nullptr},
        {"ec sec1 der", "klucz ec", 0x10, nullptr, false, false, false, Reader::kTraditional, "ec", nullptr},
        {"ec sec1 pem", "klucz ec", 0x80000010u, nullptr, false, false, false, Reader::kTraditional, "ec", nullptr},
        {"dsa der", "klucz dsa", 0x10, nullptr, false, false, false, Reader::kTraditional, "dsa", nullptr},
        {"dsa pem", "klucz dsa", 0x80000010u, nullptr, false, false, false, Reader::kTraditional, "dsa", nullptr},
        {"rsa privatekeyblob", "klucz", 0x40000, nullptr, false, false, false, Reader::kMsBlob, "rsa", nullptr},
        {"rsa pvk", "klucz", 0x80000, nullptr, false, false, false, Reader::kPvk, "rsa", nullptr},
        {"rsa pvk password", "klucz", 0x80000, "tajne1", false, false, false, Reader::kPvk, "rsa", nullptr},
        {"rsa ssh2", "klucz", 0x80008000u, nullptr, false, false, false, Reader::kOpenSsh, "rsa", nullptr},
        {"rsa ssh2 passphrase", "klucz", 0x80008000u, "tajne1", false, false, false, Reader::kOpenSsh, "rsa",
         nullptr},
        {"ec ssh2 passphrase", "klucz ec", 0x80008000u, "tajne1", false, false, false, Reader::kOpenSsh, "ec",
         nullptr},
        {"ec ssh2", "klucz ec", 0x80008000u, nullptr, false, false, false, Reader::kOpenSsh, "ec", nullptr},
        {"ec ssh2 public only", "klucz ec", 0x80008000u, nullptr, true, false, false, Reader::kRfc4716, "ec",
         nullptr},
        {"rsa putty", "klucz", 0x10000, nullptr, false, false, false, Reader::kPutty, "rsa", nullptr},
        {"rsa putty passphrase", "klucz", 0x10000, "tajne1", false, false, false, Reader::kPutty, "rsa", nullptr},
        {"ec putty passphrase", "klucz ec", 0x10000, "tajne1", false, false, false, Reader::kPutty, "ec", nullptr},
        {"rsa ssh1", "klucz", 0x4000, nullptr, false, false, false, Reader::kSsh1, "rsa", nullptr},
        {"rsa ssh1 passphrase", "klucz", 0x4000, "tajne1", false, false, false, Reader::kSsh1, "rsa", nullptr},
        {"rsa ssh1 public only", "klucz", 0x4000, nullptr, true, false, false, Reader::kSsh1, "rsa", nullptr},
        {"ec pkcs1 public only", "klucz ec", 0x10, nullptr, true, false, false, Reader::kPublicKey, "ec", nullptr},
        // The DSS private-key blob, alone and in PVK.
        {"dsa privatekeyblob", "klucz dsa", 0x40000, nullptr, false, false, false, Reader::kMsBlob, "dsa", nullptr},
        {"dsa pvk", "klucz dsa", 0x80000, nullptr, false, false, false, Reader::kPvk, "dsa", nullptr},
        {"dsa pvk password", "klucz dsa", 0x80000, "tajne1", false, false, false, Reader::kPvk, "dsa", nullptr},
        // A password the dialog never asks for (the format has no protection)
        // is refused by the command too.
        {"privatekeyblob password", "klucz", 0x40000, "tajne1", false, false, false, Reader::kMsBlob, nullptr,
         noPassword},
    };
    // What a format cannot carry is not offered.
    const struct {
        const char *node;
        std::uint32_t format;
    } notOffered[] = {
        {"klucz ec", 0x4000},       {"klucz ec", 0x40000},        {"klucz ec", 0x80000},
        {"klucz dsa", 0x4000},      {"klucz dsa", 0x10000},       {"klucz dsa", 0x80008000u},
        {"klucz dsa 224", 0x40000}, {"klucz dsa 224", 0x80000},
        {"publiczny bp", 0x80008000u},
    };
    const auto nodeLabelled = [&](const char *label) -> CardObjectInfo * {
        if (auto *k = Labelled(token->privateKeys, label)) return k;
        if (auto *k = Labelled(token->publicKeys, label)) return k;
        return Labelled(token->certificates, label);
    };
    int skipped = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const bool ssh = row.reader == Reader::kOpenSsh || row.reader == Reader::kRfc4716;
        const bool putty = row.reader == Reader::kPutty || row.reader == Reader::kSsh1;
        if (row.refusal == nullptr && ((ssh && !HaveTool("ssh-keygen")) || (putty && !HaveTool("puttygen")))) {
            std::printf("[ SKIPPED  ] %s: the reader is not installed\n", row.name);
            ++skipped;
            continue;
        }
        CardObjectInfo *node = nodeLabelled(row.node);
        ASSERT_NE(node, nullptr) << row.node;
        const std::string out = card().path(std::string("export ") + row.name);
        std::remove(out.c_str());
        bool offered = false;
        ui.messages.clear();
        ui.exportDialog = [&](ExportRequest &r) {
            r.path = QString::fromStdString(out);
            r.states.assign(r.options.size(), 0);
            for (int i = 0; r.formats->FormatAt(i) != static_cast<std::uint32_t>(-1); ++i)
                if (r.formats->FormatAt(i) == row.format) {
                    r.filterIndex = i + 1;
                    offered = true;
                }
            r.formats->ClearPassword();
            if (row.password != nullptr) {
                CString password = U(row.password);
                r.formats->SetPassword(password);
            }
            const auto set = [&](int index, bool on) {
                if (index >= 0) r.states[index] = on ? 1 : 0;
            };
            set(r.formats->publicOnlyOption, row.publicOnly);
            set(r.formats->issuerCertificatesOption, row.issuers);
            set(r.formats->privateKeyOption, row.withKey);
            set(r.formats->keyCertificateOption, true);
            return IDOK;
        };
        const int exported = ExportKeyOrCertificate(token, node, ui);
        ASSERT_TRUE(offered);
        if (row.refusal != nullptr) {
            EXPECT_EQ(exported, 0);
            ASSERT_EQ(ui.messages.size(), 1u);
            EXPECT_EQ(ui.messages[0], U(row.refusal));
            EXPECT_FALSE(std::ifstream(out).good());
            continue;
        }
        ASSERT_EQ(exported, 1) << (ui.messages.empty() ? "" : ui.messages.back().toStdString());
        struct stat st {};
        ASSERT_EQ(::stat(out.c_str(), &st), 0);
        const bool secret = (row.key != nullptr && row.node[0] == 'k' && !row.publicOnly) || row.withKey;
        EXPECT_EQ(st.st_mode & 0777, secret ? 0600u : 0644u);

        const std::string text = (row.format & 0x80000000u) != 0 ? "PEM" : "DER";
        const std::string read = out + ".read";
        const std::string pass = row.password != nullptr ? std::string("pass:") + row.password : "";
        const std::string passFile = out + ".pass";
        if (row.password != nullptr) std::ofstream(passFile) << row.password << "\n";
        std::vector<std::string> args;  // the reader; its output in `read`
        std::string got;
        const auto readWith = [&](std::vector<std::string> argv) {
            const auto r = runCommand(argv);
            EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
            args = std::move(argv);
            return r;
        };
        // openssl's command for the key: rsa, ec or dsa.
        const std::string algorithm = row.key == nullptr || std::string(row.key).rfind("rsa", 0) == 0 ? "rsa" : row.key;
        switch (row.reader) {
        case Reader::kTraditional:
            readWith({"openssl", algorithm, "-inform", text, "-in", out, "-pubout", "-outform", "DER", "-out", read});
            got = FileText(read);
            break;
        case Reader::kMsBlob:
            readWith({"openssl", algorithm, "-inform", "MSBLOB", "-in", out, "-pubout", "-outform", "DER", "-out",
                      read});
            got = FileText(read);
            break;
        case Reader::kPvk: {
            std::vector<std::string> argv{"openssl", algorithm, "-inform", "PVK", "-in", out, "-pubout", "-outform",
                                          "DER", "-out", read, "-provider", "legacy", "-provider", "default"};
            argv.insert(argv.end(), {"-passin", pass.empty() ? "pass:" : pass});
            readWith(argv);
            got = FileText(read);
            break;
        }
        case Reader::kPublicKey:
            readWith({"openssl", "pkey", "-pubin", "-inform", text, "-in", out, "-pubout", "-outform", "DER", "-out",
                      read});
            got = FileText(read);
            break;
        case Reader::kOpenSsh:
            got = Fields(
                readWith({"ssh-keygen", "-y", "-P", row.password != nullptr ? row.password : "", "-f", out}).out, 2);
            EXPECT_EQ(runCommand({"ssh-keygen", "-l", "-f", out}).exitCode, 0);
            break;
        case Reader::kRfc4716:
            got = Fields(readWith({"ssh-keygen", "-i", "-f", out}).out, 2);
            break;
        case Reader::kPutty:
        case Reader::kSsh1: {
            std::vector<std::string> argv{"puttygen", out, "-O", "public-openssh", "-o", read};
            if (row.password != nullptr) argv.insert(argv.end(), {"--old-passphrase", passFile});
            readWith(argv);
            got = Fields(FileText(read), row.reader == Reader::kSsh1 ? 3 : 2);
            if (!row.publicOnly) {
                // The private part opens (and its MAC holds) too.
                argv[3] = "text";
                readWith(argv);
            }
            break;
        }
        case Reader::kPkcs7:
        case Reader::kPkcs7AndKey:
            readWith({"openssl", "pkcs7", "-inform", text, "-in", out, "-print_certs", "-out", read});
            got = CertificatesDer(read);
            if (row.reader == Reader::kPkcs7AndKey) {
                readWith({"openssl", "pkey", "-in", out, "-passin", pass, "-pubout", "-outform", "DER", "-out",
                          read + ".key"});
                got += FileText(read + ".key");
            }
            break;
        case Reader::kNetscape: {
            // openssl nseq reads the PEM form only: the binary one is wrapped first.
            std::string pem = out;
            if (text == "DER") {
                pem = out + ".pem";
                const std::string der = FileText(out);
                std::string body(4 * ((der.size() + 2) / 3) + 1, '\0');
                EVP_EncodeBlock(reinterpret_cast<unsigned char *>(body.data()),
                                reinterpret_cast<const unsigned char *>(der.data()), static_cast<int>(der.size()));
                body.resize(std::strlen(body.c_str()));
                std::ofstream file(pem);
                file << "-----BEGIN CERTIFICATE-----\n";
                for (std::size_t i = 0; i < body.size(); i += 64) file << body.substr(i, 64) << "\n";
                file << "-----END CERTIFICATE-----\n";
            }
            readWith({"openssl", "nseq", "-in", pem, "-out", read});
            got = CertificatesDer(read);
            break;
        }
        }
        std::string expected;
        if (row.reader == Reader::kPkcs7 || row.reader == Reader::kPkcs7AndKey || row.reader == Reader::kNetscape)
            expected = row.issuers ? chain : leaf;
        if (row.key != nullptr) {
            const Expected &e = keys.at(row.key);
            switch (row.reader) {
            case Reader::kOpenSsh:
            case Reader::kRfc4716:
            case Reader::kPutty:
                expected += e.ssh;
                break;
            case Reader::kSsh1:
                expected += e.ssh1;
                break;
            default:
                expected += e.spki;
            }
        }
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(got, expected);
        // A protected file does not open with another password.
        if (row.password != nullptr && !row.publicOnly) {
            std::vector<std::string> wrong = args;
            for (std::string &arg : wrong)
                if (arg == pass || arg == row.password) arg = arg == pass ? "pass:zle" : "zle";
            if (putty) std::ofstream(passFile) << "zle\n";
            EXPECT_NE(runCommand(wrong).exitCode, 0);
        }
    }
    if (skipped > 0) std::printf("%d rows skipped: their readers are missing\n", skipped);
    for (const auto &absent : notOffered) {
        SCOPED_TRACE(std::string(absent.node) + " " + std::to_string(absent.format));
        CardObjectInfo *node = nodeLabelled(absent.node);
        ASSERT_NE(node, nullptr);
        bool offered = false;
        ui.exportDialog = [&](ExportRequest &r) {
            for (int i = 0; r.formats->FormatAt(i) != static_cast<std::uint32_t>(-1); ++i)
                offered = offered || r.formats->FormatAt(i) == absent.format;
            return IDCANCEL;
        };
        EXPECT_EQ(ExportKeyOrCertificate(token, node, ui), 0);
        EXPECT_FALSE(offered);
    }
}

// The key and certificate export dialog as its hook drives it: the boxes
// set per file type, the password asked (and given) where the type takes
// one; `tickAll` then ticks every box the type leaves enabled.
struct HookedExportDialog : ExportDialogHost {
    explicit HookedExportDialog(ExportRequest &r) : request(r) {
        for (const ExportRequest::Option &o : r.options) states.push_back(o.state), enabled.push_back(true);
    }
    int GetFilterIndex() override { return request.filterIndex; }
    int GetOptionState(int index) override {
        return index >= 0 && index < static_cast<int>(states.size()) ? states[index] : 0;
    }
    void SetOption(int index, int state, bool on) override {
        if (index < 0 || index >= static_cast<int>(states.size())) return;
        if (state >= 0) states[index] = state;
        enabled[index] = on;
    }
    void ShowOption(int, bool) override {}
    int AskNewPassword(CString &password, const CString &, const CString &, int) override {
        ++passwordsAsked;
        password = U("tajne1");
        return IDOK;
    }
    int Ask(const CString &, const CString &, unsigned) override { return IDOK; }
    void SetDialogResult(int) override {}
    // The dialog's run: the type chosen, the boxes, OK. False when OK is refused.
    bool Run(int filterIndex, bool tickAll) {
        request.filterIndex = filterIndex;
        int result = 0;
        ExportDialogHook(*request.formats, *this, kCdnInitDone, &result);
        if (tickAll)
            for (std::size_t i = 0; i < states.size(); ++i)
                if (enabled[i]) states[i] = 1;
        const bool ok = ExportDialogHook(*request.formats, *this, kCdnFileOk, &result) == 0;
        request.states = states;
        return ok;
    }
    ExportRequest &request;
    std::vector<int> states;
    std::vector<bool> enabled;
    int passwordsAsked = 0;
};

// Every file type the dialog offers for each key and certificate of the
// token is written once the dialog closes: none is refused after the
// password was typed, with the boxes as the type sets them or all ticked.
TEST_F(ObjectCommands, EveryOfferedTypeIsWritten) {
    std::vector<CardObjectInfo *> nodes;
    for (ListPosition pos = token->privateKeys.GetHeadPosition(); pos;) nodes.push_back(token->privateKeys.GetNext(pos));
    for (ListPosition pos = token->publicKeys.GetHeadPosition(); pos;) nodes.push_back(token->publicKeys.GetNext(pos));
    for (ListPosition pos = token->certificates.GetHeadPosition(); pos;)
        nodes.push_back(token->certificates.GetNext(pos));
    ASSERT_GE(nodes.size(), 10u);
    const std::string out = card().path("offered.out");
    int written = 0;
    for (CardObjectInfo *node : nodes) {
        std::vector<std::uint32_t> offered;
        ui.exportDialog = [&](ExportRequest &r) {
            for (int i = 0; r.formats->FormatAt(i) != static_cast<std::uint32_t>(-1); ++i)
                offered.push_back(r.formats->FormatAt(i));
            return IDCANCEL;
        };
        ASSERT_EQ(ExportKeyOrCertificate(token, node, ui), 0);
        EXPECT_FALSE(offered.empty()) << node->GetLabel().toStdString();
        for (std::size_t i = 0; i < offered.size(); ++i) {
            for (bool tickAll : {false, true}) {
                SCOPED_TRACE(node->GetLabel().toStdString() + " " + std::to_string(offered[i]) +
                             (tickAll ? " all boxes" : ""));
                ui.messages.clear();
                bool closed = false;
                ui.exportDialog = [&](ExportRequest &r) {
                    r.path = QString::fromStdString(out);
                    HookedExportDialog dialog(r);
                    closed = dialog.Run(static_cast<int>(i) + 1, tickAll);
                    return closed ? IDOK : IDCANCEL;
                };
                std::remove(out.c_str());
                EXPECT_EQ(ExportKeyOrCertificate(token, node, ui), 1)
                    << (ui.messages.empty() ? "" : ui.messages.back().toStdString());
                EXPECT_TRUE(closed);
                EXPECT_TRUE(ui.messages.empty());
                written += std::ifstream(out).good() ? 1 : 0;
            }
        }
    }
    EXPECT_GT(written, 50);
}

// A key the token keeps to itself offers the public key's types only, and
// its certificate no box for the private key; an exportable key's
// certificate has that box.
TEST_F(ObjectCommands, KeyTheTokenKeepsOffersItsPublicKeyOnly) {
    PrvKey *kept = Labelled(token->privateKeys, "klucz chroniony");
    CertificateObj *keptCertificate = Labelled(token->certificates, "cert chroniony");
    CertificateObj *certificate = Labelled(token->certificates, "cert");
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(keptCertificate, nullptr);
    ASSERT_NE(certificate, nullptr);
    std::vector<std::uint32_t> offered;
    int privateKeyOption = 0;
    QString title;
    ui.exportDialog = [&](ExportRequest &r) {
        offered.clear();
        for (int i = 0; r.formats->FormatAt(i) != static_cast<std::uint32_t>(-1); ++i)
            offered.push_back(r.formats->FormatAt(i));
        privateKeyOption = r.formats->privateKeyOption;
        title = r.title;
        return IDCANCEL;
    };
    ExportKeyOrCertificate(token, kept, ui);
    EXPECT_EQ(offered, (std::vector<std::uint32_t>{0x8, 0x80000008u, 0x80008000u}));
    EXPECT_EQ(title, U("Eksport klucza publicznego"));
    ExportKeyOrCertificate(token, keptCertificate, ui);
    EXPECT_EQ(privateKeyOption, -1);
    ExportKeyOrCertificate(token, certificate, ui);
    EXPECT_GE(privateKeyOption, 0);
    EXPECT_TRUE(ui.messages.empty());
}

// The box "Zapisz również dodatkowe atrybuty obiektu": the labels as the
// PKCS#12 bags' friendly names (BMPString) and the identifiers and labels
// before the text forms' blocks, read back by openssl; without it neither.
TEST_F(ObjectCommands, AttributesBoxWritesFriendlyNamesAndLabels) {
    PrvKey *key = Labelled(token->privateKeys, "klucz");
    CertificateObj *certificate = Labelled(token->certificates, "cert");
    ASSERT_NE(key, nullptr);
    ASSERT_NE(certificate, nullptr);
    const auto exportAs = [&](CardObjectInfo *node, std::uint32_t format, bool attributes, const char *password) {
        const std::string out = card().path("attributes " + std::to_string(format) + (attributes ? " on" : " off"));
        ui.messages.clear();
        ui.exportDialog = [&](ExportRequest &r) {
            r.path = QString::fromStdString(out);
            r.states.assign(r.options.size(), 0);
            for (int i = 0; r.formats->FormatAt(i) != static_cast<std::uint32_t>(-1); ++i)
                if (r.formats->FormatAt(i) == format) r.filterIndex = i + 1;
            r.states[r.formats->attributesOption] = attributes ? 1 : 0;
            if (r.formats->keyCertificateOption >= 0) r.states[r.formats->keyCertificateOption] = 1;
            r.formats->ClearPassword();
            CString text = U(password);
            r.formats->SetPassword(text);
            return IDOK;
        };
        EXPECT_EQ(ExportKeyOrCertificate(token, node, ui), 1)
            << (ui.messages.empty() ? "" : ui.messages.back().toStdString());
        return out;
    };
    // The identifier as it is now (another test may have changed it).
    CK_ULONG idLength = 0;
    const std::uint8_t *id = key->GetId(&idLength);
    ASSERT_NE(id, nullptr);
    const std::string idText = BytesToHexString(id, idLength);
    for (bool attributes : {true, false}) {
        SCOPED_TRACE(attributes ? "with the attributes" : "without");
        const std::string pfx = exportAs(key, 0x4, attributes, "tajne1");
        const auto info = runCommand(
            {"openssl", "pkcs12", "-info", "-nodes", "-passin", "pass:tajne1", "-in", pfx, "-out", pfx + ".pem"});
        ASSERT_EQ(info.exitCode, 0) << info.err;
        const std::string bags = FileText(pfx + ".pem");
        EXPECT_EQ(bags.find("friendlyName: klucz\n") != std::string::npos, attributes) << bags;
        EXPECT_EQ(bags.find("friendlyName: cert\n") != std::string::npos, attributes) << bags;
        // The key and its certificate stay paired by the identifier.
        std::size_t ids = 0;
        for (std::size_t at = 0; (at = bags.find("localKeyID: " + idText + " \n", at)) != std::string::npos; ++at) ++ids;
        EXPECT_EQ(ids, 2u) << bags;

        const std::string pem = exportAs(key, 0x80000001u, attributes, "");
        const std::string text = FileText(pem);
        EXPECT_EQ(text.rfind("Bag Attributes\n    localKeyID: " + idText +
                                 "\n    friendlyName: klucz\n-----BEGIN PRIVATE KEY-----",
                             0) == 0,
                  attributes)
            << text;
        EXPECT_EQ(runCommand({"openssl", "pkey", "-noout", "-in", pem}).exitCode, 0);
        const std::string certificates = exportAs(certificate, 0x80000020u, attributes, "");
        EXPECT_EQ(FileText(certificates).find("    friendlyName: cert\n-----BEGIN CERTIFICATE-----") != std::string::npos,
                  attributes);
        EXPECT_EQ(runCommand({"openssl", "x509", "-noout", "-in", certificates}).exitCode, 0);
    }
}

// A private data object saved in each of the three file types: the value
// whole in binary, the attributes only in the text forms when the box is
// checked, the file closed to others.
TEST_F(ObjectCommands, DataObjectSavedInEachFileType) {
    const std::string file = card().path("prywatne.bin");
    const std::string value = "tajna zawartość\x01\x02";
    std::ofstream(file, std::ios::binary) << value;
    DataObj *node = CreateData(file, "prywatne", 1, "1.2.3.4", "aplikacja");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->isPrivate, 1);
    struct Case {
        int filterIndex;
        int attributes;
        const char *begin;  // null: binary
        bool headers;
    };
    const Case cases[] = {
        {1, 1, nullptr, false},
        {2, 1, "-----BEGIN DATA-----\nLabel: prywatne\nApplication: aplikacja\nObject-Id: 1.2.3.4\n\n", true},
        {2, 0, "-----BEGIN DATA-----\n", false},
        {3, 1, "Label: prywatne\r\nApplication: aplikacja\r\nObject-Id: 1.2.3.4\r\n\r\n", true},
        {3, 0, "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filterIndex * 10 + c.attributes);
        const std::string out = card().path("dane" + std::to_string(c.filterIndex) + std::to_string(c.attributes));
        bool offered = false;
        ui.exportDialog = [&](ExportRequest &r) {
            offered = r.formats == nullptr && r.allowAttributes != 0 && r.filters.size() == 3;
            r.path = QString::fromStdString(out);
            r.filterIndex = c.filterIndex;
            r.states = {c.attributes};
            return IDOK;
        };
        ASSERT_EQ(ExportDataObject(node, ui), 1);
        EXPECT_TRUE(offered);
        std::ifstream in(out, std::ios::binary);
        const std::string written(std::istreambuf_iterator<char>(in), {});
        struct stat st {};
        ASSERT_EQ(::stat(out.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        if (c.begin == nullptr) {
            EXPECT_EQ(written, value);
            continue;
        }
        ASSERT_EQ(written.compare(0, std::strlen(c.begin), c.begin), 0) << written;
        EXPECT_EQ(written.find("Label:") != std::string::npos, c.headers) << written;
        // The Base64 body gives the value back.
        std::string body = written.substr(std::strlen(c.begin));
        if (c.filterIndex == 2) body = body.substr(0, body.find("-----END DATA-----"));
        const std::string encoded = card().path("body.b64");
        std::ofstream(encoded, std::ios::binary) << body;
        const auto decoded = runCommand({"openssl", "base64", "-d", "-in", encoded});
        EXPECT_EQ(decoded.out, value);
    }
}

// The files the commands read and write named by the user as something that
// is not a regular file: a FIFO nobody opens, /dev/zero, a folder. Each site
// refuses it at once with its own message or result; none waits on it.
TEST_F(ObjectCommands, FilesThatAreNotRegularAreRefusedAtOnce) {
    const std::string regular = card().path("eksportowany.bin");
    std::ofstream(regular, std::ios::binary) << "dane do eksportu";
    DataObj *exported = CreateData(regular, "eksportowany", 0, "1.2.3");
    ASSERT_NE(exported, nullptr);

    std::uint8_t id[2] = {0xca, 0xfe};
    CK_ATTRIBUTE records[] = {{CKA_ID, id, sizeof id}};
    Pkcs11AttributesModel attributes;
    attributes.attributes = records;
    attributes.attributeCount = 1;

    orvalis::test::TempDir dir;
    std::filesystem::create_directory(dir.file("atrybuty"));
    const auto q = [](const std::filesystem::path &path) { return QString::fromStdString(path.string()); };
    // The program's own reason, after the file's name.
    const QString kNotRegular = U(": to nie jest zwykły plik, lecz potok, urządzenie lub folder");
    CertificateObj *certificate = Labelled(token->certificates, "cert");
    PrvKey *key = Labelled(token->privateKeys, "klucz");
    ASSERT_NE(certificate, nullptr);
    ASSERT_NE(key, nullptr);
    // The first offered type, written to `p`: one box naming the file under `caption`.
    const auto exportRefused = [&](CardObjectInfo *node, const std::filesystem::path &p, const QString &caption) {
        ui.messages.clear();
        ui.captions.clear();
        ui.exportDialog = [&](ExportRequest &r) {
            r.path = q(p);
            r.filterIndex = 1;
            r.states.assign(r.options.size(), 0);
            return IDOK;
        };
        return ExportKeyOrCertificate(token, node, ui) == 0 &&
               ui.messages == std::vector<QString>{U("Błąd zapisu pliku\n") + q(p) + kNotRegular} &&
               ui.captions == std::vector<QString>{caption};
    };
    struct Site {
        const char *what;
        std::filesystem::path path;  // where the non-regular file goes
        std::function<bool(const std::filesystem::path &)> refused;
    } sites[] = {
        {"attribute value file", dir.file("wartosc.bin"),
         [&](const std::filesystem::path &p) {
             errno = 0;
             return !attributes.WriteValueFile(q(p), records[0]) &&
                    Pkcs11AttributesModel::ValueFileFailureText(q(p), errno) ==
                        U("Błąd podczas zapisu atrybutu do pliku:\n") + q(p) + kNotRegular;
         }},
        {"attribute files of a folder", dir.file("atrybuty") / "CKA_ID.bin",
         [&](const std::filesystem::path &p) {
             CString failure;
             return attributes.WriteFolderFiles(q(dir.file("atrybuty")), {0}, &failure) == 0 &&
                    failure == q(p) + kNotRegular;
         }},
        {"data object dialog", dir.file("dane.bin"),
         [&](const std::filesystem::path &p) {
             CreateDataObjectModel model;
             model.filePath = q(p);
             std::vector<QString> asked;
             const int answer = model.OnOK([&](const CString &text, const CString &, unsigned) {
                 asked.push_back(text);
                 return IDOK;
             });
             return answer == 0 && asked == std::vector<QString>{U("Błąd otwierania pliku '") + q(p) + U("'")};
         }},
        {"data object command", dir.file("dane.bin"),
         [&](const std::filesystem::path &p) {
             ui.messages.clear();
             return CreateData(p.string(), "nie powstanie", 0, "1.2.3") == nullptr &&
                    ui.messages == std::vector<QString>{U("Nie można otworzyć pliku z danymi!")};
         }},
        {"request file", dir.file("zgloszenie.p10"),
         [&](const std::filesystem::path &p) {
             return WriteRequestFile(q(p), {0x30, 0x00}) == U("Błąd otwarcia pliku\n") + q(p) + kNotRegular;
         }},
        {"data object export", dir.file("eksport.bin"),
         [&](const std::filesystem::path &p) {
             ui.messages.clear();
             ui.exportDialog = [&](ExportRequest &r) {
                 r.path = q(p);
                 r.filterIndex = 1;
                 r.states = {0};
                 return IDOK;
             };
             return ExportDataObject(exported, ui) == 0 &&
                    ui.messages == std::vector<QString>{U("Błąd zapisu pliku\n") + q(p) + kNotRegular};
         }},
        {"certificate export", dir.file("cert.der"),
         [&](const std::filesystem::path &p) { return exportRefused(certificate, p, U("Eksport certyfikatu")); }},
        {"key export", dir.file("klucz.p8"),
         [&](const std::filesystem::path &p) { return exportRefused(key, p, U("Eksport klucza")); }},
        {"key file", dir.file("klucz.p12"),
         [&](const std::filesystem::path &p) {
             ASNsequenceList<PrivateKeyInfo> keys;
             ASNsequenceList<SignedCertificate> certificates;
             return ParseKeyCertFile(p.string(), "", keys, certificates) == kKeyFileUnreadable;
         }},
    };
    for (const Site &site : sites) {
        for (const auto kind : orvalis::test::NotRegularFile::kKinds) {
            SCOPED_TRACE(std::string(site.what) + ", " + orvalis::test::NotRegularFile::name(kind));
            orvalis::test::NotRegularFile named(site.path, kind);
            EXPECT_TRUE(site.refused(named.path()));
            EXPECT_FALSE(named.fired());
        }
    }

    // A regular file takes the value whole: created under the umask, an
    // existing one truncated.
    const std::filesystem::path value = dir.file("wartosc.bin"), saved = dir.file("eksport.bin");
    const mode_t umaskBefore = ::umask(027);
    EXPECT_TRUE(attributes.WriteValueFile(q(value), records[0]));
    ui.exportDialog = [&](ExportRequest &r) {
        r.path = q(saved);
        r.filterIndex = 1;
        r.states = {0};
        return IDOK;
    };
    EXPECT_EQ(ExportDataObject(exported, ui), 1);
    ::umask(umaskBefore);
    for (const auto &file : {value, saved}) {
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u) << file;
    }
    EXPECT_EQ(FileText(saved.string()), "dane do eksportu");
    std::ofstream(value, std::ios::binary) << "dłuższa zawartość";
    EXPECT_TRUE(attributes.WriteValueFile(q(value), records[0]));
    EXPECT_EQ(FileText(value.string()), "\xca\xfe");
    errno = 0;
    EXPECT_FALSE(attributes.WriteValueFile(q(dir.file("brak") / "wartosc.bin"), records[0]));
    EXPECT_EQ(errno, ENOENT);
}

// ---------------------------------------------------------------- views

using desktest::SaveShot;

// Runs `dialog` with `step` for its first modal window; a modal window
// nobody answers fails the test instead of hanging it.
int RunShown(QDialog &dialog, std::function<void(QWidget *)> step) {
    const ModalGuard guard;
    WhenModalShown(std::move(step));
    return dialog.exec();
}

QPushButton *Button(QWidget *w, int id) {
    auto *button = w->findChild<QPushButton *>(QString::number(id));
    EXPECT_NE(button, nullptr) << id;
    return button;
}

TEST(ObjectDialogViews, EachDialogShownOffscreen) {
    EnsureTestApplication();
    {
        // No identifier is asked about first; No keeps the dialog open.
        CChangeKeyIdDialog dialog;
        dialog.model.label = U("klucz");
        dialog.model.relatedObjects = 1;
        QString asked;
        const int result = RunShown(dialog, [&](QWidget *w) {
            SaveShot(*w, "change-key-id");
            WhenModalShown([&, w](QWidget *box) {
                asked = static_cast<QMessageBox *>(box)->text();
                static_cast<QMessageBox *>(box)->button(QMessageBox::No)->click();
                WhenModalShown([w](QWidget *again) {
                    EXPECT_EQ(again, w);
                    auto *list = w->findChild<QComboBox *>(QString::number(kCtlIdSourceList));
                    list->setCurrentIndex(list->findData(kIdRandom));
                    Button(w, kCtlOk)->click();
                });
            });
            Button(w, kCtlOk)->click();
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_TRUE(asked.startsWith(U("Wybrany został brak identyfikatora"))) << asked.toStdString();
        EXPECT_EQ(dialog.model.SelectedSource(), kIdRandom);
        EXPECT_EQ(dialog.model.value.size(), 59);  // 20 random bytes as "XX XX ..."
    }
    {
        CObjectAttributesDialog dialog;
        dialog.model.source = kIdRandom;
        EXPECT_EQ(RunShown(dialog, [](QWidget *w) {
                      SaveShot(*w, "object-attributes");
                      Button(w, kCtlCancel)->click();
                  }),
                  IDCANCEL);
    }
    {
        CCreateDataObjectDialog dialog;
        EXPECT_EQ(RunShown(dialog, [](QWidget *w) {
                      SaveShot(*w, "create-data-object");
                      Button(w, kCtlCancel)->click();
                  }),
                  IDCANCEL);
    }
    {
        CCreateObjectDialog dialog;
        EXPECT_EQ(RunShown(dialog, [](QWidget *w) {
                      Button(w, kCtlCreateDetails)->click();
                      SaveShot(*w, "create-object");
                      Button(w, kCtlCancel)->click();
                  }),
                  IDCANCEL);
        EXPECT_EQ(dialog.model.TabIndex(), 1);
    }
    {
        CFileDialogWithOption dialog(nullptr, true, U("Eksport"));
        dialog.AddOption(U("Zapisz również dodatkowe &atrybuty obiektu"), 1);
        dialog.SetNameFilters({{U("Dane binarne (*.bin,*.dat)"), U("*.bin;*.dat")},
                               {U("Dane w postaci tekstowej (PEM BASE-64) (*.pem,*.b64,*.txt)"), U("*.pem")}});
        dialog.SetHook([](CFileDialogWithOption &d, int n) { return AttributesOptionHook(1, d, n); });
        RunShown(dialog, [](QWidget *w) {
            SaveShot(*w, "export-file-dialog");
            static_cast<QDialog *>(w)->reject();
        });
        EXPECT_FALSE(dialog.Option(0)->isVisibleTo(&dialog));
    }
}

// The file dialog's own new-password question is the PIN dialogs' one: two
// hidden entries, and the password once they agree.
TEST(ObjectDialogViews, FileDialogAsksANewPasswordTwice) {
    EnsureTestApplication();
    const ModalGuard guard;
    CFileDialogWithOption dialog(nullptr, true, U("Eksport"));
    QStringList prompts;
    WhenModalShown([&](QWidget *first) {
        prompts << first->findChild<QLabel *>(QStringLiteral("1001"))->text();
        first->findChild<QLineEdit *>(QStringLiteral("1000"))->setText(U("tajne1"));
        WhenModalShown([&](QWidget *second) {
            prompts << second->findChild<QLabel *>(QStringLiteral("1001"))->text();
            EXPECT_EQ(second->findChild<QLineEdit *>(QStringLiteral("1000"))->echoMode(), QLineEdit::Password);
            second->findChild<QLineEdit *>(QStringLiteral("1000"))->setText(U("tajne1"));
            Button(second, kCtlOk)->click();
        });
        Button(first, kCtlOk)->click();
    });
    CString password;
    EXPECT_EQ(dialog.AskNewPassword(password, U("Hasło:"), U("Eksport klucza"), 4), IDOK);
    EXPECT_EQ(password, U("tajne1"));
    EXPECT_EQ(prompts, QStringList({U("Hasło:"), U("Powtórz hasło")}));
}

// The key export's file dialog as the user meets it: the boxes follow the
// chosen type, a password refused keeps the dialog open, the next one closes
// it with the password in the list.
TEST(ObjectDialogViews, KeyExportDialogFollowsTheTypeAndStaysOpenWithoutAPassword) {
    EnsureTestApplication();
    ExportFormatList list;
    list.kind = kExportKindPrivateKey;
    CFileDialogWithOption dialog(nullptr, true, U("Eksport klucza prywatnego"));
    list.attributesOption = dialog.AddOption(U("Zapisz również dodatkowe &atrybuty obiektu"), 1);
    list.publicOnlyOption = dialog.AddOption(U("Zapisz tylko klucz &publiczny"), 0);
    list.keyCertificateOption = dialog.AddOption(U("Zapisz &certyfikat klucza"), 1);
    list.Add(0x1, "Klucz w postaci PKCS#8 (*.pkcs8,*.p8)", "*.pkcs8;*.p8");
    list.Add(0x4, "Klucz i certyfikaty w formacie PKCS#12/PFX (*.pfx,*.p12)", "*.pfx;*.p12");
    ASSERT_TRUE(list.BuildFilter());
    dialog.SetNameFilters(list.FilterEntries());
    dialog.SetHook([&list](CFileDialogWithOption &d, int n) {
        int result = 0;
        return ExportDialogHook(list, d, n, &result);
    });
    std::vector<int> minimums;
    dialog.askNewPassword = [&](QWidget *, CString &password, const CString &, const CString &, int minimum) {
        minimums.push_back(minimum);
        if (minimums.size() == 1) return static_cast<int>(IDCANCEL);
        password = U("tajne1");
        return static_cast<int>(IDOK);
    };
    const std::string path = (QDir::tempPath() + U("/klucz-%1.p12").arg(::getpid())).toStdString();
    struct Boxes {
        bool attributes, publicOnly, certificate;
    };
    auto enabled = [&] {
        return Boxes{dialog.Option(0)->isEnabled(), dialog.Option(1)->isEnabled(), dialog.Option(2)->isEnabled()};
    };
    Boxes atStart{}, asPkcs12{};
    bool openAfterRefusal = false;
    const int result = RunShown(dialog, [&](QWidget *) {
        atStart = enabled();
        EXPECT_FALSE(dialog.Option(2)->isChecked());  // PKCS#8 unchecks the certificate box
        auto *types = dialog.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(types, nullptr);
        types->setFocus();
        QTest::keyClick(types, Qt::Key_Down);  // the user's choice: PKCS#12
        asPkcs12 = enabled();
        SaveShot(dialog, "export-key-dialog");
        ChooseInFileDialog(&dialog, QString::fromStdString(path));
        openAfterRefusal = dialog.isVisible();
        if (openAfterRefusal) ChooseInFileDialog(&dialog, QString::fromStdString(path));
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_FALSE(atStart.attributes || atStart.publicOnly || atStart.certificate);
    EXPECT_TRUE(asPkcs12.attributes && asPkcs12.certificate);
    EXPECT_FALSE(asPkcs12.publicOnly);
    EXPECT_EQ(dialog.GetFilterIndex(), 2);
    EXPECT_TRUE(openAfterRefusal);
    EXPECT_EQ(minimums, (std::vector<int>{4, 4}));
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(list.Password().data()), list.Password().size()), "tajne1");
    std::remove(path.c_str());
}

}  // namespace
