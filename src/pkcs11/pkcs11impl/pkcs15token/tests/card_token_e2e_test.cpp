// The module over card models through pcscd and vpcd, driven by independent
// clients: opensc's pkcs11-tool, gnutls' p11tool and OpenSSL with the
// libp11 engine; signatures and encryptions checked by openssl, what the
// module wrote read back from the card by the independent PKCS#15 reader.
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "card_models.h"
#include "cipher_text_checks.h"
#include "testsupport/rsa_oracle.h"
#include "token_clients.h"

namespace {

using orvalis::test::CommandResult;
using orvalis::test::runCommand;
using tokenclients::sha256;
using tokenclients::TokenClients;

// The EMSA-PSS encoding of a SHA-256 hash for a modulus of `emLength` bytes,
// a 32-byte salt and MGF1 with SHA-256.
std::string pssBlock(const std::string &hash, std::size_t emLength)
{
    constexpr std::size_t hLength = 32, saltLength = 32;
    std::string salt(saltLength, '\0');
    // A fixed salt pattern, 5A 5B 58 and so on, makes the block the same in every run for a given
    // hash.
    for (std::size_t i = 0; i < saltLength; ++i) salt[i] = static_cast<char>(0x5A ^ i);
    // The hash covers eight zero bytes, the message hash and the salt; a verifier rebuilds the
    // same input after recovering the salt from the block.
    const std::string h = sha256(std::string(8, '\0') + hash + salt);
    // For a 128-byte modulus this gives 62 zero bytes, and with the 01 separator and the salt db
    // is 95 bytes long. The hash and the trailer byte bring the block to 128. emLength must be at
    // least 66, or the unsigned subtraction wraps.
    std::string db(emLength - saltLength - hLength - 2, '\0');
    db += '\x01';
    db += salt;
    std::string mask;
    // MGF1 hashes h with a four-byte big-endian counter until the mask covers db. For 95 bytes
    // that takes three rounds, and the last of the 96 mask bytes stays unused.
    for (std::uint32_t counter = 0; mask.size() < db.size(); ++counter) {
        const char c[4] = {static_cast<char>(counter >> 24), static_cast<char>(counter >> 16),
                           static_cast<char>(counter >> 8), static_cast<char>(counter)};
        mask += sha256(h + std::string(c, 4));
    }
    for (std::size_t i = 0; i < db.size(); ++i) db[i] = static_cast<char>(db[i] ^ mask[i]);
    // The top bit is cleared because the encoding is one bit shorter than a modulus that fills
    // emLength bytes. This keeps the block, read as a number, below the modulus, as raw RSA needs.
    db[0] = static_cast<char>(db[0] & 0x7F);
    return db + h + '\xbc';
}

// The ClassIC model with its PKCS#15 application, named by EF(DIR) with the
// card line's ClassIC profile.
class ClassicTokenClients : public TokenClients {
protected:
    void SetUp() override
    {
        TokenClients::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be checked here before the card is used.
        if (IsSkipped() || HasFatalFailure()) return;
        auto c = connectCard(installed.model);
        ASSERT_EQ(c.status, SC_OK);
        // A card key 06 of the main application, listed in the application's PrKDF.
        const pkcs15test::Bytes prkdf = pkcs15test::pyEncode(
            "PrivateKeyType",
            {{"privateRSAKey",
              {{"commonObjectAttributes", {{"label", "Podpis"}, {"authId", "01"}, {"flags", {"private"}}}},
               {"classAttributes", {{"iD", "01"}, {"usage", {"sign", "decrypt"}}, {"keyReference", 6}}},
               {"typeAttributes", {{"value", {{"indirect", {{"path", "3f005015"}}}}}, {"modulusLength", 1024}}}}}});
        // The ODF entry points to 4402, which the next statement writes. The wrapper is needed
        // because a fatal assertion inside a helper ends only the helper, not this SetUp.
        ASSERT_NO_FATAL_FAILURE(
            tokentest::writeClassicApplication(*c.card, {}, pkcs15test::odfRecord("privateKeys", "3f0050154402")));
        ASSERT_NO_FATAL_FAILURE(tokentest::writeCardFile(*c.card, {0x3F00, 0x5015}, 0x4402, prkdf));
        const SCCardProfile profile = classictest::personalisationProfile();
        // The writes above worked below 5015, so the main file is selected again before the key is
        // imported. Reference 06 must equal the keyReference in the PrKDF record, or the token
        // would list a key it cannot use.
        ASSERT_EQ(c.card->SelectFileById(0x3F00, nullptr), SC_OK);
        ASSERT_EQ(c.card->ImportPrivateKey(classictest::crtComponents(key.parts()), 0, 0x06, 0, &profile, -1, -1),
                  SC_OK);
        const pkcs15test::Bytes dirRecord = pkcs15test::pyEncode(
            "DIRRecord", {{"aid", "a000000063504b43532d3135"},
                          {"label", "Karta"},
                          {"path", "3f005015"},
                          {"ddo", {{"oid", "1.3.6.1.4.1.32473.2.7.3.1"}}}});
        ASSERT_NO_FATAL_FAILURE(tokentest::writeCardFile(*c.card, {0x3F00}, 0x2F00, dirRecord));
        // The clients run as separate processes, so this process gives up its reader before they
        // start.
        c.reader.reset();
        unsigned char *der = nullptr;
        // With a null pointer passed in, libcrypto allocates the buffer, which is why it is freed
        // with OPENSSL_free. The file gets the name pub.der, the same one the IAS tests read after
        // generating a key.
        const int length = i2d_PUBKEY(static_cast<EVP_PKEY *>(key.pkey()), &der);
        ASSERT_GT(length, 0);
        writeFile(dir.file("pub.der"), std::string(reinterpret_cast<char *>(der), static_cast<std::size_t>(length)));
        OPENSSL_free(der);
    }
    // Each test gets a new key pair. Its 1024 bits must agree with the modulusLength in the PrKDF
    // record and with the 128-byte blocks used in the tests.
    orvalis::test::RsaPeer key = orvalis::test::RsaPeer::generate(1024);
    classictest::InstalledCard installed;
};

// The IAS-ECC model with its application (user PIN 01 "1234", PUK 02).
class IasTokenClients : public TokenClients {
protected:
    void SetUp() override
    {
        TokenClients::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Must equal the label the card model is built with by default; the key URIs below spell
        // it as token=Karta%20IAS.
        label = "Karta IAS";
        ASSERT_NE(insertCard(card.model), nullptr);
        // Waiting for the card through a reader of this process makes sure pcscd has seen it
        // before the first client starts. The reader is released when SetUp returns.
        std::unique_ptr<SCReader> reader = openReader(0);
        ASSERT_NE(reader, nullptr);
        ASSERT_EQ(reader->WaitForCardPresent(cardtest::kPcscdWaitMs), SC_OK);
    }
    // The application is already in the model when SetUp inserts the card, since members are built
    // before SetUp runs.
    cardmodels::IasWithApplication card;
};

TEST_F(ClassicTokenClients, LoginWithTheCardPinOnly)
{
    const CommandResult ok = logged({"-O"});
    EXPECT_TRUE(ok.ok()) << ok.out << ok.err;
    const CommandResult wrong = tool({"-l", "-p", "9999", "-O"});
    EXPECT_FALSE(wrong.ok());
    // The return code is checked by name too, so that a client failing for some other reason does
    // not pass for a refused PIN.
    EXPECT_NE(wrong.err.find("CKR_PIN_INCORRECT"), std::string::npos) << wrong.out << wrong.err;
}

// Signing, raw RSA over a PSS block padded here, and decryption of what
// openssl encrypted, with the card key of a ClassIC card.
TEST_F(ClassicTokenClients, RsaPkcsAndPssOverRawRsaSignaturesAndDecryption)
{
    digestOf("Zażółć gęślą jaźń");
    // RSA-PKCS adds padding but neither hashes nor names the digest, so the card is given the
    // finished DigestInfo while the check below starts from the bare hash.
    const CommandResult sign =
        logged({"--sign", "-m", "RSA-PKCS", "--id", "01", "-i", file("digestinfo"), "-o", file("sig")});
    ASSERT_TRUE(sign.ok()) << sign.out << sign.err;
    const CommandResult checked = verify(file("hash"), file("sig"));
    EXPECT_TRUE(checked.ok()) << checked.out << checked.err;
    refusesOverlongPkcs1Input(128);

    // Raw RSA takes a block as long as the modulus, so all PSS work is done here and the card only
    // applies the private key.
    writeFile(dir.file("block"), pssBlock(readFile(dir.file("hash")), 128));
    const CommandResult raw =
        logged({"--sign", "-m", "RSA-X-509", "--id", "01", "-i", file("block"), "-o", file("pss")});
    ASSERT_TRUE(raw.ok()) << raw.out << raw.err;
    // The salt length has to be the 32 bytes that pssBlock uses.
    const CommandResult pss = verify(file("hash"), file("pss"),
                                     {"-pkeyopt", "digest:sha256", "-pkeyopt", "rsa_padding_mode:pss", "-pkeyopt",
                                      "rsa_pss_saltlen:32"});
    EXPECT_TRUE(pss.ok()) << pss.out << pss.err;
    ASSERT_NO_FATAL_FAILURE(decryptsWhatOpensslEncrypts());
    // The card holds the key alone: the token knows its length, not its modulus.
    refusesCipherTextsNotBelowTheModulus([this] { return ciphertexttest::decipherCommands(installed.model); },
                                         Modulus::LengthOnly);
}

// A 2048-bit pair generated on an IAS-ECC card signs and decrypts; the card
// offers no raw RSA.
TEST_F(IasTokenClients, RsaKeyPairSignsAndDecrypts)
{
    // Leaves a key labelled Podpis with id 01 on the card and its public key in pub.der; the
    // checks below depend on both.
    ASSERT_NO_FATAL_FAILURE(generateRsa());
    // The records the generation wrote, read from the model's files by the independent reader.
    const auto body = [this](const std::vector<std::uint16_t> &path) {
        const auto *f = card.model.file(path);
        // A file that does not exist reads as empty, so the failure shows up in the record checks
        // instead of as a null access.
        return f ? f->body : pkcs15test::Bytes{};
    };
    // Follows the ODF to the directory file of the given kind, because the module decides where
    // that file lies. The model starts with no key entries in its ODF, so finding one shows that
    // the generation added it.
    const auto listed = [&](const std::string &choice) {
        for (const nlohmann::json &record : tokentest::decodeRecords(body({0x3F00, 0xADF1, 0x5031}), "ODFRecord")) {
            if (!record.contains(choice)) continue;
            const std::string hex = record[choice]["path"];
            std::vector<std::uint16_t> path;
            // Every four hex digits make one file identifier: 3f00adf14401 becomes 3F00, ADF1,
            // 4401.
            for (std::size_t i = 0; i + 4 <= hex.size(); i += 4)
                path.push_back(static_cast<std::uint16_t>(std::stoul(hex.substr(i, 4), nullptr, 16)));
            return path;
        }
        return std::vector<std::uint16_t>{};
    };
    const auto keys = tokentest::decodeRecords(body(listed("privateKeys")), "PrivateKeyType");
    // This has to be fatal, because keys[0] is read next.
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0]["privateRSAKey"]["commonObjectAttributes"]["label"], "Podpis");
    EXPECT_EQ(keys[0]["privateRSAKey"]["classAttributes"]["iD"], "01");
    EXPECT_EQ(keys[0]["privateRSAKey"]["typeAttributes"]["modulusLength"], 2048);
    const auto publics = tokentest::decodeRecords(body(listed("publicKeys")), "PublicKeyType");
    ASSERT_EQ(publics.size(), 1u);
    // The id is searched for in the dumped record, so the check does not depend on where the
    // public key record nests it.
    EXPECT_NE(publics[0].dump().find("\"01\""), std::string::npos) << publics[0].dump();
    digestOf("Zażółć gęślą jaźń");
    const CommandResult sign =
        logged({"--sign", "-m", "RSA-PKCS", "--id", "01", "-i", file("digestinfo"), "-o", file("sig")});
    ASSERT_TRUE(sign.ok()) << sign.out << sign.err;
    const CommandResult checked = verify(file("hash"), file("sig"));
    EXPECT_TRUE(checked.ok()) << checked.out << checked.err;
    refusesOverlongPkcs1Input(256);
    // The input is a normal DigestInfo, so the refusal concerns the mechanism and not the data.
    const CommandResult raw = logged({"--sign", "-m", "RSA-X-509", "--id", "01", "-i", file("digestinfo")});
    EXPECT_NE(raw.err.find("CKR_MECHANISM_INVALID"), std::string::npos) << raw.out << raw.err;
    ASSERT_NO_FATAL_FAILURE(decryptsWhatOpensslEncrypts());
    refusesCipherTextsNotBelowTheModulus([this] { return ciphertexttest::decipherCommands(card.model); });
}

