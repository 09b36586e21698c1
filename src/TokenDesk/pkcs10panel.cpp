// The PKCS#10 request panel's model.

#include "src/TokenDesk/pkcs10panel.h"

#include <QStringList>

#include <string>

#include "ladnattr/ladnattr.h"
#include "libx509/certreq.h"
#include "libasn/asnobjid.h"
#include "libx509/attrtypes.h"
#include "platform/registry/registry.h"
#include "src/TokenDesk/commandids.h"
#include "src/TokenDesk/desksettings.h"
#include "src/TokenDesk/oidnames.h"
#include "src/TokenDesk/signaturealgorithms.h"
#include "src/TokenDesk/texttools.h"

namespace {

using orvalis::platform::RegistryHive;
using orvalis::platform::RegistryKey;
using orvalis::platform::RegistryValue;

// Checked only in DecodeSavedDn, so it bounds both the saved names and the UserDN value; it also
// keeps the length within int for the cast there.
constexpr int kMaxSavedDnBytes = 64 * 1024;

// LoadSavedDns and StoreSavedDns both take the key path from here, which keeps them on the same
// key.
std::string SavedDnsKey() { return std::string(kTokenDeskKey) + "\\SavedDNs"; }

const char *const kKeyUsagePresets[] = {"Klucz do podpisów", "Klucz do szyfrowania",
                                        "Klucz do podpisów i szyfrowania", "Klucz do podpisów kwalifikowanych",
                                        "Klucz urzędu"};
// Runs parallel to kKeyUsagePresets, and bit n of a value is the usage at index n of
// kKeyUsageBitNames. For example 13 is 1 + 4 + 8, bits 0, 2 and 3: signature, key encryption and
// data encryption; 96 is bits 5 and 6. The count of 5 is written out in the methods below, so a
// new preset means changing them too.
const std::uint32_t kKeyUsagePresetBits[] = {1, 12, 13, 2, 96};
const char *const kKeyUsageBitNames[] = {"Podpis elektroniczny", "Niezaprzeczalność", "Szyfrowanie klucza",
                                         "Szyfrowanie danych",   "Uzgadnianie klucza", "Podpis certyfikatu",
                                         "Podpis CRL-a",         "Tylko szyfrowanie",  "Tylko deszyfrowanie"};

CString U(const char *utf8) { return CStringFromUtf8(utf8, -1); }

CString UpperFirst(CString text) {
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    return text;
}

// Minimum RSA size of a hash under exclude bit 8.
int MinimumRsaBits(int hashId) {
    // The result is an inclusive minimum, and 0 for other hashes means that no key is too short
    // for them.
    switch (hashId) {
        case kSigHashSha224: return 768;
        case kSigHashSha256: return 1024;
        case kSigHashSha384: return 1280;
        case kSigHashSha512: return 1536;
        default: return 0;
    }
}

// Key type -1 means the type is not known and lets every algorithm through; a type without a case
// here, such as 2, lets none through.
bool SuitsKeyType(int id, int keyType) {
    switch (keyType) {
        case -1: return true;
        case 0: return (id >= 101 && id <= 109) || (id >= 200 && id <= 209);
        case 1: return id == 401 || id == 402;
        case 3: return id >= 500 && id <= 504;
        default: return false;
    }
}

// Each signature kind has its own bit in the low five bits of the flags; a kind without a bit
// can't be excluded this way.
bool KindExcluded(int kind, int flags) {
    switch (kind) {
        case kSigKindRsaPss: return (flags & 0x01) != 0;
        case kSigKindRsaPkcs1: return (flags & 0x02) != 0;
        case 3: return (flags & 0x04) != 0;
        case kSigKindDsa: return (flags & 0x08) != 0;
        case kSigKindEcdsa: return (flags & 0x10) != 0;
        default: return false;
    }
}

// The character set of an ASN.1 PrintableString. Characters such as '@', '*', '_' and the Polish
// letters are outside it, so a line that has one needs another string type.
bool IsPrintableChar(char16_t c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::u16string_view(u" '()+,-./:=?").find(c) != std::u16string_view::npos;
}


// Appends one DER element: tag, length, content. The length counts bytes, not characters, so the
// content must already be in its final encoding; "PL" gives the tag, 02, 50 4C.
void AppendString(std::vector<std::uint8_t> &out, std::uint8_t tag, const std::string &content) {
    out.push_back(tag);
    appendDerLength(out, content.size());
    out.insert(out.end(), content.begin(), content.end());
}

// Writes each UTF-16 unit with its high byte first, as a BMPString wants it: U+00F3 becomes 00 F3.
// A character outside the basic plane goes out as its two surrogates.
std::string Utf16BigEndian(const CString &text) {
    std::string out;
    for (QChar c : text) {
        out.push_back(static_cast<char>(c.unicode() >> 8));
        out.push_back(static_cast<char>(c.unicode() & 0xFF));
    }
    return out;
}

// Postal address lines: split at "|", "," and line feeds outside double
// quotes, a backslash protecting the next character; false for an empty line.
bool SplitPostalLines(const CString &text, std::vector<CString> &lines) {
    lines.clear();
    CString current;
    bool quoted = false;
    // Set once the current line has got a character, so that a separator at the very end adds no
    // line: "a|b|" gives two lines, while "a||b" fails at the second bar. An empty text succeeds
    // with no lines at all.
    bool pending = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // The backslash is dropped and the next character taken literally, so "a\,b|c" gives "a,b"
        // and "c". A backslash that ends the text has nothing to protect and is kept as an
        // ordinary character.
        if (c == '\\' && i + 1 < text.size()) {
            current += text[++i];
            pending = true;
            continue;
        }
        // The quote only switches the state; it falls through and stays part of the line.
        if (c == '"') quoted = !quoted;
        if (!quoted && (c == '|' || c == ',' || c == '\n')) {
            if (current.isEmpty()) return false;
            lines.push_back(current);
            current.clear();
            pending = false;
            continue;
        }
        current += c;
        pending = true;
    }
    if (pending) lines.push_back(current);
    return true;
}

