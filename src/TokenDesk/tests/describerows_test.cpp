// Rows of ASN.1 values, identifiers, times, validity, names, curves,
// algorithm identifiers and public keys.

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "describe_support.h"
#include "libasn/asnany.h"
#include "libasn/asnobjid.h"
#include "libx509/algid.h"
#include "libx509/certificate.h"
#include "libx509/dn.h"
#include "libx509/ecparams.h"
#include "libx509/stdcurves.h"
#include "libx509/x509time.h"
#include "src/TokenDesk/asnvaluerows.h"
#include "src/TokenDesk/curverows.h"
#include "src/TokenDesk/daterows.h"
#include "src/TokenDesk/keyrows.h"
#include "src/TokenDesk/rowtext.h"

using namespace describetest;

namespace {

// The first member is only the input text: some tests put a dotted identifier, a file name or a
// decimal number there instead of hex.
struct HexCase {
    const char *der;
    const char *expected;
};

// Strings show as letters only when their octets decode and are printable; otherwise the row falls
// back to hex. C3 28 fails because C3 opens a two-octet UTF-8 sequence and 28 cannot continue it,
// and 61 0A 62 fails on the line feed. The UTCTime octets spell 2403050907Z.
TEST(Asn1ValueRows, ValueTextByType) {
    const HexCase cases[] = {
        {"13 02 50 4C", "PL"},                           // PrintableString
        {"04 02 01 02", "04 02 01 02"},                  // OCTET STRING: DER
        {"30 03 02 01 05", "02 01 05"},                  // SEQUENCE: contents only
        {"1E 04 00 41 00 42", "1E 04 00 41 00 42"},      // BMPString: DER
        {"0C 05 C5 81 C3 B3 64", "Łód"},                 // UTF8String
        {"0C 02 C3 28", "0C 02 C3 28"},                  // not UTF-8: DER
        {"16 03 61 0A 62", "16 03 61 0A 62"},            // not printable: DER
        {"02 01 05", "02 01 05"},                        // INTEGER: DER
        {"05 00", ""},                                   // empty contents pass
        {"A0 03 02 01 01", "02 01 01"},                  // context, constructed
        {"80 01 FF", "FF"},                              // context, primitive
        {"17 0B 32 34 30 33 30 35 30 39 30 37 5A", "2024-03-05, 9:07 GMT"},  // UTCTime, stored form
    };
    for (const HexCase &c : cases) {
        ASNany value;
        Decode(value, Der(c.der));
        ObjectProperties root;
        EXPECT_EQ(ValueOf(AddAsn1ValueRow(root, T("v"), value)), c.expected) << c.der;
    }
}

TEST(Asn1ValueRows, OidNamesAndDottedFallback) {
    const HexCase cases[] = {
        {"1.2.840.113549.1.1.11", "sha256WithRsaEncryption"},
        {"1.2.3.4.5", "1.2.3.4.5"},
    };
    for (const HexCase &c : cases) {
        ObjectProperties root;
        EXPECT_EQ(ValueOf(AddOidRow(root, T("oid"), ASNobjectId(c.der))), c.expected);
    }
    ObjectProperties root;
    // Only the replacement of the dotted form by some name is checked, not which name the curve
    // gets.
    EXPECT_NE(ValueOf(AddOidRow(root, T("curve"), ASNobjectId("1.3.132.0.34"))), "1.3.132.0.34");
}

TEST(TimeRows, StoredAndLocalForms) {
    // Seconds appear only when the value carries them, and fraction digits are kept as written: 2E
    // 30 35 must stay .05 and not shrink to .5. A value with neither Z nor an offset is marked as
    // local time, and an offset such as -0130 is shown, not applied to the hour.
    const HexCase stored[] = {
        {"17 0B 32 34 30 33 30 35 30 39 30 37 5A", "2024-03-05, 9:07 GMT"},
        {"17 0D 32 34 30 33 30 35 30 39 30 37 30 30 5A", "2024-03-05, 9:07:00 GMT"},
        {"18 11 32 30 32 34 30 33 30 35 30 39 30 37 30 30 2E 35 5A", "2024-03-05, 9:07:00.5 GMT"},
        {"18 12 32 30 32 34 30 33 30 35 30 39 30 37 30 30 2E 30 35 5A", "2024-03-05, 9:07:00.05 GMT"},
        {"18 0E 32 30 32 34 30 33 30 35 30 39 30 37 30 30", "2024-03-05, 9:07:00 (czasu lokalnego)"},
        {"18 13 32 30 32 34 30 33 30 35 30 39 30 37 30 30 2B 30 31 30 30", "2024-03-05, 9:07:00 GMT+1:00"},
        // West of UTC: one sign for hours and minutes.
        {"18 13 32 30 32 34 30 33 30 35 30 39 30 37 30 30 2D 30 31 33 30", "2024-03-05, 9:07:00 GMT-1:30"},
    };
    for (const HexCase &c : stored) {
        // TAG_ANY lets one object read both UTCTime (17) and GeneralizedTime (18), which the table
        // mixes.
        X509time time(TAG_ANY);
        Decode(time, Der(c.der));
        EXPECT_EQ(TimeRowText(time, false).toStdString(), c.expected) << c.der;
    }
    // Local time of Warsaw: winter +1, summer +2; no zone text.
    const HexCase local[] = {
        {"17 0D 32 34 30 33 30 35 30 39 30 37 30 30 5A", "2024-03-05, 10:07:00"},
        {"17 0B 32 34 30 37 30 35 32 33 30 37 5A", "2024-07-06, 1:07"},
    };
    // Depends on the Warsaw zone set in describe_support.cpp. 09:07 in March becomes 10:07, while
    // 23:07 on 5 July plus two hours crosses midnight to 1:07 on 6 July.
    for (const HexCase &c : local) {
        X509time time(TAG_ANY);
        Decode(time, Der(c.der));
        EXPECT_EQ(TimeRowText(time, true).toStdString(), c.expected) << c.der;
    }
}

struct ValidityCase {
    long fromOffset;  // seconds from now
    long toOffset;
    const char *status;
    const char *summarySuffix;
};

TEST(ValidityRows, StatusAndPeriod) {
    const ValidityCase cases[] = {
        {-86400, 86400, "w okresie ważności", ""},
        {-3 * 86400, -3600, "przeterminowany", " (przeterminowany)"},
        {2 * 86400, 3 * 86400, "przed okresem ważności", " (przed okresem ważności)"},
    };
    // The clock is read once for all cases. The offsets are an hour or more from now, so a slow
    // run cannot move a period into another status.
    const std::int64_t now = std::time(nullptr);
    for (const ValidityCase &c : cases) {
        Validity validity(TAG_UTCT_TIME);
        validity.notBefore.setSeconds(now + c.fromOffset, true);
        validity.notAfter.setSeconds(now + c.toOffset, true);
        ObjectProperties root;
        const ObjectProperties *group = AddValidityRows(root, validity, T("Okres"));
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(ValueOf(group), c.status);
        const std::string summary = SummaryOf(group);
        // rfind with start position 0 can match only at the beginning, so this checks the prefix.
        EXPECT_EQ(summary.rfind("od ", 0), 0u) << summary;
        EXPECT_NE(summary.find(" do "), std::string::npos) << summary;
        // An empty suffix needs its own check, as any text ends with an empty string: a period in
        // force must show no bracket at all.
        if (*c.summarySuffix)
            EXPECT_TRUE(summary.ends_with(c.summarySuffix)) << summary;
        else
            EXPECT_EQ(summary.find('('), std::string::npos) << summary;
        // Inside the group the stored times with their zone.
        ASSERT_EQ(group->GetChildCount(), 2);
        EXPECT_TRUE(ValueOf(Find(*group, "Ważny od")).ends_with(" GMT"));
        EXPECT_TRUE(ValueOf(Find(*group, "Ważny do")).ends_with(" GMT"));
    }
    // Without a group: local times under the node itself.
    Validity validity(TAG_UTCT_TIME);
    validity.notBefore.setSeconds(now, true);
    validity.notAfter.setSeconds(now + 86400, true);
    ObjectProperties root;
    // With no caption there is no group row; the node passed in comes back and the two times
    // become its direct children. They are in local time, so they carry no GMT.
    EXPECT_EQ(AddValidityRows(root, validity), &root);
    ASSERT_EQ(root.GetChildCount(), 2);
    EXPECT_EQ(ValueOf(root.GetChild(0)).find("GMT"), std::string::npos);
}

TEST(NameRows, LastAttributeFirstWithPolishTypes) {
    // C=PL, O=X, CN=Y and an attribute of a type outside the table.
    Bytes der = Der("30 32 31 0B 30 09 06 03 55 04 06 13 02 50 4C 31 0A 30 08 06 03 55 04 0A 0C 01 58"
                    " 31 0A 30 08 06 03 55 04 03 0C 01 59 31 0B 30 09 06 03 2A 03 04 0C 02 5A 5A");
    ObjectProperties root;
    const ObjectProperties *group = AddNameRowsFromDer(root, der.data(), der.size(), T("Podmiot"));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetCaption(), T("Podmiot"));
    EXPECT_TRUE(group->HasSummary());
    EXPECT_EQ(SummaryOf(group), "ZZ, Y, X, PL");
    ASSERT_EQ(group->GetChildCount(), 4);
    const char *captions[] = {"1.2.3.4", "Nazwa powszechna", "Organizacja", "Kraj"};
    const char *values[] = {"ZZ", "Y", "X", "PL"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(group->GetChild(i)->GetCaption(), T(captions[i]));
        EXPECT_EQ(ValueOf(group->GetChild(i)), values[i]);
    }
}