TEST_F(IasTokenClients, CertificateWrittenForTheNewKeyAndObjectsDeleted)
{
    ASSERT_NO_FATAL_FAILURE(generateRsa());
    // A certificate for the card key, issued by a key of libcrypto.
    const std::string spki = readFile(dir.file("pub.der"));
    // d2i_PUBKEY moves the pointer it is given past the bytes it has read, so it gets a separate
    // one.
    const unsigned char *at = reinterpret_cast<const unsigned char *>(spki.data());
    EVP_PKEY *subject = d2i_PUBKEY(nullptr, &at, static_cast<long>(spki.size()));
    ASSERT_NE(subject, nullptr);
    // The subject holds just the public half, as the private key stays on the card, so a temporary
    // P-256 key signs the certificate.
    EVP_PKEY *issuer = EVP_EC_gen("P-256");
    X509 *x509 = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(x509), 11);
    // The validity runs from now for 86400 seconds, one day.
    X509_gmtime_adj(X509_getm_notBefore(x509), 0);
    X509_gmtime_adj(X509_getm_notAfter(x509), 86400);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(x509), "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char *>("Karta testowa"), -1, -1, 0);
    // The issuer name repeats the subject although another key signs. That is enough here, because
    // the test compares the certificate's bytes and does not verify its chain.
    X509_set_issuer_name(x509, X509_get_subject_name(x509));
    X509_set_pubkey(x509, subject);
    // Signing comes after all fields are set, since the signature covers them. X509_sign returns
    // the signature length, or 0 on failure.
    ASSERT_GT(X509_sign(x509, issuer, EVP_sha256()), 0);
    unsigned char *der = nullptr;
    const int length = i2d_X509(x509, &der);
    ASSERT_GT(length, 0);
    writeFile(dir.file("cert.der"), std::string(reinterpret_cast<char *>(der), static_cast<std::size_t>(length)));
    OPENSSL_free(der);
    // The certificate keeps its own reference to the public key, so the subject key is freed
    // separately.
    X509_free(x509);
    EVP_PKEY_free(issuer);
    EVP_PKEY_free(subject);
    // The id 01 is the key's own, which is how PKCS#11 clients pair a certificate with its private
    // key.
    const CommandResult write =
        logged({"--write-object", file("cert.der"), "--type", "cert", "--id", "01", "--label", "Podpis"});
    ASSERT_TRUE(write.ok()) << write.out << write.err;
    // Read without a login, which shows that the certificate is stored as a public object.
    const CommandResult read = tool({"--read-object", "--type", "cert", "--id", "01", "-o", file("back.der")});
    ASSERT_TRUE(read.ok()) << read.out << read.err;
    EXPECT_EQ(readFile(dir.file("back.der")), readFile(dir.file("cert.der")));

    const CommandResult removed = logged({"--delete-object", "--type", "cert", "--id", "01"});
    EXPECT_TRUE(removed.ok()) << removed.out << removed.err;
    // The listing is made with a login because private objects are hidden without one. The private
    // key has to survive the deletion of the certificate that shares its id.
    const CommandResult listed = logged({"-O"});
    ASSERT_TRUE(listed.ok()) << listed.err;
    EXPECT_EQ(listed.out.find("Certificate Object"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("Private Key Object"), std::string::npos) << listed.out;
}

