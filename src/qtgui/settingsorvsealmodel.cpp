/*
 * Holds the rules of the seal account page as plain functions that keep no state. Typed texts pass
 * through cleaned first; complete and saveStep expect its result, because they test for empty
 * strings and would take a field of spaces as filled in. resultMessage stands apart and maps a
 * connection test's code to its text.
 */
#include "src/qtgui/settingsorvsealmodel.h"

#include "src/base/orvresultcodes.h"

namespace SettingsOrvSealModel {

namespace {

bool isSpace(char16_t c)
{
    if ((c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680)
        return true;
    return (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

}  // namespace

std::u16string trimmed(std::u16string_view text)
{
    std::size_t begin = 0, end = text.size();
    while (begin < end && isSpace(text[begin]))
        ++begin;
    // Stopping at begin makes a text of white space alone come out empty. For "  a " begin is 2
    // and end drops from 4 to 3, leaving "a".
    while (end > begin && isSpace(text[end - 1]))
        --end;
    return std::u16string(text.substr(begin, end - begin));
}

Account cleaned(const Account &typed)
{
    Account account{trimmed(typed.address), trimmed(typed.sealId), trimmed(typed.user)};
    // Done after trimming, so a backslash followed by spaces is still found. An address of a
    // single backslash becomes empty, which saveStep treats as Delete.
    if (!account.address.empty() && account.address.back() == u'\\')
        account.address.pop_back();
    return account;
}

bool complete(const Account &cleaned)
{
    return !cleaned.address.empty() && !cleaned.sealId.empty() && !cleaned.user.empty();
}

SaveStep saveStep(bool changed, const Account &cleaned)
{
    if (!changed)
        return SaveStep::Nothing;
    // The address alone decides: an account lacking its seal id or user is still stored, though
    // complete rejects it for a test.
    return cleaned.address.empty() ? SaveStep::Delete : SaveStep::Store;
}

const char *resultMessage(int code)
{
    // Returns string literals, which the caller must not free. Codes without a case share the
    // default text.
    switch (code) {
    case ORV_OK:
        return "Połączenie z serwerem pieczęci elektronicznej zostało nawiązane";
    case EORV_SGN_PIN_NOT_PRES:
        return "Brak hasła do pieczęci";
    case EORV_PASSWORD:
        return "Błędny login lub hasło";
    case EORV_TCP_TIMEOUT:
        return "Przekroczony czas oczekiwania.";
    case EORV_CONNECTION_FAILED:
    case EORV_CURL_ERROR:
        return "Wystąpił błąd podczas połączenia";
    case EORV_INV_ALIAS:
        return "Błędny identyfikator klucza";
    case EORV_KEY_PERM:
        return "Brak uprawnień do klucza";
    case EORV_JPELT_SSL_CERT_ERROR:
        return "Błędny certyfikat SSL";
    case EORV_JPELT_SSL_ERROR:
        return "Błąd połączenia przy pomocy SSL";
    case EORV_MALFORMAT_URL:
        return "Błędny format URL.";
    case EORV_COULDNT_RESOLVE_HOST:
        return "Nie udało się rozpoznać adresu serwera.";
    case EORV_JPELT_GRAPH_SIZE:
        return "Zbyt duży rozmiar podpisu.";
    default:
        return "Nieznany błąd";
    }
}

}  // namespace SettingsOrvSealModel