// The DER of a postal address value; false when the split fails.
bool PostalAddressDer(const CString &text, bool printableWhenPossible, std::vector<std::uint8_t> &out) {
    std::vector<CString> lines;
    // The split comes before anything is written, so a failure leaves `out` untouched. ValueDer
    // depends on that, as it then appends its fallback to the same vector.
    if (!SplitPostalLines(text, lines)) return false;
    std::vector<std::uint8_t> body;
    for (const CString &line : lines) {
        // Decided line by line, so one address can mix both string types. With the flag off, the
        // value starts as false and every line becomes a UTF8String.
        bool printable = printableWhenPossible;
        for (QChar c : line) printable = printable && IsPrintableChar(c.unicode());
        AppendString(body, printable ? TAG_PRINTABLE_STRING : TAG_UTF8_STRING, ToUtf8String(line));
    }
    // 0x30 is the SEQUENCE tag. The lines are gathered in `body` first because their total length
    // has to stand before them.
    out.push_back(0x30);
    appendDerLength(out, body.size());
    out.insert(out.end(), body.begin(), body.end());
    return true;
}

// The DER of a value of the table's syntax.
std::vector<std::uint8_t> ValueDer(int syntax, const CString &value) {
    std::vector<std::uint8_t> der;
    const std::string utf8 = ToUtf8String(value);
    switch (syntax) {
        case ATTR_SYNTAX_PRINTABLE: AppendString(der, TAG_PRINTABLE_STRING, utf8); break;
        case ATTR_SYNTAX_IA5: AppendString(der, TAG_IA5_STRING, utf8); break;
        case 5: AppendString(der, TAG_BMP_STRING, Utf16BigEndian(value)); break;
        case ATTR_SYNTAX_NUMERIC: AppendString(der, TAG_NUMERIC_STRING, utf8); break;
        // The first content byte of a BIT STRING is its number of unused bits, here 0. It is built
        // with std::string(1, '\0') because a "\0" literal would add no byte.
        case ATTR_SYNTAX_BITSTRING: AppendString(der, TAG_BIT_STRING, std::string(1, '\0') + utf8); break;
        case ATTR_SYNTAX_POSTAL:
            // A text that can't be split, such as one with an empty line in it, is stored whole as
            // a single UTF8String.
            if (!PostalAddressDer(value, true, der) && !PostalAddressDer(value, false, der))
                AppendString(der, TAG_UTF8_STRING, utf8);
            break;
        default: AppendString(der, TAG_UTF8_STRING, utf8); break;
    }
    return der;
}

// Reads the finished DER back into an ASNany, the form addAttribute takes; if it can't be read,
// the name stays as it was.
bool AppendAttribute(DistinguishedName &dn, const ASNobjectId &type, const std::vector<std::uint8_t> &der) {
    ASNany value;
    if (value.readFrom(der, 0) <= 0) return false;
    return dn.addAttribute(type, value);
}

}  // namespace

CString DnValueText(AttributeValue &value) {
    std::string text;
    value.valueText(text, static_cast<int>(0x00A0002F));
    return CStringFromUtf8(text.data(), static_cast<int>(text.size()));
}

