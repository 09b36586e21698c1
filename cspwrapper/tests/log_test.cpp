// The call log: line format, levels, dumps, certificates, the header, the
// file's mode, two processes on one file; the parameter decoders' lines, store
// handles with their certificates.

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "certstore/opencertstore.h"
#include "certstore/usercertstore.h"
#include "cspwrapper/cspconstants.h"
#include "cspwrapper/objmap.h"
#include "cspwrapper/paramdecode.h"
#include "cspwrapper/wrapperlog.h"
#include "lasterror/lasterror.h"
#include "wrapper_test_registry.h"

using namespace cspwrapper;

namespace {

std::string readText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<std::string> linesOf(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The text after "<stamp> [pid, tid]: <user>: ".
std::string body(const std::string &line) {
    const std::size_t at = line.find("]: ");
    if (at == std::string::npos) return line;
    const std::size_t user = line.find(": ", at + 3);
    return user == std::string::npos ? line : line.substr(user + 2);
}

// A self-signed certificate made by libcrypto whose subject (and issuer) are
// the "/type=value" parts of `subject` as they stand: empty values and
// control characters kept, which the openssl command does not allow.
std::string certificateNamed(const std::string &subject) {
    EVP_PKEY *key = EVP_EC_gen("P-256");
    X509 *cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_NAME *name = X509_get_subject_name(cert);
    std::size_t at = 0;
    while ((at = subject.find('/', at)) != std::string::npos) {
        const std::size_t next = subject.find('/', at + 1);
        const std::string part = subject.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        const std::size_t equals = part.find('=');
        const std::string value = part.substr(equals + 1);
        X509_NAME_add_entry_by_txt(name, part.substr(0, equals).c_str(), V_ASN1_UTF8STRING,
                                   reinterpret_cast<const unsigned char *>(value.data()), static_cast<int>(value.size()),
                                   -1, 0);
        at = next;
    }
    X509_set_issuer_name(cert, name);
    X509_set_pubkey(cert, key);
    X509_sign(cert, key, EVP_sha256());
    unsigned char *der = nullptr;
    const int length = i2d_X509(cert, &der);
    std::string encoded(reinterpret_cast<const char *>(der), length > 0 ? static_cast<std::size_t>(length) : 0);
    OPENSSL_free(der);
    X509_free(cert);
    EVP_PKEY_free(key);
    return encoded;
}

class WrapperLogTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(WrapperLog::open(path().c_str(), 5)); }
    void TearDown() override { WrapperLog::open(nullptr, 0); }
    std::string path() const { return registry.dir().file("wrapper.log").string(); }
    std::vector<std::string> bodies() const {
        std::vector<std::string> out;
        for (const std::string &line : linesOf(readText(path()))) out.push_back(body(line));
        return out;
    }
    std::string last() const { return bodies().back(); }

    WrapperRegistry registry;
};

TEST_F(WrapperLogTest, LineFormat) {
    WrapperLog::message(LOG_INFO, "CspLibrary::unload", "unloading library '%s'", "x.so");
    EXPECT_EQ(last(), "  [INFO    ] CspLibrary::unload(): unloading library 'x.so'");
    WrapperLog::text(LOG_FUNC_END, "CPDestroyKey", "OK");
    EXPECT_EQ(last(), "[FUNC END  ] CPDestroyKey: OK");
    WrapperLog::message(LOG_WARN, nullptr, "no function");
    EXPECT_EQ(last(), "  [WARN    ] no function");
    // Without '%' the format is the text, whatever the arguments.
    // (through messageV, as a caller with arguments would reach it)
    auto withArgument = [](const char *format, ...) {
        va_list args;
        va_start(args, format);
        WrapperLog::messageV(LOG_ERROR, "F", format, args);
        va_end(args);
    };
    withArgument("100 per cent", 42);
    EXPECT_EQ(last(), "  [ERROR   ] F(): 100 per cent");
    const std::string longText(5000, 'x');
    WrapperLog::message(LOG_DEBUG, "F", "%s|", longText.c_str());
    EXPECT_EQ(last(), "  [DEBUG   ] F(): " + longText + "|");
    EXPECT_EQ(WrapperLog::kindText(7), "LEVEL_7");
    EXPECT_EQ(WrapperLog::kindText(LOG_START), "START     ");
    const std::vector<std::string> lines = linesOf(readText(path()));
    ASSERT_FALSE(lines.empty());
    // "2027-01-01, 17:10:14.123 [  1234,   5678]: user: ..."
    EXPECT_EQ(lines[0][4], '-');
    EXPECT_EQ(lines[0].substr(10, 2), ", ");
    EXPECT_EQ(lines[0][20], '.');
    EXPECT_EQ(lines[0].find(" ["), 24u);
    EXPECT_NE(lines[0].find("]: " + WrapperLog::userName(false) + ": "), std::string::npos);
    EXPECT_NE(WrapperLog::userName(true).find(" (S-1-22-1-" + std::to_string(geteuid()) + ")"), std::string::npos);
}

