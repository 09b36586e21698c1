/*
 * Checks the proxy settings in three steps: the page's rules as plain functions, the page over a
 * real profile in a private registry, and what a save causes outside it, namely an engine fetch
 * through a running proxy and a rewritten TOML file. The page tests fill the form, confirm it as
 * the dialog would, and then look at the stored profile or compare dumps of the user's registry
 * instead of relying on the widgets. Message boxes are collected by the fixture, so their number
 * shows how often the page asked or complained. Fetching needs the context restarted after the
 * save, since the engine gets its proxy from the stored profile.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/registry/registry.h"
#include "src/cloudconfig/cloudpassword.h"
#include "src/engine/networkmanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/tests/netmgr_http_peers.h"
#include "src/qtgui/settingsproxymodel.h"
#include "src/qtgui/settingsproxywidget.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "src/qtgui/tests/settingspagecontext.h"
#include "testsupport/run_command.h"

using SettingsProxyModel::FormValues;
using SettingsProxyModel::ProxyValues;
using SettingsProxyModel::Secret;

namespace {

// ---- the page's rules without widgets

TEST(ProxyModel, ValidationOfAnOwnProxy)
{
    // A proxy of one's own needs an address and a port from 1 to 65535, and with authentication
    // both a login and a password. The eleven-digit port does not fit 32 bits and must be refused,
    // not wrapped into some valid number. In the last row the authentication box is on, but it
    // counts for nothing without the proxy box.
    const struct {
        bool useProxy, useAuth;
        const char *address, *port, *login, *password;
        bool valid;
    } rows[] = {
        {true, false, "proxy", "0", "", "", false},
        {true, false, "proxy", "1", "", "", true},
        {true, false, "proxy", "65535", "", "", true},
        {true, false, "proxy", "65536", "", "", false},
        {true, false, "proxy", "", "", "", false},
        {true, false, "proxy", "99999999999", "", "", false},
        {true, false, "", "8080", "", "", false},
        {true, true, "proxy", "8080", "jan", "", false},
        {true, true, "proxy", "8080", "", "tajne", false},
        {true, true, "proxy", "8080", "jan", "tajne", true},
        // Without an own proxy nothing is checked.
        {false, true, "", "", "", "", true},
    };
    for (const auto &row : rows) {
        FormValues form;
        form.useProxy = row.useProxy;
        form.useAuth = row.useAuth;
        form.address = row.address;
        form.portText = row.port;
        form.login = row.login;
        form.password = Secret(row.password);
        EXPECT_EQ(SettingsProxyModel::isValid(form), row.valid)
            << row.address << ":" << row.port << " " << row.login << "/" << row.password;
    }
}

// The text is cut at the first character that is not a digit, and nothing after it is joined on:
// "8 0" gives "8", not "80", and "a80" gives nothing.
TEST(ProxyModel, ThePortEditKeepsItsLeadingDigits)
{
    const struct {
        const char *typed, *kept;
    } rows[] = {{"8080", "8080"}, {"80a", "80"}, {"a80", ""}, {"8 0", "8"}, {"", ""}, {"-1", ""}};
    for (const auto &row : rows)
        EXPECT_EQ(SettingsProxyModel::portEditText(row.typed), row.kept) << row.typed;
}

// One form goes through all the states with its texts left in place, so each empty value comes
// from valuesToSave() and not from an empty edit.
TEST(ProxyModel, WhatASaveWrites)
{
    FormValues form;
    form.address = "proxy";
    form.portText = "3128";
    form.login = "jan";
    form.password = Secret("tajne");

    // The system's settings carry nothing of the edits.
    form.useSystem = true;
    ProxyValues values = SettingsProxyModel::valuesToSave(form);
    EXPECT_TRUE(values.useSystem);
    EXPECT_FALSE(values.useProxy);
    EXPECT_EQ(values.port, 0);
    // The joined text is empty only if all three parts are.
    EXPECT_EQ(values.address + values.login + values.password.text(), "");

    // An own proxy without its authentication box drops login and password.
    form.useSystem = false;
    form.useProxy = true;
    values = SettingsProxyModel::valuesToSave(form);
    EXPECT_EQ(values.address, "proxy");
    EXPECT_EQ(values.port, 3128);
    EXPECT_EQ(values.login + values.password.text(), "");
    // The form still has the login and password that the last save left out, so ticking the box is
    // enough to bring them back.
    form.useAuth = true;
    values = SettingsProxyModel::valuesToSave(form);
    EXPECT_EQ(values.login, "jan");
    EXPECT_EQ(values.password.text(), "tajne");
    EXPECT_TRUE(SettingsProxyModel::unchanged(form, values));
    // A difference in the case of one letter has to count as a change, or the new password would
    // not be saved.
    form.password = Secret("tajnE");
    EXPECT_FALSE(SettingsProxyModel::unchanged(form, values));

    // No proxy at all.
    form.useProxy = false;
    // The authentication box is still ticked here and the address still filled in; neither may
    // reach the saved values.
    values = SettingsProxyModel::valuesToSave(form);
    EXPECT_FALSE(values.useSystem || values.useProxy);
    EXPECT_EQ(values.port, 0);
    EXPECT_EQ(values.address + values.login + values.password.text(), "");
}

// ---- the page over the GUI context's profile

struct StoredProxy {
    std::string address, login, password;
    // No saved port is negative, so a profile that could not be read is not mistaken for a stored
    // port 0.
    int port = -1;
    bool useSystem = false;
};

// Reads the proxy back from the registry through the engine's API, independently of the page and
// of the profile the GUI context has in memory. If no profile can be read, the test is marked as
// failed and the defaults are returned.
StoredProxy storedProxy(const SettingsPageContext &page)
{
    StoredProxy stored;
    OrvProfile *profile = page.storedProfile();
    EXPECT_NE(profile, nullptr);
    if (!profile)
        return stored;
    char *address = nullptr, *login = nullptr, *password = nullptr;
    std::uint8_t useSystem = 0;
    // The three texts are handed over to this function, which has to release each one.
    EXPECT_EQ(orvGetProxy(profile, &address, &stored.port, &login, &password, &useSystem), 0);
    stored.useSystem = useSystem != 0;
    // A null text leaves its string empty, so the callers see an absent value and an empty one
    // alike.
    for (auto [text, out] : {std::pair{address, &stored.address}, {login, &stored.login}, {password, &stored.password}})
        if (text) {
            *out = text;
            // The size includes the terminating zero, hence the + 1.
            orvDeleteBuffer(text, static_cast<int>(std::strlen(text)) + 1);
        }
    orvDeleteObject(profile);
    return stored;
}

// Every test gets its own registry and context, so a proxy saved in one is not there in the next.
class ProxyPage : public testing::Test {
protected:
    // Sets the boxes before the texts. The system box goes off first, because turning it on clears
    // the other two. Authentication is switched on if either text is given, so a login with an
    // empty password makes the incomplete form that validation must refuse.
    void fill(SettingsProxyWidget &page, const QString &address, const QString &port, const QString &login = {},
              const QString &password = {})
    {
        SettingsProxyWidget::Form &f = *page.form();
        f.useSystemCheckBox->setChecked(false);
        f.useProxyCheckBox->setChecked(true);
        f.proxyAddressLineEdit->setText(address);
        f.proxyPortLineEdit->setText(port);
        f.useAuthCheckBox->setChecked(!login.isEmpty() || !password.isEmpty());
        f.proxyLoginLineEdit->setText(login);
        f.proxyPasswordLineEdit->setText(password);
    }
    // validateSettings, then saveSettings, as the dialog calls them.
    bool confirm(SettingsProxyWidget &page) { return page.validateSettings() && page.saveSettings(); }

    // Declared first, so the test application exists before the answerer is made; destruction runs
    // the other way round.
    SettingsPageContext setup;
    ModalAnswerer answerer;
};

// Each block stores one state, then builds a new page, since the boxes and the hidden groups are
// set from the profile when the page is constructed.
TEST_F(ProxyPage, LoadsTheProfilesProxyIntoItsThreeStates)
{
    OrvGuiCtx &ctx = setup.context();
    {
        ctx.setUseSystemProxy(true);
        SettingsProxyWidget page(nullptr);
        const SettingsProxyWidget::Form &f = *page.form();
        EXPECT_TRUE(f.useSystemCheckBox->isChecked());
        // isHidden() is used because the page is never shown: isVisible() would be false for every
        // group.
        EXPECT_TRUE(f.proxySettingQGropuBox->isHidden());
    }
    ctx.setUseSystemProxy(false);
    {
        // An empty login and password stand for a proxy without authentication, which is why its
        // box opens unticked.
        ASSERT_LE(ctx.saveProxySettings("proxy.example", 3128, "", ""), 10);
        SettingsProxyWidget page(nullptr);
        const SettingsProxyWidget::Form &f = *page.form();
        EXPECT_FALSE(f.useSystemCheckBox->isChecked());
        EXPECT_FALSE(f.proxySettingQGropuBox->isHidden());
        EXPECT_TRUE(f.useProxyCheckBox->isChecked());
        EXPECT_FALSE(f.useProxyQGroupBox->isHidden());
        EXPECT_EQ(f.proxyAddressLineEdit->text(), QStringLiteral("proxy.example"));
        EXPECT_EQ(f.proxyPortLineEdit->text(), QStringLiteral("3128"));
        EXPECT_FALSE(f.useAuthCheckBox->isChecked());
        EXPECT_TRUE(f.authenticationGroupBox->isHidden());
    }
    {
        // The accented letter checks that the password keeps its non-ASCII characters on the way
        // through the profile.
        ASSERT_LE(ctx.saveProxySettings("proxy.example", 3128, "jan", QString::fromUtf8("hasło")), 10);
        SettingsProxyWidget page(nullptr);
        const SettingsProxyWidget::Form &f = *page.form();
        EXPECT_TRUE(f.useAuthCheckBox->isChecked());
        EXPECT_FALSE(f.authenticationGroupBox->isHidden());
        EXPECT_EQ(f.proxyLoginLineEdit->text(), QStringLiteral("jan"));
        EXPECT_EQ(f.proxyPasswordLineEdit->text(), QString::fromUtf8("hasło"));
        EXPECT_EQ(f.proxyPasswordLineEdit->echoMode(), QLineEdit::Password);
        // Confirming what was loaded writes nothing and asks nothing.
        const std::string before = setup.registry.userHive();
        EXPECT_TRUE(confirm(page));
        EXPECT_EQ(setup.registry.userHive(), before);
        EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
    }
    {
        // Without a proxy of its own the groups stay hidden.
        ASSERT_LE(ctx.saveProxySettings("", 0, "", ""), 10);
        // An empty address with port 0 opens with the proxy box off, and the authentication group
        // is hidden along with it.
        SettingsProxyWidget page(nullptr);
        const SettingsProxyWidget::Form &f = *page.form();
        EXPECT_FALSE(f.useProxyCheckBox->isChecked());
        EXPECT_TRUE(f.useProxyQGroupBox->isHidden());
        EXPECT_TRUE(f.authenticationGroupBox->isHidden());
    }
}

// The second confirm finds the form equal to what is stored, so it neither writes nor asks about
// the remote token again.
TEST_F(ProxyPage, SavingTwiceWritesOnceAndAsksOnce)
{
    SettingsProxyWidget page(nullptr);
    fill(page, "proxy.example", "3128", "jan", "tajne");
    // Taken after filling, so a difference later can only come from the confirm.
    const std::string before = setup.registry.userHive();
    ASSERT_TRUE(confirm(page));
    ASSERT_EQ(answerer.boxes.size(), 1u) << answerer.texts();
    EXPECT_EQ(answerer.boxes[0].title, QStringLiteral("Orvalis Signature"));
    EXPECT_EQ(answerer.boxes[0].text, QStringLiteral("Czy zapisać ustawienia również dla zVera?"));
    const std::string written = setup.registry.userHive();
    EXPECT_NE(written, before);
    // Read back as plain text, which shows that the password is recoverable from the form it has
    // in the registry.
    const StoredProxy stored = storedProxy(setup);
    EXPECT_EQ(stored.address, "proxy.example");
    EXPECT_EQ(stored.port, 3128);
    EXPECT_EQ(stored.login, "jan");
    EXPECT_EQ(stored.password, "tajne");
    EXPECT_FALSE(stored.useSystem);

    EXPECT_TRUE(confirm(page));
    // Still the one box from the first save: the list is not cleared in between.
    EXPECT_EQ(answerer.boxes.size(), 1u) << answerer.texts();
    EXPECT_EQ(setup.registry.userHive(), written);
    // The typed password never reaches the registry in the clear.
    EXPECT_EQ(written.find("tajne"), std::string::npos);
}

// What the user cannot see must not be stored. The boxes decide, whatever text is left in the
// edits behind them.
TEST_F(ProxyPage, HiddenFieldsAreSavedEmpty)
{
    SettingsProxyWidget page(nullptr);
    SettingsProxyWidget::Form &f = *page.form();
    // Authentication off: a login and password left in the edits are cleared.
    fill(page, "proxy.example", "8080");
    // Typed after fill(), which would otherwise overwrite both edits with empty text.
    f.proxyLoginLineEdit->setText("jan");
    f.proxyPasswordLineEdit->setText("tajne");
    ASSERT_TRUE(confirm(page));
    EXPECT_TRUE(f.proxyLoginLineEdit->text().isEmpty());
    EXPECT_TRUE(f.proxyPasswordLineEdit->text().isEmpty());
    StoredProxy stored = storedProxy(setup);
    EXPECT_EQ(stored.port, 8080);
    EXPECT_EQ(stored.login + stored.password, "");

    // The system's settings: port 0 and no texts, whatever the edits held.
    fill(page, "proxy.example", "8080", "jan", "tajne");
    // Ticking this box hides the group and also unticks the proxy and authentication boxes, before
    // any save.
    f.useSystemCheckBox->setChecked(true);
    EXPECT_TRUE(f.proxySettingQGropuBox->isHidden());
    EXPECT_FALSE(f.useProxyCheckBox->isChecked());
    EXPECT_FALSE(f.useAuthCheckBox->isChecked());
    ASSERT_TRUE(confirm(page));
    stored = storedProxy(setup);
    EXPECT_TRUE(stored.useSystem);
    EXPECT_EQ(stored.port, 0);
    EXPECT_EQ(stored.address + stored.login + stored.password, "");
}

// Two forms fail for different reasons, a port just above 65535 and a missing password. Each
// brings one message and leaves the registry as it was.
TEST_F(ProxyPage, ABadValueStopsTheSaveWithOneMessage)
{
    SettingsProxyWidget page(nullptr);
    fill(page, "proxy.example", "65536");
    const std::string before = setup.registry.userHive();
    EXPECT_FALSE(page.validateSettings());
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].title, QStringLiteral("Orvalis Signature"));
    EXPECT_EQ(answerer.boxes[0].text, QStringLiteral("Niepoprawne ustawienia proxy!"));
    fill(page, "proxy.example", "8080", "jan", "");
    EXPECT_FALSE(page.validateSettings());
    // Counts both messages, as the list is not cleared between the two attempts.
    EXPECT_EQ(answerer.boxes.size(), 2u);
    EXPECT_EQ(setup.registry.userHive(), before);
}

// Each clearing key empties the whole edit and never reaches the dialog
// around the page (its default button, its Escape).
TEST_F(ProxyPage, ClearingKeysEmptyTheEditAndStayInIt)
{
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    auto *page = new SettingsProxyWidget(&dialog);
    auto *ok = new QPushButton("OK", &dialog);
    // As the default button it would be clicked by a Return or Enter that got past the edit, and
    // the dialog would close as accepted.
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    layout->addWidget(page);
    layout->addWidget(ok);
    fill(*page, "proxy.example", "8080", "jan", "tajne");
    // The dialog has to be on screen, since a key that leaks out is noticed by the dialog no
    // longer being visible.
    dialog.show();
    SettingsProxyWidget::Form &f = *page->form();
    for (QLineEdit *edit : {f.proxyAddressLineEdit, f.proxyPortLineEdit, f.proxyLoginLineEdit, f.proxyPasswordLineEdit})
        for (const Qt::Key key : {Qt::Key_Backspace, Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
            // Digits only, because the port edit would cut other text, and each key must find
            // something to clear.
            edit->setText("123");
            edit->setFocus();
            QTest::keyClick(edit, key);
            EXPECT_TRUE(edit->text().isEmpty()) << edit->objectName().toStdString() << " " << key;
            EXPECT_TRUE(dialog.isVisible()) << edit->objectName().toStdString() << " " << key;
        }
    // Accepting would have left 1 here. A rejected dialog also has 0, so the Escape case relies on
    // the visibility check above.
    EXPECT_EQ(dialog.result(), 0);

    // The keys arrive one by one: "8" and "80" stay, and the "a" is dropped as soon as it is
    // typed.
    QTest::keyClicks(f.proxyPortLineEdit, "80a");
    EXPECT_EQ(f.proxyPortLineEdit->text(), QStringLiteral("80"));
    f.proxyPortLineEdit->clear();
    QTest::keyClicks(f.proxyPortLineEdit, "x");
    EXPECT_EQ(f.proxyPortLineEdit->text(), QString());
}

// After a save the engine context made from the profile fetches through the
// proxy: the proxy's own check of the password decides the fetch.
TEST_F(ProxyPage, AnEngineFetchAfterSavingGoesThroughTheProxy)
{
    // Held by pointer so that it can be created inside the try and still run until the end of the
    // test.
    std::unique_ptr<netmgrtest::TinyProxy> proxy;
    try {
        proxy = std::make_unique<netmgrtest::TinyProxy>("jan", "Tajne-Haslo1");
    } catch (const std::exception &error) {
        // A machine without a working tinyproxy skips the test instead of failing it.
        GTEST_SKIP() << "tinyproxy does not start: " << error.what();
    }
    const netmgrtest::HttpServer server({{"x.crl", "CRL-BYTES"}}, {});
    const QString port = QString::number(proxy->port());
    // Address, port and login are the same in both rows, so only the proxy's answer to the
    // password can make the results differ.
    const struct {
        const char *password;
        int result;
    } rows[] = {{"Tajne-Haslo1", 0}, {"Zle-Haslo", 27}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.password);
        {
            // The page is gone before the restart, so no widget is left using a context that is
            // being released.
            SettingsProxyWidget page(nullptr);
            fill(page, "127.0.0.1", port, "jan", row.password);
            ASSERT_TRUE(confirm(page));
        }
        // Loads the profile again and makes a new engine context from it; the one from before the
        // save would not show that the stored proxy is used.
        setup.restart();
        // Fetched after the restart, which released the previous engine context.
        ORVctx *engine = setup.context().coreCtx;
        ASSERT_NE(engine, nullptr);
        std::vector<std::uint8_t> body;
        EXPECT_EQ(engine->netManager.httpGet(server.url("/x.crl"), body), row.result);
        // The content is compared only for the accepted password, as a refused fetch has no file
        // to show.
        if (row.result == 0) {
            EXPECT_EQ(std::string(body.begin(), body.end()), "CRL-BYTES");
        }
    }
}

// The [CloudProxy] section as python's tomllib reads the file: the values
// and whether the other sections are still there.
nlohmann::json readCloudProxy(const std::filesystem::path &file)
{
    // A separate TOML parser checks the file, so a mistake shared by the program's own writer and
    // reader would not go unnoticed. The path is passed as an argument and needs no quoting inside
    // the script. A missing section comes back as null.
    const std::string script = R"PY(
import json, sys, tomllib
with open(sys.argv[1], 'rb') as f:
    data = tomllib.load(f)
print(json.dumps({'proxy': data.get('CloudProxy'), 'sections': sorted(data.keys())}))
)PY";
    return nlohmann::json::parse(orvalis::test::runChecked({"python3", "-c", script, file.string()}));
}

// Goes through four saves: Yes with no file configured, No, Yes with a full proxy, and Yes with
// the system's settings. Only the last two may change the file.
TEST_F(ProxyPage, TheRemoteTokenFileGetsTheProxyWhenAsked)
{
    using namespace orvalis::platform;
    const std::filesystem::path file = setup.registry.root.file("zvera.toml");
    // The section with the tokens' folder has nothing to do with the proxy and must survive each
    // rewrite.
    const std::string original = "[Common]\nTOKENS_FOLDER = \"/tmp/tokens\"\n";
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // anything reads it.
    std::ofstream(file) << original;
    auto readFile = [&] {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };

    SettingsProxyWidget page(nullptr);
    // Asked without a configured file: nothing is written anywhere.
    answerer.answerYes = true;
    // Each round uses another port, 8080, 8081 and then 3128, because a form equal to the stored
    // proxy would be confirmed without a question.
    fill(page, "proxy.example", "8080");
    ASSERT_TRUE(confirm(page));
    EXPECT_EQ(readFile(), original);

    RegistryKey key;
    ASSERT_EQ(RegistryKey::create(RegistryHive::CurrentUser,
                                  std::string(SettingsProxyModel::kRemoteTokenKey) + "\\Settings", key),
              0);
    // From here on the page can find the file: this value is what the first round lacked.
    ASSERT_EQ(key.setValue("GuiZVeraConfigurationPath", registryString(file.string())), 0);
    // Answered No: the file stays as it was.
    answerer.answerYes = false;
    fill(page, "proxy.example", "8081");
    ASSERT_TRUE(confirm(page));
    EXPECT_EQ(readFile(), original);

    answerer.answerYes = true;
    fill(page, "proxy.example", "3128", QString::fromUtf8("jan"), QString::fromUtf8("hasło-ż"));
    ASSERT_TRUE(confirm(page));
    nlohmann::json read = readCloudProxy(file);
    // The script sorts the names, so the comparison does not depend on the order of the sections
    // in the file.
    EXPECT_EQ(read["sections"], nlohmann::json::parse(R"(["CloudProxy", "Common"])"));
    const nlohmann::json &proxy = read["proxy"];
    // The flag is written as text, "0" or "1", while the port is a TOML number.
    EXPECT_EQ(proxy["USE_PROXY_FROM_SYSTEM"], "0");
    EXPECT_EQ(proxy["HOST"], "proxy.example");
    EXPECT_EQ(proxy["PORT"], 3128);
    EXPECT_EQ(proxy["USER"], "jan");
    const std::string pass = proxy["PASS"];
    // Looks for the readable part of the password in the stored text, then decrypts it to show
    // that the accented letters come back whole.
    EXPECT_EQ(pass.find("hasło"), std::string::npos);
    EXPECT_EQ(decryptCloudPassword(pass), "hasło-ż");

    // The answer is still Yes. The keys stay in the file with empty values and port 0, so nothing
    // of the earlier proxy or its password remains.
    page.form()->useSystemCheckBox->setChecked(true);
    ASSERT_TRUE(confirm(page));
    read = readCloudProxy(file);
    EXPECT_EQ(read["proxy"], nlohmann::json::parse(
                                 R"({"USE_PROXY_FROM_SYSTEM": "1", "HOST": "", "PORT": 0, "USER": "", "PASS": ""})"));
    // The existing section was replaced and not joined by another, and the unrelated one is still
    // there.
    EXPECT_EQ(read["sections"].size(), 2u);
}

}  // namespace
