/*
 * Runs the elliptic curve chooser without a window: it builds a list of standard and saved curves,
 * filters it, follows the selection and refills the details tree. List entries carry a data code,
 * either a standard curve index or kSavedCurveBase plus a position in the saved list; selection
 * holds that code while m_curveIndex holds the row. Handlers change flags or selection, refill
 * with FillCurveList, copy the row back with ReadSelection and then refresh details, radio buttons
 * and enabling. Saved curves are loaded from the registry on construction and stored on
 * destruction.
 */
#include "src/TokenDesk/ecoptions.h"

#include <exception>
#include <memory>

#include "libx509/stdcurves.h"
#include "libx509/subpubkeyinfo.h"
#include "platform/registry/registry.h"
#include "src/TokenDesk/commandids.h"
#include "src/TokenDesk/curverows.h"
#include "src/TokenDesk/desksettings.h"
#include "src/TokenDesk/keyfiles.h"
#include "src/TokenDesk/rowtext.h"
#include "src/TokenDesk/signaturealgorithms.h"

using orvalis::platform::RegistryHive;
using orvalis::platform::RegistryKey;
using orvalis::platform::RegistryValue;

namespace {

CString U(const char *utf8) { return CStringFromUtf8(utf8, -1); }

std::string SavedCurvesKey() { return std::string(kTokenDeskKey) + "\\SavedECCurves"; }

constexpr int kCommonCurves[] = {5, 8, 10, 12, 13, 14, 21, 24, 25, 28, 30, 32};

bool IsCommonCurve(int index) {
    for (int common : kCommonCurves)
        if (common == index) return true;
    return false;
}

bool IsSaved(int data) { return data >= kSavedCurveBase; }

// The standard index and its equivalents.
std::vector<int> SameParameterSet(int index) {
    // A negative index gives an empty set, so callers may pass the result of a failed lookup. The
    // index itself comes first, then its equivalents in the order nextEquivalentCurve yields them
    // until it turns negative.
    std::vector<int> set;
    if (index < 0) return set;
    set.push_back(index);
    for (int next = nextEquivalentCurve(index, -1); next >= 0; next = nextEquivalentCurve(index, next))
        set.push_back(next);
    return set;
}

int IndexOfData(const std::vector<CurveListEntry> &list, int data) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].data == data) return static_cast<int>(i);
    return -1;
}

bool Listed(const std::vector<CurveListEntry> &list, int data) { return IndexOfData(list, data) >= 0; }

// The selection rule of both list-filling rules.
int SelectIn(const std::vector<CurveListEntry> &list, int select, int current) {
    // No wanted code keeps the current row, which lets the second list-filling pass preserve the
    // choice of the first. Otherwise the row of the code is taken, then for a standard curve the
    // row of an equivalent, then row 0. A valid row therefore does not prove that the wanted curve
    // is listed; callers compare its data as well.
    if (select < 0) return current;
    const int found = IndexOfData(list, select);
    if (found >= 0) return found;
    if (!IsSaved(select))
        for (int other : SameParameterSet(select))
            if (const int at = IndexOfData(list, other); at >= 0) return at;
    return list.empty() ? -1 : 0;
}

const char *ShortName(int index) {
    const StandardCurve *curve = getStandardDomainParameters(index);
    return curve != nullptr ? curve->shortName : nullptr;
}

bool FieldHidden(int kind, std::uint32_t flags) {
    // Kind 1 is a binary field and 0 a prime field. Kind -1, unknown, matches neither and stays
    // visible.
    return (kind == 1 && (flags & kEcHideBinary)) || (kind == 0 && (flags & kEcHidePrime));
}

bool StrengthPasses(int strength, const CurveFilter &filter) {
    return strength >= filter.strengthFrom && strength <= filter.strengthTo;
}

// Another saved curve in explicit form whose parameters are `parameters`,
// listed already.
bool SavedExplicitListed(const std::vector<CurveListEntry> &list, const CECOptionsDialog::ECDomainInfoList &saved,
                         int self, ECDomainParameters &parameters) {
    // Only curves already in the list are compared, so of several equal saved curves the first one
    // stays and the later ones are dropped. The curve's own position is left out, and so are
    // entries in named form.
    for (const CurveListEntry &entry : list) {
        if (!IsSaved(entry.data) || entry.data - kSavedCurveBase == self) continue;
        CECOptionsDialog::ECDomainInfo *other = saved.At(entry.data - kSavedCurveBase);
        if (other == nullptr || other->Form() != 1) continue;
        if (parameters.getParametersType() == 1 && other->parameters.specified.equals(parameters.specified))
            return true;
    }
    return false;
}

bool SavedDuplicateListed(const std::vector<CurveListEntry> &list, const CECOptionsDialog::ECDomainInfoList &saved,
                          int self, CECOptionsDialog::ECDomainInfo &info, int standardMatch) {
    // Three steps: a listed standard curve with the same parameters makes the saved one a
    // duplicate; an explicit curve is then compared with the explicit ones listed; a named one is
    // first expanded to its explicit form for that comparison. A named curve without a standard
    // match has nothing to expand and counts as no duplicate.
    for (int index : SameParameterSet(standardMatch))
        if (Listed(list, index)) return true;
    if (info.Form() == 1) return SavedExplicitListed(list, saved, self, info.parameters);
    if (standardMatch < 0) return false;
    ECDomainParameters explicitForm(0x30);
    if (!specifiedDomainOfStandardCurve(standardMatch, explicitForm.specified)) return false;
    // SavedExplicitListed compares only when the type is 1, so the explicit alternative has to be
    // chosen once it is filled.
    explicitForm.setChosen(&explicitForm.specified);
    return SavedExplicitListed(list, saved, self, explicitForm);
}

