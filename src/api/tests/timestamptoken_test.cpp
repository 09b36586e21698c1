// Signature timestamps of openssl-made CAdES-T signatures from the test
// PKI's authority, verified by the nested verifier: the verdicts, option 12,
// a token over something else, tokens of authorities unfit for
// time-stamping, and a collecting verification that completes the tokens and
// the signature so that openssl still verifies both.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libutils/src/memfile.h"
#include "src/api/tests/verifypki.h"
#include "src/base/api/orvapi.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/orvctx.h"
#include "src/engine/siginfo.h"
#include "src/messages/msgctxhandle.h"
#include "src/messages/signaturepropertiespkcs7.h"
#include "src/messages/signatureverifier.h"
#include "src/messages/timestamptokenlist.h"

namespace {

using orvalis::test::Bytes;
using orvalis::test::CmsMessage;
using orvalis::test::kContent;
using orvalis::test::readFileBytes;
using orvalis::test::reportText;
using orvalis::test::runCommand;
using orvalis::test::writeFile;

// Authorities certified by the PKI's intermediate whose tokens resign.py
// makes: one fit for time-stamping, and those RFC 3161 does not let sign
// timestamps (without an extended key usage, with timeStamping not
// critical, with timeStamping beside a purpose the path check accepts).
struct Authority {
    const char *name;
    const char *extendedKeyUsage;
    bool fit;
    // `openssl ts -verify` judges the token as we do.
    bool opensslAgrees;
};
constexpr Authority kAuthorities[] = {
    {"tsa-fit", "extendedKeyUsage = critical,timeStamping\n", true, true},
    {"tsa-nopurpose", "", false, true},
    {"tsa-noncritical", "extendedKeyUsage = timeStamping\n", false, true},
    {"tsa-extrapurpose", "extendedKeyUsage = critical,timeStamping,1.3.6.1.4.1.32473.2.1.1.1\n", false, false},
};

class SignatureTimestamps : public verifypki::VerifyPkiSuite<> {
protected:
    // An attached CAdES-BES signature of the RSA signer.
    Bytes signature() { return pki->sign(pki->rsa, kContent, {"-nodetach", "-cades"}); }
    // `der` with a signature timestamp over `data` (the signature value when
    // empty) with an imprint of `digest`.
    Bytes withToken(const Bytes &der, const Bytes &data = {}, const std::string &digest = "sha256") {
        if (data.empty()) return pki->addSignatureTimestamp(der);
        writeFile(pki->file("cms.token"), pki->timeStampToken(data, digest));
        writeFile(pki->file("cms.in"), der);
        orvalis::test::runChecked({"/usr/bin/python3", pki->file("cmsedit.py"), "timestamp", pki->file("cms.in"),
                                   "0", pki->file("cms.token"), pki->file("cms.out")});
        return readFileBytes(pki->file("cms.out"));
    }
    // The verdict of signer 0 of `message` on `ctx`.
    void verify(ORVctx &ctx, CmsMessage &message, SignatureVerifier &verifier, SigInfo &info) {
        SignaturePropertiesPkcs7 properties(&ctx, &message.signedData(), &message.signer(0), false, false);
        verifier.verifySignatureETSI(&info, &properties, nullptr, nullptr);
        tokens = properties.getSignatureTimeStamps();
    }
    // `openssl ts -verify` of `token` over the signature value of `der`;
    // `why` gets its error output.
    bool opensslVerifiesToken(const TimeStampToken &token, const Bytes &der, std::string *why = nullptr) {
        Bytes encoded;
        EXPECT_GT(const_cast<TimeStampToken &>(token).token.encode(encoded), 0);
        writeFile(pki->file("check.tst"), encoded);
        writeFile(pki->file("check.data"), pki->signatureValue(der));
        const auto r = runCommand({"openssl", "ts", "-verify", "-token_in", "-in", pki->file("check.tst"), "-data",
                                   pki->file("check.data"), "-CAfile", pki->root.certPem.string(), "-untrusted",
                                   pki->ca.certPem.string()});
        if (why) *why = r.err;
        return r.ok() && r.out.find("Verification: OK") != std::string::npos;
    }
    // The index output of getSignatureTime.
    static int timeIndex(const SigInfo &info) {
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, index = 7;
        info.getSignatureTime(y, mo, d, h, mi, s, &index);
        return index;
    }