// C_SetPIN through python3-pykcs11 (a client that finalises the module) and
// pkcs11-tool, logins with the old and the new PIN, and the PIN locked after
// wrong ones.
TEST_F(ClassicTokenClients, PinChangedAndLocked)
{
    // The arguments are the module, the old PIN and the new PIN. Token labels are padded with
    // blanks, hence the strip before comparing. PyKCS11 raises an exception when a call fails, so
    // a zero exit status means that every step worked.
    const std::string script =
        "import sys, PyKCS11\n"
        "lib = PyKCS11.PyKCS11Lib()\n"
        "lib.load(sys.argv[1])\n"
        "slot = [s for s in lib.getSlotList(tokenPresent=True) if lib.getTokenInfo(s).label.strip() == 'Karta'][0]\n"
        "session = lib.openSession(slot, PyKCS11.CKF_SERIAL_SESSION | PyKCS11.CKF_RW_SESSION)\n"
        "session.login(sys.argv[2])\n"
        "session.setPin(sys.argv[2], sys.argv[3])\n"
        "session.logout()\n"
        "session.closeSession()\n"
        "lib.lib.C_Finalize()\n"
        "print('changed')\n";
    writeFile(dir.file("change.py"), script);
    const CommandResult changed =
        run({"/usr/bin/python3", file("change.py"), CARD_MODULE, tokentest::kUserPin, "5678"});
    ASSERT_TRUE(changed.ok()) << changed.out << changed.err;
    // The logged helper still sends the original PIN, which must now be refused.
    const CommandResult old = logged({"-O"});
    EXPECT_NE(old.err.find("CKR_PIN_INCORRECT"), std::string::npos) << old.out << old.err;
    EXPECT_TRUE(tool({"-l", "-p", "5678", "-O"}).ok());
    // pkcs11-tool ends without C_Finalize after its change.
    const CommandResult back = tool({"--change-pin", "--pin", "5678", "--new-pin", "2468"});
    EXPECT_TRUE(back.ok()) << back.out << back.err;
    EXPECT_TRUE(tool({"-l", "-p", "2468", "-O"}).ok());
    // Three wrong logins straight after a right one use up the tries, and from then on even the
    // right PIN is answered with the locked code.
    for (int i = 0; i < 3; ++i) tool({"-l", "-p", "0000", "-O"});
    const CommandResult locked = tool({"-l", "-p", "2468", "-O"});
    EXPECT_NE(locked.err.find("CKR_PIN_LOCKED"), std::string::npos) << locked.out << locked.err;
}