CString NamedText(ECDomainParameters &parameters) { return DottedOid(parameters.namedCurve); }

CString CurveOidText(const ASNobjectId &oid) {
    CString text = DottedOid(oid);
    const char *name = GetOidName(oid);
    if (name != nullptr && Tx(name) != text) text += " (" + Tx(name) + ")";
    return text;
}

const char *KeyKindSuffix(int kind) {
    switch (kind) {
        case 1: return " (RSA)";
        case 2: return " (DSA)";
        case 3: return " (EC)";
        case 4: return " (RSA-PSS)";
        case 5: return " (RSA-OAEP)";
        case 51: return " (EC-DH)";
        case 52: return " (EC-MQV)";
        case 102: return " (Diffie-Hellman)";
        case 201: return " (KEA)";
        case 202: return " (Gost-94)";
        case 203: return " (Gost-2001)";
        default: return "";
    }
}

const char *ReadCodeText(int code) {
    switch (code) {
        case 0: return "OK";
        case -1: return "Bład odczytu pliku wejściowego";
        case -2: return "Niepoprawne hasło do pliku";
        case -3: return "Niepoprawny lub nieobsługiwany format pliku";
        case -4: return "Brak pamięci";
        case -5: return "Zbyt wiele kluczy/certyfikatów znajduje się w pliku";
        case -6: return "Nie znaleziono wymaganego obiektu (brak kluczy/certyfikatów w pliku)";
        case -7: return "Plik nie zawiera wymaganych znaczników tekstowych";
        case -8: return "Niepoprawne kodowanie BASE-64";
        case -9: return "Błąd zapisu do pliku";
        default: return "Nieokreślony błąd";
    }
}

const CString kCurveQuestionTail() {
    return U("Czy chcesz wybrać tę krzywą standardową, zamiast dodawać ją do listy niestandardowych?");
}

}  // namespace

// ---- helpers

CString EcParametersFileFilter() {
    return U("Wszystkie rozpoznawane pliki|*.bin;*.crt;*.cer;*.pem;*.txt;*.ec;*.der;*.pfx;*.p12;*.pkcs8;*.pk8;*.key;"
             "*.pub;*.prv|Certyfikaty X-509 (*.cer,*.crt,*.pem,*.txt,*.der)|*.cer;*.crt;*.pem;*.txt;*.der|Pliki z "
             "parametrami domeny (*.bin,*.pem,*.ec,*.txt,*.der)|*.bin;*.pem;*.ec;*.txt;*.der|Klucze prywatne i "
             "publiczne (*.key,*.pub,*.prv,*.der,*.bin,*.pem,*.txt,*.pfx,*.pkcs8,*.pk8)|*.key;*.pub;*.prv;*.der;"
             "*.bin;*.pem;*.txt;*.pfx;*.p12;*.pkcs8;*.pk8|Wszystkie pliki|*.*|");
}

int StandardCurveOfParameters(ECDomainParameters &parameters) {
    // Type 2 is a named curve, type 1 explicit parameters. An exception ends as -1, the same
    // answer as for a curve that matches no standard one.
    const StandardCurve *curve = nullptr;
    try {
        if (parameters.getParametersType() == 2)
            curve = findStandardCurve(parameters.namedCurve);
        else if (parameters.getParametersType() == 1)
            curve = parameters.specified.findStandardCurve();
    } catch (const std::exception &) {
        curve = nullptr;
    }
    return curve != nullptr ? curve->index : -1;
}

int StrengthOfFieldBits(int f) {
    // Rounds down to a strength step, roughly half the field size: 521 bits give 256, 384 give
    // 192, 233 give 112, 163 give 80. Fields below 160 bits give 0.
    return f >= 512 ? 256 : f >= 384 ? 192 : f >= 320 ? 160 : f >= 256 ? 128 : f >= 224 ? 112 : f >= 192 ? 96
         : f >= 160 ? 80 : 0;
}

CString ShortenPath(const CString &path, int limit) {
    // Limits under 5 leave no room for text on both sides of the dots, so the path stays whole.
    // With limit 10 and 20 characters, keep is 7: 3 from the front, "..." and 4 from the end make
    // exactly 10.
    if (limit < 5 || path.size() <= limit) return path;
    const int keep = limit - 3;
    const int head = keep / 2;
    return path.left(head) + "..." + path.right(keep - head);
}

CString FileNamePart(const CString &path) {
    // The later of the two separators counts, so "C:\a/b.bin" gives "b.bin". Without one, cut is
    // -1 and mid(0) returns the whole text, also for an empty path.
    const int cut = std::max(path.lastIndexOf('\\'), path.lastIndexOf('/'));
    return path.mid(cut + 1);
}

std::vector<std::uint8_t> EncodeEcParameters(const ECDomainParameters &parameters) {
    std::vector<std::uint8_t> der;
    try {
        // encode needs a non-const object, hence the cast. Failure, by return value or exception,
        // becomes an empty vector, which callers must not take for an encoding.
        if (const_cast<ECDomainParameters &>(parameters).encode(der) <= 0) der.clear();
    } catch (const std::exception &) {
        der.clear();
    }
    return der;
}

bool EcParametersEqual(const ECDomainParameters &a, const ECDomainParameters &b) {
    auto &x = const_cast<ECDomainParameters &>(a);
    auto &y = const_cast<ECDomainParameters &>(b);
    if (x.getParametersType() != y.getParametersType()) return false;
    // Equality is byte equality of the DER. The empty check keeps two curves that both fail to
    // encode from counting as equal; such a curve does not even equal itself. A named and an
    // explicit form of the same curve already differ by type.
    const std::vector<std::uint8_t> da = EncodeEcParameters(a);
    return !da.empty() && da == EncodeEcParameters(b);
}

