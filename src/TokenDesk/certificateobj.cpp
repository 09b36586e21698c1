/*
 * Reads a certificate node from the card, decodes its value and turns the result into property
 * rows. ReadFromCard fills the attribute cache, and DecodeValue parses the cached value and sets
 * isDecoded, which the key and usage queries test before they touch the certificate. CSP and store
 * rows are kept in blocks of their own that BuildProperties copies to the end of the list. One
 * store search, shared by the certificate nodes, supplies the store block.
 */
#include "src/TokenDesk/certificateobj.h"

#include <algorithm>
#include <exception>

#include "lahash/lasha1.h"
#include "libasn/asnbitst.h"
#include "libasn/asnoids.h"
#include "libasn/asnseql.h"
#include "libx509/extensions.h"
#include "libx509/subpubkeyinfo.h"
#include "src/TokenDesk/certificaterows.h"
#include "src/TokenDesk/certificatestores.h"
#include "src/TokenDesk/daterows.h"
#include "src/TokenDesk/keynodes.h"
#include "src/TokenDesk/p11device.h"
#include "src/TokenDesk/p11valuenames.h"
#include "src/TokenDesk/rowtext.h"

namespace {

// PKCS#11 reports this as the length of an attribute it cannot supply; it is the largest CK_ULONG,
// so a test for 0 alone would let it pass as a huge size.
constexpr CK_ULONG kUnavailable = CK_UNAVAILABLE_INFORMATION;

// Not owned; while it is null, RebuildStoreRows leaves the store block empty.
CertificateStoreSearch *storeSearch = nullptr;

// The extension's value read as `value` (all of it).
template <class T>
bool DecodeExtension(SignedCertificate &certificate, const ASNobjectId &oid, T &value) {
    // An absent extension and one that does not decode both give false, so callers treat them
    // alike.
    Extension *extension = findExtensionByOid(certificate.tbsCertificate.extensions.inner, oid);
    return extension != nullptr && DecodeWhole(value, extension->extnValue);
}

// Upper case makes the comparison of subject and issuer ignore case; a name that throws while
// being rendered yields an empty text.
QString NameText(DistinguishedName &name) {
    try {
        return QString::fromStdString(name.toString(0)).toUpper();
    } catch (const std::exception &) {
        return QString();
    }
}

}  // namespace

void SetCertificateStoreSearch(CertificateStoreSearch *search) { storeSearch = search; }
CertificateStoreSearch *GetCertificateStoreSearch() { return storeSearch; }

// Names are compared before anything else, so a signature is verified only for a self-issued
// certificate. With differing names, basic constraints decide alone when they decode; key usage
// bits 5 (keyCertSign) and 6 (cRLSign) are just the fallback. Example: no basic constraints and
// bit 5 set gives kCertificateCa.
int ClassifyCertificate(SignedCertificate &certificate) {
    TBSCertificate &tbs = certificate.tbsCertificate;
    if (NameText(tbs.subject) != NameText(tbs.issuer)) {
        BasicConstraints constraints;
        if (DecodeExtension(certificate, oids::basicConstraints, constraints))
            return constraints.cA.notEquals(0) ? kCertificateCa : kCertificateEndEntity;
        ASNbitstr usage;
        if (DecodeExtension(certificate, oids::keyUsage, usage) && (usage.getBit(5) || usage.getBit(6)))
            return kCertificateCa;
        return kCertificateEndEntity;
    }
    // Only a result of exactly 1 counts as verified; an exception, such as one for an unsupported
    // key, ends as kCertificateSelfIssued.
    int verified = 0;
    try {
        verified = certificate.verifySignature(tbs.subjectPublicKeyInfo);
    } catch (const std::exception &) {
        verified = 0;
    }
    return verified == 1 ? kCertificateSelfSigned : kCertificateSelfIssued;
}

CertificateObj::CertificateObj() { properties.SetCaption(Tx("Certyfikat")); }

