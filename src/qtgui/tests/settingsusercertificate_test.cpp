// The user-certificate settings page on softhsm2 tokens: the list and its
// buttons, the default certificate set and reset, the export checked
// against openssl's DER, and the registration through the test provider.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "certstore/certstore.h"
#include "registry/registry.h"
#include "src/api/tests/verifypki.h"
#include "src/base/api/orvapi.h"
#include "src/base/api/orvpin.h"
#include "src/engine/orvprofile.h"
#include "src/qtgui/carddiagnosticactionsmodel.h"
#include "src/qtgui/certificatepointer.h"
#include "src/qtgui/certificatetreewidget.h"
#include "src/qtgui/cspcontainers.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/selectusercertificatedialog.h"
#include "src/qtgui/settingsusercertificatemodel.h"
#include "src/qtgui/settingsusercertificatewidget.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "src/qtgui/tests/signerregistry.h"
#include "src/qtgui/tests/signingsetup.h"
#include "testcsp_setup.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;
using orvalis::platform::PROV_RSA_FULL;
using orvalis::platform::RegistryHive;
using orvalis::platform::RegistryKey;
using orvalis::platform::RegistryValue;
using signingsetup::SigningSetup;

// The tests click the page's own buttons, let ModalAnswerer close the boxes and dialogs, and then
// compare the box texts, the model's records and what was stored outside the page. Certificates
// and tokens are made once per run and shared; contexts, pages and stored settings are made anew.
// The token tests put renamingSearch in place of the page's certificate search, so they can change
// the token information it sees, and TearDown puts the real search back. The key-file tests
// rebuild the GUI context on a PKCS#12 profile before they open a page.
constexpr const char *kExtraToken = "usercert-extra";

QString utf8(const char *text) { return QString::fromUtf8(text); }

// The second token: a valid signing certificate, an expired one and one
// for key encipherment only.
struct ExtraCertificates {
    verifypki::Issued expired, encipherOnly;
};

// Makes the certificates and the token on the first call and gives the same objects afterwards.
// They are never freed, so references to them hold until the process ends, and the token is added
// only once.
ExtraCertificates &extra()
{
    static ExtraCertificates *made = [] {
        auto *certificates = new ExtraCertificates;
        verifypki::VerifyPki &pki = signingsetup::pki();
        const std::vector<std::string> ec{"EC", "-pkeyopt", "ec_paramgen_curve:P-256"};
        // Valid from 30 days ago until yesterday, with the key usage of a signer: only the check
        // of the validity time can reject it.
        certificates->expired = pki.issue("expired", "Stary Certyfikat", ec, verifypki::kSignerKeyUsage, pki.ca,
                                          -30 * verifypki::kDay, -verifypki::kDay);
        // Its validity is left at the default, so only the check of the key usage can reject it.
        certificates->encipherOnly =
            pki.issue("encipher", "Tylko Szyfrowanie", ec, "keyUsage = critical,keyEncipherment\n", pki.ca);
        // Of the three certificates on this token only the one under id 01 should reach the list.
        signingsetup::addToken(kExtraToken, {{&pki.ec, "01"}, {&certificates->expired, "02"},
                                             {&certificates->encipherOnly, "03"}});
        return certificates;
    }();
    return *made;
}

// The token search with the token information a test asks for: records of
// the signer's token get `slotPrefix` and `manufacturerPrefix` when set.
std::string slotPrefix;
// Empty strings leave the records as the search found them. SetUp clears both, so a prefix set by
// one test does not reach the next.
std::string manufacturerPrefix;

// The fields have a fixed width and are padded with spaces, without a terminating zero. "Gemalto"
// in a field of 32 characters gives 7 letters and 25 spaces; a longer prefix is cut at N.
template <std::size_t N>
void overwrite(std::array<char, N> &field, const std::string &prefix)
{
    field.fill(' ');
    std::memcpy(field.data(), prefix.data(), std::min(prefix.size(), N));
}

