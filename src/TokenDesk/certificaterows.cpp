/*
 * Turns certificates and signatures into property rows for display. The three signature functions
 * differ in their input: an X.509 bit string, plain octets with an algorithm identifier, or plain
 * octets with a numeric algorithm code. Each picks a target node, works out a display name and a
 * bit count, adds the signature row, and hangs algorithm and value rows below it.
 * DescribeCertificate walks a certificate in a fixed order and hands its signature to
 * DescribeSignature.
 */
#include "src/TokenDesk/certificaterows.h"

#include <algorithm>
#include <exception>

#include <QStringList>

#include "libasn/asnbitst.h"
#include "libasn/asnoids.h"
#include "libx509/algid.h"
#include "libx509/certificate.h"
#include "libx509/dsapukey.h"
#include "libx509/sigalg.h"
#include "src/TokenDesk/daterows.h"
#include "src/TokenDesk/extensionrows.h"
#include "src/TokenDesk/keyrows.h"
#include "src/TokenDesk/objectproperties.h"
#include "src/TokenDesk/rowtext.h"
#include "src/TokenDesk/signaturealgorithms.h"
#include "src/TokenDesk/texttools.h"

namespace {


// These signatures are a pair of numbers, r and s, so their size and value rows are worked out
// differently from those of a single block such as RSA.
bool IsDsaFamily(const ASNobjectId &oid) { return isEcdsaSignatureOid(oid) || isDsaSignatureOid(oid); }

// The "Podpis" row: the bit text as value, the display name (with the bit
// text) as summary.
ObjectProperties *AddSignatureRow(ObjectProperties &target, const CString &name, long bits) {
    // A count of 0 means the size is unknown; the row then has an empty value and its summary is
    // the name alone.
    const CString bitText = bits > 0 ? BitCountText(bits) : EmptyCString();
    ObjectProperties *row = target.AddChild(Tx("Podpis"), bitText);
    if (row) row->SetSummary(bitText.isEmpty() ? name : name + " (" + bitText + ")");
    return row;
}

// r and s read from the octets of a DER SEQUENCE { r, s }.
bool ReadRs(const std::uint8_t *bytes, int length, DSASignature &signature) {
    if (!bytes || length <= 0) return false;
    try {
        // The sequence must fill the octets exactly; trailing bytes make the result false, as does
        // an exception.
        return signature.readFrom(bytes, length, 0) == length;
    } catch (const std::exception &) {
        return false;
    }
}

// The signature row of plain octets (r then s, two halves of equal length,
// for DSA and ECDSA).
ObjectProperties *AddRawSignatureRow(ObjectProperties &target, const CString &name, bool dsaFamily,
                                     std::size_t length) {
    long bits = 0;
    // For DSA and ECDSA the count is that of one half: 64 octets give 4 * 64 = 256 bits, and an
    // odd length gives 0 because it cannot be halved. Otherwise all octets count: 256 give 2048
    // bits.
    if (length > 0) bits = dsaFamily ? (length % 2 ? 0 : 4 * static_cast<long>(length)) : 8 * static_cast<long>(length);
    return AddSignatureRow(target, name, bits);
}

}  // namespace

// The index is the X.509 key usage bit number. Bit 1 (nonRepudiation) has its own text only when
// bits 0, 2, 3 and 4 are clear; beside them it adds nothing. Bits 2 and 3 share one word, so bits
// 0, 2 and 3 give "podpisów, szyfrowania". The certificate and CRL text needs both bits 5 and 6;
// one of them alone ends as "nieznane".
CString KeyUsageSummaryText(bool (&bits)[7]) {
    if (bits[1] && !bits[0] && !bits[2] && !bits[3] && !bits[4]) return Tx("podpisów kwalifikowanych");
    QStringList parts;
    if (bits[0]) parts << Tx("podpisów");
    if (bits[2] || bits[3]) parts << Tx("szyfrowania");
    if (bits[4]) parts << Tx("uzgadniania kluczy");
    if (!parts.isEmpty()) return parts.join(", ");
    if (bits[5] && bits[6]) return Tx("podpisywania certyfikatów i list CRL");
    return Tx("nieznane");
}

