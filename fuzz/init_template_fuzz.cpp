// Card initialisation templates from outside: the INI file is read, every
// option value is expanded as text and as a path for the global section and
// each token, the template is checked against card limits taken from the
// input, the PIN lines are written to a scratch file and the template's
// alphabets feed the PIN generator. Only results come back.

#include <algorithm>
#include <cstdint>
#include <string>

#include "cfg_roundtrip.h"
#include "src/pkcs11/pkcs11impl/cfg/cfgoption.h"
#include "src/pkcs11/pkcs11impl/scardmgr/pin_output.h"
#include "src/pkcs11/pkcs11impl/scardmgr/profile_values.h"
#include "src/pkcs11/pkcs11impl/scardmgr/random_pin.h"
#include "src/pkcs11/pkcs11impl/scardmgr/template_check.h"
#include "src/pkcs11/pkcs11impl/scardmgr/template_values.h"
#include "src/pkcs11/pkcs11impl/token/readerinfo.h"

namespace {

constexpr int kMaxTokens = 8;
constexpr int kMaxOptions = 64;

void expandAll(const CfgSectionList &profile, int tokens)
{
    std::string out;
    int options = 0;
    for (ListPosition at = profile.GetHeadPosition(); at && options < kMaxOptions;) {
        const CfgSection *section = profile.GetNext(at);
        for (ListPosition option = section->GetHeadPosition(); option && options < kMaxOptions; ++options) {
            const CfgParamAndValue *value = section->GetNext(option);
            const char *text = nullptr;
            if (value->GetType() != kCfgTypeString || !value->GetString(text) || !text) continue;
            for (int token = -1; token < tokens; ++token) {
                ExpandProfileValue(text, profile, out, token, ProfileExpansion::Text);
                ExpandProfileValue(text, profile, out, token, ProfileExpansion::Path);
            }
            FormatShowsSoPin(text);
            FormatShowsSoPuk(text);
        }
    }
}

void drawFromAlphabets(const CfgSectionList &profile, int tokens)
{
    for (int token = 0; token < tokens; ++token) {
        const TemplateScope scope = TemplateScopeOf(profile, token);
        for (const char *key : {"RandomUserPinChars", "RandomUserPukChars", "RandomSoPinChars"}) {
            std::string text;
            const char *alphabet = ResolvePinAlphabet(TemplateAlphabetText(scope, key, false, text));
            char pin[64];
            CK_ULONG length = sizeof pin;
            const CK_RV rv = GenerateRandomPin(nullptr, pin, &length, 12, alphabet);
            // Twelve characters of at most three bytes always fit.
            if (IsUsablePinAlphabet(alphabet)) FUZZ_CHECK(rv == CKR_OK && length <= sizeof pin);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 3) return 0;
    // Two bytes of card limits, the rest the template.
    const unsigned long low = data[0] % 16;
    const unsigned long high = low + data[1] % 64;
    const std::uint32_t family = data[1] >> 6 == 3 ? 7 : data[1] >> 6;
    fuzz::writeScratch(fuzz::scratchFile(0), data + 2, size - 2);
    CfgIniFile file;
    FUZZ_CHECK(file.SetName(fuzz::scratchFile(0).c_str()));
    if (!file.Load()) return 0;
    CfgSectionList &profile = file.GetSections();
    const int tokens = std::min(CountTokenSections(profile), kMaxTokens);

    expandAll(profile, tokens);
    drawFromAlphabets(profile, tokens);

    static SCReaderInfo reader("Fuzz Reader 0");
    reader.SetText(nullptr, -1, false);
    const CK_RV rv = ValidateTemplateSections(reader, profile, CardPinLimitsOf(low, high, family), family, false);
    FUZZ_CHECK(rv == CKR_OK || rv == CKR_ARGUMENTS_BAD);

    // The lines go to the scratch copy, never to a path of the input.
    fuzz::writeScratch(fuzz::scratchFile(1), nullptr, 0);
    const char *out = fuzz::scratchFile(1).c_str();
    for (int token = 0; token < tokens; ++token) {
        const CK_RV line = WriteTokenPinLine(&reader, token, profile, out);
        FUZZ_CHECK(line == CKR_OK || line == CKR_ARGUMENTS_BAD);
    }
    const CK_RV global = WriteGlobalSoPinLine(&reader, profile, out);
    FUZZ_CHECK(global == CKR_OK || global == CKR_ARGUMENTS_BAD);
    return 0;
}
