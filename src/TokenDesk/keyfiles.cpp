/*
 * Turns the bytes of a key or certificate file into lists of private keys, certificates and public
 * keys, and from these into a single public key or one set of EC parameters. Data with a PEM begin
 * marker is cut into blocks, each given to the reader for its label; other data is offered to the
 * DER readers in turn until one answers. The readers share a Collector, which carries the
 * password, enforces the object limits and passes ownership to the caller's lists. Failures travel
 * up as negative codes, and the entry points turn a failed allocation into one as well.
 */
#include "src/TokenDesk/keyfiles.h"

#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "file/fileio.h"
#include "labasic/lasecure.h"
#include "libasn/asnoids.h"
#include "libcms/continfo.h"
#include "libcms/sgndata.h"
#include "libpkcs12/pfxdecryptor.h"
#include "libutils/src/armor.h"
#include "libutils/src/memfile.h"
#include "libutils/src/utfcodec.h"
#include "libx509/dsaprvkey.h"
#include "libx509/ecprvkey.h"
#include "libx509/rsaprvkey.h"
#include "src/TokenDesk/keyrecords.h"

namespace {

// Bytes wiped when they go: file contents and decoded bodies may hold keys.
class WipedBytes : public std::vector<std::uint8_t> {
public:
    using std::vector<std::uint8_t>::vector;
    // Runs before the base class frees the buffer, on normal returns and during exceptions alike.
    // The test avoids passing the null pointer an empty vector may have.
    ~WipedBytes() {
        if (!empty()) laSecureZero(data(), size());
    }
};

// Holds the converted password for one parse. The size is counted in 16-bit units, so 8 units mean
// 16 wiped bytes; data() also covers short strings kept inside the object itself.
class WipedPassword {
public:
    ~WipedPassword() {
        if (!text.empty()) laSecureZero(text.data(), text.size() * sizeof(char16_t));
    }
    std::u16string text;
};

// The UTF-16 form of a UTF-8 password; false for invalid UTF-8.
bool ConvertPassword(const std::string &utf8, WipedPassword &out) {
    // No password is a valid state and leaves the text empty.
    if (utf8.empty()) return true;
    // Up to 65536 bytes pass. The bound also keeps the sizes below within the 32-bit arguments of
    // the converter.
    if (utf8.size() > 0x10000) return false;
    // UTF-16 needs at most one unit for each UTF-8 byte: sequences of one to three bytes give one
    // unit, four bytes give two. The byte count plus one is therefore enough room.
    out.text.assign(utf8.size() + 1, u'\0');
    const std::int32_t units = utf8ToUtf16(utf8.data(), static_cast<std::int32_t>(utf8.size()), out.text.data(),
                                           static_cast<std::int32_t>(out.text.size()));
    if (units <= 0 || static_cast<std::size_t>(units) > utf8.size()) return false;
    // resize() moves the end but leaves the old units in the buffer, where the destructor, which
    // goes by size(), would miss them. For "zł" (3 bytes, 2 units) the buffer has 4 units: the
    // last two are zeroed here and the text is then cut to 2.
    laSecureZero(out.text.data() + units, (out.text.size() - units) * sizeof(char16_t));
    out.text.resize(static_cast<std::size_t>(units));
    return true;
}

// Reads the whole file; kKeyFileOk or kKeyFileUnreadable.
int ReadWholeFile(const std::string &path, WipedBytes &out) {
    namespace platform = orvalis::platform;
    if (platform::readRegularFile(path.c_str(), kMaxKeyFileSize, out) == platform::WholeFileRead::Read) return kKeyFileOk;
    // Uses capacity() because bytes may lie beyond the current size().
    laSecureZero(out.data(), out.capacity());  // what a read that failed half way left
    return kKeyFileUnreadable;
}

// Decodes `object` from exactly `length` bytes (none is no value); exceptions
// other than std::bad_alloc count as a mismatch.
bool DecodeExactly(ASNobject &object, const std::uint8_t *data, std::size_t length) {
    // readFrom() takes an int length, so anything above INT32_MAX is refused before the cast.
    if (data == nullptr || length == 0 || length > static_cast<std::size_t>(INT32_MAX)) return false;
    try {
        // The object has to use up the whole input: one that ends after 100 of 101 bytes is a
        // mismatch. This strictness lets the readers be tried in turn without one accepting just
        // the front of another format.
        return object.readFrom(data, static_cast<int>(length), 0) == static_cast<int>(length);
    } catch (const std::bad_alloc &) {
        // Passed on so that a lack of memory is not taken for a different format.
        throw;
    } catch (const std::exception &) {
        return false;
    }
}

using AttributeList = TypedPointerList<Attribute>;

// Where the parsed objects go, with the limits.
class Collector {
public:
    Collector(ASNsequenceList<PrivateKeyInfo> &keys, ASNsequenceList<SignedCertificate> &certificates,
              KeyFileExtras *extras, const std::u16string &password)
        : keys_(keys), certificates_(certificates), extras_(extras), password_(password) {}

