#pragma once

// The module's token of a card model in vpcd's first reader, driven by
// pkcs11-tool, openssl and OpenSSL's libp11 engine; what a row checks is
// verified by openssl with the card's public key.

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "libsmartcard/tests/pcscd_fixture.h"
#include "client_run.h"
#include "token_card.h"

namespace tokenclients {

using orvalis::test::CommandResult;
using orvalis::test::runCommand;
using orvalis::test::TempDir;

inline const std::string kSha256Prefix("\x30\x31\x30\x0d\x06\x09\x60\x86\x48\x01\x65\x03\x04\x02\x01\x05\x00\x04\x20",
                                19);
inline constexpr const char *kEngine = "/usr/lib/x86_64-linux-gnu/engines-3/pkcs11.so";

inline std::string sha256(const std::string &data)
{
    unsigned char out[32];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), out, &length, EVP_sha256(), nullptr);
    return std::string(reinterpret_cast<char *>(out), 32);
}

// The module's token of a card model in vpcd's first reader, driven by the
// clients; the module's log is shown when a test fails.
class TokenClients : public cardtest::PcscdTest {
protected:
    void SetUp() override
    {
        cardtest::PcscdTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!onPath("pkcs11-tool")) GTEST_SKIP() << "pkcs11-tool is not installed";
        run.environment = {"KALVEX_PKCS11_ENABLE_LOGGING=1", "KALVEX_PKCS11_PKCS15_FLAGS=0x1600",
                           "KALVEX_PKCS11_LOG_FILE_NAME=" + (run.home.path() / "module.log").string()};
    }
    void TearDown() override
    {
        if (HasFailure()) std::cerr << "module log:\n" << readFile(run.home.path() / "module.log") << "\n";
        cardtest::PcscdTest::TearDown();
    }
    CommandResult tool(std::vector<std::string> args) const
    {
        args.insert(args.begin(), {"pkcs11-tool", "--module", CARD_MODULE, "--token-label", label});
        return run(args);
    }
    CommandResult logged(std::vector<std::string> args) const
    {
        args.insert(args.begin(), {"-l", "-p", tokentest::kUserPin});
        return tool(args);
    }
    CommandResult openssl(std::vector<std::string> args) const
    {
        std::vector<std::string> argv{"env", "OPENSSL_CONF=" + engineConfig().string(), "PKCS11_MODULE_PATH=" CARD_MODULE,
                                      "openssl"};
        argv.insert(argv.end(), args.begin(), args.end());
        return run(argv);
    }
    // An OpenSSL configuration that loads the engine over the module.
    std::filesystem::path engineConfig() const
    {
        const std::filesystem::path file = dir.file("openssl.cnf");
        if (!std::filesystem::exists(file))
            writeFile(file, std::string("openssl_conf = conf\n[conf]\nengines = engines\n[engines]\n"
                                        "pkcs11 = pkcs11\n[pkcs11]\nengine_id = pkcs11\ndynamic_path = ") +
                                kEngine + "\nMODULE_PATH = " CARD_MODULE "\ninit = 0\n");
        return file;
    }
    std::string file(const char *name) const { return dir.file(name).string(); }

    // An RSA key pair of `bits` made on the card under ID 01, its public key
    // written as pub.der.
    void generateRsa(const char *bits = "rsa:2048")
    {
        const CommandResult gen = logged({"--keypairgen", "--key-type", bits, "--id", "01", "--label", "Podpis"});
        ASSERT_TRUE(gen.ok()) << gen.out << gen.err;
        const CommandResult pub = tool({"--read-object", "--type", "pubkey", "--id", "01", "-o", file("pub.der")});
        ASSERT_TRUE(pub.ok()) << pub.out << pub.err;
    }
    CommandResult verify(const std::string &input, const std::string &signature,
                         std::vector<std::string> options = {"-pkeyopt", "digest:sha256"}) const
    {
        std::vector<std::string> args{"openssl", "pkeyutl", "-verify", "-pubin", "-keyform", "DER", "-inkey",
                                      file("pub.der"), "-in", input, "-sigfile", signature};
        args.insert(args.end(), options.begin(), options.end());
        return runCommand(args);
    }
    void decryptsWhatOpensslEncrypts()
    {
        writeFile(dir.file("secret"), "klucz sesji 0123456789");
        ASSERT_TRUE(runCommand({"openssl", "pkeyutl", "-encrypt", "-pubin", "-keyform", "DER", "-inkey",
                                file("pub.der"), "-in", file("secret"), "-out", file("cipher")})
                        .ok());
        const CommandResult plain =
            logged({"--decrypt", "-m", "RSA-PKCS", "--id", "01", "-i", file("cipher"), "-o", file("plain")});
        ASSERT_TRUE(plain.ok()) << plain.out << plain.err;
        EXPECT_EQ(readFile(dir.file("plain")), "klucz sesji 0123456789");
    }
    // RSA-PKCS over k - 10 octets, one more than a PKCS#1 v1.5 block of the
    // key ID 01 holds: the module's C_Sign answers CKR_DATA_LEN_RANGE on every
    // card (pkcs11-tool then tries C_SignUpdate, which the module refuses).
    void refusesOverlongPkcs1Input(std::size_t modulusBytes)
    {
        writeFile(dir.file("overlong"), std::string(modulusBytes - 10, '\x5A'));
        const std::filesystem::path log = run.home.path() / "module.log";
        std::filesystem::remove(log);
        const CommandResult r =
            logged({"--sign", "-m", "RSA-PKCS", "--id", "01", "-i", file("overlong"), "-o", file("overlong.sig")});
        EXPECT_FALSE(r.ok());
        EXPECT_NE(readFile(log).find("C_Sign() [error]    <CKR_DATA_LEN_RANGE>"), std::string::npos)
            << r.out << r.err;
    }
    // C_Decrypt of cipher texts that no encryption under the key ID 01
    // gives (c = n, c = n + 1, c = 2^8k - 1), and of k - 1 octets: refused
    // with CKR_ENCRYPTED_DATA_INVALID and CKR_ENCRYPTED_DATA_LEN_RANGE. When
    // the token knows the modulus the card is never asked, which `deciphers`
    // (the decipher commands the card received) shows; a key the card holds
    // alone has only its length on the token, and the card's own refusal of
    // the cipher text is the answer.
    enum class Modulus { Known, LengthOnly };
    void refusesCipherTextsNotBelowTheModulus(const std::function<std::size_t()> &deciphers,
                                              Modulus modulus = Modulus::Known)
    {
        const CommandResult read = runCommand(
            {"openssl", "rsa", "-pubin", "-inform", "DER", "-in", file("pub.der"), "-modulus", "-noout"});
        ASSERT_TRUE(read.ok()) << read.out << read.err;
        std::string hex = read.out.substr(read.out.find('=') + 1);  // "Modulus=<hex>\n"
        while (!hex.empty() && (hex.back() == '\n' || hex.back() == '\r')) hex.pop_back();
        std::string n;
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            n += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        ASSERT_EQ(static_cast<unsigned char>(n.back()) & 1, 1) << hex;
        std::string nPlusOne = n;
        for (std::size_t i = nPlusOne.size(); i-- > 0;)
            if (++nPlusOne[i] != 0) break;
        const bool known = modulus == Modulus::Known;
        const struct {
            const char *name;
            std::string input;
            const char *answer;
            bool cardAsked;
        } cases[] = {
            {"c = n", n, "CKR_ENCRYPTED_DATA_INVALID", !known},
            {"c = n + 1", nPlusOne, "CKR_ENCRYPTED_DATA_INVALID", !known},
            {"c = 2^8k - 1", std::string(n.size(), '\xFF'), "CKR_ENCRYPTED_DATA_INVALID", !known},
            {"k - 1 octets", std::string(n.size() - 1, '\x01'), "CKR_ENCRYPTED_DATA_LEN_RANGE", false},
        };
        const std::filesystem::path log = run.home.path() / "module.log";
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name);
            writeFile(dir.file("refused"), c.input);
            std::filesystem::remove(log);
            const std::size_t before = deciphers();
            const CommandResult r =
                logged({"--decrypt", "-m", "RSA-PKCS", "--id", "01", "-i", file("refused"), "-o", file("refused.out")});
            EXPECT_FALSE(r.ok());
            EXPECT_NE(readFile(log).find(std::string("C_Decrypt() [error]    <") + c.answer + ">"), std::string::npos)
                << r.out << r.err;
            EXPECT_EQ(deciphers(), before + (c.cardAsked ? 1 : 0));
        }
    }
    std::string digestOf(const std::string &text)
    {
        writeFile(dir.file("msg"), text);
        EXPECT_TRUE(runCommand({"openssl", "dgst", "-sha256", "-binary", "-out", file("hash"), file("msg")}).ok());
        const std::string hash = readFile(dir.file("hash"));
        writeFile(dir.file("digestinfo"), kSha256Prefix + hash);
        return hash;
    }

    std::string label = "Karta";
    ClientRun run;
    TempDir dir;
};

}  // namespace tokenclients