// CN=Test CA, O=<value> with the organisation in each string type a
// certificate may carry: the row and the summary show the letters.
TEST(NameRows, EveryStringTypeShowsItsLetters) {
    struct Case {
        std::uint8_t tag;   // of the O value
        const char *value;  // its content
        const char *shown;
    };
    const Case cases[] = {
        {0x0C, "4F 72 76 61 6C 69 73 20 50 72 C3 B3 62 61 20 C4 85", "Orvalis Próba ą"},           // UTF8String
        {0x1E, "00 4F 00 72 00 76 00 61 00 6C 00 69 00 73 00 20 00 50 00 72 00 F3 00 62 00 61 00 20 01 05",
         "Orvalis Próba ą"},                                                                       // BMPString
        {0x13, "4F 72 76 61 6C 69 73 20 50 72 6F 62 61", "Orvalis Proba"},                         // PrintableString
        {0x14, "4F 72 76 61 6C 69 73 20 50 72 F3 62 61", "Orvalis Próba"},                         // T61String (Latin-1)
        {0x14, "4F 72 76 61 6C 69 73 20 50 72 C3 B3 62 61", "Orvalis Próba"},                      // T61String holding UTF-8
    };
    for (const Case &c : cases) {
        const Bytes value = Der(c.value);
        // A template with three lengths left at 00: the outer sequence, the set of the O attribute
        // and the sequence inside that set. They can be filled in only after the value has been
        // appended.
        Bytes der = Der("30 00 31 10 30 0E 06 03 55 04 03 0C 07 54 65 73 74 20 43 41 31 00 30 00 06 03 55 04 0A");
        der.push_back(c.tag);
        der.push_back(static_cast<std::uint8_t>(value.size()));
        der.insert(der.end(), value.begin(), value.end());
        // The outer header takes 2 octets and the whole CN set 18, so the O set starts at 20 and
        // its sequence at 22.
        const std::size_t oSet = 2 + 18, oSequence = oSet + 2;
        // A length is the octets left after its own two-octet header. With the 13-octet "Orvalis
        // Proba" the buffer is 44 long, giving 20 here, 22 for the set and 42 for the outer
        // sequence. One octet is enough for each because the values are short.
        der[oSequence + 1] = static_cast<std::uint8_t>(der.size() - oSequence - 2);
        der[oSet + 1] = static_cast<std::uint8_t>(der.size() - oSet - 2);
        der[1] = static_cast<std::uint8_t>(der.size() - 2);
        ObjectProperties root;
        const ObjectProperties *group = AddNameRowsFromDer(root, der.data(), der.size(), T("Wystawiony dla"));
        ASSERT_NE(group, nullptr) << c.value;
        ASSERT_EQ(group->GetChildCount(), 2) << c.value;
        // O is encoded after CN, so in the reversed order it is child 0 and leads the summary.
        EXPECT_EQ(ValueOf(group->GetChild(0)), c.shown) << c.value;
        EXPECT_EQ(SummaryOf(group), std::string(c.shown) + ", Test CA") << c.value;
    }
}