    const std::u16string &password() const { return password_; }
    int found() const { return found_; }

    int addKey(std::unique_ptr<PrivateKeyInfo> key, std::unique_ptr<AttributeList> attributes) {
        return add(keys_, std::move(key), extras_ ? &extras_->keyAttributes : nullptr, std::move(attributes));
    }

    int addCertificate(std::unique_ptr<SignedCertificate> certificate, std::unique_ptr<AttributeList> attributes) {
        return add(certificates_, std::move(certificate), extras_ ? &extras_->certAttributes : nullptr,
                   std::move(attributes));
    }

    int addPublicKey(std::unique_ptr<SubPubKeyInfo> key) {
        // Counted even without extras. A file with just a public key then parses as kKeyFileOk
        // although the key and certificate lists gain nothing.
        ++found_;
        if (extras_ == nullptr) return kKeyFileOk;
        if (extras_->publicKeys.GetCount() >= kMaxKeyFileObjects) return kKeyFileTooMany;
        extras_->publicKeys.AddTail(key.release());
        return kKeyFileOk;
    }

private:
    // The item, and its attributes (empty when none) when they are kept.
    template <class Item>
    int add(ASNsequenceList<Item> &list, std::unique_ptr<Item> item, AttributeLists *attributeLists,
            std::unique_ptr<AttributeList> attributes) {
        // The limit applies to the whole list, including what the caller had in it before. The
        // list may reach kMaxKeyFileObjects; the next item is refused and freed by its unique_ptr,
        // while those already added stay.
        if (list.GetCount() >= kMaxKeyFileObjects) return kKeyFileTooMany;
        list.AddTail(item.release());
        ++found_;
        if (attributeLists != nullptr) {
            // An empty list stands in for missing attributes so that the two lists grow in step.
            // If the first certificate has none and the second has some, the second attribute list
            // still belongs to the second certificate.
            if (!attributes) attributes = std::make_unique<AttributeList>();
            attributeLists->AddTail(attributes.release());
        }
        return kKeyFileOk;
    }