// Runs the real search and then edits its result, so which certificates are found is still decided
// by the page's own code.
std::list<CertificateDesc> renamingSearch(ORVctx *ctx, std::string &token, bool onlySigning, bool onlyValid)
{
    std::list<CertificateDesc> found = SelectUserCertificateDialog::findCertificates(ctx, token, onlySigning, onlyValid);
    for (CertificateDesc &record : found) {
        // The label has no terminator, so the string is built with the field's size. rfind with
        // position 0 tests for a prefix only, which lets the padding after the label pass.
        if (std::string(record.tokenLabel.data(), record.tokenLabel.size()).rfind(signingsetup::kTokenLabel, 0) != 0)
            continue;
        if (!slotPrefix.empty())
            overwrite(record.slotDescription, slotPrefix);
        if (!manufacturerPrefix.empty())
            overwrite(record.manufacturerId, manufacturerPrefix);
    }
    return found;
}

// The 20-byte SHA-1 of the subject public key, from openssl.
std::string opensslKeyId(const verifypki::Issued &certificate, const fs::path &folder)
{
    using orvalis::test::runChecked;
    const fs::path key = folder / "public.pem";
    std::ofstream(key) << runChecked({"openssl", "x509", "-in", certificate.certPem.string(), "-noout", "-pubkey"});
    // asn1parse prints one line per element, and each line begins with the offset of the element
    // and a colon. For a 2048-bit RSA key the line of the BIT STRING begins with 19.
    const std::string layout = runChecked({"openssl", "asn1parse", "-in", key.string()});
    const std::size_t line = layout.find("BIT STRING");
    EXPECT_NE(line, std::string::npos) << layout;
    // Steps back to the start of the line found. On the first line rfind would give npos, and
    // adding 1 wraps that to 0, which is the right start too.
    const std::size_t start = layout.rfind('\n', line) + 1;
    const std::string offset = layout.substr(start, layout.find(':', start) - start);
    const fs::path bits = folder / "bits.der";
    // -strparse enters the BIT STRING, so the output is its content without the header and the
    // count of unused bits. The key id is the digest of exactly these bytes.
    runChecked({"openssl", "asn1parse", "-in", key.string(), "-strparse", offset, "-noout", "-out", bits.string()});
    // The digest is raw binary and may hold zero bytes, so it is kept and compared by length, not
    // as a C string.
    const std::string digest = runChecked({"openssl", "dgst", "-sha1", "-binary", bits.string()});
    EXPECT_EQ(digest.size(), 20u);
    return digest;
}

