// Decryption of XML Encryption elements: what `xmlsec1 --encrypt` makes
// (RSA-1_5 key transport, AES-CBC and triple-DES content), ECDH-ES with AES
// key wrap and HKDF written by a python3-cryptography generator, recipients
// of others, malformed elements and refused originator keys.

#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "libutils/src/vidid.h"
#include "libx509/ecpubkey.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/networkmanager.h"
#include "src/engine/orvctx.h"
#include "src/xml/libxmlsignature/tests/xmlsign_fixture.h"
#include "src/xml/libxmlsignature/xmlctx.h"
#include "src/xml/libxmlsignature/xmlencryption.h"
#include "src/xml/libxmlsignature/xmlmisc.h"
#include "src/xml/libxmlsignature/xmlnames.h"

namespace {

using namespace orvalis::test;

// The 6000 filler characters spread the content over more than 375 AES blocks, and the Polish
// letters show that UTF-8 comes back byte for byte.
const std::string kSecret = "<a Id=\"tajne\">Treść poufna " + std::string(6000, 'x') + "</a>";
// The sibling jawne is never encrypted; decryptedInPlace looks for it to see that the rest of the
// document is kept.
const std::string kDocument = "<doc><jawne>widoczne</jawne>" + kSecret + "</doc>";

// The xmlsec1 template: one EncryptedKey per key name (empty: no KeyName).
std::string xmlsecTemplate(const std::string &contentUri, const std::vector<std::string> &keyNames) {
    std::string keys;
    // The order of the names becomes the order of the EncryptedKey elements, and with it the order
    // in which recipients appear in the message.
    for (const std::string &name : keyNames)
        keys += "<EncryptedKey xmlns=\"http://www.w3.org/2001/04/xmlenc#\">"
                "<EncryptionMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#rsa-1_5\"/>"
                "<KeyInfo xmlns=\"http://www.w3.org/2000/09/xmldsig#\">" +
                (name.empty() ? "" : "<KeyName>" + name + "</KeyName>") +
                "<X509Data><X509IssuerSerial/></X509Data></KeyInfo>"
                "<CipherData><CipherValue/></CipherData></EncryptedKey>";
    // The Type says that a whole element is encrypted, tags included, not just its content. The
    // empty CipherValue elements are filled in by xmlsec1.
    return "<EncryptedData xmlns=\"http://www.w3.org/2001/04/xmlenc#\" "
           "Type=\"http://www.w3.org/2001/04/xmlenc#Element\">"
           "<EncryptionMethod Algorithm=\"" +
           contentUri + "\"/><KeyInfo xmlns=\"http://www.w3.org/2000/09/xmldsig#\">" + keys +
           "</KeyInfo><CipherData><CipherValue/></CipherData></EncryptedData>";
}

// ECDH-ES with the recipient certificate's curve, HKDF (no salt, no info)
// to a key-encryption key of the wrap's size, AES key wrap of the content
// key (of the content cipher's size unless asked otherwise), AES-CBC with
// XML Encryption padding. The point is written as asked.
constexpr char kEcdhGenerator[] = R"PY(
import base64, os, sys
from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
from cryptography.hazmat.primitives.kdf.hkdf import HKDF
from cryptography.hazmat.primitives.keywrap import aes_key_wrap

cert_pem, plain_file, bits, point_form, curve_form, kdf_uri, hash_name, key_bits = sys.argv[1:9]
bits = int(bits)
cert = x509.load_pem_x509_certificate(open(cert_pem, "rb").read())
plain = open(plain_file, "rb").read()
recipient = cert.public_key()
ephemeral = ec.generate_private_key(recipient.curve)
secret = ephemeral.exchange(ec.ECDH(), recipient)
kek = HKDF(algorithm=getattr(hashes, hash_name)(), length=bits // 8, salt=None, info=b"").derive(secret)
cek = os.urandom(int(key_bits) // 8)
iv = os.urandom(16)
pad = 16 - len(plain) % 16
encryptor = Cipher(algorithms.AES(cek), modes.CBC(iv)).encryptor()
content = iv + encryptor.update(plain + os.urandom(pad - 1) + bytes([pad])) + encryptor.finalize()
public = ephemeral.public_key()
point = public.public_bytes(serialization.Encoding.X962, serialization.PublicFormat.UncompressedPoint)
if point_form == "compressed":
    point = public.public_bytes(serialization.Encoding.X962, serialization.PublicFormat.CompressedPoint)
elif point_form == "offcurve":
    point = point[:-1] + bytes([point[-1] ^ 1])
elif point_form == "infinity":
    point = b"\x00"
oid = {"secp256r1": "1.2.840.10045.3.1.7", "secp384r1": "1.3.132.0.34"}[recipient.curve.name]
b64 = lambda data: base64.b64encode(data).decode()
kdf = '<xenc11:KeyDerivationMethod Algorithm="%s"/>' % kdf_uri if kdf_uri else ""
sys.stdout.write(
    '<doc xmlns:xenc="http://www.w3.org/2001/04/xmlenc#" xmlns:xenc11="http://www.w3.org/2009/xmlenc11#" '
    'xmlns:ds="http://www.w3.org/2000/09/xmldsig#" xmlns:dsig11="http://www.w3.org/2009/xmldsig11#">'
    '<jawne>widoczne</jawne><xenc:EncryptedData Id="ed1">'
    '<xenc:EncryptionMethod Algorithm="http://www.w3.org/2001/04/xmlenc#aes%d-cbc"/><ds:KeyInfo>'
    '<xenc:EncryptedKey><xenc:EncryptionMethod Algorithm="http://www.w3.org/2001/04/xmlenc#kw-aes%d"/>'
    '<ds:KeyInfo><xenc:AgreementMethod Algorithm="http://www.w3.org/2009/xmlenc11#ECDH-ES">%s'
    '<xenc:OriginatorKeyInfo><ds:KeyValue><dsig11:ECKeyValue><dsig11:NamedCurve URI="%s"/>'
    '<dsig11:PublicKey>%s</dsig11:PublicKey></dsig11:ECKeyValue></ds:KeyValue></xenc:OriginatorKeyInfo>'
    '</xenc:AgreementMethod><ds:X509Data><ds:X509IssuerSerial><ds:X509IssuerName>%s</ds:X509IssuerName>'
    '<ds:X509SerialNumber>%d</ds:X509SerialNumber></ds:X509IssuerSerial></ds:X509Data></ds:KeyInfo>'
    '<xenc:CipherData><xenc:CipherValue>%s</xenc:CipherValue></xenc:CipherData></xenc:EncryptedKey></ds:KeyInfo>'
    '<xenc:CipherData><xenc:CipherValue>%s</xenc:CipherValue></xenc:CipherData></xenc:EncryptedData></doc>'
    % (bits, bits, kdf, ("urn:oid:" if curve_form == "urn" else "") + oid, b64(point),
       cert.issuer.rfc4514_string(), cert.serial_number, b64(aes_key_wrap(kek, cek)), b64(content)))
)PY";

// The default of ecdhDocument. The script writes the URI into the document but does not choose its
// derivation by it: HKDF is used whatever stands here.
constexpr char kHkdfUri[] = "http://www.w3.org/2021/04/xmldsig-more#hkdf";

// Keys made once for the program: RSA and EC recipients and a stranger.
struct Recipients {
    static Recipients &get() {
        // Built at the first call and kept until the program ends, so the slow RSA key generation
        // runs once and not for each test.
        static Recipients recipients;
        return recipients;
    }
    // Must stay the first member: members are initialised in the order of declaration, and make()
    // writes the key files into this directory.
    TempDir dir;
    OpensslKeyPair rsa = make("adresat", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"}, "rsa");
    // Never installed as the user's identity, so an entry made for this pair has to be passed
    // over.
    OpensslKeyPair other = make("obcy", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"}, "rsa");
    OpensslKeyPair ec256 = make("ec256", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"}, "ec");
    OpensslKeyPair ec384 = make("ec384", {"EC", "-pkeyopt", "ec_paramgen_curve:P-384"}, "ec");

private:
    // Each of its own name (the serial numbers are alike).
    OpensslKeyPair make(const std::string &name, const std::vector<std::string> &algorithm, const std::string &tool) {
        // Recipients are found by issuer name and serial number. As the serials are alike, equal
        // names would make a stranger's entry look like the user's.
        return opensslKeyPair(dir.path(), name, algorithm, tool, {"-subj", "/O=Orvalis/CN=" + name});
    }
};

class XmlDecryptTest : public ::testing::Test {
protected:
    Recipients &keys = Recipients::get();
    // Held by pointer so that a test can put in a new engine between rows, with an empty report
    // and no keys left over.
    std::unique_ptr<ORVctx> engine = std::make_unique<ORVctx>();
    XmlContext xml;
    OVxmlDoc *doc = nullptr;

    // `pair` as the user's one certificate for signing and decryption.
    void useIdentity(const OpensslKeyPair &pair, bool ec) {
        bindKeyFileContext(*engine);
        engine->netManager.init(engine.get());
        KeyManager &km = engine->keyManager;
        km.sgnCert = engineCertificate(pair.cert.der);
        // One certificate serves both roles, and for RSA the private key is likewise read into the
        // signing key further down.
        km.encCert = km.sgnCert;
        km.flags |= KeyManager::FLAG_DECRYPT_KEY | KeyManager::FLAG_DECRYPT_CERT | KeyManager::FLAG_SIGN_KEY |
                    KeyManager::FLAG_SIGN_CERT;
        // Without this bit decryption ends with EORV_KEYS_NOT_PRES even if the keys are loaded, as
        // DecryptionKeysMustBeAuthenticated shows.
        engine->keyUsage |= MSG_DECRYPT;
        const Bytes &der = pair.keyDer;
        // The EC key goes into a key object of its own for the agreement. A failed ASSERT here
        // leaves this helper only, and the test itself runs on.
        if (ec) {
            km.ecDecryptKey = std::make_shared<ECPrivateKey>();
            ASSERT_GT(km.ecDecryptKey->readFrom(der.data(), static_cast<int>(der.size()), 0), 0);
        } else {
            ASSERT_GT(km.rsaSignKey.readFrom(der.data(), static_cast<int>(der.size()), 0), 0);
        }
    }

    // `document` loaded, its EncryptedData elements selected.
    void load(const std::string &document) {
        doc = xml.load(document, "zaszyfrowany.xml", XDOC_XML);
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(doc->ensureParsed(engine.get()), 0);
        // The XML context outlives a single load, so nodes left from an earlier document, say
        // after a refused decryption, must go before new ones are collected.
        xml.ctx->m_encryptedDataNodes.clear();
        collect(doc->parsed.doc->children);
        // Set anew for each document; decryption later moves it to the decrypted node.
        xml.ctx->m_rootNode = xmlDocGetRootElement(doc->parsed.doc);
    }
    // Walks siblings in the loop and children by recursion. A node is added before its children
    // are visited, so an outer EncryptedData stands in the list ahead of one nested inside it.
    void collect(xmlNodePtr node) {
        for (; node; node = node->next) {
            if (isElement(node, xel::EncryptedData, xns::Xenc)) xml.ctx->m_encryptedDataNodes.push_back(node);
            collect(node->children);
        }
    }

    int decrypt() { return xml.ctx->decryptEncryptedData(engine.get()); }
    // The root is looked up at each call, because decryption may have replaced the root element
    // itself.
    std::string text() { return documentText(xmlDocGetRootElement(doc->parsed.doc), true); }
    std::string report() { return reportText(*engine); }

    // xmlsec1's encryption of the secret element of kDocument; `keys`
    // pairs key names with certificates.
    std::string xmlsecEncrypt(const std::string &sessionKey, const std::string &contentUri,
                              const std::vector<std::pair<std::string, const OpensslKeyPair *>> &recipients) {
        std::vector<std::string> names;
        std::vector<std::string> argv{"xmlsec1", "--encrypt", "--session-key", sessionKey};
        // Names and certificates are taken in one pass, so the template's key entries and the
        // arguments of xmlsec1 keep the same order.
        for (const auto &[name, pair] : recipients) {
            names.push_back(name);
            // The name after the colon ties the certificate to the EncryptedKey with the same
            // KeyName. With an empty name the template has no KeyName and the option goes without
            // one.
            argv.push_back(name.empty() ? "--pubkey-cert-pem" : "--pubkey-cert-pem:" + name);
            argv.push_back(pair->cert.certPem.string());
        }
        const auto templ = keys.dir.file("template.xml"), data = keys.dir.file("data.xml");
        // The streams are temporaries, closed at the end of their statements, so both files are
        // complete when xmlsec1 starts. Each call overwrites the files of the one before.
        std::ofstream(templ) << xmlsecTemplate(contentUri, names);
        std::ofstream(data) << kDocument;
        for (const char *arg : {"--xml-data", "", "--node-name", "a"}) argv.push_back(arg);
        // Fills the empty placeholder of the loop above. After its four arguments the last three
        // are the placeholder, --node-name and a, so size() - 3 is the value of --xml-data.
        argv[argv.size() - 3] = data.string();
        argv.push_back(templ.string());
        return runChecked(argv);
    }

    // The generator's document for the EC recipient `pair`.
    std::string ecdhDocument(const OpensslKeyPair &pair, int bits, const std::string &pointForm = "uncompressed",
                             const std::string &curveForm = "urn", const std::string &kdfUri = kHkdfUri,
                             int keyBits = 0) {
        const auto script = keys.dir.file("ecdh.py"), plain = keys.dir.file("plain.xml");
        std::ofstream(script) << kEcdhGenerator;
        std::ofstream(plain) << kSecret;
        // Names of the hash classes in the Python library, at the indexes that getHashAlgo
        // returns; index 0 only fills the place.
        static const char *const hashes[] = {"", "SHA1", "SHA224", "SHA256", "SHA384", "SHA512"};
        // The generated document does not say which hash HKDF uses. The script therefore has to
        // take the one the engine is configured for, or both sides would derive different
        // key-encryption keys.
        const int hash = engine->cfgManager.getHashAlgo(false, true, false);
        EXPECT_TRUE(hash >= 1 && hash <= 5);
        // The eight values after the script stand in the order in which it unpacks sys.argv[1:9].
        // A keyBits of 0 means the size of the content cipher: bits 192 gives a content key of 24
        // octets.
        return runChecked({"/usr/bin/python3", script.string(), pair.cert.certPem.string(), plain.string(),
                           std::to_string(bits), pointForm, curveForm, kdfUri, hashes[hash],
                           std::to_string(keyBits ? keyBits : bits)});
    }

    bool decryptedInPlace() {
        // All three conditions are needed: the secret is back byte for byte, no encrypted element
        // is left beside it, and the plain sibling is still there.
        const std::string now = text();
        return now.find(kSecret) != std::string::npos && now.find("EncryptedData") == std::string::npos &&
               now.find("<jawne>widoczne</jawne>") != std::string::npos;
    }
};

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

TEST_F(XmlDecryptTest, XmlsecRsaTransportWithEachContentCipher) {
    struct Row {
        const char *sessionKey;
        const char *uri;
    };
    // The session key name and the algorithm URI must agree in each row, as the first makes the
    // key and the second picks the cipher. Triple DES takes three keys of 64 bits, hence des-192.
    const Row rows[] = {{"aes-128", xuri::Aes128Cbc},
                        {"aes-192", xuri::Aes192Cbc},
                        {"aes-256", xuri::Aes256Cbc},
                        {"des-192", xuri::TripleDesCbc}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.sessionKey);
        // The report is read at the end of the row, so it must not hold entries of the previous
        // cipher.
        engine = std::make_unique<ORVctx>();
        useIdentity(keys.rsa, false);
        // Triple DES pads with random octets too: several runs cover them.
        for (int run = 0; run < 4; ++run) {
            // Encrypted anew in each run, with a fresh session key, IV and padding.
            load(xmlsecEncrypt(row.sessionKey, row.uri, {{"", &keys.rsa}}));
            ASSERT_EQ(decrypt(), 0) << report();
            EXPECT_TRUE(decryptedInPlace()) << text();
            // A decrypted element leaves the list, so a later call would not meet a node that is
            // no longer in the tree.
            EXPECT_TRUE(xml.ctx->m_encryptedDataNodes.empty());
        }
        // The last node put is the decrypted element.
        EXPECT_TRUE(isElement(xml.ctx->m_rootNode, "a", nullptr));
        const std::string r = report();
        // The report names the place of the encrypted element, the second child of doc after
        // jawne. The path may be written by position or by name.
        EXPECT_TRUE(contains(r, "/doc/*[2]") || contains(r, "/doc/*[name()")) << r;
        EXPECT_TRUE(contains(r, "Certyfikat adresata odpowiada aktualnemu certyfikatowi użytkownika"));
        EXPECT_TRUE(contains(r, "Klucz sesyjny został poprawnie odszyfrowany"));
    }
}

TEST_F(XmlDecryptTest, RecipientsOfOthersAreSkippedOrRefused) {
    useIdentity(keys.rsa, false);
    // A stranger first, then the user: the second entry decrypts.
    load(xmlsecEncrypt("aes-256", xuri::Aes256Cbc, {{"obcy", &keys.other}, {"adresat", &keys.rsa}}));
    ASSERT_EQ(decrypt(), 0) << report();
    EXPECT_TRUE(decryptedInPlace());
    std::string r = report();
    // The report numbers its recipients; a second entry shows that the stranger's was listed as
    // well and not silently dropped.
    EXPECT_TRUE(contains(r, "<DaneOAdresacie2>")) << r;
    EXPECT_TRUE(contains(r, "obcy")) << r;
    // A stranger's entry that is passed over does not count as a failure to decrypt the session
    // key.
    EXPECT_FALSE(contains(r, "Odszyfrowanie klucza sesyjnego nie powiodło się"));

    // Only strangers: 20, the document unchanged.
    engine = std::make_unique<ORVctx>();
    useIdentity(keys.rsa, false);
    // Two entries under different key names, both for the same stranger's certificate: the names
    // have no bearing on the match with the user.
    load(xmlsecEncrypt("aes-128", xuri::Aes128Cbc, {{"obcy", &keys.other}, {"ec", &keys.other}}));
    EXPECT_EQ(decrypt(), EORV_API_INV_PAR);
    r = report();
    EXPECT_TRUE(contains(r, "Odszyfrowanie klucza sesyjnego nie powiodło się")) << r;
    EXPECT_FALSE(contains(r, "Certyfikat adresata odpowiada"));
    EXPECT_TRUE(contains(text(), "EncryptedData"));
}

TEST_F(XmlDecryptTest, DocumentElementIsReplaced) {
    useIdentity(keys.rsa, false);
    const std::string encrypted = xmlsecEncrypt("aes-128", xuri::Aes128Cbc, {{"", &keys.rsa}});
    // Cuts the element out of doc, from its start tag to the end of its end tag, so that it
    // becomes the root of the loaded document.
    const auto start = encrypted.find("<EncryptedData");
    const auto end = encrypted.find("</EncryptedData>") + std::string("</EncryptedData>").size();
    load(encrypted.substr(start, end - start));
    ASSERT_EQ(decrypt(), 0) << report();
    // Read again from the document: the former root was the EncryptedData that has just been
    // replaced.
    xmlNodePtr root = xmlDocGetRootElement(doc->parsed.doc);
    EXPECT_TRUE(isElement(root, "a", nullptr));
    EXPECT_EQ(xml.ctx->m_rootNode, root);
    EXPECT_EQ(attributeText(root, "Id"), "tajne");
}

TEST_F(XmlDecryptTest, EncryptedDataInsideAnotherGoesWithIt) {
    useIdentity(keys.rsa, false);
    std::string encrypted = xmlsecEncrypt("aes-128", xuri::Aes128Cbc, {{"", &keys.rsa}});
    // A second element inside the first one's KeyInfo is only markup of it.
    const auto keyInfo = encrypted.find("<KeyInfo");
    // Inserted right after the KeyInfo start tag, ahead of the EncryptedKey, so the search for the
    // key has to pass over it.
    encrypted.insert(encrypted.find('>', keyInfo) + 1,
                     "<EncryptedData xmlns=\"http://www.w3.org/2001/04/xmlenc#\"/>");
    load(encrypted);
    // collect finds both, the outer one first.
    ASSERT_EQ(xml.ctx->m_encryptedDataNodes.size(), 2u);
    // The inner element is empty, and on its own it would be refused for its missing
    // EncryptionMethod. Success therefore means that it was dropped along with the outer one.
    ASSERT_EQ(decrypt(), 0) << report();
    EXPECT_TRUE(decryptedInPlace());
}

TEST_F(XmlDecryptTest, EcdhEsWithHkdfAndKeyWrap) {
    struct Row {
        const OpensslKeyPair *pair;
        int bits;
        const char *curveForm;
    };
    // The rows cover the three sizes of AES key wrap and both curves. One row writes the curve as
    // a bare OID, without the prefix urn:oid:, which must be accepted too.
    const Row rows[] = {{&keys.ec256, 128, "urn"}, {&keys.ec256, 192, "bare"}, {&keys.ec384, 256, "urn"}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.bits);
        engine = std::make_unique<ORVctx>();
        useIdentity(*row.pair, true);
        load(ecdhDocument(*row.pair, row.bits, "uncompressed", row.curveForm));
        ASSERT_EQ(decrypt(), 0) << report();
        EXPECT_TRUE(decryptedInPlace()) << text();
        // The originator's key belongs to one message; left in place it could be taken for the key
        // of the next.
        EXPECT_EQ(engine->keyManager.peerEcPublicKey, nullptr);
    }
}

TEST_F(XmlDecryptTest, OriginatorKeysThatAreRefused) {
    struct Row {
        const char *pointForm;
        int result;
        const char *text;
    };
    // The off-curve point has the lowest bit of its last octet flipped, so y no longer fits x. The
    // point at infinity is the single octet 0. Both are well-formed enough to be read, and must
    // still be refused before any agreement.
    const Row rows[] = {
        // Not stored: the key manager has no originator key.
        {"compressed", EORV_KEY_NOT_FOUND, " Klucz powinien być w formacie nieskompresowanym"},
        {"offcurve", EORV_INV_ORV_MSG, " Klucz publiczny ECDSA zapisany w nieprawidłowym formacie"},
        {"infinity", EORV_INV_ORV_MSG, " Klucz publiczny ECDSA zapisany w nieprawidłowym formacie"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.pointForm);
        engine = std::make_unique<ORVctx>();
        useIdentity(keys.ec256, true);
        // An originator key of an earlier message must not stand in.
        engine->keyManager.peerEcPublicKey = std::make_shared<ECPublicKey>();
        load(ecdhDocument(keys.ec256, 128, row.pointForm));
        EXPECT_EQ(decrypt(), row.result) << report();
        // The reason must follow the general message directly, which is why the texts of the rows
        // begin with a space.
        EXPECT_TRUE(contains(report(), std::string("Odszyfrowanie klucza sesyjnego nie powiodło się") + row.text))
            << report();
        EXPECT_TRUE(contains(text(), "EncryptedData"));
    }
}

TEST_F(XmlDecryptTest, AgreementThatDoesNotFitTheUsersKey) {
    struct Row {
        const char *name;
        const OpensslKeyPair *user;
        bool ec;
        const OpensslKeyPair *made;
        int bits;
    };
    // In each row the key pair that made the agreement differs from the user's, so the recipient
    // matches by name while the keys cannot work together.
    const Row rows[] = {
        // A P-384 agreement that names the user's P-256 certificate.
        {"CN=ec256", &keys.ec256, true, &keys.ec384, 256},
        // An agreement that names the user's RSA certificate.
        {"CN=adresat", &keys.rsa, false, &keys.ec256, 128},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        engine = std::make_unique<ORVctx>();
        useIdentity(*row.user, row.ec);
        std::string document = ecdhDocument(*row.made, row.bits);
        const auto name = document.find("CN=ec");
        ASSERT_NE(name, std::string::npos);
        // Both CN=ec384 and CN=ec256 have 8 characters, and the replacement may be longer. The
        // serial numbers are alike, so the changed name is enough to make the entry point to the
        // user's certificate.
        document.replace(name, 8, row.name);
        load(document);
        EXPECT_EQ(decrypt(), EORV_INV_ORV_MSG) << report();
        // The entry shows that the refusal comes after the recipient was matched, and so from the
        // key and not from the name.
        EXPECT_TRUE(contains(report(), "Certyfikat adresata odpowiada aktualnemu certyfikatowi użytkownika"));
        EXPECT_TRUE(contains(report(), " Klucz publiczny ECDSA zapisany w nieprawidłowym formacie"));
        EXPECT_TRUE(contains(text(), "EncryptedData"));
    }
}

TEST_F(XmlDecryptTest, SessionKeyOfAnotherLengthThanTheCipher) {
    useIdentity(keys.ec256, true);
    // An AES-128 key unwrapped for AES-256 content.
    load(ecdhDocument(keys.ec256, 256, "uncompressed", "urn", kHkdfUri, 128));
    EXPECT_EQ(decrypt(), EORV_DEKKEY) << report();
    EXPECT_TRUE(contains(report(), "Odszyfrowanie klucza sesyjnego nie powiodło się"));
    EXPECT_TRUE(contains(text(), "EncryptedData"));
}

TEST_F(XmlDecryptTest, OtherKeyDerivationIsRefused) {
    useIdentity(keys.ec256, true);
    // Only the URI in the document changes; the script still derives with HKDF. The refusal must
    // therefore come from the declared algorithm.
    load(ecdhDocument(keys.ec256, 128, "uncompressed", "urn", "http://www.w3.org/2009/xmlenc11#ConcatKDF"));
    EXPECT_EQ(decrypt(), EORV_API_INV_PAR);
    // The caller learns of this refusal by the result code, as the report gets no entry about the
    // derivation.
    EXPECT_FALSE(contains(report(), "Nieobsługiwany algorytm KDF"));
    EXPECT_TRUE(contains(text(), "EncryptedData"));
}

TEST_F(XmlDecryptTest, MalformedElements) {
    // The sound parts from which the rows are put together; a row leaves out or spoils one of
    // them, so that its message can be traced to that part.
    const std::string method = "<EncryptionMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#aes128-cbc\"/>";
    const std::string key = "<EncryptedKey><EncryptionMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#rsa-1_5\"/>"
                            "<CipherData><CipherValue>AAAA</CipherValue></CipherData></EncryptedKey>";
    const std::string keyInfo = "<ds:KeyInfo>" + key + "</ds:KeyInfo>";
    // AAAA decodes to three octets, far too few for real cipher data. The rows never get to use
    // it, since their structure is refused first.
    const std::string cipher = "<CipherData><CipherValue>AAAA</CipherValue></CipherData>";
    struct Row {
        std::string body;
        std::string text;
        int result;
    };
    // The rows also fix the order of the checks. An empty body lacks everything, yet the message
    // names EncryptionMethod; without KeyInfo the intact CipherData does not matter.
    const Row rows[] = {
        {"", "(brak elementu xenc:EncryptionMethod)", EORV_INV_ORV_MSG},
        {"<EncryptionMethod/>" + keyInfo + cipher, "(element xenc:EncryptionMethod brak atrybutu Algorithm)",
         EORV_INV_ORV_MSG},
        {"<EncryptionMethod Algorithm=\"http://www.w3.org/2009/xmlenc11#aes128-gcm\"/>" + keyInfo + cipher,
         "(element xenc:EncryptionMethod atrybut Algorithm: nieznany algorytm szyfrowania symetrycznego)",
         EORV_INV_ORV_MSG},
        {method + cipher, "(brak elementu ds:KeyInfo)", EORV_INV_ORV_MSG},
        {method + "<ds:KeyInfo><ds:KeyName>k</ds:KeyName></ds:KeyInfo>" + cipher,
         "(brak elementu xenc:EncryptedKey)", EORV_INV_ORV_MSG},
        {method + keyInfo, "(brak elementu xenc:CipherData)", EORV_INV_ORV_MSG},
        {method + keyInfo + "<CipherData/>", "(brak elementu xenc:CipherValue)", EORV_INV_ORV_MSG},
        {method + keyInfo + "<CipherData><CipherValue></CipherValue></CipherData>", "(element xenc:CipherData)",
         EORV_INV_ORV_MSG},
        {method + "<ds:KeyInfo><EncryptedKey><EncryptionMethod "
                  "Algorithm=\"http://www.w3.org/2001/04/xmlenc#rsa-oaep-mgf1p\"/>" +
             cipher + "</EncryptedKey></ds:KeyInfo>" + cipher,
         "(element xenc:EncryptionMethod atrybut Algorithm: nieznany algorytm szyfrowania asymetrycznego): "
         "http://www.w3.org/2001/04/xmlenc#rsa-oaep-mgf1p",
         EORV_INV_ORV_MSG},
        {method + "<ds:KeyInfo><EncryptedKey><EncryptionMethod "
                  "Algorithm=\"http://www.w3.org/2001/04/xmlenc#rsa-1_5\"/></EncryptedKey></ds:KeyInfo>" +
             cipher,
         "(błędna składnia elementu xenc:EncryptedKey)", EORV_INV_ORV_MSG},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        engine = std::make_unique<ORVctx>();
        useIdentity(keys.rsa, false);
        // The prefix ds is declared on doc for the use of the row bodies, while their elements
        // without a prefix fall into the encryption namespace through the default declaration.
        load("<doc xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"><EncryptedData "
             "xmlns=\"http://www.w3.org/2001/04/xmlenc#\">" +
             row.body + "</EncryptedData></doc>");
        EXPECT_EQ(decrypt(), row.result);
        const std::string r = report();
        // The result code is the same in each row, so the text in brackets is what tells one check
        // from another.
        EXPECT_TRUE(contains(r, "Błąd podczas odbezpieczania wiadomości: błędny format XML " + row.text)) << r;
        EXPECT_TRUE(contains(text(), "EncryptedData"));
    }
}

TEST_F(XmlDecryptTest, ShortCipherValueAndPlaintextThatIsNoXml) {
    useIdentity(keys.rsa, false);
    std::string encrypted = xmlsecEncrypt("aes-128", xuri::Aes128Cbc, {{"", &keys.rsa}});
    // The content's cipher value is the last one: cut it below one block.
    const auto last = encrypted.rfind("<CipherValue>") + std::string("<CipherValue>").size();
    std::string shortened = encrypted;
    // Three octets remain, less than the 16 of the IV that starts AES-CBC content. The session key
    // is left intact.
    shortened.replace(last, shortened.find("</CipherValue>", last) - last, "AAAA");
    load(shortened);
    EXPECT_EQ(decrypt(), EORV_INV_ORV_MSG);
    EXPECT_TRUE(contains(report(), "Błąd podczas odbezpieczania wiadomości: błędny format XML (element "
                                   "xenc:CipherValue)"));

    // Plaintext that does not parse: 89 without an entry of its own.
    engine = std::make_unique<ORVctx>();
    useIdentity(keys.rsa, false);
    const auto templ = keys.dir.file("template.xml"), data = keys.dir.file("data.bin");
    // The list holds one empty name, which gives one EncryptedKey without KeyName; an empty list
    // would give none.
    std::ofstream(templ) << xmlsecTemplate(xuri::Aes128Cbc, {""});
    // With --binary-data xmlsec1 encrypts the octets as they are and does not parse them, so an
    // unclosed tag gets through.
    std::ofstream(data) << "<niedomkniety";
    // The XML declaration of the output is cut off, 22 characters with its line end, because it
    // may stand only at the very start of a document and not inside doc.
    load("<doc>" +
         runChecked({"xmlsec1", "--encrypt", "--session-key", "aes-128", "--pubkey-cert-pem",
                     keys.rsa.cert.certPem.string(), "--binary-data", data.string(), templ.string()})
             .substr(std::string("<?xml version=\"1.0\"?>\n").size()) +
         "</doc>");
    EXPECT_EQ(decrypt(), EORV_INV_ORV_MSG);
    // The key and the content were decrypted, so the failure lies in parsing the plaintext.
    EXPECT_TRUE(contains(report(), "Klucz sesyjny został poprawnie odszyfrowany")) << report();
    EXPECT_FALSE(contains(report(), "Błąd podczas odbezpieczania wiadomości"));
    EXPECT_TRUE(contains(text(), "EncryptedData"));
}

TEST_F(XmlDecryptTest, DecryptionKeysMustBeAuthenticated) {
    useIdentity(keys.rsa, false);
    // Clears this one bit. The certificate, the private key and the flags of the key manager stay
    // as useIdentity set them, so the missing bit alone explains the refusal.
    engine->keyUsage &= ~static_cast<std::uint32_t>(MSG_DECRYPT);
    load(xmlsecEncrypt("aes-128", xuri::Aes128Cbc, {{"", &keys.rsa}}));
    EXPECT_EQ(decrypt(), EORV_KEYS_NOT_PRES);
    EXPECT_TRUE(contains(text(), "EncryptedData"));
}

TEST(XmlDecryptPublicKey, Base64OfTheUncompressedPoint) {
    TempDir dir;
    const OpensslKeyPair pair = opensslKeyPair(dir.path(), "ec", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"}, "ec");
    const std::shared_ptr<SignedCertificate> certificate = engineCertificate(pair.cert.der);
    ECPublicKey key;
    key.copyFrom(certificate->tbsCertificate.subjectPublicKeyInfo.subjectPublicKey);
    // The DER form of a public key ends with its point. For P-256 that is 65 octets: the mark 04
    // and two coordinates of 32. The option -w0 keeps base64 from breaking the line or ending it,
    // so the strings can be compared directly.
    const std::string point = runChecked(
        {"sh", "-c", "openssl x509 -in " + pair.cert.certPem.string() +
                         " -pubkey -noout | openssl ec -pubin -outform DER 2>/dev/null | tail -c 65 | base64 -w0"});
    EXPECT_EQ(encodeEcPublicKeyBase64(key), point);

    // The first octet 02 marks a compressed point, which is enough to be refused; the rest need
    // not be a real coordinate.
    const std::uint8_t compressed[] = {0x02, 1, 2, 3};
    ECPublicKey other;
    other.setBits(compressed, sizeof compressed, 0);
    // Written out instead of EXPECT_THROW because the message is compared too; ADD_FAILURE catches
    // the case in which nothing is thrown.
    try {
        encodeEcPublicKeyBase64(other);
        ADD_FAILURE() << "compressed point exported";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "Postać nieskompresowana klucza nie jest obsługiwana");
    }
    // A key without any bits must be refused as well, before its first octet is looked at.
    ECPublicKey empty;
    EXPECT_THROW(encodeEcPublicKeyBase64(empty), std::runtime_error);
}

}  // namespace