// OpenSSL ends without the engine finalising the module: the module's
// unloading at exit releases the readers.
TEST_F(IasTokenClients, OpensslEngineSignsDecryptsAndRefusesPss)
{
    ASSERT_NO_FATAL_FAILURE(generateRsa());
    // The id is percent-encoded, so %01 is the single byte that pkcs11-tool takes as --id 01. The
    // PIN travels in the URI, so nothing has to be typed.
    const std::string uri = "pkcs11:token=Karta%20IAS;id=%01;type=private;pin-value=1234";
    digestOf("podpis przez silnik");
    // The digest option tells pkeyutl that the input is already a SHA-256 hash, so the bare hash
    // goes in and not the DigestInfo file used with pkcs11-tool.
    const CommandResult sign = openssl({"pkeyutl", "-engine", "pkcs11", "-keyform", "engine", "-sign", "-inkey", uri,
                                        "-in", file("hash"), "-out", file("sig"), "-pkeyopt", "digest:sha256"});
    ASSERT_TRUE(sign.ok()) << sign.out << sign.err;
    const CommandResult checked = verify(file("hash"), file("sig"));
    EXPECT_TRUE(checked.ok()) << checked.out << checked.err;

    writeFile(dir.file("secret"), "dla silnika");
    // Encryption needs only the public key and runs in plain openssl without the engine; the card
    // takes part in the decryption alone.
    ASSERT_TRUE(runCommand({"openssl", "pkeyutl", "-encrypt", "-pubin", "-keyform", "DER", "-inkey", file("pub.der"),
                            "-in", file("secret"), "-out", file("cipher")})
                    .ok());
    const CommandResult plain = openssl({"pkeyutl", "-engine", "pkcs11", "-keyform", "engine", "-decrypt", "-inkey",
                                         uri, "-in", file("cipher"), "-out", file("plain")});
    ASSERT_TRUE(plain.ok()) << plain.out << plain.err;
    EXPECT_EQ(readFile(dir.file("plain")), "dla silnika");

    // No CKM_RSA_PKCS_PSS on the card: the engine's PSS signature is refused.
    const CommandResult pss =
        openssl({"pkeyutl", "-engine", "pkcs11", "-keyform", "engine", "-sign", "-inkey", uri, "-in", file("hash"),
                 "-out", file("pss"), "-pkeyopt", "digest:sha256", "-pkeyopt", "rsa_padding_mode:pss"});
    // What counts is that no signature comes out, so a zero exit status is accepted as long as the
    // output file is empty.
    EXPECT_FALSE(pss.ok() && !readFile(dir.file("pss")).empty()) << pss.out << pss.err;
    EXPECT_NE((pss.out + pss.err).find("Mechanism invalid"), std::string::npos) << pss.out << pss.err;
    // The module's own log shows that the refusal came from the module and not from openssl or the
    // engine.
    EXPECT_NE(readFile(run.home.path() / "module.log").find("<CKR_MECHANISM_INVALID>"), std::string::npos);
}

