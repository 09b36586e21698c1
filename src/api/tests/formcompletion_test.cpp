// Completing a verified signature to its long or archive form: which of
// references, values and archive timestamp each form and option 34 get.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "libutils/src/vidid.h"
#include "src/api/tests/cmsfixtures.h"
#include "src/api/tests/stubsignatureproperties.h"
#include "src/api/tests/updaterun.h"
#include "src/api/tests/verifypki.h"
#include "src/base/api/orvapi.h"
#include "src/base/api/orvmsgflags.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/orvctx.h"
#include "src/messages/signaturepropertiespkcs7.h"
#include "src/messages/signatureverifier.h"
#include "src/messages/smimectx.h"

namespace {

using orvalis::test::CmsMessage;
using orvalis::test::CmsSigners;
using orvalis::test::Bytes;
using orvalis::test::kContent;
using orvalis::test::readFileBytes;
using orvalis::test::reportText;
using orvalis::test::runCommand;
using orvalis::test::toHex;
using orvalis::test::writeFile;

// Records the additions in order: "refs", "values", "archive".
class RecordingSignature : public StubSignatureProperties {
public:
    void addValidationRefs(ItemsToArchive &) override {
        added += "refs ";
        form = SIGF_C;
    }
    void addValidationValues(ItemsToArchive &) override {
        added += "values ";
        form = SIGF_X_LONG;
    }
    void addArchiveForm(ORVctx *) override {
        added += "archive ";
        form = SIGF_A;
    }
    std::string added;
};

TEST(FormCompletion, WhatEachFormGets) {
    struct Case {
        int form;
        bool references;  // option 34
        const char *longForm;
        const char *archiveForm;
    };
    const Case cases[] = {
        {SIGF_BES, false, "values ", "values archive "},
        {SIGF_T, false, "values ", "values archive "},
        {SIGF_BES, true, "refs values ", "refs values archive "},
        {SIGF_T, true, "refs values ", "refs values archive "},
        {SIGF_C, true, "values ", "values archive "},
        // A signature with values gets no second values attribute.
        {SIGF_X_LONG, true, "", "archive "},
        {SIGF_A, true, "", "archive "},
    };
    for (const Case &c : cases) {
        ORVctx ctx;
        ctx.cfgManager.setOption(ORVOPT_ADD_COMPLETE_REFS, c.references ? 1 : 0, true);
        SignatureVerifier verifier(&ctx);
        RecordingSignature longForm, archiveForm;
        longForm.form = archiveForm.form = c.form;
        EXPECT_EQ(verifier.completeLongForm(&longForm), 0);
        EXPECT_EQ(longForm.added, c.longForm) << c.form << " " << c.references;
        EXPECT_EQ(verifier.completeArchiveForm(&archiveForm, &ctx), 0);
        EXPECT_EQ(archiveForm.added, c.archiveForm) << c.form << " " << c.references;
    }
}

// Without a collecting verification before it the signer's certificate is
// missing and the values cannot be made.
TEST(FormCompletion, ValuesNeedACollectingVerification) {
    CmsSigners &signers = CmsSigners::get();
    CmsMessage message(signers.sign(signers.signer("rsa"), kContent, {"-nodetach", "-cades"}));
    ORVctx ctx;
    SignaturePropertiesPkcs7 properties(&ctx, &message.signedData(), &message.signer(0), false, true);
    ASSERT_EQ(properties.analyze(0), 0);
    ASSERT_EQ(properties.form, SIGF_BES);
    SignatureVerifier verifier(&ctx);
    EXPECT_THROW(verifier.completeLongForm(&properties), VididException);
    SignatureVerifier archiving(&ctx);
    EXPECT_THROW(archiving.completeArchiveForm(&properties, &ctx), VididException);
}

// A CAdES-T signature of the test PKI completed to the archive form, then
// given a second archive timestamp: each step only adds what the form
// lacks, the earlier archive timestamp keeps verifying, and openssl
// verifies the message and every token.
class ArchiveCompletion : public verifypki::VerifyPkiSuite<> {
protected:
    // `der` completed to the archive form by a message context in the
    // archive mode (a collecting verification, then completeArchiveForm).
    Bytes archive(const Bytes &der) {
        auto ctx = pki->context({.servers = pki->tsaServers()});
        ctx->cfgManager.setOption(ORVOPT_SIGN_TS_REQUEST, 0, true);
        // The PKI's CRLs are older than the signature: accepted for the forms.
        ctx->cfgManager.setOption(ORVOPT_STRICT_FOR_FORMS, 0, true);
        SMIMEctx m(false, &ctx->report);
        useRawCms(m, *ctx);
        const UpdateRun run = runUpdate(m, der, MSG_ADD_ARCHIVE);
        EXPECT_EQ(run.result, 0) << reportText(*ctx);
        return run.output;
    }
    // The verdicts of the archive timestamps of `der`, newest first, after
    // orvUnprotectMessageFile; openssl verifies each token.
    std::vector<int> archiveVerdicts(const Bytes &der) {
        auto ctx = pki->context();
        writeFile(pki->file("unprotect.p7"), der);
        MsgInfo *list = nullptr;
        EXPECT_LE(orvUnprotectMessageFile(ctx.get(), pki->file("unprotect.p7").c_str(),
                                          pki->file("unprotect.out").c_str(), &list),
                  WORV_GENERIC_WARNING)
            << reportText(*ctx);
        std::vector<int> verdicts;
        if (!list || list->GetCount() != 1) {
            ADD_FAILURE() << "no record";
            if (list) orvDeleteObject(list);
            return verdicts;
        }
        SigInfo *info = list->GetHead();
        EXPECT_GE(info->status, SGN_PART_OK) << info->reason << reportText(*ctx);
        EXPECT_EQ(info->form, SIGF_A);
        for (int i = 0; i < info->getArchiveTimeStampCount(); ++i) {
            const std::shared_ptr<TimeStampToken> token = info->getArchiveTimeStamp(i);
            verdicts.push_back(token->status);
            EXPECT_TRUE(opensslVerifiesToken(*token)) << i;
        }
        orvDeleteObject(list);
        return verdicts;
    }
    // Unsigned attribute types of signer 0, sorted.
    static std::vector<std::string> unsignedTypes(const Bytes &der) {
        CmsMessage message(der);
        std::vector<std::string> types;
        ASNsetList<Attribute> &attributes = message.signer(0).unsignedAttrs;
        for (ListPosition pos = attributes.GetHeadPosition(); pos;) {
            std::string text;
            attributes.GetNext(pos)->attrType.toText(text);
            types.push_back(text);
        }
        std::sort(types.begin(), types.end());
        return types;
    }
    bool opensslVerifiesToken(TimeStampToken &token) {
        Bytes encoded;
        EXPECT_GT(token.token.encode(encoded), 0);
        writeFile(pki->file("archive.tst"), encoded);
        const auto r = runCommand({"openssl", "ts", "-verify", "-token_in", "-in", pki->file("archive.tst"),
                                   "-digest", toHex(token.info.imprint), "-CAfile", pki->root.certPem.string(),
                                   "-untrusted", pki->ca.certPem.string()});
        return r.ok() && r.out.find("Verification: OK") != std::string::npos;
    }
    bool opensslVerifiesMessage(const Bytes &der) {
        writeFile(pki->file("archived.p7"), der);
        const auto r = runCommand({"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in",
                                   pki->file("archived.p7"), "-CAfile", pki->root.certPem.string(), "-out",
                                   pki->file("archived.txt")});
        return r.ok() && readFileBytes(pki->file("archived.txt")) == kContent;
    }
};

TEST_F(ArchiveCompletion, ValuesOnceThenOneMoreArchiveTimestampEachTime) {
    const std::string token = "1.2.840.113549.1.9.16.2.14", certValues = "1.2.840.113549.1.9.16.2.23",
                      revocationValues = "1.2.840.113549.1.9.16.2.24", archiveV2 = "1.2.840.113549.1.9.16.2.48";
    // Sorted as unsignedTypes gives them.
    const Bytes t = pki->addSignatureTimestamp(pki->sign(pki->rsa, kContent, {"-nodetach", "-cades"}));
    // Option 34 off: values but no references.
    const Bytes archived = archive(t);
    EXPECT_EQ(unsignedTypes(archived), (std::vector<std::string>{token, certValues, revocationValues, archiveV2}));
    EXPECT_TRUE(opensslVerifiesMessage(archived));
    EXPECT_EQ(archiveVerdicts(archived), (std::vector<int>{SGN_OK}));

    // Already of the archive form: one more archive timestamp, nothing else
    // (most likely in the same second as the first, told apart by its serial).
    const Bytes again = archive(archived);
    EXPECT_EQ(unsignedTypes(again),
              (std::vector<std::string>{token, certValues, revocationValues, archiveV2, archiveV2}));
    EXPECT_TRUE(opensslVerifiesMessage(again));
    EXPECT_EQ(archiveVerdicts(again), (std::vector<int>{SGN_OK, SGN_OK}));
}

}  // namespace
