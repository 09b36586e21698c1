// The test build of the module driven by independent PKCS#11 clients:
// opensc's pkcs11-tool and gnutls' p11tool, signatures checked by openssl.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "client_run.h"

using orvalis::test::CommandResult;
using orvalis::test::runCommand;
using orvalis::test::TempDir;

namespace {

// The length is passed explicitly because the bytes include a zero, at which the plain C-string
// constructor would stop. Followed by a 32-byte SHA-256 hash the prefix makes 19 + 32 = 51 bytes,
// the input that the RSA-PKCS cases sign.
const std::string kSha256Prefix("\x30\x31\x30\x0d\x06\x09\x60\x86\x48\x01\x65\x03\x04\x02\x01\x05\x00\x04\x20",
                                19);

// Fixture for the cases driven through pkcs11-tool. googletest builds a new object for each test,
// so an `environment` that one test sets in `run` does not reach the next. Nothing stays loaded
// between calls either: each tool() starts a new client process, which loads the module afresh.
class Pkcs11Tool : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip raised in SetUp also keeps the test body from running, so the bodies can call
        // tool() without asking again.
        if (!onPath("pkcs11-tool")) GTEST_SKIP() << "pkcs11-tool is not installed";
    }
    CommandResult tool(std::vector<std::string> args) const
    {
        // The program and module go in front of the caller's options, so a test passes just what
        // follows them. `args` is a copy and may be changed here.
        args.insert(args.begin(), {"pkcs11-tool", "--module", SOFT_MODULE});
        return run(args);
    }
    // Tests fill run.environment before their first tool() call; the entries then apply to each
    // later run of the same test.
    ClientRun run;
};

}  // namespace

TEST_F(Pkcs11Tool, ListingsShowSlotTokenMechanismsAndObjects)
{
    // Each row pairs the client's options with texts that have to appear somewhere in its standard
    // output; their order is not checked.
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> expected;
    } cases[] = {
        {{"-I"}, {"Cryptoki version 2.13", "Manufacturer     Quenzel Sp. z o.o."}},
        {{"-L"}, {"Slot 0 (0x0): Reader A", "token label        : Reader A #0", "token model        : soft",
                  "login required", "PIN initialized", "pin min/max        : 4/8"}},
        {{"-T"}, {"Slot 0 (0x0): Reader A", "token label        : Reader A #0", "token manufacturer : Orvalis test"}},
        {{"-M"}, {"RSA-PKCS, keySize={2048,2048}", "SHA256-RSA-PKCS", "ECDSA, keySize={256,256}",
                  "RSA-PKCS-KEY-PAIR-GEN"}},
        // Before login only the public key shows; after it the private key too.
        {{"-O"}, {"Public Key Object; RSA 2048 bits", "label:      sign", "ID:         3031"}},
        {{"-l", "-p", "1234", "-O"}, {"Private Key Object; RSA", "Usage:      decrypt, sign", "Public Key Object; RSA"}},
    };
    // ASSERT_TRUE leaves the whole test at the first client that fails, while a missing text is
    // only recorded and the remaining texts are still looked up.
    for (const auto &c : cases) {
        const CommandResult r = tool(c.args);
        ASSERT_TRUE(r.ok()) << c.args[0] << "\n" << r.out << r.err;
        for (const std::string &text : c.expected)
            EXPECT_NE(r.out.find(text), std::string::npos) << c.args.back() << ": " << text << "\n" << r.out;
        // "runtime error" is how the undefined-behaviour sanitizer words its reports. By default
        // it reports and carries on, so the exit code alone would not show one.
        EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
    }
    // The rows above only look for texts that must be present. This separate run without -l checks
    // the absence: no private key may be listed before login.
    EXPECT_EQ(tool({"-O"}).out.find("Private Key Object"), std::string::npos);
}

