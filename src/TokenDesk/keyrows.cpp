/*
 * Builds the property rows that display public keys and signature algorithms, in Polish. A key is
 * recognised by its algorithm identifier, gets one row with a short text such as its type and
 * size, and has its numbers and parameters added beneath. The RSA, DSA and EC helpers take either
 * decoded structures or raw bytes, and they return the node that holds the rows, or null when none
 * could be made. RSA-PSS parameters are first read into a view, on which both the key text and the
 * algorithm rows rely. Data that cannot be decoded is mostly shown raw or replaced by a fixed
 * text, so that the remaining rows still appear.
 */
#include "src/TokenDesk/keyrows.h"

#include <cstdio>
#include <exception>

#include "libasn/asnoids.h"
#include "libx509/algid.h"
#include "libx509/dsapukey.h"
#include "libx509/ecparams.h"
#include "libx509/intrun.h"
#include "libx509/rsapukey.h"
#include "libx509/sigalg.h"
#include "libx509/stdcurves.h"
#include "libx509/subpubkeyinfo.h"
#include "src/TokenDesk/asnvaluerows.h"
#include "src/TokenDesk/curverows.h"
#include "src/TokenDesk/objectproperties.h"
#include "src/TokenDesk/rowtext.h"
#include "src/TokenDesk/oidnames.h"
#include "src/TokenDesk/signaturealgorithms.h"
#include "src/TokenDesk/texttools.h"

namespace {

constexpr std::uint8_t kTagNull = 5;

CString Upper(const char *text) { return Tx(text).toUpper(); }

// A null result stands for an unknown hash, also when the lookup throws, so callers can fall back
// to showing the identifier.
const char *HashNameOf(const ASNobjectId &oid) {
    try {
        return hashNameFromOid(oid, nullptr, nullptr);
    } catch (const std::exception &) {
        return nullptr;
    }
}

const char *HashNameOfId(int hashId) {
    try {
        return hashInfoFromId(hashId, nullptr, nullptr);
    } catch (const std::exception &) {
        return nullptr;
    }
}

// Octets of an unsigned big-endian value without its leading zero octets.
std::size_t Significant(const void *bytes, std::size_t length) {
    // For example, 257 octets of which the first is 00 count as 256, which the callers turn into
    // 2048 bits. A null pointer counts as 0, and so does a value of zeros only.
    const auto *b = static_cast<const std::uint8_t *>(bytes);
    if (!b) return 0;
    std::size_t i = 0;
    while (i < length && b[i] == 0) ++i;
    return length - i;
}


// "MGF1" with its hash under the algorithm row (mask generation absent or MGF1).
void AddMgfRows(ObjectProperties &row, RsaPssParams &params) {
    // A different mask function gets its identifier and its undecoded parameters, since the
    // meaning of those parameters is known only for MGF1.
    if (params.maskGenAlgorithmPresent && params.maskGenAlgorithm.inner.algorithm != oids::id_mgf1) {
        AlgorithmIdentifier &mgf = params.maskGenAlgorithm.inner;
        ObjectProperties *mask = AddOidRow(row, Tx("Funkcja maskująca"), mgf.algorithm);
        if (!mask) return;
        if (mgf.parametersPresent)
            mask->AddDerRow(Tx("Parametry - funkcja skrótu"), mgf.parameters);
        else
            mask->AddChild(Tx("Parametry"), Tx("<brak>"));
        return;
    }
    ObjectProperties *mask = row.AddChild(Tx("Funkcja maskująca"), Tx("MGF1"));
    if (!mask) return;
    const CString caption = Tx("Parametry - funkcja skrótu");
    // An absent field means the default of RSASSA-PSS, which is MGF1 with SHA-1, so that hash is
    // shown although the data does not name it.
    if (!params.maskGenAlgorithmPresent) {
        AddOidRow(*mask, caption, oids::id_sha1);
        return;
    }
    AlgorithmIdentifier &mgf = params.maskGenAlgorithm.inner;
    if (!mgf.parametersPresent) {
        mask->AddChild(Tx("Parametry"), Tx("<brak>"));
        return;
    }
    // The parameter of MGF1 is itself an algorithm identifier that names the hash; if it does not
    // decode as one, the raw DER is shown under the same caption.
    AlgorithmIdentifier hash(TAG_SEQUENCE);
    if (hash.decodeFromAny(mgf.parameters) == 1)
        AddOidRow(*mask, caption, hash.algorithm);
    else
        mask->AddDerRow(caption, mgf.parameters);
}

// The value of the key row of an RSASSA-PSS key.
CString RsaPssKeyText(const AlgorithmIdentifier &algorithm, long bits) {
    // Four texts are possible: no parameters at all, parameters that are invalid, the common form
    // with just the hash name, and the full list of values.
    RsaPssView view;
    ReadRsaPssView(algorithm, view);
    if (!view.present) return Tx("RSA-PSS, ") + BitCountText(bits);
    int mgfHashId = 0;
    // The -1 for undecoded parameters also fails the salt check below.
    const std::int64_t salt = view.decoded ? view.params.getSaltLength() : -1;
    // The tests run from left to right, so the hash and trailer getters are not called on
    // parameters that failed to decode. A trailer field other than 1 counts as invalid, 1 being
    // the one value the standard defines.
    if (!view.decoded || view.hashId == 0 || view.params.getMgfHashId(&mgfHashId) != 1 ||
        view.params.getTrailerField() != 1 || salt < 0)
        return Tx("RSA-PSS, ") + BitCountText(bits) + Tx(", niepoprawne parametry");
    if (view.commonForm) return Upper(view.hashName) + Tx(" RSA-PSS, ") + BitCountText(bits);
    // Reached by valid but unusual sets, such as SHA-256 with a salt of 20 octets instead of 32;
    // the text then spells out both hashes and the salt length. A hash without a known name leaves
    // its place empty.
    const char *mgfHash = HashNameOfId(mgfHashId);
    return Tx("RSA-PSS <") + Tx(view.hashName ? view.hashName : "") + ", MGF1-" + Tx(mgfHash ? mgfHash : "") +
           ", saltLen: " + QString::number(static_cast<qulonglong>(salt)) + " " +
           Tx(PolishPlural(static_cast<long>(salt), "bajt", "bajty", "bajtów")) + ">, " + BitCountText(bits);
}

}  // namespace

