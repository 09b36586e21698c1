/*
 * Reads a key or certificate file, writes its objects to a token, and keeps the import dialog's
 * state, texts and saved settings. ImportFileModel takes the path and password and tries the file
 * on OK; KeyFileContents::Read fills the lists that ImportKeyFileObjects hands to an Importer. The
 * Importer notes the certificates' key ids and subjects, then writes private keys, public keys and
 * certificates in that order, through Confirm, a device call and Done. A cancel or device error
 * ends the run, and nothing already written is removed.
 */
#include "src/TokenDesk/importfile.h"

#include <cerrno>
#include <exception>
#include <vector>

#include "labasic/lasecure.h"
#include "libasn/asnany.h"
#include "libasn/asnoids.h"
#include "libx509/attribut.h"
#include "libx509/dsapukey.h"
#include "libx509/ecprvkey.h"
#include "libx509/rsaprvkey.h"
#include "registry/registry.h"
#include "src/TokenDesk/commandids.h"
#include "src/TokenDesk/desksettings.h"
#include "src/TokenDesk/filefailure.h"
#include "src/TokenDesk/keyrecords.h"
#include "src/TokenDesk/keytexts.h"
#include "src/TokenDesk/p11device.h"
#include "src/TokenDesk/rowtext.h"

#include <QFileInfo>

using orvalis::platform::RegistryHive;
using orvalis::platform::RegistryKey;
using orvalis::platform::RegistryValue;
using tokendesk::ByteView;