// Keeps one provider setup for the whole suite and a new signing setup, certificate store folder
// and page for each test.
class SettingsUserCertificatePage : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Without the tools for the tokens nothing is made and csp stays null; SetUp then skips
        // each test.
        if (!signingsetup::unavailable().empty())
            return;
        extra();
        csp = new TestCspSetup;
    }
    static void TearDownTestSuite()
    {
        // The callback is dropped before the provider setup goes, so that later acquisitions in
        // this process are not recorded.
        testCspOnAcquire(nullptr);
        delete csp;
        csp = nullptr;
    }
    void SetUp() override
    {
        EnsureTestApplication();
        // A skip returns from SetUp, but TearDown still runs, so it has to cope with an empty
        // page, setup and csp.
        if (!signingsetup::unavailable().empty())
            GTEST_SKIP() << signingsetup::unavailable();
        setup = std::make_unique<SigningSetup>();
        ::setenv("ORVALIS_CERTSTORE_MY", (dir.path() / "my").c_str(), 1);
        // The page calls its search through this static pointer, so it must be replaced before a
        // test loads the list.
        SelectUserCertificateDialog::certificateSearch = renamingSearch;
        slotPrefix.clear();
        manufacturerPrefix.clear();
    }
    void TearDown() override
    {
        SelectUserCertificateDialog::certificateSearch = SelectUserCertificateDialog::findCertificates;
        // The page goes before the setup because it works on the GUI context that the setup owns.
        page.reset();
        setup.reset();
        ::unsetenv("ORVALIS_CERTSTORE_MY");
        if (csp) {
            // Only the registration test writes these files; the error code lets the removal pass
            // quietly after the other tests.
            std::error_code ec;
            fs::remove(csp->folder() + "/card.pem", ec);
            fs::remove(csp->folder() + "/card.conf", ec);
        }
    }

    // Replaces the page of an earlier call, which is destroyed here. Widgets and tree items taken
    // from the old page must not be used afterwards.
    SettingsUserCertificateWidget &open()
    {
        page = std::make_unique<SettingsUserCertificateWidget>(nullptr);
        return *page;
    }
    SettingsUserCertificateWidget::Form &form() { return *page->form(); }
    CertificateTreeWidget &tree() { return *form().certificateTreeWidget; }

    // The top-level row of the record holding `certificate`; -1 when none.
    int rowOf(const verifypki::Issued &certificate)
    {
        // Relies on the tree having one top-level item per record, in the order of the model's
        // records.
        int index = 0;
        for (const CertificateDesc &record : page->model().records) {
            if (record.certificateDer == certificate.der)
                return index;
            ++index;
        }
        return -1;
    }
    void select(const verifypki::Issued &certificate)
    {
        const int row = rowOf(certificate);
        // A failed assertion ends only this helper, not the calling test.
        ASSERT_GE(row, 0);
        tree().setCurrentItem(tree().topLevelItem(row));
        // The page must give the very pointer stored in the item, not an equal certificate from
        // elsewhere.
        ASSERT_EQ(page->getSelectedCertificate(), 
                  tree().topLevelItem(row)->data(0, certificatePointerRole).value<SignedCertificate *>());
    }
    // The rows whose heading marks the default.
    std::vector<int> markedRows()
    {
        std::vector<int> rows;
        // The mark is a suffix of the heading in column 0, so the rows are found by text, as the
        // user sees them.
        for (int i = 0; i < tree().topLevelItemCount(); ++i)
            if (tree().topLevelItem(i)->text(0).endsWith(utf8(" - domyślny")))
                rows.push_back(i);
        return rows;
    }
    // The signing key id of the profile as the registry holds it; empty
    // when it has none.
    static std::string storedKeyId()
    {
        // Reads a new copy from the registry and not the context's profile, so a value that was
        // set only in memory would not pass. The copy belongs to this function and is deleted
        // below.
        OrvProfile *stored = orvReadProfile(0, OrvGuiCtx::kProfileRegistryKey, signingsetup::kProfileName);
        // A text of its own, so a missing profile is not taken for a profile without a key id.
        if (!stored)
            return "(no profile)";
        char buffer[256] = {};
        // Goes in as the room in the buffer and comes back as the length of the value. The id is
        // binary, so the string is built from that length.
        unsigned length = sizeof buffer;
        const int code = orvGetProfileAttr(stored, ORVPROFILE_ATTR_SKEY_ID, buffer, &length);
        orvDeleteObject(stored);
        return code == 0 ? std::string(buffer, length) : std::string();
    }
    // Runs `action` and gives the boxes it showed.
    template <class Action>
    std::vector<ShownBox> boxesOf(Action action)
    {
        // The answerer lives only for the action. That is enough because click() returns after the
        // handler has run and its boxes are closed.
        ModalAnswerer answers;
        action();
        return answers.boxes;
    }

    static inline TestCspSetup *csp = nullptr;
    orvalis::test::TempDir dir;
    std::unique_ptr<SigningSetup> setup;
    std::unique_ptr<SettingsUserCertificateWidget> page;
};

