// Completing a verified signature to its long or archive form: which of
// references, values and archive timestamp each form and option 34 get.

#include <gtest/gtest.h>

#include <string>

#include "libutils/src/vidid.h"
#include "src/api/orvctx.h"
#include "src/api/signaturepropertiespkcs7.h"
#include "src/api/signatureverifier.h"
#include "src/api/tests/cmsfixtures.h"
#include "src/api/tests/stubsignatureproperties.h"

namespace {

using orvalis::test::CmsMessage;
using orvalis::test::CmsSigners;
using orvalis::test::kContent;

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

}  // namespace
