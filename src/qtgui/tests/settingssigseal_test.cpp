// The signature and seal settings widgets and the per-file options dialog on
// the shared softhsm2 set-up: stored values to controls to saved values, the
// rows of the extension list, the engine refusing a hash (a DSA key file),
// and the per-file options of files signed by `openssl cms -sign` and of a PDF.

#include <gtest/gtest.h>
#include <QScrollBar>
#include <QScrollArea>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTreeWidget>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "src/api/tests/verifypki.h"
#include "src/base/api/orvapi.h"
#include "src/base/api/orvpin.h"
#include "src/pdf/tests/pdfbuild_fixture.h"
#include "src/qtgui/dialogsign.h"
#include "src/qtgui/fileexamination.h"
#include "src/qtgui/fileextlistview.h"
#include "src/qtgui/guiaction.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/ovtaskparam.h"
#include "src/qtgui/qtguiselectedfilestreewidget.h"
#include "src/qtgui/qtguisigndialogbuttonbox.h"
#include "src/qtgui/settingssealwidget.h"
#include "src/qtgui/settingssignaturedialog.h"
#include "src/qtgui/settingssignaturewidget.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "src/qtgui/tests/signingsetup.h"
#include "testsupport/run_command.h"

namespace {

namespace fs = std::filesystem;
using signingsetup::SigningSetup;

QString q(const fs::path &path) { return QString::fromStdString(path.string()); }

// What the GUI context's engine finds in the file.
FileExamination examined(const fs::path &path) {
    // The context is fetched on each call, so the examination uses whichever coreCtx is installed
    // at that moment. The file is named twice, once in the engine's form of the path and once as
    // Qt has it.
    OrvGuiCtx &context = guiCtx();
    return examineFile(context.coreCtx, context.enginePath(q(path)), q(path));
}

// Gives each test its own SigningSetup with known levels and flags. ctx() and config() go through
// that setup, so they may be used only between a completed SetUp and the end of TearDown.
class SignatureSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp at once, so setup stays null on a machine without the
        // token set-up.
        if (!signingsetup::unavailable().empty())
            GTEST_SKIP() << signingsetup::unavailable();
        setup = std::make_unique<SigningSetup>();
        // Tests that need other levels or flags must change them before they build a page, because
        // init() reads the configuration into the controls.
        config().Timestamp = 5;
        config().SealTimestamp = 5;
        config().GuiAddGraphSign = config().GuiAddGraphSeal = true;
        ctx().addGraphSign = ctx().addGraphSeal = true;
        ctx().currentAction = ActionSign;
    }
    void TearDown() override
    {
        // After a skip there is no setup and ctx() would dereference null, hence the test. Some
        // tests switch to ActionSeal, so the action is put back before the setup goes.
        if (setup) ctx().currentAction = ActionSign;
        setup.reset();
    }
    OrvGuiCtx &ctx() { return setup->context(); }
    GuiConfig &config() { return *ctx().guiConfig; }
    // Copies the records into a map keyed by pattern, so that tests can look rows up by name
    // whatever their order. If a pattern occurred twice, the later record would win.
    std::map<QString, SignatureFileExtProfile> mapping(const SignatureMappingSet &set)
    {
        std::map<QString, SignatureFileExtProfile> rows;
        for (const SignatureFileExtProfile &record : set) rows[record.pattern] = record;
        return rows;
    }
    // The rows both page tests start from: "*.*" detached in `anyFormat`,
    // "*.PDF" PAdES, "*.XML" enveloped XAdES, "*.TXT" enveloping CAdES.
    template <class Put>
    static void putFourRows(Put put, int anyFormat)
    {
        // `put` writes into either the signature or the seal mapping. The signature test passes 0
        // for anyFormat, the seal test 4, so that the seal page meets an ASiC row it cannot show
        // as such.
        put({true, "*.*", anyFormat, 2});
        put({true, "*.PDF", 3, 1});
        put({true, "*.XML", 0, 3});
        put({false, "*.TXT", 1, 1});
    }
    // The first row as shown: detached XAdES, no PAdES.
    static void expectDetachedXadesShown(const SettingsFormatGroup::Section &f)
    {
        // Takes the format section that the signature and seal forms have in common, so one check
        // serves both pages.
        EXPECT_TRUE(f.xadesRadioButton->isChecked());
        EXPECT_TRUE(f.xadesDetachedCheckBox->isChecked());
        EXPECT_FALSE(f.padesRadioButton->isEnabled());
        EXPECT_TRUE(f.xadesEnvelopedCheckBox->isEnabled());
    }
    // Makes the row of `pattern` current as a click would.
    template <class Widget>
    void enter(Widget &widget, const QString &pattern)
    {
        // The search starts at the first row and stops at the first hit, so a size of 1 means the
        // pattern was found, not that it is unique.
        const QModelIndexList found = widget.mappingModel()->match(widget.mappingModel()->index(0, 0),
                                                                  Qt::DisplayRole, pattern, 1, Qt::MatchExactly);
        // A failed ASSERT returns from this helper only; the calling test goes on with the old row
        // still current.
        ASSERT_EQ(found.size(), 1) << pattern.toStdString();
        // Changing the current row also makes the page store the controls of the row being left.
        // The tests use enter() for that effect as much as for showing the new row.
        widget.form()->listView->setCurrentIndex(found.first());
    }
    std::unique_ptr<SigningSetup> setup;
};