    ASNsequenceList<PrivateKeyInfo> &keys_;
    ASNsequenceList<SignedCertificate> &certificates_;
    KeyFileExtras *extras_;
    const std::u16string &password_;
    int found_ = 0;
};

// Each reader answers 1 when the bytes were its format and were taken, 0
// when they are not its format, or a negative result code.
using Reader = int (*)(const std::uint8_t *, std::size_t, Collector &);

int ReadCertificate(const std::uint8_t *data, std::size_t length, Collector &out) {
    auto certificate = std::make_unique<SignedCertificate>();
    // A mismatch is answered with 0 before anything reaches the collector, so the next format can
    // be tried on untouched lists.
    if (!DecodeExactly(*certificate, data, length)) return 0;
    const int r = out.addCertificate(std::move(certificate), nullptr);
    // Success becomes 1, because 0 would tell Parse() that the format did not match and send it on
    // to the next reader.
    return r < 0 ? r : 1;
}

// Moves the items with their attribute lists (while there are any) to `out`.
template <class Item>
int TakeAll(ASNsequenceList<Item> &items, AttributeLists &attributes, Collector &out,
            int (Collector::*add)(std::unique_ptr<Item>, std::unique_ptr<AttributeList>)) {
    // Each item leaves its source list before it is offered to the collector, so it has one owner
    // at a time. When the collector refuses one, that item is freed here and the rest go with the
    // caller's local lists. Attribute lists are paired by position; once they run out, null is
    // passed and the collector supplies an empty one.
    while (items.GetCount() > 0) {
        std::unique_ptr<Item> item(items.RemoveHead());
        std::unique_ptr<AttributeList> itemAttributes(attributes.GetCount() > 0 ? attributes.RemoveHead() : nullptr);
        if (const int r = (out.*add)(std::move(item), std::move(itemAttributes)); r < 0) return r;
    }
    return 1;
}

int ReadPkcs12(const std::uint8_t *data, std::size_t length, Collector &out) {
    Pfx pfx;
    // From here on the format is settled: what follows answers 1 or an error code, so a wrong
    // password ends the search instead of letting later readers try the same bytes.
    if (!DecodeExactly(pfx, data, length)) return 0;
    // Opened into local lists first, so a failed open adds nothing to the caller's.
    ASNsequenceList<PrivateKeyInfo> keys;
    ASNsequenceList<SignedCertificate> certificates;
    ASNsequenceList<SafeBag> bags;
    AttributeLists keyAttributes, certAttributes;
    switch (pfx.open(keys, certificates, bags, &keyAttributes, &certAttributes, out.password())) {
    case 1: break;
    case 0: return kKeyFileBadPassword;
    case -3: return kKeyFileNoMemory;
    default: return kKeyFileUnknownFormat;
    }
    if (const int r = TakeAll(keys, keyAttributes, out, &Collector::addKey); r < 0) return r;
    if (const int r = TakeAll(certificates, certAttributes, out, &Collector::addCertificate); r < 0) return r;
    return 1;
}

int ReadPkcs7(const std::uint8_t *data, std::size_t length, Collector &out) {
    ContentInfo<SignedData> bundle;
    // A ContentInfo of another type, or one without content, counts as not this format.
    if (!DecodeExactly(bundle, data, length) || !(bundle.contentType == oids::id_signedData) ||
        !bundle.contentPresent)
        return 0;
    auto &certificates = bundle.content.inner.certificates;
    // A bundle without certificates still answers 1; Parse() then reports kKeyFileNothingFound
    // from the collector's count.
    while (certificates.GetCount() > 0) {
        std::unique_ptr<SignedCertificate> certificate(certificates.RemoveHead());
        if (const int r = out.addCertificate(std::move(certificate), nullptr); r < 0) return r;
    }
    return 1;
}

int ReadEncryptedKey(const std::uint8_t *data, std::size_t length, Collector &out) {
    EncryptedPrivateKeyInfo encrypted;
    if (!DecodeExactly(encrypted, data, length)) return 0;
    // The key is handed over after a successful decryption; on the error returns the unique_ptr
    // frees it.
    auto key = std::make_unique<PrivateKeyInfo>();
    switch (decryptPrivateKeyInfo(encrypted, out.password(), *key)) {
    case 1: break;
    case 0:
    case -1: return kKeyFileBadPassword;  // bad padding, or a plaintext that is no key
    case -3: return kKeyFileNoMemory;
    default: return kKeyFileUnknownFormat;
    }
    const int r = out.addKey(std::move(key), nullptr);
    return r < 0 ? r : 1;
}

int ReadPrivateKeyInfo(const std::uint8_t *data, std::size_t length, Collector &out) {
    auto key = std::make_unique<PrivateKeyInfo>();
    if (!DecodeExactly(*key, data, length)) return 0;
    const int r = out.addKey(std::move(key), nullptr);
    return r < 0 ? r : 1;
}

// A traditional key (RSAPrivateKey, ECPrivateKey, the DSA sequence) in a PKCS#8 container.
template <class Traditional, bool (PrivateKeyInfo::*set)(Traditional &)>
int ReadTraditionalKey(const std::uint8_t *data, std::size_t length, Collector &out) {
    // The setter is a template argument, so each instance has the plain Reader signature and fits
    // in the tables below.
    Traditional traditional;
    if (!DecodeExactly(traditional, data, length)) return 0;
    auto key = std::make_unique<PrivateKeyInfo>();
    // The bytes did decode as this key type, so a setter that refuses or throws gives an error
    // code and not 0. A failed allocation goes up to the entry point instead.
    bool set_ok = false;
    try {
        set_ok = ((*key).*set)(traditional);
    } catch (const std::bad_alloc &) {
        throw;
    } catch (const std::exception &) {
        set_ok = false;
    }
    if (!set_ok) return kKeyFileUnknownFormat;
    const int r = out.addKey(std::move(key), nullptr);
    return r < 0 ? r : 1;
}

int ReadPublicKey(const std::uint8_t *data, std::size_t length, Collector &out) {
    auto key = std::make_unique<SubPubKeyInfo>();
    if (!DecodeExactly(*key, data, length)) return 0;
    const int r = out.addPublicKey(std::move(key));
    return r < 0 ? r : 1;
}

// Named once because both the DER list and the PEM label table use these instances.
constexpr Reader kRsaKeyReader = &ReadTraditionalKey<RSAPrivateKey, &PrivateKeyInfo::setRSAKey>;
constexpr Reader kEcKeyReader = &ReadTraditionalKey<ECPrivateKey, &PrivateKeyInfo::setECKey>;
constexpr Reader kDsaKeyReader = &ReadTraditionalKey<DSAPrivateKey, &PrivateKeyInfo::setDSAKey>;

// The DER formats in the order they are tried.
constexpr Reader kDerReaders[] = {ReadCertificate, ReadPkcs12,    ReadPkcs7,    ReadEncryptedKey, ReadPrivateKeyInfo,
                                  kRsaKeyReader,   kEcKeyReader,  kDsaKeyReader, ReadPublicKey};

// `label` is the text between "BEGIN " and the closing dashes; it must match in full, including
// case.
struct PemLabel {
    const char *label;
    Reader reader;
};

// PEM block labels and their readers; blocks of other labels are skipped.
constexpr PemLabel kPemLabels[] = {
    {"CERTIFICATE", ReadCertificate},       {"X509 CERTIFICATE", ReadCertificate},
    {"PKCS7", ReadPkcs7},                   {"CMS", ReadPkcs7},
    {"ENCRYPTED PRIVATE KEY", ReadEncryptedKey}, {"PRIVATE KEY", ReadPrivateKeyInfo},
    {"RSA PRIVATE KEY", kRsaKeyReader},     {"EC PRIVATE KEY", kEcKeyReader},
    {"DSA PRIVATE KEY", kDsaKeyReader},     {"PUBLIC KEY", ReadPublicKey},
};

// Joined around a label these form the marker lines. kBegin and kEnd end in a space, so the label
// follows directly.
constexpr std::string_view kBegin = "-----BEGIN ";
constexpr std::string_view kEnd = "-----END ";
constexpr std::string_view kDashes = "-----";
constexpr std::size_t kMaxLabelLength = 64;

// The decoded body of the PEM block `label` that starts at `text`; 0 or a
// negative result code. `*next` receives the position after its end line.
int DecodePemBlock(std::string_view text, std::string_view label, WipedBytes &body, std::size_t *next) {
    // For the label "PKCS7" the begin line is "-----BEGIN PKCS7-----", 21 characters, and the
    // search for the matching end line starts at position 21. `text` must begin with that line;
    // ParsePem() passes the rest of the file from the marker on.
    const std::string begin = std::string(kBegin) + std::string(label) + std::string(kDashes);
    const std::string end = std::string(kEnd) + std::string(label) + std::string(kDashes);
    const std::size_t endAt = text.find(end, begin.size());
    // `*next` is not set on this return, which ParsePem() has to take into account.
    if (endAt == std::string_view::npos) return kKeyFileNoMarkers;
    *next = endAt + end.size();
    // Blocks with header lines are the legacy encrypted forms, which are not read.
    if (text.substr(0, endAt).find(':') != std::string_view::npos) return kKeyFileUnknownFormat;
    MemFile decoded;
    std::int32_t beginPos = 0, endPos = 0;
    // The length stops at this block's end line, so the decoder does not see the blocks that
    // follow.
    const std::int32_t n = decodeArmoredBody(text.data(), static_cast<std::int32_t>(*next), decoded, begin.c_str(),
                                             end.c_str(), 0, &beginPos, &endPos);
    if (n == -2) return kKeyFileWriteError;
    // Both markers were found above, so a zero or another negative result is blamed on the body.
    if (n <= 0) return kKeyFileBadBase64;
    const std::uint8_t *bytes = decoded.GetPointer(0);
    body.assign(bytes, bytes + n);
    return kKeyFileOk;
}

int ParsePem(std::string_view text, Collector &out) {
    bool recognised = false;
    std::size_t at = 0;
    // Text before, between and after the blocks is ignored, such as the descriptions some tools
    // write there.
    while ((at = text.find(kBegin, at)) != std::string_view::npos) {
        const std::size_t labelAt = at + kBegin.size();
        const std::size_t labelEnd = text.find(kDashes, labelAt);
        // A marker without closing dashes, or with a label of more than 64 characters, stops the
        // whole parse.
        if (labelEnd == std::string_view::npos || labelEnd - labelAt > kMaxLabelLength) return kKeyFileNoMarkers;
        const std::string_view label = text.substr(labelAt, labelEnd - labelAt);
        const Reader *reader = nullptr;
        for (const PemLabel &known : kPemLabels)
            if (label == known.label) reader = &known.reader;
        std::size_t next = 0;
        WipedBytes body;
        if (const int r = DecodePemBlock(text.substr(at), label, body, &next); r < 0) {
            // A damaged block of an unknown label is stepped over like an intact one, since `next`
            // is already set. kKeyFileNoMarkers is the exception: `next` is still 0 there, and
            // going on would find the same marker again without end.
            if (reader != nullptr || r == kKeyFileNoMarkers) return r;
        } else if (reader != nullptr) {
            recognised = true;
            const int taken = (*reader)(body.data(), body.size(), out);
            if (taken < 0) return taken;
            // The label promised this format, so a body that does not decode as it is an error
            // here, unlike in the DER search. Objects from earlier blocks remain in the caller's
            // lists.
            if (taken == 0) return kKeyFileUnknownFormat;
        }
        at += next;
    }
    // A file whose blocks all have unknown labels ends as an unknown format.
    return recognised ? kKeyFileOk : kKeyFileUnknownFormat;
}

// Base64 text of a DER SEQUENCE ("MI..."), as left by a PEM file without its lines.
bool LooksLikeBareBase64(const std::uint8_t *data, std::size_t length) {
    std::size_t letters = 0;
    std::size_t first = 0;
    while (first < length && (data[first] == ' ' || data[first] == '\t' || data[first] == '\r' || data[first] == '\n'))
        ++first;
    // 'M' and 'I' have the base64 values 12 and 8, bits 001100 001000, which decode to 0x30 and a
    // byte starting with 8: a SEQUENCE tag and a long-form length. The length test comes first, so
    // both characters are there to read.
    if (length - first < 16 || data[first] != 'M' || data[first + 1] != 'I') return false;
    for (std::size_t n = 0; n < length; ++n) {
        const std::uint8_t c = data[n];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
              c == '='))
            return false;
        ++letters;
    }
    // Counts characters without white space, which the earlier length test does not: "MI" followed
    // by 20 spaces passes that one and fails here with 2.
    return letters >= 16;
}