    std::vector<std::shared_ptr<TimeStampToken>> tokens;
};

TEST_F(SignatureTimestamps, CadesTWithATokenOfTheTrustedAuthority) {
    auto ctx = pki->context();
    CmsMessage message(withToken(signature()));
    SignatureVerifier verifier(ctx.get());
    SigInfo info;
    verify(*ctx, message, verifier, info);
    EXPECT_EQ(info.form, SIGF_T);
    // The token's time is the signature's time of existence: the CRLs,
    // issued an hour before, are older (reason 11).
    EXPECT_EQ(info.status, SGN_PART_OK) << reportText(*ctx);
    EXPECT_EQ(info.reason, 11);
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_TRUE(tokens[0]->verified);
    EXPECT_EQ(tokens[0]->status, SGN_OK);
    EXPECT_TRUE(tokens[0]->chosen);
    const SignedCertificate *authority = nullptr;
    tokens[0]->getCertificate(authority);
    ASSERT_NE(authority, nullptr);
    EXPECT_TRUE(*authority == *verifypki::decoded(pki->tsa));
    const std::string report = reportText(*ctx);
    EXPECT_NE(report.find("<WeryfikacjaZnacznikaCzasu>"), std::string::npos);
    EXPECT_NE(report.find("Znacznik czasu poprawnie zweryfikowany"), std::string::npos) << report;
    // Revocation data older than a token is no finding for the token.
    EXPECT_EQ(tokens[0]->reason, 0);
}

// Two positive tokens: with option 12 off the second stays unverified.
TEST_F(SignatureTimestamps, Option12) {
    const Bytes twice = withToken(withToken(signature()));
    for (const int option : {0, 1}) {
        auto ctx = pki->context();
        ctx->cfgManager.setOption(ORVOPT_VERIFY_ALL_TIMESTAMPS, option, true);
        CmsMessage message(twice);
        SignatureVerifier verifier(ctx.get());
        SigInfo info;
        verify(*ctx, message, verifier, info);
        EXPECT_EQ(info.status, SGN_PART_OK) << option;
        ASSERT_EQ(tokens.size(), 2u);
        EXPECT_TRUE(tokens[0]->verified);
        EXPECT_EQ(tokens[1]->verified, option != 0) << option;
        EXPECT_TRUE(tokens[0]->chosen);
        EXPECT_FALSE(tokens[1]->chosen);
    }
}

// A token over other data is invalid with reason 5 and its own signature
// is not verified: no entries of a nested verification.
TEST_F(SignatureTimestamps, TokenOverOtherDataIsInvalidWithoutNestedEntries) {
    const Bytes bes = signature();
    auto ctx = pki->context();
    CmsMessage message(withToken(bes, Bytes{'i', 'n', 'n', 'e'}));
    SignatureVerifier verifier(ctx.get());
    SigInfo info;
    verify(*ctx, message, verifier, info);
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0]->status, SGN_INV);
    EXPECT_EQ(tokens[0]->reason, 5);
    EXPECT_FALSE(tokens[0]->chosen);
    const std::string report = reportText(*ctx);
    EXPECT_NE(report.find("<WeryfikacjaZnacznikaCzasu></WeryfikacjaZnacznikaCzasu>"), std::string::npos) << report;
    EXPECT_EQ(report.find("Znacznik czasu"), std::string::npos) << report;
    // The signature's verdict is that of the signature without the token.
    auto plainCtx = pki->context();
    CmsMessage plain(bes);
    SignatureVerifier plainVerifier(plainCtx.get());
    SigInfo plainInfo;
    verify(*plainCtx, plain, plainVerifier, plainInfo);
    EXPECT_EQ(info.status, plainInfo.status) << report;
    EXPECT_EQ(info.reason, plainInfo.reason);
}

// A token of the authority over other data, pasted into a signature, gives
// the signature no time; a genuine token after it does. (The SHA-1 imprint
// makes the pasted token's attribute the shorter, so the first in DER order.)
TEST_F(SignatureTimestamps, OnlyATokenOverTheSignatureValueGivesTheSignatureTime) {
    const Bytes bes = signature();
    const Bytes other{'i', 'n', 'n', 'e'};
    const Bytes pasted = withToken(bes, other, "sha1");
    const Bytes both = withToken(pki->addSignatureTimestamp(bes), other, "sha1");
    for (const bool genuine : {false, true}) {
        SCOPED_TRACE(genuine);
        auto ctx = pki->context();
        CmsMessage message(genuine ? both : pasted);
        SignatureVerifier verifier(ctx.get());
        SigInfo info;
        verify(*ctx, message, verifier, info);
        ASSERT_EQ(info.timestamps.size(), genuine ? 2u : 1u) << reportText(*ctx);
        ASSERT_EQ(info.timestamps[0]->status, SGN_INV);
        EXPECT_TRUE(info.timestamps[0]->verified);
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, index = 7;
        ASSERT_EQ(orvGetSignatureTime(&info, &y, &mo, &d, &h, &mi, &s, &index), ORV_OK);
        if (genuine) {
            EXPECT_EQ(info.timestamps[1]->status, SGN_OK) << reportText(*ctx);
            EXPECT_EQ(index, 1);
            EXPECT_EQ(s, info.timestamps[1]->info.genTime.second);
        } else {
            EXPECT_EQ(index, -1);
            EXPECT_EQ(y, info.signingTime.year);
            EXPECT_EQ(s, info.signingTime.second);
        }
        EXPECT_EQ(info.hasVerifiedTimeStamp(), genuine);
    }
}

