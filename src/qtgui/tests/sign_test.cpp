// Signing files through the signing task on a softhsm2 token, every format
// and type checked by an outside verifier.

#include <gtest/gtest.h>

#include <QDir>

#include <filesystem>
#include <string>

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

// Verified content is compared with this byte for byte. It has CR LF line ends, as MIME text does,
// and letters outside ASCII.
const std::string kText = "Umowa sprzedaży nr 7/2026.\r\nStrony zgodnie postanawiają, co następuje.\r\n";
const std::string kXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<faktura numer=\"7/2026\"><pozycja>Usługa</pozycja></faktura>\n";

// The fixture signs files through the GUI's signing task and leaves the verdict to outside
// programs. SetUp builds a SigningSetup and directs output to a folder of its own; tests write an
// input, sign it with signFile() or, when the task needs changes first, with setup->sign(), and
// pass the output to a verifier. The last run's outcome stays in the fixture for further checks.
class Signing : public testing::Test {
protected:
    void SetUp() override
    {
        // A non-empty text is the reason why signing cannot run here. The skip returns from SetUp,
        // so the test body does not run and `setup` stays null.
        if (!signingsetup::unavailable().empty())
            GTEST_SKIP() << signingsetup::unavailable();
        // options() is virtual and is called from SetUp, not from a constructor, so an override in
        // a derived fixture takes effect.
        setup = std::make_unique<SigningSetup>(options());
        ASSERT_NE(setup->context().coreCtx, nullptr);
        // Some outputs keep the input's name, such as umowa.pdf and faktura.xml, so a separate
        // folder keeps them from meeting their inputs.
        signedFolder = setup->folder() / "podpisane";
        fs::create_directories(signedFolder);
        setup->context().guiConfig->currentOutputFolder = QString::fromStdString(signedFolder.string());
    }
    virtual signingsetup::Options options() const { return {}; }

    // Signs `input` in `format` and `type` (and `form`); the output, with
    // the run's own checks done.
    fs::path signFile(const fs::path &input, int format, int type, int form = 4,
                      QSharedPointer<QStringList> attachments = {})
    {
        const auto task = setup->signTask(input, format, type, form);
        task->attachments = attachments;
        outcome = setup->sign(task);
        EXPECT_GE(outcome.code, 0) << setup->context().errorText(outcome.code).toStdString() << "\n"
                                   << outcome.resultTexts().toStdString();
        EXPECT_LE(outcome.code, 10) << outcome.resultTexts().toStdString();
        EXPECT_FALSE(fs::exists(path(task->temporaryOutputPath))) << "the temporary output stayed";
        const fs::path output = path(task->outputPath);
        EXPECT_TRUE(fs::exists(output)) << output;
        return output;
    }

    std::unique_ptr<SigningSetup> setup;
    fs::path signedFolder;
    TaskOutcome outcome;
};