// Fills the view in stages, each resting on the one before: present, decoded, hash, common form.
// All fields are reset first, so an early return leaves no values from an earlier use.
void ReadRsaPssView(const AlgorithmIdentifier &algorithm, RsaPssView &view) {
    view.params.clear();
    view.decoded = false;
    view.hashId = 0;
    view.hashName = nullptr;
    view.commonForm = false;
    view.present = algorithm.parametersPresent;
    if (!view.present) return;
    try {
        view.decoded = view.params.readFromParameters(algorithm.parameters) == 1;
    } catch (const std::exception &) {
        view.decoded = false;
    }
    if (!view.decoded) return;
    view.hashId = view.params.getHashId();
    // With the hash field absent there is no identifier to look up, so the name is found from the
    // hash id instead.
    view.hashName = view.params.hashAlgorithmPresent ? HashNameOf(view.params.hashAlgorithm.inner.algorithm)
                                                     : HashNameOfId(view.hashId);
    if (view.hashId == 0 || !view.hashName) return;
    int mgfHashId = 0;
    // Common means that the mask uses the same hash, the salt is as long as the digest and the
    // trailer is 1. For SHA-256 this asks for a salt of 32 octets; one of 20 makes the form
    // uncommon.
    view.commonForm = view.params.getMgfHashId(&mgfHashId) == 1 && mgfHashId == view.hashId &&
                      view.params.getSaltLength() == digestOctetsOf(view.hashId) &&
                      view.params.getTrailerField() == 1;
}