TEST_F(WrapperLogTest, Levels) {
    struct Case {
        std::int32_t level;
        std::uint32_t kind;
        bool enabled;
    };
    const Case cases[] = {
        {3, LOG_WARN, true},       {3, LOG_FUNC_ERROR, true}, {3, LOG_INFO, false},  {3, LOG_FUNC_START, false},
        {4, LOG_FUNC_START, true}, {4, LOG_FUNC_END, true},   {4, LOG_DEBUG, false}, {5, LOG_DEBUG, true},
        {256, LOG_START, true},    {256, LOG_END, true},      {256, LOG_FATAL, false}, {0x105, LOG_DEBUG, true},
        {1, LOG_FUNC_FATAL, true}, {1, LOG_ERROR, false},
    };
    for (const Case &c : cases) {
        WrapperLog::setLevel(c.level);
        EXPECT_EQ(WrapperLog::isEnabled(c.kind), c.enabled) << c.level << " " << c.kind;
    }
    WrapperLog::setLevel(4);
    const std::size_t before = bodies().size();
    EXPECT_FALSE(WrapperLog::message(LOG_DEBUG, "F", "hidden"));
    EXPECT_EQ(bodies().size(), before);
    WrapperLog::open(path().c_str(), 0);
    EXPECT_FALSE(WrapperLog::isEnabled(LOG_NONE));
}

TEST_F(WrapperLogTest, DumpsAndTheLastError) {
    orvalis::platform::SetLastError(0x80091234);
    const std::uint8_t bytes[3] = {0x00, 0xAB, 0x7F};
    WrapperLog::data(LOG_DEBUG, "F", "pbData", bytes, 3);
    EXPECT_EQ(last(), "  [DEBUG   ] F(): pbData (len: 3): 00 AB 7F");
    WrapperLog::data(LOG_DEBUG, "F", "pbData", bytes, 0);
    EXPECT_EQ(last(), "  [DEBUG   ] F(): pbData (len: 0): <empty>");
    WrapperLog::data(LOG_DEBUG, "F", "pbData", nullptr, 9);
    EXPECT_EQ(last(), "  [DEBUG   ] F(): pbData (len: 9): <null>");
    WrapperLog::dataAt(LOG_DEBUG, "F", nullptr, bytes, nullptr);
    EXPECT_EQ(last(), "  [DEBUG   ] F():  <pLen = NULL>");
    std::vector<std::uint8_t> big(1025, 0x5C);
    WrapperLog::data(LOG_DEBUG, "F", "big", big.data(), 1025);
    EXPECT_EQ(last().size(), std::string("  [DEBUG   ] F(): big (len: 1025): ").size() + 3 * 1025 - 1);
    WrapperLog::lengthOnly(LOG_DEBUG, "F", "pbData (plain)", 29);
    EXPECT_EQ(last(), "  [DEBUG   ] F(): pbData (plain) (len: 29): <not logged>");
    EXPECT_EQ(orvalis::platform::GetLastError(), 0x80091234u);
    EXPECT_EQ(errorText(0x80090016), "Keyset does not exist.");
    EXPECT_EQ(orvalis::platform::GetLastError(), 0x80091234u);
}

