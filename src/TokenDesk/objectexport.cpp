// The export commands of keys, certificates and data objects.

#include <sys/stat.h>

#include <QFile>

#include <cerrno>
#include <memory>

#include "labasic/lasecure.h"
#include "labasic/lawiped.h"
#include "libasn/asnoids.h"
#include "libcms/continfo.h"
#include "libcms/sgndata.h"
#include "libpkcs12/pfx.h"
#include "libpkcs12/pfxpbes2encryption.h"
#include "file/fileio.h"
#include "libutils/src/regularfile.h"
#include "libx509/rsablob.h"
#include "libx509/subpubkeyinfo.h"
#include "src/TokenDesk/certificateobj.h"
#include "src/TokenDesk/commandids.h"
#include "src/TokenDesk/dataobj.h"
#include "src/TokenDesk/filefailure.h"
#include "src/TokenDesk/keynodes.h"
#include "src/TokenDesk/objectcommands.h"
#include "src/TokenDesk/seededrandom.h"
#include "src/TokenDesk/sshkeyfiles.h"
#include "src/TokenDesk/token.h"

// The literals here are UTF-8 with Polish letters, so they must go through fromUtf8 to reach Qt
// intact.
#define U(text) QString::fromUtf8(text)

namespace {

using Bytes = std::vector<std::uint8_t>;

// The message texts stay plain char arrays with static storage. Helpers such as KeyParts and
// SshRefusal can then return a pointer to one as the refusal and null as consent, and Refuse turns
// it into a CString when it is shown.
const char kCaption[] = "Eksport klucza";
const char kCertificateCaption[] = "Eksport certyfikatu";
const char kOnlyRsa[] = "Wybrany format pliku obsługuje tylko klucze RSA.";
const char kOnlyRsaAndEc[] = "Wybrany format pliku obsługuje tylko klucze RSA i EC.";
const char kNotExportable[] = "Nie można odczytać klucza prywatnego z karty (klucz nie pozwala się wyeksportować).";
const char kNoSshCurve[] =
    "Krzywa eliptyczna klucza nie ma nazwy w formatach SSH (obsługiwane są krzywe P-256, P-384 i P-521).";
const char kNoPassword[] =
    "Format PRIVATEKEYBLOB nie pozwala zabezpieczyć klucza hasłem. Zostaw hasło puste albo wybierz format PVK.";

// Writes the whole file; a secret file is made for its owner only (0600).
bool WriteFile(const CString &path, const std::string &content, bool secret) {
    namespace platform = orvalis::platform;
    // The mode passed here takes effect when the file is created, and the umask may narrow it
    // further. A file that already exists keeps the permissions it had.
    const platform::FileHandle fd = platform::openOrCreateRegularFile(QFile::encodeName(path).constData(),
                                                                      platform::kFileWrite, true, secret ? 0600 : 0644);
    if (fd == platform::kInvalidFileHandle) return false;
    // Tightens an existing file to its owner before a single byte of the secret goes in. If the
    // mode cannot be set, nothing is written and the call fails.
    bool ok = !secret || ::fchmod(fd, 0600) == 0;
    ok = ok && platform::writeFile(fd, content.data(), content.size());
    // closeFile stands first in the expression so that the handle is closed even after a failed
    // write. A failing close also counts as a failed write, since buffered data may be lost there.
    return platform::closeFile(fd) && ok;
}

// An encode result of zero or less becomes an empty string. Callers throughout test for empty as
// the sign of failure, so a valid encoding must never be confused with it.
std::string Der(ASNobject &object) {
    Bytes der;
    if (object.encode(der) <= 0) return std::string();
    return std::string(der.begin(), der.end());
}

// The password as UTF-16; the caller wipes it. No other copy is left.
std::u16string PasswordUtf16(const SecureBuffer &password) {
    // The size taken below is in UTF-16 units, not characters: a letter outside the basic plane
    // counts as two. The intermediate QString is overwritten in place once its content has been
    // copied out.
    QString text = QString::fromUtf8(reinterpret_cast<const char *>(password.data()), static_cast<int>(password.size()));
    std::u16string out(reinterpret_cast<const char16_t *>(text.utf16()), static_cast<std::size_t>(text.size()));
    text.fill(QChar(u'\0'));
    return out;
}

// PKCS#8 of the key, encrypted (PBES2, AES-256, PBKDF2 with SHA-256) when a
// password is given. Empty when it cannot be made.
std::string Pkcs8(PrivateKeyInfo &info, const SecureBuffer &password, bool &encrypted) {
    // Tells the caller which PEM label fits, "ENCRYPTED PRIVATE KEY" or "PRIVATE KEY". It is set
    // before anything can fail, and an empty password means the key is encoded in clear.
    encrypted = !password.empty();
    if (!encrypted) return Der(info);
    // One draw of 32 bytes serves two purposes: bytes 0 to 15 become the key derivation salt and
    // bytes 16 to 31 the cipher's initialisation vector. The ranges must not overlap, and both are
    // new for each export.
    std::uint8_t random[32];
    if (!FillRandomFromSeed(random, sizeof random, nullptr, 0)) return std::string();
    PfxPbes2Config config;
    config.Prf = 2;
    config.Algo = 2;
    config.Iterations = 2048;
    config.Iv->assign(random + 16, random + 32);
    PfxSaltBuffer salt(random, random + 16);
    std::u16string secret = PasswordUtf16(password);
    std::string out;
    try {
        PfxPbes2Encryption encryption(config, secret, salt);
        std::unique_ptr<EncryptedPrivateKeyInfo> sealed(encryption.encryptPrivateKey(info));
        if (sealed) out = Der(*sealed);
    } catch (const std::exception &) {
        // A throw from the encryption is reported like any other failure, as an empty result.
        // Control then still reaches the wipe below, which is why the password is not wiped inside
        // the try block.
        out.clear();
    }
    laSecureWipe(secret);
    return out;
}

// The issuers of `certificate` among the token's certificates, nearest first.
std::vector<CertificateObj *> IssuersOf(Token &token, CertificateObj *certificate) {
    // Climbs by comparing the issuer name of the current certificate with the subject names on the
    // token. With a user certificate issued by B, and B issued by root R, the result is B, R. The
    // walk ends at R because its subject equals its issuer. The starting certificate is not added
    // at the start; the caller puts it in its own list.
    std::vector<CertificateObj *> chain;
    CertificateObj *at = certificate;
    // The depth limit caps the result at ten issuers. A certificate that did not decode has no
    // names to compare, so it ends the walk too.
    for (int depth = 0; at != nullptr && at->isDecoded && depth < 10; ++depth) {
        TBSCertificate &tbs = at->certificate.tbsCertificate;
        if (tbs.subject == tbs.issuer) break;
        CertificateObj *next = nullptr;
        // When several certificates carry the wanted subject, the first one in the token's list
        // order is taken.
        for (ListPosition pos = token.certificates.GetHeadPosition(); pos;) {
            CertificateObj *c = token.certificates.GetNext(pos);
            if (c != at && c->isDecoded && c->certificate.tbsCertificate.subject == tbs.issuer) {
                next = c;
                break;
            }
        }
        // An issuer that was already collected ends the walk, so certificates that name each other
        // in a ring do not fill the chain up to the depth limit.
        for (CertificateObj *seen : chain)
            if (seen == next) next = nullptr;
        if (next == nullptr) break;
        chain.push_back(next);
        at = next;
    }
    return chain;
}

// Prefers the bytes stored on the token, because the signature covers that exact encoding and
// encoding the decoded form again could yield different bytes. The decoded form is the fallback
// when no value is stored.
std::string CertificateDer(CertificateObj *certificate) {
    CK_ULONG length = 0;
    const std::uint8_t *value = certificate->GetValue(&length);
    if (value != nullptr && length > 0) return std::string(reinterpret_cast<const char *>(value), length);
    return certificate->isDecoded ? Der(certificate->certificate) : std::string();
}

// A certificate without any encoding yields an empty string instead of a PEM block with nothing in
// it.
std::string CertificatePem(CertificateObj *certificate) {
    const std::string der = CertificateDer(certificate);
    if (der.empty()) return std::string();
    return PemText("CERTIFICATE", reinterpret_cast<const std::uint8_t *>(der.data()), der.size());
}

// A certificate read again from its DER; null when it does not decode.
SignedCertificate *CertificateCopy(CertificateObj *certificate) {
    const std::string der = CertificateDer(certificate);
    if (der.empty()) return nullptr;
    // The unique_ptr frees the object if decoding fails. On success release() hands it to the
    // caller, so the message being built gets a certificate of its own and not the token's object.
    auto copy = std::make_unique<SignedCertificate>();
    if (copy->readFrom(reinterpret_cast<const std::uint8_t *>(der.data()), static_cast<int>(der.size()), 0) <= 0)
        return nullptr;
    return copy.release();
}

// PKCS#7 signed data without signers carrying the certificates.
std::string Pkcs7Certificates(const std::vector<CertificateObj *> &certificates) {
    // This is the certificates-only use of SignedData: the inner content type is plain data,
    // marked as having no content, and no signer is added. One certificate that cannot be copied
    // fails the whole message, so the user does not get a file with a silently shortened chain.
    ContentInfo<SignedData> message;
    message.contentType = oids::id_signedData;
    message.contentPresent = true;
    SignedData &data = message.content.inner;
    data.version.setUint64(1);
    data.encapContentInfo.contentType = oids::id_data;
    data.encapContentInfo.contentPresent = false;
    for (CertificateObj *c : certificates) {
        SignedCertificate *copy = CertificateCopy(c);
        if (copy == nullptr) return std::string();
        data.certificates.AddTail(copy);
    }
    // The certificates field is optional in SignedData, so its presence has to be flagged besides
    // filling the list.
    data.certificatesPresent = true;
    return Der(message);
}

// The Netscape certificate sequence: its type and [0] SEQUENCE OF Certificate.
std::string NetscapeCertificates(const std::vector<CertificateObj *> &certificates) {
    // Reuses the ContentInfo wrapper with another inner type: a plain list of certificates in
    // place of SignedData. As with PKCS#7, a single certificate that does not decode makes the
    // result empty.
    ContentInfo<ASNsequenceList<SignedCertificate>> sequence;
    sequence.contentType = oids::netscape_cert_sequence;
    sequence.contentPresent = true;
    for (CertificateObj *c : certificates) {
        SignedCertificate *copy = CertificateCopy(c);
        if (copy == nullptr) return std::string();
        sequence.content.inner.AddTail(copy);
    }
    return Der(sequence);
}

std::string Pem(const char *label, const std::string &der) {
    return PemText(label, reinterpret_cast<const std::uint8_t *>(der.data()), der.size());
}

// The key taken apart for the SSH, PuTTY and Windows formats; 0 done, else
// the text of the refusal.
const char *KeyParts(PrvKey &key, SshKeyParts &parts) {
    // Three failures end in the same answer, kNotExportable: the key object cannot be built, its
    // numbers cannot be split, or something throws. Another key type returns early with its own
    // text, because there the choice of format is at fault and not the key.
    try {
        if (key.GetKeyType() == CKK_RSA) {
            RSAPrivateKey rsa;
            if (key.MakeRsaPrivateKey(rsa) && SshKeyPartsFromRsa(rsa, parts)) return nullptr;
        } else if (key.GetKeyType() == CKK_EC) {
            ECPrivateKey ec;
            if (key.MakeEcPrivateKey(ec) && SshKeyPartsFromEc(ec, parts)) return nullptr;
        } else {
            return kOnlyRsaAndEc;
        }
    } catch (const std::exception &) {
    }
    return kNotExportable;
}

// Whether an SSH-2 format can carry the key; the refusal otherwise.
const char *SshRefusal(const SshKeyParts &parts) {
    // Tested before the algorithm name so that an EC key on an unnamed curve gets the message
    // about curves, and not the general one saying that only RSA and EC work.
    if (parts.type == SshKeyParts::kEc && parts.curve.empty()) return kNoSshCurve;
    return SshAlgorithmName(parts).empty() ? kOnlyRsaAndEc : nullptr;
}

std::string PasswordText(const SecureBuffer &password) {
    return std::string(reinterpret_cast<const char *>(password.data()), password.size());
}

// Whether the token lets the key's private values out in clear: not for a
// key it marks sensitive or not extractable.
bool PrivatePartReadable(PrvKey &key) {
    // Without attributes nothing is known about the key, so it counts as not readable. An
    // attribute that GetBool cannot deliver does not refuse by itself: the key is turned down if
    // CKA_SENSITIVE is read as true or CKA_EXTRACTABLE as false. After that the key type still has
    // to be one of those listed.
    const tokendesk::CardAttributes *attributes = key.GetPrivateKeyObject();
    if (attributes == nullptr) return false;
    bool flag = false;
    if (attributes->GetBool(CKA_SENSITIVE, flag) && flag) return false;
    if (attributes->GetBool(CKA_EXTRACTABLE, flag) && !flag) return false;
    switch (key.GetKeyType()) {
    case CKK_RSA: case CKK_DSA: case CKK_EC: case CKK_DH: case CKK_X9_42_DH: return true;
    default: return false;
    }
}

// `from` read again into `info`.
bool CopyPublicKeyInfo(SubPubKeyInfo &from, SubPubKeyInfo &info) {
    Bytes der;
    // Copies by encoding to DER and decoding that, so the copy has gone through a full round trip.
    // Either step failing makes the result false, and `info` must then not be used.
    return from.encode(der) > 0 && info.readFrom(der, 0) > 0;
}

// The public key of a private key: its own numbers, else the paired public
// key's, else its certificate's.
bool PublicKeyOf(PrvKey &key, SubPubKeyInfo &info) {
    try {
        SubPubKeyInfo own;
        if (key.MakePublicKeyInfo(own) && CopyPublicKeyInfo(own, info)) return true;
        SubPubKeyInfo paired;
        if (key.pairedPublicKey != nullptr && key.pairedPublicKey->MakePublicKeyInfo(paired) &&
            CopyPublicKeyInfo(paired, info))
            return true;
        // A key may have several certificates. The first decoded one whose key information can be
        // copied is used.
        for (CertificateObj *c : key.certificates)
            if (c->isDecoded && CopyPublicKeyInfo(c->certificate.tbsCertificate.subjectPublicKeyInfo, info)) return true;
    } catch (const std::exception &) {
    }
    return false;
}

// Whether the SSH-2 formats carry the key: RSA, or EC on a curve SSH names.
bool SshCarries(CardObjectInfo &node, CK_ULONG keyType) {
    if (keyType == CKK_RSA) return true;
    if (keyType != CKK_EC) return false;
    try {
        ECDomainParameters parameters(0x30);
        // Both parts matter: the curve parameters must decode, and the curve must have an SSH
        // name. This lets the dialog leave out the SSH-2 and PuTTY types in advance, while
        // SshRefusal checks again when the file is written.
        return node.DecodeEcParams(parameters) && !SshCurveName(parameters).empty();
    } catch (const std::exception &) {
        return false;
    }
}

// The file types that can carry the private key.
void AddKeyFormats(ExportFormatList &list, PrvKey &key) {
    // Format numbers come in pairs: the text twin of a binary type has the same low bits plus
    // 0x80000000, so 0x10 is the DER form and 0x80000010 the PEM form. ExportKeyOrCertificate
    // branches on these numbers, so a type added here also needs a branch there.
    const CK_ULONG keyType = key.GetKeyType();
    const bool traditional = keyType == CKK_RSA || keyType == CKK_DSA || keyType == CKK_EC;
    const bool ssh = SshCarries(key, keyType);
    CK_ULONG pLength = 0, qLength = 0;
    const std::uint8_t *p = key.GetPrime(&pLength), *q = key.GetSubprime(&qLength);
    CK_ULONG nLength = 0;
    // The top bit of the first byte must be set and the byte count even. A 256-byte modulus
    // starting with 0xC1 has 2048 bits and splits into two 128-byte halves. One starting with 0x7F
    // has 2047 bits and is turned down, as is a modulus of 129 bytes.
    const std::uint8_t *n = key.GetModulus(&nLength);
    // RSA in fields of half the modulus: a bit length of a multiple of 16.
    const bool blob = (keyType == CKK_RSA && n != nullptr && nLength > 0 && n[0] >= 0x80 && nLength % 2 == 0) ||
                      (keyType == CKK_DSA && DssBlobFits(p, pLength, q, qLength));
    list.Add(0x1, "Klucz w postaci PKCS#8 (*.pkcs8,*.p8)", "*.pkcs8;*.p8");
    list.Add(0x80000001u, "Klucz w postaci PKCS#8 tekstowy (*.pem,*.key,*.pkcs8)", "*.pem;*.key;*.pkcs8");
    list.Add(0x4, "Klucz i certyfikaty w formacie PKCS#12/PFX (*.pfx,*.p12)", "*.pfx;*.p12");
    // The three key types share one format number and one pattern list, and only the visible text
    // differs. WriteTraditionalKey picks the structure from the key type when it writes.
    if (traditional) {
        const char *raw = keyType == CKK_DSA  ? "Klucz prywatny DSA binarny (*.dsa, *.prv,*.bin,*.key)"
                          : keyType == CKK_EC ? "Klucz prywatny EC binarny (*.eck, *.prv,*.bin,*.key)"
                                              : "Klucz prywatny RSA binarny (*.rsa, *.prv,*.bin,*.key)";
        list.Add(0x10, raw, "*.rsa;*.dsa;*.eck;*.prv;*.bin;*.key");
        list.Add(0x80000010u, "Klucz w postaci tekstowej OpenSSL PEM (*.key,*.pem,*.txt)", "*.key;*.pem;*.txt");
    }
    if (keyType == CKK_RSA) list.Add(0x4000, "Klucz prywatny SSH-1(*.ppk,*.prv,*.bin,*.key)", "*.ppk;*.prv;*.bin;*.key");
    if (ssh) list.Add(0x10000, "Klucz prywatny PuTTY(*.ppk,*.prv,*.bin,*.key)", "*.ppk;*.prv;*.bin;*.key");
    if (blob) {
        list.Add(0x40000, "Klucz prywatny MS CryptoAPI PRIVATEKEYBLOB(*.bin,*.key)", "*.bin;*.key");
        list.Add(0x80000, "Klucz prywatny PVK(*.pvk)", "*.pvk");
    }
    if (ssh) list.Add(0x80008000u, "Klucz prywatny SSH-2(*.ppk,*.prv,*.bin,*.key)", "*.ppk;*.prv;*.bin;*.key");
}

// The file types of a public key; SSH-2 only for a key it can name.
void AddPublicKeyFormats(ExportFormatList &list, SubPubKeyInfo &info) {
    list.Add(0x8, "Klucz publiczny binarny (*.pub,*.bin,*.key)", "*.pub;*.bin;*.key");
    list.Add(0x80000008u, "Klucz tekstowy PEM OpenSSL (*.key,*.pem,*.txt)", "*.key;*.pem;*.txt");
    SshKeyParts parts;
    // The key is taken apart already here, before the dialog opens, so that SSH2 is listed just
    // for keys that Rfc4716PublicKey can later be given.
    if (SshKeyPartsFromPublicKeyInfo(info, parts) && SshRefusal(parts) == nullptr)
        list.Add(0x80008000u, "Klucz w formacie SSH2 (*.key,*.pub,*.ppuk,*.ssh)", "*.key;*.pub;*.ppuk;*.ssh");
}

// Two of these types, 0x80000020 and 0x80000100, can also take the private key when its box is
// ticked, since a PEM file may hold several blocks one after another.
void AddCertificateFormats(ExportFormatList &list) {
    list.Add(0x20, "Certyfikat X-509 w formacie DER (*.der,*.cer,*.crt)", "*.der;*.cer;*.crt");
    list.Add(0x80000020u, "Certyfikat(y) X-509 w formacie PEM (*.pem, *.cer,*.crt,*.txt)", "*.pem;*.cer;*.crt;*.txt");
    list.Add(0x100, "Certyfikat(y) w formacie PKCS#7 (*.p7c,*.p7b)", "*.p7c;*.p7b");
    list.Add(0x80000100u, "Certyfikat(y) PEM PKCS#7 (*.pem, *.p7c,*.p7b,*.txt)", "*.pem;*.p7c;*.p7b;*.txt");
    list.Add(0x200, "Certyfikat(y) w formacie Netscape (*.nseq,*.cer,*.crt,*.txt)", "*.nseq;*.cer;*.crt;*.txt");
    list.Add(0x80000200u, "Certyfikat(y) w formacie Netscape PEM(*.pem, *.cer,*.crt,*.txt)",
             "*.pem;*.cer;*.crt;*.txt");
}

// The object's attributes as the text forms carry them, before its PEM
// block (PEM readers skip what precedes the block), laid out as `openssl
// pkcs12` prints a bag's: its identifier and label. Empty without either.
std::string AttributeLines(CardObjectInfo &object) {
    std::string lines;
    CK_ULONG idLength = 0;
    const std::uint8_t *id = object.GetId(&idLength);
    if (id != nullptr && idLength > 0) lines += "    localKeyID: " + BytesToHexString(id, idLength) + "\n";
    // Control characters in the label are replaced by spaces below, because a line break inside it
    // would start a new line that could be read as an attribute or as a PEM boundary. The
    // comparison is made on unsigned values, so the UTF-8 bytes of Polish letters, 0x80 and above,
    // stay as they are.
    std::string label;
    try {
        label = CStringToUtf8(object.GetLabel());
    } catch (const std::exception &) {
        // A label that cannot be converted is left out, while the identifier line found before it
        // is still written.
        label.clear();
    }
    // One line whatever the label holds.
    for (char &c : label)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    if (!label.empty()) lines += "    friendlyName: " + label + "\n";
    return lines.empty() ? lines : "Bag Attributes\n" + lines;
}

// The command's boxes, under the caption of what is exported.
struct ExportUi {
    ObjectCommandUi &commands;
    const char *caption;
};

// Returns 0, the "nothing exported" result, so that a caller can show the box and leave in one
// statement.
int Refuse(ExportUi &ui, const CString &text) {
    ui.commands.Ask(text, U(ui.caption), MB_OK | MB_ICONERROR);
    return 0;
}

int Refuse(ExportUi &ui, const char *text) { return Refuse(ui, U(text)); }

int Unsupported(ExportUi &ui) {
    return Refuse(ui, "Wybrany format pliku nie jest obsługiwany przez ten program.");
}

// Joins the write and its error box: 1 when the file was written and closed, 0 after the user has
// seen why not.
int Written(ExportUi &ui, const CString &path, const std::string &content, bool secret) {
    if (!WriteFile(path, content, secret)) return Refuse(ui, FileFailureText(U("Błąd zapisu pliku"), path, errno));
    return 1;
}

// RSAPrivateKey, ECPrivateKey or the DSA sequence, as DER or in PEM (after
// `attributes`, the text form's attribute lines).
int WriteTraditionalKey(PrvKey &key, std::uint32_t format, const std::string &attributes, const CString &path,
                        ExportUi &ui) {
    // An empty `der` is the one sign of failure here, whether the key could not be read, did not
    // encode or threw. `label` is set in the same statement as `der`, so it is never null once the
    // check for empty has passed.
    LaWipedText der;
    const char *label = nullptr;
    try {
        if (key.GetKeyType() == CKK_RSA) {
            RSAPrivateKey rsa;
            if (key.MakeRsaPrivateKey(rsa)) der = Der(rsa), label = "RSA PRIVATE KEY";
        } else if (key.GetKeyType() == CKK_EC) {
            ECPrivateKey ec;
            if (key.MakeEcPrivateKey(ec)) der = Der(ec), label = "EC PRIVATE KEY";
        } else if (key.GetKeyType() == CKK_DSA) {
            DSAPrivateKey dsa;
            if (key.MakeDsaPrivateKey(dsa)) der = Der(dsa), label = "DSA PRIVATE KEY";
        } else {
            return Refuse(ui, "Wybrany format pliku obsługuje tylko klucze RSA, DSA i EC.");
        }
    } catch (const std::exception &) {
        der.clear();
    }
    if (der.empty()) return Refuse(ui, kNotExportable);
    // The binary form has nowhere to put the attribute lines, so they are used in the text form
    // alone.
    if ((format & kExportTextForm) == 0) return Written(ui, path, der, true);
    LaWipedText text;
    text = attributes + Pem(label, der);
    return Written(ui, path, text, true);
}

// The PRIVATEKEYBLOB of an RSA or DSA key into `blob`; the refusal when it
// cannot be made, else null.
const char *KeyBlob(PrvKey &key, bool signature, std::string &blob) {
    try {
        if (key.GetKeyType() == CKK_DSA) {
            DSAPrivateKey dsa;
            if (key.MakeDsaPrivateKey(dsa)) blob = DssPrivateKeyBlob(dsa);
            // A DSA key leaves here in either case, so the RSA code below never sees it.
            return blob.empty() ? kNotExportable : nullptr;
        }
        if (key.GetKeyType() != CKK_RSA) return "Wybrany format pliku obsługuje tylko klucze RSA i DSA.";
        RSAPrivateKey rsa;
        if (!key.MakeRsaPrivateKey(rsa)) return kNotExportable;
        const std::uint32_t algId = signature ? 0x2400 : 0xA400;  // CALG_RSA_SIGN, CALG_RSA_KEYX
        std::uint32_t length = 0;
        // The first call passes no buffer and just learns the length; the second fills a buffer of
        // that size. A refusal at this point is put down to the key length, since the format
        // stores the primes and exponents in fields of fixed size derived from the modulus.
        if (writeRsaPrivateKeyBlob(rsa, nullptr, length, algId) != 1 || length == 0)
            return "Klucza nie można zapisać w tym formacie: długość klucza RSA musi być wielokrotnością 16 bitów.";
        blob.assign(length, '\0');
        if (writeRsaPrivateKeyBlob(rsa, reinterpret_cast<std::uint8_t *>(blob.data()), length, algId) <= 0)
            laSecureWipe(blob);
    } catch (const std::exception &) {
        laSecureWipe(blob);
    }
    return blob.empty() ? kNotExportable : nullptr;
}

// PRIVATEKEYBLOB, alone or in a PVK file (RC4 under the password when one
// is given). A DSA key is a signature key.
int WriteKeyBlob(PrvKey &key, std::uint32_t format, const SecureBuffer &password, const CString &path,
                 ExportUi &ui) {
    // Refuses instead of ignoring the password: the user who typed one would otherwise get an
    // unprotected key and believe it was encrypted.
    if (format == kExportPrivateKeyBlob && !password.empty()) return Refuse(ui, kNoPassword);
    // An RSA key counts as a signature key just when the signature flag is set and the key
    // exchange flag is not. With both flags, or with neither, it is written as a key exchange key.
    // The same answer picks the algorithm in the blob and the key number in the PVK header, 2 or
    // 1, so the two agree.
    const bool signature = key.GetKeyType() == CKK_DSA ||
                           ((key.cspKeySpec & kCspSignature) != 0 && (key.cspKeySpec & kCspKeyExchange) == 0);
    LaWipedText blob;
    if (const char *refusal = KeyBlob(key, signature, blob)) return Refuse(ui, refusal);
    if (format == kExportPrivateKeyBlob) return Written(ui, path, blob, true);
    std::uint8_t salt[16];
    if (!password.empty() && !FillRandomFromSeed(salt, sizeof salt, nullptr, 0))
        return Refuse(ui, "Błąd generatora liczb losowych.");
    LaWipedText secret, file;
    secret = PasswordText(password);
    file = PvkFile(reinterpret_cast<const std::uint8_t *>(blob.data()), blob.size(), signature ? 2 : 1,
                        secret, salt);
    if (file.empty()) return Refuse(ui, "Błąd zapisu klucza.");
    return Written(ui, path, file, true);
}

// The SSH-1, PuTTY and OpenSSH (SSH-2) private key files.
int WriteSshKey(PrvKey &key, std::uint32_t format, const SecureBuffer &password, const std::string &comment,
                const CString &path, ExportUi &ui) {
    // Checked before KeyParts, so the private values are not read from the token for a format that
    // cannot hold them.
    if (format == kExportSsh1 && key.GetKeyType() != CKK_RSA) return Refuse(ui, kOnlyRsa);
    SshKeyParts parts;
    if (const char *refusal = KeyParts(key, parts)) return Refuse(ui, refusal);
    // SSH-1 is left out of this check because its files carry bare RSA numbers and name neither an
    // algorithm nor a curve.
    if (format != kExportSsh1)
        if (const char *refusal = SshRefusal(parts)) return Refuse(ui, refusal);
    // Check words and the salt of the key derivation.
    std::uint8_t random[4 + kOpenSshSaltLength];
    // PuTTY files take none of these bytes, so the generator is not called for them and a failure
    // of it cannot block that export.
    if (format != kExportPutty && !FillRandomFromSeed(random, sizeof random, nullptr, 0))
        return Refuse(ui, "Błąd generatora liczb losowych.");
    const std::uint8_t *check = random;
    LaWipedText file;
    LaWipedText secret;
    secret = PasswordText(password);
    if (format == kExportSsh1) {
        // SSH-1 has a 16-bit check value, made of the first two random bytes: 0x12 and 0x34 give
        // 0x1234.
        file = Ssh1PrivateKey(parts, comment, secret, static_cast<std::uint16_t>(check[0] << 8 | check[1]));
    } else if (format == kExportPutty) {
        file = PuttyPrivateKey(parts, comment, secret);
    } else {
        // Four bytes joined with the first as the highest: 01 02 03 04 give 0x01020304. The first
        // byte is cast before the shift because moving a set top bit into the sign of an int must
        // be avoided. The salt starts at byte 4, so it shares nothing with the check word.
        const std::uint32_t word =
            static_cast<std::uint32_t>(check[0]) << 24 | check[1] << 16 | check[2] << 8 | check[3];
        file = OpenSshPrivateKey(parts, comment, secret, word, random + 4);
    }
    if (file.empty()) return Refuse(ui, "Błąd zapisu klucza.");
    return Written(ui, path, file, true);
}

}  // namespace

