// C_InitToken with a token initialisation template: the card's tokens are
// removed and every token section of the template becomes a token, with the
// generated PINs written to the output PIN file.

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/tokendesk.h"
#include "labasic/lasecure.h"
#include "libpkcs15/scpkcs15app.h"
#include "libsmartcard/sc_card.h"
#include "libutils/src/hexcodec.h"
#include "scardmgr/card_result.h"
#include "scardmgr/card_state.h"
#include "scardmgr/pin_output.h"
#include "scardmgr/pkcs15_log.h"
#include "scardmgr/profile_values.h"
#include "scardmgr/template_check.h"
#include "scardmgr/template_token.h"
#include "scardmgr/template_values.h"
#include "scardmgr/token_lifecycle.h"
#include "src/pkcs11/pkcs11impl/cfg/cfgfile.h"
#include "src/pkcs11/pkcs11impl/pkcs15token/pkcs15token.h"
#include "src/pkcs11/pkcs11impl/token/readerinfo.h"

namespace {

constexpr ScStatus SC_E_NO_REFERENCED_DATA_SW = scStatusFromSw(0x6A88);

std::string hexOf(const std::uint8_t *bytes, std::size_t length)
{
    std::string text;
    binaryToHexString(bytes, static_cast<std::int32_t>(length), nullptr, text);
    return text;
}

// Removes the card's tokens before the template's are added.
CK_RV clearCard(SCReaderInfo *record, CfgSection &global, std::uint32_t family, bool testOnly, const char *soPin,
                int soPinLength)
{
    const char *reader = record->Name();
    const bool ias = family == SC_CARD_TYPE_IAS_ECC;
    if (testOnly) {
        Pkcs15Note(ias ? "Test settings only - FAKE Deleting all card contents in reader %s..."
                      : "Test settings only - FAKE Deleting all tokens from card in reader %s...",
                  reader);
        return CKR_OK;
    }
    if (ias) {
        Pkcs15Note("Deleting all card contents in reader %s...", reader);
        return DeleteCardTokens(record, nullptr, 0);
    }
    Pkcs15Note("Deleting all tokens from card in reader %s...", reader);
    CK_RV rv = DeleteCardTokens(record, soPin, soPinLength);
    if (rv == CKR_USER_NOT_LOGGED_IN && (!soPin || soPinLength == 0)) {
        std::string templatePin;
        const TemplateScope scope{&global, nullptr};
        if (const char *text = GlobalTemplateText(scope, "SoPin", templatePin))
            rv = DeleteCardTokens(record, text, -1);
        laSecureWipe(templatePin);
    }
    if (rv == CKR_OK) SetProfileBool(&global, "__SET_CardReinitalized", true);
    return rv;
}

}  // namespace