TEST_F(SignatureSettings, StoredValuesToControlsToSavedValues)
{
    struct Case {
        int stored;
        bool timestamp, ocsp;
        int saved;
    };
    // 12 is not a level the page knows and is saved as 4, while 7 ticks both boxes and is saved as
    // 9. 5 and 4 come back unchanged.
    for (const Case &c : {Case{12, false, false, 4}, {7, true, true, 9}, {5, true, false, 5}, {4, false, false, 4}}) {
        config().Timestamp = c.stored;
        config().GuiCommitmentType = 0;
        // The engine starts with a commitment of 3 while GuiConfig holds 0, so the 0 read back
        // after the save must have been written by the page. Results up to 10 count as success in
        // these tests.
        ASSERT_LE(orvSetOption(ctx().coreCtx, 28, 3), 10);
        SettingsSignatureWidget page(nullptr);
        page.init(true);
        const SettingsSignatureWidget::Form &f = *page.form();
        EXPECT_EQ(f.timestampCheckBox->isChecked(), c.timestamp) << c.stored;
        EXPECT_EQ(f.longFormCheckBox->isChecked(), c.ocsp) << c.stored;
        // The OCSP box can be used only while a timestamp is chosen, so its enabled state follows
        // the timestamp box.
        EXPECT_EQ(f.longFormCheckBox->isEnabled(), c.timestamp) << c.stored;
        EXPECT_FALSE(f.addCommitmentCheckBox->isChecked());
        EXPECT_FALSE(f.commitmentComboBox->isEnabled());
        EXPECT_EQ(f.commitmentComboBox->count(), 6);
        // The page was never shown: everything is still saved.
        ASSERT_TRUE(page.save());
        EXPECT_EQ(config().Timestamp, c.saved) << c.stored;
        EXPECT_EQ(config().GuiCommitmentType, 0);
        // Starts at -1, so a read that left the variable alone could not pass for the expected 0.
        int engineCommitment = -1;
        ASSERT_LE(orvGetOption(ctx().coreCtx, 28, &engineCommitment), 10);
        EXPECT_EQ(engineCommitment, 0);
    }
    // A commitment and the attribute flags go to GuiConfig on save.
    config().GuiCommitmentType = 4;
    // A second page is built because the commitment is read in init(); the pages in the loop were
    // filled while it was still 0.
    SettingsSignatureWidget page(nullptr);
    page.init(true);
    EXPECT_TRUE(page.form()->addCommitmentCheckBox->isChecked());
    EXPECT_EQ(page.form()->commitmentComboBox->currentData().toInt(), 4);
    // The entry is chosen by its data, the commitment type, and not by its position. The later
    // check for 6 therefore does not depend on the order of the list.
    page.form()->commitmentComboBox->setCurrentIndex(page.form()->commitmentComboBox->findData(6));
    page.form()->useSigningCertificateV2CheckBox->setChecked(true);
    ASSERT_TRUE(page.save());
    EXPECT_EQ(config().GuiCommitmentType, 6);
    EXPECT_TRUE(config().SigningCertificateV2);
}