// A token whose TSTInfo is signed by a certificate without the sole critical
// id-kp-timeStamping purpose is invalid (openssl refuses it for its purpose
// alone) and gives the signature no time.
TEST_F(SignatureTimestamps, TokenOfAnAuthorityUnfitForTimeStampingIsInvalid) {
    const Bytes bes = signature();
    for (const Authority &row : kAuthorities) {
        SCOPED_TRACE(row.name);
        const verifypki::Issued &authority = pki->authority(row.name, row.extendedKeyUsage);
        const Bytes der = pki->addSignatureTimestamp(bes, 0, &authority);
        auto ctx = pki->context();
        CmsMessage message(der);
        SignatureVerifier verifier(ctx.get());
        SigInfo info;
        verify(*ctx, message, verifier, info);
        const std::string report = reportText(*ctx);
        ASSERT_EQ(tokens.size(), 1u) << report;
        EXPECT_EQ(tokens[0]->status, row.fit ? SGN_OK : SGN_INV) << report;
        EXPECT_EQ(tokens[0]->reason, row.fit ? 0 : 2);
        EXPECT_EQ(tokens[0]->chosen, row.fit);
        EXPECT_EQ(timeIndex(info), row.fit ? 0 : -1);
        EXPECT_EQ(report.find("nie posiada jedynego, krytycznego zastosowania do znakowania czasem") !=
                      std::string::npos,
                  !row.fit)
            << report;
        // OpenSSL overlooks a purpose it does not know beside timeStamping.
        if (!row.opensslAgrees) continue;
        std::string why;
        EXPECT_EQ(opensslVerifiesToken(*tokens[0], der, &why), row.fit) << why;
        if (!row.fit) {
            EXPECT_NE(why.find("unsuitable certificate purpose"), std::string::npos) << why;
        }
    }
}

// Adding a signature timestamp from a server whose tokens such a certificate
// signs fails, even with unverifiable tokens accepted (option 4).
TEST_F(SignatureTimestamps, TimestampingRefusesTokensOfAnAuthorityUnfitForTimeStamping) {
    const Bytes bes = signature();
    for (const Authority &row : kAuthorities) {
        SCOPED_TRACE(row.name);
        pki->authority(row.name, row.extendedKeyUsage);
        auto ctx = pki->context({.servers = pki->tsaServers(std::string("/resigned/") + row.name)});
        ctx->cfgManager.setOption(ORVOPT_SIGN_TS_REQUEST, 0, true);
        ctx->cfgManager.setOption(ORVOPT_ACCEPT_UNVERIFIED_TS, 1, true);
        MessageContext m;
        ASSERT_EQ(orvCreateMsgCtx(&m.message, ctx.get()), ORV_OK);
        MemFile in;
        in.Write(static_cast<std::int32_t>(bes.size()), bes.data());
        in.Seek(0);
        MemFile out;
        const int r = orvTimeStampMsgSignatureGF(m.message, nullptr, &in, &out);
        const std::string report = reportText(*ctx);
        EXPECT_EQ(r, row.fit ? ORV_OK : EORV_TS_ALL_SERVERS_FAIL) << report;
        EXPECT_EQ(report.find("znacznik czasu niezaakceptowany z powodu wyniku weryfikacji") != std::string::npos,
                  !row.fit)
            << report;
    }
}