namespace {

CString U(const char *utf8) { return CStringFromUtf8(utf8, -1); }

// Pairs of caption and patterns split by '|', with ';' between patterns and "||" at the end. A
// caption without its pattern part would shift all the pairs after it.
const char *const kFilter =
    "Wszystkie rozpoznawane typy plików|*.p12;*.pfx;*.pkcs8;*.ppk;*.bin;*.key;*.pvk;*.pkcs1;*.txt;*.crt;*.der;*.pem;"
    "*.p7c;*.p7b;*.spc;id_dsa*;id_rsa*;id_rsa2*;*.sft|"
    "Pliki PKCS#12/PFX (*.p12,*.pfx)|*.p12;*.pfx|"
    "Pliki PKCS#8 (*.pkcs8,*.bin,*.key)|*.pkcs8;*.bin;*.key|"
    "Pliki kluczy RSA PKCS#1 (*.pkcs1,*.bin,*.key)|*.pkcs1;*.bin;*.key|"
    "Pliki tekstowe PEM (*.pem,*.txt,*.key)|*.pem;*.txt;*.key|"
    "Pliki kluczy prywatnych SSH i PuTTY (*.ppk,*.bin,*.key,id_rsa,id_dsa,id_rsa2)|*.ppk;*.bin;*.key;id_rsa*;"
    "id_dsa*;id_rsa2*|"
    "Pliki kluczy prywatnych PVK (*.pvk)|*.pvk|"
    "Pliki kluczy prywatnych SFT (*.sft)|*.sft|"
    "Klucze prywatne (*.p12,*.pfx,*.pkcs8,*.ppk,*.bin*.pem,,*.key,*.pvk,*.pkcs1,*.txt)|*.p12;*.pfx;*.pkcs8;*.ppk;"
    "*.bin;*.pem;*.key;*.pvk;*.pkcs1;*.txt;id_dsa*;id_rsa*;id_rsa2*;*.sft|"
    "Certyfikaty (*.crt,*.cer,*.der,*.pem,*.p7c,*.p7b,*.spc)|*.crt;*.cer;*.der;*.pem;*.p7c;*.p7b;*.spc|"
    "Wszystkie pliki (*.*)|*.*||";

// Wiped when released.
struct SecretBytes {
    // The vector must not grow once filled, since a reallocation would free the old block without
    // wiping it. The declared destructor also rules out an implicit move, so passing a SecretBytes
    // on copies the bytes, and each copy wipes itself.
    std::vector<std::uint8_t> bytes;
    ~SecretBytes()
    {
        if (!bytes.empty())
            laSecureZero(bytes.data(), bytes.size());
    }
    ByteView view() const { return {bytes.data(), static_cast<CK_ULONG>(bytes.size())}; }
};

// Unlike UnsignedBytes this keeps leading zeros, so the EC private value goes to the token at its
// encoded length.
std::vector<std::uint8_t> Copy(ASNoctstr &value)
{
    if (value.length <= 0)
        return {};
    const std::uint8_t *data = value.valueData();
    return std::vector<std::uint8_t>(data, data + value.length);
}

// An INTEGER's content octets as the token's unsigned big integer: without
// the sign octet or other leading zeros (one zero octet for zero).
std::vector<std::uint8_t> UnsignedBytes(ASNoctstr &value)
{
    if (value.length <= 0)
        return {};
    const std::uint8_t *data = value.valueData();
    int zeros = 0;
    // The condition stops before the last octet: 00 8F becomes 8F, while a lone 00 stays as it is.
    while (zeros + 1 < value.length && data[zeros] == 0)
        ++zeros;
    return std::vector<std::uint8_t>(data + zeros, data + value.length);
}

// Borrows the vector's memory: the vector must outlive the view and stay unchanged while it is in
// use.
ByteView View(const std::vector<std::uint8_t> &bytes)
{
    return {bytes.data(), static_cast<CK_ULONG>(bytes.size())};
}

// An empty result stands for a failed encoding, which can't be confused with a real one, as DER
// has at least a tag and a length octet.
std::vector<std::uint8_t> Der(ASNobject &value)
{
    std::string der;
    if (!EncodeDer(value, der))
        return {};
    return std::vector<std::uint8_t>(der.begin(), der.end());
}

// The value must take up all the octets: data left over after it counts as a failure, and so does
// an exception from the parser.
template <class T>
bool ReadWhole(T &target, ASNoctstr &octets)
{
    try {
        return octets.length > 0 && target.readFrom(octets.valueData(), octets.length, 0) == octets.length;
    } catch (const std::exception &) {
        return false;
    }
}

// The parameters are held as an untyped element, so they are encoded again and read back as the
// type of `target`. Absent parameters are a failure.
bool ReadParameters(ASNobject &target, AlgorithmIdentifier &algorithm)
{
    if (!algorithm.parametersPresent)
        return false;
    try {
        const std::vector<std::uint8_t> der = Der(algorithm.parameters);
        return !der.empty() && target.readFrom(der.data(), static_cast<int>(der.size()), 0) ==
                                   static_cast<int>(der.size());
    } catch (const std::exception &) {
        return false;
    }
}

// The public part of a key as the token's attributes want it.
struct PublicParts {
    // Selects which of the groups below is filled; the others stay empty.
    CK_KEY_TYPE type = CK_UNAVAILABLE_INFORMATION;
    std::vector<std::uint8_t> modulus, exponent;          // RSA
    std::vector<std::uint8_t> ecParams, ecPoint;          // EC: DER parameters, DER OCTET STRING point
    std::vector<std::uint8_t> prime, subprime, base, y;   // DSA
    std::vector<std::uint8_t> id;                         // SHA-1 of the key octets
};

// The id is set before the key type is looked at, so it can be present even when the result is
// false. Run counts on this when it collects the certificates' ids.
bool PublicPartsOf(SubPubKeyInfo &info, PublicParts &out)
{
    out.type = KeyTypeOfKeyAlgorithm(info.algorithm.algorithm);
    std::uint8_t id[20];
    // Without an identifier the id stays empty, which SubjectForId treats as matching nothing.
    if (info.getKeyIdentifier(id))
        out.id.assign(id, id + sizeof id);
    try {
        switch (out.type) {
        case CKK_RSA:
            out.modulus = UnsignedBytes(info.rsaKey.modulus);
            out.exponent = UnsignedBytes(info.rsaKey.publicExponent);
            return !out.modulus.empty() && !out.exponent.empty();
        case CKK_EC: {
            out.ecParams = Der(info.algorithm.parameters);
            if (!info.algorithm.parametersPresent || out.ecParams.empty() || info.subjectPublicKey.length < 2)
                return false;
            // A BIT STRING's content opens with its count of unused bits, which isn't part of the
            // point, hence the minimum length of 2 above. An uncompressed P-256 point has 66
            // content octets here, of which 65 are kept and then wrapped as an OCTET STRING.
            ASNoctstr point;
            const std::uint8_t *bits = info.subjectPublicKey.octets();
            if (point.setValue(bits + 1, info.subjectPublicKey.length - 1) <= 0)
                return false;
            out.ecPoint = Der(point);
            return !out.ecPoint.empty();
        }
        case CKK_DSA: {
            DSAParameters parameters;
            // A DSA certificate may leave its parameters out and inherit them from the issuer;
            // such a key can't be described here and is refused.
            if (!ReadParameters(parameters, info.algorithm))
                return false;
            out.prime = UnsignedBytes(parameters.p);
            out.subprime = UnsignedBytes(parameters.q);
            out.base = UnsignedBytes(parameters.g);
            out.y = UnsignedBytes(info.dsaKey);
            return !out.y.empty();
        }
        default:
            return false;
        }
    } catch (const std::exception &) {
        // An exception from the parser makes the key unsupported and doesn't end the import.
        return false;
    }
}

// The first friendly name of a bag's attributes (BMPString or UTF8String).
CString FriendlyName(TypedPointerList<Attribute> *attributes)
{
    if (!attributes)
        return CString();
    Attribute *name = findAttribute(*attributes, oids::friendlyName);
    if (!name || name->attrValues.GetCount() == 0)
        return CString();
    ASNany *value = name->attrValues.GetHead();
    const std::uint8_t *data = value->contentData();
    const int length = value->contentLen;
    if (!data || length <= 0)
        return CString();
    // BMPString holds big-endian 16-bit units: 00 41 01 05 gives "A" and "ą". An odd length can't
    // be split into pairs, so it falls through to the empty name.
    if (value->tag == 0x1E && length % 2 == 0) {
        std::u16string wide;
        for (int i = 0; i < length; i += 2)
            wide.push_back(static_cast<char16_t>(data[i] << 8 | data[i + 1]));
        return CStringFromWide(wide.c_str(), static_cast<int>(wide.size()));
    }
    if (value->tag == 0x0C)
        return CStringFromUtf8(reinterpret_cast<const char *>(data), length);
    // With any other string type the caller falls back to the default name.
    return CString();
}

// The attribute lists run parallel to the keys or certificates. An index without a list gives
// null, which FriendlyName accepts.
TypedPointerList<Attribute> *AttributesAt(AttributeLists &lists, int index)
{
    ListPosition pos = lists.FindIndex(index);
    return pos ? lists.GetAt(pos) : nullptr;
}

// Serves a single Run, since the outcome and the id lists build up in the object. It keeps
// references to the device, contents and options, so these must outlive it.
class Importer {
public:
    Importer(tokendesk::P11Device &device, int slot, KeyFileContents &contents, const ImportOptions &options)
        : device_(device), slot_(slot), contents_(contents), options_(options)
    {
    }