// Before any certificate of the run is known the page waits for "Wczytaj";
// that lists every token's certificates valid now and allowed to sign. A
// run that already holds the user's certificate lists them at once. The
// authority group stays hidden, also after a language change.
TEST_F(SettingsUserCertificatePage, ListsSigningCertificatesOfAllTokens)
{
    open();
    EXPECT_EQ(tree().topLevelItemCount(), 0);
    EXPECT_FALSE(form().exportButton->isEnabled());
    EXPECT_FALSE(form().registerButton->isEnabled());
    // isHidden() tells whether the widget itself was hidden. The page is never shown here, so
    // isVisible() would be false for all its widgets.
    EXPECT_TRUE(form().setAsDefaultCertificate->isHidden());
    EXPECT_TRUE(form().resetDefaultCertificate->isHidden());
    EXPECT_TRUE(form().loadCertGroupBox->isHidden());
    EXPECT_TRUE(form().selectCertLabel->isHidden());

    const auto shown = boxesOf([&] { form().loadButton->click(); });
    EXPECT_TRUE(shown.empty());
    // A set, because the order in which the tokens are searched does not matter.
    std::set<std::vector<std::uint8_t>> listed;
    for (const CertificateDesc &record : page->model().records)
        listed.insert(record.certificateDer);
    const verifypki::VerifyPki &pki = signingsetup::pki();
    EXPECT_EQ(listed, (std::set<std::vector<std::uint8_t>>{pki.rsa.der, pki.ec.der}));
    // The set would hide a certificate listed twice; the number of rows does not.
    EXPECT_EQ(tree().topLevelItemCount(), 2);
    EXPECT_TRUE(form().exportButton->isEnabled());
    EXPECT_FALSE(form().setAsDefaultCertificate->isHidden());
    EXPECT_TRUE(form().resetDefaultCertificate->isHidden());
    EXPECT_TRUE(markedRows().empty());

    // Sent straight to the page. Setting the texts again must not bring the hidden group and label
    // back.
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(page.get(), &change);
    EXPECT_TRUE(form().loadCertGroupBox->isHidden());
    EXPECT_TRUE(form().selectCertLabel->isHidden());
    EXPECT_EQ(form().loadButton->text(), utf8("Wczytaj"));

    OrvGuiCtx &ctx = setup->context();
    auto *known = new SignedCertificate(*verifypki::decoded(pki.rsa));
    // The page looks at this pointer while it is constructed, so it is set before open(). It is
    // taken back before the delete, so the context is not left with a freed certificate.
    ctx.cachedUserCertificate = known;
    open();
    ctx.cachedUserCertificate = nullptr;
    delete known;
    EXPECT_EQ(tree().topLevelItemCount(), 2);
    EXPECT_TRUE(form().exportButton->isEnabled());
}

