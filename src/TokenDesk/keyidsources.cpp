/*
 * Keeps the list of places a key identifier can come from, the current choice in it, and the
 * conversion of the chosen value to bytes. The candidates have to be filled in before
 * FillSourceList, which builds the entries from them and sets the selection and source together.
 * ValueOf then gives the text for a source code, and KeyIdBytesForSource turns such text into
 * bytes. Random bytes are shared state: RandomText reads them without changing them, so the value
 * stays the same until the next draw.
 */
#include "src/TokenDesk/keyidsources.h"

#include "libutils/src/hexcodec.h"
#include "src/TokenDesk/seededrandom.h"

#define U(text) QString::fromUtf8(text)

const CString *KeyIdCandidates::ForSource(int source) const {
    switch (source) {
    case kIdPublicKeyHash: return &publicKeyHash;
    case kIdPkcs15Hash: return &pkcs15Hash;
    case kIdPrivateKeyId: return &privateKeyId;
    case kIdPublicKeyId: return &publicKeyId;
    case kIdCertificateId: return &certificateId;
    case kIdKeyIdExtension: return &keyIdExtension;
    case kIdSerialNumber: return &serialNumber;
    case kIdCertificateHash: return &certificateHash;
    default: return nullptr;
    }
}

// Only the pointer is kept, so the text must outlive the chooser. The draw comes before
// RandomText, which would otherwise format the initial zero bytes.
KeyIdChooser::KeyIdChooser(const char *certificateHashText) : certificateHashText_(certificateHashText) {
    DrawRandom();
    freeHex = RandomText();
}

void KeyIdChooser::DrawRandom() {
    if (!FillRandomFromSeed(randomBytes, kRandomLength, nullptr, 0)) {
        // No randomness: a zero value is better than a stale one.
        for (std::uint8_t &b : randomBytes) b = 0;
    }
}

CString KeyIdChooser::RandomText() const { return BytesToHexCString(randomBytes, kRandomLength); }

void KeyIdChooser::FillSourceList(int wanted, bool labelListed) {
    struct Row {
        int code;
        const char *text;
    };
    const Row rows[] = {
        {kIdPublicKeyHash, "Skrót z klucza publicznego"},
        {kIdPkcs15Hash, "Skrót z wartości klucza publicznego (PKCS#15)"},
        {kIdRandom, "Losowy"},
        {kIdLabel, "Taki jak etykieta"},
        {kIdFreeText, "Dowolny tekst"},
        {kIdFreeHex, "Dowolny ciag bajtów (HEX)"},
        {kIdPrivateKeyId, "Taki sam jak w kluczu prywatnym"},
        {kIdPublicKeyId, "Taki sam jak w kluczu publicznym"},
        {kIdCertificateId, "Taki sam jak w powiązanym certyfikacie"},
        {kIdKeyIdExtension, "Z rozszerzenia SubjectPublicKeyIdentifier certyfikatu"},
        {kIdSerialNumber, "Numer seryjny certyfikatu"},
        {kIdCertificateHash, certificateHashText_},
        {kIdNone, "Brak identyfikatora (nie zalecane !!!)"},
    };
    entries.clear();
    for (const Row &row : rows) {
        bool listed = true;
        if (row.code == kIdLabel) {
            listed = labelListed;
        } else if (const CString *candidate = candidates.ForSource(row.code)) {
            // Sources without a candidate (random, free text, free hex, none) skip this test and
            // stay listed, so the list is never empty.
            listed = !candidate->isEmpty();
        }
        if (listed) entries.push_back({row.code, U(row.text)});
    }
    // Index 0 is the fallback: if 10 is wanted but certificateId is empty, no entry matches and
    // the first listed one is selected.
    int index = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].code == wanted) {
            index = static_cast<int>(i);
            break;
        }
    }
    // Set directly and not through SelectEntry, so refilling the list keeps the current random
    // bytes.
    selected = index;
    source = SelectedSource();
}

int KeyIdChooser::SelectedSource() const {
    if (selected < 0 || selected >= static_cast<int>(entries.size())) return -1;
    return entries[static_cast<std::size_t>(selected)].code;
}

void KeyIdChooser::SelectEntry(int index) {
    // An index outside the list clears the selection, and the source becomes -1 with it.
    selected = index >= 0 && index < static_cast<int>(entries.size()) ? index : -1;
    source = SelectedSource();
    if (source == kIdRandom) DrawRandom();
}

CString KeyIdChooser::ValueOf(int code, const CString &labelValue) const {
    switch (code) {
    case kIdRandom: return RandomText();
    case kIdFreeHex: return freeHex;
    case kIdFreeText: return freeText;
    case kIdLabel: return labelValue;
    default: break;
    }
    if (const CString *candidate = candidates.ForSource(code)) return *candidate;
    return EmptyCString();
}

CString KeyIdChooser::DisplayText(int code, const CString &value) {
    if (value.isEmpty() && code != kIdFreeText) return U("<brak>");
    return value;
}

bool KeyIdBytesForSource(int source, const CString &value, std::vector<std::uint8_t> &out) {
    out.clear();
    if (source == kIdNone) return true;
    const std::string utf8 = CStringToUtf8(value);
    // Empty text succeeds here with no bytes, while empty hexadecimal text fails below.
    if (source == kIdFreeText || source == kIdLabel) {
        out.assign(utf8.begin(), utf8.end());
        return true;
    }
    // The first call has no buffer and only measures; the second must write exactly that many
    // bytes. Use the output only when the result is true, as a failed second call leaves it
    // resized.
    const std::int32_t n = hexToBinary(utf8.c_str(), static_cast<std::int32_t>(utf8.size()), nullptr, 0);
    if (n <= 0) return false;
    out.resize(static_cast<std::size_t>(n));
    return hexToBinary(utf8.c_str(), static_cast<std::int32_t>(utf8.size()), out.data(), n) == n;
}