TEST_F(Signing, CadesInEveryTypeAndFormPassesOpenssl)
{
    const fs::path input = setup->write("umowa.txt", kText);
    // The extension follows the format (1 gives .sig, 2 gives .p7s) and type 2 is detached.
    // `smime` selects the verifier, so it describes what is written and not what was asked for.
    const struct {
        const char *name;
        int format, type;
        const char *extension;
        bool detached, smime;
    } rows[] = {
        {"CMS enveloping", 1, 1, ".sig", false, false},
        {"CMS detached", 1, 2, ".sig", true, false},
        {"S/MIME enveloping", 2, 1, ".p7s", false, true},
        // The engine writes a detached signature as CMS in either format.
        {"S/MIME detached", 2, 2, ".p7s", true, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path output = signFile(input, row.format, row.type);
        EXPECT_EQ(output.filename().string(), std::string("umowa.txt") + row.extension);
        // A detached signature needs the original document for verification; an empty path says
        // that the content is inside.
        const fs::path document = row.detached ? input : fs::path();
        const std::string content = row.smime ? smimeVerified(output, document) : cmsVerified(output, document);
        // S/MIME signs the content as a MIME entity.
        if (!row.detached)
            EXPECT_EQ(content, row.smime ? "Content-Type: text/plain; charset=\"us-ascii\"\r\n"
                                           "Content-Transfer-Encoding: binary\r\n\r\n" + kText
                                         : kText);
        // The first two rows both write umowa.txt.sig, and the last two both umowa.txt.p7s.
        // Removing the file makes sure that the next row checks its own output.
        fs::remove(output);
    }
}

TEST_F(Signing, XadesInEveryTypePassesXmlsec)
{
    const fs::path text = setup->write("umowa.txt", kText);
    const fs::path xml = setup->write("faktura.xml", kXml);
    const fs::path attachment = setup->write("załącznik.txt", "Załącznik do faktury.\n");
    // References to separate files resolve beside the signature (the run
    // copies a detached document there, not the attachments).
    fs::copy_file(attachment, signedFolder / attachment.filename());

    const fs::path enveloping = signFile(text, 0, 1);
    EXPECT_EQ(enveloping.filename().string(), "umowa.txt.xades");
    xmlsecVerified(enveloping);
    EXPECT_NE(read(enveloping).find("<ds:Object"), std::string::npos);

    // The detached signature gets the same name, umowa.txt.xades, so the earlier one has to go
    // first.
    fs::remove(enveloping);
    const fs::path detached = signFile(text, 0, 2);
    EXPECT_EQ(detached, enveloping);
    xmlsecVerified(detached);
    // The reference is the bare file name, with no folder, so signature and document can be moved
    // together.
    EXPECT_NE(read(detached).find("URI=\"umowa.txt\""), std::string::npos) << read(detached);

    auto attachments = QSharedPointer<QStringList>::create(QStringList{QString::fromStdString(attachment.string())});
    const fs::path enveloped = signFile(xml, 0, 3, 4, attachments);
    EXPECT_EQ(enveloped, signedFolder / "faktura.xml");
    xmlsecVerified(enveloped);
    const std::string signedXml = read(enveloped);
    // The signature sits in the document's root element.
    EXPECT_EQ(signedXml.find("<faktura"), signedXml.rfind("<faktura"));
    EXPECT_LT(signedXml.find("<faktura"), signedXml.find("Signature"));
    EXPECT_NE(signedXml.find("Usługa"), std::string::npos);
    // The empty URI signs the whole document, and the XPath filter takes the signature out of what
    // is digested, since it cannot cover its own value.
    EXPECT_NE(signedXml.find("URI=\"\""), std::string::npos);
    EXPECT_NE(signedXml.find("not(ancestor-or-self::ds:Signature)"), std::string::npos);
    // The attachment's name is percent-encoded from its UTF-8 bytes: "ł" is C5 82 and "ą" is C4
    // 85, which gives za%C5%82%C4%85cznik.txt.
    EXPECT_NE(signedXml.find("za%C5%82%C4%85cznik.txt"), std::string::npos) << signedXml;
}

TEST_F(Signing, AsicContainerHoldsTheDocumentAndASignatureOverIt)
{
    // The document's type comes from its extension, whatever its letter case.
    const fs::path input = setup->write("Umowa.ODT", kText);
    const fs::path container = signFile(input, 4, 1);
    EXPECT_EQ(container.filename().string(), "Umowa.ODT.asics");
    const auto listing = runCommand({"unzip", "-Z", "-v", container.string()});
    ASSERT_TRUE(listing.ok()) << listing.err;
    const auto names = runCommand({"unzip", "-Z1", container.string()});
    ASSERT_TRUE(names.ok());
    // "mimetype" first, stored, with the ASiC-S type.
    EXPECT_EQ(names.out.rfind("mimetype\n", 0), 0u) << names.out;
    // The inner search finds the mimetype entry, the outer one the first method line after it. If
    // the entry is missing, the outer search starts at npos and also fails, which the assertion
    // catches.
    const std::size_t method = listing.out.find("compression method:", listing.out.find("\n  mimetype\n"));
    ASSERT_NE(method, std::string::npos) << listing.out;
    EXPECT_NE(listing.out.substr(method, listing.out.find('\n', method) - method).find("none (stored)"),
              std::string::npos)
        << listing.out;
    const fs::path unpacked = setup->folder() / "unpacked";
    ASSERT_TRUE(runCommand({"unzip", "-q", container.string(), "-d", unpacked.string()}).ok());
    EXPECT_EQ(read(unpacked / "mimetype"), "application/vnd.etsi.asic-s+zip");
    EXPECT_EQ(read(unpacked / "Umowa.ODT"), kText);
    ASSERT_TRUE(fs::exists(unpacked / "META-INF" / "signatures.xml")) << names.out;
    // The signature refers to the document at the container's root.
    fs::copy_file(unpacked / "Umowa.ODT", unpacked / "META-INF" / "Umowa.ODT");
    xmlsecVerified(unpacked / "META-INF" / "signatures.xml");
    // The content is plain text, so the OpenDocument type can only have come from the ".ODT" name.
    EXPECT_NE(read(unpacked / "META-INF" / "signatures.xml").find("application/vnd.oasis.opendocument.text"),
              std::string::npos);
}

TEST_F(Signing, PadesSignatureIsValidAndTheDocumentSound)
{
    const fs::path input = setup->write("umowa.pdf", pdfDocument());
    const fs::path output = signFile(input, 3, 1);
    EXPECT_EQ(output, signedFolder / "umowa.pdf");
    const std::string report = pdfsigReport(output);
    EXPECT_NE(report.find("Jan Kowalski"), std::string::npos) << report;
    // An incremental update: the document's own bytes come first.
    EXPECT_EQ(read(output).rfind(read(input), 0), 0u);
}

TEST_F(Signing, AVisibleSignatureWithoutAWidthIsMadeInvisible)
{
    const fs::path input = setup->write("umowa.pdf", pdfDocument());
    // Preparation and signing are called separately here, because the picture's size is changed on
    // the prepared task in between.
    const auto task = setup->signTask(input, 5, 1);
    task->visibleSignature.width = 0;
    task->visibleSignature.height = 40;
    outcome = setup->sign(task);
    ASSERT_LE(outcome.code, 10) << outcome.resultTexts().toStdString();
    // A width of 0 with a height of 40 gives no usable area: the task is signed all the same, with
    // no image data and an image width of 0.
    EXPECT_EQ(task->visibleSignature.image.GetSize(), 0);
    EXPECT_EQ(task->visibleSignature.imageWidth, 0);
    pdfsigReport(path(task->outputPath));
    // No picture went into the document.
    EXPECT_EQ(read(path(task->outputPath)).find("/DCTDecode"), std::string::npos);
}

TEST_F(Signing, FailuresEndTheTaskWithTheEngineCodeAndLeaveNoOutput)
{
    // Not a PDF under a PDF name: refused before the task; an enveloped XML
    // signature of a file that is no XML: refused by the engine.
    int prepared = 0;
    // The refusal comes through the last argument; the returned task is not needed, as nothing is
    // signed.
    setup->signTask(setup->write("fałszywy.pdf", "to nie jest PDF"), 3, 1, 4, &prepared);
    EXPECT_EQ(prepared, 89);
    const auto task = setup->signTask(setup->write("notatka.xml", "zwykły tekst, nie XML"), 0, 3);
    outcome = setup->sign(task);
    // Anything above 10 is a failure, the counterpart of the bound that signFile() accepts.
    EXPECT_GT(outcome.code, 10);
    EXPECT_FALSE(fs::exists(path(task->outputPath)));
    EXPECT_FALSE(fs::exists(path(task->temporaryOutputPath)));
    ASSERT_FALSE(outcome.results.isEmpty());
    // A failed file still gets exactly one entry in the results.
    EXPECT_EQ(outcome.results.size(), 1);
}

}  // namespace