TEST_F(WrapperLogTest, CertificatesAndNames) {
    const std::string key = registry.dir().file("k.pem").string();
    const std::string der = registry.dir().file("c.der").string();
    ASSERT_EQ(std::system(("openssl req -x509 -newkey rsa:2048 -nodes -keyout " + key +
                           " -subj /O=Firma/CN=Jan -set_serial 0x0102A3 -days 2 -outform DER -out " + der +
                           " 2>/dev/null")
                              .c_str()),
              0);
    const std::string encoded = readText(der);
    WrapperLog::certificate(LOG_FUNC_END, "CPGetKeyParam", "Certificate: ", encoded.data(),
                            static_cast<std::uint32_t>(encoded.size()));
    const std::string line = last();
    EXPECT_EQ(line.rfind("[FUNC END  ] CPGetKeyParam(): Certificate: Issued by: Jan, Firma, Subject: Jan, Firma, "
                         "Serial number: 0xA30201, valid from ",
                         0),
              0u)
        << line;
    EXPECT_EQ(line.find("Encoded"), std::string::npos);
    CertificateContext context;
    context.encoded.assign(encoded.begin(), encoded.end());
    context.keyProvInfo = orvalis::platform::CertKeyLink{"kontener", "KALVEX CSP 1.1", 1, 0, 2};
    context.dateStamp = 1700000000;  // 2023-11-14 22:13:20 UTC
    describeCertificate(LOG_DEBUG, "F", "1. user certificate:", context);
    const std::string detailed = last();
    EXPECT_NE(detailed.find("Issued by: CN=Jan, O=Firma"), std::string::npos) << detailed;
    EXPECT_NE(detailed.find(", CSP: provider: KALVEX CSP 1.1, container: kontener, keytype: AT_SIGNATURE (2), "
                            "provtype: PROV_RSA_FULL (1), flags: 0x00000000, Date added to store: 2023-11-14, 22:13:20, "
                            "Encoded certificate:  (len: " +
                            std::to_string(encoded.size()) + "): 30 82"),
              std::string::npos)
        << detailed;
    // Bytes that are no certificate: a dump under the same label.
    WrapperLog::certificate(LOG_FUNC_END, "F", "KP_CERTIFICATE", "\x30\x03\x02\x01\x05", 5);
    EXPECT_EQ(last(), "[FUNC END  ] F(): KP_CERTIFICATE (len: 5): 30 03 02 01 05");

    EXPECT_EQ(wideToAnsi(u"Zażółć"), "Zażółć");
    const char16_t broken[] = {u'a', 0xD800, u'b', 0};
    EXPECT_EQ(wideToAnsi(broken), "auD800b");
    EXPECT_EQ(wideToAsciiEscaped(u"ł"), "u0142");
    EXPECT_EQ(wideToAnsi(nullptr), "");
}

// Names as CryptoAPI's X.500 text: a value holding a separator, a quote or
// "=" is quoted with its quotes doubled, an empty value is "", a backslash
// stays as it is, the values of a multi-valued part are joined by " + ", and
// the keywords are CryptoAPI's (G, S; dotted identifiers for types it has no
// keyword for). In the log a line feed in a name is written \n: each
// description stays one line.
TEST_F(WrapperLogTest, CertificateNamesKeepTheirStructure) {
    const struct {
        const char *subject;
        const char *detailed, *simple;
        bool byLibcrypto = false;
    } cases[] = {
        {"/CN=Pusta wartość/O=", "O=\"\", CN=Pusta wartość", "\"\", Pusta wartość", true},
        {"/O=Firma/CN=Jan\n2027-01-01, 00:00:00.000 [     1,      1]: root: [FUNC END  ] CPSignHash(): OK",
         "CN=\"Jan\\n2027-01-01, 00:00:00.000 [     1,      1]: root: [FUNC END  ] CPSignHash(): OK\", O=Firma",
         "\"Jan\\n2027-01-01, 00:00:00.000 [     1,      1]: root: [FUNC END  ] CPSignHash(): OK\", Firma", true},
        {"/O=Tab\tR\r/CN=a\\nb", "CN=a\\x5Cnb, O=\"Tab\\tR\\r\"", "a\\x5Cnb, \"Tab\\tR\\r\"", true},
        {"/O=Biuro/CN=Kowalski, Jan", "CN=\"Kowalski, Jan\", O=Biuro", "\"Kowalski, Jan\", Biuro"},
        {"/O=Firma/CN=Jan Nowak+SN=Nowak", "CN=Jan Nowak + SN=Nowak, O=Firma", "Jan Nowak + Nowak, Firma"},
        {"/C=PL/O=A; B/OU=#1", "OU=\"#1\", O=\"A; B\", C=PL", "\"#1\", \"A; B\", PL"},
        {"/O=Firma \"Nowa\"; oddział/CN=a=b", "CN=\"a=b\", O=\"Firma \"\"Nowa\"\"; oddział\"",
         "\"a=b\", \"Firma \"\"Nowa\"\"; oddział\""},
        {"/OU=back\\\\slash/CN=A\\+B", "CN=\"A+B\", OU=back\\slash", "\"A+B\", back\\slash"},
        {"/ST=mazowieckie/L=Warszawa/GN=Jan+SN=Kowalski\\+Nowak", "SN=\"Kowalski+Nowak\" + G=Jan, L=Warszawa, S=mazowieckie",
         "\"Kowalski+Nowak\" + Jan, Warszawa, mazowieckie"},
        {"/DC=pl/pseudonym=Ps/title=Dr", "T=Dr, OID.2.5.4.65=Ps, DC=pl", "Dr, Ps, pl"},
    };
    const std::string key = registry.dir().file("k.pem").string();
    const std::string der = registry.dir().file("c.der").string();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.subject);
        if (!c.byLibcrypto) {
            ASSERT_EQ(std::system(("openssl req -x509 -newkey rsa:1024 -nodes -keyout " + key +
                                   " -utf8 -multivalue-rdn -subj '" + c.subject + "' -days 2 -outform DER -out " + der +
                                   " 2>/dev/null")
                                      .c_str()),
                      0);
        }
        const std::string encoded = c.byLibcrypto ? certificateNamed(c.subject) : readText(der);
        ASSERT_FALSE(encoded.empty());
        CertificateContext context;
        context.encoded.assign(encoded.begin(), encoded.end());
        const std::size_t lines = bodies().size();
        describeCertificate(LOG_DEBUG, "F", "", context);
        EXPECT_EQ(bodies().size(), lines + 1);
        EXPECT_NE(last().find(std::string("Issued by: ") + c.detailed + ", Subject: " + c.detailed + ", Serial"),
                  std::string::npos)
            << last();
        describeCertificate(LOG_INFO, "F", "", context);
        EXPECT_EQ(bodies().size(), lines + 2);
        EXPECT_NE(last().find(std::string("Issued by: ") + c.simple + ", Subject: " + c.simple + ", Serial"),
                  std::string::npos)
            << last();
    }
}