TEST_F(Pkcs11Tool, RsaPkcsSignatureOverDigestInfoVerifiesWithOpenssl)
{
    // The message is hashed outside the module, since the RSA-PKCS mechanism does not hash: it
    // pads and signs exactly the bytes it is given.
    TempDir dir;
    writeFile(dir.file("msg"), "a message to sign");
    ASSERT_TRUE(runCommand({"openssl", "dgst", "-sha256", "-binary", "-out", dir.file("hash").string(),
                            dir.file("msg").string()})
                    .ok());
    const std::string hash = readFile(dir.file("hash"));
    // A SHA-256 hash is 32 bytes; another size would make the DigestInfo below malformed and the
    // later failures hard to read.
    ASSERT_EQ(hash.size(), 32u);
    // RSA-PKCS expects the caller to supply the complete DigestInfo, hence the prefix in front of
    // the hash.
    writeFile(dir.file("digestinfo"), kSha256Prefix + hash);

    // The token's key is made per process: sign and read its public key in one
    // run (both go to stdout, the signature first).
    const CommandResult r = tool({"-l", "-p", "1234", "--sign", "-m", "RSA-PKCS", "--id", "3031", "-i",
                                  dir.file("digestinfo").string(), "--read-object", "--type", "pubkey"});
    ASSERT_TRUE(r.ok()) << r.err;
    // A 2048-bit RSA key gives a signature of 2048 / 8 = 256 bytes. Strictly more output is
    // required, because the public key has to follow it.
    ASSERT_GT(r.out.size(), 256u) << r.err;
    // The split is by position alone: bytes 0 to 255 are the signature and everything from 256 on
    // is the DER public key. Any other text on standard output would shift both.
    writeFile(dir.file("sig"), r.out.substr(0, 256));
    writeFile(dir.file("pub.der"), r.out.substr(256));

    // Takes the bare hash, not the DigestInfo: with digest:sha256 openssl puts the prefix in front
    // itself before comparing. Key and signature stay the same between calls, so only the hash
    // file decides the result.
    const auto verify = [&](const std::string &hashFile) {
        return runCommand({"openssl", "pkeyutl", "-verify", "-pubin", "-keyform", "DER", "-inkey",
                           dir.file("pub.der").string(), "-in", hashFile, "-sigfile", dir.file("sig").string(),
                           "-pkeyopt", "digest:sha256"});
    };
    const CommandResult ok = verify(dir.file("hash").string());
    EXPECT_TRUE(ok.ok()) << ok.out << ok.err;
    std::string other = hash;
    // Flipping the lowest bit of one byte leaves the hash at 32 bytes, so the refusal comes from
    // the content and not from the length. It also shows that the verification above is able to
    // fail.
    other[0] = static_cast<char>(other[0] ^ 1);
    writeFile(dir.file("other"), other);
    EXPECT_FALSE(verify(dir.file("other").string()).ok());
}

TEST_F(Pkcs11Tool, SignRefusedWithWrongPin)
{
    TempDir dir;
    // 51 bytes is the size of a SHA-256 DigestInfo (19 + 32), so the input length gives no reason
    // of its own for a refusal; the content does not matter, as the login is expected to fail
    // first.
    writeFile(dir.file("data"), std::string(51, '\x11'));
    const CommandResult r = tool({"-l", "-p", "9999", "--sign", "-m", "RSA-PKCS", "--id", "3031", "-i",
                                  dir.file("data").string()});
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.err.find("CKR_PIN_INCORRECT"), std::string::npos) << r.out << r.err;
}

// pkcs11-tool's self test: its failed C_SignUpdate ends the operation, so the
// signature, key and decryption rows that follow run.
TEST_F(Pkcs11Tool, SelfTestEndsWithoutErrors)
{
    const CommandResult r = tool({"-l", "-p", "1234", "--test"});
    EXPECT_TRUE(r.ok()) << r.out << r.err;
    for (const char *text : {"testing key 0 (sign)", "SHA256-RSA-PKCS: OK", "No errors"})
        EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out << r.err;
    // This error would appear if the failed update left its signing operation open, because the
    // next C_SignInit in the session would then be turned down.
    EXPECT_EQ(r.out.find("CKR_OPERATION_ACTIVE"), std::string::npos) << r.out;
}