TEST_F(SignatureSettings, RowsOfTheSignatureMapping)
{
    // The rows must be in place before init(), which fills the list from the configuration and
    // makes the first row current.
    config().emptySignatureMappings();
    putFourRows([this](const SignatureFileExtProfile &row) { config().putSignatureMapping(row); }, 0);
    SettingsSignatureWidget page(nullptr);
    page.init(true);
    const SettingsSignatureWidget::Form &f = *page.form();
    // Row 0 ("*.*") is current and shown.
    expectDetachedXadesShown(f);

    enter(page, "*.PDF");
    EXPECT_TRUE(f.padesRadioButton->isEnabled());
    EXPECT_TRUE(f.padesGraphicRadioButton->isEnabled());
    EXPECT_FALSE(f.xadesEnvelopedCheckBox->isEnabled());
    // A PAdES row shows as the graphic variant while the context's flag is set.
    EXPECT_TRUE(f.padesGraphicRadioButton->isChecked());
    // Choosing plain PAdES does not reach the configuration yet. Entering "*.XML" leaves this row,
    // and that is when GuiAddGraphSign turns false.
    f.padesRadioButton->setChecked(true);
    enter(page, "*.XML");
    EXPECT_FALSE(config().GuiAddGraphSign);
    EXPECT_FALSE(f.padesRadioButton->isEnabled());
    EXPECT_TRUE(f.xadesEnvelopedCheckBox->isChecked());

    // CAdES shows the extension box; its choice is stored when the row is left.
    enter(page, "*.TXT");
    EXPECT_TRUE(f.cmsRadioButton->isChecked());
    EXPECT_FALSE(f.cmsDetachedCheckBox->isChecked());
    EXPECT_FALSE(f.extensionComboBox->isHidden());
    // The extension is picked by its data value 1, the value expected in GuiCadesExtenstion once
    // "*.*" has been entered.
    f.extensionComboBox->setCurrentIndex(f.extensionComboBox->findData(1));
    f.cmsDetachedCheckBox->setChecked(true);
    enter(page, "*.*");
    EXPECT_EQ(config().GuiCadesExtenstion, 1);
    EXPECT_TRUE(f.extensionComboBox->isHidden());

    // Removing the current row does not write the controls into it.
    enter(page, "*.TXT");
    // The row gets an unsaved change just before it is deleted. If the page still stored the
    // controls of a removed row, "*.TXT" would turn up again in the saved mapping.
    f.xadesRadioButton->setChecked(true);
    f.listView->onDeleteAction();
    ASSERT_TRUE(page.save());
    const auto saved = mapping(config().signatureMappings);
    EXPECT_EQ(saved.count("*.TXT"), 0u);
    // This has to be an ASSERT: at() below throws when the key is missing.
    ASSERT_EQ(saved.count("*.PDF"), 1u);
    // The row stays at 3 because plain PAdES was chosen before it was left; with the graphic
    // button still checked it would have become 5.
    EXPECT_EQ(saved.at("*.PDF").sgnFormat, 3);
    EXPECT_EQ(saved.at("*.XML").signatureType, 3);
    EXPECT_EQ(saved.size(), 3u);
}

TEST_F(SignatureSettings, SelectingTheRowOfAFileLeavesTheOtherRows)
{
    // The three rows differ in format and mode, so controls carried over from one row to another
    // would show in the saved values.
    config().emptySignatureMappings();
    config().putSignatureMapping({true, "*.*", 1, 2});
    config().putSignatureMapping({true, "*.PDF", 5, 1});
    config().putSignatureMapping({true, "*.XML", 0, 3});
    for (bool seal : {false, true}) {
        ctx().currentAction = seal ? ActionSeal : ActionSign;
        config().emptyJPeltMappings();
        // The seal mapping is filled from the signature mapping, so both passes start from equal
        // rows. In the second pass these are the rows the signature page saved in the first.
        for (const SignatureFileExtProfile &record : config().signatureMappings) config().putJPeltMapping(record);
        SettingsSignatureDialog dialog(seal, nullptr);
        struct Case {
            const char *file;
            const char *row;
        };
        // The suffix is matched without regard to case, so "faktura.XmL" finds "*.XML"; the
        // unknown "zzz" falls back to "*.*". Going through the files in this order also leaves the
        // "*.XML" and "*.PDF" rows, which stores them.
        for (const Case &c : {Case{"faktura.XmL", "*.XML"}, {"umowa.pdf", "*.PDF"}, {"notatka.zzz", "*.*"}}) {
            const QModelIndex row = dialog.selectExtensionForFile(QString::fromLatin1(c.file));
            EXPECT_EQ(row.data().toString(), QString::fromLatin1(c.row)) << c.file;
        }
        // The save writes the rows back after all the selections, so the checks below see any
        // damage done while passing through them.
        ASSERT_TRUE(seal ? dialog.form()->settingsSealWidget->save() : dialog.form()->settingsSignatureWidget->save());
        const auto saved = mapping(seal ? config().jPeltMappings : config().signatureMappings);
        EXPECT_EQ(saved.at("*.*").sgnFormat, 1) << seal;
        EXPECT_EQ(saved.at("*.*").signatureType, 2) << seal;
        EXPECT_EQ(saved.at("*.PDF").sgnFormat, 5) << seal;
    }
}

// The per-file options open tall enough for their page, as far as the
// screen allows, with their frame inside the screen.
TEST_F(SignatureSettings, OptionsDialogOpensWithoutScrollingWhereTheScreenAllows)
{
    for (bool seal : {false, true}) {
        ctx().currentAction = seal ? ActionSeal : ActionSign;
        SettingsSignatureDialog dialog(seal, nullptr);
        dialog.show();
        // Showing and laying out the dialog is finished through events, so the scroll range and
        // the frame are read only after these have been handled.
        QCoreApplication::processEvents();
        QScrollArea *area = seal ? dialog.form()->settingsSealWidget->form()->scrollArea
                                 : dialog.form()->settingsSignatureWidget->form()->scrollArea;
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect frame = OVGuiUtils::frameGeometry(dialog);
        // A scroll bar maximum of 0 means the whole page fits. Otherwise the frame must already be
        // as high as the available screen, so scrolling is accepted only where there is no more
        // room.
        EXPECT_TRUE(area->verticalScrollBar()->maximum() == 0 || frame.height() >= screen.height())
            << seal << ": " << frame.height() << " of " << screen.height();
        EXPECT_TRUE(screen.contains(frame)) << seal;
    }
}

