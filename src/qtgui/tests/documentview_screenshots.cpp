// The document view (an enveloping and an enveloped-with-detached-reference
// signature, a file without a signature), the signature information window
// and the signed attributes of a signature, on files that openssl and
// xmlsec1 signed for the verification PKI, in real windows (run under
// xvfb-run), each kept as a screenshot in SCREENSHOT_DIR.

#include <QApplication>
#include <QDir>

#include <memory>
#include <string>

#include "src/api/tests/verifypki.h"
#include "src/base/api/orvapi.h"
#include "src/qtgui/documentviewdialog.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/signatureattributesdialog.h"
#include "src/qtgui/signatureinfodialog.h"
#include "src/qtgui/tests/signingsetup.h"
#include "testsupport/qt/screenshot.h"
#include "testsupport/run_command.h"

namespace {

const std::string kDs = "http://www.w3.org/2000/09/xmldsig#";

// Returns an XML document whose empty DigestValue, SignatureValue and X509Data elements xmlsec1
// fills in. The reference with the empty URI covers the document itself, and its transform leaves
// the Signature element out of the digest, which could not otherwise stay valid once the signature
// is written. `detached` is inserted unescaped, so it must be a relative URI without characters
// special to XML.
std::string envelopedTemplate(const std::string &detached)
{
    const std::string digest = "<DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/><DigestValue/>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><faktura><kwota>12</kwota><Signature xmlns=\"" + kDs +
           "\"><SignedInfo><CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
           "<SignatureMethod Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256\"/>"
           "<Reference URI=\"\"><Transforms><Transform Algorithm=\"" + kDs + "enveloped-signature\"/></Transforms>" +
           digest + "</Reference><Reference URI=\"" + detached + "\">" + digest +
           "</Reference></SignedInfo><SignatureValue/><KeyInfo><X509Data/></KeyInfo></Signature></faktura>";
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!OnXDisplay())
        return 1;
    if (!signingsetup::unavailable().empty())
        return 1;
    signingsetup::SigningSetup setup;
    OrvGuiCtx &ctx = setup.context();
    if (!ctx.coreCtx)
        return 1;
    setup.trustPki();
    verifypki::VerifyPki &pki = signingsetup::pki();
    const auto document = setup.write("umowa.txt", "Umowa nr 7/2026: zażółć gęślą jaźń\n");
    // The signature sits beside the document and adds ".p7m" to its name.
    const auto enveloping = setup.folder() / "umowa.txt.p7m";
    orvalis::test::writeFile(enveloping, pki.sign(pki.rsa, orvalis::test::readFileBytes(document),
                                                  verifypki::joined({verifypki::kAttached, verifypki::kCades})));
    const auto templateFile = setup.write("template.xml", envelopedTemplate("umowa.txt"));
    const auto xml = setup.folder() / "faktura.xml";
    // The working directory is the set-up's folder, so the relative reference "umowa.txt" resolves
    // to the file written above. The certificate follows the key after a comma, which gives
    // xmlsec1 what it needs for X509Data.
    orvalis::test::runChecked({"env", "-C", setup.folder().string(), "xmlsec1", "--sign", "--privkey-pem",
                               pki.rsa.keyPem.string() + "," + pki.rsa.certPem.string(), "--output", xml.string(),
                               templateFile.string()});
    const QString q = QString::fromStdString(enveloping.string());

    // Collected with &=, which does not short-circuit: a screenshot that fails still lets the
    // later ones be taken, and the exit status reports it at the end.
    bool ok = true;
    const struct {
        std::filesystem::path file;
        const char *name;
    } views[] = {{enveloping, "document-view-enveloping"},
                 {xml, "document-view-enveloped-xml"},
                 {document, "document-view-no-signature"}};
    for (const auto &view : views) {
        DocumentViewDialog dialog;
        dialog.setFileName(QString::fromStdString(view.file.string()));
        dialog.loadSignedFile();
        dialog.move(20, 20);
        ok &= KeepScreenshot(dialog, SCREENSHOT_DIR, view.name);
    }

    {
        SignatureInfoDialog dialog;
        dialog.showFile(q);
        dialog.resize(800, 600);
        dialog.move(20, 20);
        ok &= KeepScreenshot(dialog, SCREENSHOT_DIR, "signature-information");
    }

    MsgInfo *info = nullptr;
    // Option 18 is on for this one call and off again before the result is looked at, so the early
    // return below cannot leave it set.
    orvSetOption(ctx.coreCtx, 18, 1);
    const int unprotected = orvUnprotectMessageFile(ctx.coreCtx, enveloping.c_str(), nullptr, &info);
    orvSetOption(ctx.coreCtx, 18, 0);
    // Takes ownership before the check below, so the early return also frees the message
    // information. Being declared after `setup`, it is released while the context still exists.
    const std::unique_ptr<MsgInfo, int (*)(MsgInfo *)> owned(info, [](MsgInfo *m) { return orvDeleteObject(m); });
    SigInfo *signature = nullptr;
    // Codes above 10 count as failure. The order matters: the signature is asked for only when the
    // file was processed.
    if (unprotected > 10 || orvGetMessageSignature(info, 0, &signature) > 10)
        return 1;
    {
        SignatureAttributesDialog dialog;
        dialog.showAttributes(signature);
        dialog.resize(640, 480);
        dialog.move(20, 20);
        ok &= KeepScreenshot(dialog, SCREENSHOT_DIR, "signed-attributes");
    }
    return ok ? 0 : 1;
}
