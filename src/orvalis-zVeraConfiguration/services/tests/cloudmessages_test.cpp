// The configuration program's numbered messages, the messages of the
// service's error names and its exception's text.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "registry/registry.h"
#include "src/orvalis-zVeraConfiguration/services/cloudmessages.h"
#include "src/orvalis-zVeraConfiguration/services/zveraexception.h"
#include "src/qtgui/helpline.h"
#include "src/remote/soapruntime.h"
#include "testsupport/tempdir.h"

namespace {

using orvalis::platform::RegistryHive;
using orvalis::platform::RegistryKey;

// Each row holds a message's whole text, trailing blanks included, as in number 1. Numbers 17, 27
// and 255 expect an empty string, so a number without a text yields "" instead of failing, and a
// caller can pass a whole byte's range.
TEST(CloudMessages, NumberedTexts) {
    const struct {
        int number;
        const char *text;
    } rows[] = {
        {0, "Wymagany jest identyfikator klucza!!!"},
        {1, "Nie znaleziono nowszego certyfikatu niż jest w konfiguracji!!! "},
        {8, "Orvalis Konfiguracja zVera / kLoma"},
        {16, "Upłynął limit czasu oczekiwania na odpowiedź!"},
        {17, ""},
        {18, "Błędny certyfikat TLS: "},
        {24, "W celu uruchomienia programu należy zamknąć drugą instancję "},
        {26, "Wystąpił błąd w komunikacji z Microsoft CSP "},
        {27, ""},
        {255, ""},
    };
    // The rows keep the number as an int so that a failure prints it in digits; streamed as an
    // unsigned char it would show as a character.
    for (const auto &row : rows) EXPECT_EQ(cloudMessageText(static_cast<unsigned char>(row.number)), row.text) << row.number;
}

TEST(CloudMessages, ExceptionTextIsTheMessageWithItsDetail) {
    EXPECT_STREQ(ZVeraException(13).what(), "Konfiguracja nie powiodła się!");
    const ZVeraException withDetail(2, " (reg: HKCU\\Klucz)");
    // The detail is put as it is between the parentheses that message 2 already has. This detail
    // brings its own blank and parentheses, hence the doubled "( (reg: ...))".
    EXPECT_STREQ(withDetail.what(), "Nie udało się zapisać certyfikatu w systemie ( (reg: HKCU\\Klucz))");
    const OrvGuiException &base = withDetail;
    // The lookup through the base reference must give the same text, as a handler that catches
    // OrvGuiException depends on it.
    EXPECT_STREQ(base.what(), withDetail.what());
}

// The help line's number and address are the remote-service settings.
TEST(CloudMessages, ServiceErrorNamesAndTheHelpLine) {
    orvalis::test::TempDir registry;
    ::setenv("ORVALIS_REGISTRY_ROOT", registry.path().c_str(), 1);
    RegistryKey key;
    // The registry root has to be redirected first, or the key would be created outside the
    // temporary directory. The assertion stops the test because the values below are written
    // through this key.
    ASSERT_EQ(RegistryKey::create(RegistryHive::LocalMachine, remote::remoteServiceSettingsKey(), key), 0);
    key.setValue(kHelplinePhoneSetting, orvalis::platform::registryString("+48 111 222 333"));
    key.setValue(kHelplineMailSetting, orvalis::platform::registryString("pomoc@example.test"));
    // The phone and the mail address stand in the hint exactly as the settings above hold them, so
    // the two places change together.
    const std::string hint = "Skontaktuj się z infolinią Dalmoro pod numerem tel. +48 111 222 333 lub wysyłając "
                             "mail na adres pomoc@example.test.";
    const struct {
        const char *name;
        std::string message;
    } rows[] = {
        {"ACCOUNT_NOT_FOUND", "Konto o danym identyfikatorze klucza nie zostało znalezione!"},
        {"DEVICE_NOT_FOUND", "Nie znaleziono urządzenia!"},
        {"CERTIFICATE_NOT_FOUND", "Nie znaleziono certyfikatu dla konta!"},
        {"VALID_CERTIFICATE_NOT_FOUND", "Nie znaleziono ważnego certyfikatu!"},
        {"DEVICE_ID_ALREADY_GENERATED", "Żądanie wygenerowania identyfikatora dla urządzenia zostało już potwierdzone!"},
        {"IMPROPER_ACCOUNT_STATUS", "Status konta nie pozwala na wykonanie operacji!"},
        {"IMPROPER_DEVICE_ID_STATUS", "Status identyfikatora urządzenia nie pozwala na wykonanie operacji!"},
        {"ACCOUNT_LOCKED", "Konto jest obecnie zablokowane, proszę spróbować później!"},
        // Whole names only, in their case.
        {"account_locked", hint},
        {"ACCOUNT_LOCKED ", hint},
        {"", hint},
        {"[Z_VERA_ACTIVATION SERVER RETURN CODE:28]", hint},
        {"MESSAGE_NOT_FOUND", hint},
    };
    // The lookup compares the complete name: "ACCOUNT_LOCKED" gives its own message, while one
    // more blank or lower case gives the hint.
    for (const auto &row : rows) EXPECT_EQ(serviceErrorText(row.name), row.message) << row.name;
    ::unsetenv("ORVALIS_REGISTRY_ROOT");
}

}  // namespace
