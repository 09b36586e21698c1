// Changing files that other software signed, through the worker tasks of the
// signing program with the token signer: parallel signatures (`openssl cms`,
// `pdfsig`, `xmlsec1` inputs), countersignatures, signature timestamps from
// the PKI's authority, the long-term and archive forms over the PKI's CRLs,
// and the signed content extracted for viewing. The results are read back by
// openssl, python3-asn1crypto, pdfsig and qpdf.

#include <gtest/gtest.h>

#include <QFile>
#include <QTreeWidgetItem>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "src/api/tests/verifypki.h"
#include "src/pdf/tests/pdfsigned_fixture.h"
#include "src/qtgui/actionthreads.h"
#include "src/qtgui/guiaction.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovevents.h"
#include "src/qtgui/outputquestions.h"
#include "src/qtgui/ovtaskparam.h"
#include "src/qtgui/resulttree.h"
#include "src/qtgui/tests/signingsetup.h"
#include "src/qtgui/tests/testfiles.h"
#include "src/xml/libxmlsignature/orvxml.h"
#include "testsupport/run_command.h"

namespace {

namespace fs = std::filesystem;
using orvalis::test::Bytes;
using orvalis::test::readFileBytes;
using orvalis::test::runChecked;
using orvalis::test::runCommand;
using orvalis::test::writeFile;
using signingsetup::SigningSetup;
using signingsetup::TaskOutcome;
using testfiles::q;

// The Polish letters take more than one byte each in UTF-8 and the text ends in a newline, so a
// step that converts the encoding or the line end shows up in the byte comparisons below.
const std::string kDocument = "Umowa nr 7/2026: zażółć gęślą jaźń\n";

// The object identifiers are in dotted form because `unsignedTypes` prints `a['type'].dotted`.
// None of these five strings is contained in another, so `count` does not take one of them for
// another.
constexpr char kSignatureTimeStamp[] = "1.2.840.113549.1.9.16.2.14";
constexpr char kCertValues[] = "1.2.840.113549.1.9.16.2.23";
constexpr char kRevocationValues[] = "1.2.840.113549.1.9.16.2.24";
constexpr char kArchiveTimeStampV2[] = "1.2.840.113549.1.9.16.2.48";
constexpr char kCounterSignature[] = "1.2.840.113549.1.9.6";

// Engine options: forms accept revocation data older than the signature,
// timestamp requests go unsigned.
constexpr int kStrictForForms = 35;
constexpr int kSignTimestampRequest = 3;

// The search resumes one character after the last hit, so overlapping hits count too: "aa" in
// "aaa" gives 2. Text without a hit gives 0.
std::size_t count(const std::string &text, const std::string &what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Each test gets its own `SigningSetup`, whose folder holds its files, while the `pdfsig` peer is
// shared by the suite. Loops inside one test reuse file names, so their rows write the inputs
// again before each run.
class SignedFileOperations : public testing::Test {
protected:
    // Without the tools or the PKI the pointer stays null. The PDF tests use it unchecked, which
    // works because `SetUp` skips under the same condition.
    static void SetUpTestSuite() {
        if (signingsetup::unavailable().empty()) pdfsig = new pdfsigned::PdfsigPeer(signingsetup::pki());
    }
    // Deleting a null pointer does nothing, so a skipped suite ends here normally. Clearing the
    // pointer lets the suite be set up again in the same process.
    static void TearDownTestSuite() {
        delete pdfsig;
        pdfsig = nullptr;
    }

    // The skip returns before `setup` is made and the test body does not run. `TearDown` still
    // does, and resetting an empty `unique_ptr` has no effect.
    void SetUp() override {
        if (!signingsetup::unavailable().empty()) GTEST_SKIP() << signingsetup::unavailable();
        // The token profile, trusting the PKI.
        setup = std::make_unique<SigningSetup>(signingsetup::Options{.timestampServer = true});
        setup->trustPki();
        OrvGuiCtx &ctx = setup->context();
        // A fatal check, because the next statement dereferences the configuration.
        ASSERT_TRUE(ctx.guiConfig);
        // The tests run with this value unless they replace it, as the countersignature refusal
        // test does for each of its rows.
        ctx.guiConfig->Timestamp = 4;
        // Codes up to 10 pass as success in these tests, and an engine failure is expected above
        // 10. Where a test wants a plain success it compares with 0 instead.
        ASSERT_LE(orvSetOption(ctx.coreCtx, kStrictForForms, 0), 10);
        ASSERT_LE(orvSetOption(ctx.coreCtx, kSignTimestampRequest, 0), 10);
    }
    void TearDown() override { setup.reset(); }

    verifypki::VerifyPki &pki() const { return signingsetup::pki(); }
    // The reference belongs to `setup`, so it is valid between `SetUp` and `TearDown`.
    OrvGuiCtx &ctx() const { return setup->context(); }
    // Only builds the path; nothing is created, so it also names files that a test expects to be
    // absent.
    fs::path file(const std::string &name) const { return setup->folder() / name; }

    // `openssl cms -sign` of the document by the PKI's EC signer (not the
    // token's), attached or detached.
    fs::path cmsSigned(const std::string &name, bool attached) {
        // Rows that reuse a name rely on the result of the row before being written over.
        // Otherwise the third row of the parallel signature test would start from a file with two
        // signers and end with three.
        const fs::path path = file(name);
        // With no options `openssl cms -sign` leaves the content out of the SignedData, which
        // makes the signature detached.
        writeFile(path, pki().sign(pki().ec, Bytes(kDocument.begin(), kDocument.end()),
                                   attached ? verifypki::kAttached : std::vector<std::string>{}));
        return path;
    }
    // The signature names used below are this name plus a suffix. `prepared` is given the
    // signature's path alone, so for a detached signature the document has to be in the folder
    // before that call.
    fs::path document() const { return setup->write("umowa.txt", kDocument); }

    // The record the action's preparation makes for `path`.
    QSharedPointer<OVTaskParam> prepared(int action, const fs::path &path) {
        // The checks are non-fatal because gtest's fatal ones cannot be used in a function that
        // returns a value.
        OVTaskList tasks;
        FailedFileList failed;
        ctx().currentAction = action;
        EXPECT_TRUE(ctx().prepareFileTasks(action, {q(path)}, tasks, failed));
        EXPECT_TRUE(failed.isEmpty()) << path << " " << (failed.isEmpty() ? 0 : failed.first().second);
        // When preparation gives no task, an empty record is returned, so the caller's own checks
        // fail on its fields and do not dereference a null pointer.
        return tasks.isEmpty() ? QSharedPointer<OVTaskParam>(new OVTaskParam) : tasks.first();
    }

    template <class Thread>
    TaskOutcome run(const QSharedPointer<OVTaskParam> &task, int action) {
        // The worker class and the action number are given separately and nothing here ties them
        // together, so the caller must pass a matching pair, such as `ActionThreadTimestamp` with
        // `ActionTimestamp`.
        return setup->run(new Thread(setup->window()), task, action);
    }

    // python3-asn1crypto on the DER CMS at `path`: `expression` printed, `sd`
    // its SignedData.
    std::string query(const fs::path &path, const std::string &expression) {
        // `expression` is pasted into the Python source, whereas the path goes in as an argument
        // and needs no quoting. `print` ends its output with a newline, which callers that compare
        // the whole string must expect.
        return runChecked({"/usr/bin/python3", "-c",
                           "import sys\nfrom asn1crypto import cms, core\n"
                           "sd = cms.ContentInfo.load(open(sys.argv[1], 'rb').read())['content']\n"
                           "print(" + expression + ")\n",
                           path.string()});
    }
    // `stoi` stops at the newline, so "2\n" gives 2. Output that does not start with a number
    // throws and fails the test.
    int signers(const fs::path &path) { return std::stoi(query(path, "len(sd['signer_infos'])")); }
    // The unsigned attribute types of every signer, one line each.
    std::string unsignedTypes(const fs::path &path) {
        // asn1crypto gives `core.Void` for an absent optional field, which cannot be iterated as a
        // list of attributes. Such a signer prints an empty line, so the number of lines still
        // equals the number of signers.
        return query(path, "'\\n'.join(' '.join(a['type'].dotted for a in si['unsigned_attrs']) "
                           "if not isinstance(si['unsigned_attrs'], core.Void) else '' for si in sd['signer_infos'])");
    }

    // `openssl cms -verify` against the PKI's root; the content it gives.
    orvalis::test::CommandResult opensslVerifies(const fs::path &signature, const fs::path *content = nullptr) {
        // Trust starts at the root, and the issuing CA is handed over as an extra certificate for
        // building the chain. `-purpose any` turns off the check for an e-mail signing
        // certificate, and `-binary` prevents line end conversion. The content lands in
        // "verified", which the attached rows can read back.
        std::vector<std::string> command{"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in",
                                         signature.string(), "-CAfile", pki().root.certPem.string(), "-certfile",
                                         pki().ca.certPem.string(), "-purpose", "any", "-out",
                                         file("verified").string()};
        // A detached signature carries no content, so its document must be supplied for the digest
        // to be checked. Attached callers pass null.
        if (content) command.insert(command.end(), {"-content", content->string()});
        return runCommand(command);
    }

    // Engine-made verification results the countersignature needs.
    void verifyInto(OVTaskParam &task) {
        // `input` is a named variable so that its bytes outlive this statement. The path of the
        // detached document may stay a temporary, since it lives until the end of the full
        // expression, which includes the engine call.
        const QByteArray input = ctx().enginePath(task.inputPath);
        const int code = task.detached
                             ? orvVerifyDetachedSignatureFile(ctx().coreCtx,
                                                              ctx().enginePath(task.detachedDocuments.first()).constData(),
                                                              input.constData(), &task.messageInfo)
                             : orvUnprotectMessageFile(ctx().coreCtx, input.constData(), nullptr, &task.messageInfo);
        // A fatal check in a helper leaves only the helper. The caller therefore wraps the call in
        // `ASSERT_NO_FATAL_FAILURE`, or the test would go on without the message information.
        ASSERT_LE(code, 10) << task.inputPath.toStdString();
    }

    // Used in failure messages: each result becomes "action:code " in the order the worker
    // reported it, which shows the step that failed.
    static std::string resultCodes(const TaskOutcome &outcome) {
        std::string text;
        for (const OVTaskResult &result : outcome.results)
            text += std::to_string(result.actionType) + ":" + std::to_string(result.code) + " ";
        return text;
    }
    // Gives the first entry of that action, or null if the step left none, and tests check for
    // both. The pointer leads into `outcome`, so it must not outlive it.
    static const OVTaskResult *resultOf(const TaskOutcome &outcome, int action) {
        for (const OVTaskResult &result : outcome.results)
            if (result.actionType == action) return &result;
        return nullptr;
    }

    static inline pdfsigned::PdfsigPeer *pdfsig = nullptr;
    std::unique_ptr<SigningSetup> setup;
};

// ---- parallel signatures ----

TEST_F(SignedFileOperations, ParallelSignatureOnCmsSignatures) {
    // With form 4 the run is the signature step alone. Form 9 makes the same worker go on to a
    // long-term conversion, which reports a second result under `ActionLongForm`.
    const struct {
        const char *name;
        bool attached;
        int form;
    } kRows[] = {{"attached", true, 4}, {"detached", false, 4}, {"detached, long-term", false, 9}};
    for (const auto &row : kRows) {
        SCOPED_TRACE(row.name);
        const fs::path content = document();
        const fs::path signature = cmsSigned(row.attached ? "umowa.txt.p7m" : "umowa.txt.sig", row.attached);
        QSharedPointer<OVTaskParam> task = prepared(ActionAddSignature, signature);
        // Preparation must have recognised the kind of signature by itself, as the row's flag is
        // not passed to it.
        ASSERT_EQ(task->detached, row.attached ? 0 : 1);
        task->signatureForm = row.form;
        const TaskOutcome outcome = run<ActionThreadAddSignature>(task, ActionAddSignature);
        ASSERT_EQ(outcome.code, 0) << resultCodes(outcome) << outcome.resultTexts().toStdString();
        ASSERT_NE(resultOf(outcome, ActionAddSignature), nullptr) << resultCodes(outcome);

        EXPECT_EQ(signers(signature), 2);
        // openssl checks each signer in the file, so one successful run covers both the signature
        // that was there and the new one.
        const auto verified = opensslVerifies(signature, row.attached ? nullptr : &content);
        EXPECT_TRUE(verified.ok()) << verified.err;
        if (row.attached) {
            EXPECT_EQ(readFileBytes(file("verified")), Bytes(kDocument.begin(), kDocument.end()));
        }
        // Output goes through temporary names beside the signature. Neither the first one nor the
        // numbered one of the follow-up conversion may remain after success.
        EXPECT_FALSE(fs::exists(signature.string() + ".rpr"));
        EXPECT_FALSE(fs::exists(signature.string() + ".rpr.001"));
        if (row.form == 9) {
            // The new signer gets its validation data, checked against the
            // document of the detached signature.
            const OVTaskResult *longForm = resultOf(outcome, ActionLongForm);
            ASSERT_NE(longForm, nullptr) << resultCodes(outcome);
            EXPECT_LE(longForm->code, 10) << resultCodes(outcome);
            const std::string types = unsignedTypes(signature);
            // Both signers get their validation data.
            EXPECT_EQ(count(types, kCertValues), 2u) << types;
            EXPECT_EQ(count(types, kRevocationValues), 2u) << types;
        } else {
            // Form 4 must not start the conversion at all, so even a successful entry for it would
            // be an error here.
            EXPECT_EQ(resultOf(outcome, ActionLongForm), nullptr);
        }
    }
}

TEST_F(SignedFileOperations, ParallelSignatureOnAPdfIsANewInvisibleSignature) {
    const fs::path pdf = file("umowa.pdf");
    writeFile(pdf, pdfsigned::bytesOf(pdfsig->sign(pdftest::pagesDocument(1))));
    // The bytes are kept from before the run because the worker replaces this same file.
    const Bytes before = readFileBytes(pdf);
    QSharedPointer<OVTaskParam> task = prepared(ActionAddSignature, pdf);
    ASSERT_EQ(task->existingProtectionType, 6);
    // The signed PDF itself is replaced: the question is answered so.
    setup->overwriteAnswer = OverwriteReplace;
    const TaskOutcome outcome = run<ActionThreadAddSignature>(task, ActionAddSignature);
    ASSERT_EQ(outcome.code, 0) << resultCodes(outcome) << outcome.resultTexts().toStdString();

    const Bytes after = readFileBytes(pdf);
    // A new revision: the first one's bytes stay in front.
    ASSERT_GT(after.size(), before.size());
    // This form of `std::equal` reads as many bytes from `after` as `before` has. The fatal size
    // check above must come first, or a shorter result would be read past its end.
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
    const std::string report = pdfsig->report(pdfsigned::textOf(after));
    // One hit comes from the signature that `PdfsigPeer` made and one from the token's. An update
    // that spoiled the first signature would leave the count at 1.
    EXPECT_EQ(count(report, "Signature is Valid."), 2u) << report;
    EXPECT_NE(report.find("Jan Kowalski"), std::string::npos) << report;
    // qpdf uses a nonzero exit code for warnings as well as for errors, so 0 means it found
    // neither.
    EXPECT_EQ(runCommand({"qpdf", "--check", pdf.string()}).exitCode, 0);
}

TEST_F(SignedFileOperations, ParallelSignatureOnAnEnvelopedXmlSignature) {
    const fs::path xml = setup->write("faktura.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Faktura><Kwota>100</Kwota>" +
        testfiles::signatureTemplate({""}, "", testfiles::kEcdsaSha256) + "</Faktura>\n");
    // Input and output are the same path, so the unsigned template is replaced by its signed form.
    // The certificate follows the key after a comma, which is how xmlsec1 takes both in one
    // argument.
    runChecked({"xmlsec1", "--sign", "--privkey-pem", pki().ec.keyPem.string() + "," + pki().ec.certPem.string(),
                "--output", xml.string(), xml.string()});
    QSharedPointer<OVTaskParam> task = prepared(ActionAddSignature, xml);
    ASSERT_TRUE(task->hasSameDocumentReference);
    ASSERT_EQ(task->detached, 0);
    task->signatureFormat = 0;
    ASSERT_TRUE(task->xmlPointer.isEmpty());
    const TaskOutcome outcome = run<ActionThreadAddSignature>(task, ActionAddSignature);
    ASSERT_EQ(outcome.code, 0) << resultCodes(outcome) << outcome.resultTexts().toStdString();

    // Placed by "xpointer(/*)": both signatures are children of the root.
    const std::string children = runChecked(
        {"/usr/bin/python3", "-c",
         "import sys, xml.etree.ElementTree as E\nroot = E.parse(sys.argv[1]).getroot()\n"
         "print(sum(1 for c in root if c.tag == '{http://www.w3.org/2000/09/xmldsig#}Signature'))",
         xml.string()});
    EXPECT_EQ(children, "2\n");
    // xmlsec1 verifies the new signature (the second) over the document.
    const auto verified = runCommand({"xmlsec1", "--verify", "--enabled-reference-uris", "empty,same-doc",
                                      "--id-attr:Id", "http://uri.etsi.org/01903/v1.3.2#:SignedProperties",
                                      "--trusted-pem", pki().root.certPem.string(), "--untrusted-pem",
                                      pki().ca.certPem.string(), "--node-xpath",
                                      "/*/*[local-name()='Signature'][2]", xml.string()});
    EXPECT_TRUE(verified.ok()) << verified.err;
    EXPECT_EQ(task->xmlPointer, QStringLiteral("xpointer(/*)"));
    // The engine reads the file back as one enveloped XML signature document.
    QSharedPointer<OVTaskParam> again(new OVTaskParam);
    // A fresh record is used so that nothing left in `task` by the signing run can influence what
    // is read from the file.
    QStringList names;
    EXPECT_EQ(ctx().getReferences(q(xml), again, names), 0);
    EXPECT_EQ(again->signatureType, 3);
}

// Failures before anything is written leave no result entry of their own.
TEST_F(SignedFileOperations, ParallelSignatureFailuresBeforeTheOutput) {
    // The end tag lacks its closing bracket, so the file is not well-formed. Both rows use it, but
    // the second must already stop at the missing document.
    const fs::path broken = setup->write("zepsuty.xml", "<Faktura><Kwota>100</Faktura");
    const struct {
        const char *name;
        bool detached;
        bool sameDocument;
        int expected;
    } kRows[] = {{"enveloped XML that does not parse", false, true, 0},
                 {"detached signature without its document", true, false, -16}};
    for (const auto &row : kRows) {
        SCOPED_TRACE(row.name);
        QSharedPointer<OVTaskParam> task(new OVTaskParam);
        // `addSignature` is called directly, without preparation or a worker thread, so the test
        // fills in the fields of the record itself, the temporary output path included.
        task->inputPath = q(broken);
        task->temporaryOutputPath = q(file("out.rpr"));
        task->existingProtectionType = 4;
        task->signatureFormat = 0;
        task->detached = row.detached ? 1 : 0;
        task->hasSameDocumentReference = row.sameDocument;
        OVResultEvent event;
        event.taskParam = task;
        const int code = ctx().addSignature(task, &event);
        // An expected value of 0 does not mean success here: it marks the row where any engine
        // error above 10 will do. The other row needs exactly -16, the code for a detached
        // signature without its document.
        if (row.expected) {
            EXPECT_EQ(code, row.expected);
        } else {
            EXPECT_GT(code, 10);
        }
        EXPECT_TRUE(task->results.isEmpty());
        EXPECT_FALSE(fs::exists(file("out.rpr")));
    }
}

// ---- signature timestamps ----

TEST_F(SignedFileOperations, TimestampOnEverySignerVerifiesWithOpenssl) {
    for (const bool attached : {true, false}) {
        SCOPED_TRACE(attached ? "attached" : "detached");
        const fs::path content = document();
        const fs::path signature = cmsSigned(attached ? "umowa.txt.p7m" : "umowa.txt.p7s", attached);
        QSharedPointer<OVTaskParam> task = prepared(ActionTimestamp, signature);
        const TaskOutcome outcome = run<ActionThreadTimestamp>(task, ActionTimestamp);
        ASSERT_EQ(outcome.code, 0) << outcome.resultTexts().toStdString();
        // The whole string is compared, so the signer must have exactly one unsigned attribute and
        // the file exactly one signer.
        EXPECT_EQ(unsignedTypes(signature), std::string(kSignatureTimeStamp) + "\n");
        EXPECT_TRUE(opensslVerifies(signature, attached ? nullptr : &content).ok());

        // The token is over the signer's signature value.
        runChecked({"/usr/bin/python3", "-c",
                    "import sys\nfrom asn1crypto import cms\n"
                    "si = cms.ContentInfo.load(open(sys.argv[1], 'rb').read())['content']['signer_infos'][0]\n"
                    "open(sys.argv[2], 'wb').write(si['signature'].native)\n"
                    "open(sys.argv[3], 'wb').write(si['unsigned_attrs'][0]['values'][0].dump())\n",
                    signature.string(), file("value").string(), file("token").string()});
        // `-token_in` is needed because the attribute holds a bare token and not a full timestamp
        // response. openssl hashes the "value" file and compares it with the imprint in the token,
        // so a token over the document or the whole CMS would fail.
        const auto checked = runCommand({"openssl", "ts", "-verify", "-token_in", "-in", file("token").string(), "-data",
                                         file("value").string(), "-CAfile", pki().root.certPem.string(), "-untrusted",
                                         pki().ca.certPem.string()});
        EXPECT_TRUE(checked.ok()) << checked.out << checked.err;
    }
}

// ---- countersignatures ----

TEST_F(SignedFileOperations, CountersignatureOfEverySignature) {
    const struct {
        const char *name;
        bool attached;
        // The output name already carries the temporary suffix.
        bool rprOutput;
    } kRows[] = {{"attached", true, false}, {"detached", false, false}, {"detached, .rpr output", false, true}};
    for (const auto &row : kRows) {
        SCOPED_TRACE(row.name);
        const fs::path content = document();
        const fs::path signature = cmsSigned(row.attached ? "umowa.txt.p7m" : "umowa.txt.sig", row.attached);
        QSharedPointer<OVTaskParam> task = prepared(ActionContraSignature, signature);
        // The worker needs the message information of a verified signature, so the verification
        // has to come before the countersigning run.
        ASSERT_NO_FATAL_FAILURE(verifyInto(*task));
        // The `chop(4)` below removes the four characters of ".rpr", for example from
        // "umowa.txt.sig.rpr" to "umowa.txt.sig". That row then covers an output path equal to the
        // input path, while the third row keeps the suffix.
        ctx().prepareCountersignatureOutput(task);
        // A detached signature's output named like its input gets the suffix.
        if (!row.attached && !row.rprOutput) task->outputPath.chop(4);
        const TaskOutcome outcome = run<ActionThreadContrSignature>(task, ActionContraSignature);
        ASSERT_EQ(outcome.code, 0) << resultCodes(outcome) << orvReportText(ctx().coreCtx);
        // The message information stays with the record.
        EXPECT_NE(task->messageInfo, nullptr);

        const std::string printed =
            runChecked({"openssl", "cms", "-cmsout", "-print", "-inform", "DER", "-in", signature.string()});
        EXPECT_NE(printed.find("countersignature"), std::string::npos);
        // The countersignature is stored as an unsigned attribute of the signer it confirms. The
        // number of signers stays at one, unlike after a parallel signature.
        EXPECT_EQ(unsignedTypes(signature), std::string(kCounterSignature) + "\n");
        EXPECT_TRUE(opensslVerifies(signature, row.attached ? nullptr : &content).ok());
        EXPECT_FALSE(fs::exists(signature.string() + ".rpr"));
        // A doubled suffix would mean that it was added to a name that already carried it, which
        // is the case the third row sets up.
        EXPECT_FALSE(fs::exists(signature.string() + ".rpr.rpr"));
        // The result root of the file, as the verification makes it.
        ASSERT_TRUE(outcome.resultItem);
        EXPECT_EQ(outcome.resultItem->type(), ResultTree::RootItem);
        // The comparison is between shared pointers, so the tree item must hold this very record
        // and not a copy of it.
        EXPECT_EQ(outcome.resultItem->data(0, ResultTree::roleTaskParam).value<QSharedPointer<OVTaskParam>>(), task);
    }
}

TEST_F(SignedFileOperations, CountersignatureRefusedForFormsTheSettingWouldDrop) {
    // Refusal needs a lowest form of 9 or more that is also above the setting: 12 under 9 is
    // refused, 9 under 9 is not. Being above the setting is not enough by itself, since 5 under 4
    // passes. The refused rows come first because they check that "out.rpr" is absent, and a later
    // row may write it.
    const struct {
        int lowestForm;
        int setting;
        bool refused;
    } kRows[] = {{12, 5, true}, {9, 5, true}, {12, 9, true}, {9, 9, false}, {12, 12, false}, {5, 4, false}};
    const fs::path signature = cmsSigned("umowa.txt.p7m", true);
    for (const auto &row : kRows) {
        SCOPED_TRACE(std::to_string(row.lowestForm) + " under " + std::to_string(row.setting));
        QSharedPointer<OVTaskParam> task(new OVTaskParam);
        task->inputPath = q(signature);
        task->outputPath = q(file("out.rpr"));
        task->signatureForm = row.lowestForm;
        ctx().guiConfig->Timestamp = row.setting;
        OVResultEvent event;
        // Only -22 matters here. The record has no message information, so an accepted row may
        // still end with some other code.
        const int code = ctx().counterSign(task, &event);
        EXPECT_EQ(code == -22, row.refused) << code;
        ASSERT_NE(event.resultItem, nullptr);
        EXPECT_EQ(event.resultItem->text(0), task->inputPath);
        if (row.refused) {
            EXPECT_FALSE(fs::exists(file("out.rpr")));
        }
        // No result tree takes the item in this test, so the test has to free it. The pointer is
        // cleared so that the event does not keep a dangling one.
        delete event.resultItem;
        event.resultItem = nullptr;
    }
    EXPECT_EQ(ctx().errorText(-22),
              QStringLiteral("Dodawanie kontrpodpisu do podpisów w postaci LONG lub archiwalnej nie jest aktualnie "
                             "obsługiwane"));
}

// ---- long-term and archive forms ----

TEST_F(SignedFileOperations, LongTermAndArchiveFormsOfCmsSignatures) {
    // The last column is the attribute that marks the requested form. Certificate values are
    // expected in each row, because the archive form is built on the long-term data.
    const struct {
        const char *name;
        bool attached;
        int action;
        const char *attribute;
    } kRows[] = {{"attached, long-term", true, ActionLongForm, kRevocationValues},
                 {"detached, long-term", false, ActionLongForm, kRevocationValues},
                 {"attached, archive", true, ActionArchiveForm, kArchiveTimeStampV2},
                 {"detached, archive", false, ActionArchiveForm, kArchiveTimeStampV2}};
    for (const auto &row : kRows) {
        SCOPED_TRACE(row.name);
        const fs::path content = document();
        const fs::path signature = cmsSigned(row.attached ? "umowa.txt.p7m" : "umowa.txt.sig", row.attached);
        QSharedPointer<OVTaskParam> task = prepared(row.action, signature);
        // The worker type is a template argument and must be known at compile time, so the action
        // picks between two calls.
        const TaskOutcome outcome = row.action == ActionLongForm
                                        ? run<ActionThreadConvertToLong>(task, row.action)
                                        : run<ActionThreadAddArchiveForm>(task, row.action);
        ASSERT_LE(outcome.code, 10) << outcome.resultTexts().toStdString();
        // The type is read after the run: 1 for a signature that contains its document, 2 for a
        // detached one.
        EXPECT_EQ(task->signatureType, row.attached ? 1 : 2);
        const std::string types = unsignedTypes(signature);
        EXPECT_EQ(count(types, kCertValues), 1u) << types;
        EXPECT_EQ(count(types, row.attribute), 1u) << types;
        EXPECT_TRUE(opensslVerifies(signature, row.attached ? nullptr : &content).ok());
    }
}

TEST_F(SignedFileOperations, LongTermAndArchiveFormsOfAPdf) {
    for (const int action : {ActionLongForm, ActionArchiveForm}) {
        SCOPED_TRACE(action);
        const fs::path pdf = file("umowa.pdf");
        // The PDF is signed anew in each round, so the archive run does not start from the file
        // that the long-term run has already extended.
        writeFile(pdf, pdfsigned::bytesOf(pdfsig->sign(pdftest::pagesDocument(1))));
        QSharedPointer<OVTaskParam> task = prepared(action, pdf);
        const TaskOutcome outcome = action == ActionLongForm ? run<ActionThreadConvertToLong>(task, action)
                                                             : run<ActionThreadAddArchiveForm>(task, action);
        ASSERT_LE(outcome.code, 10) << outcome.resultTexts().toStdString();
        const std::string text = pdfsigned::textOf(readFileBytes(pdf));
        EXPECT_NE(text.find("/DSS"), std::string::npos);
        // Comparing two conditions checks both directions: the archive form must have a document
        // timestamp and the long-term form must not have one.
        EXPECT_EQ(text.find("/DocTimeStamp") != std::string::npos, action == ActionArchiveForm);
        EXPECT_EQ(runCommand({"qpdf", "--check", pdf.string()}).exitCode, 0);
        const std::string report = pdfsig->report(text);
        EXPECT_NE(report.find("Signature is Valid."), std::string::npos) << report;
    }
}

TEST_F(SignedFileOperations, LongTermAndArchiveFormsOfAnEnvelopedXadesSignature) {
    for (const int action : {ActionLongForm, ActionArchiveForm}) {
        SCOPED_TRACE(action);
        // An enveloped XAdES signature made by the engine with the token key.
        const fs::path xml = setup->write("faktura.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                         "<Faktura><Kwota>100</Kwota></Faktura>\n");
        // The order matters: the document is added to the context, then its reference, then the
        // transform, and only then is it signed. The result is written over the unsigned file, and
        // the context is deleted before the worker opens that file.
        OVxmlCtx *made = nullptr;
        ASSERT_EQ(ovXmlCreateCtx(&made), 0);
        OVxmlDoc *doc = nullptr;
        XmlRef *reference = nullptr;
        ASSERT_EQ(ovXmlAddDocFile(made, xml.c_str(), 0, &doc), 0);
        ASSERT_EQ(ovXmlAddDocRef(doc, "", &reference), 0);
        ASSERT_EQ(ovXmlRefAddTransform(reference, 11, nullptr, 0), 0);
        ASSERT_LE(ovXmlSign(ctx().coreCtx, made, doc, "xpointer(/*)", 0), 10) << orvReportText(ctx().coreCtx);
        ASSERT_EQ(ovXmlWriteFile(made, xml.c_str()), 0);
        ovXmlDeleteCtx(made);

        QSharedPointer<OVTaskParam> task = prepared(action, xml);
        ASSERT_EQ(task->signatureType, 3);
        const TaskOutcome outcome = action == ActionLongForm ? run<ActionThreadConvertToLong>(task, action)
                                                             : run<ActionThreadAddArchiveForm>(task, action);
        ASSERT_LE(outcome.code, 10) << orvReportText(ctx().coreCtx);
        const std::string text = testfiles::readText(xml);
        // The search text has no namespace prefix and ends with the bracket, so it matches
        // whichever prefix the engine writes.
        EXPECT_NE(text.find("RevocationValues>"), std::string::npos) << text.substr(0, 400);
        EXPECT_EQ(text.find("ArchiveTimeStamp") != std::string::npos, action == ActionArchiveForm);
        // No node selection is needed here, as the file has a single signature. Success also shows
        // that the data added by the conversion left the signed parts unchanged.
        const auto verified = runCommand({"xmlsec1", "--verify", "--enabled-reference-uris", "empty,same-doc",
                                          "--id-attr:Id", "http://uri.etsi.org/01903/v1.3.2#:SignedProperties",
                                          "--trusted-pem", pki().root.certPem.string(), "--untrusted-pem",
                                          pki().ca.certPem.string(), xml.string()});
        EXPECT_TRUE(verified.ok()) << verified.err;
    }
}

// A conversion that fails keeps the signature just made and reports itself.
TEST_F(SignedFileOperations, FailedConversionOfANewSignatureKeepsIt) {
    const fs::path made = file("made.rpr");
    // These bytes stand where a new signature would be. They cannot be parsed as CMS, so both
    // conversions fail, and the exact bytes can be compared afterwards.
    writeFile(made, Bytes{'n', 'o', 't', ' ', 'C', 'M', 'S'});
    QSharedPointer<OVTaskParam> task(new OVTaskParam);
    task->temporaryOutputPath = q(made);
    task->existingProtectionType = 1;
    task->signatureType = 1;
    ctx().currentAction = ActionAddSignature;
    OVResultEvent event;
    event.taskParam = task;
    for (const int action : {ActionLongForm, ActionArchiveForm}) {
        const int code = ctx().convertSignedOutput(task, {}, action, &event);
        EXPECT_GT(code, 10) << action;
        EXPECT_EQ(readFileBytes(made), (Bytes{'n', 'o', 't', ' ', 'C', 'M', 'S'}));
        // The conversion's own temporary output, named after the signature with a number added,
        // must not be left behind.
        EXPECT_FALSE(fs::exists(made.string() + ".001"));
    }
    // Each failed conversion adds one entry, in call order, whereas a failure before any signature
    // exists adds none. The size check is fatal because the entries are indexed next.
    ASSERT_EQ(task->results.size(), 2);
    EXPECT_EQ(task->results[0].actionType, ActionLongForm);
    EXPECT_EQ(task->results[1].actionType, ActionArchiveForm);
    // A detached signature without its document is not sent to the engine.
    EXPECT_EQ(ctx().convertToLongWorker({}, q(made), q(file("out")), 1, 2), -16);
}

// ---- the signed content for viewing ----

TEST_F(SignedFileOperations, ExtractionGivesTheSignedDocument) {
    writeFile(file("plain"), Bytes(kDocument.begin(), kDocument.end()));
    const struct {
        const char *name;
        fs::path input;
        // A file of the chosen name exists before.
        bool targetExists;
        bool succeeds;
    } kRows[] = {{"CMS", cmsSigned("umowa.txt.p7m", true), false, true},
                 {"CMS over an existing file", cmsSigned("umowa.txt.p7m", true), true, true},
                 {"not signed, over an existing file", file("plain"), true, false}};
    const Bytes old{'s', 't', 'a', 'r', 'y'};
    for (const auto &row : kRows) {
        SCOPED_TRACE(row.name);
        const fs::path target = file("wyodrebniony.txt");
        // Removing a missing file is not an error for `fs::remove`, so the first row passes here
        // too. Later rows need it, as the target left by the row before would hide a failed
        // extraction.
        fs::remove(target);
        if (row.targetExists) writeFile(target, old);
        QSharedPointer<OVTaskParam> task(new OVTaskParam);
        task->action = ActionDocumentView;
        task->inputPath = q(row.input);
        // The final and the temporary path are the same here, so an extraction that wrote straight
        // to its output would destroy the old file when it fails.
        task->outputPath = task->temporaryOutputPath = q(target);
        const int code = ctx().extractDocument(task);
        EXPECT_EQ(code <= 10, row.succeeds) << code;
        // Success gives the document whether or not the target existed. The plain file is not a
        // signed message, so extraction fails and the old "stary" content must still be there.
        const std::string expected = row.succeeds ? kDocument : row.targetExists ? "stary" : "<missing>";
        EXPECT_EQ(testfiles::readText(target), expected);
        EXPECT_FALSE(fs::exists(target.string() + ".rpm"));
    }
}

}  // namespace
