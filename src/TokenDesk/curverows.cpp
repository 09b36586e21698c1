/*
 * Turns elliptic-curve domain parameters into captioned rows of a property tree. Encoded
 * parameters are decoded first, then dispatched by kind to the named or the specified branch; both
 * end in AddCurveDomainRows, which lists field, coefficients, base point, order and cofactor. A
 * named curve takes these values from the standard-curve table, a specified one from the domain it
 * was given. Data that cannot be decoded or recognised still gets a row, as hex, raw DER or an
 * "unknown" text, and the exceptions caught here turn into such fallbacks. The code keeps no state
 * of its own; the rows are added to the node the caller passes.
 */
#include "src/TokenDesk/curverows.h"

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <vector>

#include "libasn/asnoids.h"
#include "libx509/ecparams.h"
#include "libx509/stdcurves.h"
#include "src/TokenDesk/asnvaluerows.h"
#include "src/TokenDesk/objectproperties.h"
#include "src/TokenDesk/generalnames.h"
#include "src/TokenDesk/rowtext.h"

namespace {

// The basis types ANSI X9.62 defines for characteristic-two fields; AddBasisRows compares the
// decoded basis identifier with them.
constexpr const char *kGaussianBasis = "1.2.840.10045.1.2.3.1";
constexpr const char *kTrinomialBasis = "1.2.840.10045.1.2.3.2";
constexpr const char *kPentanomialBasis = "1.2.840.10045.1.2.3.3";

// Tests for a null string, not an empty one: the default argument CString() is replaced, while an
// empty but non-null caption is kept.
CString CaptionOr(const CString &caption) { return caption.isNull() ? EcParametersCaption() : caption; }

// A value that fits 64 bits; false when it does not (or has no octets).
bool Fits64(ASNinteger &value, std::uint64_t &out) {
    if (value.length <= 0) return false;
    // An exception from the conversion counts as "does not fit", so callers can fall back to a row
    // with the whole integer.
    try {
        out = value.toUint64();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// A degree for the polynomial text; values beyond 32 bits stay out of its range.
unsigned Degree(std::uint64_t value) { return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<unsigned>(value); }

// The rows of a standard record under its group row: other names,
// description and (when the table holds them) the domain parameters.
void AddStandardCurveDetails(ObjectProperties &group, int index) {
    // The names come joined by '/'. Only the part after the first slash is shown: "A/B/C" gives a
    // row "B/C", and a single name gives no row.
    const std::string joined = joinedCurveNames(index);
    const std::size_t slash = joined.find('/');
    if (slash != std::string::npos) group.AddChild(Tx("Inne nazwy krzywej"), Tx(joined.substr(slash + 1)));
    const std::string description = describeStandardCurve(index);
    if (!description.empty()) group.AddChild(Tx("Opis"), Tx(description));
    ECSpecifiedDomain domain;
    bool held = false;
    // Failing to build the domain costs only the parameter rows; the name and description rows
    // added above remain.
    try {
        held = specifiedDomainOfStandardCurve(index, domain);
    } catch (const std::exception &) {
        held = false;
    }
    if (held) AddCurveDomainRows(group, domain);
}

// Names the basis of a binary field and, when the exponents fit 64 bits, its reduction polynomial.
// The basis identifier and the alternative actually decoded into the parameters must agree; a
// known identifier with another alternative ends in the "unknown" row.
void AddBasisRows(ObjectProperties &target, ECE2NFileld &field) {
    const CString caption = Tx("Typ bazy ciała");
    std::uint64_t m = 0;
    // A degree of zero is treated as unknown, which leads to the rows with the raw integers.
    const bool mKnown = Fits64(field.m, m) && m != 0;
    const ASNobject *chosen = field.parameters.m_chosenObject;
    // Large enough for the longest text below: four 20-digit numbers and the pentanomial wording
    // stay under 160 bytes.
    char buffer[160];
    if (field.basis == kGaussianBasis && chosen == &field.parameters.normal) {
        target.AddChild(caption, Tx("Gaussa (normal)"));
    } else if (field.basis == kTrinomialBasis && chosen == &field.parameters.trinomial) {
        std::uint64_t k = 0;
        // For m = 233 and k = 74 the row reads "233, 74, 0", the exponents of x^233 + x^74 + 1.
        if (mKnown && Fits64(field.parameters.trinomial, k)) {
            std::snprintf(buffer, sizeof buffer, "trójmian (trinomial), niezerowe współczynniki: %llu, %llu, 0",
                          static_cast<unsigned long long>(m), static_cast<unsigned long long>(k));
            ObjectProperties *row = target.AddChild(caption, Tx(buffer));
            CString polynomial;
            GetFieldPolynomialText(polynomial, Degree(m), Degree(k), 0, 0);
            if (row) row->AddChild(Tx("Wartość wielomianu"), polynomial);
        } else if (ObjectProperties *row = target.AddChild(caption, Tx("trójmian (trinomial)"))) {
            row->AddIntegerRow(Tx("Parametr trójmianu k"), field.parameters.trinomial);
        }
    } else if (field.basis == kPentanomialBasis && chosen == &field.parameters.pentanomial) {
        ECBasisPentanomial &p = field.parameters.pentanomial;
        std::uint64_t k1 = 0, k2 = 0, k3 = 0;
        if (mKnown && Fits64(p.k1, k1) && Fits64(p.k2, k2) && Fits64(p.k3, k3)) {
            // Exponents are printed from the highest down, so k3 comes before k1: m = 163 with k1
            // = 3, k2 = 6, k3 = 7 gives "163, 7, 6, 3, 0". The polynomial call below takes the
            // same values in rising order.
            std::snprintf(buffer, sizeof buffer,
                          "pięciomian (pentanomial), niezerowe współczynniki: %llu, %llu, %llu, %llu, 0",
                          static_cast<unsigned long long>(m), static_cast<unsigned long long>(k3),
                          static_cast<unsigned long long>(k2), static_cast<unsigned long long>(k1));
            ObjectProperties *row = target.AddChild(caption, Tx(buffer));
            CString polynomial;
            GetFieldPolynomialText(polynomial, Degree(m), Degree(k1), Degree(k2), Degree(k3));
            if (row) row->AddChild(Tx("Wartość wielomianu"), polynomial);
        } else if (ObjectProperties *row = target.AddChild(caption, Tx("pięciomian (pentanomial)"))) {
            row->AddIntegerRow(Tx("Parametr pięciomianu k3"), p.k3);
            row->AddIntegerRow(Tx("Parametr pięciomianu k2"), p.k2);
            row->AddIntegerRow(Tx("Parametr pięciomianu k1"), p.k1);
        }
    } else {
        target.AddChild(caption, "<" + Tx("nieznany: ") + DottedOid(field.basis) + ">");
    }
}

// The field parameters are held undecoded, because their structure depends on the field type: a
// single integer p for a prime field, a structure with m and a basis for a binary one. If decoding
// fails, their DER is shown instead.
void AddFieldRows(ObjectProperties &target, ECSpecifiedDomain &domain) {
    ECFieldId &field = domain.fieldID;
    if (field.fieldType == oids::prime_field) {
        ASNinteger p;
        if (p.decodeFromAny(field.parameters) == 1)
            target.AddIntegerRow(Tx("Liczba pierwsza p"), p);
        else
            target.AddDerRow(Tx("Parametry (niepoprawne)"), field.parameters);
    } else if (field.fieldType == oids::characteristic_two_field) {
        ECE2NFileld binary;
        if (binary.decodeFromAny(field.parameters) == 1) {
            target.AddIntegerRow(Tx("Rozmiar ciała (m)"), binary.m);
            AddBasisRows(target, binary);
        } else {
            target.AddDerRow(Tx("Parametry (niepoprawne)"), field.parameters);
        }
    } else {
        target.AddChild(Tx("Typ krzywej"), "<" + Tx("nieznany: ") + DottedOid(field.fieldType) + ">");
    }
}

}  // namespace

CString EcParametersCaption() { return Tx("Parametry krzywej eliptycznej"); }

CString UnknownEcParametersText() { return Tx("<nieznany typ parametrów>"); }

ObjectProperties *AddEcParametersRows(ObjectProperties &node, ECDomainParameters &parameters,
                                      const CString &caption) {
    // Resolved once here; the branch functions call CaptionOr again, which leaves a non-null
    // caption as it is.
    const CString k = CaptionOr(caption);
    // Kinds 1, 2 and 3 are explicit parameters, a named curve and implicitCA; other values get the
    // unknown text.
    switch (parameters.getParametersType()) {
    case 1: AddSpecifiedCurveRows(node, parameters.specified, k); break;
    case 2: AddNamedCurveRows(node, parameters.namedCurve, k); break;
    case 3: node.AddChild(k, Tx("Parametry nieokreślone (implicitCA)")); break;
    default: node.AddChild(k, UnknownEcParametersText()); break;
    }
    return &node;
}

ObjectProperties *AddEcParametersRowsFromDer(ObjectProperties &node, const void *bytes, std::size_t length,
                                             const CString &caption) {
    const CString k = CaptionOr(caption);
    // readFrom takes the length as an int, so longer input must not reach the cast. Null, empty
    // and oversized input goes to the hex row.
    if (bytes && length > 0 && length <= static_cast<std::size_t>(INT32_MAX)) {
        ECDomainParameters parameters(TAG_SEQUENCE);
        int consumed = 0;
        try {
            consumed = parameters.readFrom(static_cast<const std::uint8_t *>(bytes), static_cast<int>(length), 0);
        } catch (const std::exception &) {
            consumed = 0;
        }
        // A DER element has at least a tag and a length octet, so a count of 1 or less means
        // nothing was decoded.
        if (consumed > 1) return AddEcParametersRows(node, parameters, k);
    }
    node.AddHexRow(k, bytes, length);
    return &node;
}

ObjectProperties *AddNamedCurveRows(ObjectProperties &node, const ASNobjectId &curve, const CString &caption) {
    const CString k = CaptionOr(caption);
    const CString dotted = DottedOid(curve);
    const StandardCurve *record = findStandardCurve(curve);
    if (!record) {
        // An identifier missing from the table still gets its group row with the dotted form, plus
        // a child saying that the curve is not supported.
        if (ObjectProperties *group = node.AddChild(k, Tx("Krzywa standardowa nazwana: ") + dotted))
            group->AddChild(Tx("Nieznane parametry"), Tx("Nieobsługiwany identyfikator krzywej"));
        return &node;
    }
    const CString title = Tx("Krzywa standardowa nazwana: ") + Tx(record->shortName) + " (" + dotted + ")";
    if (ObjectProperties *group = node.AddChild(k, title, title)) AddStandardCurveDetails(*group, record->index);
    return &node;
}

ObjectProperties *AddNamedCurveRowsByIndex(ObjectProperties &node, int index, const CString &caption) {
    const CString k = CaptionOr(caption);
    const StandardCurve *record = getStandardDomainParameters(index);
    if (!record) {
        node.AddChild(k, Tx("Nieznana krzywa: ") + QString::number(index));
        return &node;
    }
    // A table record may have no identifier; the title then ends after the short name, without the
    // parentheses.
    const CString dotted = record->oid ? DottedOid(*record->oid) : EmptyCString();
    CString title = Tx("Krzywa standardowa: ") + Tx(record->shortName);
    if (!dotted.isEmpty()) title += " (" + dotted + ")";
    if (ObjectProperties *group = node.AddChild(k, title, title)) AddStandardCurveDetails(*group, index);
    return &node;
}

// Unlike the other entry points, returns the group row and not the node passed in. The domain rows
// are taken from the given domain even when it matches a standard curve; the table then supplies
// only names and description.
ObjectProperties *AddSpecifiedCurveRows(ObjectProperties &node, ECSpecifiedDomain &domain, const CString &caption) {
    const CString k = CaptionOr(caption);
    const StandardCurve *record = nullptr;
    // An exception during the comparison means "no match", so the domain is still shown as an
    // unnamed specified curve.
    try {
        record = domain.findStandardCurve();
    } catch (const std::exception &) {
        record = nullptr;
    }
    ObjectProperties *group = nullptr;
    if (record) {
        const CString title = Tx("Krzywa standardowa wyspecyfikowana: ") + Tx(joinedCurveNames(record->index));
        group = node.AddChild(k, title, title);
        const std::string description = describeStandardCurve(record->index);
        if (group && !description.empty()) group->AddChild(Tx("Opis"), Tx(description));
    } else {
        group = node.AddChild(k, Tx("Krzywa wyspecyfikowana"));
        CString description;
        CurveDescriptionText(description, domain);
        if (group) group->AddChild(Tx("Opis"), description);
    }
    if (group) AddCurveDomainRows(*group, domain);
    return group;
}

// A 256-bit prime field gives "Krzywa nad 256 bitowym ciałem prostym". If the size is unknown or
// computing it throws, the number is left out: "Krzywa nad ciałem prostym".
void CurveDescriptionText(CString &out, ECSpecifiedDomain &domain) {
    std::string text = "Krzywa nad ";
    int bits = 0;
    try {
        bits = domain.getFieldBits();
    } catch (const std::exception &) {
        bits = 0;
    }
    if (bits > 0) text += std::to_string(bits) + " bitowym ";
    const ASNobjectId &type = domain.fieldID.fieldType;
    if (type == oids::characteristic_two_field) {
        text += "ciałem binarnym";
    } else if (type == oids::prime_field) {
        text += "ciałem prostym";
    } else {
        text += "ciałem nieznanego typu";
        const CString dotted = DottedOid(type);
        if (!dotted.isEmpty()) text += " (" + dotted.toStdString() + ")";
    }
    out = Tx(text);
}

ObjectProperties *AddCurveDomainRows(ObjectProperties &node, ECSpecifiedDomain &domain, const CString &groupCaption) {
    // RowsTarget picks the node that receives the rows; when it yields none, nothing is added and
    // null is returned.
    ObjectProperties *target = RowsTarget(node, groupCaption);
    if (!target) return nullptr;
    AddFieldRows(*target, domain);
    target->AddOctetStringRow(Tx("Parametr a"), domain.curve.a);
    target->AddOctetStringRow(Tx("Parametr b"), domain.curve.b);
    // Seed and cofactor are optional in the structure, so their presence flags are tested before
    // the values are used.
    if (domain.curve.seedPresent) target->AddBitStringRow(Tx("ziarno"), domain.curve.seed);
    target->AddOctetStringRow(Tx("Punkt krzywej (base)"), domain.base);
    target->AddIntegerRow(Tx("Rząd punktu krzywej (order)"), domain.order);
    if (domain.cofactorPresent) {
        const CString caption = Tx("Współczynnik (cofactor)");
        std::uint64_t h = 0;
        if (Fits64(domain.cofactor, h)) {
            char buffer[64];
            // Below 10 the decimal and hex forms look alike, so one is enough: 4 gives "4", while
            // 16 gives "16 (0x10)".
            if (h < 10)
                std::snprintf(buffer, sizeof buffer, "%llu", static_cast<unsigned long long>(h));
            else
                std::snprintf(buffer, sizeof buffer, "%llu (0x%02llx)", static_cast<unsigned long long>(h),
                              static_cast<unsigned long long>(h));
            target->AddChild(caption, Tx(buffer));
        } else {
            // A cofactor that does not fit 64 bits goes through the general integer row.
            target->AddIntegerRow(caption, domain.cofactor);
        }
    }
    return target;
}