// A wrong PIN in the key's URI: the engine's exit handler closes the sessions
// after the module has done its own exit work; openssl fails the signature
// and ends by itself, without a sanitizer report.
TEST_F(IasTokenClients, OpensslEngineEndsCleanlyAfterAWrongPin)
{
    ASSERT_NO_FATAL_FAILURE(generateRsa());
    digestOf("podpis z błędnym PIN-em");
    const CommandResult sign =
        openssl({"pkeyutl", "-engine", "pkcs11", "-keyform", "engine", "-sign", "-inkey",
                 "pkcs11:token=Karta%20IAS;id=%01;type=private;pin-value=9999", "-in", file("hash"), "-out",
                 file("sig"), "-pkeyopt", "digest:sha256"});
    EXPECT_FALSE(sign.ok());
    // A crash while the process exits would end it by a signal, which a plain failure check could
    // not tell from a refused signature.
    EXPECT_EQ(sign.termSignal, 0) << sign.err;
    // Sanitizer reports go to the error output. With a module built without sanitizers this loop
    // has nothing to find.
    for (const char *report : {"runtime error", "AddressSanitizer", "LeakSanitizer"})
        EXPECT_EQ(sign.err.find(report), std::string::npos) << report << "\n" << sign.err;
    // Confirms that the signature failed because of the PIN and not, for example, because the key
    // was not found.
    EXPECT_NE(readFile(run.home.path() / "module.log").find("<CKR_PIN_INCORRECT>"), std::string::npos);
}