CString DnOneLineText(DistinguishedName &dn, bool withTypes) {
    CString out;
    // The list is walked forwards only, so the entries are collected first and then written from
    // last to first: a name holding PL and then Jan reads "Jan, PL". The pointers still belong to
    // `dn`. Attributes within one RDN keep their order and are joined with " + ".
    std::vector<RDname *> rdns;
    for (ListPosition pos = dn.GetHeadPosition(); pos;) rdns.push_back(dn.GetNext(pos));
    for (auto it = rdns.rbegin(); it != rdns.rend(); ++it) {
        if (!out.isEmpty()) out += QStringLiteral(", ");
        bool first = true;
        for (ListPosition pos = (*it)->GetHeadPosition(); pos;) {
            AttributeValue *attribute = (*it)->GetNext(pos);
            if (!first) out += QStringLiteral(" + ");
            first = false;
            if (withTypes) {
                const char *name = attributeTypeName(attribute->type, 0);
                out += name != nullptr ? U(name) : GetOidDottedText(attribute->type);
                out += '=';
            }
            out += DnValueText(*attribute);
        }
    }
    return out;
}

// Maps whatever was typed or picked as a type to its row index: any of the table's names, labels
// or aliases, compared without regard to case, and after those a dotted OID. When a name occurs in
// two rows, the earlier row wins. Returns -1 for an empty or unknown type.
int FindDnAttributeRow(const CString &type) {
    const CString trimmed = type.trimmed();
    if (trimmed.isEmpty()) return -1;
    auto same = [&](const char *name) {
        return name != nullptr && trimmed.compare(U(name), Qt::CaseInsensitive) == 0;
    };
    for (const LaDnAttribute &row : laDnAttributes) {
        if (same(row.name) || same(row.shortName) || same(row.rfcKeyword) || same(row.labelEn) ||
            same(row.labelPl) || same(row.ldapShortName) || same(row.ldapName) || same(row.displayShortName))
            return row.index;
        for (int i = 0; i < row.aliasCount; ++i)
            if (same(row.aliases[i])) return row.index;
    }
    const std::string dotted = ToUtf8String(trimmed);
    const LaDnAttribute *row = laDnAttributeByOidText(dotted.c_str());
    return row != nullptr ? row->index : -1;
}

// Adds one list row to the name. A known type is encoded with its row's syntax; an unknown one has
// to be a dotted OID, and its value becomes a UTF8String. On false nothing has been added.
bool AppendDnRow(DistinguishedName &dn, const CString &type, const CString &value) {
    const int index = FindDnAttributeRow(type);
    if (index >= 0) {
        const LaDnAttribute *row = laDnAttributeByIndex(index);
        return AppendAttribute(dn, *row->oid, ValueDer(row->syntax, value));
    }
    const std::string dotted = ToUtf8String(type.trimmed());
    // Lets only digits and dots reach the OID parser, so a mistyped attribute name is refused
    // here.
    for (char c : dotted)
        if (!(c == '.' || (c >= '0' && c <= '9'))) return false;
    ASNobjectId oid;
    try {
        ASNobjectId parsed(dotted.c_str());
        std::string back;
        // The OID must come back as exactly the text that was entered; one that the parser accepts
        // but writes differently is refused.
        if (!parsed.toText(back) || back != dotted) return false;
        std::vector<std::uint8_t> der;
        AppendString(der, TAG_UTF8_STRING, ToUtf8String(value));
        return AppendAttribute(dn, parsed, der);
    } catch (const std::exception &) {
        return false;
    }
}

// Succeeds only when the name takes up the whole buffer, so data with extra bytes after it is
// refused. The contents of `out` count only after true.
bool DecodeSavedDn(const std::uint8_t *data, std::size_t length, DistinguishedName &out) {
    if (data == nullptr || length == 0 || length > static_cast<std::size_t>(kMaxSavedDnBytes)) return false;
    try {
        out.clear();
        return out.readFrom(data, static_cast<int>(length), 0) == static_cast<int>(length);
    } catch (const std::exception &) {
        out.clear();
        return false;
    }
}

namespace {

const SavedSetTexts kSavedDnTexts{
    "Podaj &nazwę dla zapamiętanego identyfikatora",
    kSavedDnNameMax,
    "Identyfikator o podanej nazwie %1 już istnieje.\n\nCzy chcesz go zastąpić?",
    "Czy chcesz zastąpić wybrany identyfikator %1?",
    "Czy na pewno chcesz skasować zapamiętany identyfikator '%1'?",
    "Skasuj zapamiętany identyfikator",
    "Czy na pewno chcesz skasować wszystkie zapamiętane identyfikatory?",
    "Skasuj zapamiętane identyfikatory",
    "<brak>",
    1,
};

}  // namespace