bool OtherCurveForm(ECDomainParameters &parameters, ECDomainParameters &out) {
    const int index = StandardCurveOfParameters(parameters);
    if (index < 0) return false;
    if (parameters.getParametersType() == 1) {
        out.namedCurve = *getStandardDomainParameters(index)->oid;
        out.setChosen(&out.namedCurve);
        return true;
    }
    if (parameters.getParametersType() != 2) return false;
    try {
        if (!specifiedDomainOfStandardCurve(index, out.specified)) return false;
    } catch (const std::exception &) {
        return false;
    }
    out.setChosen(&out.specified);
    return true;
}

int FillStandardCurves(std::vector<CurveListEntry> &list, const CurveFilter &filter, int select, int current) {
    // current is a row of the old list, so clearing the list must drop it too. With kEcDoNotClear
    // the new entries go behind the old ones and existing rows keep their numbers.
    if (!(filter.flags & kEcDoNotClear)) {
        list.clear();
        current = -1;
    }
    for (int index = 0; index < kStandardCurveCount; ++index) {
        const StandardCurve *curve = getStandardDomainParameters(index);
        if ((filter.flags & kEcCommonOnly) && !IsCommonCurve(index)) continue;
        if (FieldHidden(curve->kind, filter.flags)) continue;
        if ((filter.flags & kEcStandardFilter) && curve->group != filter.standard) continue;
        if ((filter.flags & kEcStrengthFilter) && !StrengthPasses(getStandardCurveStrength(index), filter)) continue;
        CurveListEntry entry;
        entry.data = index;
        // Entries are compared only with rows already listed, so the first member of an equivalent
        // set that passes the filters represents all of it, under the joined names. The filter
        // checks come first for that reason: a hidden curve must not suppress a visible
        // equivalent.
        if (filter.flags & kEcHideSame) {
            bool duplicate = false;
            for (int other : SameParameterSet(index)) duplicate = duplicate || (other != index && Listed(list, other));
            if (duplicate) continue;
            entry.text = Tx(joinedCurveNames(index));
        } else {
            entry.text = Tx(curve->shortName);
        }
        list.push_back(entry);
    }
    return SelectIn(list, select, current);
}

int AppendSavedCurves(std::vector<CurveListEntry> &list, const CECOptionsDialog::ECDomainInfoList &saved,
                      const CurveFilter &filter, int select, int current, int pathLimit) {
    // position counts through the whole saved list, skipped entries included, because the code
    // pushed below must lead back to the entry through At. With two saved curves and the first
    // filtered out, the second still gets kSavedCurveBase + 1.
    for (int position = 0; position < saved.Count(); ++position) {
        CECOptionsDialog::ECDomainInfo &info = *saved.At(position);
        const int form = info.Form();
        if (form != 1 && form != 2) continue;
        int match = -1;
        CString text;
        // Text by preference: the stored name, else the shortened path, else the identifier or a
        // description. All but the stored name get the short name of a recognised standard curve
        // added.
        if (!info.name.isEmpty()) {
            text = info.name;
        } else {
            match = StandardCurveOfParameters(info.parameters);
            if (!info.path.isEmpty()) {
                text = ShortenPath(info.path, pathLimit);
            } else if (form == 2) {
                text = NamedText(info.parameters);
            } else {
                CurveDescriptionText(text, info.parameters.specified);
            }
            if (match >= 0) text += ": " + Tx(ShortName(match));
        }
        // An unrecognised explicit curve is judged by its own field type and size; for example a
        // 256-bit prime field has kind 0 and strength 128. What remains unknown keeps kind -1 and
        // no strength, and passes the field and strength filters instead of vanishing from the
        // list.
        int kind = -1;
        int strength = 0;
        bool hasStrength = false;
        if (match >= 0) {
            kind = getStandardDomainParameters(match)->kind;
            strength = getStandardCurveStrength(match);
            hasStrength = true;
        } else if (form == 1) {
            const ASNobjectId &type = info.parameters.specified.fieldID.fieldType;
            kind = type == "1.2.840.10045.1.2" ? 1 : type == "1.2.840.10045.1.1" ? 0 : -1;
            const int bits = info.parameters.specified.getFieldBits();
            strength = StrengthOfFieldBits(bits);
            hasStrength = bits != 0;
        }
        if (FieldHidden(kind, filter.flags)) continue;
        if ((filter.flags & kEcStandardFilter) &&
            (match >= 0 ? getStandardDomainParameters(match)->group != filter.standard : filter.standard != 0))
            continue;
        if ((filter.flags & kEcStrengthFilter) && hasStrength && !StrengthPasses(strength, filter)) continue;
        if (filter.flags & kEcHideSame) {
            const int same = match >= 0 ? match : StandardCurveOfParameters(info.parameters);
            if (SavedDuplicateListed(list, saved, position, info, same)) continue;
        }
        list.push_back({text, kSavedCurveBase + position});
    }
    return SelectIn(list, select, current);
}

// ---- saved curves

CECOptionsDialog::ECDomainInfo::ECDomainInfo() : parameters(0x30) {}

void CECOptionsDialog::ECDomainInfo::CopyFrom(const ECDomainInfo &other) {
    parameters.assign(other.parameters);
    path = other.path;
    name = other.name;
}

int CECOptionsDialog::ECDomainInfo::Form() const { return parameters.getParametersType(); }