// A collecting verification gives the token its own certificate and
// revocation values; the signature's long form then carries the token's
// validation data too. openssl verifies the message and the token after.
TEST_F(SignatureTimestamps, CollectionCompletesTheTokenAndTheSignature) {
    auto ctx = pki->context();
    const Bytes original = withToken(signature());
    CmsMessage message(original);
    SignatureVerifier verifier(ctx.get());
    verifier.collectValidationData = true;
    SigInfo info;
    SignaturePropertiesPkcs7 properties(ctx.get(), &message.signedData(), &message.signer(0), false, false);
    verifier.verifySignatureETSI(&info, &properties, nullptr, nullptr);
    ASSERT_EQ(info.status, SGN_PART_OK) << reportText(*ctx);
    ASSERT_EQ(properties.getSignatureTimeStamps()[0]->status, SGN_OK);
    ASSERT_FALSE(verifier.itemsToArchive.timestampValues.certificates.items.empty());
    EXPECT_TRUE(verifier.itemsToArchive.timestampValues.certificates.contains(*verifypki::decoded(pki->tsa)));
    EXPECT_EQ(verifier.completeLongForm(&properties), 0);
    EXPECT_EQ(properties.form, SIGF_X_LONG);
    Bytes completed;
    ASSERT_GT(message.info.encode(completed), 0);

    // Read back: the token is of the long form and every part verifies.
    auto again = pki->context();
    CmsMessage reread(completed);
    SignaturePropertiesPkcs7 read(again.get(), &reread.signedData(), &reread.signer(0), false, false);
    ASSERT_EQ(read.analyze(0), 0) << reportText(*again);
    EXPECT_EQ(read.form, SIGF_X_LONG);
    ASSERT_EQ(read.getSignatureTimeStamps().size(), 1u);
    TimeStampToken &token = *read.getSignatureTimeStamps()[0];
    SignaturePropertiesPkcs7 tokenProperties(again.get(), &token.token.content.inner,
                                             token.token.content.inner.signerInfos.GetHead(), true, false);
    ASSERT_EQ(tokenProperties.analyze(0), 0);
    EXPECT_EQ(tokenProperties.form, SIGF_X_LONG);
    EXPECT_TRUE(opensslVerifiesToken(token, completed));
    writeFile(pki->file("completed.p7"), completed);
    const auto verified = runCommand({"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in",
                                      pki->file("completed.p7"), "-CAfile", pki->root.certPem.string(), "-out",
                                      pki->file("completed.txt")});
    EXPECT_TRUE(verified.ok()) << verified.err;
    EXPECT_EQ(readFileBytes(pki->file("completed.txt")), kContent);

    // A second collecting verification of the completed signature changes nothing.
    SignatureVerifier second(again.get());
    second.collectValidationData = true;
    SigInfo secondInfo;
    SignaturePropertiesPkcs7 secondProperties(again.get(), &reread.signedData(), &reread.signer(0), false, false);
    second.verifySignatureETSI(&secondInfo, &secondProperties, nullptr, nullptr);
    EXPECT_EQ(secondInfo.status, SGN_PART_OK) << reportText(*again);
    EXPECT_EQ(second.completeLongForm(&secondProperties), 0);
    Bytes unchanged;
    ASSERT_GT(reread.info.encode(unchanged), 0);
    EXPECT_EQ(unchanged, completed);
}

// A token without the authority's certificate: its signer is found in the
// validation data the context offers for timestamp tokens.
TEST_F(SignatureTimestamps, AuthorityCertificateFromTheContextsTimestampValues) {
    const Bytes bes = signature();
    writeFile(pki->file("bare.data"), pki->signatureValue(bes));
    orvalis::test::runChecked({"openssl", "ts", "-query", "-data", pki->file("bare.data"), "-sha256", "-out",
                               pki->file("bare.tsq")});
    orvalis::test::runChecked({"openssl", "ts", "-reply", "-config", pki->file("tsa.cnf"), "-queryfile",
                               pki->file("bare.tsq"), "-token_out", "-out", pki->file("cms.token")});
    writeFile(pki->file("cms.in"), bes);
    orvalis::test::runChecked({"/usr/bin/python3", pki->file("cmsedit.py"), "timestamp", pki->file("cms.in"), "0",
                               pki->file("cms.token"), pki->file("cms.out")});
    const Bytes der = readFileBytes(pki->file("cms.out"));
    SignatureCrtValues offered;
    offered.items.push_back(verifypki::decoded(pki->tsa));
    for (const bool offer : {false, true}) {
        auto ctx = pki->context();
        if (offer) ctx->timestampCertificateValues = &offered;
        CmsMessage message(der);
        SignatureVerifier verifier(ctx.get());
        SigInfo info;
        verify(*ctx, message, verifier, info);
        ASSERT_EQ(tokens.size(), 1u);
        EXPECT_EQ(tokens[0]->status, offer ? SGN_OK : SGN_NOT_VER) << offer << reportText(*ctx);
        EXPECT_EQ(tokens[0]->chosen, offer);
    }
}

// The timestamp client takes a token of a trusted authority as the nested
// verifier judges it: delivered without the warning of an unverified token.
TEST_F(SignatureTimestamps, TimestampClientVerifiesTheTokenItReceives) {
    auto ctx = pki->context({.servers = pki->tsaServers()});
    ctx->cfgManager.setOption(ORVOPT_SIGN_TS_REQUEST, 0, true);
    const Bytes digest(32, 0x5a);
    TimeStampResponses responses;
    ASSERT_EQ(requestTimeStampToken(ctx.get(), nullptr, digest.data(), 32, 3, &responses), ORV_OK)
        << reportText(*ctx);
    EXPECT_EQ(responses.GetCount(), 1);
    EXPECT_EQ(ctx->warnings & WARN_TS_VERIF, 0u);
    EXPECT_NE(reportText(*ctx).find("Znacznik czasu poprawnie zweryfikowany"), std::string::npos)
        << reportText(*ctx);
}

}  // namespace