int Parse(const std::uint8_t *data, std::size_t length, Collector &out) {
    if (length == 0) return kKeyFileNothingFound;
    if (length > kMaxKeyFileSize) return kKeyFileUnreadable;
    const std::string_view text(reinterpret_cast<const char *>(data), length);
    // One begin marker anywhere makes the data PEM, and the DER readers are then not tried.
    if (text.find(kBegin) != std::string_view::npos) {
        const int r = ParsePem(text, out);
        if (r < 0) return r;
    } else {
        int taken = 0;
        // Stops at the first answer other than 0, be it success or an error, so the order of the
        // table decides.
        for (Reader reader : kDerReaders)
            if ((taken = reader(data, length, out)) != 0) break;
        if (taken < 0) return taken;
        if (taken == 0) {
            // An end marker without a begin marker, or bare base64, gets the more exact answer
            // that the marker lines are missing.
            if (text.find(kEnd) != std::string_view::npos || LooksLikeBareBase64(data, length))
                return kKeyFileNoMarkers;
            return kKeyFileUnknownFormat;
        }
    }
    // A recognised container can be empty, so success also needs at least one object.
    return out.found() > 0 ? kKeyFileOk : kKeyFileNothingFound;
}

// Appends the distinct EC parameters of `candidate` to `found` (by their DER).
void NoteEcParameters(ECDomainParameters &candidate, std::vector<std::vector<std::uint8_t>> &found) {
    std::vector<std::uint8_t> der;
    // Candidates with parameter type 0 or without an encoding are passed over.
    if (candidate.getParametersType() == 0 || candidate.encode(der) <= 0) return;
    // Compared byte by byte, so a certificate and its private key with equally encoded parameters
    // count once.
    for (const auto &known : found)
        if (known == der) return;
    found.push_back(std::move(der));
}

