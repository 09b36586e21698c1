/*
 * Tests ORVCfgFile, a container of typed options that is written as a DER SEQUENCE of attributes,
 * each an OID with a SET of values. A global environment first points the registry at a temporary
 * directory and turns on logging to a file there, which the last test reads back. The openssl
 * command serves as an independent judge: it lists what the container encodes and builds input
 * that the container must read. Between them the tests cover defaults, storing and replacing
 * values, values of the wrong type or size, and round trips through encode and decode.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "libutils/src/vidid.h"
#include "registry/registry.h"
#include "src/config/apilogger.h"
#include "src/config/pcfgfile.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace fs = std::filesystem;
using orvalis::test::Bytes;

namespace {

// Ends with a dot so that a test can append the last arc: with "57" it names the attribute shared
// by option types 53 and 54.
constexpr const char *kArc = "1.3.6.1.4.1.32473.2.5.";

// Every test process logs the API calls to a file of its own.
class LogToFile : public ::testing::Environment {
public:
    void SetUp() override {
        // The directory and the environment variable must come before the key is created, since
        // the variable tells the registry code where its root lies. The log settings then have to
        // be in place before a test makes the first logged call.
        dir_ = std::make_unique<orvalis::test::TempDir>();
        ::setenv("ORVALIS_REGISTRY_ROOT", dir_->path().c_str(), 1);
        using namespace orvalis::platform;
        RegistryKey key;
        ASSERT_EQ(RegistryKey::create(RegistryHive::LocalMachine, "SOFTWARE\\QUENZEL\\ORVALIS\\3.9", key), 0);
        ASSERT_EQ(key.setValue("LogOutput", registryDword(2)), 0);
        ASSERT_EQ(key.setValue("LogFileName", registryString(logFile().string())), 0);
    }
    // Valid only after SetUp() has run, as dir_ is null until then. It is static because the
    // logging test needs the path without holding the environment object.
    static fs::path logFile() { return dir_->path() / "api.log"; }
    static std::unique_ptr<orvalis::test::TempDir> dir_;
};
std::unique_ptr<orvalis::test::TempDir> LogToFile::dir_;
// Initializing this constant registers the environment before main() starts the tests. GoogleTest
// takes ownership of the object, so nothing here deletes it.
const auto *const kEnvironment = ::testing::AddGlobalTestEnvironment(new LogToFile);

Bytes encode(ORVCfgFile &cfg) {
    Bytes der;
    // A failed encode is recorded but does not stop the test; the caller still gets whatever bytes
    // are in der.
    EXPECT_GT(cfg.encode(der), 0);
    return der;
}

// `openssl asn1parse` of a DER text: its lines, offsets and lengths dropped.
std::string parsed(const Bytes &der) {
    orvalis::test::TempDir dir;
    orvalis::test::writeFile(dir.file("d.der"), der);
    const std::string out = orvalis::test::runChecked({"openssl", "asn1parse", "-inform", "DER", "-in", dir.file("d.der").string()});
    std::istringstream lines(out);
    std::string line, result;
    while (std::getline(lines, line)) {
        // Each listing line starts with its offset, and cutting at "d=" removes it. The hl= and l=
        // fields stay, so the expected listings also pin down the lengths. A line without "d="
        // would make substr() throw.
        const auto cut = line.find("d=");
        result += line.substr(cut) + "\n";
    }
    return result;
}

// DER written by `openssl asn1parse -genconf`.
Bytes genconf(const std::string &conf) {
    orvalis::test::TempDir dir;
    orvalis::test::writeFile(dir.file("c.cnf"), conf);
    orvalis::test::runChecked({"openssl", "asn1parse", "-genconf", dir.file("c.cnf").string(), "-out",
                               dir.file("o.der").string(), "-noout"});
    return orvalis::test::readFileBytes(dir.file("o.der"));
}

bool decode(ORVCfgFile &cfg, const Bytes &der) { return cfg.readFrom(der, 0) > 0; }

TEST(ORVCfgFile, AFreshContainerAnswersTheDefaults) {
    ORVCfgFile cfg;
    EXPECT_EQ(cfg.intOptMap().size(), 46u);
    // Pairs of option type and default value. Types 53 and 54 answer 4 and 0 although they share
    // one attribute, so the default belongs to the type and not to the attribute.
    const std::pair<int, int> defaults[] = {{17, 30}, {40, 300}, {51, 86400}, {39, 7}, {53, 4}, {54, 0},
                                            {2, 1},   {3, 1},    {27, 1},     {55, 1}, {5, 0},  {38, 1}};
    for (const auto &[type, value] : defaults) EXPECT_EQ(cfg.getIntOption(type), value) << type;
    // For a type outside the map the query just answers false, but both reading and writing throw.
    for (int type : {1, 15, 21, 25, 26, 31, 36, 42, 43, 56}) {
        EXPECT_FALSE(cfg.isSuchIntOpt(type)) << type;
        EXPECT_THROW(cfg.getIntOption(type), VididException) << type;
        EXPECT_THROW(cfg.setIntOption(type, 1), VididException) << type;
    }
    EXPECT_TRUE(cfg.isSuchIntOpt(2));
    EXPECT_TRUE(cfg.isSuchIntOpt(55));
    // With nothing stored, the first argument decides the answer: true gives the fallback 3, false
    // gives 0. The second picks which of two hash numbers is meant, as with setHashNumber().
    EXPECT_EQ(cfg.getHashNumber(true, false), 3);
    EXPECT_EQ(cfg.getHashNumber(false, true), 0);
    EXPECT_TRUE(cfg.getEnumOption(false) == "2.16.840.1.101.3.4.1.42");
    EXPECT_TRUE(cfg.getEnumOption(true) == "1.2.840.113549.3.7");
    AlgorithmIdentifier algorithm;
    EXPECT_FALSE(cfg.getHashAlgorithmId(algorithm));
    CertificatePolicies policies;
    EXPECT_EQ(cfg.getPolicies(policies), 1);
    // The reads above stored nothing: defaults are not written, and an untouched container is an
    // empty SEQUENCE.
    EXPECT_EQ(encode(cfg), (Bytes{0x30, 0x00}));
}

TEST(ORVCfgFile, IntegerOptionsAreStoredOnceInTheirAttribute) {
    ORVCfgFile cfg;
    ASSERT_EQ(cfg.setIntOption(54, 2), 1);
    EXPECT_EQ(cfg.getIntOption(53), 2);  // both types share .57
    // The value 128 would need two content bytes in DER, as a leading zero keeps it positive. Its
    // replacement -1 needs one, so the l=1 in the listing shows that nothing of the old value
    // remains.
    ASSERT_EQ(cfg.setIntOption(17, 128), 1);
    ASSERT_EQ(cfg.setIntOption(17, -1), 1);  // set again: same place, one value
    ASSERT_EQ(cfg.setIntOption(51, -129), 1);
    ASSERT_EQ(cfg.setHashNumber(5, true), 1);
    ASSERT_EQ(cfg.setDefaultsFlag(1), 1);
    EXPECT_EQ(cfg.getIntOption(17), -1);
    EXPECT_EQ(cfg.getIntOption(51), -129);
    EXPECT_EQ(cfg.getHashNumber(true, true), 5);
    EXPECT_EQ(cfg.getHashNumber(true, false), 3);

    const Bytes der = encode(cfg);
    const std::string a = std::string(kArc);
    // Attributes come in the order they were first set, so 24 stays second after its second write.
    // openssl prints integers in hex, hence -81 for -129. Four attributes of 20 bytes and one of
    // 21 make up the 101 bytes of the outer SEQUENCE.
    EXPECT_EQ(parsed(der),
              "d=0  hl=2 l= 101 cons: SEQUENCE          \n"
              "d=1  hl=2 l=  18 cons: SEQUENCE          \n"
              "d=2  hl=2 l=  11 prim: OBJECT            :" + a + "57\n"
              "d=2  hl=2 l=   3 cons: SET               \n"
              "d=3  hl=2 l=   1 prim: INTEGER           :02\n"
              "d=1  hl=2 l=  18 cons: SEQUENCE          \n"
              "d=2  hl=2 l=  11 prim: OBJECT            :" + a + "24\n"
              "d=2  hl=2 l=   3 cons: SET               \n"
              "d=3  hl=2 l=   1 prim: INTEGER           :-01\n"
              "d=1  hl=2 l=  19 cons: SEQUENCE          \n"
              "d=2  hl=2 l=  11 prim: OBJECT            :" + a + "54\n"
              "d=2  hl=2 l=   4 cons: SET               \n"
              "d=3  hl=2 l=   2 prim: INTEGER           :-81\n"
              "d=1  hl=2 l=  18 cons: SEQUENCE          \n"
              "d=2  hl=2 l=  11 prim: OBJECT            :" + a + "56\n"
              "d=2  hl=2 l=   3 cons: SET               \n"
              "d=3  hl=2 l=   1 prim: INTEGER           :05\n"
              "d=1  hl=2 l=  18 cons: SEQUENCE          \n"
              "d=2  hl=2 l=  11 prim: OBJECT            :" + a + "5\n"
              "d=2  hl=2 l=   3 cons: SET               \n"
              "d=3  hl=2 l=   1 prim: INTEGER           :01\n");
    ORVCfgFile back;
    ASSERT_TRUE(decode(back, der));
    EXPECT_EQ(back.getIntOption(54), 2);
    EXPECT_EQ(back.getIntOption(17), -1);
    // Encoding what was decoded must give the same bytes, so neither order nor number lengths may
    // change on the way.
    EXPECT_EQ(encode(back), der);
}

TEST(ORVCfgFile, ValuesWrittenByOpensslAreRead) {
    const std::string a = std::string(kArc);
    const Bytes der = genconf(
        "asn1 = SEQUENCE:cfg\n"
        "[cfg]\n"
        "cipher = SEQUENCE:cipher\nopt = SEQUENCE:opt\nbig = SEQUENCE:big\nhash = SEQUENCE:hash\n"
        "roots = SEQUENCE:roots\nbadopt = SEQUENCE:badopt\nempty = SEQUENCE:empty\n"
        "[cipher]\ntype = OID:" + a + "3\nvalues = SET:cipherval\n[cipherval]\nv = ENUMERATED:2\n"
        "[opt]\ntype = OID:" + a + "45\nvalues = SET:optval\n[optval]\nv = INTEGER:0x7FFFFFFF\n"
        "[big]\ntype = OID:" + a + "57\nvalues = SET:bigval\n[bigval]\nv = INTEGER:0x100000000\n"
        "[hash]\ntype = OID:" + a + "22\nvalues = SET:hashval\n[hashval]\nv = UTF8String:3\n"
        "[roots]\ntype = OID:" + a + "8\nvalues = SET:rootsval\n[rootsval]\nv = SET:none\n[none]\n"
        "[badopt]\ntype = OID:" + a + "6\nvalues = SET:badval\n[badval]\nv = OCTETSTRING:1\n"
        "[empty]\ntype = OID:" + a + "1\nvalues = SET:none\n");
    ORVCfgFile cfg;
    // Decoding succeeds even though several values have the wrong type or size; these show up only
    // when the option is read.
    ASSERT_TRUE(decode(cfg, der));
    EXPECT_TRUE(cfg.getEnumOption(false) == "1.2.840.113549.3.7");  // 2 reads as DES-EDE3-CBC
    EXPECT_EQ(cfg.getIntOption(40), 0x7FFFFFFF);
    // 0x100000000 needs 33 bits. Cutting it to 32 would give 0, a plausible option value, so the
    // getter throws instead.
    EXPECT_THROW(cfg.getIntOption(53), VididException);  // beyond 32 bits
    EXPECT_EQ(cfg.getHashNumber(true, false), 3);        // no INTEGER: the fallback
    EXPECT_EQ(cfg.getHashNumber(false, false), 0);
    CertificateSequence roots;
    // The attribute is there but holds an empty SET where certificates are expected, which is
    // reported as -2 and not as an empty list.
    EXPECT_EQ(cfg.getRootCertificates(roots), -2);
    // An OCTET STRING in an integer option throws; the default of 1 is for an absent attribute,
    // not for an unreadable one.
    EXPECT_THROW(cfg.getIntOption(2), VididException);
    CertificatePolicies policies;
    EXPECT_EQ(cfg.getPolicies(policies), 1);  // no value
}

TEST(ORVCfgFile, CiphersMapToTheirNumbers) {
    ORVCfgFile cfg;
    ASSERT_EQ(cfg.setEnumOption(ASNobjectId("1.3.6.1.4.1.188.7.1.1.2")), 1);
    EXPECT_TRUE(cfg.getEnumOption(false) == "1.3.6.1.4.1.188.7.1.1.2");
    // Once a cipher is stored the argument no longer matters; it only selects between the two
    // defaults.
    EXPECT_TRUE(cfg.getEnumOption(true) == "1.3.6.1.4.1.188.7.1.1.2");
    ASSERT_EQ(cfg.setEnumOption(ASNobjectId("1.2.840.113549.3.7")), 1);
    // Written as 4, though the test above reads the number 2 as the same cipher: the mapping is
    // not one to one in both directions.
    EXPECT_EQ(parsed(encode(cfg)).find("ENUMERATED        :04") != std::string::npos, true) << parsed(encode(cfg));
    EXPECT_THROW(cfg.setEnumOption(ASNobjectId("1.2.3.4")), VididException);

    ORVCfgFile unknown;
    const std::string a = std::string(kArc);
    ASSERT_TRUE(decode(unknown, genconf("asn1 = SEQUENCE:cfg\n[cfg]\nc = SEQUENCE:c\n[c]\ntype = OID:" + a +
                                        "3\nvalues = SET:v\n[v]\nv = ENUMERATED:6\n")));
    // An unknown cipher number does not throw on reading but gives the default, whereas setting an
    // unknown OID does throw.
    EXPECT_TRUE(unknown.getEnumOption(false) == "2.16.840.1.101.3.4.1.42");
}

TEST(ORVCfgFile, CertificatesAndAlgorithmsRoundTrip) {
    orvalis::test::TempDir dir;
    const auto key = orvalis::test::opensslGenKey(dir.path(), "k", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
    const auto cert = orvalis::test::opensslSelfSigned(dir.path(), "c", key, {});
    ORVCfgFile cfg;
    CertificateSequence roots;
    // AddNew() returns the element already placed in the list, so reading into it fills roots
    // itself.
    SignedCertificate *first = roots.AddNew();
    ASSERT_GT(first->readFrom(cert.der, 0), 0);
    ASSERT_EQ(cfg.setRootCertificates(roots), 1);
    CertificateSequence none;
    // An empty list is stored as a value of its own: after the round trip the getter still returns
    // 1, with a count of 0.
    ASSERT_EQ(cfg.setExtraCertificates(none), 1);
    AlgorithmIdentifier sha512;
    ASSERT_TRUE(sha512.setDigestAlgorithm(5));
    ASSERT_EQ(cfg.setHashAlgorithmId(sha512), 1);

    ORVCfgFile back;
    ASSERT_TRUE(decode(back, encode(cfg)));
    CertificateSequence read, extra;
    ASSERT_EQ(back.getRootCertificates(read), 1);
    ASSERT_EQ(read.GetCount(), 1);
    Bytes again;
    read.GetHead()->encode(again);
    // Compared as encoded bytes, since a certificate's signature covers its exact encoding.
    EXPECT_EQ(again, cert.der);
    ASSERT_EQ(back.getExtraCertificates(extra), 1);
    EXPECT_EQ(extra.GetCount(), 0);
    AlgorithmIdentifier algorithm;
    ASSERT_TRUE(back.getHashAlgorithmId(algorithm));
    EXPECT_TRUE(algorithm == sha512);
}

TEST(ORVCfgFile, TheIntegerOptionQueryIsLogged) {
    ORVCfgFile cfg;
    cfg.isSuchIntOpt(15);
    cfg.isSuchIntOpt(2);
    std::ifstream in(LogToFile::logFile());
    std::stringstream s;
    s << in.rdbuf();
    const std::string log = s.str();
    std::size_t at = 0;
    for (const char *part : {"Funkcja: ORVCfgFile::isSuchIntOpt: 15. BEGIN. ",
                             "Funkcja: m_intOptMap size: 46. ORVCfgFile::isSuchIntOpt. ",
                             "Funkcja: ORVCfgFile::isSuchIntOpt return false. END . ",
                             "Funkcja: ORVCfgFile::isSuchIntOpt: 2. BEGIN. ",
                             "Funkcja: ORVCfgFile::isSuchIntOpt return true. END . "}) {
        // Each search starts at the previous match, so the parts must appear in this order, though
        // other log lines may lie between them.
        at = log.find(part, at);
        ASSERT_NE(at, std::string::npos) << part << "\n" << log;
    }
}

}  // namespace
