// Signatures with a signature timestamp, and the long-term and archive forms
// made right after signing: the tokens checked by `openssl ts -verify`, the
// forms' attributes as openssl prints them.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "src/api/tests/verifypki.h"
#include "src/messages/signatureverifier.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovtaskparam.h"
#include "src/qtgui/tests/signingsetup.h"
#include "src/qtgui/tests/signpeers.h"

namespace {

namespace fs = std::filesystem;
using namespace signpeers;
using signingsetup::SigningSetup;
using signingsetup::TaskOutcome;

const std::string kText = "Protokół odbioru.\n";

// tokens.py CMS SIGNATURE TOKEN: the first signer's signature value and its
// signature timestamp token (empty when it has none).
const char kTokensScript[] = R"PY(
import sys
from asn1crypto import cms
info = cms.ContentInfo.load(open(sys.argv[1], 'rb').read())
signer = info['content']['signer_infos'][0]
open(sys.argv[2], 'wb').write(signer['signature'].native)
token = b''
attrs = signer['unsigned_attrs']
if attrs.native is not None:
    for attr in attrs:
        if attr['type'].dotted == '1.2.840.113549.1.9.16.2.14':
            token = attr['values'][0].dump()
open(sys.argv[3], 'wb').write(token)
)PY";

class SigningForms : public testing::Test {
protected:
    virtual bool trustedCrls() const { return true; }
    void SetUp() override
    {
        if (!signingsetup::unavailable().empty())
            GTEST_SKIP() << signingsetup::unavailable();
        signingsetup::Options options;
        options.timestampServer = true;
        setup = std::make_unique<SigningSetup>(options);
        ASSERT_NE(setup->context().coreCtx, nullptr);
        setup->trustPki(trustedCrls());
        // The PKI's CRLs were issued before the signatures made here: the
        // forms take the verdict at the signing time as it is.
        orvSetOption(setup->context().coreCtx, ORVOPT_STRICT_FOR_FORMS, 0);
        script = setup->write("tokens.py", kTokensScript);
    }

    QSharedPointer<OVTaskParam> signFile(const fs::path &input, int format, int type, int form)
    {
        const auto task = setup->signTask(input, format, type, form);
        outcome = setup->sign(task);
        EXPECT_LE(outcome.code, 10) << outcome.code << outcome.resultTexts().toStdString();
        EXPECT_GE(outcome.code, 0) << setup->context().errorText(outcome.code).toStdString();
        return task;
    }

    // `openssl ts -verify` of the signature timestamp of the CMS `der`
    // against its signature value.
    void timestampVerifies(const fs::path &der)
    {
        const fs::path value = der.string() + ".value", token = der.string() + ".tst";
        orvalis::test::runChecked({"/usr/bin/python3", script.string(), der.string(), value.string(), token.string()});
        ASSERT_GT(fs::file_size(token), 0u) << "no signature timestamp";
        const verifypki::VerifyPki &pki = signingsetup::pki();
        const auto result = runCommand({"openssl", "ts", "-verify", "-data", value.string(), "-in", token.string(),
                                        "-token_in", "-CAfile", pki.root.certPem.string(), "-untrusted",
                                        pki.ca.certPem.string()});
        EXPECT_TRUE(result.ok()) << result.out << result.err;
        EXPECT_NE(result.out.find("Verification: OK"), std::string::npos) << result.out;
    }

    // What `openssl cms -cmsout -print` shows of the DER CMS.
    std::string printed(const fs::path &der)
    {
        return orvalis::test::runChecked({"openssl", "cms", "-cmsout", "-print", "-inform", "DER", "-in", der.string()});
    }

    std::unique_ptr<SigningSetup> setup;
    fs::path script;
    TaskOutcome outcome;
};

TEST_F(SigningForms, SignatureTimestampsAreValidTokensOverTheSignatureValue)
{
    const fs::path input = setup->write("protokół.txt", kText);
    for (const int type : {1, 2}) {
        SCOPED_TRACE(type == 1 ? "attached" : "detached");
        const auto task = signFile(input, 1, type, 5);
        const fs::path output = path(task->outputPath);
        cmsVerified(output, type == 2 ? input : fs::path());
        timestampVerifies(output);
        fs::remove(output);
    }
    // Without the form the signature has no timestamp.
    const auto basic = signFile(input, 1, 1, 4);
    const fs::path value = setup->folder() / "v", token = setup->folder() / "t";
    orvalis::test::runChecked({"/usr/bin/python3", script.string(), path(basic->outputPath).string(), value.string(),
                               token.string()});
    EXPECT_EQ(fs::file_size(token), 0u);
}