void NoteEcParameters(SubPubKeyInfo &key, std::vector<std::vector<std::uint8_t>> &found) {
    // Keys of other algorithms add nothing.
    if (key.isEC()) NoteEcParameters(key.ecParameters, found);
}

}  // namespace

bool DecodeEcParameters(const std::uint8_t *data, std::size_t length, ECDomainParameters &out) {
    // Decoded into a local object, so `out` keeps its value when this fails.
    ECDomainParameters parsed(0x30);
    if (!DecodeExactly(parsed, data, length) || parsed.getParametersType() == 0) return false;
    out.assign(parsed);
    return true;
}

namespace {

// Answers 1 when exactly one set of parameters was found, 0 when there is none, or a negative
// code.
int ReadEcParametersFromKeys(const std::uint8_t *data, std::size_t length, const std::string &password,
                             ECDomainParameters &parameters) {
    ASNsequenceList<PrivateKeyInfo> keys;
    ASNsequenceList<SignedCertificate> certificates;
    KeyFileExtras extras;
    const int parsed = ParseKeyCertData(data, length, password, keys, certificates, &extras);
    // These three codes mean that no usable key file was seen, so 0 lets ReadEcParameters() go on
    // to its last attempt. Others, such as a wrong password, are final.
    if (parsed == kKeyFileUnknownFormat || parsed == kKeyFileNothingFound || parsed == kKeyFileNoMarkers) return 0;
    if (parsed < 0) return parsed;
    std::vector<std::vector<std::uint8_t>> found;
    // The order of the three passes does not matter: the collected sets are distinct, and more
    // than one is an error whichever came first.
    for (ListPosition pos = certificates.GetHeadPosition(); pos;)
        NoteEcParameters(certificates.GetNext(pos)->tbsCertificate.subjectPublicKeyInfo, found);
    for (ListPosition pos = extras.publicKeys.GetHeadPosition(); pos;)
        NoteEcParameters(*extras.publicKeys.GetNext(pos), found);
    for (ListPosition pos = keys.GetHeadPosition(); pos;) {
        SubPubKeyInfo info;
        if (PublicKeyInfoOfKeyFile(*keys.GetNext(pos), info)) NoteEcParameters(info, found);
    }
    // Two different sets leave no rule for choosing, so neither is returned.
    if (found.size() > 1) return kKeyFileTooMany;
    if (found.empty()) return 0;
    return DecodeEcParameters(found.front().data(), found.front().size(), parameters) ? 1 : -4;
}

constexpr const char *kEcParametersBegin = "-----BEGIN EC PARAMETERS-----";
constexpr const char *kEcParametersEnd = "-----END EC PARAMETERS-----";

// Tries the narrowest form first: bare DER parameters, an EC PARAMETERS block, then keys and
// certificates if allowed, and last a lone DER public key. -3 means that no parameters were found,
// -4 that some were found but could not be decoded.
int ReadEcParameters(const std::uint8_t *data, std::size_t length, const std::string &password,
                     ECDomainParameters &parameters, bool allowKeysAndCertificates) {
    if (length == 0) return -3;
    if (length > kMaxKeyFileSize) return kKeyFileUnreadable;
    if (DecodeEcParameters(data, length, parameters)) return 0;

    const std::string_view text(reinterpret_cast<const char *>(data), length);
    // The block may stand anywhere. In a file where an EC PRIVATE KEY block follows it, as openssl
    // writes, the answer comes from this block and the key is not read.
    if (text.find(kEcParametersBegin) != std::string_view::npos) {
        MemFile decoded;
        std::int32_t beginPos = 0, endPos = 0;
        const std::int32_t n = decodeArmoredBody(text.data(), static_cast<std::int32_t>(length), decoded,
                                                 kEcParametersBegin, kEcParametersEnd, 0, &beginPos, &endPos);
        // Just the begin marker has been checked at this point, so a zero result is reported as
        // missing markers and not as bad base64.
        if (n == 0) return kKeyFileNoMarkers;
        if (n < 0) return n == -2 ? kKeyFileWriteError : kKeyFileBadBase64;
        return DecodeEcParameters(decoded.GetPointer(0), static_cast<std::size_t>(n), parameters) ? 0 : -4;
    }

    if (allowKeysAndCertificates) {
        const int r = ReadEcParametersFromKeys(data, length, password, parameters);
        if (r < 0) return r;
        if (r == 1) return 0;
    }

    SubPubKeyInfo key;
    // Also reached when keys and certificates are not allowed, so a DER public key is accepted in
    // both modes.
    if (DecodeExactly(key, data, length) && key.isEC()) {
        // An EC key that carries no parameters is treated like a file without them.
        if (key.ecParameters.getParametersType() == 0) return -3;
        parameters.assign(key.ecParameters);
        return 0;
    }
    return -3;
}

}  // namespace