TEST_F(WrapperLogTest, Header) {
    setOwnModulePathForTest("/opt/kalvexcsp-x64.so");
    writeLogHeader();
    const std::vector<std::string> lines = linesOf(readText(path()));
    ASSERT_GE(lines.size(), 9u);
    const std::size_t n = lines.size();
    EXPECT_NE(lines[n - 9].find("]: Log start: KALVEX CSP wrapper (x64) 3.1.0.27 (2011052901)"), std::string::npos);
    EXPECT_EQ(lines[n - 8].rfind("Registry root: ", 0), 0u);
    EXPECT_EQ(lines[n - 7].rfind("User name:     " + WrapperLog::userName(true), 0), 0u);
    EXPECT_EQ(lines[n - 6], "Loaded as:     /opt/kalvexcsp-x64.so");
    EXPECT_NE(lines[n - 5].find("cspwrapper_log_test"), std::string::npos);
    EXPECT_EQ(lines[n - 4], "CSP Library:   quenzelcsp.so");
    EXPECT_EQ(lines[n - 3], "Log pathname:  <none>");
    EXPECT_EQ(lines[n - 2], "Log level:     NONE    ");
    EXPECT_EQ(lines[n - 1], "");
}

TEST_F(WrapperLogTest, FileModeAndAMissingFolder) {
    struct stat st {};
    ASSERT_EQ(stat(path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A file that was there with a wider mode is made 0600 when opened.
    const std::string wide = registry.dir().file("wide.log").string();
    std::ofstream(wide) << "old\n";
    ASSERT_EQ(chmod(wide.c_str(), 0644), 0);
    ASSERT_TRUE(WrapperLog::open(wide.c_str(), 5));
    ASSERT_EQ(stat(wide.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(readText(wide), "old\n");
    const std::string inMissing = registry.dir().file("missing/x.log").string();
    EXPECT_FALSE(WrapperLog::open(inMissing.c_str(), 5));
    EXPECT_EQ(WrapperLog::level(), 0);
    EXPECT_FALSE(WrapperLog::message(LOG_FATAL, "F", "lost"));
}

TEST_F(WrapperLogTest, TwoProcessesNeverInterleaveLines) {
    constexpr int kLines = 400;
    const std::string payload[2] = {std::string(700, 'A'), std::string(900, 'B')};
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            // A process of its own: it opens the log as the first call would.
            WrapperLog::open(path().c_str(), 4);
            for (int i = 0; i < kLines; ++i) WrapperLog::message(LOG_INFO, "F", "%s", payload[c].c_str());
            _exit(0);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    int counts[2] = {0, 0};
    for (const std::string &b : bodies()) {
        if (b == "  [INFO    ] F(): " + payload[0])
            ++counts[0];
        else if (b == "  [INFO    ] F(): " + payload[1])
            ++counts[1];
        else
            ADD_FAILURE() << "a mixed line: " << b.substr(0, 80);
    }
    EXPECT_EQ(counts[0], kLines);
    EXPECT_EQ(counts[1], kLines);
}

TEST(WrapperConstantsTest, Names) {
    EXPECT_EQ(describeAcquireFlags(0), "0");
    EXPECT_EQ(describeAcquireFlags(0x48), "CRYPT_NEWKEYSET|CRYPT_SILENT");
    EXPECT_EQ(describeAcquireFlags(0xF0000000), "CRYPT_VERIFYCONTEXT");
    EXPECT_EQ(describeAcquireFlags(0x80), "UNKNOWN_0x00000080");
    EXPECT_EQ(describeAcquireFlags(0xF0000090), "CRYPT_VERIFYCONTEXT|CRYPT_DELETEKEYSET|UNKNOWN_0x00000080");
    EXPECT_EQ(describeAlgId(3), "AT_SIGNATURE|AT_KEYEXCHANGE");
    EXPECT_EQ(describeAlgId(0x800c), "CALG_SHA_256");
    EXPECT_EQ(describeAlgId(0x660b), "CALG_TEK");
    EXPECT_EQ(describeAlgId(0x1234), "CALG_UNKNOWN_00001234");
    EXPECT_EQ(describeKeyParam(42), "KP_GET_USE_COUNT");
    EXPECT_EQ(describeKeyParam(43), "KP_UNKNOWN_0000002b");
    EXPECT_EQ(describeHashParam(3), "HP_UNKNOWN_00000003");
    EXPECT_EQ(describeProvParam(1, false), "PP_ENUMALGS");
    EXPECT_EQ(describeProvParam(1, true), "PP_CLIENT_HWND");
    EXPECT_EQ(describeProvParam(4, true), "PP_NAME");
    EXPECT_EQ(describeProvParam(23, false), "PP_UNKNOWN_00000017");
    EXPECT_EQ(describeProvParam(46, false), "PP_ROOT_CERTSTORE");
    EXPECT_EQ(describeBlobType(11), "SYMMETRICWRAPKEYBLOB");
    EXPECT_EQ(describeBlobType(2), "UNKNOWNBLOB_00000002");
    EXPECT_EQ(describeKeySpec(5), "0x00000005");
    EXPECT_EQ(describeProvType(24), "PROV_RSA_AES");
    EXPECT_EQ(describeProvType(7), "0x00000007");
}

TEST_F(WrapperLogTest, ParameterDecoders) {
    const std::uint32_t four = 4;
    // PP_ENUMALGS: the first marker only with CRYPT_FIRST; the name cut at its length.
    std::uint8_t alg[32] = {};
    const std::uint32_t algFields[3] = {0x8004, 160, 5};
    std::memcpy(alg, algFields, sizeof algFields);
    std::memcpy(alg + 12, "SHA-1xxxxx", 10);
    std::uint32_t size = 32;
    logGetProvParamEnd("F", 1, alg, &size, 1);
    EXPECT_EQ(last(), "[FUNC END  ] F(): PROV_ENUMALGS (first): CALG_SHA1: SHA-1, len: 160 bits");
    logGetProvParamEnd("F", 1, alg, &size, 2);
    EXPECT_EQ(last(), "[FUNC END  ] F(): PROV_ENUMALGS: CALG_SHA1: SHA-1, len: 160 bits");
    const std::uint8_t name[4] = {'a', 'b', 'c', 'd'};
    logGetProvParamEnd("F", 4, name, &four, 0);
    EXPECT_EQ(last(), "[FUNC END  ] F(): OK, *pcbDataLen: 4");
    const std::uint32_t version = 0x200;
    logGetProvParamEnd("F", 5, reinterpret_cast<const std::uint8_t *>(&version), &four, 0);
    EXPECT_EQ(last(), "[FUNC END  ] F(): param value: 0x00000200");
    const std::uint8_t guid[16] = {0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A, 0xF0, 0xDE, 1, 2, 3, 4, 5, 6, 7, 8};
    size = 16;
    logGetProvParamEnd("F", 45, guid, &size, 0);
    EXPECT_EQ(last(), "[FUNC END  ] F(): reader: 0x12345678-9abc-def0-0102-030405060708");
    logGetProvParamEnd("F", 4, nullptr, &four, 0);
    EXPECT_EQ(last(), "[FUNC END  ] F(): pbData: <null>, *pcbDataLen: 4");
    logGetProvParamEnd("F", 4, name, nullptr, 0);
    EXPECT_EQ(last(), "[FUNC END  ] F: pbDataLen: <null>");

    // Hash values up to 255 bytes are shown; longer ones are not.
    std::vector<std::uint8_t> value(256, 0xEE);
    size = 2;
    logGetHashParamEnd("F", 0, 2, value.data(), &size);
    EXPECT_EQ(last(), "[FUNC END  ] F(): hash: len: 2, EE EE");
    size = 256;
    logGetHashParamEnd("F", 0, 2, value.data(), &size);
    EXPECT_EQ(last(), "[FUNC END  ] F(): OK, *pcbDataLen: 256");

    // The salt length a size query recorded decides the dump of a later set.
    ObjMap &map = theObjMap();
    map.clear();
    const std::uintptr_t aes = 0x1000, des = 0x2000, rc4 = 0x3000;
    map.addKey(aes, 0x660e, -1, 0x10);
    map.addKey(des, 0x6603, -1, 0x10);
    map.addKey(rc4, 0x6801, -1, 0x10);
    const std::uint8_t salt[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    logSetKeyParamDetails("F", rc4, 2, salt);
    EXPECT_EQ(last(), "  [DEBUG   ] F: KP_SALT: unknown length, not dumped");
    size = 11;
    logGetKeyParamEnd("F", rc4, 2, nullptr, &size, true, 0);
    logSetKeyParamDetails("F", rc4, 2, salt);
    EXPECT_EQ(last(), "  [DEBUG   ] F(): KP_SALT (len: 11): 01 02 03 04 05 06 07 08 09 0A 0B");
    logGetKeyParamEnd("F", rc4, 2, nullptr, &size, false, 0x80090009);
    EXPECT_EQ(map.intProperty(rc4, "saltlen"), 0);
    logSetKeyParamDetails("F", aes, 1, salt);
    EXPECT_EQ(last(), "  [DEBUG   ] F(): KP_IV (len: 16): 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10");
    logSetKeyParamDetails("F", des, 1, salt);
    EXPECT_EQ(last(), "  [DEBUG   ] F(): KP_IV (len: 8): 01 02 03 04 05 06 07 08");
    const std::size_t before = bodies().size();
    logSetKeyParamDetails("F", rc4, 1, salt);
    EXPECT_EQ(bodies().size(), before);
    // A certificate whose header does not check out is not dumped.
    std::uint8_t notCert[20] = {0x31, 0x03};
    logSetKeyParamDetails("F", aes, 26, notCert);
    EXPECT_EQ(last(), "  [DEBUG   ] F: KP_CERTIFICATE: invalid certificate format, not dumped");
    std::uint8_t tooLong[20] = {0x30, 0x83, 0x01, 0x00, 0x01};
    logSetKeyParamDetails("F", aes, 26, tooLong);
    EXPECT_EQ(last(), "  [DEBUG   ] F: KP_CERTIFICATE: invalid certificate format, not dumped");
    // Private values: the length only.
    const std::uint8_t secret[8] = {0xDE, 0xAD, 0xBE, 0xEF, 0xDE, 0xAD, 0xBE, 0xEF};
    size = 8;
    logGetKeyParamEnd("F", aes, 30, secret, &size, true, 0);
    EXPECT_EQ(last(), "[FUNC END  ] F(): OK, param data (len: 8): <not logged>");
    logGetKeyParamEnd("F", aes, 9, reinterpret_cast<const std::uint8_t *>(&algFields[1]), &four, true, 0);
    EXPECT_EQ(last(), "[FUNC END  ] F(): keylen: 160");
    EXPECT_EQ(map.intProperty(aes, "keylen"), 160);
    // The PIN a Set call passes on: its length, and nothing with the unsafe setting off.
    logSetProvParamDetails("F", 33, reinterpret_cast<const std::uint8_t *>("731942"));
    EXPECT_EQ(last(), "  [INFO    ] F(): PP_SIGNATURE_PIN: pin length: 6 bytes");
    EXPECT_EQ(readText(path()).find("731942"), std::string::npos);
    map.clear();
}

// Certificates made for a store: "/CN=Karta <n>" each, DER files and one
// PEM file holding two.
class StoreLogTest : public WrapperLogTest {
protected:
    void SetUp() override {
        WrapperLogTest::SetUp();
        folder = registry.dir().file("MY").string();
        bundle = registry.dir().file("root.pem").string();
        setenv("ORVALIS_CERTSTORE_MY", folder.c_str(), 1);
        setenv("ORVALIS_CERTSTORE_ROOT", bundle.c_str(), 1);
        std::string pem;
        for (int n = 1; n <= 4; ++n) {
            const std::string key = registry.dir().file("k" + std::to_string(n) + ".pem").string();
            const std::string cert = registry.dir().file("c" + std::to_string(n) + ".pem").string();
            ASSERT_EQ(std::system(("openssl req -x509 -newkey rsa:1024 -nodes -keyout " + key + " -subj /CN=Karta" +
                                   std::to_string(n) + " -set_serial " + std::to_string(n) + " -days 2 -out " + cert +
                                   " 2>/dev/null")
                                      .c_str()),
                      0);
            const std::string der = registry.dir().file("c" + std::to_string(n) + ".der").string();
            ASSERT_EQ(std::system(("openssl x509 -in " + cert + " -outform DER -out " + der).c_str()), 0);
            const std::string bytes = readText(der);
            certs.emplace_back(bytes.begin(), bytes.end());
            if (n >= 3) pem += readText(cert);
        }
        orvalis::platform::WritableCertStore my;
        ASSERT_EQ(orvalis::platform::WritableCertStore::open("MY", my), 0);
        const orvalis::platform::CertKeyLink link{"kontener", "KALVEX CSP 1.1", 1, 0, 1};
        ASSERT_EQ(my.add(certs[0], &link, false), 0);
        ASSERT_EQ(my.add(certs[1], nullptr, false), 0);
        std::ofstream(bundle) << pem;
        std::ofstream(folder + "/pair.pem") << pem;
    }
    void TearDown() override {
        unsetenv("ORVALIS_CERTSTORE_MY");
        unsetenv("ORVALIS_CERTSTORE_ROOT");
        WrapperLogTest::TearDown();
    }
    static std::string pointer(const void *p) {
        char text[32];
        std::snprintf(text, sizeof text, "%p", p);
        return text;
    }
    // The lines written since `from`.
    std::vector<std::string> since(std::size_t from) const {
        const std::vector<std::string> all = bodies();
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(from), all.end());
    }
    static std::size_t count(const std::vector<std::string> &lines, const std::string &part) {
        std::size_t n = 0;
        for (const std::string &line : lines) n += line.find(part) != std::string::npos;
        return n;
    }

    std::string folder, bundle;
    std::vector<std::vector<std::uint8_t>> certs;
};

// A store returned by CPGetProvParam and one handed to CPSetProvParam: each
// certificate described in store order, the count in the END and detail lines.
TEST_F(StoreLogTest, StoreHandlesListTheirCertificates) {
    orvalis::platform::OpenCertStore *my = orvalis::platform::OpenCertStore::open("MY");
    orvalis::platform::OpenCertStore *root = orvalis::platform::OpenCertStore::open("ROOT");
    ASSERT_TRUE(my && root);
    ASSERT_EQ(countCertificatesInStore(my), 4);
    ASSERT_EQ(countCertificatesInStore(root), 2);
    std::uint8_t handle[sizeof(void *)];
    std::uint32_t size = sizeof handle;

    // At DEBUG: detailed descriptions, counted from 1.
    std::size_t from = bodies().size();
    std::memcpy(handle, &my, sizeof my);
    logGetProvParamEnd("CPGetProvParam", 42, handle, &size, 0);
    std::vector<std::string> lines = since(from);
    ASSERT_EQ(lines.size(), 5u);
    // The store folder's files in name order: the two added DER files, then pair.pem.
    std::vector<std::string> subjects;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::string head = "  [DEBUG   ] CPGetProvParam(): " + std::to_string(i + 1) + ". user certificate:Issued by: CN=Karta";
        ASSERT_EQ(lines[i].rfind(head, 0), 0u) << lines[i];
        subjects.push_back(lines[i].substr(head.size() - 5, 6));
        EXPECT_NE(lines[i].find(", Encoded certificate:  (len: "), std::string::npos) << lines[i];
    }
    EXPECT_EQ(subjects[2], "Karta3");
    EXPECT_EQ(subjects[3], "Karta4");
    EXPECT_EQ(count(lines, ", CSP: provider: KALVEX CSP 1.1, container: kontener, keytype: AT_KEYEXCHANGE (1), "
                           "provtype: PROV_RSA_FULL (1), flags: 0x00000000"),
              1u);
    EXPECT_EQ(lines[4], "[FUNC END  ] CPGetProvParam(): user certificate: HCERTSTORE: " + pointer(my) +
                            ", 4 certificates");

    // At INFO: short descriptions.
    WrapperLog::setLevel(4);
    from = bodies().size();
    std::memcpy(handle, &root, sizeof root);
    logGetProvParamEnd("CPGetProvParam", 46, handle, &size, 0);
    lines = since(from);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("  [INFO    ] CPGetProvParam(): 1. root certificate:Issued by: Karta3, Subject: Karta3, "
                             "Serial number: 0x03, valid from ",
                             0),
              0u)
        << lines[0];
    EXPECT_EQ(lines[1].rfind("  [INFO    ] CPGetProvParam(): 2. root certificate:Issued by: Karta4, Subject: Karta4", 0),
              0u)
        << lines[1];
    EXPECT_EQ(count(lines, "Encoded certificate"), 0u);
    EXPECT_EQ(lines[2], "[FUNC END  ] CPGetProvParam(): root certificate: HCERTSTORE: " + pointer(root) +
                            ", 2 certificates");

    // Set: the count first, then each certificate counted from 0.
    WrapperLog::setLevel(5);
    from = bodies().size();
    std::memcpy(handle, &my, sizeof my);
    logSetProvParamDetails("CPSetProvParam", 42, handle);
    lines = since(from);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "  [INFO    ] CPSetProvParam(): PP_USER_CERTSTORE, hCertStore: " + pointer(my) +
                            ", 4 certificates");
    for (std::size_t i = 1; i < 5; ++i)
        EXPECT_EQ(lines[i].rfind("  [DEBUG   ] CPSetProvParam():  " + std::to_string(i - 1) +
                                     ". user certificate: Issued by: CN=Karta",
                                 0),
                  0u)
            << lines[i];
    from = bodies().size();
    std::memcpy(handle, &root, sizeof root);
    logSetProvParamDetails("CPSetProvParam", 46, handle);
    lines = since(from);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "  [INFO    ] CPSetProvParam(): PP_ROOT_CERTSTORE, hCertStore: " + pointer(root) +
                            ", 2 certificates");
    EXPECT_EQ(lines[2].rfind("  [DEBUG   ] CPSetProvParam():  1. root certificate: Issued by: CN=Karta4", 0), 0u)
        << lines[2];

    // The handle is a snapshot: a certificate added later is not in it.
    orvalis::platform::WritableCertStore writable;
    ASSERT_EQ(orvalis::platform::WritableCertStore::open("MY", writable), 0);
    ASSERT_EQ(writable.add(certs[2], nullptr, false), 0);
    EXPECT_EQ(countCertificatesInStore(my), 4);
    orvalis::platform::OpenCertStore *again = orvalis::platform::OpenCertStore::open("MY");
    EXPECT_EQ(countCertificatesInStore(again), 5);
    orvalis::platform::OpenCertStore::close(again);
    orvalis::platform::OpenCertStore::close(my);
    orvalis::platform::OpenCertStore::close(root);
}