// p11tool signs with the RSA and the P-256 key generated on the card and
// checks both signatures against the token's public keys.
TEST_F(IasTokenClients, P11toolTestSignWithGeneratedRsaAndEcKeys)
{
    // The tool is optional on a test machine, so its absence skips the test before any key is
    // generated.
    if (!onPath("p11tool")) GTEST_SKIP() << "p11tool is not installed";
    ASSERT_NO_FATAL_FAILURE(generateRsa());
    // The id and label differ from those of the RSA key, as the URIs below pick each key by its
    // label.
    const CommandResult ec =
        logged({"--keypairgen", "--key-type", "EC:prime256v1", "--id", "02", "--label", "Pieczec"});
    ASSERT_TRUE(ec.ok()) << ec.out << ec.err;
    // p11tool takes the PIN from this variable instead of asking for it at a terminal.
    run.environment.push_back("GNUTLS_PIN=1234");
    const struct {
        const char *object, *algorithm;
    } cases[] = {{"Podpis", "Signing using RSA-SHA256... ok"}, {"Pieczec", "Signing using ECDSA-SHA256... ok"}};
    for (const auto &c : cases) {
        const CommandResult r = run.p11tool(CARD_MODULE, {"--login", "--test-sign",
                                                          std::string("pkcs11:token=Karta%20IAS;object=") + c.object +
                                                              ";type=private"});
        EXPECT_TRUE(r.ok()) << c.object << "\n" << r.out << r.err;
        // Both messages are required, so a run that signs with another algorithm or leaves out the
        // verification does not pass. They are searched in both output streams together.
        for (const char *text : {c.algorithm, "Verifying against public key in the token... ok"})
            EXPECT_NE((r.out + r.err).find(text), std::string::npos) << text << "\n" << r.out << r.err;
    }
}

// A self-signed certificate of the card key made by openssl req through the
// engine: its signature verifies with the card's public key.
TEST_F(IasTokenClients, OpensslReqSignsACertificateWithTheCardKey)
{
    ASSERT_NO_FATAL_FAILURE(generateRsa());
    const CommandResult req = openssl({"req", "-x509", "-new", "-engine", "pkcs11", "-keyform", "engine", "-key",
                                       "pkcs11:token=Karta%20IAS;id=%01;type=private;pin-value=1234", "-subj",
                                       "/CN=Karta testowa", "-days", "30", "-sha256", "-out", file("cert.pem")});
    ASSERT_TRUE(req.ok()) << req.out << req.err;
    // By default openssl does not check the signature of a self-signed certificate it trusts, so
    // -check_ss_sig is what makes this command test the card's signature.
    const CommandResult checked =
        runCommand({"openssl", "verify", "-CAfile", file("cert.pem"), "-check_ss_sig", file("cert.pem")});
    EXPECT_TRUE(checked.ok()) << checked.out << checked.err;
    // Both commands print the public key as PEM, so equal text means that the certificate carries
    // the card's key.
    const CommandResult key = runCommand({"openssl", "x509", "-in", file("cert.pem"), "-noout", "-pubkey"});
    const CommandResult card = runCommand({"openssl", "pkey", "-pubin", "-inform", "DER", "-in", file("pub.der")});
    ASSERT_TRUE(key.ok() && card.ok());
    EXPECT_EQ(key.out, card.out);
}