int ParseKeyCertData(const std::uint8_t *data, std::size_t length, const std::string &password,
                     ASNsequenceList<PrivateKeyInfo> &keys, ASNsequenceList<SignedCertificate> &certificates,
                     KeyFileExtras *extras) {
    try {
        WipedPassword utf16;
        // Done before the data is looked at, so a password that is not valid UTF-8 is refused even
        // for a file that needs none.
        if (!ConvertPassword(password, utf16)) return kKeyFileBadPassword;
        // Declared after the password it refers to, and so destroyed before it. Objects are
        // appended to the caller's lists, which are not cleared first.
        Collector out(keys, certificates, extras, utf16.text);
        return Parse(data, length, out);
    } catch (const std::bad_alloc &) {
        return kKeyFileNoMemory;
    } catch (const std::exception &) {
        return kKeyFileUnknownFormat;
    }
}

int ParseKeyCertFile(const std::string &path, const std::string &password, ASNsequenceList<PrivateKeyInfo> &keys,
                     ASNsequenceList<SignedCertificate> &certificates, KeyFileExtras *extras) {
    try {
        // Lives until the parse returns, and is wiped on the error and exception paths too.
        WipedBytes contents;
        if (const int r = ReadWholeFile(path, contents); r < 0) return r;
        // Other exceptions from parsing are already turned into codes inside this call, so a
        // failed allocation is the one case handled here.
        return ParseKeyCertData(contents.data(), contents.size(), password, keys, certificates, extras);
    } catch (const std::bad_alloc &) {
        return kKeyFileNoMemory;
    }
}