TEST(NameRows, BytesThatAreNoNameGiveOneHexRow) {
    const Bytes der = Der("04 02 01 02");
    ObjectProperties root;
    // An OCTET STRING is no name, so the row falls back to hex. Without a caption it gets the
    // default one; the second call shows that a given caption does not change the value.
    const ObjectProperties *row = AddNameRowsFromDer(root, der.data(), der.size());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetCaption(), T("Identyfikator wyróżniający"));
    EXPECT_EQ(ValueOf(row), "04 02 01 02");
    EXPECT_EQ(ValueOf(AddNameRowsFromDer(root, der.data(), der.size(), T("Wystawca"))), "04 02 01 02");
}

TEST(CurveRows, NamedCurveOfTheTable) {
    ObjectProperties root;
    AddNamedCurveRows(root, ASNobjectId("1.2.840.10045.3.1.7"));
    ASSERT_EQ(root.GetChildCount(), 1);
    const ObjectProperties *group = root.GetChild(0);
    EXPECT_EQ(group->GetCaption(), T("Parametry krzywej eliptycznej"));
    EXPECT_EQ(ValueOf(group), "Krzywa standardowa nazwana: secp256r1 (1.2.840.10045.3.1.7)");
    EXPECT_EQ(SummaryOf(group), ValueOf(group));
    // The value uses the secp name, and the other name of the same curve goes into a row of its
    // own.
    EXPECT_EQ(ValueOf(Find(*group, "Inne nazwy krzywej")), "prime256v1");
    EXPECT_EQ(ValueOf(Find(*group, "Opis")), "Krzywa nad 256 bitowym ciałem prostym z norm SECG/X9.62");
    EXPECT_NE(Find(*group, "Liczba pierwsza p"), nullptr);
    EXPECT_EQ(ValueOf(Find(*group, "Współczynnik (cofactor)")), "1");
}