// Algorithms other than RSA-PSS get their identifier and any parameters worth showing. RSA-PSS
// gets a single row in the common form, and child rows for the mask function and the salt
// otherwise.
ObjectProperties *AddAlgorithmRows(ObjectProperties &node, const CString &caption, AlgorithmIdentifier &algorithm) {
    if (!isRsaPssOid(algorithm.algorithm)) {
        ObjectProperties *row = AddOidRow(node, caption, algorithm.algorithm);
        // Clearing bit 0x20, the constructed flag, makes tags 0x05 and 0x25 both count as NULL;
        // such parameters carry no content and get no row.
        if (row && algorithm.parametersPresent && (algorithm.parameters.tag & ~0x20) != kTagNull)
            row->AddDerRow(Tx("Parametry"), algorithm.parameters);
        return row;
    }
    RsaPssView view;
    ReadRsaPssView(algorithm, view);
    // Without decoded parameters there is no hash to name, so the row falls back to the algorithm
    // identifier.
    if (!view.present || !view.decoded) {
        ObjectProperties *row = AddOidRow(node, caption, algorithm.algorithm);
        if (!row) return nullptr;
        if (!view.present)
            row->AddChild(Tx("Parametry"), Tx("<brak>"));
        else
            row->AddDerRow(Tx("Parametry"), algorithm.parameters);
        return row;
    }
    // The hash name implies the remaining values here, so no child rows are added.
    if (view.commonForm) return node.AddChild(caption, Upper(view.hashName) + Tx(" RSA-PSS"));
    RsaPssParams &params = view.params;
    ObjectProperties *row = nullptr;
    // The hash has three cases: absent, which means the default SHA-1; known by name; or unknown,
    // where the row shows the algorithm identifier and the hash identifier goes into a child row.
    if (!params.hashAlgorithmPresent) {
        row = node.AddChild(caption, Tx("sha-1 RSA-PSS"));
    } else if (const char *name = HashNameOf(params.hashAlgorithm.inner.algorithm)) {
        row = node.AddChild(caption, Upper(name) + Tx(" RSA-PSS"));
    } else if ((row = AddOidRow(node, caption, algorithm.algorithm))) {
        AddOidRow(*row, Tx("Funkcja skrótu"), params.hashAlgorithm.inner.algorithm);
    }
    if (!row) return nullptr;
    AddMgfRows(*row, params);
    // An absent salt length means the default of 20 octets, shown as if it had been given.
    if (params.saltLengthPresent)
        row->AddIntegerRow(Tx("Długość ziarna"), params.saltLength.inner);
    else
        row->AddNumberRow(Tx("Długość ziarna"), 20);
    return row;
}

// The other RSA helpers end here, so captions and row order are settled in one place.
ObjectProperties *AddRsaKeyRows(ObjectProperties &node, const void *modulus, std::size_t modulusLength,
                                const void *exponent, std::size_t exponentLength, const CString &groupCaption) {
    ObjectProperties *target = RowsTarget(node, groupCaption);
    if (!target) return nullptr;
    target->AddIntegerBytesRow(Tx("Moduł"), modulus, modulusLength);
    target->AddIntegerBytesRow(Tx("Wykładnik publiczny"), exponent, exponentLength);
    return target;
}

ObjectProperties *AddRsaKeyRowsFromIntegers(ObjectProperties &node, ASNinteger &modulus, ASNinteger &exponent,
                                            const CString &groupCaption) {
    return AddRsaKeyRows(node, modulus.valueData(), static_cast<std::size_t>(modulus.length), exponent.valueData(),
                         static_cast<std::size_t>(exponent.length), groupCaption);
}

ObjectProperties *AddRsaPublicKeyRows(ObjectProperties &node, RSAPublicKey &key, const CString &groupCaption) {
    return AddRsaKeyRowsFromIntegers(node, key.modulus, key.publicExponent, groupCaption);
}

ObjectProperties *AddDsaDomainRows(ObjectProperties &node, const void *p, std::size_t pLength, const void *q,
                                   std::size_t qLength, const void *g, std::size_t gLength,
                                   const CString &groupCaption) {
    ObjectProperties *target = RowsTarget(node, groupCaption);
    if (!target) return nullptr;
    target->AddIntegerBytesRow(Tx("Prime"), p, pLength);
    target->AddIntegerBytesRow(Tx("Subprime"), q, qLength);
    target->AddIntegerBytesRow(Tx("Base"), g, gLength);
    return target;
}

ObjectProperties *AddDsaParametersRows(ObjectProperties &node, DSAParameters &parameters,
                                       const CString &groupCaption) {
    return AddDsaDomainRows(node, parameters.p.valueData(), static_cast<std::size_t>(parameters.p.length),
                            parameters.q.valueData(), static_cast<std::size_t>(parameters.q.length),
                            parameters.g.valueData(), static_cast<std::size_t>(parameters.g.length), groupCaption);
}