// Every path sets `text`. Outside RSA-PSS the OID settles the name, with the dotted form for an
// unknown one; for RSA-PSS the hash has to be taken from the parameters.
void GetAlgorithmDisplayName(const AlgorithmIdentifier &algorithm, CString &text) {
    if (!isRsaPssOid(algorithm.algorithm)) {
        const char *name = GetOidName(algorithm.algorithm);
        text = name ? Tx(name) : DottedOid(algorithm.algorithm);
        return;
    }
    RsaPssView view;
    ReadRsaPssView(algorithm, view);
    // Without readable parameters the hash is unknown, so the bare scheme name is shown.
    if (!view.present || !view.decoded) {
        text = Tx("RSA-PSS");
        return;
    }
    if (view.commonForm) {
        text = Tx(view.hashName).toLower() + Tx(" RSA-PSS");
        return;
    }
    // An omitted hash field stands for the default of the RSA-PSS parameters, which is SHA-1.
    if (!view.params.hashAlgorithmPresent) {
        text = Tx("sha-1 RSA-PSS");
        return;
    }
    const ASNobjectId &hash = view.params.hashAlgorithm.inner.algorithm;
    // The hash is named by the best source available: the view's own name, then the OID's name,
    // then the dotted OID.
    if (view.hashName) {
        text = Tx(view.hashName).toLower() + Tx(" RSA-PSS");
    } else if (const char *name = GetOidName(hash)) {
        text = Tx(name) + Tx(" RSA-PSS");
    } else {
        text = Tx("RSA-PSS z nieznaną funkcją skrótu: ") + DottedOid(hash);
    }
}

ObjectProperties *DescribeSignature(ObjectProperties &parent, AlgorithmIdentifier &algorithm,
                                    ASNbitstr &signatureValue, const CString &caption) {
    ObjectProperties *target = RowsTarget(parent, caption);
    if (!target) return nullptr;
    const bool dsaFamily = IsDsaFamily(algorithm.algorithm);
    const int length = signatureValue.length;
    // The content of a BIT STRING starts with an octet that counts unused bits, so the signature
    // itself begins at octets + 1 and is length - 1 long. With a length of 0 the pointer stays
    // null and nothing is read.
    const std::uint8_t *octets = length > 0 ? signatureValue.octets() : nullptr;
    DSASignature rs;
    const bool rsRead = dsaFamily && octets && ReadRs(octets + 1, length - 1, rs);
    long bits = 0;
    if (octets) {
        if (!dsaFamily)
            bits = 8L * (length - 1);
        else if (rsRead)
            bits = 8L * std::max(rs.r.significantLength(), rs.s.significantLength());
    }
    CString name;
    GetAlgorithmDisplayName(algorithm, name);
    ObjectProperties *row = AddSignatureRow(*target, name, bits);
    if (!row) return target;
    AddAlgorithmRows(*row, Tx("Algorytm"), algorithm);
    ObjectProperties *value = row->AddBitStringRow(Tx("Wartość"), signatureValue);
    if (value && rsRead) {
        value->AddIntegerRow(Tx("r"), rs.r);
        value->AddIntegerRow(Tx("s"), rs.s);
    }
    return target;
}

namespace {

void AddRawValueRows(ObjectProperties &row, const CString &caption, bool dsaFamily, const void *bytes,
                     std::size_t length) {
    ObjectProperties *value = row.AddHexRow(caption, bytes, length);
    // The hex row keeps all the octets in any case; r and s are added only when the length is even
    // and not 0. 64 octets split into 0 to 31 for r and 32 to 63 for s.
    if (!value || !dsaFamily || length == 0 || length % 2) return;
    const auto *b = static_cast<const std::uint8_t *>(bytes);
    value->AddIntegerBytesRow(Tx("r"), b, length / 2);
    value->AddIntegerBytesRow(Tx("s"), b + length / 2, length / 2);
}

}  // namespace

ObjectProperties *DescribeRawSignature(ObjectProperties &parent, AlgorithmIdentifier &algorithm, const void *bytes,
                                       std::size_t length, const CString &caption) {
    ObjectProperties *target = RowsTarget(parent, caption);
    if (!target) return nullptr;
    // With a null pointer a stated length would lead to reads through it, so the length drops to 0
    // and the rows show no size.
    if (!bytes) length = 0;
    const bool dsaFamily = IsDsaFamily(algorithm.algorithm);
    CString name;
    GetAlgorithmDisplayName(algorithm, name);
    ObjectProperties *row = AddRawSignatureRow(*target, name, dsaFamily, length);
    if (!row) return target;
    AddAlgorithmRows(*row, Tx("Algorytm"), algorithm);
    AddRawValueRows(*row, Tx("Wartość"), dsaFamily, bytes, length);
    return target;
}