TEST(P11Tool, ListAllShowsTheTokenObjects)
{
    // This test does not use the Pkcs11Tool fixture, so it checks for its own program and creates
    // its own ClientRun.
    if (!onPath("p11tool")) GTEST_SKIP() << "p11tool is not installed";
    ClientRun run;
    // In a PKCS#11 URI reserved characters are percent-encoded: %20 is a blank and %23 is '#', so
    // the token is "Reader A #0". The bytes 30 31 that pkcs11-tool shows as ID 3031 appear here as
    // id=%30%31 and as "ID: 30:31".
    const CommandResult r =
        run({"p11tool", "--provider", SOFT_MODULE, "--list-all", "pkcs11:token=Reader%20A%20%230"});
    ASSERT_TRUE(r.ok()) << r.out << r.err;
    for (const char *text : {"token=Reader%20A%20%230;id=%30%31;object=sign;type=public", "Type: Public key (RSA-2048)",
                             "Label: sign", "ID: 30:31"})
        EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;
    EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
}

namespace {

// A DER SubjectPublicKeyInfo of a P-256 point as pkcs11-tool lists it
// ("EC_POINT:" and the hexadecimal DER OCTET STRING).
std::string p256KeyFromListing(const std::string &listing)
{
    // The colon matters: the listing's heading also contains "EC_POINT 256 bits", which must not
    // match. The 9 added below is the length of "EC_POINT:", and reading with >> then skips blanks
    // and stops at the end of the hex word.
    const std::size_t at = listing.find("EC_POINT:");
    if (at == std::string::npos) return {};
    std::istringstream in(listing.substr(at + 9));
    std::string hex;
    in >> hex;
    // An uncompressed P-256 point is 65 bytes, and its OCTET STRING adds a tag and a length: 67
    // bytes, or 134 hex digits, starting with 04 41 (0x41 = 65). Anything else returns an empty
    // string, which the caller treats as a failure.
    if (hex.size() != 2 * 67 || hex.compare(0, 4, "0441") != 0) return {};
    // A fixed 26-byte header stands before the point. Its length is given because it contains a
    // zero byte.
    std::string spki("\x30\x59\x30\x13\x06\x07\x2a\x86\x48\xce\x3d\x02\x01\x06\x08\x2a\x86\x48\xce\x3d\x03\x01\x07"
                     "\x03\x42\x00",
                     26);
    // Starting at 4 skips the digits "0441". The other 130 digits give 65 bytes, so the result is
    // 26 + 65 = 91 bytes long.
    for (std::size_t i = 4; i < hex.size(); i += 2)
        spki += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return spki;
}

// Verifies `sig` over an already computed hash with a DER public key. The caller's result is
// openssl's exit status, so a missing or unreadable file counts as a failed verification too.
CommandResult opensslVerify(const std::filesystem::path &pub, const std::filesystem::path &hash,
                            const std::filesystem::path &sig, bool rsa)
{
    std::vector<std::string> args{"openssl", "pkeyutl", "-verify",      "-pubin",  "-keyform",
                                  "DER",     "-inkey",  pub.string(),   "-in",     hash.string(),
                                  "-sigfile", sig.string()};
    // Only RSA needs the digest named, since openssl has to rebuild the DigestInfo that was
    // signed. An ECDSA signature is made over the hash itself.
    if (rsa) args.insert(args.end(), {"-pkeyopt", "digest:sha256"});
    return runCommand(args);
}

}  // namespace