namespace {

TEST_F(Signing, TheSignaturePolicyOfTheSettingsIsInTheSignature)
{
    // A reference to the context's own settings, changed before the first signing so that both
    // runs below use the policy.
    GuiConfig &config = *setup->context().guiConfig;
    config.useSigPolicy = true;
    config.sigPolicyId = "1.2.616.1.113527.2.4.1.1";
    config.sigPolicyDigestAlg = 4;
    // The digest is set as base64 text: 32 bytes become 44 characters.
    config.sigPolicyDigest = QByteArray(32, '\x5a').toBase64();
    config.sigPolicyUri = QStringLiteral("http://polityka.example.pl/p1.pdf");
    const fs::path input = setup->write("umowa.txt", kText);

    const fs::path cades = signFile(input, 1, 1);
    EXPECT_EQ(cmsVerified(cades), kText);
    // The printed structure shows the policy identifier in dotted form. Only the first 5000
    // characters go into a failure message.
    const std::string printed = orvalis::test::runChecked(
        {"openssl", "cms", "-cmsout", "-print", "-inform", "DER", "-in", cades.string()});
    EXPECT_NE(printed.find("1.2.616.1.113527.2.4.1.1"), std::string::npos) << printed.substr(0, 5000);

    // The two outputs end in .sig and .xades, so neither has to be removed for the other.
    const fs::path xades = signFile(input, 0, 1);
    xmlsecVerified(xades);
    const std::string xml = read(xades);
    EXPECT_NE(xml.find("SignaturePolicyIdentifier"), std::string::npos) << xml;
    EXPECT_NE(xml.find("1.2.616.1.113527.2.4.1.1"), std::string::npos);
    EXPECT_NE(xml.find("http://polityka.example.pl/p1.pdf"), std::string::npos);
}

}  // namespace
