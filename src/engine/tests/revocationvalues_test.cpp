/*
 * Checks how RevocationValues reads and writes its DER form, using CRLs and OCSP responses made by
 * the openssl command line as the reference. The tests wrap that material by hand with tlv and
 * cat, parse it through read, then compare what encode gives back byte for byte. The peer material
 * is built once, on first use, and shared by the tests that need it. The last test feeds malformed
 * bodies and expects a result that is not positive.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libasn/tests/asntest.h"
#include "src/engine/revocationvalues.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/issued_cert_oracle.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

using orvalis::test::Bytes;
using orvalis::test::runChecked;

using asntest::tlv;

// Joins the parts with no header of its own, so callers wrap the result in tlv to get a valid
// element.
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A CA with its CRL from `openssl ca -gencrl`, and two OCSP responses from
// `openssl ocsp` (whole, and the basic response inside each).
struct Peers {
    // Declared first because the constructor writes into it from its first step on.
    orvalis::test::TempDir dir;
    orvalis::test::OpensslCert ca, leaf;
    Bytes crl;
    std::vector<Bytes> whole, basic;

    // The order matters: the CA must exist before it issues the leaf, and the index before openssl
    // builds the CRL and responses from it. Checks here are EXPECT, since gtest's ASSERT macros
    // cannot be used in a constructor.
    Peers() {
        using namespace orvalis::test;
        const auto caKey = opensslGenKey(dir.path(), "ca", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
        ca = opensslSelfSigned(dir.path(), "ca", caKey, {});
        const auto leafKey = opensslGenKey(dir.path(), "leaf", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
        // Serial 257 is 0x0101, the valid row of the index below; 0x0102 exists only as a revoked
        // row, with no certificate behind it.
        leaf = opensslIssued(dir.path(), "leaf", leafKey, "Leaf", "257", ca, "basicConstraints = CA:false");
        // Fields are separated by tabs. The valid row leaves the revocation date empty, hence its
        // two tabs in a row.
        writeFile(dir.file("index.txt"),
                  std::string("V\t351231235959Z\t\t0101\tunknown\t/CN=Leaf\n"
                              "R\t351231235959Z\t250101000000Z,keyCompromise\t0102\tunknown\t/CN=Gone\n"));
        writeFile(dir.file("crlnumber"), std::string("10\n"));
        writeFile(dir.file("ca.cnf"), "[ca]\ndefault_ca = d\n[d]\ndatabase = " + file("index.txt") +
                                          "\ncrlnumber = " + file("crlnumber") +
                                          "\ndefault_md = sha256\ndefault_crl_days = 30\n");
        runChecked({"openssl", "ca", "-config", file("ca.cnf"), "-gencrl", "-batch", "-keyfile", ca.keyPem.string(),
                    "-cert", ca.certPem.string(), "-out", file("crl.pem")});
        // The CRL comes out as PEM, while the tests embed raw DER.
        runChecked({"openssl", "crl", "-in", file("crl.pem"), "-outform", "DER", "-out", file("crl.der")});
        crl = readFileBytes(file("crl.der"));
        // One response per index row: entry 0 reports the valid serial, entry 1 the revoked one.
        // Both rounds reuse req.der and resp.der, so each response is read before the next
        // overwrites it.
        for (const char *serial : {"0x0101", "0x0102"}) {
            runChecked({"openssl", "ocsp", "-issuer", ca.certPem.string(), "-serial", serial, "-reqout", file("req.der")});
            runChecked({"openssl", "ocsp", "-index", file("index.txt"), "-rsigner", ca.certPem.string(), "-rkey",
                        ca.keyPem.string(), "-CA", ca.certPem.string(), "-reqin", file("req.der"), "-respout",
                        file("resp.der"), "-ndays", "1"});
            whole.push_back(readFileBytes(file("resp.der")));
            OCSPResponse response;
            EXPECT_GT(response.readFrom(whole.back(), 0), 0);
            // The content of this OCTET STRING is itself the DER of the basic response, so copying
            // it without its header gives a complete element.
            ASNoctstr &octets = response.responseBytes.inner.response;
            EXPECT_GT(octets.length, 0);
            basic.emplace_back(octets.valueData(), octets.valueData() + octets.length);
        }
    }
    std::string file(const std::string &name) const { return dir.file(name).string(); }
};

// A second instance would have other keys and signatures, so expected and parsed bytes must come
// from this one.
Peers &peers() {
    static Peers p;
    return p;
}

Bytes encode(ASNobject &object) {
    Bytes out;
    EXPECT_GT(object.encode(out), 0);
    return out;
}

int read(RevocationValues &values, const Bytes &der) { return values.readFrom(der, 0); }

TEST(RevocationValues, AnEmptyBodyReadsWithoutComponents) {
    RevocationValues values;
    EXPECT_GT(read(values, {0x30, 0x00}), 0);
    EXPECT_FALSE(values.crlValsPresent);
    EXPECT_FALSE(values.ocspValsPresent);
    EXPECT_EQ(encode(values), (Bytes{0x30, 0x00}));
}

TEST(RevocationValues, CrlsAndBasicResponsesRoundTrip) {
    Peers &p = peers();
    // The outer SEQUENCE holds [0] with a list of one CRL, then [1] with a list of two basic
    // responses.
    const Bytes standard =
        tlv(0x30, cat({tlv(0xA0, tlv(0x30, p.crl)), tlv(0xA1, tlv(0x30, cat({p.basic[0], p.basic[1]})))}));
    RevocationValues values;
    ASSERT_GT(read(values, standard), 0);
    ASSERT_TRUE(values.crlValsPresent);
    ASSERT_TRUE(values.ocspValsPresent);
    ASSERT_EQ(values.crlVals.inner.GetCount(), 1);
    EXPECT_EQ(encode(*values.crlVals.inner.GetHead()), p.crl);
    ASSERT_EQ(values.ocspVals.inner.GetCount(), 2);
    EXPECT_EQ(encode(values), standard);
    std::vector<std::uint8_t> digest;
    values.digest(3, digest);  // SHA-256 over what is written
    EXPECT_EQ(digest, orvalis::test::digest("SHA256", standard));

    // Without [0] the first element is [1]; the reader must accept this and leave the CRL part
    // marked absent.
    const Bytes onlyOcsp = tlv(0x30, tlv(0xA1, tlv(0x30, p.basic[1])));
    RevocationValues second;
    ASSERT_GT(read(second, onlyOcsp), 0);
    EXPECT_FALSE(second.crlValsPresent);
    EXPECT_EQ(encode(second), onlyOcsp);
}

// The input holds the full responses, but the object keeps only the inner basic ones, in the same
// order. Encoding therefore yields the shorter standard form and not the bytes that were read.
TEST(RevocationValues, WholeOcspResponsesAreReadAsTheirBasicResponses) {
    Peers &p = peers();
    const Bytes whole = tlv(0x30, tlv(0xA1, tlv(0x30, cat({p.whole[0], p.whole[1]}))));
    RevocationValues values;
    ASSERT_GT(read(values, whole), 0);
    ASSERT_TRUE(values.ocspValsPresent);
    ASSERT_EQ(values.ocspVals.inner.GetCount(), 2);
    // GetNext returns the current element and advances pos, so the two calls below must stay in
    // this order.
    ListPosition pos = values.ocspVals.inner.GetHeadPosition();
    EXPECT_EQ(encode(*values.ocspVals.inner.GetNext(pos)), p.basic[0]);
    EXPECT_EQ(encode(*values.ocspVals.inner.GetNext(pos)), p.basic[1]);
    EXPECT_EQ(encode(values), tlv(0x30, tlv(0xA1, tlv(0x30, cat({p.basic[0], p.basic[1]})))));
}

TEST(RevocationValues, BodiesOutsideTheTypeAreRefused) {
    Peers &p = peers();
    const Bytes crls = tlv(0xA0, tlv(0x30, p.crl));
    const Bytes ocsp = tlv(0xA1, tlv(0x30, p.basic[0]));
    // Each body breaks one rule, and most are well-formed DER, so the refusal must come from the
    // type and not the lengths. The last one fails on length: the outer 0x30 announces 4 bytes,
    // but the inner 0xA0 claims 5 where only 2 remain.
    const struct {
        const char *name;
        Bytes der;
    } cases[] = {
        {"otherRevVals", tlv(0x30, tlv(0xA2, tlv(0x30, {})))},
        {"universal element", tlv(0x30, tlv(0x30, tlv(0x30, p.crl)))},
        {"four elements", tlv(0x30, cat({crls, ocsp, crls, ocsp}))},
        {"crl that is no crl", tlv(0x30, tlv(0xA0, tlv(0x30, tlv(0x30, {0x02, 0x01, 0x01}))))},
        {"response without bytes", tlv(0x30, tlv(0xA1, tlv(0x30, {0x30, 0x03, 0x0A, 0x01, 0x03})))},
        {"response bytes that are no basic response",
         tlv(0x30, tlv(0xA1, tlv(0x30, tlv(0x30, cat({{0x0A, 0x01, 0x00},
                                                      tlv(0xA0, tlv(0x30, cat({{0x06, 0x01, 0x01}, tlv(0x04, {0x05, 0x00})})))})))))},
        {"element cut short", Bytes{0x30, 0x04, 0xA0, 0x05, 0x30, 0x00}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh object per case keeps one failed read from affecting the next.
        RevocationValues values;
        EXPECT_LE(read(values, c.der), 0);
    }
}

}  // namespace