    ImportOutcome Run()
    {
        // The certificates' key ids and subjects, to pair keys with them.
        int index = 0;
        // This pass covers all certificates before anything is written, because private keys go
        // first and need the subjects.
        for (ListPosition pos = contents_.certificates.GetHeadPosition(); pos; ++index) {
            SignedCertificate *certificate = contents_.certificates.GetNext(pos);
            PublicParts parts;
            // The result is ignored on purpose: an unsupported key still gets its entry, possibly
            // with an empty id, so that both vectors keep the index of the certificate list.
            PublicPartsOf(certificate->tbsCertificate.subjectPublicKeyInfo, parts);
            certificateIds_.push_back(parts.id);
            certificateSubjects_.push_back(Der(certificate->tbsCertificate.subject));
        }
        index = 0;
        // GetNext moves `pos`, and the index advances for unsupported and declined keys too, or
        // later keys would get their neighbours' attributes. Skipping private keys also skips the
        // public keys derived from them.
        for (ListPosition pos = contents_.keys.GetHeadPosition(); pos && Going() && !options_.skipPrivateKeys;
             ++index)
            ImportPrivateKey(*contents_.keys.GetNext(pos),
                             AttributesAt(contents_.extras.keyAttributes, index));
        // CString() is a null string, which ImportPublicKey takes as a request for the default
        // name.
        for (ListPosition pos = contents_.extras.publicKeys.GetHeadPosition(); pos && Going();)
            ImportPublicKey(*contents_.extras.publicKeys.GetNext(pos), CString());
        index = 0;
        for (ListPosition pos = contents_.certificates.GetHeadPosition(); pos && Going(); ++index)
            ImportCertificate(*contents_.certificates.GetNext(pos), static_cast<std::size_t>(index),
                              AttributesAt(contents_.extras.certAttributes, index));
        return outcome_;
    }

private:
    // Declined and unsupported objects don't stop the run; they are only counted.
    bool Going() const { return !outcome_.cancelled && outcome_.error == 0; }

    // The name in the file wins only when the option is on and the name isn't empty.
    CString LabelFor(TypedPointerList<Attribute> *attributes) const
    {
        if (options_.useFriendlyNames) {
            const CString friendly = FriendlyName(attributes);
            if (!friendly.isEmpty())
                return friendly;
        }
        return options_.defaultName;
    }

