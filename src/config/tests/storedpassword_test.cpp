/*
 * Checks the format of stored passwords against OpenSSL as an independent party: Base64 text, cut
 * into lines, of a 16-byte IV followed by AES-128-CBC blocks. OpenSSL reads what
 * encryptStoredPassword writes, and decryptStoredPassword reads what OpenSSL writes. Both
 * functions depend on storedPasswordKey, which takes the key from a machine-wide registry value
 * and falls back to a default when there is none. The fixture redirects the registry to a
 * temporary root, so a test works with the default key until it calls setKey.
 */
#include "src/config/storedpassword.h"

#include <openssl/evp.h>

#include <cstdlib>
#include <set>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "registry/registry.h"
#include "src/config/registryhelpers.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/tempdir.h"

namespace {

using orvalis::platform::RegistryHive;
using orvalis::platform::RegistryKey;
using orvalis::test::Bytes;
using orvalis::test::TempDir;

Bytes base64ByOpenssl(const std::string &text) {
    // EVP_DecodeBlock does not accept line breaks inside the text, so the lines are joined first.
    std::string joined;
    for (char c : text)
        if (c != '\r' && c != '\n') joined += c;
    Bytes out(joined.size() / 4 * 3 + 3);
    const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char *>(joined.data()),
                                  static_cast<int>(joined.size()));
    if (n < 0) throw std::runtime_error("not Base64");
    // EVP_DecodeBlock counts three bytes for every group of four, padding included. For 32 bytes
    // the text has 44 characters and one '=', the call reports 33, and taking off the padding
    // gives 32.
    std::size_t pad = 0;
    while (pad < joined.size() && joined[joined.size() - 1 - pad] == '=') ++pad;
    out.resize(static_cast<std::size_t>(n) - pad);
    return out;
}

std::string base64ByOpenssl(const Bytes &bytes) {
    // EVP_EncodeBlock also writes a terminating zero, for which the buffer needs room: 16 bytes
    // give 24 characters plus the zero, and 25 are reserved.
    std::string out(bytes.size() / 3 * 4 + 5, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(out.data()), bytes.data(),
                                  static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

class StoredPassword : public testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        ::setenv("ORVALIS_REGISTRY_ROOT", root.path().c_str(), 1);
    }
    // Runs before the members are destroyed, so the variable is gone by the time the folder is.
    void TearDown() override { ::unsetenv("ORVALIS_REGISTRY_ROOT"); }
    static void setKey(const orvalis::platform::RegistryValue &value) {
        RegistryKey key;
        ASSERT_EQ(RegistryKey::create(RegistryHive::LocalMachine, kEngineRegistryKey, key), 0);
        ASSERT_EQ(key.setValue(kStoredPasswordKeyValue, value), 0);
    }
    static Bytes keyBytes() {
        const auto key = storedPasswordKey();
        return Bytes(key.begin(), key.end());
    }

    TempDir runtime;
    TempDir root;
};

TEST_F(StoredPassword, OpensslReadsWhatWeWriteAndTheLinesAreCut) {
    // Padding adds 1 to 16 bytes. A password of 15 fills one block, and with the IV that is 32
    // bytes or 44 characters. One of 16 needs a further block: 48 bytes, exactly one line of 64.
    // One of 100 grows to 112, which with the IV is 128 bytes or 172 characters, cut into 64, 64
    // and 44.
    struct Case {
        std::size_t length;
        std::size_t textLength;  // CR LF included
    };
    // 16-byte IV plus the padded blocks, in Base64.
    const Case cases[] = {{0, 44}, {15, 44}, {16, 64}, {31, 64}, {32, 64 + 2 + 24}, {100, 64 + 2 + 64 + 2 + 44}};
    // Without a setting: the key every program of the system shares by default.
    const Bytes key = keyBytes();
    EXPECT_EQ(key, orvalis::test::fromHex("7e2ad05b913c6f84e0b75a29c4d16f38"));
    for (const Case &c : cases) {
        std::string password;
        for (std::size_t i = 0; i < c.length; ++i) password += static_cast<char>('a' + i % 26);
        const std::string stored = encryptStoredPassword(password);
        ASSERT_EQ(stored.size(), c.textLength) << c.length;
        // A line is 64 characters and its break 2, so breaks start at 64, 130 and so on.
        for (std::size_t i = 64; i < stored.size(); i += 66) EXPECT_EQ(stored.substr(i, 2), "\r\n") << c.length;
        // No break follows the last line, even when it is exactly full.
        EXPECT_NE(stored.substr(stored.size() - 2), "\r\n");
        const Bytes sealed = base64ByOpenssl(stored);
        ASSERT_GE(sealed.size(), 32u);
        const Bytes iv(sealed.begin(), sealed.begin() + 16);
        const Bytes body(sealed.begin() + 16, sealed.end());
        // The last two arguments choose enciphering and padding: here decipher, and check and
        // strip the padding.
        const Bytes clear = orvalis::test::cipher("AES-128-CBC", key, iv, body, false, true);
        EXPECT_EQ(std::string(clear.begin(), clear.end()), password);
        EXPECT_EQ(decryptStoredPassword(stored), password);
    }
}