CECOptionsDialog::ECDomainInfo *CECOptionsDialog::ECDomainInfoList::At(int position) const {
    // Positions shift when an earlier entry is removed, so a code built from one is good only
    // until the next removal. A negative position gives null, as does one for which FindIndex
    // finds nothing.
    if (position < 0) return nullptr;
    ListPosition pos = FindIndex(position);
    return pos != nullptr ? GetAt(pos) : nullptr;
}

int CECOptionsDialog::ECDomainInfoList::FindEqual(const ECDomainInfo &info) const {
    int position = 0;
    for (ListPosition pos = GetHeadPosition(); pos; ++position) {
        const ECDomainInfo *entry = GetNext(pos);
        // Parameters, name and path must all agree, so the same curve loaded from two files makes
        // two entries. Name and path ignore case.
        if (EcParametersEqual(entry->parameters, info.parameters) &&
            entry->name.compare(info.name, Qt::CaseInsensitive) == 0 &&
            entry->path.compare(info.path, Qt::CaseInsensitive) == 0)
            return position;
    }
    return -1;
}

int CECOptionsDialog::ECDomainInfoList::Find(const ECDomainParameters &parameters, const CString &path) const {
    ECDomainInfo probe;
    // The probe must be built exactly as Append builds its entries, name from path included, or a
    // curve added by Append would not be found again. An empty path, as for a typed identifier,
    // gives an empty name on both sides.
    probe.parameters.assign(const_cast<ECDomainParameters &>(parameters));
    probe.path = path;
    probe.name = FileNamePart(path);
    return FindEqual(probe);
}

int CECOptionsDialog::ECDomainInfoList::AppendCopy(const ECDomainInfo &info) {
    if (Count() >= kMaxSavedCurves) return -1;
    auto entry = std::make_unique<ECDomainInfo>();
    entry->CopyFrom(info);
    AddTail(entry.release());
    return Count() - 1;
}

int CECOptionsDialog::ECDomainInfoList::Append(const ECDomainParameters &parameters, const CString &path) {
    ECDomainInfo info;
    info.parameters.assign(const_cast<ECDomainParameters &>(parameters));
    info.path = path;
    info.name = FileNamePart(path);
    return AppendCopy(info);
}

bool CECOptionsDialog::ECDomainInfoList::Remove(int position) {
    if (position < 0) return false;
    ListPosition pos = FindIndex(position);
    if (pos == nullptr) return false;
    DeleteAt(pos);
    return true;
}

namespace {

// A REG_SZ or (when `expand`) REG_EXPAND_SZ value as text; empty otherwise.
CString RegistryText(const RegistryKey &key, const std::string &name, bool expand) {
    RegistryValue value;
    if (key.queryValue(name, value) != 0) return EmptyCString();
    if (value.type != orvalis::platform::kRegString && !(expand && value.type == orvalis::platform::kRegExpandString))
        return EmptyCString();
    std::size_t length = value.data.size();
    while (length > 0 && value.data[length - 1] == 0) --length;
    return CStringFromUtf8(reinterpret_cast<const char *>(value.data.data()), static_cast<int>(length));
}

}  // namespace

void CECOptionsDialog::ECDomainInfoList::Load() {
    RegistryKey key;
    if (RegistryKey::open(RegistryHive::CurrentUser, SavedCurvesKey(), key) != 0) return;
    RegistryValue count;
    if (key.queryValue("count", count) != 0 || count.type != orvalis::platform::kRegDword || count.data.size() != 4)
        return;
    const std::uint32_t n = count.data[0] | (count.data[1] << 8) | (count.data[2] << 16) |
                            (static_cast<std::uint32_t>(count.data[3]) << 24);
    // The stored count is only an upper bound: it is capped at kMaxSavedCurves, so a huge value
    // cannot run the loop for long, and a gap or an undecodable value skips one number without
    // ending the load.
    const std::uint32_t limit = n < static_cast<std::uint32_t>(kMaxSavedCurves) ? n : kMaxSavedCurves;
    for (std::uint32_t i = 0; i < limit && Count() < kMaxSavedCurves; ++i) {
        const std::string suffix = std::to_string(i);
        RegistryValue value;
        if (key.queryValue("value" + suffix, value) != 0 || value.type != orvalis::platform::kRegBinary) continue;
        ECDomainInfo info;
        if (!DecodeEcParameters(value.data.data(), value.data.size(), info.parameters)) continue;
        info.name = RegistryText(key, "name" + suffix, false);
        info.path = RegistryText(key, "path" + suffix, true);
        // Repeated entries collapse into one, so positions after loading can differ from the
        // numbers in the registry; Store numbers them anew from 0.
        if (FindEqual(info) < 0) AppendCopy(info);
    }
}

bool CECOptionsDialog::ECDomainInfoList::Store() const {
    std::vector<std::pair<std::string, RegistryValue>> values;
    values.emplace_back("count", orvalis::platform::registryDword(static_cast<std::uint32_t>(Count())));
    int position = 0;
    for (ListPosition pos = GetHeadPosition(); pos; ++position) {
        const ECDomainInfo *entry = GetNext(pos);
        const std::string suffix = std::to_string(position);
        // The suffixes run from 0 without gaps, matching the count written above, which is what
        // Load walks through. An empty name or path writes no value, and Load reads the missing
        // value back as empty text.
        const std::vector<std::uint8_t> der = EncodeEcParameters(entry->parameters);
        values.emplace_back("value" + suffix, orvalis::platform::registryBinary(der.data(), der.size()));
        if (!entry->name.isEmpty()) values.emplace_back("name" + suffix, orvalis::platform::registryString(ToUtf8String(entry->name)));
        if (!entry->path.isEmpty()) values.emplace_back("path" + suffix, orvalis::platform::registryString(ToUtf8String(entry->path)));
    }
    return RewriteUserValues(SavedCurvesKey(), values);
}