// Works in three stages. It builds the format list and check boxes for the selected kind, runs the
// dialog, then turns the answer into a format number plus flags that choose the writer. Returns 1
// when a file was written and 0 when the user cancelled or was shown a refusal. The password typed
// in the dialog is kept in `list`.
int ExportKeyOrCertificate(Token *selected, CardObjectInfo *node, ObjectCommandUi &commands) {
    ExportUi ui{commands, kCaption};
    // A missing token or object gives kind 0 and so meets the refusal below. That makes the later
    // dereference of `selected` and the casts of `node` valid.
    const int kind = selected != nullptr && node != nullptr ? node->GetKind() : 0;
    if (kind != kKindPrivateKey && kind != kKindPublicKey && kind != kKindCertificate)
        return Refuse(ui, "Należy wybrać klucz lub certyfikat do eksportu.");
    Token &token = *selected;
    ExportFormatList list;
    ExportRequest request;
    request.formats = &list;
    request.defaultName = node->GetLabel();
    // Boxes are known by their position in `options`, and this first one is 0. Each later index is
    // taken from size() just before its push_back, so the two lines must stay together. For a
    // private key this gives attributes 0, public only 1, certificate 2 and issuers 3.
    request.options.push_back({U("Zapisz również dodatkowe &atrybuty obiektu"), list.attributesDefault});
    list.attributesOption = 0;
    PrvKey *privateKey = nullptr;
    CertificateObj *certificate = nullptr;
    // Only the public key is offered (a public key, or a private key whose
    // private values the token keeps): what the public-key formats write.
    bool publicKeyOnly = false;
    SubPubKeyInfo publicKey;
    if (kind == kKindPrivateKey) {
        privateKey = static_cast<PrvKey *>(node);
        // The first certificate in the key's list stands for the key, both for its own box and as
        // the start of the search for issuers.
        certificate = privateKey->certificates.empty() ? nullptr : privateKey->certificates.front();
        publicKeyOnly = !PrivatePartReadable(*privateKey);
    }
    if (kind == kKindPublicKey || publicKeyOnly) {
        // The public key is built before the dialog opens because the list of formats depends on
        // it. A key that cannot be read is thus refused before the user has picked a file name.
        const bool made = kind == kKindPublicKey ? static_cast<PublKey *>(node)->MakePublicKeyInfo(publicKey)
                                                 : PublicKeyOf(*privateKey, publicKey);
        if (!made) return Refuse(ui, "Nie można odczytać klucza publicznego.");
        // Set for a public key object too, so the code after the dialog has one flag to test and
        // does not build the key a second time.
        publicKeyOnly = true;
        list.kind = kExportKindPublicKey;
        request.title = U("Eksport klucza publicznego");
        AddPublicKeyFormats(list, publicKey);
    } else if (kind == kKindPrivateKey) {
        list.kind = kExportKindPrivateKey;
        request.title = U("Eksport klucza prywatnego");
        list.publicOnlyOption = static_cast<int>(request.options.size());
        request.options.push_back({U("Zapisz tylko klucz &publiczny"), 0});
        list.keyCertificateOption = static_cast<int>(request.options.size());
        request.options.push_back({U("Zapisz &certyfikat klucza"), certificate != nullptr ? 1 : 0});
        list.issuerCertificatesOption = static_cast<int>(request.options.size());
        request.options.push_back({U("Zapisz także certyfikaty wystawcy i &urzędu"), 0});
        AddKeyFormats(list, *privateKey);
    } else {
        certificate = static_cast<CertificateObj *>(node);
        // May be null, when the token has no private key for this certificate. Later branches
        // therefore test it before use.
        privateKey = certificate->privateKey;
        ui.caption = kCertificateCaption;
        list.kind = kExportKindCertificate;
        request.title = U("Eksport certyfikatu");
        list.issuerCertificatesOption = static_cast<int>(request.options.size());
        request.options.push_back({U("Zapisz także certyfikaty wystawcy i &urzędu"), 0});
        // A key the token keeps to itself is not offered with its certificate.
        if (privateKey != nullptr && PrivatePartReadable(*privateKey)) {
            list.privateKeyOption = static_cast<int>(request.options.size());
            request.options.push_back({U("Eksportuj także klucz &prywatny"), 0});
        }
        AddCertificateFormats(list);
    }
    // Must come after the formats have been added, since the filter entries handed to the dialog
    // are taken from the finished list.
    list.BuildFilter();
    request.filters = list.FilterEntries();
    if (commands.RunExportDialog(request) != IDOK) {
        // A password may already have been entered by the time the dialog is cancelled, so it is
        // cleared on this way out as well.
        list.ClearPassword();
        return 0;
    }
    // A negative index, or one for which the dialog returned no state, counts as not ticked. Just
    // the state 1 counts as ticked.
    auto checked = [&](int index) {
        return index >= 0 && index < static_cast<int>(request.states.size()) && request.states[index] == 1;
    };
    // The dialog numbers its filters from 1 while FormatAt counts from 0, so the first file type
    // in the dialog becomes entry 0.
    const std::uint32_t format = list.FormatAt(request.filterIndex - 1);
    // The object's label serves as the comment in SSH and PuTTY files. One that cannot be
    // converted gives an empty comment and does not stop the export.
    const auto comment = [&] {
        try {
            return CStringToUtf8(node->GetLabel());
        } catch (const std::exception &) {
            return std::string();
        }
    };
    const bool publicOnly = publicKeyOnly || checked(list.publicOnlyOption);
    const bool withIssuers = checked(list.issuerCertificatesOption);
    // The box of the additional attributes: the labels and identifiers in the
    // PKCS#12 bags and before the blocks of the text forms.
    const bool withAttributes = checked(list.attributesOption);
    const auto attributes = [&](CardObjectInfo &object) {
        return withAttributes ? AttributeLines(object) : std::string();
    };
    int result = 0;
    std::vector<CertificateObj *> certificates;
    if (certificate != nullptr && (kind == kKindCertificate || checked(list.keyCertificateOption)))
        certificates.push_back(certificate);
    // Issuers follow the object's own certificate, nearest first. They do not depend on the box
    // for the key's certificate: with that one clear and this one ticked, the file holds the
    // issuers alone.
    if (withIssuers && certificate != nullptr)
        for (CertificateObj *c : IssuersOf(token, certificate)) certificates.push_back(c);
    const auto certificatesPem = [&] {
        std::string text;
        for (CertificateObj *c : certificates) text += attributes(*c) + CertificatePem(c);
        return text;
    };

    if (publicOnly) {
        if (!publicKeyOnly && !PublicKeyOf(*privateKey, publicKey))
            return Refuse(ui, "Nie można odczytać klucza publicznego.");
        const std::string der = Der(publicKey);
        // When the public-only box was ticked for a private key, the format number comes from the
        // private key list. It is mapped to the nearest public form: 0x10 to plain DER, and
        // 0x80000010 or 0x80000001 to a PEM "PUBLIC KEY" block. Types without such a counterpart,
        // for example PKCS#12 and PVK, end in Unsupported.
        if (format == 0x8 || format == 0x10) {
            result = Written(ui, request.path, der, false);
        } else if (format == 0x80000008u || format == 0x80000010u || format == 0x80000001u) {
            result = Written(ui, request.path, attributes(*node) + Pem("PUBLIC KEY", der), false);
        } else if (format == kExportSsh2 || format == kExportSsh1) {
            SshKeyParts parts;
            const bool parted = SshKeyPartsFromPublicKeyInfo(publicKey, parts);
            // The order of the tests matters: `parts` means something only if the key could be
            // split, so that is asked first. The type is then checked for SSH-1, and the algorithm
            // or curve name for SSH-2.
            const char *refusal = !parted ? kOnlyRsaAndEc
                                  : format == kExportSsh1 && parts.type != SshKeyParts::kRsa ? kOnlyRsa
                                  : format == kExportSsh2 ? SshRefusal(parts)
                                                          : nullptr;
            if (refusal != nullptr) {
                result = Refuse(ui, refusal);
            } else {
                const std::string text =
                    format == kExportSsh1 ? Ssh1PublicKey(parts, comment()) : Rfc4716PublicKey(parts, comment());
                result = Written(ui, request.path, text, false);
            }
        } else {
            result = Unsupported(ui);
        }
        list.ClearPassword();
        return result;
    }

    // True for a private key itself, or for a certificate whose private key box is ticked. It
    // decides which branch takes the two PEM types that can hold certificates and a key together.
    const bool wantsKey = kind == kKindPrivateKey || checked(list.privateKeyOption);
    // A DER certificate file holds one certificate, so the issuers box has no effect here. This
    // type is offered just for certificates, where `certificate` is the selected object.
    if (format == 0x20) {
        result = Written(ui, request.path, CertificateDer(certificate), false);
    } else if (format == 0x80000020u && !wantsKey) {
        result = Written(ui, request.path, certificatesPem(), false);
    } else if ((format == kExportPkcs7 || format == 0x80000100u || format == kExportNetscape ||
                format == 0x80000200u) &&
               !(format == 0x80000100u && wantsKey)) {
        // One branch serves both containers, in binary and in text. The condition above sends PEM
        // PKCS#7 with a key to the next branch, because the key has to follow as a block of its
        // own. For the other types here the private key box changes nothing.
        const bool netscape = (format & kExportNetscape) != 0;
        const std::string der = certificates.empty() ? std::string()
                                : netscape          ? NetscapeCertificates(certificates)
                                                    : Pkcs7Certificates(certificates);
        if (der.empty()) result = Refuse(ui, "Błąd tworzenia pliku z certyfikatami.");
        else if ((format & kExportTextForm) == 0) result = Written(ui, request.path, der, false);
        else result = Written(ui, request.path, attributes(*node) + Pem(netscape ? "CERTIFICATE" : "PKCS7", der), false);
    } else if (format == 0x1 || format == 0x80000001u || format == 0x4 || format == 0x80000020u ||
               format == 0x80000100u) {
        PrivateKeyInfo info;
        bool made = false;
        try {
            // The remaining formats of this branch all start from the same PKCS#8 structure, so it
            // is built once here. A certificate without a private key and a key that cannot be
            // read give the same refusal.
            made = privateKey != nullptr && privateKey->MakePrivateKeyInfo(info);
        } catch (const std::exception &) {
            made = false;
        }
        if (!made) {
            list.ClearPassword();
            return Refuse(ui, kNotExportable);
        }
        bool encrypted = false;
        if (format == 0x4) {
            LaWipedText file;
            std::uint8_t salt[20];
            CK_ULONG idLength = 0;
            // The key's identifier is attached to the key and to its own certificate. Programs
            // that import the file use the match to pair the two.
            const std::uint8_t *id = privateKey->GetId(&idLength);
            // Friendly names (BMPString, big-endian) only with the attributes.
            const std::u16string name = withAttributes ? privateKey->GetLabel().toStdU16String() : std::u16string();
            PfxPbes2Config config;
            std::uint8_t iv[16];
            if (!FillRandomFromSeed(salt, sizeof salt, nullptr, 0) || !FillRandomFromSeed(iv, sizeof iv, nullptr, 0)) {
                list.ClearPassword();
                return Refuse(ui, "Błąd generatora liczb losowych.");
            }
            // This initialisation vector goes into the one configuration that is passed twice to
            // buildWithConfig. The salt is passed there separately.
            config.Iv->assign(iv, iv + sizeof iv);
            std::u16string secret = PasswordUtf16(list.Password());
            try {
                Pfx pfx;
                pfx.reset();
                int ok = pfx.addKeyInfo(info, 1, name.empty() ? nullptr : &name, id, static_cast<int>(idLength));
                for (CertificateObj *c : certificates) {
                    // An undecoded certificate is skipped here and the file is still made, unlike
                    // in the PKCS#7 and Netscape containers, where it fails the export.
                    if (!c->isDecoded) continue;
                    const std::u16string certName =
                        withAttributes ? c->GetLabel().toStdU16String() : std::u16string();
                    const bool own = c == certificate;
                    // `ok` keeps the first failure: once it is zero or less, no more certificates
                    // are added and the file is not built. Issuers get no identifier, since they
                    // do not belong to the key.
                    ok = ok > 0 ? pfx.addCertificate(c->certificate, 1, certName.empty() ? nullptr : &certName,
                                                     own ? id : nullptr, own ? static_cast<int>(idLength) : 0)
                                : ok;
                }
                if (ok > 0 && pfx.buildWithConfig(config, config, PfxMacConfig{2048, 32, 2}, secret, salt,
                                                  static_cast<int>(sizeof salt)) > 0)
                    file = Der(pfx);
            } catch (const std::exception &) {
                file.clear();
            }
            // Placed after the try block so that the password is wiped whether the file was built,
            // refused or a call threw.
            laSecureWipe(secret);
            result = file.empty() ? Refuse(ui, "Błąd tworzenia pliku PKCS#12.")
                                       : Written(ui, request.path, file, true);
        } else {
            LaWipedText der;
            der = Pkcs8(info, list.Password(), encrypted);
            if (der.empty()) {
                result = Refuse(ui, "Błąd zapisu klucza w postaci PKCS#8.");
            } else if (format == 0x1) {
                result = Written(ui, request.path, der, true);
            } else {
                LaWipedText text;
                // Sets the order in the text file: first the certificates, either as separate
                // blocks or as one PKCS#7 block, then the key with its attributes. For 0x80000001
                // neither applies and the file holds the key alone.
                if (format == 0x80000020u) text += certificatesPem();
                if (format == 0x80000100u) {
                    // This `der` hides the outer one inside the block. It holds the PKCS#7
                    // message, while the PemText call further down again uses the outer one with
                    // the private key.
                    const std::string der = Pkcs7Certificates(certificates);
                    if (der.empty()) {
                        list.ClearPassword();
                        return Refuse(ui, "Błąd tworzenia pliku z certyfikatami.");
                    }
                    text += attributes(*node) + Pem("PKCS7", der);
                }
                text += attributes(*privateKey);
                // The label has to follow what Pkcs8 really did, as readers decide by it whether
                // to ask for a password.
                text += PemText(encrypted ? "ENCRYPTED PRIVATE KEY" : "PRIVATE KEY",
                                     reinterpret_cast<const std::uint8_t *>(der.data()), der.size());
                result = Written(ui, request.path, text, true);
            }
        }
    } else if (privateKey != nullptr && (format == 0x10 || format == 0x80000010u)) {
        result = WriteTraditionalKey(*privateKey, format, attributes(*privateKey), request.path, ui);
    } else if (privateKey != nullptr && (format == kExportPrivateKeyBlob || format == kExportPvk)) {
        result = WriteKeyBlob(*privateKey, format, list.Password(), request.path, ui);
    } else if (privateKey != nullptr && (format == kExportSsh1 || format == kExportPutty || format == kExportSsh2)) {
        result = WriteSshKey(*privateKey, format, list.Password(), comment(), request.path, ui);
    } else {
        result = Unsupported(ui);
    }
    list.ClearPassword();
    return result;
}