// Fills the key usage texts at once, so that the choice has its entries even before OnInitDialog.
CPkcs10RequestPanel::CPkcs10RequestPanel() : CRequestPanel(kSigUsageX509, kSavedDnTexts) { UpdateKeyUsageChoice(); }

const std::vector<CString> &CPkcs10RequestPanel::TypeChoices() {
    // Built on the first call and kept, so the returned reference stays valid. The capital first
    // letter does no harm when a choice comes back as a row's type, since FindDnAttributeRow
    // ignores case.
    static const std::vector<CString> choices = [] {
        std::vector<CString> out;
        for (const LaDnAttribute &row : laDnAttributes) out.push_back(UpperFirst(U(row.labelPl)));
        return out;
    }();
    return choices;
}

void CPkcs10RequestPanel::OnInitDialog() {
    keyUsageChoice = 2;
    // Copied before any edit of the list can change subjectDn, so that kCmdLoadDefaults can bring
    // back the name the panel was opened with.
    defaultDn = subjectDn;
    // Has to come before the list is filled: LoadDnIntoList looks for the matching entry in
    // savedDns.
    LoadSavedDns();
    m_rows.clear();
    selectedRow = 0;
    // The first non-empty name wins, in the order private key, public key, certificate and then
    // the panel's own subject.
    if (privateKeySource.dn.getAttributeCount() > 0)
        LoadDnIntoList(privateKeySource.dn, true);
    else if (publicKeySource.dn.getAttributeCount() > 0)
        LoadDnIntoList(publicKeySource.dn, true);
    else if (certificateSource.dn.getAttributeCount() > 0)
        LoadDnIntoList(certificateSource.dn, true);
    else if (subjectDn.getAttributeCount() > 0)
        LoadDnIntoList(subjectDn, true);
    dnNotEmpty = subjectDn.getAttributeCount() > 0 ? 1 : 0;
    UpdateKeyUsageChoice();
    FillAlgorithms(-1, 0, 0, 0);
}

// Rebuilds the algorithm list. An id must suit the key type, have a known kind and not be excluded
// by its flag. The preselected id is honoured only if it passes these tests; otherwise the first
// row is selected.
void CPkcs10RequestPanel::FillAlgorithms(int keyType, int preselectedId, int excludeFlags, int keySizeBits) {
    m_algorithms.clear();
    m_selectedAlgorithm = -1;
    SignatureAlgorithmWalk([&](int id) {
        if (!SuitsKeyType(id, keyType)) return;
        const SignatureAlgorithmEntry *entry = FindSignatureAlgorithm(id);
        if (entry == nullptr || entry->kind == 0 || KindExcluded(entry->kind, excludeFlags)) return;
        // Flag 0x100 also drops RSA algorithms whose hash is too large for the key; a size of 0
        // means unknown and skips the test. With 1024 bits SHA-256 stays, as 1024 is its minimum,
        // while SHA-384 with 1280 goes.
        if ((excludeFlags & 0x100) != 0 && keySizeBits != 0 &&
            (entry->kind == kSigKindRsaPkcs1 || entry->kind == kSigKindRsaPss) &&
            keySizeBits < MinimumRsaBits(entry->hashId))
            return;
        // Taken before the push, so the size is the index the new entry is about to get.
        if (id == preselectedId) m_selectedAlgorithm = static_cast<int>(m_algorithms.size());
        m_algorithms.push_back({U(entry->name != nullptr ? entry->name : ""), id});
    });
    // The list is never left empty: the placeholder has id 0, which tells it from a real algorithm
    // and gives the selection below a row to point at.
    if (m_algorithms.empty()) m_algorithms.push_back({U("<brak dostępnych algorytmów>"), 0});
    if (m_selectedAlgorithm < 0) m_selectedAlgorithm = 0;
}

std::uint32_t CPkcs10RequestPanel::KeyUsagePresetBits(int index) {
    return index >= 0 && index < 5 ? kKeyUsagePresetBits[index] : 0;
}

// Only an exact match counts as a preset; any other combination, 0 included, gives 5, the
// "Inne..." entry.
int CPkcs10RequestPanel::KeyUsagePresetIndex(std::uint32_t bits) {
    for (int i = 0; i < 5; ++i)
        if (kKeyUsagePresetBits[i] == bits) return i;
    return 5;
}