// ---- the dialog

CECOptionsDialog::CECOptionsDialog() { savedCurves.Load(); }

// The list is stored whatever way the dialog ended; added and removed curves do not depend on
// OnOK.
CECOptionsDialog::~CECOptionsDialog() { savedCurves.Store(); }

int CECOptionsDialog::Message(const CString &text, const CString &caption, unsigned style) const {
    return m_ui != nullptr ? m_ui->Message(text, caption, style) : IDCANCEL;
}

bool CECOptionsDialog::Checked(std::uint32_t flag) const {
    // The two field flags say "hide" while their check boxes say "show", so they are read
    // inverted, as OnFilterChecks writes them.
    if (flag == kEcHideBinary || flag == kEcHidePrime) return (flags & flag) == 0;
    return (flags & flag) != 0;
}

void CECOptionsDialog::FillCurveList() {
    const CurveFilter filter{flags & kEcFilterBits, standard, strengthFrom, strengthTo};
    // The standard pass must run first, because it clears the list. Each pass gets the selection
    // only when it is of its own kind and -1 otherwise; a -1 in the second pass keeps the row
    // found in the first. The result is a row only, so ReadSelection must follow to bring
    // selection in line.
    m_curveIndex = FillStandardCurves(m_curves, filter, IsSaved(selection) ? -1 : selection);
    if (!savedCurves.IsEmpty()) {
        CurveFilter more = filter;
        more.flags |= kEcDoNotClear;
        m_curveIndex = AppendSavedCurves(m_curves, savedCurves, more, IsSaved(selection) ? selection : -1, m_curveIndex);
    }
}

void CECOptionsDialog::ReadSelection() {
    selection = m_curveIndex >= 0 && m_curveIndex < static_cast<int>(m_curves.size())
                    ? m_curves[static_cast<std::size_t>(m_curveIndex)].data
                    : -1;
}

void CECOptionsDialog::RefreshFilterControls() {
    static const struct {
        int value;
        const char *text;
    } kLevels[] = {{0, "Najniższej"}, {80, "80 bitów (skipjack)"}, {96, "96 bitów"}, {112, "112 bitów (3des)"},
                   {128, "128 bitów (aes128)"}, {160, "160 bitów"}, {192, "192 bitów (aes192)"},
                   {256, "256 bitów (aes256)"}, {16384, "Najwyższej"}};
    m_from.clear();
    m_to.clear();
    for (const auto &level : kLevels) {
        // Each list is cut by the other bound, so the lower limit cannot be picked above the upper
        // one. With 112 to 192, m_from holds 0 to 192 and m_to 112 to 16384, and both chosen rows
        // have index 3.
        if (level.value <= strengthTo) m_from.push_back({U(level.text), level.value});
        if (level.value >= strengthFrom) m_to.push_back({U(level.text), level.value});
    }
    auto indexOf = [](const std::vector<Level> &levels, int value) {
        for (std::size_t i = 0; i < levels.size(); ++i)
            if (levels[i].value == value) return static_cast<int>(i);
        return levels.empty() ? -1 : 0;
    };
    m_fromIndex = indexOf(m_from, strengthFrom);
    m_toIndex = indexOf(m_to, strengthTo);
    m_standards.clear();
    for (int s = 1; s <= 5; ++s) m_standards.push_back({Tx(getStandardName(s)), s});
    m_standardIndex = indexOf(m_standards, standard);
    RefreshEnabling();
    RefreshRadios();
    ++revision;
}

void CECOptionsDialog::RefreshEnabling() {
    strengthEnabled = (flags & kEcStrengthFilter) != 0;
    standardEnabled = (flags & kEcStandardFilter) != 0;
    okEnabled = selection != -1;
}

void CECOptionsDialog::RefreshRadios() {
    bool canNamed = false, canExplicit = false, heldNamed = false, heldExplicit = false;
    // The "can" values tell which forms the curve could be written in, the "held" ones which it
    // has now. A standard curve has its named form and, if the library can supply its parameters,
    // also the explicit one; a saved curve has its own form and gains the other only through a
    // standard match.
    if (selection >= 0 && !IsSaved(selection)) {
        canNamed = getStandardDomainParameters(selection) != nullptr;
        ECSpecifiedDomain probe;
        try {
            canExplicit = specifiedDomainOfStandardCurve(selection, probe);
        } catch (const std::exception &) {
            canExplicit = false;
        }
        heldNamed = canNamed;
    } else if (ECDomainInfo *info = IsSaved(selection) ? savedCurves.At(selection - kSavedCurveBase) : nullptr) {
        const int match = StandardCurveOfParameters(info->parameters);
        if (info->Form() == 2) {
            canNamed = heldNamed = true;
            ECSpecifiedDomain probe;
            try {
                canExplicit = match >= 0 && specifiedDomainOfStandardCurve(match, probe);
            } catch (const std::exception &) {
                canExplicit = false;
            }
        } else if (info->Form() == 1) {
            canExplicit = heldExplicit = true;
            canNamed = match >= 0;
        }
    }
    if (!canNamed && !canExplicit) {
        namedEnabled = explicitEnabled = namedChecked = explicitChecked = false;
        return;
    }
    bool named;
    // A form chosen in flags wins. Without one, a curve held in explicit form gives explicit, a
    // held named form gives named, and only otherwise does the previous button state decide.
    if (flags & kEcFormNamed)
        named = true;
    else if (flags & kEcFormExplicit)
        named = false;
    else
        named = !(heldExplicit || (!namedChecked && !heldNamed));
    namedEnabled = canNamed;
    explicitEnabled = canExplicit;
    // The forms that are possible override the wish. At least one is possible here, so the two
    // corrections cannot contradict each other.
    if (!canNamed) named = false;
    if (!canExplicit) named = true;
    namedChecked = named;
    explicitChecked = !named;
}