int ReadEcParametersData(const std::uint8_t *data, std::size_t length, const std::string &password,
                         ECDomainParameters &parameters, bool allowKeysAndCertificates) {
    try {
        return ReadEcParameters(data, length, password, parameters, allowKeysAndCertificates);
    } catch (const std::bad_alloc &) {
        return kKeyFileNoMemory;
    } catch (const std::exception &) {
        // Any other exception counts as undecodable parameters.
        return -4;
    }
}

int ReadEcParametersFile(const std::string &path, const std::string &password, ECDomainParameters &parameters,
                         bool allowKeysAndCertificates) {
    try {
        WipedBytes contents;
        if (const int r = ReadWholeFile(path, contents); r < 0) return r;
        return ReadEcParametersData(contents.data(), contents.size(), password, parameters, allowKeysAndCertificates);
    } catch (const std::bad_alloc &) {
        return kKeyFileNoMemory;
    }
}

int ReadPublicKeyFile(const std::string &path, const std::string &password, SubPubKeyInfo &publicKey) {
    try {
        ASNsequenceList<PrivateKeyInfo> keys;
        ASNsequenceList<SignedCertificate> certificates;
        KeyFileExtras extras;
        // The extras must be passed here, because without them the collector counts public keys
        // but does not keep them.
        if (const int r = ParseKeyCertFile(path, password, keys, certificates, &extras); r < 0) return r;
        // Takes the most direct source first: a public key stored as such, then the first
        // certificate, then the first private key from which a public one can be derived. A file
        // with one key and two certificates thus answers with the first certificate's key.
        if (extras.publicKeys.GetCount() > 0) {
            publicKey.assign(*extras.publicKeys.GetHead());
            return kKeyFileOk;
        }
        if (certificates.GetCount() > 0) {
            publicKey.assign(certificates.GetHead()->tbsCertificate.subjectPublicKeyInfo);
            return kKeyFileOk;
        }
        // A key that yields no public part is passed over, and the next one is tried.
        for (ListPosition pos = keys.GetHeadPosition(); pos;)
            if (PublicKeyInfoOfKeyFile(*keys.GetNext(pos), publicKey)) return kKeyFileOk;
        return kKeyFileNothingFound;
    } catch (const std::bad_alloc &) {
        return kKeyFileNoMemory;
    } catch (const std::exception &) {
        return kKeyFileUnknownFormat;
    }
}