// A named curve unknown to the table still shows its dotted identifier, and NULL is the implicitCA
// choice. An OCTET STRING is none of the choices of ECParameters, so its octets are shown.
TEST(CurveRows, CurvesOutsideTheTableAndOtherKinds) {
    struct Case {
        const char *der;  // ECParameters
        const char *value;
    } cases[] = {
        {"06 03 2A 03 04", "Krzywa standardowa nazwana: 1.2.3.4"},
        {"05 00", "Parametry nieokreślone (implicitCA)"},
        {"04 01 00", "04 01 00"},  // no ECParameters: hex
    };
    for (const Case &c : cases) {
        const Bytes der = Der(c.der);
        ObjectProperties root;
        // The return value is the node passed in, not the new row, so the row has to be fetched as
        // child 0.
        EXPECT_EQ(AddEcParametersRowsFromDer(root, der.data(), der.size(), T("K")), &root);
        ASSERT_EQ(root.GetChildCount(), 1);
        EXPECT_EQ(root.GetChild(0)->GetCaption(), T("K"));
        EXPECT_EQ(ValueOf(root.GetChild(0)), c.value) << c.der;
    }
    ObjectProperties root;
    // Given the identifier directly, the same unknown curve produces an error row instead of the
    // dotted text seen above.
    AddNamedCurveRows(root, ASNobjectId("1.2.3.4"));
    EXPECT_EQ(ValueOf(Find(root, "Nieznane parametry")), "Nieobsługiwany identyfikator krzywej");
}

TEST(CurveRows, ByIndex) {
    ObjectProperties root;
    AddNamedCurveRowsByIndex(root, 85);
    // An index with no curve still adds one row that names the index. That row stays in the root,
    // which is why the next group is child 1.
    EXPECT_EQ(ValueOf(root.GetChild(0)), "Nieznana krzywa: 85");
    AddNamedCurveRowsByIndex(root, 1, T("secp112r2"));
    const ObjectProperties *group = root.GetChild(1);
    EXPECT_EQ(ValueOf(group), "Krzywa standardowa: secp112r2 (1.3.132.0.7)");
    EXPECT_EQ(Find(*group, "Inne nazwy krzywej"), nullptr);
    EXPECT_NE(Find(*group, "Opis"), nullptr);
}