void CECOptionsDialog::RefreshDetails() {
    details.Clear();
    if (selection == -1) {
        if (!m_curves.empty()) {
            details.AddChild(U("Nie wybrano żadnej krzywej eliptycznej z listy"));
        } else {
            details.AddChild(U("Brak krzywych spełniających podane kryteria wyszukiwania."));
            details.AddChild(U("Zmień kryteria i wybierz krzywą ponownie."));
        }
    } else if (!IsSaved(selection)) {
        AddNamedCurveRowsByIndex(details, selection);
    } else if (ECDomainInfo *info = savedCurves.At(selection - kSavedCurveBase)) {
        if (!info->name.isEmpty())
            details.AddChild(info->name, info->path);
        else if (!info->path.isEmpty())
            details.AddChild(U("Plik z parametrami krzywej"), info->path);
        AddEcParametersRows(details, info->parameters);
    }
    ++revision;
}

void CECOptionsDialog::RefreshAll() {
    RefreshDetails();
    RefreshRadios();
    RefreshEnabling();
    ++revision;
}

void CECOptionsDialog::OnInitDialog() {
    // The list comes first, since the selection set beforehand may be filtered out, and only
    // ReadSelection shows which curve took its place. RefreshFilterControls comes last because the
    // enabling and radio states it updates depend on that selection.
    FillCurveList();
    ReadSelection();
    RefreshDetails();
    RefreshFilterControls();
}

void CECOptionsDialog::OnCurveChanged(int index) {
    const int data = index >= 0 && index < static_cast<int>(m_curves.size())
                         ? m_curves[static_cast<std::size_t>(index)].data
                         : -1;
    m_curveIndex = index;
    if (data == selection && data != -1) return;
    selection = data;
    RefreshAll();
}

void CECOptionsDialog::OnFilterChecks(bool commonOnly, bool prime, bool binary, bool hideSame, bool strength,
                                      bool standardFilter) {
    flags &= ~kEcFilterBits;
    if (commonOnly) flags |= kEcCommonOnly;
    if (!binary) flags |= kEcHideBinary;
    if (!prime) flags |= kEcHidePrime;
    if (hideSame) flags |= kEcHideSame;
    if (strength) {
        flags |= kEcStrengthFilter;
        // The index belongs to m_from as it was last built, so the value must be read before
        // RefreshFilterControls rebuilds the lists. With a filter off, its last value stays in
        // place for the next time it is switched on.
        if (m_fromIndex >= 0 && m_fromIndex < static_cast<int>(m_from.size()))
            strengthFrom = m_from[static_cast<std::size_t>(m_fromIndex)].value;
        if (m_toIndex >= 0 && m_toIndex < static_cast<int>(m_to.size()))
            strengthTo = m_to[static_cast<std::size_t>(m_toIndex)].value;
    }
    if (standardFilter) {
        flags |= kEcStandardFilter;
        if (m_standardIndex >= 0 && m_standardIndex < static_cast<int>(m_standards.size()))
            standard = m_standards[static_cast<std::size_t>(m_standardIndex)].value;
    }
    const int previous = selection;
    RefreshFilterControls();
    FillCurveList();
    if (previous >= 0 && !IsSaved(previous) && (m_curveIndex < 0 || m_curves[static_cast<std::size_t>(m_curveIndex)].data != previous)) {
        // The previous curve's equivalents, else the first entry.
        m_curveIndex = m_curves.empty() ? -1 : 0;
        for (int other : SameParameterSet(previous))
            if (const int at = IndexOfData(m_curves, other); at >= 0) {
                m_curveIndex = at;
                break;
            }
    } else if (m_curveIndex < 0 && !m_curves.empty()) {
        m_curveIndex = 0;
    }
    ReadSelection();
    RefreshAll();
}

void CECOptionsDialog::OnFilterList(const std::vector<Level> &levels, int &selected, int &value, int index) {
    if (index < 0 || index >= static_cast<int>(levels.size())) return;
    selected = index;
    // The value is taken before OnFilterChecks, which rebuilds the list that levels refers to. The
    // check states passed on are the current ones, so only the level changes.
    value = levels[static_cast<std::size_t>(index)].value;
    OnFilterChecks(Checked(kEcCommonOnly), Checked(kEcHidePrime), Checked(kEcHideBinary), Checked(kEcHideSame),
                   Checked(kEcStrengthFilter), Checked(kEcStandardFilter));
}

void CECOptionsDialog::OnStrengthFromChanged(int index) { OnFilterList(m_from, m_fromIndex, strengthFrom, index); }

void CECOptionsDialog::OnStrengthToChanged(int index) { OnFilterList(m_to, m_toIndex, strengthTo, index); }

void CECOptionsDialog::OnStandardChanged(int index) { OnFilterList(m_standards, m_standardIndex, standard, index); }

void CECOptionsDialog::OnRadio(bool named) {
    flags &= ~(kEcFormNamed | kEcFormExplicit);
    flags |= named ? kEcFormNamed : kEcFormExplicit;
    RefreshRadios();
    RefreshEnabling();
    ++revision;
}