TEST_F(StoredPassword, WeReadWhatOpensslWritesWithAnyLineBreaks) {
    const Bytes key = keyBytes();
    const Bytes iv = orvalis::test::fromHex("000102030405060708090a0b0c0d0e0f");
    const std::string password = "zażółć gęślą jaźń, hasło serwera";
    const Bytes body = orvalis::test::cipher("AES-128-CBC", key, iv, Bytes(password.begin(), password.end()),
                                             true, true);
    Bytes sealed = iv;
    sealed.insert(sealed.end(), body.begin(), body.end());
    std::string text = base64ByOpenssl(sealed);
    EXPECT_EQ(decryptStoredPassword(text), password);
    // Offset 10 lies inside a group of four characters, and so does the next break, so the reader
    // has to drop white space before it forms groups.
    text.insert(10, "\r\n ");
    text.insert(30, "\n\t");
    EXPECT_EQ(decryptStoredPassword(text), password);
}

TEST_F(StoredPassword, FreshVectorsEachTime) {
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) seen.insert(encryptStoredPassword("same"));
    // With one key and one password, the texts can differ only through a new IV in each call.
    EXPECT_EQ(seen.size(), 20u);
}

TEST_F(StoredPassword, DamagedTextsAreRefused) {
    const std::string good = encryptStoredPassword("secret");
    const Bytes key = keyBytes();
    const Bytes sealed = base64ByOpenssl(good);
    // AAAA is valid Base64 but yields 3 bytes, less than an IV. The last text has an IV and no
    // block, so there is no padding to check.
    const char *const bad[] = {"", "not base64!", "AAAA", "QUJDREVGR0hJSktMTU5PUA==" /* 16 bytes: IV only */};
    for (const char *text : bad) EXPECT_ANY_THROW(decryptStoredPassword(text)) << text;
    // One byte more makes 33, which is no longer a multiple of the 16-byte block.
    Bytes odd = sealed;
    odd.push_back(0);
    EXPECT_ANY_THROW(decryptStoredPassword(base64ByOpenssl(odd)));
    // Last blocks whose padding is wrong, enciphered without padding: OpenSSL
    // refuses them too.
    const Bytes iv(16, 0x3c);
    // The last byte states the padding length, and that many bytes must carry the same value. 0x11
    // is 17, more than a block holds; the second block ends in 4, but the three bytes before it
    // are 5.
    const Bytes lastBlocks[] = {
        Bytes{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 0x11},
        Bytes{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 5, 5, 5, 4},
    };
    for (const Bytes &last : lastBlocks) {
        const Bytes body = orvalis::test::cipher("AES-128-CBC", key, iv, last, true, false);
        EXPECT_ANY_THROW(orvalis::test::cipher("AES-128-CBC", key, iv, body, false, true));
        Bytes stored = iv;
        stored.insert(stored.end(), body.begin(), body.end());
        EXPECT_ANY_THROW(decryptStoredPassword(base64ByOpenssl(stored))) << int(last.back());
    }
}

TEST_F(StoredPassword, TheMachineSettingReplacesTheDefaultKey) {
    const std::string underDefault = encryptStoredPassword("p");
    const Bytes own = orvalis::test::fromHex("00112233445566778899aabbccddeeff");
    setKey(orvalis::platform::registryBinary(own.data(), own.size()));
    EXPECT_EQ(keyBytes(), own);
    const std::string underOwn = encryptStoredPassword("p");
    const Bytes sealed = base64ByOpenssl(underOwn);
    const Bytes clear = orvalis::test::cipher("AES-128-CBC", own, Bytes(sealed.begin(), sealed.begin() + 16),
                                              Bytes(sealed.begin() + 16, sealed.end()), false, true);
    EXPECT_EQ(std::string(clear.begin(), clear.end()), "p");
    // The default key no longer opens what was stored under it (or yields other bytes).
    bool opened = true;
    // A wrong key usually spoils the padding and throws, but by chance the padding can look valid
    // and other bytes come out. Both outcomes count as not opened.
    try {
        opened = decryptStoredPassword(underDefault) == "p";
    } catch (const std::exception &) {
        opened = false;
    }
    EXPECT_FALSE(opened);

    // A setting of 15 bytes, of no bytes, or of string type must raise an error. Falling back to
    // the default key would hide the wrong setting and store passwords under a key nobody chose.
    for (const auto &value : {orvalis::platform::registryBinary(own.data(), 15),
                              orvalis::platform::registryBinary(own.data(), 16 - 16),
                              orvalis::platform::registryString("00112233445566778899aabbccddeeff")}) {
        setKey(value);
        EXPECT_THROW(storedPasswordKey(), std::runtime_error);
        EXPECT_THROW(encryptStoredPassword("p"), std::runtime_error);
    }
}

}  // namespace