// Key pairs generated through the client sign in a later run (the test token
// keeps them in a state folder); openssl verifies with the public key the
// client reads back.
TEST_F(Pkcs11Tool, GeneratedKeyPairsSignInALaterRunAndVerifyWithOpenssl)
{
    // Two folders are kept apart: `state` belongs to the test token and outlives each client
    // process, while `dir` holds the files exchanged with openssl.
    TempDir state, dir;
    // Without the shared state folder a key generated in one run would be gone when the next run
    // tries to sign with it.
    run.environment = {"ORVALIS_SOFT_STATE=" + state.path().string()};
    writeFile(dir.file("msg"), "generated and signed");
    ASSERT_TRUE(runCommand({"openssl", "dgst", "-sha256", "-binary", "-out", dir.file("hash").string(),
                            dir.file("msg").string()})
                    .ok());
    const std::string hash = readFile(dir.file("hash"));
    writeFile(dir.file("digestinfo"), kSha256Prefix + hash);

    // The IDs differ so that each row picks its own key by --id, and both differ from 3031, the ID
    // of the token's own signing key.
    const struct {
        const char *keyType, *id, *mechanism, *listed;
        bool rsa;
    } cases[] = {
        {"rsa:2048", "4141", "RSA-PKCS", "Public Key Object; RSA 2048 bits", true},
        {"EC:prime256v1", "4242", "ECDSA", "Public Key Object; EC  EC_POINT 256 bits", false},
    };
    for (const auto &c : cases) {
        // Adds the key type to each failure message inside the loop body, as both rows run the
        // same checks.
        SCOPED_TRACE(c.keyType);
        const CommandResult gen =
            tool({"-l", "-p", "1234", "--keypairgen", "--key-type", c.keyType, "--id", c.id, "--label", "gen"});
        ASSERT_TRUE(gen.ok()) << gen.out << gen.err;
        EXPECT_NE(gen.out.find(c.listed), std::string::npos) << gen.out;

        const std::filesystem::path pub = dir.file(std::string(c.id) + ".der");
        if (c.rsa) {
            // Read without -l: a public key is visible before login.
            ASSERT_TRUE(tool({"--read-object", "--type", "pubkey", "--id", c.id, "-o", pub.string()}).ok());
        } else {
            // pkcs11-tool's own EC public-key export is not usable under the
            // sanitizers; its listing carries the point.
            const CommandResult listing = tool({"-O", "--type", "pubkey", "--id", c.id});
            const std::string spki = p256KeyFromListing(listing.out);
            ASSERT_FALSE(spki.empty()) << listing.out;
            writeFile(pub, spki);
        }

        const std::filesystem::path sig = dir.file(std::string(c.id) + ".sig");
        // The RSA row signs the 51-byte DigestInfo and the EC row the 32-byte hash. Both are later
        // verified against the same hash file.
        std::vector<std::string> sign{"-l", "-p", "1234", "--sign", "-m", c.mechanism, "--id", c.id,
                                      "-i", (c.rsa ? dir.file("digestinfo") : dir.file("hash")).string(),
                                      "-o", sig.string()};
        // PKCS#11 returns an ECDSA signature as the bare r and s, 64 bytes for P-256. This option
        // has the client write it in the DER form that openssl reads.
        if (!c.rsa) sign.insert(sign.end(), {"-f", "openssl"});
        const CommandResult signed_ = tool(sign);
        ASSERT_TRUE(signed_.ok()) << signed_.err;
        const CommandResult verified = opensslVerify(pub, dir.file("hash"), sig, c.rsa);
        EXPECT_TRUE(verified.ok()) << verified.out << verified.err;
        // The signing key is the generated one, not the token's own key.
        EXPECT_FALSE(opensslVerify(pub, dir.file("hash"), dir.file("none"), c.rsa).ok());
    }
    // The same kind of request without -l must be refused by the module, with the error that names
    // the missing login.
    const CommandResult noLogin = tool({"--keypairgen", "--key-type", "rsa:2048", "--id", "4343"});
    EXPECT_FALSE(noLogin.ok());
    EXPECT_NE(noLogin.err.find("CKR_USER_NOT_LOGGED_IN"), std::string::npos) << noLogin.out << noLogin.err;
}

// An RSA key for the test module ("key.pem") and openssl's cryptogram of
// `plain` under it ("cipher") in the folder.
bool encryptForTokenKey(const TempDir &dir, const std::string &plain)
{
    // The three commands are chained with &&, and each needs the file written before it: the
    // private key, then its public half, then the cryptogram. The first failure stops the chain
    // and returns false.
    writeFile(dir.file("plain"), plain);
    return runCommand({"openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out",
                       dir.file("key.pem").string()})
               .ok() &&
           runCommand({"openssl", "pkey", "-in", dir.file("key.pem").string(), "-pubout", "-out",
                       dir.file("pub.pem").string()})
               .ok() &&
           runCommand({"openssl", "pkeyutl", "-encrypt", "-pubin", "-inkey", dir.file("pub.pem").string(), "-in",
                       dir.file("plain").string(), "-out", dir.file("cipher").string()})
               .ok();
}