CK_RV CPkcs15Token::InitTokenFromConfig(const CK_UTF8CHAR *pin, CK_ULONG pinLength, const char *path,
                                        const CK_UTF8CHAR *label)
{
    if (!path || !*path) return InitToken(pin, pinLength, label);
    SCPkcs15App *application = nullptr;
    SCReaderInfo *record = nullptr;
    const CK_RV state = CheckState(&application, &record);
    if (state != CKR_OK && state != CKR_TOKEN_NOT_RECOGNIZED && state != CKR_P15_CARD_NOT_INITIALIZED &&
        state != CKR_P15_CARD_NOT_ACTIVATED)
        return state;
    if (!record) return CKR_TOKEN_NOT_PRESENT;
    STokenDesk &desk = STokenDesk::Instance();

    std::uint32_t family = 0;
    std::string model;
    if (SCCard *card = CardOfRecord(record)) {
        const ScStatus type = card->GetCardType(nullptr);
        family = type > 0 ? static_cast<std::uint32_t>(type) : 0;
        if (const char *name = card->GetCardName()) model = name;
    }
    std::uint8_t serial[1024];
    const ScStatus n = desk.GetCardSerial(record, serial, sizeof serial, false);
    // A card without serial, and the blank or not activated card this run is
    // for (whose state the serial's refresh reports), give no serial text.
    if (n < 0 && n != SC_E_NO_REFERENCED_DATA_SW && n != SC_E_CARD_UNSUPPORTED &&
        n != SC_E_PKCS15_CARD_NOT_INITIALIZED && n != SC_E_PKCS15_CARD_NOT_ACTIVATED)
        return MapScErrorToCkr(n);

    bool clear = true;
    if (state == CKR_P15_CARD_NOT_INITIALIZED) clear = false;
    if (state == CKR_TOKEN_NOT_RECOGNIZED) {
        if (!record->TestFlags(RI_NOT_INITIALIZED)) return state;
        clear = false;
    }

    CfgIniFile ini;
    ini.SetFileFlags(false, kCfgFileSectionPaths);
    ini.SetFileFlags(true, kCfgFileOptionNoSpaces);
    if (!ini.SetName(path) || !ini.Load()) {
        const std::string text = std::string("Błąd odczytu pliku konfiguracyjnego: ") + ini.GetErrorText();
        record->SetText(text.c_str(), -1, false);
        Pkcs15Log(SC_E_PKCS15_BAD_CONFIG, "%s", text.c_str());
        return CKR_ARGUMENTS_BAD;
    }
    if (!ini.GetErrorText().empty())
        Pkcs15Note("There were warnings during parsing config file:\n%s", ini.GetErrorText().c_str());
    CfgSectionList &profile = ini.GetSections();

    record->SetText(nullptr, -1, false);
    record->SetStatus(SC_OK, -1);
    CK_RV rv = ValidateInitTemplate(record, profile, true);
    if (rv != CKR_OK) {
        const char *text = record->Text(-1);
        const bool hasText = text && *text;
        Pkcs15Log(SC_E_PKCS15_BAD_CONFIG, "Invalid token initialization template file: %s%s%s", path,
                  hasText ? ": " : "", hasText ? text : "");
        return rv;
    }
    CfgSection *global = profile.FindOrCreate("", true);
    if (!global) return CKR_HOST_MEMORY;
    const TemplateScope scope{global, nullptr};
    const bool testOnly = GlobalTemplateBool(scope, "TestSettingsOnly", false);
    const bool activate = GlobalTemplateBool(scope, "ActivateCard", true);

    if (clear) {
        rv = clearCard(record, *global, family, testOnly, reinterpret_cast<const char *>(pin),
                       static_cast<int>(std::min<CK_ULONG>(pinLength, 0x7FFFFFFF)));
        if (rv != CKR_OK) return rv;
    }
    if (label) {
        char text[33];
        PadTokenLabel(text, reinterpret_cast<const char *>(label));
        SetProfileText(global, kProfileDefaultTokenLabel, text);
    }
    const int tokens = CountTokenSections(profile);
    SetProfileInt(global, "__SET_TokenCount", tokens);
    if (!model.empty()) SetProfileText(global, "CardModel", model.c_str());
    if (n > 0) SetProfileText(global, "TokenSerialNumber", hexOf(serial, static_cast<std::size_t>(n)).c_str());

    const char *soPin = reinterpret_cast<const char *>(pin);
    const int soPinLength = static_cast<int>(std::min<CK_ULONG>(pinLength, 0x7FFFFFFF));
    rv = CKR_OK;
    for (int i = 0; i < tokens; ++i) {
        CfgSection *section = TemplateScopeOf(profile, i).token;
        if (!section) break;
        SetProfileInt(section, "TokenIndex", i);
        Pkcs15Note("Adding token '%s' to card in reader %s...", section->GetShortName(), record->Name());
        rv = AddTokenFromProfile(record, i, profile, soPin, soPinLength);
        const CK_RV written = WriteTokenPinLine(record, i, profile, nullptr);
        if (rv != CKR_OK) break;
        rv = written;
        if (rv != CKR_OK) break;
    }
    if (rv == CKR_OK && family == SC_CARD_TYPE_IAS_ECC && activate &&
        desk.ActivateCardLifeCycle(record, false) != 0)
        rv = CKR_FUNCTION_FAILED;
    const CK_RV soLine = WriteGlobalSoPinLine(record, profile, nullptr);
    if (rv == CKR_OK) rv = soLine;
    desk.RefreshReaderInfo(record, -1, true);
    if (desk.CheckSmSessionKeys(record) == 0) {
        m_loggedInUser = CKU_KALVEX_PERSONALIZATION_AGENT;
        AcknowledgeChange();
    }
    return rv;
}