// The last entry asks for the single bits, starting from the present ones, and a cancelled dialog
// leaves them unchanged. The index is then worked out again from the bits, so cancelling with 13
// set returns to entry 2, and so does ticking bits 0, 2 and 3 by hand.
void CPkcs10RequestPanel::OnKeyUsageChoiceChanged(int index) {
    if (index >= 0 && index < 5) {
        keyUsageBits = kKeyUsagePresetBits[index];
    } else if (index == 5 && m_ui != nullptr) {
        std::uint32_t bits = keyUsageBits;
        if (m_ui->AskKeyUsage(bits, U("Wybierz przeznaczenie klucza:"))) keyUsageBits = bits;
    }
    UpdateKeyUsageChoice();
}

// Derives both the index and the texts from keyUsageBits, so call it after each change of the
// bits. For a custom set the last entry lists the names: 17, bits 0 and 4, gives "Inne... (Podpis
// elektroniczny, Uzgadnianie klucza)".
void CPkcs10RequestPanel::UpdateKeyUsageChoice() {
    keyUsageChoice = KeyUsagePresetIndex(keyUsageBits);
    m_keyUsageTexts.clear();
    for (const char *text : kKeyUsagePresets) m_keyUsageTexts.push_back(U(text));
    CString other = U("Inne...");
    if (keyUsageBits == 0) {
        other = U("Inne... <Brak>");
    } else if (keyUsageChoice == 5) {
        QStringList names;
        for (int bit = 0; bit < 9; ++bit)
            if ((keyUsageBits & (1U << bit)) != 0) names << U(kKeyUsageBitNames[bit]);
        other = U("Inne... (") + names.join(QStringLiteral(", ")) + ')';
    }
    m_keyUsageTexts.push_back(other);
}

// Returns the position of the first entry with this name content, or -1. Entries may share the
// same DN under different names; passing `name` tells them apart.
int CPkcs10RequestPanel::FindSavedEqual(DistinguishedName &dn, const CString *name) const {
    int position = 0;
    for (ListPosition pos = savedDns.GetHeadPosition(); pos; ++position) {
        SavedDN *saved = savedDns.GetNext(pos);
        if (saved->dn == dn && (name == nullptr || saved->name == *name)) return position;
    }
    return -1;
}

// Flattens the name into rows, one per attribute, so the attributes of a multi-valued RDN become
// separate rows. subjectDn isn't changed here; callers that need it to follow the list run
// CollectDn afterwards. With `match` false savedDnIndex is left for the caller to set.
void CPkcs10RequestPanel::LoadDnIntoList(DistinguishedName &dn, bool match) {
    m_rows.clear();
    for (ListPosition rp = dn.GetHeadPosition(); rp;) {
        RDname *rdn = dn.GetNext(rp);
        for (ListPosition ap = rdn->GetHeadPosition(); ap;) {
            AttributeValue *attribute = rdn->GetNext(ap);
            const LaDnAttribute *row = laDnAttributeByOid(attribute->type);
            // A type outside the table is shown as its dotted OID, a form that AppendDnRow can
            // turn back into an attribute.
            const CString type = row != nullptr ? U(row->labelPl) : GetOidDottedText(attribute->type);
            m_rows.push_back({UpperFirst(type), DnValueText(*attribute)});
        }
    }
    if (match) savedDnIndex = FindSavedEqual(dn, nullptr);
    selectedRow = m_rows.empty() ? 0 : 0;
}

void CPkcs10RequestPanel::ListToDn(DistinguishedName &out) const {
    out.clear();
    for (const DnRow &row : m_rows) AppendDnRow(out, row.type, row.value);
}

// Brings subjectDn in line with the rows; the row commands call it after each change. dnNotEmpty
// is taken from the resulting name and not from the row count, because a row that can't be encoded
// adds nothing.
bool CPkcs10RequestPanel::CollectDn() {
    ListToDn(subjectDn);
    dnNotEmpty = subjectDn.getAttributeCount() > 0 ? 1 : 0;
    return true;
}

bool CPkcs10RequestPanel::IsCommandEnabled(int id) const {
    const int real = static_cast<int>(m_rows.size());
    // selectedRow may point just past the rows, which counts as no selection and disables the row
    // commands.
    const bool realSelected = selectedRow >= 0 && selectedRow < real;
    switch (id) {
        case kCmdDnDeleteRow: return realSelected;
        case kCmdDnRowUp: return realSelected && selectedRow > 0;
        case kCmdDnRowDown: return realSelected && selectedRow < real - 1;
        case kCmdDnClearAll:
        case kCmdSaveParameters: return real > 0;
        case kCmdDeleteAllSaved: return savedDns.GetCount() > 0;
        case kCmdNoSavedLoad:
        case kCmdNoSavedDelete: return false;
        default: return true;
    }
}

