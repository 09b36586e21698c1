#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include <cstring>
#include <memory>
#include <string>

#include "src/qtgui/pindialog.h"
#include "src/qtgui/settingsorvsealmodel.h"
#include "src/qtgui/settingsorvsealwidget.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "src/qtgui/tests/settingspagecontext.h"
#include "src/remote/tests/rest_stub.h"

using SettingsOrvSealModel::Account;

namespace {

// ---- the page's rules without widgets

TEST(OrvSealModel, TheAccountAsStoredAndTested)
{
    const struct {
        std::u16string address, id, user;
        std::u16string cleanAddress, cleanId, cleanUser;
        bool complete;
    } rows[] = {
        {u"https://seal/api", u"pieczęć", u"jan", u"https://seal/api", u"pieczęć", u"jan", true},
        {u" https://seal/api\\ ", u" id", u"jan\t", u"https://seal/api", u"id", u"jan", true},
        {u"https://seal/api\\\\", u"id", u"jan", u"https://seal/api\\", u"id", u"jan", true},
        // Blanks the line edits may hold, Unicode ones included.
        {u"https://seal/api", u"id", u" \u00a0\u3000 ", u"https://seal/api", u"id", u"", false},
        {u"\\", u"id", u"jan", u"", u"id", u"jan", false},
        {u"", u"", u"", u"", u"", u"", false},
    };
    for (const auto &row : rows) {
        const Account account = SettingsOrvSealModel::cleaned({row.address, row.id, row.user});
        EXPECT_EQ(account.address, row.cleanAddress);
        EXPECT_EQ(account.sealId, row.cleanId);
        EXPECT_EQ(account.user, row.cleanUser);
        EXPECT_EQ(SettingsOrvSealModel::complete(account), row.complete);
    }
    using SettingsOrvSealModel::SaveStep;
    EXPECT_EQ(SettingsOrvSealModel::saveStep(false, {u"a", u"b", u"c"}), SaveStep::Nothing);
    EXPECT_EQ(SettingsOrvSealModel::saveStep(true, {u"a", u"", u""}), SaveStep::Store);
    EXPECT_EQ(SettingsOrvSealModel::saveStep(true, {u"", u"b", u"c"}), SaveStep::Delete);
}

TEST(OrvSealModel, ResultMessages)
{
    const struct {
        int code;
        const char *text;
    } rows[] = {
        {0, "Połączenie z serwerem pieczęci elektronicznej zostało nawiązane"},
        {35, "Brak hasła do pieczęci"},
        {46, "Błędny login lub hasło"},
        {204, "Wystąpił błąd podczas połączenia"},
        {211, "Wystąpił błąd podczas połączenia"},
        {221, "Nie udało się rozpoznać adresu serwera."},
        {222, "Zbyt duży rozmiar podpisu."},
        {20, "Nieznany błąd"},
        {-1, "Nieznany błąd"},
    };
    for (const auto &row : rows)
        EXPECT_STREQ(SettingsOrvSealModel::resultMessage(row.code), row.text) << row.code;
}

// ---- the page over the GUI context and a stub of the seal service

struct StoredAccount {
    int result = -1;
    std::string address, id, user;
};

StoredAccount accountOf(OrvProfile *profile)
{
    StoredAccount account;
    char *address = nullptr, *id = nullptr, *user = nullptr;
    account.result = orvGetJPeltConfiguration(profile, &address, &id, &user);
    for (auto [text, out] : {std::pair{address, &account.address}, {id, &account.id}, {user, &account.user}})
        if (text) {
            *out = text;
            orvDeleteBuffer(text, static_cast<int>(std::strlen(text)) + 1);
        }
    return account;
}

StoredAccount storedAccount(const SettingsPageContext &page)
{
    OrvProfile *profile = page.storedProfile();
    EXPECT_NE(profile, nullptr);
    const StoredAccount account = accountOf(profile);
    orvDeleteObject(profile);
    return account;
}

class OrvSealPage : public testing::Test {
protected:
    void SetUp() override
    {
        stub = std::make_unique<resttest::RestStub>();
        stub->route("/api/login/check-login-credentials", 200, "");
    }

    // Answers the seal password prompt with `password`, or cancels it when
    // that is empty.
    std::unique_ptr<ModalAnswerer> answerPrompt(const QString &password)
    {
        return std::make_unique<ModalAnswerer>([this, password](QDialog &dialog) {
            auto *prompt = qobject_cast<PinDialog *>(&dialog);
            ASSERT_NE(prompt, nullptr) << dialog.metaObject()->className();
            ++prompts;
            if (password.isEmpty()) {
                prompt->reject();
                return;
            }
            prompt->findChild<QLineEdit *>("passwordLineEdit")->setText(password);
            prompt->pin_accepted();
        });
    }

    void type(SettingsOrvSealWidget &page, const std::string &address, const QString &id, const QString &user)
    {
        SettingsOrvSealWidget::Form &f = *page.form();
        f.jPeltAddressLineEdit->setText(QString::fromStdString(address));
        f.jPeltIdLineEdit->setText(id);
        f.jPeltLoginLineEdit->setText(user);
    }

    std::size_t checks() const
    {
        std::size_t n = 0;
        for (const auto &request : stub->requests())
            n += request["path"] == "/api/login/check-login-credentials";
        return n;
    }