// Encodes p, q and g as a DER SEQUENCE and gives it as hex text. The output is emptied first, so
// any failure leaves an empty text and not a stale one.
void DsaParametersDerHex(CString &out, const void *p, std::size_t pLength, const void *q, std::size_t qLength,
                         const void *g, std::size_t gLength) {
    out = EmptyCString();
    DSAParameters parameters;
    // The order p, q, g is that of the DSA parameter SEQUENCE and must match the indexes of
    // parameters.values.
    const void *values[3] = {p, q, g};
    const std::size_t lengths[3] = {pLength, qLength, gLength};
    for (int i = 0; i < 3; ++i) {
        // Checked before the length is narrowed to int, where a larger one would not fit.
        if (lengths[i] > static_cast<std::size_t>(INT32_MAX)) return;
        // A null pointer goes along with length 0, whatever length the caller stated for it.
        if (!parameters.values[i].setUnsigned(static_cast<const std::uint8_t *>(values[i]),
                                              values[i] ? static_cast<int>(lengths[i]) : 0))
            return;
    }
    std::string der;
    if (EncodeDer(parameters, der)) out = BytesToHexCString(der.data(), der.size());
}

// Null parameters are allowed, as a DSA key may come without its own; the key row then stands
// alone.
ObjectProperties *AddDsaPublicKeyRows(ObjectProperties &node, ASNinteger &y, DSAParameters *parameters,
                                      const CString &groupCaption) {
    ObjectProperties *target = RowsTarget(node, groupCaption);
    if (!target) return nullptr;
    target->AddIntegerRow(Tx("Klucz"), y);
    if (parameters) {
        if (ObjectProperties *group = AddDsaParametersRows(*target, *parameters, Tx("Parametry algorytmu"))) {
            CString der;
            DsaParametersDerHex(der, parameters->p.valueData(), static_cast<std::size_t>(parameters->p.length),
                                parameters->q.valueData(), static_cast<std::size_t>(parameters->q.length),
                                parameters->g.valueData(), static_cast<std::size_t>(parameters->g.length));
            // The group row itself shows the DER of all three numbers, while its children show
            // them one by one.
            group->SetSummary(der);
        }
    }
    return target;
}

// The counterpart of AddDsaPublicKeyRows for raw bytes; here the parameter group is requested even
// if p, q and g are empty.
ObjectProperties *AddDsaKeyRowsFromBytes(ObjectProperties &node, const void *y, std::size_t yLength, const void *p,
                                         std::size_t pLength, const void *q, std::size_t qLength, const void *g,
                                         std::size_t gLength, const CString &groupCaption) {
    ObjectProperties *target = RowsTarget(node, groupCaption);
    if (!target) return nullptr;
    target->AddIntegerBytesRow(Tx("Klucz"), y, yLength);
    if (ObjectProperties *group = AddDsaDomainRows(*target, p, pLength, q, qLength, g, gLength,
                                                   Tx("Parametry algorytmu"))) {
        CString der;
        DsaParametersDerHex(der, p, pLength, q, qLength, g, gLength);
        group->SetSummary(der);
    }
    return target;
}

// Takes the point as a bit string, as found in a SubjectPublicKeyInfo; null parameters leave out
// the curve rows.
ObjectProperties *AddEcKeyRowsFromBitString(ObjectProperties &node, ASNbitstr &point, ECDomainParameters *parameters,
                                            const CString &groupCaption) {
    ObjectProperties *target = RowsTarget(node, groupCaption);
    if (!target) return nullptr;
    target->AddBitStringRow(Tx("Klucz"), point);
    if (parameters) AddEcParametersRows(*target, *parameters, Tx("Parametry"));
    return target;
}

// Takes the point and the DER parameters as plain bytes, which suits values read as attributes;
// empty parameters add no rows.
ObjectProperties *AddEcPublicKeyRows(ObjectProperties &node, const void *point, std::size_t pointLength,
                                     const void *parameters, std::size_t parametersLength,
                                     const CString &groupCaption) {
    ObjectProperties *target = RowsTarget(node, groupCaption);
    if (!target) return nullptr;
    target->AddHexRow(Tx("Klucz"), point, pointLength);
    if (parameters && parametersLength > 0)
        AddEcParametersRowsFromDer(*target, parameters, parametersLength, Tx("Parametry"));
    return target;
}

namespace {

// The field degree of a curve over a binary field that `parameters` name or
// specify; 0 otherwise.
long BinaryFieldDegree(ECDomainParameters &parameters) {
    // Binary curves need this because their degree is seldom a multiple of 8: a degree of 233
    // fills 30 octets, and counting octets would give 240. Type 1 is a curve written out in full
    // and type 2 a named one. Prime curves, other types and exceptions give 0, which sends the
    // caller to its estimate from the point's length.
    try {
        switch (parameters.getParametersType()) {
        case 1:
            if (parameters.specified.fieldID.fieldType == oids::characteristic_two_field)
                return parameters.specified.getFieldBits();
            return 0;
        case 2: {
            const StandardCurve *curve = findStandardCurve(parameters.namedCurve);
            return curve && curve->kind == 1 ? getStandardCurveFieldBits(curve) : 0;
        }
        default:
            return 0;
        }
    } catch (const std::exception &) {
        return 0;
    }
}

}  // namespace