// Two digits for each byte, the high half first: 0xAB becomes "ab", or "AB" with `upper`. An empty
// input gives an empty string.
std::string hexOf(const std::string &bytes, bool upper)
{
    static const char lower[] = "0123456789abcdef", capital[] = "0123456789ABCDEF";
    const char *digits = upper ? capital : lower;
    std::string out;
    // The loop variable has to be unsigned: with a signed char a byte such as 0xff would be
    // negative and c >> 4 would index before the table.
    for (unsigned char c : bytes) out += {digits[c >> 4], digits[c & 15]};
    return out;
}

TEST_F(Pkcs11Tool, DecryptsWhatOpensslEncryptedForTheTokenKey)
{
    TempDir dir;
    // 15 + 17 = 32 bytes. The explicit 15 keeps the zero byte and what follows it, so the
    // comparison below also covers data that is not text.
    const std::string plain = std::string("session key \x00\x01\xff", 15) + std::string(17, 'k');
    ASSERT_TRUE(encryptForTokenKey(dir, plain));
    std::string bad = readFile(dir.file("cipher"));
    ASSERT_EQ(bad.size(), 256u);
    // Changing one byte keeps the cryptogram at 256 bytes, the size of the key, so it is refused
    // for its content and not for its length.
    bad[0] = static_cast<char>(bad[0] ^ 0x55);
    writeFile(dir.file("bad"), bad);
    // Hands the module the private key that matches the cryptogram; a key made afresh in the
    // client's process could not decrypt it.
    run.environment = {"ORVALIS_SOFT_KEY=" + dir.file("key.pem").string()};

    // A damaged cryptogram gives nothing (pkcs11-tool then tries the
    // multi-part call, which the module does not offer).
    const struct {
        const char *input;
        bool ok;
    } cases[] = {{"cipher", true}, {"bad", false}};
    for (const auto &c : cases) {
        const CommandResult r =
            tool({"-l", "-p", "1234", "--decrypt", "-m", "RSA-PKCS", "--id", "3031", "-i", dir.file(c.input).string()});
        // On success standard output has to equal the plaintext byte for byte; on failure it has
        // to be empty, so that not even part of a decryption gets out.
        EXPECT_EQ(r.ok(), c.ok) << c.input << "\n" << r.err;
        EXPECT_EQ(r.out, c.ok ? plain : "") << c.input;
    }
}