// Set: the GUI configuration and the profile take the key id openssl
// computes, the row is marked; set again: only the notice. Reset: both
// forgotten, no row marked. A stored empty default is cleared on loading.
TEST_F(SettingsUserCertificatePage, DefaultSetAndReset)
{
    const verifypki::Issued &signer = signingsetup::signer();
    const std::string keyId = opensslKeyId(signer, dir.path());
    GuiConfig &config = *setup->context().guiConfig;
    open();
    form().loadButton->click();

    // Loading selects no row, so the button has nothing to set yet and only says so.
    auto shown = boxesOf([&] { form().setAsDefaultCertificate->click(); });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, utf8("Nie wybrano certyfikatu do ustawienia jako domyślny."));

    select(signer);
    shown = boxesOf([&] { form().setAsDefaultCertificate->click(); });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].icon, QMessageBox::Information);
    EXPECT_EQ(shown[0].title, utf8("Orvalis Signature"));
    EXPECT_EQ(shown[0].text, utf8("Certyfikat został ustawiony jako domyślny.\nProszę ponownie uruchomić program."));
    // The choice has to reach both places: the GUI configuration in memory and the profile in the
    // registry.
    EXPECT_TRUE(config.hasDefaultCertificate);
    EXPECT_EQ(config.defaultCertificate, keyId);
    EXPECT_EQ(storedKeyId(), keyId);
    EXPECT_EQ(markedRows(), std::vector<int>{rowOf(signer)});
    EXPECT_FALSE(form().resetDefaultCertificate->isHidden());

    select(signer);
    // The key id is already the default, so the page shows the notice and asks for no restart.
    shown = boxesOf([&] { form().setAsDefaultCertificate->click(); });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, utf8("Ten certyfikat jest już ustawiony jako domyślny."));

    // A page opened later marks the stored default.
    open();
    form().loadButton->click();
    EXPECT_EQ(markedRows(), std::vector<int>{rowOf(signer)});
    EXPECT_FALSE(form().resetDefaultCertificate->isHidden());

    // Resetting works on the stored default, so no row is selected first.
    shown = boxesOf([&] { form().resetDefaultCertificate->click(); });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, utf8("Domyślny certyfikat został zresetowany.\nProszę ponownie uruchomić program."));
    EXPECT_FALSE(config.hasDefaultCertificate);
    EXPECT_EQ(storedKeyId(), "");
    EXPECT_TRUE(markedRows().empty());
    EXPECT_TRUE(form().resetDefaultCertificate->isHidden());
    // Only the mark goes; the certificates stay listed.
    EXPECT_EQ(tree().topLevelItemCount(), 2);

    // A state the buttons do not produce: the flag is set but the key id is empty. Loading has to
    // clear the flag instead of offering a reset for a default that matches no row.
    config.hasDefaultCertificate = true;
    config.defaultCertificate.clear();
    form().loadButton->click();
    EXPECT_FALSE(config.hasDefaultCertificate);
    EXPECT_TRUE(form().resetDefaultCertificate->isHidden());
    EXPECT_TRUE(markedRows().empty());
}

// The file holds openssl's DER of the certificate; ".crt" is appended
// unless the name ends so, case-sensitively. A target that cannot be
// opened is told.
TEST_F(SettingsUserCertificatePage, ExportWritesTheDer)
{
    const verifypki::Issued &signer = signingsetup::signer();
    const fs::path oracle = dir.path() / "oracle.der";
    orvalis::test::runChecked(
        {"openssl", "x509", "-in", signer.certPem.string(), "-outform", "DER", "-out", oracle.string()});
    const std::vector<std::uint8_t> der = readBytes(oracle.string());
    open();
    form().loadButton->click();

    auto shown = boxesOf([&] { form().exportButton->click(); });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, utf8("Nie wybrano certyfikatu do eksportowania."));

    // "cert.CRT" becomes "cert.CRT.crt" because the ending is compared with its case, while
    // "ready.crt" is kept as it is.
    struct Case {
        const char *chosen;
        const char *written;
    } cases[] = {{"cert", "cert.crt"}, {"cert.CRT", "cert.CRT.crt"}, {"ready.crt", "ready.crt"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chosen);
        select(signer);
        // Message boxes are answered by the answerer itself; this callback gets the file dialog
        // and types the chosen path into it.
        ModalAnswerer answers([&](QDialog &dialog) {
            auto *files = qobject_cast<QFileDialog *>(&dialog);
            ASSERT_TRUE(files);
            ChooseInFileDialog(files, QString::fromStdString((dir.path() / c.chosen).string()));
        });
        form().exportButton->click();
        EXPECT_EQ(answers.dialogs, 1);
        ASSERT_EQ(answers.boxes.size(), 1u) << answers.texts();
        EXPECT_EQ(answers.boxes[0].icon, QMessageBox::Information);
        EXPECT_EQ(answers.boxes[0].text, utf8("Certyfikat został porawnie zapisany do pliku."));
        EXPECT_EQ(readBytes((dir.path() / c.written).string()), der);
    }
    // The name without the ending must not be created beside the finished file.
    EXPECT_FALSE(fs::exists(dir.path() / "cert"));

    // A folder of that name cannot be opened as a file.
    fs::create_directory(dir.path() / "taken.crt");
    // The model's function is called directly, without dialogs. It gives back the full path even
    // when it fails, so the message can name the file that was tried.
    auto certificate = verifypki::decoded(signer);
    QString path;
    EXPECT_EQ(SettingsUserCertificateModel::exportCertificate(
                  *certificate, QString::fromStdString((dir.path() / "taken").string()), path),
              SettingsUserCertificateModel::ExportResult::NotOpened);
    EXPECT_EQ(path, QString::fromStdString((dir.path() / "taken.crt").string()));
}