// The key nodes hold plain pointers to this node, so it takes itself out of both lists; otherwise
// they would keep a dangling pointer. A linked key must therefore still exist here, or its pointer
// must have been set to null.
CertificateObj::~CertificateObj() {
    if (privateKey != nullptr) {
        auto &list = privateKey->certificates;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    if (publicKey != nullptr) {
        auto &list = publicKey->certificates;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

int CertificateObj::ReadFromCard() {
    if (CardObjectInfo::ReadFromCard() != 1) return 0;
    return DecodeValue();
}

int CertificateObj::DecodeValue() {
    CK_ULONG length = 0;
    const std::uint8_t *value = GetValue(&length);
    // A missing value returns 0 without setting an error text here, unlike a value that fails to
    // parse.
    if (value == nullptr || length == 0 || length == kUnavailable) return 0;
    int read = 0;
    try {
        // Parsing goes into a local object, so a failed attempt leaves the member as it was. The
        // length limit is checked before the cast to int.
        SignedCertificate decoded;
        read = length <= tokendesk::P11Device::kMaxValueLength
                   ? decoded.readFrom(value, static_cast<int>(length), 0)
                   : 0;
        if (read > 0) certificate = decoded;
    } catch (const std::exception &) {
        read = 0;
    }
    if (read <= 0) {
        errorText = Tx("Nieprawidłowy format certyfikatu");
        return 0;
    }
    // The kind is stored once here because finding it may cost a signature check. Both blocks are
    // refreshed with false, so BuildProperties has to be called separately.
    certificateKind = ClassifyCertificate(certificate);
    isDecoded = 1;
    RebuildStoreRows(false);
    RebuildCspRows(false);
    return 1;
}

bool CertificateObj::ComputeHash(std::uint8_t (&hash)[20]) {
    CK_ULONG length = 0;
    const std::uint8_t *value = GetValue(&length);
    // Declared outside the branch because `value` may point into it until the hash is done.
    std::vector<std::uint8_t> der;
    if (value == nullptr || length == 0 || length == kUnavailable) {
        if (!isDecoded || certificate.encode(der) <= 0) return false;
        value = der.data();
        length = static_cast<CK_ULONG>(der.size());
    }
    LaSha1 sha1;
    sha1.hash(value, static_cast<unsigned int>(length));
    sha1.getHash(20, hash);
    return true;
}

bool CertificateObj::GetPublicKeyInfo(SubPubKeyInfo &info) {
    if (!isDecoded) return false;
    try {
        info.assign(certificate.tbsCertificate.subjectPublicKeyInfo);
    } catch (const std::exception &) {
        return false;
    }
    return true;
}

// Kinds start at 1, so 0 means not classified yet. The fallback result is not stored, so each such
// call classifies again.
int CertificateObj::GetCertificateKind() {
    if (certificateKind != 0) return certificateKind;
    return isDecoded ? ClassifyCertificate(certificate) : 0;
}

// Only bits 0 (digitalSignature) and 1 (nonRepudiation) may be set, and at least one must be. Bits
// 0 and 1 give true, bits 0 and 2 stop with false at bit 2, and an empty or absent key usage gives
// false.
bool CertificateObj::IsSigningOnlyCertificate() {
    if (!isDecoded) return false;
    ASNbitstr usage;
    if (!DecodeExtension(certificate, oids::keyUsage, usage)) return false;
    bool signing = false;
    for (int bit = 0; bit <= 8; ++bit) {
        if (!usage.getBit(bit)) continue;
        if (bit > 1) return false;
        signing = true;
    }
    return signing;
}

bool CertificateObj::HasLogonUsage() {
    if (!isDecoded) return false;
    ASNsequenceList<ASNobjectId> purposes;
    if (!DecodeExtension(certificate, oids::extKeyUsage, purposes)) return false;
    const ASNobjectId smartcardLogon("1.3.6.1.4.1.311.20.2.2");
    const ASNobjectId enrollmentAgent("1.3.6.1.4.1.311.20.2.1");
    // GetNext returns the current element and moves `pos` on, so the loop ends after the last one;
    // either purpose is enough.
    for (ListPosition pos = purposes.GetHeadPosition(); pos;) {
        ASNobjectId *purpose = purposes.GetNext(pos);
        if (*purpose == smartcardLogon || *purpose == enrollmentAgent) return true;
    }
    return false;
}

void CertificateObj::RebuildCspRows(bool rebuild) {
    cspRows.Clear();
    if (!cspContainerName.isEmpty()) {
        CString value = cspContainerName;
        if (token != nullptr && cspContainerName == token->GetDefaultContainerName()) value += Tx(" (domyślny)");
        cspRows.Set(Tx("Kontener CSP"), value);
        cspRows.AddChild(Tx("Typ klucza"), CspKeySpecText(cspKeySpec));
    }
    // BuildProperties calls this method itself, with false; passing true from there would recurse
    // without end.
    if (rebuild) BuildProperties();
}

void CertificateObj::RebuildStoreRows(bool rebuild) {
    storeRows.Clear();
    CertificateStoreSearch *search = storeSearch;
    CString stores;
    if (search != nullptr) {
        const int mode = search->SearchMode();
        // Mode 1 asks for stores only when a key node is linked, and mode 0 asks for none. An
        // empty store list leaves the block cleared, so the rows depend on links made before this
        // call.
        if (mode == 1) {
            if (privateKey != nullptr || publicKey != nullptr) stores = search->StoresWithKey();
        } else if (mode != 0) {
            stores = search->SearchedStores();
        }
    }
    CK_ULONG length = 0;
    const std::uint8_t *value = GetValue(&length);
    if (!stores.isEmpty() && value != nullptr && length != 0 && length != kUnavailable)
        search->DescribeCertificateStores(storeRows, value, length, stores);
    if (rebuild) BuildProperties();
}

void CertificateObj::BuildProperties() {
    ClearRows();
    AddErrorRow();
    AddLabelRows("Certyfikat");
    CK_ULONG type = kUnavailable;
    std::string typeText;
    if (!x509Object.GetUlong(CKA_CERTIFICATE_TYPE, type) || type == kUnavailable) {
        typeText = "Nieznany typ certyfikatu";
    } else if (type == CKC_X_509) {
        typeText = "X-509";
    } else {
        // The name may be null, which leaves the text empty. A prefix is cut off, so CKC_WTLS
        // would show as WTLS.
        const char *name = CkCertificateTypeName(type, nullptr, 0);
        typeText = name != nullptr ? name : "";
        if (typeText.rfind("CKC_", 0) == 0) typeText.erase(0, 4);
        if (typeText.size() > 255) typeText.resize(255);
    }
    AddTypeRow(Tx("Certyfikat ") + Tx(typeText));
    if (isQualified != 0) properties.AddChild(Tx("Certyfikat kwalifikowany"), Tx("certyfikat klucza kwalifikowanego"));
    AddAccessRow();
    AddSizeRow();
    AddIdRow();
    if (isDecoded) {
        DescribeCertificate(properties, certificate);
    } else {
        // Without a decoded certificate, the serial number and names come from their own card
        // attributes. Each getter rewrites `length`, so it must be tested right after its call.
        CK_ULONG length = 0;
        const std::uint8_t *serial = GetSerialNumber(&length);
        if (serial != nullptr && length != 0 && length != kUnavailable)
            properties.AddIntegerBytesRow(Tx("Numer seryjny"), serial, length);
        const std::uint8_t *issuer = GetIssuer(&length);
        if (issuer != nullptr && length != 0 && length != kUnavailable)
            AddNameRowsFromDer(properties, issuer, length, Tx("Wystawiony przez"));
        const std::uint8_t *subject = GetSubject(&length);
        if (subject != nullptr && length != 0 && length != kUnavailable)
            AddNameRowsFromDer(properties, subject, length, Tx("Wystawiony dla"));
    }
    // CSP rows are made afresh on each build, while store rows are copied as RebuildStoreRows last
    // left them. An empty caption marks a block with nothing to show.
    RebuildCspRows(false);
    if (!cspRows.GetCaption().isEmpty()) properties.AddCopy(cspRows);
    if (!storeRows.GetCaption().isEmpty()) properties.AddCopy(storeRows);
}