TEST_F(SignatureSettings, SealPage)
{
    // The seal page has no OCSP box, so this 9 shows as a plain timestamp and is saved as 5.
    config().SealTimestamp = 9;
    // The two hashes differ on purpose: a seal page that read or wrote the signature's GuiHash
    // would fail one of the checks below.
    config().GuiSealHash = 6;
    config().GuiHash = 4;
    config().emptyJPeltMappings();
    putFourRows([this](const SignatureFileExtProfile &row) { config().putJPeltMapping(row); }, 4);
    SettingsSealWidget page(nullptr);
    page.init(true);
    const SettingsSealWidget::Form &f = *page.form();
    EXPECT_TRUE(f.timestampCheckBox->isChecked());
    EXPECT_EQ(f.hashAlgComboBox->currentData().toInt(), 6);
    // The ASiC row shows as XAdES.
    expectDetachedXadesShown(f);
    enter(page, "*.PDF");
    EXPECT_TRUE(f.padesRadioButton->isEnabled());
    // Its own state: the XAdES group around it is off while PAdES is chosen.
    EXPECT_TRUE(f.xadesEnvelopedCheckBox->isEnabledTo(f.xadesGroupBox));
    EXPECT_TRUE(f.padesGraphicRadioButton->isChecked());
    // An enveloping CAdES seal row stays enveloping when passed through.
    enter(page, "*.TXT");
    EXPECT_TRUE(f.cmsRadioButton->isChecked());
    EXPECT_FALSE(f.cmsDetachedCheckBox->isChecked());
    // Leaving "*.TXT" stores its controls, so the enveloping mode checked after the save has been
    // through the page and back.
    enter(page, "*.XML");
    ASSERT_TRUE(page.save());
    EXPECT_EQ(config().SealTimestamp, 5);
    EXPECT_EQ(config().GuiSealHash, 6);
    EXPECT_EQ(config().GuiHash, 4);
    EXPECT_TRUE(config().GuiAddGraphSeal);
    const auto saved = mapping(config().jPeltMappings);
    // The "*.*" row went in as format 4 and comes out as 0, because the seal page showed it as
    // XAdES; its detached mode 2 is kept.
    EXPECT_EQ(saved.at("*.*").sgnFormat, 0);
    EXPECT_EQ(saved.at("*.*").signatureType, 2);
    EXPECT_EQ(saved.at("*.TXT").sgnFormat, 1);
    EXPECT_EQ(saved.at("*.TXT").signatureType, 1);
    // Stored as 3, the row was shown as graphic because GuiAddGraphSeal is set, and leaving it
    // wrote 5.
    EXPECT_EQ(saved.at("*.PDF").sgnFormat, 5);
}