// The module's trace of a client's session: calls are there, but no PIN (old
// or new), no decrypted byte and no random byte, as text or in hex.
TEST_F(Pkcs11Tool, TraceHoldsNoPinPlaintextOrRandomBytes)
{
    TempDir dir, state;
    const std::string plain = "PLAINTEXT-MARKER-0123456789";
    ASSERT_TRUE(encryptForTokenKey(dir, plain));
    const std::string pin = "9Q8W7E6R", newPin = "5T4R3E2W";
    // Puts the token's starting PIN into its state folder. Both PINs are distinctive strings of 8
    // characters, the longest the token takes, so finding one in the trace could hardly be chance.
    writeFile(state.file("pin"), pin);
    const std::filesystem::path trace = dir.file("trace.log");
    // The PINs reach pkcs11-tool through its environment: the trace starts
    // with the host program's command line.
    run.environment = {"ORVALIS_SOFT_KEY=" + dir.file("key.pem").string(), "ORVALIS_SOFT_STATE=" + state.path().string(),
                       "KALVEX_PKCS11_ENABLE_LOGGING=1", "KALVEX_PKCS11_LOG_FILE_NAME=" + trace.string(),
                       "TEST_PIN=" + pin, "TEST_NEW_PIN=" + newPin};
    // The order counts: the first run logs in with the old PIN, so the PIN change comes last. The
    // random bytes go to a file, which lets the test know what to search for.
    const std::vector<std::vector<std::string>> runs = {
        {"-l", "-p", "env:TEST_PIN", "--decrypt", "-m", "RSA-PKCS", "--id", "3031", "-i", dir.file("cipher").string()},
        {"--generate-random", "32", "-o", dir.file("random").string()},
        {"--change-pin", "--pin", "env:TEST_PIN", "--new-pin", "env:TEST_NEW_PIN"},
    };
    std::string decrypted;
    for (const auto &args : runs) {
        const CommandResult r = tool(args);
        ASSERT_TRUE(r.ok()) << args[0] << "\n" << r.err;
        // Keeps the first output that is not empty. The decryption runs first, so its plaintext
        // stays and what the later runs print is ignored.
        if (decrypted.empty()) decrypted = r.out;
    }
    ASSERT_EQ(decrypted, plain);
    const std::string random = readFile(dir.file("random"));
    ASSERT_EQ(random.size(), 32u);
    // Proves that the PIN really changed, so that the new PIN did pass through the traced call.
    EXPECT_EQ(readFile(state.file("pin")), newPin);

    const std::string text = readFile(trace);
    // These must be found first: the searches for absent secrets below would also succeed on an
    // empty trace.
    for (const char *call : {"C_Login", "C_Decrypt", "C_GenerateRandom", "C_SetPIN"})
        EXPECT_NE(text.find(call), std::string::npos) << call << "\n" << text;
    // Each secret is searched whole as text, then as every 8-byte window in both hex cases. An
    // 8-character PIN has one window, the 27-byte plaintext 27 - 8 + 1 = 20 and the 32 random
    // bytes 25. Writing the bound as at + 8 <= size() avoids an unsigned subtraction.
    for (const std::string &secret : {pin, newPin, plain, random}) {
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
        // Any 8 bytes of it in hex give it away.
        for (bool upper : {false, true})
            for (std::size_t at = 0; at + 8 <= secret.size(); ++at)
                EXPECT_EQ(text.find(hexOf(secret.substr(at, 8), upper)), std::string::npos) << secret << " at " << at;
    }
}