// Chooses by algorithm identifier which decoded member of info to show; unknown algorithms are
// shown from the raw bit string. The size in the caption is computed before the row is made, since
// it is part of the row's text.
ObjectProperties *AddPublicKeyInfoRows(ObjectProperties &node, SubPubKeyInfo &info, const CString &groupCaption) {
    ObjectProperties *target = RowsTarget(node, groupCaption);
    if (!target) return nullptr;
    AlgorithmIdentifier &algorithm = info.algorithm;
    const ASNobjectId &oid = algorithm.algorithm;
    const CString caption = Tx("Klucz publiczny");
    ObjectProperties *row = nullptr;
    if (isRsaPssOid(oid)) {
        // If the size cannot be found, 0 is shown and the modulus and exponent rows are still
        // added.
        long bits = 0;
        try {
            bits = info.getKeyBits();
        } catch (const std::exception &) {
            bits = 0;
        }
        row = target->AddChild(caption, RsaPssKeyText(algorithm, bits));
        if (row) AddRsaPublicKeyRows(*row, info.rsaKey);
    } else if (oid == oids::rsaEncryption || oid == "2.5.8.1.1") {
        // The size is counted in whole octets, so a modulus of 256 significant octets reads as
        // 2048 bits even if its top bit is clear.
        const long bits = 8 * static_cast<long>(Significant(info.rsaKey.modulus.valueData(),
                                                            static_cast<std::size_t>(info.rsaKey.modulus.length)));
        row = target->AddChild(caption, Tx("RSA, ") + BitCountText(bits));
        if (row) AddRsaPublicKeyRows(*row, info.rsaKey);
    } else if (oid == oids::id_dsa) {
        const long bits =
            8 * static_cast<long>(Significant(info.dsaKey.valueData(), static_cast<std::size_t>(info.dsaKey.length)));
        row = target->AddChild(caption, Tx("DSA, ") + BitCountText(bits));
        if (row) AddDsaPublicKeyRows(*row, info.dsaKey, algorithm.parametersPresent ? &info.dsaParameters : nullptr);
    } else if (oid == oids::id_ecPublicKey) {
        ECDomainParameters parameters(TAG_SEQUENCE);
        // Stays false when the parameters are absent, do not decode or throw; the key row is still
        // added, with a fixed text in place of the curve.
        bool known = false;
        try {
            known = algorithm.parametersPresent && parameters.decodeFromAny(algorithm.parameters) == 1;
        } catch (const std::exception &) {
            known = false;
        }
        // One octet of the length is set aside, and an empty key gives 0 instead of -1.
        const long n = info.subjectPublicKey.length > 0 ? info.subjectPublicKey.length - 1 : 0;
        long bits = known ? BinaryFieldDegree(parameters) : 0;
        // An uncompressed P-256 point has 65 octets, a 04 and two coordinates of 32. With n = 65
        // the odd branch gives 4 * 65 - 4 = 256, the bits of one coordinate.
        if (bits <= 0) bits = (n % 2) ? 4 * n - 4 : 8 * n;
        row = target->AddChild(caption, Tx("EC-DSA, ") + BitCountText(bits));
        if (row) {
            if (known)
                AddEcParametersRows(*row, parameters, Tx("Parametry klucza"));
            else
                row->AddChild(Tx("Parametry klucza"), UnknownEcParametersText());
            row->AddBitStringRow(Tx("Klucz"), info.subjectPublicKey);
        }
    } else {
        // An algorithm without a known name is shown by its dotted identifier alone, with the
        // parameters as plain DER.
        const CString dotted = DottedOid(oid);
        const char *name = GetOidName(oid);
        row = target->AddChild(caption, name ? Tx(name) + " (" + dotted + ")" : dotted);
        if (row) {
            if (algorithm.parametersPresent) row->AddDerRow(Tx("Parametry klucza"), algorithm.parameters);
            row->AddBitStringRow(Tx("Wartość"), info.subjectPublicKey);
        }
    }
    return target;
}