bool CECOptionsDialog::OnOK() {
    if (flags & kEcStrengthFilter) {
        if (m_fromIndex >= 0 && m_fromIndex < static_cast<int>(m_from.size()))
            strengthFrom = m_from[static_cast<std::size_t>(m_fromIndex)].value;
        if (m_toIndex >= 0 && m_toIndex < static_cast<int>(m_to.size()))
            strengthTo = m_to[static_cast<std::size_t>(m_toIndex)].value;
    }
    if ((flags & kEcStandardFilter) && m_standardIndex >= 0 && m_standardIndex < static_cast<int>(m_standards.size()))
        standard = m_standards[static_cast<std::size_t>(m_standardIndex)].value;
    return true;
}

// ---- the "Inn&e >" menu

std::vector<MenuSpecItem> CECOptionsDialog::OthersMenu() const {
    return {MenuSpecItem::Command(kCmdEcLoadFromFile, U("Wczytaj z &pliku...")),
            MenuSpecItem::Command(kCmdEcEnterOid, U("Wprowadź &OID...")),
            MenuSpecItem::Command(kCmdEcRemoveSelected, U("&Skasuj aktualnie wybrany..."), IsSaved(selection)),
            MenuSpecItem::Command(kCmdEcClearSaved, U("&Wyczyść listę dodatkowych..."), !savedCurves.IsEmpty())};
}

bool CECOptionsDialog::OnCommand(int id) {
    switch (id) {
        case kCmdEcEnterOid: EnterOid(); return true;
        case kCmdEcRemoveSelected: RemoveSelected(); return true;
        case kCmdEcClearSaved: ClearSaved(); return true;
        default: return false;
    }
}

void CECOptionsDialog::SetForm(int form) {
    flags &= ~(kEcFormNamed | kEcFormExplicit);
    flags |= form == 2 ? kEcFormNamed : kEcFormExplicit;
}

void CECOptionsDialog::SelectSaved(int position) {
    selection = kSavedCurveBase + position;
    FillCurveList();
    // FillCurveList may settle on row 0 when the filters hide the curve, so the row's data is
    // checked, not just the row. Only then are all filters dropped and the list filled again.
    if (m_curveIndex < 0 || m_curves[static_cast<std::size_t>(m_curveIndex)].data != selection) {
        flags &= ~kEcFilterBits;
        RefreshFilterControls();
        FillCurveList();
    }
    ReadSelection();
    RefreshAll();
}

void CECOptionsDialog::SelectStandard(int index) {
    selection = index;
    FillCurveList();
    if (m_curveIndex < 0 || m_curves[static_cast<std::size_t>(m_curveIndex)].data != index) {
        // The filters are turned to fit the curve: its own standard and its own strength as both
        // limits, with the field and common-only restrictions off. If an equivalent already stands
        // for it in a joined row, that row is chosen and ReadSelection takes over its code.
        flags &= ~(kEcCommonOnly | kEcHideBinary | kEcHidePrime);
        flags |= kEcHideSame | kEcStrengthFilter | kEcStandardFilter;
        standard = getStandardDomainParameters(index)->group;
        strengthFrom = strengthTo = getStandardCurveStrength(index);
        RefreshFilterControls();
        FillCurveList();
    }
    ReadSelection();
    RefreshAll();
}

void CECOptionsDialog::SelectNewEntry() {
    // Valid only right after a successful Append, when the new entry is the last one.
    selection = kSavedCurveBase + savedCurves.Count() - 1;
    FillCurveList();
    if (m_curveIndex < 0 || m_curves[static_cast<std::size_t>(m_curveIndex)].data != selection) {
        flags &= ~kEcFilterBits;
        FillCurveList();
        RefreshFilterControls();
    }
    ReadSelection();
    RefreshAll();
}