    SettingsPageContext setup;
    std::unique_ptr<resttest::RestStub> stub;
    int prompts = 0;
};

TEST_F(OrvSealPage, ATestReportsTheServicesAnswer)
{
    const struct {
        const char *name;
        int status;
        const char *password;
        QMessageBox::Icon icon;
        const char *message;
        std::size_t requests;
    } rows[] = {
        {"success", 200, "tajne-hasło", QMessageBox::Information,
         "Połączenie z serwerem pieczęci elektronicznej zostało nawiązane", 1},
        {"wrong password", 401, "złe", QMessageBox::Critical, "Błędny login lub hasło", 1},
        {"cancelled prompt", 200, "", QMessageBox::Critical, "Brak hasła do pieczęci", 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        stub->route("/api/login/check-login-credentials", row.status, "");
        const std::size_t before = checks();
        prompts = 0;
        SettingsOrvSealWidget page(nullptr);
        // The address's trailing backslash is not sent.
        type(page, stub->url("/api") + "\\", QString::fromUtf8(" pieczęć-01 "), "operator");
        auto answerer = answerPrompt(QString::fromUtf8(row.password));
        page.form()->testConncectionButton->click();
        EXPECT_EQ(prompts, 1);
        ASSERT_EQ(answerer->boxes.size(), 1u) << answerer->texts();
        EXPECT_EQ(answerer->boxes[0].title, QStringLiteral("Orvalis Signature"));
        EXPECT_EQ(answerer->boxes[0].icon, row.icon);
        EXPECT_EQ(answerer->boxes[0].text, QString::fromUtf8(row.message));
        ASSERT_EQ(checks() - before, row.requests);
        if (row.requests) {
            const auto request = stub->last();
            EXPECT_EQ(request["query"], "alias=piecz%C4%99%C4%87-01");
            EXPECT_EQ(request["headers"]["authorization"], resttest::basicAuthorization("operator", row.password));
        }
        // The typed account is active in the engine context at once, the
        // registry untouched.
        const StoredAccount active = accountOf(orvGetProfileFromCtx(setup.context().coreCtx));
        EXPECT_EQ(active.address, stub->url("/api"));
        EXPECT_EQ(active.id, "pieczęć-01");
        EXPECT_EQ(active.user, "operator");
        EXPECT_NE(storedAccount(setup).result, 0);
    }
}

TEST_F(OrvSealPage, MissingFieldsSendNothing)
{
    SettingsOrvSealWidget page(nullptr);
    type(page, stub->url("/api"), "id", "   ");
    auto answerer = answerPrompt("tajne");
    page.form()->testConncectionButton->click();
    ASSERT_EQ(answerer->boxes.size(), 1u) << answerer->texts();
    EXPECT_EQ(answerer->boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(answerer->boxes[0].text, QString::fromUtf8("Uzupełnij wszystkie pola konfiguracji serwera."));
    EXPECT_EQ(prompts, 0);
    EXPECT_EQ(checks(), 0u);
}

TEST_F(OrvSealPage, SavingStoresTheTrimmedAccountOrDeletesIt)
{
    ModalAnswerer answerer;
    {
        // Of two trailing backslashes one stays.
        SettingsOrvSealWidget page(nullptr);
        type(page, " https://seal.example/api\\\\ ", " konto ", " jan ");
        EXPECT_TRUE(page.save());
        const StoredAccount stored = storedAccount(setup);
        ASSERT_EQ(stored.result, 0);
        EXPECT_EQ(stored.address, "https://seal.example/api\\");
        EXPECT_EQ(stored.id, "konto");
        EXPECT_EQ(stored.user, "jan");
    }
    {
        // A stored account is shown, and confirming it unchanged writes it
        // again (here over a registry that lost it).
        SettingsOrvSealWidget page(nullptr);
        const SettingsOrvSealWidget::Form &f = *page.form();
        EXPECT_EQ(f.jPeltAddressLineEdit->text(), QStringLiteral("https://seal.example/api\\"));
        EXPECT_EQ(f.jPeltIdLineEdit->text(), QStringLiteral("konto"));
        EXPECT_EQ(f.jPeltLoginLineEdit->text(), QStringLiteral("jan"));
        OrvProfile *stored = setup.storedProfile();
        ASSERT_LE(orvDeleteJPeltConfiguration(stored), 10);
        ASSERT_LE(orvWriteProfile(stored, 0, OrvGuiCtx::kProfileRegistryKey), 10);
        orvDeleteObject(stored);
        ASSERT_NE(storedAccount(setup).result, 0);
        EXPECT_TRUE(page.save());
        // Saved as typed is: trimmed, one trailing backslash off.
        const StoredAccount again = storedAccount(setup);
        EXPECT_EQ(again.address, "https://seal.example/api");
        EXPECT_EQ(again.id, "konto");
        EXPECT_EQ(again.user, "jan");
    }
    {
        // Cleared and confirmed: the account is gone from the profile.
        SettingsOrvSealWidget page(nullptr);
        page.form()->clearButton->click();
        EXPECT_TRUE(page.form()->jPeltAddressLineEdit->text().isEmpty());
        EXPECT_TRUE(page.save());
        EXPECT_NE(storedAccount(setup).result, 0);
    }
    setup.restart();
    {
        // The next page is empty, and confirming it changes nothing.
        SettingsOrvSealWidget page(nullptr);
        const SettingsOrvSealWidget::Form &f = *page.form();
        EXPECT_TRUE(f.jPeltAddressLineEdit->text().isEmpty());
        EXPECT_TRUE(f.jPeltIdLineEdit->text().isEmpty());
        EXPECT_TRUE(f.jPeltLoginLineEdit->text().isEmpty());
        const std::string before = setup.registry.userHive();
        EXPECT_TRUE(page.save());
        EXPECT_EQ(setup.registry.userHive(), before);
    }
    EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
}

}  // namespace