    // Asks when a confirmation is wanted; true to write.
    bool Confirm(ImportItem::Kind kind, const CString &label, const CString &description)
    {
        // Without a callback everything is written unasked.
        if (!options_.confirm)
            return true;
        ImportItem item;
        item.kind = kind;
        item.label = label;
        item.description = description;
        const int answer = options_.confirm(item);
        // Cancel ends the whole run through Going, while any answer other than Yes leaves out just
        // this object and counts it as skipped.
        if (answer == IDCANCEL) {
            outcome_.cancelled = true;
            return false;
        }
        if (answer != IDYES) {
            ++outcome_.skipped;
            return false;
        }
        return true;
    }

    // Records the result of a device call, which makes Going false on a failure. The token's own
    // code is fetched at once, before another call to the device could replace it.
    void Done(std::int32_t rv, const CString &label, bool privateKey = false)
    {
        if (rv == tokendesk::E_P11D_OK) {
            ++outcome_.written;
            return;
        }
        outcome_.error = rv;
        outcome_.failedRv = device_.GetLastRv();
        outcome_.failedLabel = label;
        outcome_.failedPrivateKey = privateKey;
    }

    std::vector<std::uint8_t> SubjectForId(const std::vector<std::uint8_t> &id) const
    {
        // Certificates without a computed id have an empty entry, so an empty id must not be
        // compared: it would pair a key with an unrelated subject. With several certificates for
        // one key, the first in the file decides.
        for (std::size_t i = 0; i < certificateIds_.size(); ++i)
            if (!id.empty() && certificateIds_[i] == id)
                return certificateSubjects_[i];
        return {};
    }

    static CString KeyDescription(SubPubKeyInfo &info, const std::vector<std::uint8_t> &id, const std::string &name)
    {
        // The extras only point into `id` and `name`, so both must live until the text is made.
        KeyTextExtras extras;
        extras.id = id.empty() ? nullptr : id.data();
        extras.idLength = id.size();
        extras.name = name.empty() ? nullptr : name.c_str();
        extras.abbreviate = true;
        CString text;
        PublicKeyInfoTextW(info, extras, text);
        return text;
    }

    void ImportPrivateKey(PrivateKeyInfo &key, TypedPointerList<Attribute> *attributes)
    {
        SubPubKeyInfo info;
        PublicParts parts;
        // The public half is worked out from the private key first, because the key type, the id
        // and the confirmation text depend on it. A failure here counts the key as unsupported,
        // and the run goes on.
        if (!PublicKeyInfoOfKeyFile(key, info) || !PublicPartsOf(info, parts)) {
            ++outcome_.unsupportedKeys;
            return;
        }
        const CString label = LabelFor(attributes);
        const std::string labelUtf8 = ToUtf8String(label);
        const char *labelArg = labelUtf8.empty() ? nullptr : labelUtf8.c_str();
        // The question comes before the private values are read, so a key can be accepted here and
        // still end up among the unsupported ones.
        if (!Confirm(ImportItem::kPrivateKey, label, KeyDescription(info, parts.id, labelUtf8)))
            return;
        // Taken from the certificate in the same file with the same key id; it stays empty when
        // there is none.
        const std::vector<std::uint8_t> subject = SubjectForId(parts.id);
        // The views point into `parts` and `subject`, which therefore have to stay alive up to the
        // device call.
        const ByteView id = View(parts.id), subjectView = View(subject);
        CK_OBJECT_HANDLE handle = 0;
        std::int32_t rv = tokendesk::E_P11D_OK;
        switch (parts.type) {
        case CKK_RSA: {
            RSAPrivateKey rsa;
            if (!ReadWhole(rsa, key.privateKey)) {
                ++outcome_.unsupportedKeys;
                return;
            }
            // Each value is wiped when the case's scope is left, also if the device call throws.
            SecretBytes d{UnsignedBytes(rsa.privateExponent)}, p{UnsignedBytes(rsa.prime1)},
                q{UnsignedBytes(rsa.prime2)}, dp{UnsignedBytes(rsa.exponent1)}, dq{UnsignedBytes(rsa.exponent2)},
                qinv{UnsignedBytes(rsa.coefficient)};
            rv = device_.CreateRsaPrivateKey(slot_, View(parts.modulus), View(parts.exponent), d.view(), p.view(),
                                             q.view(), dp.view(), dq.view(), qinv.view(), 1, 1, labelArg, id,
                                             subjectView, 1, 1, &handle);
            break;
        }
        case CKK_EC: {
            ECPrivateKey ec;
            // Zero means success here, unlike the bool helpers around it.
            if (key.extractECPrivateKey(ec) != 0) {
                ++outcome_.unsupportedKeys;
                return;
            }
            SecretBytes d{Copy(ec.privateKey)};
            rv = device_.CreateEcPrivateKey(slot_, d.view(), View(parts.ecParams), 1, labelArg, id, subjectView, 1,
                                            1, &handle);
            break;
        }
        case CKK_DSA: {
            // A DSA private key is a single INTEGER, and the domain parameters come from the
            // public part.
            ASNinteger x;
            if (!ReadWhole(x, key.privateKey)) {
                ++outcome_.unsupportedKeys;
                return;
            }
            SecretBytes value{UnsignedBytes(x)};
            rv = device_.CreateDsaPrivateKey(slot_, value.view(), View(parts.prime), View(parts.subprime),
                                             View(parts.base), 1, labelArg, id, subjectView, 1, 1, &handle);
            break;
        }
        default:
            ++outcome_.unsupportedKeys;
            return;
        }
        Done(rv, label, true);
        // The public key follows only if its private key was written, as a decline returns earlier
        // and a device error makes Going false. It is confirmed and counted by itself: one RSA key
        // with both questions answered Yes adds 2 to `written`.
        if (Going() && options_.savePublicKeys)
            WritePublicKey(info, parts, label, subject);
    }