// Has a fixed list of three file types instead of an ExportFormatList, so the code below compares
// the dialog's 1-based filter index directly: 1 is raw data, 2 is PEM and 3 is MIME. Returns 1
// when the file was written, otherwise 0.
int ExportDataObject(DataObj *node, ObjectCommandUi &ui) {
    if (node == nullptr) return 0;
    ExportRequest request;
    request.title = U("Eksport obiektu danych");
    request.defaultName = node->GetLabel();
    request.filters = {{U("Dane binarne (*.bin,*.dat)"), U("*.bin;*.dat")},
                       {U("Dane w postaci tekstowej (PEM BASE-64) (*.pem,*.b64,*.txt)"), U("*.pem;*.b64;*.txt")},
                       {U("Dane w postaci tekstowej (Mime BASE-64) (*.b64,*.pem,*.txt)"), U("*.b64;*.pem;*.txt")}};
    request.options.push_back({U("Zapisz również dodatkowe &atrybuty obiektu"), 1});
    request.allowAttributes = 1;
    if (ui.RunExportDialog(request) != IDOK) return 0;
    CK_ULONG length = 0;
    const std::uint8_t *value = node->GetValue(&length);
    // An object without a value is exported as one of length zero, whatever length was reported.
    if (value == nullptr) length = 0;
    // Raw data has no room for headers, so the box counts just for the text types, index 2 and 3.
    const bool attributes = !request.states.empty() && request.states[0] == 1 && request.filterIndex > 1;
    std::vector<std::string> headers;
    if (attributes) {
        headers.push_back("Label: " + CStringToUtf8(node->GetLabel()));
        if (!node->application.isEmpty()) headers.push_back("Application: " + CStringToUtf8(node->application));
        std::string oid;
        // The identifier is written only if the object has one and it can be put into text form.
        // The label line, in contrast, is written even when the label is empty.
        if (node->hasObjectId && node->objectId.toText(oid)) headers.push_back("Object-Id: " + oid);
    }
    std::string content;
    if (request.filterIndex == 2) {
        content = PemText("DATA", value, length, headers);
    } else if (request.filterIndex == 3) {
        // Header lines end in CR LF, and an empty line parts them from the Base64 body as in a
        // mail message. Without headers the empty line is left out too, so the file starts with
        // the data.
        for (const std::string &h : headers) content += h + "\r\n";
        if (!headers.empty()) content += "\r\n";
        content += MimeBase64Text(value, length);
    } else {
        content.assign(reinterpret_cast<const char *>(value), length);
    }
    // A private data object is treated like a private key, with a file that its owner alone can
    // read, even though the value is written without encryption.
    if (!WriteFile(request.path, content, node->isPrivate != 0)) {
        ui.Ask(FileFailureText(U("Błąd zapisu pliku"), request.path, errno), U("Eksport obiektu"),
               MB_OK | MB_ICONERROR);
        return 0;
    }
    return 1;
}