void CPkcs10RequestPanel::DeleteSelectedRow() {
    if (selectedRow < 0 || selectedRow >= static_cast<int>(m_rows.size())) return;
    // The selection keeps its number, so the row that moves up becomes the selected one. Deleting
    // the last of three rows leaves 2 with only two rows left, which means nothing is selected.
    m_rows.erase(m_rows.begin() + selectedRow);
    CollectDn();
}

void CPkcs10RequestPanel::MoveSelectedRow(int delta) {
    // Both ends of the swap are checked, so moving past the top or bottom does nothing; the
    // selection travels with the row.
    const int target = selectedRow + delta;
    if (selectedRow < 0 || selectedRow >= static_cast<int>(m_rows.size()) || target < 0 ||
        target >= static_cast<int>(m_rows.size()))
        return;
    std::swap(m_rows[static_cast<std::size_t>(selectedRow)], m_rows[static_cast<std::size_t>(target)]);
    selectedRow = target;
    CollectDn();
}

void CPkcs10RequestPanel::ClearAll() {
    // Asks only when there is a row or a chosen saved entry to lose, and Cancel is the default
    // button.
    if (m_rows.empty() && savedDnIndex < 0) return;
    if (Message(U("Czy na pewno usunąć wszystkie elementy z listy identyfikatora wyróżniającego?"),
                U("Potwierdź usunięcie..."), MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2) != IDOK)
        return;
    m_rows.clear();
    selectedRow = 0;
    savedDnIndex = -1;
    CollectDn();
}

void CPkcs10RequestPanel::OnSaveDn() {
    const CString caption = U("Zapisz identyfikator");
    // The rows are collected first so that the empty check, the suggested name and the comparison
    // all work on what the list shows now.
    CollectDn();
    if (dnNotEmpty == 0) {
        Message(U("Identyfikator jest pusty, nie można go zapisać"), caption, MB_OK | MB_ICONERROR);
        return;
    }
    SavedDN *loaded = SavedAt(savedDnIndex);
    // Suggests the name of the entry in use, or the DN as one line with its types when there is
    // none or it has no name.
    CString name = loaded != nullptr && !loaded->name.isEmpty() ? loaded->name : DnOneLineText(subjectDn, true);
    if (m_ui == nullptr) return;
    const int target =
        AskSavedPlace(savedDns, savedDnIndex, name, caption, [&](SavedDN &saved) { return saved.dn == subjectDn; });
    // A negative place means that nothing is to be saved. Any other has to be a position in
    // savedDns, since the entry is written through directly.
    if (target < 0) return;
    SavedDN *entry = SavedAt(target);
    entry->dn = subjectDn;
    entry->name = name;
    savedDnIndex = target;
    StoreSavedDns();
}

void CPkcs10RequestPanel::LoadSaved(int position) {
    SavedDN *saved = SavedAt(position);
    if (saved == nullptr) return;
    LoadDnIntoList(saved->dn, false);
    CollectDn();
    // Searched by DN and name together: if entries 0 and 3 hold the same DN, loading 3 selects 3,
    // where a search by DN alone would stop at 0.
    savedDnIndex = FindSavedEqual(saved->dn, &saved->name);
}

void CPkcs10RequestPanel::DeleteSaved(int position) {
    if (!DeleteSavedConfirmed(savedDns, position)) return;
    StoreSavedDns();
    // Deleting shifts the positions of later entries, so the index is looked up again instead of
    // being adjusted.
    savedDnIndex = FindSavedEqual(subjectDn, nullptr);
}

void CPkcs10RequestPanel::DeleteAllSaved() {
    if (!DeleteAllSavedConfirmed(savedDns)) return;
    savedDnIndex = -1;
    StoreSavedDns();
}

void CPkcs10RequestPanel::LoadSource(int id) {
    SavedDN *source = nullptr;
    switch (id) {
        case kCmdDnSourcePrivateKey: source = &privateKeySource; break;
        case kCmdDnSourcePublicKey: source = &publicKeySource; break;
        case kCmdDnSourceCertificate: source = &certificateSource; break;
        case kCmdDnSourceIssuer: source = &issuerSource; break;
        default:
            if (id >= kCmdDnExtraSourceFirst && id < kCmdDnExtraSourceFirst + kSavedMenuCapacity) {
                // The offset from the first id is the position in extraSources, the same numbering
                // AppendSourceItems gives out. An id with no source behind it leaves the list
                // alone.
                ListPosition pos = extraSources.FindIndex(id - kCmdDnExtraSourceFirst);
                if (pos != nullptr) source = extraSources.GetAt(pos);
            }
    }
    if (source == nullptr) return;
    LoadDnIntoList(source->dn, true);
    CollectDn();
}