// ECDSA with the P-256 key generated on the card, verified by openssl.
TEST_F(IasTokenClients, EcKeyPairSignsEcdsa)
{
    const CommandResult ec =
        logged({"--keypairgen", "--key-type", "EC:prime256v1", "--id", "02", "--label", "Pieczec"});
    ASSERT_TRUE(ec.ok()) << ec.out << ec.err;
    // The point from the listing (pkcs11-tool's own reading of EC public keys is not used).
    const CommandResult listed = tool({"--list-objects", "--type", "pubkey", "--id", "02"});
    ASSERT_TRUE(listed.ok()) << listed.out << listed.err;
    const std::size_t at = listed.out.find("EC_POINT:");
    ASSERT_NE(at, std::string::npos) << listed.out;
    // Skips the nine characters of EC_POINT:, then the blanks, and ends the value at the next
    // blank or line end.
    std::string hex = listed.out.substr(at + 9);
    hex = hex.substr(hex.find_first_not_of(' '));
    hex = hex.substr(0, hex.find_first_of(" \n"));
    ASSERT_EQ(hex.size(), 134u) << hex;  // OCTET STRING of the uncompressed point
    // The 134 digits are 67 bytes: a two-byte OCTET STRING header, 04 41, and the 65-byte point.
    // Dropping four digits leaves the point alone.
    const orvalis::test::Bytes point = orvalis::test::fromHex(hex.substr(4));
    orvalis::test::Bytes spki = orvalis::test::fromHex("3059301306072a8648ce3d020106082a8648ce3d030107034200");
    // The fixed header with the point after it forms the DER public key that the openssl check
    // reads from pub.der.
    spki.insert(spki.end(), point.begin(), point.end());
    writeFile(dir.file("pub.der"), std::string(spki.begin(), spki.end()));
    digestOf("pieczęć elektroniczna");
    // The openssl format wraps the two signature numbers in a DER sequence, which openssl expects;
    // PKCS#11 itself returns them as plain joined bytes.
    const CommandResult sign = logged({"--sign", "-m", "ECDSA", "--id", "02", "-i", file("hash"), "-o", file("sig"),
                                       "--signature-format", "openssl"});
    ASSERT_TRUE(sign.ok()) << sign.out << sign.err;
    const CommandResult checked = verify(file("hash"), file("sig"), {});
    EXPECT_TRUE(checked.ok()) << checked.out << checked.err;
}

}  // namespace

