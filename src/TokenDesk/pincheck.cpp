#include "src/TokenDesk/pincheck.h"

#include <algorithm>
#include <vector>

#include "app/pkcs11_format.h"
#include "libalispp/labasic/lasecure.h"
#include "libutils/src/base64stream.h"
#include "libutils/src/digest.h"
#include "libutils/src/memfile.h"
#include "src/TokenDesk/p11device.h"
#include "src/TokenDesk/seededrandom.h"
#include "src/TokenDesk/texttools.h"
#include "src/TokenDesk/token.h"

namespace {

CString U(const char *utf8) { return CString::fromUtf8(utf8); }
CString Plural(int n, const char *one, const char *few, const char *many)
{
    return U(PolishPlural(static_cast<unsigned long long>(n < 0 ? -n : n), one, few, many));
}
CString Chars(int n) { return Plural(n, "znak", "znaki", "znaków"); }

bool IsCodeSpace(QChar c)
{
    return c == u'\t' || c == u'\n' || c == u'\v' || c == u'\r' || c == u' ';
}

}  // namespace

bool IsPinRefusal(CK_RV rv)
{
    return rv == CKR_PIN_INCORRECT || rv == CKR_PIN_INVALID || rv == CKR_PIN_LEN_RANGE || rv == CKR_PIN_LOCKED;
}

bool SameSecretText(const CString &a, const CString &b)
{
    if (a.size() != b.size())
        return false;
    return laConstTimeEqual(a.constData(), b.constData(), static_cast<std::size_t>(a.size()) * sizeof(QChar));
}

bool CheckPinValue(const CString &pin, const CString *confirmation, int minimum, int maximum, CString &message,
                   const CString &nameIn, const PinEntryExtraParams *params)
{
    message.clear();
    const CString name = nameIn.isEmpty() ? U("PIN") : nameIn;
    if (confirmation != nullptr && !SameSecretText(pin, *confirmation)) {
        message = U("%1 i jego potwierdzenie są różne!").arg(name);
        return false;
    }
    const std::uint32_t mode = params != nullptr ? params->entryMode : PinEntryUtf8;
    const int length = ConvertPinText(mode, nullptr, 0, pin);
    if (length < 0) {
        switch (mode) {
        case PinEntryAnsi:
            message = U("%1 zawiera znaki, które nie są możliwe do zakodowania w 8-bitowej stronie kodowej systemu.")
                          .arg(name);
            break;
        case PinEntryHex: message = U("%1 nie zawiera danych szesnastkowych (HEX).").arg(name); break;
        case PinEntryBase64: message = U("%1 nie jest poprawnie zakodowany w BASE-64.").arg(name); break;
        default: message = U("%1 ma niepoprawny format").arg(name); break;
        }
        return false;
    }
    if (params != nullptr && params->noLengthLimit)
        return true;
    if (minimum > 0 && maximum <= 0) {
        if (length < minimum)
            message = U("%1 powinien zawierać co najmniej %2 %3!").arg(name).arg(minimum).arg(Chars(minimum));
    } else if (minimum <= 0 && maximum > 0) {
        if (length > maximum)
            message = U("%1 powinien zawierać co najwyżej %2 %3!").arg(name).arg(maximum).arg(Chars(maximum));
    } else if (minimum != 0 && maximum != 0) {
        if (length < minimum || length > maximum)
            message = U("%1 powinien zawierać od %2 do %3 %4!").arg(name).arg(minimum).arg(maximum).arg(U("znaków"));
    }
    if (message.isEmpty())
        return true;
    if (mode == PinEntryUtf8 && length != pin.size())
        message += U("\n\n%1 jest kodowany w UTF-8, więc rzeczywista długość może być różna od wpisanej.").arg(name);
    return false;
}

CString DescribePinLengthRange(int minimum, int maximum)
{
    if (minimum > 0 && maximum <= 0)
        return U("nie mniejsza niż %1 %2").arg(minimum).arg(Chars(minimum));
    if (minimum <= 0 && maximum > 0)
        return U("nie większa niż %1 %2").arg(maximum).arg(Chars(maximum));
    if (minimum != 0 && minimum == maximum)
        return U("dokładnie %1 %2").arg(maximum).arg(Chars(maximum));
    if (minimum != 0 && maximum != 0)
        return U("od %1 do %2 %3").arg(minimum).arg(maximum).arg(U("znaków"));
    return U("dowolna");
}

CString InsertPinMnemonic(const CString &label)
{
    CString out = label;
    for (int i = 0; i < out.size(); ++i) {
        if (out[i] == u'P' || out[i] == u'p') {
            out.insert(i, u'&');
            break;
        }
    }
    return out;
}