// Takes the key information and label from its caller, not from a token object. The key is encoded
// after the dialog, and an empty encoding is refused before any file is opened.
int ExportGeneratedPublicKey(SubPubKeyInfo &info, const CString &label, ObjectCommandUi &commands) {
    ExportUi ui{commands, kCaption};
    ExportRequest request;
    request.title = U("Eksport klucza publicznego");
    request.defaultName = label;
    request.filters = {{U("Klucz publiczny binarny (*.pub,*.bin,*.key)"), U("*.pub;*.bin;*.key")},
                       {U("Klucz w postaci tekstowej PEM (*.key,*.pem,*.txt)"), U("*.key;*.pem;*.txt")}};
    request.options.push_back({U("Zapisz również dodatkowe &atrybuty obiektu"), 1});
    // With an empty label there is nothing to put in a header, so attributes are disallowed. The
    // same flag is tested again below, so a box that is still ticked adds no empty "Label:" line.
    request.allowAttributes = label.isEmpty() ? 0 : 1;
    if (commands.RunExportDialog(request) != IDOK) return 0;
    const std::string der = Der(info);
    if (der.empty()) return Refuse(ui, "Nie można odczytać klucza publicznego.");
    // Every filter index other than 2 writes plain DER, and the attributes box has no effect
    // there.
    if (request.filterIndex != 2) return Written(ui, request.path, der, false);
    std::vector<std::string> headers;
    if (request.allowAttributes != 0 && !request.states.empty() && request.states[0] == 1)
        headers.push_back("Label: " + CStringToUtf8(label));
    return Written(ui, request.path,
                   PemText("PUBLIC KEY", reinterpret_cast<const std::uint8_t *>(der.data()), der.size(), headers),
                   false);
}