// A DSA key file takes no SHA-2 hash: the signature page's save stops at the
// refused hash (the value already in GuiConfig, the rows not written); the
// seal page saves anyway.
TEST_F(SignatureSettings, EngineRefusingTheHash)
{
    const fs::path folder = setup->folder();
    const std::string params = (folder / "dsa-params.pem").string(), key = (folder / "dsa-key.pem").string(),
                      cert = (folder / "dsa-cert.pem").string(), p12 = (folder / "dsa.p12").string();
    using orvalis::test::runChecked;
    // The openssl steps build on each other's files: parameters, key, request, certificate and
    // finally the PKCS#12 file, so their order is fixed.
    runChecked({"openssl", "genpkey", "-genparam", "-algorithm", "DSA", "-pkeyopt", "dsa_paramgen_bits:2048",
                "-pkeyopt", "dsa_paramgen_q_bits:224", "-out", params});
    runChecked({"openssl", "genpkey", "-paramfile", params, "-out", key});
    // Issued by the PKI's intermediate: a self-signed certificate counts as a CA's.
    const std::string request = (folder / "dsa.csr").string(), extensions = (folder / "dsa.ext").string();
    // The extension file gives the certificate the key usages for signing; it must exist before
    // the certificate is issued below.
    orvalis::test::writeFile(extensions, std::string("keyUsage=critical,digitalSignature,nonRepudiation\n"));
    runChecked({"openssl", "req", "-new", "-key", key, "-subj", "/CN=Klucz DSA", "-out", request});
    runChecked({"openssl", "x509", "-req", "-in", request, "-CA", signingsetup::pki().ca.certPem.string(), "-CAkey",
                signingsetup::pki().ca.keyPem.string(), "-CAcreateserial", "-days", "30", "-extfile", extensions,
                "-out", cert});
    // The export password must equal the PIN stored for the key file's context further down.
    runChecked({"openssl", "pkcs12", "-export", "-inkey", key, "-in", cert, "-passout", "pass:1234", "-out", p12});

    OrvProfile *profile = orvCreateProfile(ORVPROFILE_PKCS12);
    ASSERT_NE(profile, nullptr);
    // Passes the length without the terminating zero and returns the engine's result, which is 0
    // on success.
    const auto setText = [profile](int attribute, const std::string &text) {
        return orvSetProfileAttr(profile, attribute, text.c_str(), int(text.size()));
    };
    ASSERT_EQ(setText(ORVPROFILE_ATTR_PKCS12_FILE, p12), 0);
    setText(ORVPROFILE_ATTR_DB_TYPE, "w pamieci");
    setText(ORVPROFILE_ATTR_DB, (folder / "klucz-dsa").string());
    ORVctx *keyFile = nullptr;
    ASSERT_EQ(orvInitEx(&keyFile, profile), 0);
    ASSERT_EQ(orvStorePINUtf8(keyFile, ORV_PIN_SIGN, "1234"), 0);
    // The key is opened; the context's own SHA-256 already does not fit it.
    const int opened = orvAuthenticateEx(keyFile, 0);
    // 159 is the code the engine gives below when a hash is refused, so here it still counts as an
    // opened key.
    ASSERT_TRUE(opened <= 10 || opened == 159) << opened;
    // The pages take the engine context from the GUI context, so the key file's context is put in
    // its place. The setup's own one is kept to be restored at the end.
    ORVctx *const kept = ctx().coreCtx;
    ctx().coreCtx = keyFile;
    // Confirms the refusal on the engine itself, so that a failed save below can be put down to
    // the hash.
    ASSERT_EQ(orvSetOption(keyFile, 15, 4), 159);

    // The hash in the configuration, the two rows and the false XML flag are the starting state
    // that shows how far a stopped save got.
    config().GuiHash = 6;
    config().emptySignatureMappings();
    config().putSignatureMapping({true, "*.*", 0, 2});
    config().putSignatureMapping({false, "*.TXT", 1, 1});
    config().GuiEnvelopeXmlDocAsBinary = false;
    {
        // The block destroys the page while the key file's context is still installed, before the
        // seal page is built.
        SettingsSignatureWidget page(nullptr);
        page.init(true);
        page.form()->hashAlgComboBox->setCurrentIndex(page.form()->hashAlgComboBox->findData(4));
        page.form()->envelopeXmlDocAsBinObjectCheckBox->setChecked(true);
        page.form()->listView->onDeleteAction();  // "*.*" is built in: stays
        enter(page, "*.TXT");
        page.form()->listView->onDeleteAction();
        // The chosen hash 4 is already in GuiConfig when the engine refuses it. The save stops
        // there, so the deletion of "*.TXT" is not written and the XML flag stays false.
        EXPECT_FALSE(page.save());
        EXPECT_EQ(config().GuiHash, 4);
        EXPECT_EQ(config().signatureMappings.size(), 2);
        EXPECT_FALSE(config().GuiEnvelopeXmlDocAsBinary);
    }
    config().GuiSealHash = 6;
    {
        SettingsSealWidget page(nullptr);
        page.init(true);
        page.form()->hashAlgComboBox->setCurrentIndex(page.form()->hashAlgComboBox->findData(4));
        // The engine's refusal does not stop the seal page: the save succeeds and the new hash is
        // in the configuration.
        EXPECT_TRUE(page.save());
        EXPECT_EQ(config().GuiSealHash, 4);
    }
    // The setup's context goes back before the other one is released, so the GUI context never
    // points at a released engine and TearDown finds what SetUp made.
    ctx().coreCtx = kept;
    orvDeinit(keyFile);
}

TEST_F(SignatureSettings, NoEngineContextShowsTheMessageAndSaves)
{
    ORVctx *const kept = ctx().coreCtx;
    ctx().coreCtx = nullptr;
    // Must exist before the page saves, because it answers the message box that would otherwise
    // wait for a user.
    ModalAnswerer answerer;
    SettingsSignatureWidget page(nullptr);
    page.init(true);
    page.form()->hashAlgComboBox->setCurrentIndex(page.form()->hashAlgComboBox->findData(5));
    EXPECT_TRUE(page.save());
    // Restored before the checks, since a failing ASSERT below leaves the test at once.
    ctx().coreCtx = kept;
    EXPECT_EQ(config().GuiHash, 5);
    ASSERT_FALSE(answerer.boxes.empty());
    EXPECT_EQ(answerer.boxes[0].text, QString::fromUtf8("Wystąpił błąd podczas zapisu ustawień."));
}

// The signing window's per-file options, as its Options button runs them.
class Window : public DialogSign {
public:
    // Builds the window without a parent in signature or seal mode. The using-declaration below
    // makes fileOptions public so that the tests can read the per-file records; nothing else about
    // the window changes.
    explicit Window(bool seal) : DialogSign(nullptr, -1, seal) {}
    using DialogSign::fileOptions;
};

