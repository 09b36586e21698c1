// The main window's action buttons on the shared softhsm2 set-up: the
// buttons of each view, the seal precondition, the card check before the PIN
// change (off the GUI thread, over loadable and missing libraries), and the
// launches of the installation's programs from a temporary "InstDir".

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QRegularExpression>
#include <QElapsedTimer>
#include <QLabel>
#include <QThread>

#include <filesystem>
#include <fstream>
#include <memory>
#include <algorithm>
#include <set>
#include <string>

#include "platform/registry/registry.h"
#include "src/base/api/orvapi.h"
#include "src/config/registryhelpers.h"
#include "src/engine/orvprofile.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/menucustombutton.h"
#include "src/qtgui/orvalismaingbox.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/pleasewaitdialog.h"
#include "src/qtgui/tests/eventwait.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "src/qtgui/tests/signerregistry.h"
#include "src/qtgui/tests/signingsetup.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/softhsm.h"

namespace {

namespace fs = std::filesystem;
using signingsetup::SigningSetup;

const QString kForeignWarning = QString::fromUtf8(
    "Dla centrów certyfikacyjnych innych niż Dalmoro nie ma możliwości wykonywania operacji na kartach, takich jak "
    "odblokowanie karty, zmiana numeru PIN czy odnowienie certyfikatu.");

class MainButtons : public testing::Test {
protected:
    void SetUp() override
    {
        if (!signingsetup::unavailable().empty())
            GTEST_SKIP() << signingsetup::unavailable();
        setup = std::make_unique<SigningSetup>();
    }
    void TearDown() override { setup.reset(); }
    OrvGuiCtx &ctx() const { return setup->context(); }

    void moduleList(const std::string &list)
    {
        ASSERT_EQ(orvSetProfileAttr(ctx().profile, ORVPROFILE_ATTR_PKCS11_LIB_LIST, list.c_str(),
                                    static_cast<int>(list.size())),
                  0);
    }
    void sealConfigured(bool configured)
    {
        if (configured)
            ASSERT_EQ(ctx().setJPeltConfiguration("https://127.0.0.1:1/seal", "alias", "user"), 0);
        else
            ctx().deleteJPeltConfiguration();
    }
    // The object names of the visible buttons.
    static std::set<std::string> visible(const OrvalisMainGBox &group)
    {
        std::set<std::string> names;
        for (const MenuCustomButton *button : group.findChildren<MenuCustomButton *>())
            if (!button->isHidden())
                names.insert(button->objectName().toStdString());
        return names;
    }

