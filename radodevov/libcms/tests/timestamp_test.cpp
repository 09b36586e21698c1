/*
 * Checks the reading and writing of time-stamp requests, responses and token information in two
 * ways. The TimestampPeer tests exchange files with `openssl ts`, which acts as client, authority
 * and verifier through the shared Tsa helper. The TimestampStructure tests build small DER values
 * by hand to reach orders, limits and errors that openssl does not produce. Both kinds usually
 * decode a value, look at its members and presence flags, and encode it again to compare the
 * octets.
 */
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <filesystem>
#include <string>
#include <vector>

#include "libasn/asnoids.h"
#include "libasn/tests/asntest.h"
#include "libcms/tspinfo.h"
#include "libcms/tspreq.h"
#include "libcms/tspresp.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/issued_cert_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

using asntest::Bytes;
using asntest::concat;
using asntest::encoded;
using asntest::fromHex;
using asntest::tlv;
using asntest::toHex;
using orvalis::test::OpensslCert;
using orvalis::test::readFileBytes;
using orvalis::test::runCommand;
using orvalis::test::runChecked;
using orvalis::test::TempDir;
using orvalis::test::writeFile;

// Copies the contents of the octet string without its tag and length.
Bytes bytesOf(ASNoctstr &octets) { return Bytes(octets.valueData(), octets.valueData() + octets.length); }

// ---------------------------------------------------------------- peer: openssl ts

const std::string kMessage = "Orvalis timestamp test message\n";

// A CA, a time-stamping authority it certified and the authority's
// configuration for `openssl ts -reply`.
struct Tsa {
    TempDir dir;
    OpensslCert ca;
    OpensslCert tsa;