    void ImportPublicKey(SubPubKeyInfo &info, const CString &label)
    {
        PublicParts parts;
        if (!PublicPartsOf(info, parts)) {
            ++outcome_.unsupportedKeys;
            return;
        }
        // The test is for null, not for empty, so an empty label passed on purpose would be kept.
        WritePublicKey(info, parts, label.isNull() ? options_.defaultName : label, SubjectForId(parts.id));
    }

    // Serves both derived public keys and those listed in the file. `parts` must come from a
    // successful PublicPartsOf call, since the vectors are passed on without a further check.
    void WritePublicKey(SubPubKeyInfo &info, const PublicParts &parts, const CString &label,
                        const std::vector<std::uint8_t> &subject)
    {
        const std::string labelUtf8 = ToUtf8String(label);
        const char *labelArg = labelUtf8.empty() ? nullptr : labelUtf8.c_str();
        if (!Confirm(ImportItem::kPublicKey, label, KeyDescription(info, parts.id, labelUtf8)))
            return;
        const ByteView id = View(parts.id), subjectView = View(subject);
        CK_OBJECT_HANDLE handle = 0;
        std::int32_t rv = tokendesk::E_P11D_OK;
        switch (parts.type) {
        case CKK_RSA:
            rv = device_.CreateRsaPublicKey(slot_, View(parts.modulus), View(parts.exponent), labelArg, id,
                                            subjectView, 0, 1, &handle);
            break;
        case CKK_EC:
            // The point goes out as the DER OCTET STRING made in PublicPartsOf, not as the bare
            // point.
            rv = device_.CreateEcPublicKey(slot_, View(parts.ecPoint), View(parts.ecParams), 1, labelArg, id,
                                           subjectView, 0, 1, &handle);
            break;
        case CKK_DSA:
            rv = device_.CreateDsaPublicKey(slot_, View(parts.y), View(parts.prime), View(parts.subprime),
                                            View(parts.base), 1, labelArg, id, subjectView, 0, 1, &handle);
            break;
        default:
            ++outcome_.unsupportedKeys;
            return;
        }
        Done(rv, label);
    }

    void ImportCertificate(SignedCertificate &certificate, std::size_t index, TypedPointerList<Attribute> *attributes)
    {
        const CString label = LabelFor(attributes);
        const std::string labelUtf8 = ToUtf8String(label);
        // The index is valid because Run adds one entry per certificate before the first write.
        const std::vector<std::uint8_t> &id = certificateIds_[index];
        // Confirm would return true without a callback anyway; the test spares building a text
        // that nobody sees.
        if (options_.confirm) {
            KeyTextExtras extras;
            extras.id = id.empty() ? nullptr : id.data();
            extras.idLength = id.size();
            extras.name = labelUtf8.empty() ? nullptr : labelUtf8.c_str();
            extras.abbreviate = true;
            CString text;
            CertificateTextW(certificate, extras, text);
            if (!Confirm(ImportItem::kCertificate, label, text))
                return;
        }
        const std::vector<std::uint8_t> der = Der(certificate);
        // Issuer and serial number are passed as complete DER elements with tag and length, as
        // PKCS#11 defines these attributes. The serial is thus not stripped by UnsignedBytes.
        const std::vector<std::uint8_t> issuer = Der(certificate.tbsCertificate.issuer);
        const std::vector<std::uint8_t> serial = Der(certificate.tbsCertificate.serialNumber);
        CK_OBJECT_HANDLE handle = 0;
        const std::int32_t rv = device_.CreateCertificate(
            slot_, &handle, View(der), View(certificateSubjects_[index]), labelUtf8.empty() ? nullptr : labelUtf8.c_str(),
            View(id), View(issuer), View(serial), 0, 1);
        Done(rv, label);
    }