TEST_F(StoreLogTest, NullAndForeignHandlesHaveNoCertificates) {
    std::uint8_t handle[sizeof(void *)] = {};
    std::uint32_t size = sizeof handle;
    std::size_t from = bodies().size();
    logGetProvParamEnd("F", 42, handle, &size, 0);
    std::vector<std::string> lines = since(from);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "[FUNC END  ] F(): user certificate: HCERTSTORE: " + pointer(nullptr) + ", 0 certificates");
    // Memory that is no open store.
    const std::uint64_t other[4] = {0x1234, 0, 0, 0};
    const void *foreign = other;
    std::memcpy(handle, &foreign, sizeof foreign);
    EXPECT_EQ(countCertificatesInStore(foreign), 0);
    from = bodies().size();
    logSetProvParamDetails("F", 46, handle);
    lines = since(from);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "  [INFO    ] F(): PP_ROOT_CERTSTORE, hCertStore: " + pointer(foreign) + ", 0 certificates");
    // A store whose location cannot be read does not open.
    setenv("ORVALIS_CERTSTORE_CA", registry.dir().file("missing.pem").c_str(), 1);
    EXPECT_EQ(orvalis::platform::OpenCertStore::open("CA"), nullptr);
    unsetenv("ORVALIS_CERTSTORE_CA");
    // The wrong size: the generic line.
    size = 4;
    logGetProvParamEnd("F", 42, handle, &size, 0);
    EXPECT_EQ(last(), "[FUNC END  ] F(): OK, *pcbDataLen: 4");
}

}  // namespace