    // The order matters: the CA must exist before it can issue the authority's certificate, and
    // both certificate and key paths must be known before the configuration is written.
    Tsa() {
        using namespace orvalis::test;
        const auto caKey = opensslGenKey(dir.path(), "ca", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
        ca = opensslSelfSigned(dir.path(), "ca", caKey, {});
        const auto tsaKey = opensslGenKey(dir.path(), "tsa", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
        // The time-stamping purpose has to be critical, or openssl refuses the certificate as a
        // signer for time stamps.
        tsa = opensslIssued(dir.path(), "tsa", tsaKey, "Orvalis TSA", "32", ca,
                            "extendedKeyUsage = critical,timeStamping\nbasicConstraints = CA:false");
        writeFile(dir.file("message.txt"), kMessage);
        // openssl treats this as the last serial used, in hexadecimal. It adds one for a reply and
        // writes the result back, so the first reply carries 2B and the file then holds 2B.
        writeFile(dir.file("serial"), std::string("2A\n"));
        // The tests depend on these values. A request without a policy gets 1.2.3.4.1, one for
        // 1.2.3.4.5 is accepted, and one for another policy is refused. Accuracy, ordering and
        // tsa_name make the optional members of the token information appear.
        writeFile(dir.file("ts.cnf"), "[tsa]\n"
                                      "default_tsa = tsa_config\n"
                                      "[tsa_config]\n"
                                      "serial = " + file("serial") + "\n"
                                      "crypto_device = builtin\n"
                                      "signer_cert = " + tsa.certPem.string() + "\n"
                                      "signer_key = " + tsa.keyPem.string() + "\n"
                                      "signer_digest = sha256\n"
                                      "default_policy = 1.2.3.4.1\n"
                                      "other_policies = 1.2.3.4.5\n"
                                      "digests = sha256, sha384\n"
                                      "accuracy = secs:1, millisecs:500, microsecs:100\n"
                                      "ordering = yes\n"
                                      "tsa_name = yes\n"
                                      "ess_cert_id_alg = sha256\n");
    }

    std::string file(const std::string &name) const { return dir.file(name).string(); }

    // The query also stays in the directory under `name`, so that reply() can use it. The data is
    // the message file, so the imprint is the SHA-256 digest that messageDigest() computes.
    Bytes query(const std::string &name, const std::vector<std::string> &options) {
        std::vector<std::string> argv{"openssl", "ts", "-query", "-data", file("message.txt"), "-sha256", "-out",
                                      file(name)};
        argv.insert(argv.end(), options.begin(), options.end());
        runChecked(argv);
        return readFileBytes(file(name));
    }

    // `queryFile` is a full path, as file() returns it, while `name` is a bare file name inside
    // the directory. Each call that is granted moves the serial number on.
    Bytes reply(const std::string &queryFile, const std::string &name) {
        runChecked({"openssl", "ts", "-reply", "-config", file("ts.cnf"), "-queryfile", queryFile, "-out", file(name)});
        return readFileBytes(file(name));
    }

    // openssl's verdict on a response to the query in `queryFile`.
    bool opensslVerifies(const std::string &queryFile, const Bytes &response) {
        writeFile(dir.file("check.tsr"), response);
        // runCommand and not runChecked, because a refusal is an expected answer here and has to
        // come back as false.
        const auto r = runCommand({"openssl", "ts", "-verify", "-queryfile", queryFile, "-in", file("check.tsr"),
                                   "-CAfile", ca.certPem.string(), "-untrusted", tsa.certPem.string()});
        // Both the exit status and the printed verdict must agree.
        return r.ok() && r.out.find("Verification: OK") != std::string::npos;
    }
};

// One authority serves the whole suite, since making its keys and certificates takes several
// openssl runs. Its directory and serial file carry over from test to test, so tests use different
// file names and should not count on a fixed serial.
class TimestampPeer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { tsa = new Tsa(); }
    static void TearDownTestSuite() {
        delete tsa;
        tsa = nullptr;
    }
    static Tsa *tsa;
};

Tsa *TimestampPeer::tsa = nullptr;

Bytes messageDigest() {
    Bytes digest(SHA256_DIGEST_LENGTH);
    SHA256(reinterpret_cast<const std::uint8_t *>(kMessage.data()), kMessage.size(), digest.data());
    return digest;
}

// openssl adds a nonce unless told not to, so the first two cases expect one without asking for
// it. certReq appears only with -cert, because its default value FALSE is left out of DER.
TEST_F(TimestampPeer, QueriesOfOpensslReadAndWriteBackUnchanged) {
    struct Case {
        const char *name;
        std::vector<std::string> options;
        bool nonce;
        bool certReq;
        bool policy;
    };
    const std::vector<Case> cases = {
        {"plain.tsq", {}, true, false, false},
        {"cert.tsq", {"-cert"}, true, true, false},
        {"policy.tsq", {"-no_nonce", "-tspolicy", "1.2.3.4.5", "-cert"}, false, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes der = tsa->query(c.name, c.options);
        TimeStampRequest request;
        // readFrom() returns the number of octets it used, so equality with the size also shows
        // that nothing was left over.
        ASSERT_EQ(request.readFrom(der, 0), static_cast<int>(der.size()));
        EXPECT_TRUE(request.version.equalsUint64(1));
        EXPECT_EQ(toHex(bytesOf(request.messageImprint.hashedMessage)), toHex(messageDigest()));
        EXPECT_EQ(request.noncePresent, c.nonce);
        EXPECT_EQ(request.certReqPresent, c.certReq);
        if (c.certReq) {
            EXPECT_NE(request.certReq.value(), 0);
        }
        EXPECT_EQ(request.reqPolicyPresent, c.policy);
        if (c.policy) {
            EXPECT_TRUE(request.reqPolicy == "1.2.3.4.5");
        }
        EXPECT_FALSE(request.extensionsPresent);
        // DER allows one encoding for a value, so a correct reader and writer must give back the
        // same octets.
        EXPECT_EQ(toHex(encoded(request)), toHex(der));
    }
}

// Follows one exchange from start to end: a request built from members, openssl's answer to it,
// the token inside the answer and the information inside the token. The last part encodes the
// response again and lets openssl judge it against the original request and against one with
// another nonce.
TEST_F(TimestampPeer, QueryBuiltHereIsAnsweredAndTheTokenRead) {
    TimeStampRequest request;
    request.version.setUint64(1);
    ASSERT_TRUE(request.messageImprint.hashAlgorithm.setDigestAlgorithm(3));
    const Bytes digest = messageDigest();
    ASSERT_EQ(request.messageImprint.hashedMessage.setValue(digest.data(), static_cast<int>(digest.size())), 1);
    request.nonce.setUint64(0x1234567890ABull);
    // Value and presence flag are set separately, for the nonce as well as for certReq.
    request.noncePresent = true;
    request.certReq.set(true);
    request.certReqPresent = true;
    writeFile(tsa->dir.file("ours.tsq"), encoded(request));
    // openssl reads our query as we meant it.
    const std::string text = runChecked({"openssl", "ts", "-query", "-in", tsa->file("ours.tsq"), "-text"});
    EXPECT_NE(text.find("0x1234567890AB"), std::string::npos) << text;
    EXPECT_NE(text.find("Certificate required: yes"), std::string::npos) << text;

    const Bytes der = tsa->reply(tsa->file("ours.tsq"), "ours.tsr");
    TimeStampResponse response;
    ASSERT_EQ(response.readFrom(der, 0), static_cast<int>(der.size()));
    // Status 0 means granted, and a token must then be present.
    EXPECT_TRUE(response.status.status.equalsUint64(0));
    ASSERT_TRUE(response.timeStampTokenPresent);
    ContentInfo<SignedData> &token = response.timeStampToken;
    EXPECT_EQ(token.contentType, oids::id_signedData);
    ContentInfo<ASNoctstr> &encapsulated = token.content.inner.encapContentInfo;
    EXPECT_EQ(encapsulated.contentType, oids::id_ct_TSTInfo);
    ASSERT_TRUE(encapsulated.contentPresent);
    EXPECT_TRUE(token.content.inner.certificatesPresent);  // certReq

    // The token information is a DER value carried as the contents of an octet string inside the
    // signed data. It has to be taken out before it can be read as a structure of its own.
    const Bytes tstDer = bytesOf(encapsulated.content.inner);
    TimeStampTokenInfo info;
    ASSERT_EQ(info.readFrom(tstDer, 0), static_cast<int>(tstDer.size()));
    EXPECT_TRUE(info.version.equalsUint64(1));
    EXPECT_TRUE(info.policy == "1.2.3.4.1");
    // The authority must repeat the imprint of the request unchanged, which ties the token to the
    // message. The nonce further down ties it to this request in the same way.
    EXPECT_EQ(toHex(encoded(info.messageImprint)), toHex(encoded(request.messageImprint)));
    // The serial the authority used is left in its serial file.
    const Bytes serialText = readFileBytes(tsa->file("serial"));
    std::string serial;
    info.serialNumber.getHex(serial, true);
    // The file ends in a line break, so the serial is looked for at position 0 instead of
    // comparing whole strings.
    EXPECT_EQ(std::string(serialText.begin(), serialText.end()).find(serial), 0u) << serial;
    ASSERT_TRUE(info.noncePresent);
    EXPECT_TRUE(info.nonce.equalsUint64(0x1234567890ABull));
    ASSERT_TRUE(info.accuracyPresent);
    // These are the values of the accuracy line in ts.cnf: 1 second, 500 milliseconds and 100
    // microseconds.
    EXPECT_TRUE(info.accuracy.secondsPresent && info.accuracy.seconds.equalsUint64(1));
    EXPECT_TRUE(info.accuracy.millisPresent && info.accuracy.millis.equalsUint64(500));
    EXPECT_TRUE(info.accuracy.microsPresent && info.accuracy.micros.equalsUint64(100));
    ASSERT_TRUE(info.orderingPresent);
    EXPECT_NE(info.ordering.value(), 0);
    EXPECT_TRUE(info.tsaPresent);
    EXPECT_FALSE(info.extensionsPresent);
    EXPECT_EQ(toHex(encoded(info)), toHex(tstDer));

    // Written back unchanged, and what we write verifies with openssl.
    const Bytes written = encoded(response);
    // The signature in the token covers exact octets, so a single changed octet in the signed part
    // would make the verification below fail.
    EXPECT_EQ(toHex(written), toHex(der));
    EXPECT_TRUE(tsa->opensslVerifies(tsa->file("ours.tsq"), written));
    // A response for another nonce does not.
    request.nonce.setUint64(7);
    writeFile(tsa->dir.file("other.tsq"), encoded(request));
    EXPECT_FALSE(tsa->opensslVerifies(tsa->file("other.tsq"), written));
}

TEST_F(TimestampPeer, RejectionCarriesStatusTextAndFailureBits) {
    tsa->query("refused.tsq", {"-tspolicy", "1.9.9.9"});
    const Bytes der = tsa->reply(tsa->file("refused.tsq"), "refused.tsr");
    TimeStampResponse response;
    ASSERT_EQ(response.readFrom(der, 0), static_cast<int>(der.size()));
    EXPECT_TRUE(response.status.status.equalsUint64(2));  // rejection
    EXPECT_FALSE(response.timeStampTokenPresent);
    EXPECT_TRUE(response.status.statusStringPresent);
    EXPECT_EQ(response.status.statusString.GetCount(), 1);
    ASSERT_TRUE(response.status.failInfoPresent);
    // Bits are numbered from the most significant bit of the first octet, so bit 15 is the last
    // bit of the second one.
    EXPECT_EQ(response.status.failInfo.getBit(15), 1);  // unacceptedPolicy
    EXPECT_EQ(toHex(encoded(response)), toHex(der));
}

// ---------------------------------------------------------------- structures built here

const Bytes kImprint = tlv(0x30, concat({fromHex("300d06096086480165030402010500"), tlv(0x04, Bytes(32, 0xAB))}));
const Bytes kGenTime = tlv(0x18, {'2', '0', '2', '5', '1', '2', '0', '1', '0', '0', '0', '0', '0', '0', 'Z'});
// The five required members in their fixed order: version, policy, imprint, serial number and
// time. The cases below append optional elements to this block and wrap the result in a SEQUENCE.
const Bytes kRequired = concat({fromHex("020101"), fromHex("06032a0304"), kImprint, fromHex("020101"), kGenTime});
const Bytes kAccuracy = fromHex("3003020101");
const Bytes kOrdering = fromHex("0101ff");
const Bytes kNonce = fromHex("020105");
// A GeneralName is a CHOICE, which cannot lose its own tag. The outer [0] therefore wraps the
// inner 0xA4 instead of replacing it.
const Bytes kTsa = tlv(0xA0, tlv(0xA4, fromHex("300d310b300906035504030c026361")));
// A single extension. The context tag put around it in the cases takes the place of the list's
// SEQUENCE tag: [1] in the token information, [0] in a request.
const Bytes kExtension = tlv(0x30, concat({fromHex("06032a0305"), tlv(0x04, fromHex("0500"))}));

// The reader takes the optional elements in any order, but the writer has one fixed order.
// `writtenOptional` therefore differs from `optional` where elements were swapped or an unknown
// one was skipped, and stays empty for refused input.
TEST(TimestampStructure, TokenInfoOptionalElements) {
    struct Case {
        const char *name;
        Bytes optional;
        int result;
        Bytes writtenOptional;  // what is written after the required members
    };
    const std::vector<Case> cases = {
        {"none", {}, 1, {}},
        {"all, in order", concat({kAccuracy, kOrdering, kNonce, kTsa, tlv(0xA1, kExtension)}), 1,
         concat({kAccuracy, kOrdering, kNonce, kTsa, tlv(0xA1, kExtension)})},
        {"nonce before accuracy", concat({kNonce, kAccuracy}), 1, concat({kAccuracy, kNonce})},
        {"six elements (nonce twice)", concat({kAccuracy, kOrdering, kNonce, kTsa, tlv(0xA1, kExtension), kNonce}), 0,
         {}},
        {"unknown element after an optional one is skipped", concat({kNonce, fromHex("0500")}), 1, kNonce},
        {"unknown element first", fromHex("0500"), 0, {}},
        {"context tag [2]", tlv(0xA2, kNonce), 0, {}},
        {"ordering that does not decode", fromHex("010200ff"), 0, {}},
        {"accuracy that does not decode", fromHex("30030a0101"), 0, {}},
        {"tsa that does not decode", tlv(0xA0, fromHex("0500")), 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes der = tlv(0x30, concat({kRequired, c.optional}));
        TimeStampTokenInfo info;
        const int r = info.readFrom(der, 0);
        // Success is reported as an octet count that differs from case to case, so it is reduced
        // to 1. Zero and negative results stay as they are, so a refusal cannot be confused with
        // another error.
        EXPECT_EQ(r > 0 ? 1 : r, c.result);
        if (c.result != 1) continue;
        EXPECT_EQ(toHex(encoded(info)), toHex(tlv(0x30, concat({kRequired, c.writtenOptional}))));
    }
    TimeStampTokenInfo reordered;
    ASSERT_GT(reordered.readFrom(tlv(0x30, concat({kRequired, kNonce, kAccuracy})), 0), 0);
    EXPECT_TRUE(reordered.accuracyPresent && reordered.noncePresent);
    // The flags of absent members must stay false, as they decide what is written.
    EXPECT_FALSE(reordered.orderingPresent || reordered.tsaPresent || reordered.extensionsPresent);
}

TEST(TimestampStructure, AccuracyElements) {
    struct Case {
        const char *name;
        Bytes body;
        int result;
    };
    const std::vector<Case> cases = {
        {"micros, seconds, millis", fromHex("810164020101800201f4"), 1},
        {"four elements", fromHex("810164020101800201f4020102"), 0},
        {"context tag [2]", fromHex("820101"), 0},
        {"a universal string", fromHex("0c0131"), 0},
        {"millis that does not decode", fromHex("a0020500"), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Accuracy accuracy;
        const int r = accuracy.readFrom(tlv(0x30, c.body), 0);
        EXPECT_EQ(r > 0 ? 1 : r, c.result);
    }
    Accuracy millisOnly;
    millisOnly.millis.setUint64(500);
    millisOnly.millisPresent = true;
    // Only the flagged member is written: 500 is 01f4, which needs two octets, and with tag 80 and
    // length 02 that makes the four octets of the sequence.
    EXPECT_EQ(toHex(encoded(millisOnly)), "3004800201f4");
}

TEST(TimestampStructure, RequestFlagsDecideWhatIsWritten) {
    TimeStampRequest request;
    request.version.setUint64(1);
    ASSERT_EQ(request.messageImprint.readFrom(kImprint, 0), static_cast<int>(kImprint.size()));
    request.certReq.set(true);
    request.certReqPresent = true;
    EXPECT_EQ(toHex(encoded(request)), toHex(tlv(0x30, concat({fromHex("020101"), kImprint, fromHex("0101ff")}))));
    // FALSE is written as 010100 although it is the default value. The presence flag decides
    // whether certReq appears, and the value only what it contains.
    request.certReq.set(false);
    EXPECT_EQ(toHex(encoded(request)), toHex(tlv(0x30, concat({fromHex("020101"), kImprint, fromHex("010100")}))));

    struct Case {
        const char *name;
        Bytes optional;
        int result;
    };
    const std::vector<Case> cases = {
        {"extensions, certReq, nonce, policy", concat({tlv(0xA0, kExtension), fromHex("0101ff"), kNonce,
                                                       fromHex("06032a0305")}),
         1},
        {"five elements", concat({fromHex("06032a0305"), kNonce, fromHex("0101ff"), tlv(0xA0, kExtension), kNonce}), 0},
        {"certReq that does not decode", fromHex("010200ff"), 0},
        {"another universal element", fromHex("0500"), 0},
        {"context tag [1]", tlv(0xA1, kExtension), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TimeStampRequest read;
        const int r = read.readFrom(tlv(0x30, concat({fromHex("020101"), kImprint, c.optional})), 0);
        EXPECT_EQ(r > 0 ? 1 : r, c.result);
        if (r > 0) {
            EXPECT_TRUE(read.reqPolicyPresent && read.noncePresent && read.certReqPresent && read.extensionsPresent);
        }
    }
}

TEST(TimestampStructure, StatusInfoAndResponseWithoutToken) {
    const Bytes text = tlv(0x30, tlv(0x0C, {'n', 'o'}));
    // A BIT STRING with seven unused bits, which leaves a single bit, and that one is set.
    const Bytes bits = fromHex("03020780");
    struct Case {
        const char *name;
        Bytes body;
        int result;
        bool text;
        bool failInfo;
    };
    // Here the order counts, unlike in the token information: the status, then an optional text,
    // then optional failure bits. Text after the bits is refused, and so is an INTEGER where the
    // bits should be.
    const std::vector<Case> cases = {
        {"status only", fromHex("020100"), 1, false, false},
        {"status and failInfo", concat({fromHex("020102"), bits}), 1, false, true},
        {"status, text and failInfo", concat({fromHex("020102"), text, bits}), 1, true, true},
        {"element after failInfo", concat({fromHex("020102"), bits, text}), 0, false, false},
        {"text then no bit string", concat({fromHex("020102"), text, fromHex("020101")}), 0, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes der = tlv(0x30, c.body);
        PKIStatusInfo status;
        const int r = status.readFrom(der, 0);
        EXPECT_EQ(r > 0 ? 1 : r, c.result);
        // After a refusal the members may be partly filled, so they are not examined.
        if (c.result != 1) continue;
        EXPECT_EQ(status.statusStringPresent, c.text);
        EXPECT_EQ(status.failInfoPresent, c.failInfo);
        EXPECT_EQ(toHex(encoded(status)), toHex(der));
    }

    // The outer SEQUENCE holds only the status information. The reader must take the end of the
    // contents as a missing token and not as an error.
    const Bytes rejection = tlv(0x30, tlv(0x30, concat({fromHex("020102"), bits})));
    TimeStampResponse response;
    ASSERT_EQ(response.readFrom(rejection, 0), static_cast<int>(rejection.size()));
    EXPECT_FALSE(response.timeStampTokenPresent);
    EXPECT_TRUE(response.status.status.equalsUint64(2));
    EXPECT_EQ(toHex(encoded(response)), toHex(rejection));
}

}  // namespace