    tokendesk::P11Device &device_;
    int slot_;
    KeyFileContents &contents_;
    const ImportOptions &options_;
    ImportOutcome outcome_;
    std::vector<std::vector<std::uint8_t>> certificateIds_;
    std::vector<std::vector<std::uint8_t>> certificateSubjects_;
};

}  // namespace

// The result is a UTF-8 literal that the caller must not free and has to convert, for example with
// U().
const char *KeyFileResultText(int code)
{
    switch (code) {
    case kKeyFileOk:
        return "OK";
    case kKeyFileUnreadable:
        return "Bład odczytu pliku wejściowego";
    case kKeyFileBadPassword:
        return "Niepoprawne hasło do pliku";
    case kKeyFileUnknownFormat:
        return "Niepoprawny lub nieobsługiwany format pliku";
    case kKeyFileNoMemory:
        return "Brak pamięci";
    case kKeyFileTooMany:
        return "Zbyt wiele kluczy/certyfikatów znajduje się w pliku";
    case kKeyFileNothingFound:
        return "Nie znaleziono wymaganego obiektu (brak kluczy/certyfikatów w pliku)";
    case kKeyFileNoMarkers:
        return "Plik nie zawiera wymaganych znaczników tekstowych";
    case kKeyFileBadBase64:
        return "Niepoprawne kodowanie BASE-64";
    case kKeyFileWriteError:
        return "Błąd zapisu do pliku";
    default:
        return "Nieokreślony błąd";
    }
}

// Four codes get a fuller sentence for the import box, and the others fall back to the short text
// of KeyFileResultText. Only the unreadable case names the path.
CString ImportReadFailureText(int code, const CString &path)
{
    switch (code) {
    case kKeyFileNoMemory:
        return U("Brak wystarczającej ilości pamięci na zakończenie zadania!");
    case kKeyFileUnknownFormat:
        return U("Niewłaściwy format wskazanego pliku!");
    case kKeyFileBadPassword:
        return U("Wprowadzono niewłaściwe hasło do pliku!");
    case kKeyFileUnreadable:
        return U("Nie można odczytać wskazanego pliku %1!").arg(path);
    default:
        return U(KeyFileResultText(code));
    }
}

// Covers the ways of closing the dialog that don't call WipePassword themselves.
ImportFileModel::~ImportFileModel() { WipePassword(); }

const char *ImportFileModel::BrowseFilter() { return kFilter; }

void ImportFileModel::OnFileChosen(const CString &path)
{
    filePath = path;
    // A name that is already there is kept, so choosing a second file doesn't change it. Only the
    // last suffix is dropped: "my.key.p12" gives "my.key".
    if (defaultName.isEmpty())
        defaultName = QFileInfo(path).completeBaseName();
}

// Returns 0 when the file can be read, else the id of the control the message concerns. The whole
// file is parsed as a trial and the contents are dropped, so the import has to read it again. On
// success `message` is left as it was.
int ImportFileModel::OnOK(CString &message) const
{
    if (filePath.isEmpty()) {
        message = U("Podaj nazwę pliku.");
        return kImportPathEdit;
    }
    KeyFileContents contents;
    // errno is cleared so that an old value isn't blamed on this file, and it is saved straight
    // after Read, before other calls can change it. If it is still 0, FileFailureReason falls back
    // to EIO.
    errno = 0;
    const int result = contents.Read(filePath, password);
    const int error = errno;
    if (result == kKeyFileOk)
        return 0;
    if (result == kKeyFileBadPassword) {
        message = U("Niepoprawne hasło do pliku ");
        return kImportPasswordEdit;
    }
    // Only an unreadable file has a system reason worth adding; for the other codes errno says
    // nothing about the cause.
    message = result == kKeyFileUnreadable ? FileFailureText(U(KeyFileResultText(result)), filePath, error)
                                           : U(KeyFileResultText(result));
    return kImportPathEdit;
}