// A token whose manufacturer ID begins with "Gemalto" offers no
// registration; another row offers it again; no current row disables it.
TEST_F(SettingsUserCertificatePage, GemaltoTokenHidesRegistration)
{
    // Only records of the signer's token are changed, so the EC certificate on the second token
    // keeps its manufacturer and can still be registered.
    manufacturerPrefix = "Gemalto";
    open();
    form().loadButton->click();
    select(signingsetup::signer());
    EXPECT_FALSE(form().registerButton->isEnabled());
    EXPECT_TRUE(form().registerButton->isHidden());
    select(signingsetup::pki().ec);
    EXPECT_TRUE(form().registerButton->isEnabled());
    EXPECT_FALSE(form().registerButton->isHidden());
    tree().setCurrentItem(nullptr);
    EXPECT_FALSE(form().registerButton->isEnabled());
}

// useDummyPin as it is now: -1 when there is none.
long dummyPinNow()
{
    RegistryKey key;
    RegistryValue value;
    // A missing key, a missing value and a value that is not 4 bytes long all count as none.
    if (RegistryKey::open(RegistryHive::CurrentUser, CardDiagnosticActions::kModuleOptionsKey, key) != 0 ||
        key.queryValue(CardDiagnosticActions::kDummyPinValue, value) != 0 || value.data.size() != 4)
        return -1;
    // Puts the bytes together in little-endian order: 01 00 00 00 gives 1.
    return value.data[0] | value.data[1] << 8 | value.data[2] << 16 | static_cast<long>(value.data[3]) << 24;
}

// useDummyPin whenever the provider opens the container holding the key.
std::vector<long> dummyPinAtCard;
// Called when the test provider opens a container. Others than "card" are ignored, so the list has
// one entry for each time the signer's key is opened.
void recordAcquisition(const char *container)
{
    if (std::strcmp(container, "card") == 0)
        dummyPinAtCard.push_back(dummyPinNow());
}