TEST_F(SignatureSettings, PerFileOptionsOfSignedFilesAndDocuments)
{
    verifypki::VerifyPki &pki = signingsetup::pki();
    const verifypki::Bytes document{'U', 'm', 'o', 'w', 'a', '\n'};
    const fs::path attached = setup->folder() / "umowa.txt.p7m";
    const fs::path detached = setup->folder() / "umowa.txt.sig";
    // The same document is signed twice, once with the content inside the signature file and once,
    // by default, without it.
    orvalis::test::writeFile(attached, pki.sign(pki.ec, document, verifypki::kAttached));
    orvalis::test::writeFile(detached, pki.sign(pki.ec, document));
    // A PDF signed here (the engine's PAdES), which the engine then reads as type 6.
    ctx().guiConfig->currentOutputFolder = q(setup->folder() / "podpisane");
    fs::create_directories(setup->folder() / "podpisane");
    // Formats and types are the mapping's numbers: 3 is PAdES and 1 enveloping. The output folder
    // is set before this call and cleared after signing, so that it does not affect the later
    // steps.
    const auto signing = setup->signTask(setup->write("umowa.pdf", pdftest::pagesDocument(1)), 3, 1);
    const signingsetup::TaskOutcome signedPdf = setup->sign(signing);
    ASSERT_LE(signedPdf.code, 10) << signedPdf.resultTexts().toStdString();
    ctx().guiConfig->currentOutputFolder.clear();
    const fs::path pdf = signing->outputPath.toStdString();
    ASSERT_TRUE(fs::exists(pdf)) << pdf;
    const fs::path text = setup->write("notatka.txt", "Notatka.\n");
    config().emptySignatureMappings();
    config().ensureDefaultMappings();

    // Signed files keep their format whatever button is chosen; a document
    // takes the button's.
    struct Case {
        fs::path file;
        int button;
        int format;
    };
    // The attached signature stays CAdES (1) although the XAdES button is chosen, and the detached
    // one although PAdES is. The text file follows its button to 1 or 0, and the PDF takes 3 or 5.
    for (const Case &c : {Case{attached, 0, 1}, {detached, 3, 1}, {text, 1, 1}, {text, 0, 0}, {pdf, 3, 3}, {pdf, 5, 5}}) {
        SettingsSignatureDialog dialog(false, nullptr);
        const SettingsSignatureWidget::Form &f = *dialog.form()->settingsSignatureWidget->form();
        // The array is ordered by format number, so a case's button number is also the format that
        // button stands for.
        QRadioButton *buttons[] = {f.xadesRadioButton, f.cmsRadioButton, f.smimeRadioButton, f.padesRadioButton,
                                   f.asicRadioButton, f.padesGraphicRadioButton};
        buttons[c.button]->setChecked(true);
        auto task = QSharedPointer<OVTaskParam>::create();
        task->inputPath = q(c.file);
        dialog.storeFileOptions(task, examined(c.file));
        EXPECT_EQ(task->signatureFormat, c.format) << c.file << " " << c.button;
        if (c.file == attached || c.file == detached) {
            // A signed file may be recognised as type 1 or 2; formatForProtectionType maps both to
            // CAdES.
            EXPECT_TRUE(task->existingProtectionType == 1 || task->existingProtectionType == 2)
                << task->existingProtectionType;
        }
        if (c.file == pdf) EXPECT_EQ(task->existingProtectionType, 6);
    }

    // Through the Options button: a PDF offers only the two PAdES buttons,
    // and Ok hands the choice to the file's record.
    Window window(false);
    window.addFiles({q(pdf), q(text)});
    auto *list = window.findChild<QtGuiSelectedFilesTreeWidget *>();
    // The PDF was added first and is made current, because the Options button works on the current
    // file.
    list->setCurrentItem(list->topLevelItem(0));
    // Filled while the dialog is open, because isVisible() is true only for widgets that are
    // actually on the screen.
    std::map<std::string, bool> visible;
    ModalAnswerer answerer([&visible](QDialog &dialog) {
        auto *options = qobject_cast<SettingsSignatureDialog *>(&dialog);
        // Any other dialog that comes up is rejected, so it cannot block the test.
        if (!options) return dialog.reject();
        const SettingsSignatureWidget::Form &f = *options->form()->settingsSignatureWidget->form();
        for (QWidget *w : std::initializer_list<QWidget *>{f.xadesRadioButton, f.cmsRadioButton, f.asicRadioButton,
                                                            f.padesRadioButton, f.padesGraphicRadioButton,
                                                            f.extensionWidget, f.groupBox_FormatPodpisu})
            visible[w->objectName().toStdString()] = w->isVisible();
        // Plain PAdES without a timestamp is what the record must show afterwards: format 3 and
        // level 4.
        f.padesRadioButton->setChecked(true);
        f.timestampCheckBox->setChecked(false);
        options->form()->buttonBox->button(QDialogButtonBox::Ok)->click();
    });
    // Read before the dialog opens, to be compared with the row after Ok.
    const int pdfRow = mapping(config().signatureMappings).at("*.PDF").sgnFormat;
    // The click returns only after the handler has closed the dialog, so the results can be
    // checked right away.
    window.findChild<QtGuiSignDialogButtonBox *>()->optionsButton->click();
    EXPECT_EQ(visible, (std::map<std::string, bool>{{"xadesRadioButton", false},
                                                    {"cmsRadioButton", false},
                                                    {"asicRadioButton", false},
                                                    {"padesRadioButton", true},
                                                    {"padesGraphicRadioButton", true},
                                                    {"extensionWidget", false},
                                                    {"groupBox_FormatPodpisu", true}}));
    ASSERT_EQ(window.fileOptions.size(), 1);
    EXPECT_EQ(window.fileOptions[0]->inputPath, q(pdf));
    EXPECT_EQ(window.fileOptions[0]->signatureFormat, 3);
    EXPECT_EQ(window.fileOptions[0]->signatureForm, 4);
    // The extension list was hidden: the mapping is written back unchanged.
    EXPECT_EQ(mapping(config().signatureMappings).at("*.PDF").sgnFormat, pdfRow);
}