// The polynomial of degree m needs m + 1 bits. For 163 that is 164 bits or 21 octets, with bit 163
// giving 08 in the first octet and the terms 7, 6, 3 and 0 giving 80 + 40 + 08 + 01 = C9 in the
// last. For 233 it is 30 octets, starting with 02 and ending with 01.
TEST(CurveRows, BinaryFieldBases) {
    struct Case {
        int index;
        const char *basis;
        std::size_t polynomialOctets;
        const char *first;
        const char *last;
    } cases[] = {
        {19, "pięciomian (pentanomial), niezerowe współczynniki: 163, 7, 6, 3, 0", 21, "08", "C9"},
        {24, "trójmian (trinomial), niezerowe współczynniki: 233, 74, 0", 30, "02", "01"},
    };
    for (const Case &c : cases) {
        ECSpecifiedDomain domain;
        ASSERT_TRUE(specifiedDomainOfStandardCurve(c.index, domain));
        ObjectProperties root;
        AddCurveDomainRows(root, domain);
        EXPECT_EQ(ValueOf(Find(root, "Rozmiar ciała (m)")), c.index == 19 ? "163" : "233");
        const ObjectProperties *basis = Find(root, "Typ bazy ciała");
        EXPECT_EQ(ValueOf(basis), c.basis);
        ASSERT_NE(basis, nullptr);
        const std::string polynomial = ValueOf(Find(*basis, "Wartość wielomianu"));
        // Each octet prints as two digits with a blank between octets, so 21 octets make 21 * 3 -
        // 1 = 62 characters.
        EXPECT_EQ(polynomial.size(), c.polynomialOctets * 3 - 1) << polynomial;
        EXPECT_EQ(polynomial.substr(0, 2), c.first);
        EXPECT_EQ(polynomial.substr(polynomial.size() - 2), c.last);
    }
}

// The explicit P-256 parameters of the test certificate's key.
Bytes ExplicitP256() {
    SignedCertificate certificate;
    Decode(certificate, ReadFile("ec_explicit.der"));
    std::string der;
    // ASSERT_TRUE cannot be used in a function that returns a value, so a failed encoding only
    // records an error here and the caller checks the size before it indexes the octets.
    EXPECT_TRUE(EncodeDer(certificate.tbsCertificate.subjectPublicKeyInfo.algorithm.parameters, der));
    return Bytes(der.begin(), der.end());
}

TEST(CurveRows, SpecifiedDomains) {
    Bytes der = ExplicitP256();
    ASSERT_GT(der.size(), 3u);
    // 30 marks the SEQUENCE of an explicit domain; a named curve would start with the identifier
    // tag 06 and take another path.
    ASSERT_EQ(der[0], 0x30);
    {
        ObjectProperties root;
        AddEcParametersRowsFromDer(root, der.data(), der.size());
        const ObjectProperties *group = root.GetChild(0);
        EXPECT_EQ(ValueOf(group), "Krzywa standardowa wyspecyfikowana: secp256r1/prime256v1");
        EXPECT_EQ(SummaryOf(group), ValueOf(group));
        EXPECT_NE(Find(*group, "Punkt krzywej (base)"), nullptr);
        EXPECT_NE(Find(*group, "ziarno"), nullptr);
    }
    // The same with cofactor 12 is no standard curve (and no domain the
    // reader accepts: its bytes show as hex).
    ASSERT_EQ(der[der.size() - 3], 0x02);
    der[der.size() - 1] = 0x0C;
    ObjectProperties hex;
    AddEcParametersRowsFromDer(hex, der.data(), der.size());
    // 81 says that one length octet follows, and F7 is 247 octets of content. The first eight
    // characters are enough to tell hex from a curve description.
    EXPECT_EQ(ValueOf(hex.GetChild(0)).substr(0, 8), "30 81 F7");
    ECSpecifiedDomain domain;
    // The two 12s are unrelated: here it is the index of a standard curve, below it is the
    // cofactor that makes the domain match no standard curve.
    ASSERT_TRUE(specifiedDomainOfStandardCurve(12, domain));
    domain.cofactor.setUint64(12);
    domain.keyDomain = nullptr;
    ObjectProperties root;
    // Handing over the domain object goes around the reader that refused the octets, so the detail
    // rows can be checked for a curve without a name.
    const ObjectProperties *group = AddSpecifiedCurveRows(root, domain, T("K"));
    EXPECT_EQ(ValueOf(group), "Krzywa wyspecyfikowana");
    EXPECT_EQ(ValueOf(Find(*group, "Opis")), "Krzywa nad 256 bitowym ciałem prostym");
    EXPECT_EQ(ValueOf(Find(*group, "Współczynnik (cofactor)")), "12 (0x0c)");
}