// The Base Smart Card provider first, then the card line's: with
// useDummyPin 1 only for a remote token, back to 0 after; the texts of each
// outcome, none for a cancel.
TEST_F(SettingsUserCertificatePage, RegistersThroughTheProviders)
{
    const verifypki::Issued &signer = signingsetup::signer();
    const std::string image = TESTCSP_IMAGE;
    const std::string providers = "SOFTWARE\\Microsoft\\Cryptography\\Defaults\\Provider\\";
    // For the value after the registration, -1 means that it was never written, and 0 that it was
    // set and then put back. An empty list of seen values means that the key's container was never
    // opened.
    struct Case {
        const char *what;
        bool base;
        bool kalvex;
        const char *slot;
        const char *state;
        const char *text;  // null: no box
        std::vector<long> dummyPinSeen;
        long dummyPinAfter;
    } cases[] = {
        {"base provider", true, true, "", "", "Certyfikat zarejestrowany.", {-1}, -1},
        {"card line's provider", false, true, "", "", "Certyfikat został zarejestrowany w systemie.", {-1}, -1},
        {"remote token", false, true, "zVera", "", "Certyfikat został zarejestrowany w systemie.", {1}, 0},
        {"other remote token", false, true, "kLoma", "", "Certyfikat został zarejestrowany w systemie.", {1}, 0},
        {"no provider", false, false, "", "", "Nie można zarejestrować certyfikatu w magazynie systemowym.", {}, -1},
        {"cancelled", false, true, "", "state=cancelled\n", nullptr, {-1}, -1},
    };
    testCspOnAcquire(recordAcquisition);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both provider entries are set or removed in each case, so nothing remains from the case
        // before.
        for (const auto &[name, installed] :
             {std::pair{CspContainers::kBaseCspName, c.base}, std::pair{CspContainers::kKalvexCspName, c.kalvex}}) {
            if (installed)
                csp->registerProvider(name, image, PROV_RSA_FULL);
            else
                RegistryKey::removeTree(RegistryHive::LocalMachine, providers + name);
        }
        // The provider takes its "card" container from this file. With the signer's own key in it,
        // the container matches the selected certificate.
        fs::copy_file(signer.keyPem, csp->folder() + "/card.pem", fs::copy_options::overwrite_existing);
        std::ofstream(csp->folder() + "/card.conf") << c.state;
        // A certificate registered by the previous case would otherwise count as this one's.
        fs::remove_all(dir.path() / "my");
        // Without the key the value starts as -1, so a case that leaves it alone can be told from
        // one that resets it to 0.
        RegistryKey::removeTree(RegistryHive::CurrentUser, CardDiagnosticActions::kModuleOptionsKey);
        slotPrefix = c.slot;
        dummyPinAtCard.clear();

        open();
        form().loadButton->click();
        select(signer);
        const auto shown = boxesOf([&] { form().registerButton->click(); });
        if (c.text) {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].icon, QMessageBox::Information);
            EXPECT_EQ(shown[0].text, utf8(c.text));
        } else {
            EXPECT_TRUE(shown.empty());
        }
        EXPECT_EQ(dummyPinAtCard, c.dummyPinSeen);
        EXPECT_EQ(dummyPinNow(), c.dummyPinAfter);
        // The page must not be left with a busy cursor, whatever the outcome.
        EXPECT_EQ(page->cursor().shape(), Qt::ArrowCursor);
        std::vector<std::vector<std::uint8_t>> stored;
        orvalis::platform::readCertStoreFiles("MY", stored);
        // Both texts of success contain "zarejestrowany", while the text of the failure has
        // "zarejestrować" and does not match. A cancel has no text and counts as not registered.
        const bool registered = c.text && std::strstr(c.text, "zarejestrowany") != nullptr;
        EXPECT_EQ(stored, registered ? std::vector<std::vector<std::uint8_t>>{signer.der}
                                     : std::vector<std::vector<std::uint8_t>>{});
    }
}

}  // namespace

namespace {

// A key-file profile over a PKCS#12 file made by openssl.
class SettingsUserCertificateKeyFile : public ::testing::Test {
protected:
    // The name serves twice: as the profile's name and, with ".p12" added, as the name of its key
    // file.
    static constexpr const char *kProfile = "Plik";
    static constexpr const char *kPassword = "haslo-pliku";