// Returns true when the id belongs to this panel, even if the command had nothing to do, and false
// to let the caller handle it. The three id ranges at the end carry a position as their offset.
bool CPkcs10RequestPanel::OnCommand(int id) {
    switch (id) {
        case kCmdDnDeleteRow: DeleteSelectedRow(); return true;
        case kCmdDnRowUp: MoveSelectedRow(-1); return true;
        case kCmdDnRowDown: MoveSelectedRow(1); return true;
        case kCmdDnClearAll: ClearAll(); return true;
        case kCmdSaveParameters: OnSaveDn(); return true;
        case kCmdDeleteAllSaved: DeleteAllSaved(); return true;
        case kCmdLoadDefaults:
            if (defaultDn.getAttributeCount() == 0) {
                Message(U("Domyślny identyfikator jest pusty, nie można go załadować"), U("Załaduj identyfikator"),
                        MB_OK | MB_ICONINFORMATION);
            } else {
                subjectDn = defaultDn;
                LoadDnIntoList(subjectDn, true);
            }
            return true;
        case kCmdDnSourcePrivateKey:
        case kCmdDnSourcePublicKey:
        case kCmdDnSourceCertificate:
        case kCmdDnSourceIssuer: LoadSource(id); return true;
        default: break;
    }
    if (id >= kCmdLoadSavedFirst && id < kCmdLoadSavedFirst + kSavedMenuCapacity) {
        LoadSaved(id - kCmdLoadSavedFirst);
        return true;
    }
    if (id >= kCmdDeleteSavedFirst && id < kCmdDeleteSavedFirst + kSavedMenuCapacity) {
        DeleteSaved(id - kCmdDeleteSavedFirst);
        return true;
    }
    if (id >= kCmdDnExtraSourceFirst && id < kCmdDnExtraSourceFirst + kSavedMenuCapacity) {
        LoadSource(id);
        return true;
    }
    return false;
}

void CPkcs10RequestPanel::AppendSourceItems(std::vector<MenuSpecItem> &menu) const {
    // Built from the rows as they are now, so each source can be compared with what the list shows
    // without changing subjectDn.
    DistinguishedName listDn;
    ListToDn(listDn);
    auto text = [](SavedDN &source) {
        return source.name.isEmpty() ? DnOneLineText(source.dn, false) : source.name;
    };
    // The DN helpers take non-const references; the cast serves only to call them, and no member
    // is changed here.
    auto &self = const_cast<CPkcs10RequestPanel &>(*this);
    std::vector<MenuSpecItem> grouped;
    const int extraCount = std::min(extraSources.GetCount(), kSavedMenuCapacity);
    // Sources move to a submenu once the issuer and the extra sources make at least four: an
    // issuer with three extras is grouped, three extras alone are not. Those with topLevel set
    // stay in the main menu even then.
    const bool group = (self.issuerSource.dn.getAttributeCount() > 0 ? 1 : 0) + extraCount >= 4;
    auto add = [&](SavedDN &source, int id, int image) {
        MenuSpecItem item = MenuSpecItem::Command(id, text(source), true, source.dn == listDn);
        item.image = image;
        if (group && source.topLevel == 0)
            grouped.push_back(item);
        else
            menu.push_back(item);
    };
    if (self.defaultDn.getAttributeCount() > 0) {
        MenuSpecItem item =
            MenuSpecItem::Command(kCmdLoadDefaults, U("&Załaduj domyślne"), true, self.defaultDn == listDn);
        item.image = 11;
        menu.push_back(item);
    }
    const bool sameSubjects = self.privateKeySource.dn.getAttributeCount() > 0 &&
                              self.privateKeySource.dn == self.certificateSource.dn;
    if (self.privateKeySource.dn.getAttributeCount() > 0)
        add(self.privateKeySource, kCmdDnSourcePrivateKey, sameSubjects ? 10 : 7);
    // The public key's and the certificate's names are left out when they equal the private key's,
    // so one name doesn't show up twice; a shared private key and certificate name gets its own
    // image instead.
    if (self.publicKeySource.dn.getAttributeCount() > 0 && !(self.publicKeySource.dn == self.privateKeySource.dn))
        add(self.publicKeySource, kCmdDnSourcePublicKey, 8);
    if (self.certificateSource.dn.getAttributeCount() > 0 &&
        !(self.certificateSource.dn == self.privateKeySource.dn))
        add(self.certificateSource, kCmdDnSourceCertificate, sameSubjects ? 10 : 9);
    if (self.issuerSource.dn.getAttributeCount() > 0) add(self.issuerSource, kCmdDnSourceIssuer, 9);
    int position = 0;
    for (ListPosition pos = extraSources.GetHeadPosition(); pos && position < kSavedMenuCapacity; ++position) {
        SavedDN *source = extraSources.GetNext(pos);
        // An empty source is skipped, but the loop still advances `position`. If entry 0 is empty,
        // entry 1 keeps the id with offset 1, which is what LoadSource looks up.
        if (source->dn.getAttributeCount() == 0) continue;
        add(*source, kCmdDnExtraSourceFirst + position, extraCount <= 2 ? 9 : -1);
    }
    if (!grouped.empty()) menu.push_back(MenuSpecItem::Popup(U("z pól certyfikatu"), std::move(grouped)));
}