// A null value means the row text is not compared, only the number of child rows.
struct AlgorithmCase {
    const char *der;  // AlgorithmIdentifier
    const char *value;
    int children;
};

// NULL parameters after a plain signature algorithm add no child, while other parameters add one.
// In the last case A2 03 02 01 20 sets only the salt length, 0x20 = 32; the hash is absent and
// takes its default, SHA-1, which the value names.
TEST(AlgorithmRows, ParametersAndRsaPssForms) {
    const AlgorithmCase cases[] = {
        {"30 0D 06 09 2A 86 48 86 F7 0D 01 01 0B 05 00", "sha256WithRsaEncryption", 0},
        {"30 0D 06 08 2A 86 48 CE 3D 04 03 02 02 01 05", nullptr, 1},  // non-NULL parameters
        {"30 0B 06 09 2A 86 48 86 F7 0D 01 01 0A", nullptr, 1},        // RSASSA-PSS without parameters
        {"30 0D 06 09 2A 86 48 86 F7 0D 01 01 0A 04 00", nullptr, 1},  // parameters that do not decode
        {"30 12 06 09 2A 86 48 86 F7 0D 01 01 0A 30 05 A2 03 02 01 20", "sha-1 RSA-PSS", 2},
    };
    for (const AlgorithmCase &c : cases) {
        AlgorithmIdentifier algorithm(TAG_SEQUENCE);
        Decode(algorithm, Der(c.der));
        ObjectProperties root;
        const ObjectProperties *row = AddAlgorithmRows(root, T("Algorytm"), algorithm);
        ASSERT_NE(row, nullptr) << c.der;
        if (c.value) EXPECT_EQ(ValueOf(row), c.value) << c.der;
        EXPECT_EQ(row->GetChildCount(), c.children) << c.der;
    }
    AlgorithmIdentifier noParameters(TAG_SEQUENCE), badParameters(TAG_SEQUENCE), defaults(TAG_SEQUENCE);
    // These indices depend on the order of the table above, so a new case must go at its end or
    // the indices must follow.
    Decode(noParameters, Der(cases[2].der));
    Decode(badParameters, Der(cases[3].der));
    Decode(defaults, Der(cases[4].der));
    ObjectProperties root;
    // Missing parameters and undecodable ones must stay distinguishable: the first give a marker
    // text, the second their hex octets.
    EXPECT_EQ(ValueOf(Find(*AddAlgorithmRows(root, T("a"), noParameters), "Parametry")), "<brak>");
    EXPECT_EQ(ValueOf(Find(*AddAlgorithmRows(root, T("b"), badParameters), "Parametry")), "04 00");
    const ObjectProperties *row = AddAlgorithmRows(root, T("c"), defaults);
    EXPECT_EQ(ValueOf(Find(*row, "Funkcja maskująca")), "MGF1");
    EXPECT_NE(Find(*row, "Parametry - funkcja skrótu"), nullptr);
    EXPECT_EQ(ValueOf(Find(*row, "Długość ziarna")), "32");
}

// Both certificates give the same value text. The common form adds no child rows, while the one
// with salt length 20 adds two, so the unusual salt stays visible.
TEST(AlgorithmRows, RsaPssCommonAndDetailedForms) {
    struct Case {
        const char *file;
        int children;
        const char *salt;
    } cases[] = {{"rsa_pss.der", 0, nullptr}, {"rsa_pss_salt20.der", 2, "20"}};
    for (const Case &c : cases) {
        SignedCertificate certificate;
        Decode(certificate, ReadFile(c.file));
        ObjectProperties root;
        const ObjectProperties *row = AddAlgorithmRows(root, T("Algorytm"), certificate.signatureAlgorithm);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(ValueOf(row), "SHA-256 RSA-PSS");
        EXPECT_EQ(row->GetChildCount(), c.children);
        if (c.salt) EXPECT_EQ(ValueOf(Find(*row, "Długość ziarna")), c.salt);
    }
}