// A certificate and a data object written through the client read back the
// same in that run.
TEST_F(Pkcs11Tool, WrittenCertificateAndDataObjectReadBack)
{
    TempDir dir;
    // openssl makes a self-signed P-256 certificate, written as DER because the bytes read back
    // are compared with this file directly.
    ASSERT_TRUE(runCommand({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
                            "-nodes", "-keyout", dir.file("k.pem").string(), "-subj", "/O=Orvalis/CN=Zapis",
                            "-days", "1", "-outform", "DER", "-out", dir.file("cert.der").string()})
                    .ok());
    // The 17 counts the zero byte in the middle (5 + 3 + 9), so an object cut off at the first
    // zero would be noticed.
    writeFile(dir.file("data.bin"), std::string("dane \x00\x01\x02 zapisane", 17));
    // In `select` the first option and its value must identify the object, because they are used
    // again for reading. The pair after them only describes the object when it is written.
    const struct {
        const char *type, *file;
        std::vector<std::string> select;
        std::vector<std::string> listed;
    } cases[] = {
        {"cert", "cert.der", {"--id", "5151", "--label", "zapis"},
         {"Certificate Object; type = X.509 cert", "label:      zapis", "subject:    DN: O=Orvalis, CN=Zapis"}},
        {"data", "data.bin", {"--label", "note", "--application-label", "orvalis"},
         {"label:          'note'", "application:    'orvalis'"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        const std::filesystem::path back = dir.file(std::string(c.file) + ".back");
        // Writing and reading share one command line, and so one client process: no state folder
        // is set here to carry the object to another.
        std::vector<std::string> args{"-l", "-p", "1234", "--write-object", dir.file(c.file).string(), "--type", c.type};
        args.insert(args.end(), c.select.begin(), c.select.end());
        args.insert(args.end(), {"--read-object", "--type", c.type});
        // Takes just the first option and its value, for example "--id 5151" without the label.
        args.insert(args.end(), c.select.begin(), c.select.begin() + 2);
        args.insert(args.end(), {"-o", back.string()});
        const CommandResult r = tool(args);
        ASSERT_TRUE(r.ok()) << r.out << r.err;
        for (const std::string &text : c.listed) EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;
        EXPECT_EQ(readFile(back), readFile(dir.file(c.file)));
    }
}

TEST_F(Pkcs11Tool, ChangedPinTakesEffectInTheNextRun)
{
    TempDir state;
    // The PIN is kept in the state folder, which is how a change made by one client process can be
    // seen by the next.
    run.environment = {"ORVALIS_SOFT_STATE=" + state.path().string()};
    // The successful change has to stay last, as the rows before it rely on 1234 still being the
    // PIN. With 4 to 8 characters allowed, "123456789" (9) is too long and "567" (3) too short. A
    // null error marks the row that must succeed.
    const struct {
        const char *oldPin, *newPin, *error;
    } changes[] = {
        {"9999", "5678", "CKR_PIN_INCORRECT"},
        {"1234", "123456789", "CKR_PIN_LEN_RANGE"},
        {"1234", "567", "CKR_PIN_LEN_RANGE"},
        {"1234", "5678", nullptr},
    };
    for (const auto &c : changes) {
        const CommandResult r = tool({"--change-pin", "--pin", c.oldPin, "--new-pin", c.newPin});
        EXPECT_EQ(r.ok(), c.error == nullptr) << c.oldPin << " -> " << c.newPin << "\n" << r.out << r.err;
        if (c.error) {
            EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        }
    }
    // Both directions are checked: the old PIN no longer logs in and the new one does. The private
    // key in the second listing shows that the login took effect.
    const CommandResult oldPin = tool({"-l", "-p", "1234", "-O"});
    EXPECT_FALSE(oldPin.ok());
    EXPECT_NE(oldPin.err.find("CKR_PIN_INCORRECT"), std::string::npos) << oldPin.err;
    const CommandResult newPin = tool({"-l", "-p", "5678", "-O"});
    ASSERT_TRUE(newPin.ok()) << newPin.err;
    EXPECT_NE(newPin.out.find("Private Key Object; RSA"), std::string::npos) << newPin.out;
}

// p11tool signs with each key and checks the signature against the token's
// public key: the token's RSA keys (one needs its PIN before each use) and a
// P-256 key generated through pkcs11-tool.
TEST(P11Tool, TestSignWithRsaAndGeneratedEcKeys)
{
    // Both programs are needed, since pkcs11-tool makes the EC key that p11tool then uses.
    if (!onPath("p11tool") || !onPath("pkcs11-tool")) GTEST_SKIP() << "p11tool or pkcs11-tool is not installed";
    TempDir state;
    ClientRun run;
    // p11tool takes the PIN from GNUTLS_PIN, so no prompt waits for input. The state folder lets
    // it find the key that another process generated.
    run.environment = {"ORVALIS_SOFT_STATE=" + state.path().string(), "GNUTLS_PIN=1234"};
    const CommandResult gen = run({"pkcs11-tool", "--module", SOFT_MODULE, "-l", "-p", "1234", "--keypairgen",
                                   "--key-type", "EC:prime256v1", "--id", "4242", "--label", "ec"});
    ASSERT_TRUE(gen.ok()) << gen.err;
    // `object` is the label that selects the key in the URI; "ec" is the one generated just above.
    const struct {
        const char *object, *algorithm;
    } cases[] = {{"sign", "Signing using RSA-SHA256... ok"},
                 {"always", "Signing using RSA-SHA256... ok"},  // gnutls logs in for the key
                 {"ec", "Signing using ECDSA-SHA256... ok"}};
    for (const auto &c : cases) {
        const CommandResult r = run({"p11tool", "--provider", SOFT_MODULE, "--login", "--test-sign",
                                     std::string("pkcs11:token=Reader%20A%20%230;object=") + c.object + ";type=private"});
        EXPECT_TRUE(r.ok()) << c.object << "\n" << r.out << r.err;
        // The texts are looked up in both output streams joined together, so it does not matter on
        // which one the client prints them.
        for (const char *text : {c.algorithm, "Verifying against private key parameters... ok",
                                 "Verifying against public key in the token... ok"})
            EXPECT_NE((r.out + r.err).find(text), std::string::npos) << text << "\n" << r.out << r.err;
        EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
    }
}