    std::unique_ptr<SigningSetup> setup;
};

TEST_F(MainButtons, ButtonsOfEachView)
{
    using Names = std::set<std::string>;
    const Names card{"CardDiagnosticButton", "ChangePinButton", "UnlockCardButton", "RecertButton",
                     "ZVeraActivationButton"};
    const struct {
        int view;
        bool seal;
        const char *modules;
        Names shown;
    } rows[] = {
        {1, false, "", {"SignatureButton", "VerifySignatureButton"}},
        {1, true, "", {"SignatureButton", "SealButton", "VerifySignatureButton"}},
        {0, true, "",
         {"ContrSignatureButton", "TimestampButton", "TimeStampLoginButton", "XmlSignatureButton"}},
        {2, false, "", card},
        {2, false, "/usr/lib/libIdPrimePkcs11.so", card},
        {2, false, "/opt/kalvex/libkalvexp11.so;/usr/lib/other.so", card},
        {2, false, "/usr/lib/other-vendor-pkcs11.so", {"CardDiagnosticButton"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::to_string(row.view) + " " + row.modules);
        sealConfigured(row.seal);
        moduleList(row.modules);
        ModalAnswerer answerer;
        OrvalisMainGBox group(nullptr);
        EXPECT_EQ(group.currentView(), 1);
        // Construction leaves the basic view.
        EXPECT_EQ(visible(group), row.seal ? (Names{"SignatureButton", "SealButton", "VerifySignatureButton"})
                                           : (Names{"SignatureButton", "VerifySignatureButton"}));
        group.showView(row.view);
        waitFor([] { return false; }, 50);
        EXPECT_EQ(visible(group), row.shown);
        EXPECT_EQ(group.currentView(), row.view);
        const bool foreign = row.shown.size() == 1;
        EXPECT_EQ(answerer.boxes.size(), foreign ? 1u : 0u) << answerer.texts();
        if (foreign && !answerer.boxes.empty()) {
            EXPECT_EQ(answerer.boxes[0].text, kForeignWarning);
        }
    }
}

TEST_F(MainButtons, ForeignLibraryWarningOncePerGroupAndSealShownOnceConfigured)
{
    moduleList("/usr/lib/other-vendor-pkcs11.so");
    sealConfigured(false);
    ModalAnswerer answerer;
    OrvalisMainGBox group(nullptr);
    group.showView(2);
    group.showView(1);
    group.showView(2);
    waitFor([] { return false; }, 50);
    ASSERT_EQ(answerer.boxes.size(), 1u) << answerer.texts();
    EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(answerer.boxes[0].title, "Orvalis Signature");

    // The seal is configured later (the settings): the basic view shows it.
    group.showView(1);
    EXPECT_TRUE(group.form().SealButton->isHidden());
    sealConfigured(true);
    group.showView(1);
    EXPECT_FALSE(group.form().SealButton->isHidden());
}

TEST_F(MainButtons, SealWithoutConfigurationExplains)
{
    sealConfigured(false);
    ModalAnswerer answerer;
    OrvalisMainGBox group(nullptr);
    bool hidden = false;
    QObject::connect(&group, &OrvalisMainGBox::mainWindowVisibleRequest, [&](bool visible) { hidden = !visible; });
    group.on_SealButton_clicked();
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(answerer.boxes[0].text.startsWith(QString::fromUtf8("Pieczęć zdalna nie jest skonfigurowana.")));
    EXPECT_TRUE(answerer.boxes[0].text.endsWith(QString::fromUtf8("\nJeśli masz pieczęć na karcie, użyj klawisza „Podpisz”.")));
    EXPECT_FALSE(hidden);
}

// The PIN change's card check runs on a worker thread and reports through
// queued signals; a library that does not load gets its message and the
// next one is tried.
TEST_F(MainButtons, CardCheckBeforeThePinChange)
{
    const std::string missing = (setup->folder() / "brak-modulu.so").string();
    const struct {
        const char *what;
        std::string modules;
        bool token;
        std::vector<QString> boxStarts;
    } rows[] = {
        // The card is found on the second library; the PIN window loads the
        // profile's first library, which fails, and does not open.
        {"missing then softhsm2", missing + ";" + orvalis::test::kSoftHsmModule, true,
         {QString(), QString::fromUtf8("Błąd podczas inicjowania biblioteki PKCS#11.")}},
        {"none loads", ";" + missing, false,
         {QString(), QString::fromUtf8("Nie znaleziono żadnej biblioteki. Proszę zainstalować oprogramowanie SAC i "
                                       "Kalvex ze strony ")}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        moduleList(row.modules);
        ModalAnswerer answerer;
        OrvalisMainGBox group(nullptr);
        // The thread of the check's last signal: the token found, or the
        // wait box hidden after the last library.
        QThread *checkThread = nullptr;
        bool found = false, waitHidden = false;
        QObject::connect(&group, &OrvalisMainGBox::finishedCheckIfCardIsAvaliable, &group,
                         [&] { found = true; checkThread = QThread::currentThread(); }, Qt::DirectConnection);
        QObject::connect(&group, &OrvalisMainGBox::hideWait, &group, [&] {
            if (!waitHidden && !found)
                checkThread = QThread::currentThread();
            waitHidden = true;
        }, Qt::DirectConnection);
        group.on_ChangePinButton_clicked();
        ASSERT_TRUE(waitFor([&] { return waitHidden && answerer.boxes.size() >= row.boxStarts.size(); }))
            << answerer.texts();
        waitFor([] { return false; }, 100);
        EXPECT_EQ(found, row.token);
        ASSERT_TRUE(checkThread);
        EXPECT_NE(checkThread, QThread::currentThread());
        // A box opened while another one is up is answered first: the
        // texts in any order.
        ASSERT_EQ(answerer.boxes.size(), row.boxStarts.size()) << answerer.texts();
        const auto shown = [&](const QString &start) {
            return std::any_of(answerer.boxes.begin(), answerer.boxes.end(),
                               [&](const ShownBox &box) { return box.text.startsWith(start); });
        };
        // The first library's message: its load error, no hint for an
        // unknown module, and the advice.
        EXPECT_TRUE(shown(QString::fromUtf8("Błąd podczas inicjowania biblioteki PKCS#11.<br> i uruchomić ponownie "
                                            "Orvalis Signature.<br>Brak instalacji")))
            << answerer.texts();
        EXPECT_TRUE(shown(row.boxStarts[1])) << answerer.texts();
        EXPECT_FALSE(group.findChild<PleaseWaitDialog *>());
    }
}

TEST_F(MainButtons, CardOptionsNeedAPkcs11Profile)
{
    OrvalisMainGBox group(nullptr);
    for (auto click : {&OrvalisMainGBox::on_ChangePinButton_clicked, &OrvalisMainGBox::on_UnlockCardButton_clicked,
                       &OrvalisMainGBox::on_CardDiagnosticButton_clicked}) {
        ModalAnswerer answerer;
        // A profile of another kind than PKCS#11 (the read profile stays).
        ctx().profileKind = 1;
        (group.*click)();
        waitFor([] { return false; }, 50);
        ASSERT_EQ(answerer.boxes.size(), 1u) << answerer.texts();
        EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Critical);
        EXPECT_EQ(answerer.boxes[0].text,
                  QString::fromUtf8("Opcje karty są dostępne tylko dla profilu używającego urządzenia PKCS#11."));
    }
}

// The renewal and configuration programs start from the machine's
// "InstDir"; a missing folder gets each program's own text.
TEST_F(MainButtons, ProgramLaunchesFromTheInstallationFolder)
{
    using orvalis::platform::RegistryHive;
    using orvalis::platform::RegistryKey;
    const fs::path folder = setup->folder() / "instalacja";
    fs::create_directories(folder);
    const fs::path marker = setup->folder() / "uruchomiono";
    for (const char *program : {"orvalis_recert", "orvalis_zVeraConfiguration"}) {
        std::ofstream(folder / program) << "#!/bin/sh\necho \"$0 $#\" >> '" << marker.string() << "'\n";
        fs::permissions(folder / program, fs::perms::owner_all);
    }
    RegistryKey key;
    ASSERT_EQ(RegistryKey::create(RegistryHive::LocalMachine, GuiConfig::kProgramKey, key), 0);
    const auto instDir = [&](const std::string &path) {
        ASSERT_EQ(key.setValue("InstDir", orvalis::platform::registryString(path)), 0);
    };

    OrvalisMainGBox group(nullptr);
    {
        ModalAnswerer answerer;
        instDir(folder.string() + "/");
        group.on_RecertButton_clicked();
        group.on_ZVeraActivationButton_clicked();
        EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
        ASSERT_TRUE(waitFor([&] {
            std::ifstream in(marker);
            return std::count(std::istreambuf_iterator<char>(in), {}, '\n') == 2;
        }));
        std::ifstream in(marker);
        const std::string lines(std::istreambuf_iterator<char>(in), {});
        EXPECT_NE(lines.find((folder / "orvalis_recert").string() + " 0\n"), std::string::npos) << lines;
        EXPECT_NE(lines.find((folder / "orvalis_zVeraConfiguration").string() + " 0\n"), std::string::npos) << lines;
        EXPECT_EQ(group.form().RecertButton->focusPolicy(), Qt::TabFocus) << "still reached by Tab";
    }
    {
        ModalAnswerer answerer;
        instDir((setup->folder() / "nie-ma").string() + "/");
        group.on_RecertButton_clicked();
        group.on_ZVeraActivationButton_clicked();
        ASSERT_EQ(answerer.boxes.size(), 2u) << answerer.texts();
        EXPECT_EQ(answerer.boxes[0].text,
                  QString::fromUtf8("Wystąpił błąd podczas uruchamiania Orvalis Odnowienie Certyfikatu!!!"));
        EXPECT_EQ(answerer.boxes[1].text,
                  QString::fromUtf8("Wystąpił błąd przy uruchamianiu Orvalis Konfiguracja zVera / kLoma!!!"));
    }
    {
        // A folder without the program: the start fails.
        ModalAnswerer answerer;
        const fs::path empty = setup->folder() / "pusty";
        fs::create_directories(empty);
        instDir(empty.string() + "/");
        group.on_ZVeraActivationButton_clicked();
        ASSERT_EQ(answerer.boxes.size(), 1u) << answerer.texts();
        EXPECT_EQ(answerer.boxes[0].text,
                  QString::fromUtf8("Wystąpił błąd podczas uruchamiania Orvalis Konfiguracja zVera / kLoma!!!"));
    }
    {
        // No value: nothing happens.
        ModalAnswerer answerer;
        ASSERT_EQ(key.deleteValue("InstDir"), 0);
        group.on_RecertButton_clicked();
        EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
    }
}

// The timestamp server's login data of the chosen certificate: the address
// only when a configured server is the authority's, the password derived
// from the installation's secret, the engine released afterwards.
TEST(MainButtonsTimestampLogin, LoginDataOfTheCertificate)
{
    if (!signingsetup::unavailable().empty())
        GTEST_SKIP() << signingsetup::unavailable();
    using orvalis::platform::RegistryHive;
    using orvalis::platform::RegistryKey;
    const std::string secret = "0123456789abcdefghijklmno";
    const struct {
        const char *what;
        bool secret;
        const char *domain;
    } rows[] = {
        {"server of the authority", true, "127.0.0.1"},
        {"no server of the authority", true, nullptr},
        {"no secret", false, "127.0.0.1"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        signingsetup::Options options;
        options.timestampServer = true;
        SigningSetup setup(options);
        RegistryKey engine;
        ASSERT_EQ(RegistryKey::create(RegistryHive::LocalMachine, kEngineRegistryKey, engine), 0);
        if (row.secret) {
            ASSERT_EQ(engine.setValue("TsaSecret", orvalis::platform::registryBinary(secret.data(), secret.size())), 0);
        }
        if (row.domain) {
            ASSERT_EQ(engine.setValue("TsaDomain", orvalis::platform::registryString(row.domain)), 0);
        }

        // The box's text is wiped once it closed: copied while it shows.
        ShownBox box{QMessageBox::NoIcon, QString(), QString()};
        int shown = 0;
        WhenModalShown([&](QWidget *modal) {
            auto *message = qobject_cast<QMessageBox *>(modal);
            ASSERT_TRUE(message);
            ++shown;
            box = {message->icon(), QString::fromStdString(message->windowTitle().toStdString()),
                   QString::fromStdString(message->text().toStdString())};
            if (row.secret) {
                // The login data can be copied.
                EXPECT_TRUE(message->findChild<QLabel *>("qt_msgbox_label")->textInteractionFlags() &
                            Qt::TextSelectableByMouse);
            }
            message->reject();
        });
        OrvalisMainGBox group(nullptr);
        group.on_TimeStampLoginButton_clicked();
        ASSERT_EQ(shown, 1);
        EXPECT_EQ(box.title, "Orvalis Signature");
        if (!row.secret) {
            EXPECT_EQ(box.icon, QMessageBox::Critical);
            EXPECT_EQ(box.text, QString::fromUtf8("Wystąpił błąd podczas wyboru certyfikatu!"));
        } else {
            EXPECT_EQ(box.icon, QMessageBox::Information);
            const QRegularExpression form(QString::fromUtf8(
                "^Dane do logowania do serwera znakowania czasem: \\n(Adres: (.+)\\n)?Login: (.+)\\nHasło: ([0-9a-f]{8})$"));
            const QRegularExpressionMatch match = form.match(box.text);
            ASSERT_TRUE(match.hasMatch()) << box.text.toStdString();
            EXPECT_EQ(!match.captured(1).isEmpty(), row.domain != nullptr) << box.text.toStdString();
            if (row.domain) {
                EXPECT_TRUE(match.captured(2).startsWith("http://127.0.0.1:")) << box.text.toStdString();
            }
            const QByteArray digest =
                QCryptographicHash::hash(QByteArray::fromStdString(secret) + match.captured(3).toUtf8(),
                                         QCryptographicHash::Sha256)
                    .toHex();
            EXPECT_EQ(match.captured(4), QString::fromLatin1(digest.left(8)));
        }
        EXPECT_EQ(setup.context().coreCtx, nullptr);
        ASSERT_EQ(RegistryKey::removeTree(RegistryHive::LocalMachine, kEngineRegistryKey), 0);
    }
}

}  // namespace