    void SetUp() override
    {
        EnsureTestApplication();
        if (!signingsetup::unavailable().empty())
            GTEST_SKIP() << signingsetup::unavailable();
        extra();
    }
    void TearDown() override
    {
        page.reset();
        setup.reset();
    }
    // The profile's key file holds `holder`'s key and certificate and the
    // intermediate authority; the context is built on it, and with
    // `authenticate` the file is opened with its password.
    void useKeyFile(const verifypki::Issued &holder, bool authenticate)
    {
        // The function is called once per case in a loop, so what the last call built goes first,
        // the page before the context it uses.
        page.reset();
        setup.reset();
        signingsetup::Options options;
        options.authenticated = false;
        setup = std::make_unique<SigningSetup>(options);
        OrvGuiCtx &ctx = setup->context();
        // The setup has already loaded a context for its token profile. Both the GUI part and the
        // engine's base context are taken down, so that load() below builds them from the new
        // settings.
        ctx.deinit(false);
        orvDeinit(ctx.baseCtx);
        ctx.baseCtx = nullptr;

        SignerRegistry &registry = setup->registry();
        // Settings, profile and key file have to be in place before ctx.load() reads them.
        registry.settings(kProfile, false);
        registry.profile(kProfile);
        orvalis::test::runChecked({"openssl", "pkcs12", "-export", "-inkey", holder.keyPem.string(), "-in",
                                   holder.certPem.string(), "-certfile", signingsetup::pki().ca.certPem.string(),
                                   "-passout", std::string("pass:") + kPassword, "-out",
                                   registry.root.file(std::string(kProfile) + ".p12").string()});
        // These steps build on each other: the settings are loaded, then the profile is read, then
        // the core context is made from it. Only after that is there a coreCtx to take the
        // password.
        ASSERT_TRUE(ctx.load());
        ASSERT_TRUE(ctx.readProfile(true));
        ASSERT_TRUE(ctx.initCore());
        if (authenticate) {
            ASSERT_EQ(orvStorePINUtf8(ctx.coreCtx, ORV_PIN_SIGN, kPassword), 0);
            ASSERT_EQ(orvAuthenticateEx(ctx.coreCtx, 0), 0);
        }
        // The authentication before an action is taken as done.
        ctx.authenticated = true;
        // Made last, so the page finds the finished context when it is constructed.
        page = std::make_unique<SettingsUserCertificateWidget>(nullptr);
    }

    std::unique_ptr<SigningSetup> setup;
    std::unique_ptr<SettingsUserCertificateWidget> page;
};

// The user's certificate is listed only when valid now and allowed to sign.
TEST_F(SettingsUserCertificateKeyFile, ListsOnlyValidSigningCertificates)
{
    const struct {
        const char *what;
        const verifypki::Issued &holder;
        bool listed;
    } cases[] = {
        {"signer", signingsetup::signer(), true},
        {"expired", extra().expired, false},
        {"encipherment only", extra().encipherOnly, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        useKeyFile(c.holder, true);
        ModalAnswerer answers;
        page->form()->loadButton->click();
        EXPECT_TRUE(answers.boxes.empty()) << answers.texts();
        // A vector and not a set, so a certificate listed twice would fail the comparison.
        std::vector<std::vector<std::uint8_t>> listed;
        for (const CertificateDesc &record : page->model().records)
            listed.push_back(record.certificateDer);
        EXPECT_EQ(listed, c.listed ? std::vector<std::vector<std::uint8_t>>{c.holder.der}
                                   : std::vector<std::vector<std::uint8_t>>{});
        EXPECT_EQ(page->form()->certificateTreeWidget->topLevelItemCount(), c.listed ? 1 : 0);
        EXPECT_EQ(page->form()->exportButton->isEnabled(), c.listed);
    }
}

// An engine error while reading the user's certificates: the box with the
// token text and the code, nothing listed.
TEST_F(SettingsUserCertificateKeyFile, EngineErrorIsShown)
{
    // The key file is not opened with its password, but the context says that the authentication
    // is done. The page therefore goes on to the engine, and the error comes from there.
    useKeyFile(signingsetup::signer(), false);
    ModalAnswerer answers;
    page->form()->loadButton->click();
    ASSERT_EQ(answers.boxes.size(), 1u) << answers.texts();
    EXPECT_EQ(answers.boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(answers.boxes[0].title, utf8("Orvalis Signature"));
    // The number of the code follows this text and is left open; only the words in front of it are
    // fixed.
    EXPECT_TRUE(answers.boxes[0].text.startsWith(utf8("Nie można wczytać certyfikatu użytkownika.\nKod błędu: ")))
        << answers.texts();
    // After the error the page is as it was before loading: no records, no rows and nothing to
    // export.
    EXPECT_TRUE(page->model().records.empty());
    EXPECT_EQ(page->form()->certificateTreeWidget->topLevelItemCount(), 0);
    EXPECT_FALSE(page->form()->exportButton->isEnabled());
}

}  // namespace