// The first member names a certificate file here. The bit counts also exercise the Polish plural:
// 163 takes "bity", while 256 and 2048 take "bitów".
TEST(KeyRows, PublicKeySummaries) {
    const HexCase cases[] = {
        {"full_rsa.der", "RSA, 2048 bitów"},
        {"ec_p256.der", "EC-DSA, 256 bitów"},
        {"ec_sect163k1.der", "EC-DSA, 163 bity"},
        {"dsa.der", "DSA, 2048 bitów"},
    };
    for (const HexCase &c : cases) {
        SignedCertificate certificate;
        Decode(certificate, ReadFile(c.der));
        ObjectProperties root;
        EXPECT_EQ(AddPublicKeyInfoRows(root, certificate.tbsCertificate.subjectPublicKeyInfo), &root);
        EXPECT_EQ(ValueOf(Find(root, "Klucz publiczny")), c.expected) << c.der;
    }
}

TEST(KeyRows, RsaDsaAndEcRowsFromBytes) {
    // The leading 00 keeps an INTEGER positive when the next octet has its top bit set, as C1
    // does; the modulus row drops it. The exponent 01 00 01 is shown in decimal, 65536 + 1.
    const Bytes modulus = Der("00 C1 02 03 04 05"), exponent = Der("01 00 01");
    ObjectProperties root;
    const ObjectProperties *group =
        AddRsaKeyRows(root, modulus.data(), modulus.size(), exponent.data(), exponent.size(), T("RSA"));
    EXPECT_EQ(ValueOf(Find(*group, "Moduł")), "C1 02 03 04 05");
    EXPECT_EQ(ValueOf(Find(*group, "Wykładnik publiczny")), "65537");

    // Tiny numbers make the parameter encoding easy to follow: p, q and g take three octets each,
    // so the sequence is 30 09 and then 1, 2, 3. The public value y = 5 is not part of it.
    const Bytes y = Der("05"), p = Der("01"), q = Der("02"), g = Der("03");
    const ObjectProperties *dsa = AddDsaKeyRowsFromBytes(root, y.data(), y.size(), p.data(), p.size(), q.data(),
                                                         q.size(), g.data(), g.size(), T("DSA"));
    const ObjectProperties *parameters = Find(*dsa, "Parametry algorytmu");
    EXPECT_EQ(SummaryOf(parameters), "30 09 02 01 01 02 01 02 02 01 03");
    EXPECT_EQ(ValueOf(Find(*parameters, "Subprime")), "2");

    // Three octets are far too short for a point on this curve, yet they are expected back
    // unchanged: the row shows the key octets without checking them against the parameters.
    const Bytes point = Der("04 01 02"), curve = Der("06 08 2A 86 48 CE 3D 03 01 07");
    const ObjectProperties *ec =
        AddEcPublicKeyRows(root, point.data(), point.size(), curve.data(), curve.size(), T("EC"));
    EXPECT_EQ(ValueOf(Find(*ec, "Klucz")), "04 01 02");
    EXPECT_EQ(ValueOf(Find(*ec, "Parametry")), "Krzywa standardowa nazwana: secp256r1 (1.2.840.10045.3.1.7)");
}

// The word follows the Polish plural rule: 1 takes "bit", numbers ending in 2 to 4 take "bity" and
// the rest "bitów". Endings 12 to 14 are the exception, so 22 gives "bity" but 12 and 112 give
// "bitów".
TEST(KeyRows, PluralOfBits) {
    const HexCase cases[] = {{"1", "1 bit"},     {"2", "2 bity"},     {"12", "12 bitów"},
                             {"22", "22 bity"},  {"112", "112 bitów"}, {"256", "256 bitów"}};
    for (const HexCase &c : cases) EXPECT_EQ(BitCountText(std::stol(c.der)).toStdString(), c.expected);
}

}  // namespace