bool PinStatusText(int status, CK_RV code, CString &text)
{
    bool unusable = false;
    if (status == kPinBlocked) {
        text = U("PIN zablokowany");
        unusable = true;
    } else if (status == kPinStatusUnavailable) {
        text = U("Status PIN-u niedostępny");
    } else if (status == kPinNotInitialized) {
        text = U("PIN niezainicjowany");
        unusable = true;
    } else if (status == kPinGood) {
        text = U("Status PIN-u poprawny");
    } else if (status > 0) {
        text = U("Pozostał%1 jeszcze %2 %3")
                   .arg(Plural(status, "a", "y", "o"))
                   .arg(status)
                   .arg(Plural(status, "próba", "próby", "prób"));
    } else {
        text = U("Status PIN-u nieznany");
    }
    if (code == CKR_PIN_EXPIRED)
        text += U("\n   (PIN transportowy)");
    else if (code != CKR_OK && code != CKR_FUNCTION_NOT_SUPPORTED)
        text += U(":\n  ") + U(CkRvName(code));
    return unusable;
}

const tokendesk::PinList *TokenPinList(const Token *token)
{
    if (token == nullptr || token->GetDevice() == nullptr)
        return nullptr;
    return token->GetDevice()->GetPinList(token->GetSlotIndex());
}

CK_RV GetCachedPinStatus(const Token *token, int index, int &status)
{
    status = kPinStatusUnavailable;
    const tokendesk::PinList *list = TokenPinList(token);
    if (list == nullptr || index < 0 || static_cast<std::uint32_t>(index) >= list->count)
        return CKR_OK;
    status = list->statuses[static_cast<std::size_t>(index)];
    return list->statusRvs[static_cast<std::size_t>(index)];
}

CK_RV ReadPinStatus(Token *token, int index, int &status)
{
    status = kPinStatusUnavailable;
    if (TokenPinList(token) == nullptr || index < 0)
        return CKR_OK;
    tokendesk::P11Device *device = token->GetDevice();
    if (device->GetPinStatus(token->GetSlotIndex(), index) != tokendesk::E_P11D_OK)
        return device->GetLastRv();
    return GetCachedPinStatus(token, index, status);
}

CString PinLabel(const Token *token, int index)
{
    const tokendesk::PinList *list = TokenPinList(token);
    if (list == nullptr || index < 0 || static_cast<std::uint32_t>(index) >= list->count)
        return CString();
    const CK_KALVEX_PIN_INFO &info = list->infos[static_cast<std::size_t>(index)];
    return Utf8BytesToCString(info.label, sizeof info.label).trimmed();
}

int FindPinById(const tokendesk::PinList &list, std::uint32_t id)
{
    for (std::uint32_t i = 0; i < list.count; ++i)
        if (list.infos[i].pinId == id)
            return static_cast<int>(i);
    return -1;
}

ActivationCodeInfo CheckActivationCode(const CString &code)
{
    ActivationCodeInfo info;
    CString copy;
    copy.reserve(code.size());
    for (QChar c : code)
        if (!IsCodeSpace(c))
            copy.append(c);
    info.characters = copy.size();
    if (info.characters == 0) {
        info.state = 0;
        info.statusText = U("Pusty kod aktywacyjny");
        return info;
    }
    const int rest = info.characters % 4;
    if (rest == 2)
        copy += U("==");
    else if (rest == 3)
        copy += U("=");
    info.lengthText = U("Długość kodu: %1 %2").arg(info.characters).arg(Chars(info.characters));
    bool converted = true;
    std::string utf8;
    try {
        utf8 = ToUtf8String(copy);
    } catch (const std::exception &) {
        converted = false;
    }
    std::int32_t decoded = 0;
    if (converted && utf8.size() <= static_cast<std::size_t>(kMaxPinTextLength) * 4) {
        ZeroFile counter;
        decoded = base64DecodeToStream(utf8.data(), static_cast<std::int32_t>(utf8.size()), counter, 0);
        if (decoded < 0)
            decoded = 0;
    }
    laSecureZero(utf8.data(), utf8.size());
    WipeText(copy);
    info.bytes = decoded;
    if (decoded == 0) {
        info.state = 1;
        info.statusText = U("Niepoprawny kod aktywacyjny");
        return info;
    }
    info.state = decoded == 16 || decoded == 48 ? 3 : 2;
    info.statusText = U("Zdekodowane %1 %2%3")
                          .arg(decoded)
                          .arg(Plural(decoded, "bajt", "bajty", "bajtów"))
                          .arg(info.state == 3 ? CString() : U(" - zła długość"));
    return info;
}

CString UnblockCodeFromRandom(const std::uint8_t *bytes, std::size_t length)
{
    std::uint8_t digest[20] = {};
    sha1Digest(bytes, length, digest, sizeof digest);
    const std::uint32_t number = static_cast<std::uint32_t>(digest[0]) | static_cast<std::uint32_t>(digest[1]) << 8 |
                                 static_cast<std::uint32_t>(digest[2]) << 16 |
                                 static_cast<std::uint32_t>(digest[3]) << 24;
    laSecureZero(digest, sizeof digest);
    return CString::asprintf("%08u", number % 100000000U);
}

bool GenerateUnblockCode(Token *token, CString &out)
{
    if (token != nullptr && token->MakeRandomDigits(out) != 0)
        return true;
    std::uint8_t random[32] = {};
    if (!FillRandomFromSeed(random, sizeof random, nullptr, 0))
        return false;
    out = UnblockCodeFromRandom(random, sizeof random);
    laSecureZero(random, sizeof random);
    return true;
}