CString ImportFileModel::ToolTipText(int control) const
{
    switch (control) {
    case 1:
        return U("Rozpoczyna import kluczy i certyfikatów na kartę zgodnie z wybranymi parametrami.");
    case 2:
        return U("Anuluje import i zamyka dialog.");
    case kImportNameEdit:
        // The tip depends on the current option, so it has to be fetched again after the box is
        // switched.
        if (useFriendlyNames)
            return U("Nazwa dla obiektów na karcie, dla których w pliku ta nazwa nie jest zapisana.\r\n\r\nJeśli w "
                     "pliku klucz lub certyfikat ma zapisaną przyjazną nazwę, to zostanie ona\r\nwykorzystana jako "
                     "nazwa dla utworzonego obiektu na karcie.");
        return U("Nazwa zostanie nadana dla wszystkich obiektów na karcie, niezależnie od tego,\r\nczy w pliku "
                 "zapisana jest przyjazna nazwa, czy też nie.");
    case kImportPasswordEdit:
        return U("Hasło do pliku. Wymagane, jeśli plik zawiera dane zaszyfrowane,\r\nzazwyczaj jest potrzebne dla "
                 "kluczy, zaś nie jest potrzebne dla certyfikatów.");
    case kImportBrowse:
        return U("Wybiera plik z kluczem i/lub certyfikatem do zaimportowania na kartę.");
    case kImportPathEdit:
        return U("Ścieżka do pliku z kluczem i/lub certyfikatem do zaimportowania na kartę.");
    case kImportConfirmEach:
        return U("Włączenie opcji spowoduje wyświetlenie przed zapisem każdego klucza i certyfikatu "
                 "szczegółowych\r\ninformacji o nim.");
    case kImportSavePublicKeys:
        return U("Włączenie opcji spowoduje zapisanie też dla każdego klucza prywatnego z pliku zapisanie\r\nna "
                 "karcie takze odpowiedniego klucza publicznego.\r\n\r\nKlucze publiczne nie są są zazwyczaj "
                 "potrzebne do działania większości aplikacji,\r\ngdyż wszystkie informacje nich zawarte można "
                 "uzyskać z klucza prywatnego lub skojarzonego\r\nz nim certyfikatu, natomiast zajmują tylko "
                 "miejsce na karcie.\r\n\r\nWłącz tę opcję, jeśli potrzebujesz mieć również zapisany na karcie "
                 "klucz publiczny.");
    case kImportFriendlyNames:
        return U("Jeśli w pliku z kluczem/certyfikatem zapisana jest przyjazna nazwa, to zostanie ona użyta "
                 "zamiast nazwy podanej powyżej.");
    case kImportDetails:
        return U("Wyświetla szczegóły dotyczące wybranego pliku, listę kluczy i certyfikatów wraz z ich "
                 "parametrami.");
    case kImportAdvanced:
        return U("Wyświetla na potwierdzenie okno z zaawansowanymi parametrami dla zapisania obiektu na "
                 "karcie,\r\ngdzie można wybrać nazwę, identyfikator i inne.");
    default:
        // A null string tells that the control has no tip.
        return CString();
    }
}

void ImportFileModel::WipePassword()
{
    // The characters are overwritten first, as assigning an empty string alone would release the
    // buffer with the password still in it.
    password.fill(QChar(u'\0'));
    password = EmptyCString();
}

ImportSettings ImportSettings::Read()
{
    ImportSettings settings;
    // The current member is handed over as the fallback, so a value missing from the registry
    // keeps its default.
    settings.confirmation = ReadUserDword("importPkcs12Confirmation", settings.confirmation);
    settings.useFriendlyNames = ReadUserDword("useFriendlyNames", settings.useFriendlyNames);
    // This value is accepted in two forms, a DWORD or binary data, and the DWORD is tried first.
    if (auto dword = ReadDeskDword(RegistryHive::CurrentUser, kTokenDeskKey, "savePublicKeys")) {
        settings.savePublicKeys = *dword;
    } else {
        RegistryKey key;
        RegistryValue value;
        if (RegistryKey::open(RegistryHive::CurrentUser, kTokenDeskKey, key) == 0 &&
            key.queryValue("savePublicKeys", value) == 0 && value.type == orvalis::platform::kRegBinary &&
            !value.data.empty()) {
            std::uint32_t number = 0;
            // The bytes are read as little-endian, up to four of them: 01 00 00 00 gives 1, and a
            // single 01 gives 1 as well. The cast comes before the shift because a fourth byte of
            // 80 or more would overflow a signed int.
            for (std::size_t i = 0; i < value.data.size() && i < 4; ++i)
                number |= static_cast<std::uint32_t>(value.data[i]) << (8 * i);
            settings.savePublicKeys = number;
        }
    }
    return settings;
}