TEST_F(SigningForms, XmlAndPdfSignaturesCarryTheirTimestamp)
{
    const auto xml = signFile(setup->write("umowa.txt", kText), 0, 1, 5);
    const std::string signature = read(path(xml->outputPath));
    EXPECT_NE(signature.find("SignatureTimeStamp"), std::string::npos) << signature;
    EXPECT_NE(signature.find("EncapsulatedTimeStamp"), std::string::npos);
    xmlsecVerified(path(xml->outputPath));

    const auto pdf = signFile(setup->write("umowa.pdf", pdfDocument()), 3, 1, 5);
    pdfsigReport(path(pdf->outputPath));
    // The CMS of the document's signature, as pdfsig dumps it.
    const fs::path before = fs::current_path();
    fs::current_path(setup->folder());
    const auto dumped = runCommand({"pdfsig", "-dump", path(pdf->outputPath).string()});
    fs::current_path(before);
    ASSERT_TRUE(dumped.ok()) << dumped.err;
    fs::path cms;
    for (const auto &entry : fs::directory_iterator(setup->folder()))
        if (entry.path().extension() == ".sig0" || entry.path().filename().string().find(".sig") != std::string::npos)
            cms = entry.path();
    ASSERT_FALSE(cms.empty()) << dumped.out;
    timestampVerifies(cms);
}

TEST_F(SigningForms, LongTermAndArchiveFormsFollowTheSignatureWithTheirOwnResult)
{
    const fs::path input = setup->write("aneks.txt", kText);
    const struct {
        int form;
        int action;
        const char *attribute;
    } rows[] = {
        {9, 8, "id-smime-aa-ets-revocationValues"},
        {12, 9, "1.2.840.113549.1.9.16.2.48"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.form);
        const auto task = signFile(input, 1, 1, row.form);
        ASSERT_EQ(outcome.results.size(), 2) << outcome.resultTexts().toStdString();
        // The signature's own entry first, the form's after it.
        EXPECT_EQ(outcome.results[0].actionType, 0);
        EXPECT_EQ(outcome.results[1].actionType, row.action);
        EXPECT_LE(outcome.results[1].code, 10) << outcome.resultTexts().toStdString();
        EXPECT_GE(outcome.results[1].code, 0);
        const fs::path output = path(task->outputPath);
        EXPECT_FALSE(fs::exists(path(task->temporaryOutputPath + ".001")));
        EXPECT_EQ(cmsVerified(output), kText);
        const std::string text = printed(output);
        EXPECT_NE(text.find(row.attribute), std::string::npos) << text.substr(0, 6000);
        fs::remove(output);
    }
}

// The engine has no CRLs and their distribution points answer nothing.
class SigningFormsWithoutCrls : public SigningForms {
protected:
    bool trustedCrls() const override { return false; }
};

TEST_F(SigningFormsWithoutCrls, AFailedLongTermStepKeepsTheSignature)
{
    verifypki::VerifyPki &pki = signingsetup::pki();
    pki.withdraw(pki.ca);
    pki.withdraw(pki.root);
    const auto task = signFile(setup->write("aneks.txt", kText), 1, 1, 9);
    pki.publish(pki.ca, pki.caCrl);
    pki.publish(pki.root, pki.rootCrl);
    EXPECT_LE(outcome.code, 10);
    ASSERT_EQ(outcome.results.size(), 2);
    EXPECT_EQ(outcome.results[1].actionType, 8);
    EXPECT_GT(outcome.results[1].code, 10) << "the long-term step did not fail";
    // The plain signature is in place; the half-made form is gone.
    EXPECT_EQ(cmsVerified(path(task->outputPath)), kText);
    EXPECT_FALSE(fs::exists(path(task->temporaryOutputPath + ".001")));
}

}  // namespace