namespace {

// A locked PIN unblocked with the PUK through the vendor export (ctypes):
// pkcs11-tool's PUK login as the context-specific user has no place outside
// an operation of an always-authenticate key.
TEST_F(ClassicTokenClients, LockedPinUnblockedWithThePuk)
{
    for (int i = 0; i < 3; ++i) tool({"-l", "-p", "0000", "-O"});
    const CommandResult locked = logged({"-O"});
    // Fatal, because unblocking a PIN that is not locked would prove nothing.
    ASSERT_NE(locked.err.find("CKR_PIN_LOCKED"), std::string::npos) << locked.out << locked.err;
    const CommandResult pukLogin = tool({"--unlock-pin", "--login", "--login-type", "context-specific", "--puk",
                                         tokentest::kPuk, "--new-pin", "5678"});
    EXPECT_NE(pukLogin.err.find("CKR_OPERATION_NOT_INITIALIZED"), std::string::npos) << pukLogin.out << pukLogin.err;

    // The argument types are declared because ctypes would otherwise pass Python integers as C
    // int, while the module takes unsigned long. The count goes in as the capacity of the pins
    // array, 4. The wrong PUK is tried before the right one, and both results are printed, so the
    // test sees both codes from a single run.
    const std::string script =
        "import ctypes, sys\n"
        "U = ctypes.c_ulong\n"
        "lib = ctypes.CDLL(sys.argv[1])\n"
        "lib.KALVEX_PKCS11_GetPinList.argtypes = [U, ctypes.POINTER(U), ctypes.POINTER(U)]\n"
        "lib.KALVEX_PKCS11_UnblockPin.argtypes = [U, U, ctypes.c_char_p, U, ctypes.c_char_p, U]\n"
        "lib.KALVEX_PKCS11_UnblockPin.restype = lib.KALVEX_PKCS11_GetPinList.restype = U\n"
        "lib.C_OpenSession.argtypes = [U, U, ctypes.c_void_p, ctypes.c_void_p, ctypes.POINTER(U)]\n"
        "assert lib.C_Initialize(None) == 0\n"
        "session = U()\n"
        "assert lib.C_OpenSession(0, 6, None, None, ctypes.byref(session)) == 0\n"
        "pins, count = (U * 4)(), U(4)\n"
        "assert lib.KALVEX_PKCS11_GetPinList(session, pins, ctypes.byref(count)) == 0\n"
        "puk, new = sys.argv[2].encode(), sys.argv[3].encode()\n"
        "print('wrong 0x%x' % lib.KALVEX_PKCS11_UnblockPin(session, pins[0], b'00000000', 8, new, len(new)))\n"
        "print('right 0x%x' % lib.KALVEX_PKCS11_UnblockPin(session, pins[0], puk, len(puk), new, len(new)))\n"
        "lib.C_Finalize(None)\n";
    writeFile(dir.file("unblock.py"), script);
    const CommandResult unblocked =
        run({"/usr/bin/python3", file("unblock.py"), CARD_MODULE, tokentest::kPuk, "5678"});
    ASSERT_TRUE(unblocked.ok()) << unblocked.out << unblocked.err;
    EXPECT_NE(unblocked.out.find("wrong 0xa0\n"), std::string::npos) << unblocked.out;  // CKR_PIN_INCORRECT
    EXPECT_NE(unblocked.out.find("right 0x0\n"), std::string::npos) << unblocked.out;
    // The old PIN is now called incorrect and no longer locked, which shows that the lock is gone
    // and the value was replaced.
    EXPECT_NE(logged({"-O"}).err.find("CKR_PIN_INCORRECT"), std::string::npos);
    const CommandResult login = tool({"-l", "-p", "5678", "-O"});
    EXPECT_TRUE(login.ok()) << login.out << login.err;
}

// Three programs sign on one card at once, each logging in, signing and
// logging out in its own run, while a fourth lists the token: a card in use
// by another program is waited for, so every run sees the token and signs.
TEST_F(ClassicTokenClients, ThreeProgramsSignOnOneCard)
{
    // The input files are written once before any thread starts, and the programs only read them.
    digestOf("trzy programy, jedna karta");
    constexpr int kPrograms = 3, kRuns = 3;
    // Sized up front so that each thread writes its own elements without a lock: program 1, run 2
    // lands in element 1 * 3 + 2 = 5.
    std::vector<CommandResult> signed_(kPrograms * kRuns);
    std::vector<CommandResult> listings;
    std::mutex listingsLock;
    bool signing = true;
    std::vector<std::thread> programs;
    // The number p is captured by value, as the loop variable changes while the threads run. Each
    // program has its own signature file, which its later runs overwrite.
    for (int p = 0; p < kPrograms; ++p)
        programs.emplace_back([&, p] {
            for (int i = 0; i < kRuns; ++i)
                signed_[p * kRuns + i] = logged({"--sign", "-m", "RSA-PKCS", "--id", "01", "-i", file("digestinfo"),
                                                 "-o", file(("sig" + std::to_string(p)).c_str())});
        });
    std::thread lister([&] {
        for (;;) {
            {
                // The lock guards both the signing flag and the list. It is not held while
                // pkcs11-tool runs, so the main thread can clear the flag in the meantime.
                std::lock_guard<std::mutex> guard(listingsLock);
                if (!signing) return;
            }
            CommandResult listing = run({"pkcs11-tool", "--module", CARD_MODULE, "-L"});
            std::lock_guard<std::mutex> guard(listingsLock);
            listings.push_back(std::move(listing));
        }
    });
    // The signers are joined first, then the flag is cleared and the lister joined. Waiting for
    // the lister before clearing the flag would never end.
    for (std::thread &program : programs) program.join();
    {
        std::lock_guard<std::mutex> guard(listingsLock);
        signing = false;
    }
    lister.join();
    // All threads have ended by now, so the results are read without the lock.
    for (std::size_t i = 0; i < signed_.size(); ++i)
        EXPECT_TRUE(signed_[i].ok()) << "run " << i << "\n" << signed_[i].out << signed_[i].err;
    // Only the signature of each program's last run is left on disk to verify; the earlier runs
    // are judged by their exit status.
    for (int p = 0; p < kPrograms; ++p) {
        const CommandResult checked = verify(file("hash"), file(("sig" + std::to_string(p)).c_str()));
        EXPECT_TRUE(checked.ok()) << p << "\n" << checked.out << checked.err;
    }
    // An empty list would mean that no listing ran beside the signing, and the loop below would
    // pass without checking anything.
    ASSERT_FALSE(listings.empty());
    for (const CommandResult &listing : listings) {
        EXPECT_TRUE(listing.ok()) << listing.out << listing.err;
        // The label is matched with pkcs11-tool's own column spacing. A listing that ran without
        // an error but did not see the token fails here.
        EXPECT_NE(listing.out.find("token label        : Karta"), std::string::npos) << listing.out << listing.err;
        EXPECT_EQ(listing.out.find("token not recognized"), std::string::npos) << listing.out;
    }
}

}  // namespace