bool ImportSettings::Write() const
{
    const std::uint32_t mode = confirmation >= 2 ? 2 : confirmation;
    // The chain stops at the first failure, so false can mean that some of the values were already
    // saved. The flags are stored as 0 or 1 whatever number was read, and the mode is capped at 2.
    return WriteUserDword("importPkcs12Confirmation", mode) &&
           WriteUserDword("useFriendlyNames", useFriendlyNames ? 1 : 0) &&
           WriteUserDword("savePublicKeys", savePublicKeys ? 1 : 0);
}

void ImportSettings::ApplyTo(ImportFileModel &model) const
{
    // One stored number carries two boxes: 0 clears both, 1 sets confirmation alone, and 2 or more
    // sets the advanced window too.
    model.confirmEachObject = confirmation != 0 ? 1 : 0;
    model.advancedOptions = confirmation >= 2 ? 1 : 0;
    model.useFriendlyNames = useFriendlyNames != 0 ? 1 : 0;
    model.savePublicKeys = savePublicKeys != 0 ? 1 : 0;
}

ImportSettings ImportSettings::From(const ImportFileModel &model)
{
    ImportSettings settings;
    // The reverse of ApplyTo. The advanced option counts only together with confirmation, so a
    // model with advanced on and confirmation off is saved as 0 and comes back with both off.
    settings.confirmation = model.confirmEachObject == 0 ? 0 : (model.advancedOptions ? 2 : 1);
    settings.useFriendlyNames = model.useFriendlyNames ? 1 : 0;
    settings.savePublicKeys = model.savePublicKeys ? 1 : 0;
    return settings;
}

int KeyFileContents::Read(const CString &path, const CString &password)
{
    std::string pathUtf8, passwordUtf8;
    try {
        // A path or password that can't be converted is reported as an unreadable file, and the
        // parser isn't called.
        pathUtf8 = ToUtf8String(path);
        passwordUtf8 = ToUtf8String(password);
    } catch (const std::exception &) {
        laSecureWipe(passwordUtf8);
        return kKeyFileUnreadable;
    }
    const int result = ParseKeyCertFile(pathUtf8, passwordUtf8, keys, certificates, &extras);
    // The UTF-8 copy of the password is wiped here whatever the parser returned; the caller's own
    // string stays its responsibility.
    laSecureWipe(passwordUtf8);
    return result;
}

ImportOutcome ImportKeyFileObjects(tokendesk::P11Device &device, int slot, KeyFileContents &contents,
                                   const ImportOptions &options)
{
    // The temporary Importer lives until the end of this statement, so its references to the
    // arguments stay valid throughout Run.
    return Importer(device, slot, contents, options).Run();
}

CString ImportConfirmationText(const ImportItem &item)
{
    // The key headings end in a line break, as the description starts on a line of its own; the
    // certificate heading ends in a space and the description continues it.
    const char *what = item.kind == ImportItem::kPrivateKey  ? "Czy zapisać na karcie klucz prywatny:\n"
                       : item.kind == ImportItem::kPublicKey ? "Czy zapisać na karcie klucz publiczny:\n"
                                                             : "Czy zapisać na karcie certyfikat ";
    return U(what) + item.description;
}

CString ImportWriteFailureText(const ImportOutcome &outcome, const CString &errorText, bool cardToken)
{
    // Both texts go into a single arg() call, which fills the places in one pass. With two chained
    // calls, a label containing "%2" would itself be replaced.
    CString text = U("Nie udało się zapisać na karcie obiektu '%1': %2").arg(outcome.failedLabel, errorText);
    // These codes are read as the card turning down the kind of object. The hint is added only
    // when the object was a private key and the token is a card, so other failures, such as a lack
    // of space, show just the error text.
    const bool refusal = outcome.failedRv == CKR_GENERAL_ERROR || outcome.failedRv == CKR_FUNCTION_NOT_SUPPORTED ||
                         outcome.failedRv == CKR_TEMPLATE_INCONSISTENT;
    if (cardToken && outcome.failedPrivateKey && refusal)
        text += U("\n\nKarta nie przyjmuje kluczy prywatnych utworzonych poza nią. Z pliku można na nią zapisać "
                  "certyfikaty i klucze publiczne; klucz prywatny trzeba wygenerować na karcie.");
    return text;
}
