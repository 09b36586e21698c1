// The verification tests' PKI as openssl sees it: the verdicts of
// `openssl verify` over its certificates and CRLs, its OCSP responders, its
// distribution points, its signatures and timestamps.

#include "src/api/tests/verifypki.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using orvalis::test::runCommand;
using verifypki::Bytes;
using verifypki::Issued;
using verifypki::kDay;
using verifypki::VerifyPki;

// Ten bytes with no line end. The attached, detached and timestamp checks below all compare
// against exactly these bytes.
const Bytes kContent = {'U', 'm', 'o', 'w', 'a', ' ', 'n', 'r', ' ', '7'};

// The X509_V_ERR number of `openssl verify -crl_check_all` of `cert` with
// the intermediate untrusted and `crls`; 0 when it verifies.
int opensslVerdict(VerifyPki &pki, const Issued &cert, const std::vector<Bytes> &crls) {
    // The CRLs are joined into one PEM text because they are handed over through a single
    // -CRLfile. Each call overwrites the same file, so two calls on one PKI must not overlap.
    std::string text;
    for (const Bytes &crl : crls) text += orvalis::test::derToPem(crl, "X509 CRL");
    orvalis::test::writeFile(pki.dir.file("oracle-crls.pem"), text);
    // -crl_check_all wants a CRL for every certificate of the chain, not only the leaf, so a clean
    // verdict needs the root's CRL as well as the intermediate's.
    const auto r = runCommand({"openssl", "verify", "-crl_check_all", "-CAfile", pki.root.certPem.string(),
                               "-untrusted", pki.ca.certPem.string(), "-CRLfile", pki.file("oracle-crls.pem"),
                               cert.certPem.string()});
    if (r.ok()) return 0;
    const std::string all = r.out + r.err;
    // For "error 23 at 0 depth lookup", skipping the six characters of "error " leaves atoi at
    // "23", where it stops at the space. Only the first error printed counts; -1 means the command
    // failed without printing one.
    const std::size_t at = all.find("error ");
    return at == std::string::npos ? -1 : std::atoi(all.c_str() + at + 6);
}

class PkiWithCrls : public verifypki::VerifyPkiSuite<> {};
class PkiWithOcsp : public verifypki::VerifyPkiSuite<true, false> {};

TEST_F(PkiWithCrls, CertificatesAndCrlsBesideOpensslVerify) {
    // The rows hold references into the fixture's PKI, so nothing is copied. In openssl's
    // numbering 10 is an expired certificate, 9 one not yet valid and 23 a revoked one; a
    // certificate on hold also counts as revoked.
    const struct {
        const Issued &cert;
        int error;
    } rows[] = {{pki->rsa, 0},         {pki->pss, 0},      {pki->ec, 0},        {pki->dsa, 0},
                {pki->encipherOnly, 0}, {pki->tsa, 0},      {pki->expired, 10},  {pki->notYetValid, 9},
                {pki->revoked, 23},     {pki->onHold, 23}};
    for (const auto &row : rows)
        EXPECT_EQ(opensslVerdict(*pki, row.cert, {pki->rootCrl, pki->caCrl}), row.error) << row.cert.name;
    // The leaf is good in both cases here, so the verdict comes from the CRLs alone: 12 is an
    // expired CRL, 3 a CRL that could not be found.
    EXPECT_EQ(opensslVerdict(*pki, pki->rsa, {pki->rootCrl, pki->staleCrl(pki->ca)}), 12);
    EXPECT_EQ(opensslVerdict(*pki, pki->rsa, {pki->rootCrl}), 3);
}

TEST_F(PkiWithCrls, DistributionPointsServeThePublishedCrl) {
    // The body is printed as hex so that binary DER survives the captured text output. urlopen
    // raises on an HTTP error, which makes the command fail; the check after withdraw() relies on
    // that.
    const auto fetch = [&](const std::string &url) {
        return runCommand({"/usr/bin/python3", "-c",
                           "import sys, urllib.request\nsys.stdout.write(urllib.request.urlopen(sys.argv[1]).read().hex())",
                           url});
    };
    const auto served = fetch(pki->crlUrl(pki->ca));
    ASSERT_TRUE(served.ok()) << served.err;
    EXPECT_EQ(served.out, orvalis::test::toHex(pki->caCrl));
    const std::string text = orvalis::test::runChecked({"openssl", "x509", "-in", pki->rsa.certPem.string(), "-noout",
                                                        "-ext", "crlDistributionPoints"});
    EXPECT_NE(text.find(pki->crlUrl(pki->ca)), std::string::npos) << text;
    pki->withdraw(pki->ca);
    EXPECT_FALSE(fetch(pki->crlUrl(pki->ca)).ok());
    // The PKI is a static member that outlives this test, so the CRL is put back for whatever runs
    // next.
    pki->publish(pki->ca, pki->caCrl);
}