ObjectProperties *DescribeSignatureByCode(ObjectProperties &parent, int algorithmCode, const void *bytes,
                                          std::size_t length, const CString &caption) {
    ObjectProperties *target = RowsTarget(parent, caption);
    if (!target) return nullptr;
    if (!bytes) length = 0;
    // The kind decides how the octets are split, while the table entry below serves only the name.
    // A code without an entry, without an OID, or with one that cannot be set still gets its rows,
    // under the unknown-algorithm name.
    const int kind = GetSignatureAlgorithmKind(algorithmCode);
    const bool dsaFamily = kind == kSigKindDsa || kind == kSigKindEcdsa;
    AlgorithmIdentifier algorithm(TAG_SEQUENCE);
    CString name;
    const SignatureAlgorithmEntry *entry = FindSignatureAlgorithm(algorithmCode);
    if (entry && entry->oid && algorithm.algorithm.set(entry->oid) == 1)
        GetAlgorithmDisplayName(algorithm, name);
    else
        name = Tx("<nieznany algorytm>");
    ObjectProperties *row = AddRawSignatureRow(*target, name, dsaFamily, length);
    if (!row) return target;
    row->AddAlgorithmNameRow(Tx("Algorytm"), algorithmCode);
    AddRawValueRows(*row, Tx("Wartość podpisu"), dsaFamily, bytes, length);
    return target;
}

ObjectProperties *DescribeCertificate(ObjectProperties &parent, SignedCertificate &certificate,
                                      const CString &caption) {
    ObjectProperties *target = RowsTarget(parent, caption);
    if (!target) return nullptr;
    TBSCertificate &tbs = certificate.tbsCertificate;

    ASNinteger &version = tbs.version.inner;
    std::uint64_t v = 0;
    bool versionKnown = true;
    try {
        // The encoded version is one less than the shown one: 2 is shown as 3. An empty field
        // counts as 0 and shows as 1, the X.509 default.
        v = version.length > 0 ? version.toUint64() : 0;
    } catch (const std::exception &) {
        versionKnown = false;
    }
    // The bound keeps v + 1 within 32 bits; a larger number, or one that toUint64 rejects by
    // throwing, is shown as raw octets.
    if (versionKnown && v < 0xFFFFFFFFu)
        target->AddNumberRow(Tx("Numer wersji certyfikatu"), static_cast<std::uint32_t>(v + 1));
    else
        target->AddOctetStringRow(Tx("Numer wersji (niepoprawny)"), version);

    target->AddIntegerRow(Tx("Numer seryjny"), tbs.serialNumber);
    AddPublicKeyInfoRows(*target, tbs.subjectPublicKeyInfo);

    Extensions &extensions = tbs.extensions.inner;
    // No key usage extension means no row, while one that does not decode gets a row marked
    // unknown. Just bits 0 to 6 are read, the range that KeyUsageSummaryText takes.
    if (Extension *keyUsage = findExtensionByOid(extensions, oids::keyUsage)) {
        ASNbitstr bits;
        if (DecodeWhole(bits, keyUsage->extnValue)) {
            bool set[7];
            for (int i = 0; i < 7; ++i) set[i] = bits.getBit(i) != 0;
            target->AddChild(Tx("Zastosowanie klucza do"), KeyUsageSummaryText(set));
        } else {
            target->AddChild(Tx("Zastosowanie klucza"), Tx("<nieznane>"));
        }
    }
    AddNameRows(*target, tbs.issuer, Tx("Wystawiony przez"));
    AddNameRows(*target, tbs.subject, Tx("Wystawiony dla"));
    AddValidityRows(*target, tbs.validity, Tx("Okres ważności certyfikatu"));
    DescribeSignature(*target, certificate.signatureAlgorithm, certificate.signatureValue);
    if (!extensions.IsEmpty()) DescribeExtensions(*target, extensions, Tx("Rozszerzenia certyfikatu"));
    return target;
}
