/*
 * Gives the countersigning, time-stamping, countersignature verification and text-form
 * unprotecting calls arguments they have to refuse, and checks the exact result code of each.
 * SetUp derives three contexts from one another, which differ in authentication and key usage, so
 * that a table row can pick the state it needs. The input file holds four bytes that are no
 * message, so even a row with a usable context and valid paths ends in a refusal. After each file
 * call the tests also check that no output file exists, and at the end they read the report
 * gathered in the authenticated context.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "libutils/src/memfile.h"
#include "src/api/apiint.h"
#include "src/base/api/orvapi.h"
#include "src/base/orvresultcodes.h"
#include "src/stores/dbconfig.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/engine/siginfo.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;

// Contexts on a memory profile, an input file and an output path.
class MessageOperations : public testing::Test {
protected:
    void SetUp() override {
        ::setenv("ORVALIS_REGISTRY_ROOT", root.path().c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", root.path().c_str(), 1);
        orvalis::test::writeFile(input, std::string("dane"));
        std::unique_ptr<OrvProfile> profile = createProfile(ORVPROFILE_MEMORY);
        profile->name = "Testowy";
        profile->dbConfig->setParam("dbtype", "w pamieci");
        profile->dbConfig->setParam("dbname", "messageops");
        ASSERT_EQ(orvInitEx(&initialised, profile.release()), ORV_OK);
        // The clone is taken before authentication, which leaves initialised as the context that
        // has not been authenticated.
        ASSERT_EQ(orvCloneCtx(initialised, &authenticated), ORV_OK);
        ASSERT_EQ(orvAuthenticateEx(authenticated, 0), ORV_OK);
        // Cloned after authentication, so noKeys inherits it and differs from its source in
        // keyUsage. A refusal of this context alone is therefore due to the missing key usage.
        ASSERT_EQ(orvCloneCtx(authenticated, &noKeys), ORV_OK);
        noKeys->keyUsage = 0;
        xmlMessage.format = SIG_XML;
        signedXml.format = SIG_XML;
        // One empty signature record takes signedXml past the check that stops xmlMessage, so its
        // rows fail later, on the content of the file.
        signedXml.AddTail(new SigInfo);
    }
    void TearDown() override {
        // GoogleTest runs TearDown even after a fatal failure in SetUp, and then some of these
        // pointers are still null.
        for (ORVctx *ctx : {initialised, authenticated, noKeys}) {
            if (ctx) {
                EXPECT_EQ(orvDeinit(ctx), 0);
            }
        }
    }

    // Must stay ahead of the paths below: members are initialised in the order of their
    // declaration, and input, output and badOutput are built from root.
    orvalis::test::TempDir root;
    const fs::path input = root.file("in.p7s");
    const fs::path output = root.file("out.p7s");
    // The folder "missing" is never created, so this path cannot be opened for writing.
    const fs::path badOutput = root.file("missing") / "out.p7s";
    ORVctx *initialised = nullptr;
    ORVctx *authenticated = nullptr;
    ORVctx *noKeys = nullptr;
    alignas(ORVctx) char foreign[sizeof(ORVctx)] = {};
    MsgInfoPkcs7 cmsMessage;
    MsgInfoXml xmlMessage;
    MsgInfoXml signedXml;
};

using FileCall = std::function<int(ORVctx *, MsgInfo *, const char *, const char *)>;

TEST_F(MessageOperations, CountersigningChecksItsArgumentsAndLeavesNoOutput) {
    // Each wrapper fixes the last argument, 1 for one function and 0 for the other, so that both
    // fit FileCall and run through the same rows.
    const std::pair<const char *, FileCall> kFunctions[] = {
        {"orvCounterSignAllSignaturesFile",
         [](ORVctx *c, MsgInfo *m, const char *in, const char *out) {
             return orvCounterSignAllSignaturesFile(c, m, in, out, 1);
         }},
        {"orvCounterSignAllDetachedSignaturesFile",
         [](ORVctx *c, MsgInfo *m, const char *in, const char *out) {
             return orvCounterSignAllDetachedSignaturesFile(c, m, in, out, 0);
         }},
    };
    auto *foreignCtx = reinterpret_cast<ORVctx *>(foreign);
    const fs::path missing = root.file("none.p7s");
    // The results also fix the order of the checks. The input is no message in most rows, yet a
    // context without authentication or key usage must get its own code; if the content were
    // judged first, those rows would end in EORV_INV_ORV_MSG.
    const struct {
        const char *name;
        ORVctx *ctx;
        MsgInfo *msg;
        const char *in;
        const char *out;
        int result;
    } kRows[] = {
        {"no context", nullptr, &cmsMessage, input.c_str(), output.c_str(), EORV_API_INV_PAR},
        {"no message", authenticated, nullptr, input.c_str(), output.c_str(), EORV_API_INV_PAR},
        {"no input", authenticated, &cmsMessage, nullptr, output.c_str(), EORV_API_INV_PAR},
        {"no output", authenticated, &cmsMessage, input.c_str(), nullptr, EORV_API_INV_PAR},
        {"foreign context", foreignCtx, &cmsMessage, input.c_str(), output.c_str(), EORV_API_INV_CTX},
        {"missing input", authenticated, &cmsMessage, missing.c_str(), output.c_str(), EORV_OP_INFILE},
        {"output folder missing", authenticated, &cmsMessage, input.c_str(), badOutput.c_str(), EORV_OP_OUTFILE},
        {"not authenticated", initialised, &cmsMessage, input.c_str(), output.c_str(), EORV_API_NOT_INITED},
        {"no key usage", noKeys, &cmsMessage, input.c_str(), output.c_str(), EORV_KEYS_NOT_PRES},
        {"not a message", authenticated, &cmsMessage, input.c_str(), output.c_str(), EORV_INV_ORV_MSG},
        {"XML without signatures", authenticated, &xmlMessage, input.c_str(), output.c_str(),
         EORV_FILE_NOT_SGN_FOR_COUNTERSGN},
        {"XML record, not a message", authenticated, &signedXml, input.c_str(), output.c_str(), EORV_INV_ORV_MSG},
        {"XML, not authenticated", initialised, &signedXml, input.c_str(), output.c_str(), EORV_API_NOT_INITED},
    };
    for (const auto &[function, call] : kFunctions) {
        for (const auto &row : kRows) {
            EXPECT_EQ(call(row.ctx, row.msg, row.in, row.out), row.result) << function << ": " << row.name;
            // Checked after every row, because a later call could remove or replace a file that an
            // earlier one left behind.
            EXPECT_FALSE(fs::exists(output)) << function << ": " << row.name;
            // The four bytes of "dane" must survive: a refused call may not truncate or rewrite
            // its input.
            EXPECT_EQ(orvalis::test::readFileBytes(input).size(), 4u) << row.name;
        }
    }
    EXPECT_EQ(authenticated->keyManager.wipePinsOnForget, 1);
    const std::string report = orvReportText(authenticated);
    EXPECT_NE(report.find("<RaportPrzetwarzaniaWiadomosci>"), std::string::npos) << report;
    // "Testowy" is the profile name set in SetUp, before the contexts were cloned, so the clone's
    // report must still carry it.
    EXPECT_NE(report.find("Testowy"), std::string::npos) << report;
}

TEST_F(MessageOperations, CountersignatureVerification) {
    SigInfo sig;
    EXPECT_EQ(orvVerifyCounterSignature(nullptr, &sig), EORV_API_INV_PAR);
    EXPECT_EQ(orvVerifyCounterSignature(authenticated, nullptr), EORV_API_INV_PAR);
    EXPECT_EQ(orvVerifyCounterSignature(reinterpret_cast<ORVctx *>(foreign), &sig), EORV_API_INV_CTX);
    // A record without signature properties: the verifier's 20.
    EXPECT_EQ(orvVerifyCounterSignature(authenticated, &sig), EORV_API_INV_PAR);
    // The last call gives the same code as a null argument, so the report is read as well, to see
    // that it was opened and names the profile.
    const std::string report = orvReportText(authenticated);
    EXPECT_NE(report.find("<RaportOdbezpieczaniaWiadomosci>"), std::string::npos) << report;
    EXPECT_NE(report.find("Testowy"), std::string::npos) << report;
}

TEST_F(MessageOperations, TimestampingChecksItsArgumentsAndLeavesNoOutput) {
    const fs::path missing = root.file("none.p7s");
    const struct {
        const char *name;
        ORVctx *ctx;
        const char *in;
        const char *out;
        int result;
    } kRows[] = {
        {"no context", nullptr, input.c_str(), output.c_str(), EORV_API_INV_PAR},
        {"no input", authenticated, nullptr, output.c_str(), EORV_API_INV_PAR},
        {"no output", authenticated, input.c_str(), nullptr, EORV_API_INV_PAR},
        // Checked before the context is used, not only in the core.
        {"foreign context", reinterpret_cast<ORVctx *>(foreign), input.c_str(), output.c_str(), EORV_API_INV_CTX},
        {"missing input", authenticated, missing.c_str(), output.c_str(), EORV_OP_INFILE},
        {"output folder missing", authenticated, input.c_str(), badOutput.c_str(), EORV_OP_OUTFILE},
        {"not authenticated", initialised, input.c_str(), output.c_str(), EORV_API_NOT_INITED},
        {"not a message", authenticated, input.c_str(), output.c_str(), EORV_INV_ORV_MSG},
    };
    // The second context may be null. Neither that nor a context without key usage may change a
    // result, since each row already fails for a reason of its own.
    for (ORVctx *second : {static_cast<ORVctx *>(nullptr), noKeys}) {
        for (const auto &row : kRows) {
            EXPECT_EQ(orvTimeStampMessageFile(row.ctx, second, row.in, row.out), row.result) << row.name;
            EXPECT_FALSE(fs::exists(output)) << row.name;
        }
    }
    const std::string report = orvReportText(authenticated);
    EXPECT_NE(report.find("<RaportZabezpieczaniaWiadomosci>"), std::string::npos) << report;

    MemFile in, out;
    // The core is called on memory files, without the file function around it, and has to refuse a
    // null and an unauthenticated context by itself.
    EXPECT_EQ(timeStampMessage(nullptr, nullptr, in, out), EORV_API_INV_PAR);
    EXPECT_EQ(timeStampMessage(initialised, nullptr, in, out), EORV_API_NOT_INITED);
}

TEST_F(MessageOperations, PrivacyEnhancedMessageCore) {
    MemFile in, out;
    MsgInfo *list = nullptr;
    // The first four calls each leave out one required argument. The fourth parameter is null
    // throughout and is no error: the fifth call gets past the argument checks and fails on the
    // empty input instead.
    EXPECT_EQ(unprotectTextFormMessage(nullptr, &in, &out, nullptr, &list), EORV_API_INV_PAR);
    EXPECT_EQ(unprotectTextFormMessage(authenticated, nullptr, &out, nullptr, &list), EORV_API_INV_PAR);
    EXPECT_EQ(unprotectTextFormMessage(authenticated, &in, nullptr, nullptr, &list), EORV_API_INV_PAR);
    EXPECT_EQ(unprotectTextFormMessage(authenticated, &in, &out, nullptr, nullptr), EORV_API_INV_PAR);
    EXPECT_EQ(unprotectTextFormMessage(authenticated, &in, &out, nullptr, &list), EORV_INV_ORV_MSG);
    // After a failure the caller holds no list that it would have to delete.
    EXPECT_EQ(list, nullptr);
}

}  // namespace