std::vector<MenuSpecItem> CPkcs10RequestPanel::FillDnSourceMenu() const {
    std::vector<MenuSpecItem> menu;
    AppendSourceItems(menu);
    // The separator is added only when there are source items above it; without saved names a
    // placeholder stands in, whose command IsCommandEnabled reports as disabled.
    if (!menu.empty()) menu.push_back(MenuSpecItem::Separator());
    if (savedDns.IsEmpty())
        menu.push_back(NoSavedItem(kCmdNoSavedLoad));
    else
        AppendSavedItems(menu, savedDns, kCmdLoadSavedFirst, savedDnIndex);
    return menu;
}

std::vector<MenuSpecItem> CPkcs10RequestPanel::FillDeleteMenu() const {
    return SavedDeleteMenu(savedDns, savedDnIndex);
}

std::vector<MenuSpecItem> CPkcs10RequestPanel::SaveLoadMenu() const {
    std::vector<MenuSpecItem> menu;
    MenuSpecItem save = MenuSpecItem::Command(kCmdSaveParameters, U("&Zapisz..."), IsCommandEnabled(kCmdSaveParameters));
    save.image = 4;
    menu.push_back(save);
    menu.push_back(MenuSpecItem::Popup(U("Z&aładuj"), FillDnSourceMenu()));
    menu.push_back(MenuSpecItem::Popup(U("&Usuń"), FillDeleteMenu()));
    return menu;
}

void CPkcs10RequestPanel::LoadSavedDns() {
    LoadSavedSets(savedDns, SavedDnsKey(),
                  [](const RegistryKey &key, const std::string &name, std::uint32_t type, const CString &wide) {
                      // A null result stands for a value that gives no entry: one that isn't
                      // binary, can't be read or doesn't decode as a complete name.
                      std::unique_ptr<SavedDN> saved;
                      RegistryValue value;
                      if (type != orvalis::platform::kRegBinary || key.queryValue(name, value) != 0) return saved;
                      saved = std::make_unique<SavedDN>(0, wide);
                      if (!DecodeSavedDn(value.data.data(), value.data.size(), saved->dn)) saved.reset();
                      return saved;
                  });
}

bool CPkcs10RequestPanel::StoreSavedDns() const {
    return StoreSavedSets(savedDns, SavedDnsKey(), [](SavedDN &saved, RegistryValue &value) {
        std::vector<std::uint8_t> der;
        // A name that can't be encoded is reported as a failure before `value` is set.
        if (saved.dn.encode(der) <= 0) return false;
        value = orvalis::platform::registryBinary(der.data(), der.size());
        return true;
    });
}

bool ReadUserDn(DistinguishedName &out) {
    RegistryKey key;
    RegistryValue value;
    // The tests run left to right, so the value is queried only once the key is open, and its type
    // is looked at only after a successful read.
    if (RegistryKey::open(RegistryHive::CurrentUser, kTokenDeskKey, key) != 0 || key.queryValue("UserDN", value) != 0 ||
        value.type != orvalis::platform::kRegBinary)
        return false;
    return DecodeSavedDn(value.data.data(), value.data.size(), out);
}

bool StoreUserDn(DistinguishedName &dn) {
    std::vector<std::uint8_t> der;
    RegistryKey key;
    // Encoding comes first, so a name that fails to encode neither creates the key nor touches the
    // stored value.
    return dn.encode(der) > 0 && RegistryKey::create(RegistryHive::CurrentUser, kTokenDeskKey, key) == 0 &&
           key.setValue("UserDN", orvalis::platform::registryBinary(der.data(), der.size())) == 0;
}