// The choice made in the Options window is what the run signs with: an
// enveloping CAdES ".p7m" for a file the mapping would sign as XAdES.
TEST_F(SignatureSettings, PerFileChoiceReachesTheRun)
{
    setup->trustPki();
    config().emptySignatureMappings();
    config().ensureDefaultMappings();
    // The mapping would sign the text file as detached XAdES, so a CAdES result can come only from
    // the choice made in the Options window.
    config().putSignatureMapping({true, "*.*", 0, 2});
    config().Timestamp = 4;
    const fs::path text = setup->write("notatka.txt", "Notatka do podpisu.\n");
    // One handler serves the whole test: it makes the choices in the options dialog, enters the
    // token PIN where a dialog has a password field, and rejects anything else.
    ModalAnswerer answerer([](QDialog &dialog) {
        if (auto *options = qobject_cast<SettingsSignatureDialog *>(&dialog)) {
            const SettingsSignatureWidget::Form &f = *options->form()->settingsSignatureWidget->form();
            f.cmsRadioButton->setChecked(true);
            f.cmsDetachedCheckBox->setChecked(false);
            // The data value 1 stands for ".p7m"; it comes back as useP7mExtension in the file's
            // record.
            f.extensionComboBox->setCurrentIndex(f.extensionComboBox->findData(1));
            options->form()->buttonBox->button(QDialogButtonBox::Ok)->click();
        } else if (auto *pin = dialog.findChild<QLineEdit *>("passwordLineEdit")) {
            pin->setText(signingsetup::kTokenPin);
            dialog.accept();
        } else {
            dialog.reject();
        }
    });
    Window window(false);
    window.addFiles({q(text)});
    auto *list = window.findChild<QtGuiSelectedFilesTreeWidget *>();
    list->setCurrentItem(list->topLevelItem(0));
    auto *buttons = window.findChild<QtGuiSignDialogButtonBox *>();
    buttons->optionsButton->click();
    ASSERT_EQ(window.fileOptions.size(), 1);
    EXPECT_EQ(window.fileOptions[0]->signatureFormat, 1);
    EXPECT_EQ(window.fileOptions[0]->signatureType, 1);
    EXPECT_EQ(window.fileOptions[0]->useP7mExtension, 1);
    // The mapping and the stored extension are the user's as before.
    EXPECT_EQ(mapping(config().signatureMappings).at("*.*").sgnFormat, 0);

    // A fresh window's run: the module check, then the authentication.
    ctx().authenticated = false;
    // The run goes on after the click returns, so its end has to be awaited below.
    buttons->nextButton->click();
    auto *group = window.findChild<QGroupBox *>("selectedFilesGroupBox");
    const QString done = QString::fromUtf8("Zakończono operację podpisywania");
    QElapsedTimer clock;
    clock.start();
    // Signing advances through events, so the loop must keep processing them. The group's title
    // marks the end, and after 60 seconds the loop gives up and the ASSERT below reports the
    // dialogs that appeared.
    while (group->title() != done && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(group->title(), done) << answerer.texts();
    const fs::path output = setup->folder() / "notatka.txt.p7m";
    std::string resultLines;
    // Collects the lines shown under the file in the list, to explain a failure when no output was
    // written.
    for (int child = 0; child < list->topLevelItem(0)->childCount(); ++child)
        resultLines += list->topLevelItem(0)->child(child)->text(0).toStdString() + "\n";
    ASSERT_TRUE(fs::exists(output)) << answerer.texts() << resultLines;
    // Enveloping: the signed file holds the document.
    const orvalis::test::CommandResult verified = orvalis::test::runCommand(
        {"openssl", "cms", "-verify", "-noverify", "-binary", "-inform", "DER", "-in", output.string()});
    // The command names no separate content file, so it succeeds only if the document is inside
    // the signature. -noverify skips the signer's certificate chain, not the signature itself.
    EXPECT_EQ(verified.exitCode, 0) << verified.err;
    EXPECT_NE(verified.out.find("Notatka do podpisu."), std::string::npos) << verified.out;
}

TEST_F(SignatureSettings, PerFileDialogModes)
{
    // Seal mode: the commitment and format-box operations change nothing.
    {
        SettingsSignatureDialog dialog(true, nullptr);
        const SettingsSealWidget::Form &f = *dialog.form()->settingsSealWidget->form();
        EXPECT_TRUE(dialog.form()->settingsSignatureWidget->isHidden());
        // The extension list cannot be extended from the seal dialog, so its add button is
        // disabled.
        EXPECT_FALSE(f.addToolButton->isEnabled());
        dialog.setFormatBoxVisible(false, false);
        dialog.setCommitmentVisible(false, false);
        // isHidden() tells whether the widget itself was hidden, whatever its parents are, so it
        // gives an answer even though this dialog is never shown.
        EXPECT_FALSE(f.groupBox_FormatPodpisu->isHidden());
        EXPECT_TRUE(f.groupBox_FormatPodpisu->isEnabled());
        const SettingsSignatureWidget::Form &hidden = *dialog.form()->settingsSignatureWidget->form();
        EXPECT_FALSE(hidden.addCommitmentCheckBox->isHidden());
        // A seal file's options shown and stored again.
        auto task = QSharedPointer<OVTaskParam>::create();
        // Format 1 with type 1 must show as CAdES without the detached tick, and level 9 as a
        // ticked timestamp box.
        task->signatureFormat = 1;
        task->signatureType = 1;
        task->signatureForm = 9;
        dialog.loadFileOptions(task);
        EXPECT_TRUE(f.cmsRadioButton->isChecked());
        EXPECT_FALSE(f.cmsDetachedCheckBox->isChecked());
        EXPECT_TRUE(f.timestampCheckBox->isChecked());
        task->inputPath = q(setup->write("a.txt", "a"));
        dialog.storeFileOptions(task, examined(setup->folder() / "a.txt"));
        EXPECT_EQ(task->signatureFormat, 1);
        EXPECT_EQ(task->signatureType, 1);
        EXPECT_EQ(task->signatureForm, 9);  // the level as last set, until a save computes it
    }
    // The dialog never grows past a low desktop.
    {
        SettingsSignatureDialog dialog(false, nullptr);
        const int height = QGuiApplication::primaryScreen()->geometry().height();
        // The check applies to screens lower than 900 pixels; at 768, for example, the minimum
        // height must be 648.
        if (height < 900) EXPECT_EQ(dialog.minimumHeight(), height - 120);
        EXPECT_EQ(dialog.windowTitle(), "Ustawienia - Orvalis Signature");
    }
    // Cancel does not undo what leaving a row already changed.
    {
        config().emptySignatureMappings();
        config().ensureDefaultMappings();
        // The row starts as graphic PAdES, so switching it to plain PAdES is a change that can be
        // seen in GuiAddGraphSign.
        config().putSignatureMapping({true, "*.PDF", 5, 1});
        config().GuiAddGraphSign = true;
        config().Timestamp = 9;
        SettingsSignatureDialog dialog(false, nullptr);
        SettingsSignatureWidget &widget = *dialog.form()->settingsSignatureWidget;
        enter(widget, "*.PDF");
        widget.form()->padesRadioButton->setChecked(true);
        // Leaving "*.PDF" writes the flag at once. The timestamp box changed next is only read by
        // a save, which Cancel does not run, so Timestamp keeps its 9.
        enter(widget, "*.XML");
        widget.form()->timestampCheckBox->setChecked(false);
        dialog.form()->buttonBox->button(QDialogButtonBox::Cancel)->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_FALSE(config().GuiAddGraphSign);
        EXPECT_EQ(config().Timestamp, 9);
    }
    // Ok in per-file mode keeps Timestamp and computes the level.
    {
        config().Timestamp = 5;
        SettingsSignatureDialog dialog(false, nullptr);
        // Hiding the extension list puts the dialog in per-file mode, where Ok must not turn one
        // file's choice into the general setting.
        dialog.setExtensionListVisible(false, false);
        dialog.show();
        const SettingsSignatureWidget::Form &f = *dialog.form()->settingsSignatureWidget->form();
        // Level 5 already ticks the timestamp box; with OCSP added the level becomes 9. The widget
        // reports it through timestampLevel() while the configuration stays at 5.
        f.longFormCheckBox->setChecked(true);
        dialog.form()->buttonBox->button(QDialogButtonBox::Ok)->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.form()->settingsSignatureWidget->timestampLevel(), 9);
        EXPECT_EQ(config().Timestamp, 5);
    }
}

}  // namespace