void CECOptionsDialog::LoadFromFile(const CString &path) {
    const CString fileName = FileNamePart(path);
    CString password = EmptyCString();
    ECDomainParameters parameters(0x30);
    int code = 0;
    for (;;) {
        // The first try uses an empty password, so a file that needs none raises no question. The
        // wrong-password warning appears only after something was entered, and the password is
        // emptied before asking again; a cancelled question, or no user interface, ends the load.
        code = ReadEcParametersFile(ToUtf8String(path), ToUtf8String(password), parameters, true);
        if (code != -2) break;
        if (!password.isEmpty()) Message(U("Niepoprawne hasło do pliku."), CString(), MB_OK | MB_ICONWARNING);
        password.clear();
        if (m_ui == nullptr ||
            !m_ui->AskPassword(U("Podaj hasło do pliku %1").arg(fileName), U("Import parametrów domeny EC z pliku"),
                               password))
            return;
    }
    if (code == -1) {
        Message(U("Błąd odczytu pliku - upewnij się, że ścieżka jest poprawna i masz uprawnienia do jego odczytu."),
                CString(), MB_OK | MB_ICONERROR);
        return;
    }
    // The file gave no EC parameters, so it is tried as a key or certificate, only to tell a wrong
    // key type from an unreadable format. Either way the load ends here.
    if (code == -3) {
        SubPubKeyInfo key;
        if (ReadPublicKeyFile(ToUtf8String(path), ToUtf8String(password), key) != 0)
            Message(U("Niepoprawny format pliku z parametrami domeny."), CString(), MB_OK | MB_ICONERROR);
        else
            Message(U("Wybrany plik zawiera klucz lub certyfikat innego typu niż klucz EC%1.")
                        .arg(U(KeyKindSuffix(key.getKeyType()))),
                    CString(), MB_OK | MB_ICONWARNING);
        return;
    }
    if (code != 0) {
        // The two-argument form of arg replaces both markers in one pass, so a "%2" in the file
        // name stays as it is.
        Message(U("Błąd odczytu parametrów domeny z pliku '%1': %2").arg(fileName, U(ReadCodeText(code))), CString(),
                MB_OK | MB_ICONERROR);
        return;
    }
    const int form = parameters.getParametersType();
    if (form != 1 && form != 2) {
        Message(U("Parametry domeny zapisane w pliku nie są poprawne (nie jest to ani krzywa nazwana, ani parametry "
                  "podane bezpośrednio)."),
                CString(), MB_OK | MB_ICONERROR);
        return;
    }
    const int match = StandardCurveOfParameters(parameters);
    // A curve already saved from this path is just selected, before any question and without a
    // second entry.
    const int saved = savedCurves.Find(parameters, path);
    if (saved >= 0) {
        SetForm(form);
        SelectSaved(saved);
        return;
    }
    // Yes selects the standard curve and saves nothing; any other answer adds the file's
    // parameters to the saved list. An unknown named curve needs a confirming OK, and an explicit
    // one that matches no standard is added without a question.
    if (match >= 0) {
        const CString question =
            U("Wczytane z pliku parametry domeny reprezentują %1 %2 (%3).\n")
                .arg(form == 2 ? U("krzywą standardową nazwaną") : U("krzywą standardową podaną bezpośrednio"),
                     Tx(joinedCurveNames(match)), Tx(describeStandardCurve(match))) +
            kCurveQuestionTail();
        if (Message(question, U("Parametry domeny EC"), MB_YESNO | MB_ICONQUESTION) == IDYES) {
            SetForm(form);
            SelectStandard(match);
            return;
        }
    } else if (form == 2) {
        const CString question =
            U("Parametry domeny EC zostały poprawnie odczytane z pliku, jest to krzywa podana identyfikatorem %1,ale "
              "nie reprezentuje ona żadnych znanych standardowych parametrów.\n\nCzy na pewno chcesz dodać do listy "
              "te parametry? Wybierz OK, jeśli wiesz, że karta obsługuje tak nazwane parametry domeny.")
                .arg(CurveOidText(parameters.namedCurve));
        if (Message(question, CString(), MB_OKCANCEL | MB_ICONWARNING) != IDOK) return;
    }
    // A negative result means the list is full; it must not reach SelectNewEntry, which would
    // select the last old entry instead.
    if (savedCurves.Append(parameters, path) < 0) return;
    SelectNewEntry();
}

void CECOptionsDialog::EnterOid() {
    if (m_ui == nullptr) return;
    CString text = EmptyCString();
    ASNobjectId oid;
    for (;;) {
        if (!m_ui->AskText(U("Wprowadź identyfikator (OID) krzywej:"), U("Nowy identyfikator krzywej EC"), text))
            return;
        if (oid.set(ToUtf8String(text.trimmed()).c_str(), ".") == 1 && oid.getLength() > 0) break;
        Message(U("Niepoprawny format OID"), CString(), MB_OK | MB_ICONERROR);
    }
    ECDomainParameters parameters(0x30);
    parameters.namedCurve = oid;
    parameters.setChosen(&parameters.namedCurve);
    const StandardCurve *curve = findStandardCurve(oid);
    // Looked up with an empty path, the way the entry is appended below, so a typed identifier
    // does not match the same curve loaded from a file.
    const int saved = savedCurves.Find(parameters, EmptyCString());
    if (saved >= 0) {
        SetForm(2);
        SelectSaved(saved);
        return;
    }
    if (curve != nullptr) {
        const CString question = U("Podany identyfikator reprezentuje krzywą standardową nazwaną %1 (%2).\n")
                                     .arg(Tx(joinedCurveNames(curve->index)), Tx(describeStandardCurve(curve->index))) +
                                 kCurveQuestionTail();
        if (Message(question, U("Parametry domeny EC"), MB_YESNO | MB_ICONQUESTION) == IDYES) {
            SetForm(2);
            SelectStandard(curve->index);
            return;
        }
    } else {
        const CString question =
            U("Podany identyfikator OID %1 nie reprezentuje żadnych znanych standardowych parametrów krzywej "
              "eliptycznej.\n\nCzy na pewno chcesz dodać do listy te parametry? Wybierz OK, jeśli wiesz, że karta "
              "obsługuje tak nazwane parametry domeny.")
                .arg(CurveOidText(oid));
        if (Message(question, CString(), MB_OKCANCEL | MB_ICONWARNING) != IDOK) return;
    }
    if (savedCurves.Append(parameters, EmptyCString()) < 0) return;
    SelectNewEntry();
}

void CECOptionsDialog::RemoveSelected() {
    if (!IsSaved(selection)) return;
    const int at = IndexOfData(m_curves, selection);
    const CString text = at >= 0 ? m_curves[static_cast<std::size_t>(at)].text : EmptyCString();
    if (Message(U("Czy na pewno chcesz usunąć z listy wybrany element %1?").arg(text), U("Potwierdź usunięcie..."),
                MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    // selection still holds the old code when the list is refilled, so the saved curve that moves
    // into the freed position is chosen if it is listed. Removing position 1 of 3 selects the
    // former position 2.
    savedCurves.Remove(selection - kSavedCurveBase);
    FillCurveList();
    ReadSelection();
    RefreshAll();
}

void CECOptionsDialog::ClearSaved() {
    if (savedCurves.IsEmpty()) return;
    if (Message(U("Czy na pewno chcesz usunąć z listy wszystkie niestandardowe krzywe?"), U("Potwierdź usunięcie..."),
                MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    savedCurves.Clear();
    // A saved code would point at nothing after Clear, so the choice is reset and the first
    // remaining row taken, or none in an empty list.
    selection = -1;
    FillCurveList();
    m_curveIndex = m_curves.empty() ? -1 : 0;
    ReadSelection();
    RefreshAll();
}