TEST_F(PkiWithCrls, SignaturesAndTimestampsVerifyWithOpenssl) {
    using verifypki::joined;
    const struct {
        const char *name;
        std::vector<const Issued *> signers;
        std::vector<std::string> options;
    } rows[] = {
        {"attached RSA", {&pki->rsa}, verifypki::kAttached},
        {"detached CAdES EC", {&pki->ec}, verifypki::kCades},
        {"PSS", {&pki->pss}, {}},
        {"RSA, no attributes", {&pki->rsa}, verifypki::kNoAttributes},
        {"DSA with SHA-1 by key id", {&pki->dsa}, joined({verifypki::kSha1, verifypki::kKeyId})},
        {"two signers", {&pki->rsa, &pki->ec}, verifypki::kAttached},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const Bytes signature = pki->sign(row.signers, kContent, row.options);
        // The last signer gets the timestamp: index 0 for a single signer, 1 for the row with two.
        const Bytes stamped = pki->addSignatureTimestamp(signature, static_cast<int>(row.signers.size()) - 1);
        orvalis::test::writeFile(pki->dir.file("row.p7"), stamped);
        // The ts -verify after the loop reads this file too, so it must still hold kContent then.
        orvalis::test::writeFile(pki->dir.file("row.txt"), kContent);
        // Only the root is given, so the intermediate has to come from the signature itself.
        // -binary keeps openssl from translating line ends, and -purpose any lifts the S/MIME
        // purpose check on the signer certificates.
        const auto verified = runCommand({"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in",
                                          pki->file("row.p7"), "-content", pki->file("row.txt"), "-CAfile",
                                          pki->root.certPem.string(), "-purpose", "any", "-out", "/dev/null"});
        EXPECT_TRUE(verified.ok()) << verified.err;
        // cms -verify does not check unsigned attributes, so its success says nothing about the
        // timestamp; the printed structure shows that it is there.
        const std::string printed = orvalis::test::runChecked(
            {"openssl", "cms", "-cmsout", "-print", "-inform", "DER", "-in", pki->file("row.p7")});
        EXPECT_NE(printed.find("id-smime-aa-timeStampToken"), std::string::npos);
        // The token covers the value of the signer it was added to.
        const Bytes value = pki->signatureValue(stamped, static_cast<int>(row.signers.size()) - 1);
        EXPECT_EQ(value, pki->signatureValue(signature, static_cast<int>(row.signers.size()) - 1));
    }
    // openssl ts -verify of a token of the authority.
    const Bytes token = pki->timeStampToken(kContent);
    orvalis::test::writeFile(pki->dir.file("token.der"), token);
    // ts -verify gets no -untrusted file here, so the intermediate goes into the trusted file
    // beside the root.
    orvalis::test::writeFile(pki->dir.file("chain.pem"), pki->root.pem + pki->ca.pem);
    // -token_in says that the input is a bare token, not a whole timestamp response.
    const auto tokenCheck = runCommand({"openssl", "ts", "-verify", "-token_in", "-in", pki->file("token.der"),
                                        "-data", pki->file("row.txt"), "-CAfile", pki->file("chain.pem")});
    EXPECT_TRUE(tokenCheck.ok()) << tokenCheck.out << tokenCheck.err;
}

TEST_F(PkiWithCrls, ContextTrustsTheRootWithTheCrlsInstalled) {
    verifypki::ContextPtr ctx = pki->context();
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(pki->installCrl(*ctx, pki->staleCrl(pki->ca)), EORV_OLD_CRL);
    verifypki::ContextPtr bare = pki->context({.intermediateInStore = false, .installCrls = false, .networkOff = true});
    ASSERT_NE(bare, nullptr);
    // Starting from 0 makes the expected 1 proof that the option was really read.
    int value = 0;
    ASSERT_EQ(orvGetOption(bare.get(), ORVOPT_NO_NET, &value), ORV_OK);
    EXPECT_EQ(value, 1);
}

TEST_F(PkiWithOcsp, RespondersAnswerFromTheIndex) {
    orvalis::test::writeFile(pki->dir.file("chain.pem"), pki->root.pem + pki->ca.pem);
    // openssl prints the status after the certificate's file name, as in "x.pem: good", hence the
    // colon in the searches. Each call asks the responder anew; the one in the failure message
    // runs only when the check fails.
    const auto status = [&](const Issued &cert) {
        const auto r = runCommand({"openssl", "ocsp", "-issuer", pki->ca.certPem.string(), "-cert",
                                   cert.certPem.string(), "-url", pki->ocspUrl(pki->ca), "-CAfile",
                                   pki->file("chain.pem")});
        return r.out + r.err;
    };
    EXPECT_NE(status(pki->rsa).find(": good"), std::string::npos) << status(pki->rsa);
    EXPECT_NE(status(pki->revoked).find(": revoked"), std::string::npos) << status(pki->revoked);
    // A fresh certificate is revoked here so that the shared ones keep their status. Asking before
    // and after revoke() shows that the changed answer comes from the revocation.
    const Issued extra = pki->issue("extra", "Nowy Podpisujący", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"},
                                    verifypki::kSignerKeyUsage, pki->ca);
    EXPECT_NE(status(extra).find(": good"), std::string::npos) << status(extra);
    pki->revoke(extra, -60, "keyCompromise");
    EXPECT_NE(status(extra).find(": revoked"), std::string::npos) << status(extra);
    const std::string text = orvalis::test::runChecked(
        {"openssl", "x509", "-in", extra.certPem.string(), "-noout", "-ext", "authorityInfoAccess"});
    EXPECT_NE(text.find(pki->ocspUrl(pki->ca)), std::string::npos) << text;
}

}  // namespace
