// The validation data a PDF document carries: a scripted /DSS and /VRI
// (plain and Flate streams, referenced arrays) holding the PKI's
// certificates, `openssl ca -gencrl` CRLs and `openssl ocsp` answers, basic
// and whole; the failures that end a verification with 233; and the
// revocation-information archival attribute written by a python3-asn1crypto
// script into openssl's CMS.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libcms/ocspresp.h"
#include "libutils/src/memfile.h"
#include "libx509/certificate.h"
#include "libx509/crl.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/orvctx.h"
#include "src/engine/tests/msg_fixture.h"
#include "src/pdf/pdfdocument.h"
#include "src/pdf/pdffilters.h"
#include "src/pdf/pdfsigner.h"
#include "src/pdf/pdfvalidationdata.h"
#include "src/pdf/tests/pdfsigned_fixture.h"

using namespace pdfsigned;

namespace {

// archival.py MODE CMS CRL BASIC WHOLE OUT: the CMS with adbe-revocationInfoArchival
// attributes among its first signer's signed attributes. MODE "one": one
// attribute of the CRL and the basic response; "two": two such attributes;
// "two-values": one attribute with two such values; "whole": the whole
// response in [1].
constexpr const char *kArchivalScript = R"PY(
mode, message, crlDer, basic, whole, out = sys.argv[1:7]
info = cms.ContentInfo.load(open(message, 'rb').read())
signer = info['content']['signer_infos'][0]
response = open(whole if mode == 'whole' else basic, 'rb').read()
values = RevocationValues({'crl_vals': [crl.CertificateList.load(open(crlDer, 'rb').read())],
                           'ocsp_vals': [core.Any.load(response)]})
value = core.Any.load(values.dump())
archival = RawAttribute({'type': '1.2.840.113583.1.1.8', 'values': [value, value] if mode == 'two-values' else [value]})
attrs = list(RawAttributes.load(b'\x31' + signer['signed_attrs'].dump()[1:]))
attrs += [archival, archival] if mode == 'two' else [archival]
signed = RawAttributes(attrs).dump()
signer['signed_attrs'] = cms.CMSAttributes.load(signed)
open(out, 'wb').write(info.dump(force=True))
)PY";

// A stream object of `data`, Flate-compressed with `flate`.
std::string streamObject(const std::string &data, bool flate, const std::string &filter = "") {
    // `filter` is for data that is already encoded, or deliberately mislabelled, and is ignored
    // when `flate` is set. /Length counts the bytes as stored, after any compression.
    std::string stored = data;
    std::string entries = filter;
    if (flate) {
        flateEncode(data, stored);
        entries = "/Filter/FlateDecode";
    }
    return "<</Length " + std::to_string(stored.size()) + entries + ">>\nstream\n" + stored + "\nendstream";
}

// Prepares the PKI and its OCSP answers once for the whole suite, so tests must treat the shared
// values as read-only. A test describes a store as PDF text, has it placed in a document with a
// signature field, and checks the map that enumerating the signatures returns.
class PdfValidationData : public verifypki::VerifyPkiSuite<false, false> {
protected:
    static void SetUpTestSuite() {
        // The base class has to go first: the PKI object used on the next lines belongs to it.
        VerifyPkiSuite::SetUpTestSuite();
        writeOcspAnswers(*pki);
        whole = textOf(orvalis::test::readFileBytes(pki->file("ocsp.resp")));
        basic = textOf(orvalis::test::readFileBytes(pki->file("basic.der")));
    }

    // The validation data the signature enumeration reads from `pdf`.
    static PdfDssMap read(const std::string &pdf) {
        // No signature is verified here. The enumeration is called directly with a map to fill, so
        // a test sees the collected data or the exception itself, and the list of signatures is
        // dropped.
        MemFile in(const_cast<char *>(pdf.data()), static_cast<std::int32_t>(pdf.size()), false);
        PdfDocument document;
        document.load(in);
        PdfSigner signer(nullptr);
        std::vector<PdfSignatureEntry> entries;
        PdfDssMap map;
        signer.collectSignatures(document, *document.crossRefSectionAt(0).trailer, entries, &map, false);
        return map;
    }
    static std::string withStore(const std::string &dss, const std::map<int, std::string> &objects) {
        std::map<int, std::string> all = objects;
        // Number 20 is reserved for the store; an object passed in under it would be overwritten.
        all[20] = dss;
        return documentWithHole("/ETSI.CAdES.detached", "/DSS 20 0 R", all);
    }

    static inline std::string whole, basic;
};

TEST_F(PdfValidationData, StoreAndVriEntriesAsTheyStand) {
    // Keys of 40 characters in upper and lower case; the checks below expect both back exactly as
    // written.
    const std::string upper(40, 'A'), lower(40, 'b');
    // In /Certs the bare number 99 and object 27, which is no certificate, are passed over,
    // leaving two. /OCSPs and the /CRL of one entry are references to arrays rather than arrays.
    const std::string pdf = withStore(
        "<</Certs[21 0 R 22 0 R 99 27 0 R]/OCSPs 30 0 R/CRLs[23 0 R]/VRI 40 0 R>>",
        {{21, streamObject(textOf(pki->ca.der), false)},
         {22, streamObject(textOf(pki->rsa.der), true)},
         {23, streamObject(textOf(pki->caCrl), true)},
         {24, streamObject(basic, false)},
         {25, streamObject(whole, true)},
         // Unauthorized (6): skipped.
         {26, streamObject(std::string("\x30\x03\x0A\x01\x06", 5), false)},
         {27, streamObject("no certificate", true)},
         {30, "[24 0 R 25 0 R 26 0 R 5 0 R]"},
         {40, "<</" + upper + " 41 0 R/" + lower + "<</CRL[23 0 R]>>/Empty<</Cert[]>>/OnlyTime<</TU(D:2026)>>"
              "/NoDictionary 7>>"},
         {41, "<</Cert[21 0 R]/OCSP[25 0 R]/CRL 42 0 R>>"},
         {42, "[23 0 R]"}});
    const PdfDssMap map = read(pdf);
    std::vector<std::string> keys;
    for (const auto &[key, data] : map) keys.push_back(key);
    // The map sorts by character code, and "/" comes before "A", "E" and "b". The entry with only
    // a time and the one that is no dictionary leave no key, whereas an empty /Cert array is
    // enough to make one.
    EXPECT_EQ(keys, (std::vector<std::string>{"/DSS", upper, "Empty", lower}));

    const PdfDssData &dss = *map.at("/DSS");
    ASSERT_EQ(dss.certificates.items.size(), 2U);
    EXPECT_EQ(*dss.certificates.items[0], *verifypki::decoded(pki->ca));
    EXPECT_EQ(*dss.certificates.items[1], *verifypki::decoded(pki->rsa));
    // The responses, basic and whole, before the CRL.
    ASSERT_EQ(dss.revocationValues.size(), 3U);
    EXPECT_TRUE(dss.revocationValues[0]->m_ocsp && !dss.revocationValues[0]->m_crl);
    EXPECT_TRUE(dss.revocationValues[1]->m_ocsp);
    // The whole response is reduced to the basic response inside it, so both streams give the same
    // value, and both are kept.
    EXPECT_TRUE(sameRevocationValue(*dss.revocationValues[0], *dss.revocationValues[1]));
    EXPECT_TRUE(dss.revocationValues[2]->m_crl && !dss.revocationValues[2]->m_ocsp);
    EXPECT_EQ(map.at(upper)->certificates.items.size(), 1U);
    // One response and one CRL, the latter reached through the referenced array 42.
    EXPECT_EQ(map.at(upper)->revocationValues.size(), 2U);
    EXPECT_TRUE(map.at("Empty")->certificates.items.empty());

    // Merged without de-duplication, "/DSS" first.
    SignatureCrtValues certificates;
    RevocationValueList revocations;
    mergeValidationData(map, certificates, revocations);
    // Two from the store, one from the upper-case entry and none from the other two make 3.
    // Revocation values add up likewise: 3 + 2 + 0 + 1 = 6.
    EXPECT_EQ(certificates.items.size(), 3U);
    EXPECT_EQ(revocations.size(), 6U);
    // Compares the pointers, not the contents: merging shares the decoded certificates instead of
    // decoding them again.
    EXPECT_EQ(certificates.items[0], dss.certificates.items[0]);

    // A store given directly, with an empty array.
    const PdfDssMap direct = read(documentWithHole("/ETSI.CAdES.detached", "/DSS<</Certs[]>>"));
    // An empty array still creates the store's entry, so callers have to expect an entry without
    // items.
    ASSERT_EQ(direct.count("/DSS"), 1U);
    EXPECT_TRUE(direct.at("/DSS")->certificates.items.empty());
    // Without any field the store is not read.
    EXPECT_TRUE(read(pdftest::pagesDocument(1, "/DSS 20 0 R", {{20, "<</Certs[]>>"}})).empty());
}

TEST_F(PdfValidationData, UnusableStoresEndTheVerification) {
    // 300 entries listing one array of 300 references to one stream.
    std::string entries, references;
    // Sharing makes a small file expand: 300 entries times 300 references would give 90000 items
    // from one certificate stream.
    for (int i = 0; i < 300; ++i) {
        entries += "/K" + std::to_string(i) + " 41 0 R";
        references += "21 0 R ";
    }
    // The explicit length is needed because the data contains zero bytes, at the first of which a
    // plain literal would end.
    const std::string otherType("\x30\x0F\x0A\x01\x00\xA0\x0A\x30\x08\x06\x03\x2A\x03\x04\x04\x01\x00", 17);
    const struct {
        const char *label;
        std::string dss;
        std::map<int, std::string> objects;
    } rows[] = {
        {"another filter", "<</Certs[21 0 R]>>",
         {{21, streamObject(orvalis::test::toHex(pki->ca.der) + ">", false, "/Filter/ASCIIHexDecode")}}},
        {"a filter array of two", "<</CRLs[21 0 R]>>",
         {{21, streamObject(textOf(pki->caCrl), false, "/Filter[/FlateDecode/FlateDecode]")}}},
        {"a response of another type", "<</OCSPs[21 0 R]>>", {{21, streamObject(otherType, false)}}},
        {"an OCSP item that is no response", "<</OCSPs[21 0 R]>>", {{21, streamObject(textOf(pki->ca.der), true)}}},
        {"/Certs no array", "<</Certs 5>>", {}},
        {"/VRI /CRL no array", "<</VRI<</AB<</CRL 7>>>>>>", {}},
        {"too many items", "<</VRI 40 0 R>>",
         {{21, streamObject(textOf(pki->ca.der), false)},
          {40, "<<" + entries + ">>"},
          {41, "<</Cert 42 0 R>>"},
          {42, "[" + references + "]"}}},
        {"a broken Flate stream", "<</Certs[21 0 R]>>",
         {{21, "<</Length 4/Filter/FlateDecode>>\nstream\nabcd\nendstream"}}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        const std::string pdf = withStore(row.dss, row.objects);
        // Each row is tried twice. The enumeration on its own throws, while verify below has to
        // turn the same failure into a result code and return no partial records.
        EXPECT_THROW(read(pdf), PdfFmtException);
        ORVctx ctx;
        MemFile in(const_cast<char *>(pdf.data()), static_cast<std::int32_t>(pdf.size()), false);
        std::vector<std::unique_ptr<SigInfo>> records;
        PdfSigner signer(&ctx);
        EXPECT_EQ(signer.verify(in, records), EORV_INV_FMT_PDF_FILE);
        EXPECT_TRUE(records.empty());
    }
}

TEST_F(PdfValidationData, ArchivedRevocationValuesOfTheFirstSigner) {
    // The shared definitions must precede the script, which uses names it does not import or
    // define itself, such as cms and RawAttribute.
    writeFile(pki->file("archival.py"), std::string(kAsn1Definitions) + kArchivalScript);
    writeFile(pki->file("ca.crl"), pki->caCrl);
    const Bytes message = pki->sign(pki->rsa, bytesOf("dane"));
    writeFile(pki->file("plain.p7"), message);
    // Each call overwrites the same output file, so the result is read back at once and returned
    // by value.
    auto archived = [&](const std::string &mode) {
        runChecked({"/usr/bin/python3", pki->file("archival.py"), mode, pki->file("plain.p7"), pki->file("ca.crl"),
                    pki->file("basic.der"), pki->file("ocsp.resp"), pki->file("archived.p7")});
        // The hole's zeros follow the encoding.
        return textOf(orvalis::test::readFileBytes(pki->file("archived.p7"))) + std::string(64, '\0');
    };
    // One attribute gives a CRL and a response, hence 2 values; two attributes add up to 4. Two
    // values within a single attribute are refused and stand here with 0.
    const struct {
        const char *mode;
        int result;
        std::size_t values;
        const char *entry;
    } rows[] = {
        {"one", ORV_OK, 2, nullptr},
        {"two", ORV_OK, 4, nullptr},
        {"two-values", EORV_INV_ORV_MSG, 0, "Błędny format atrybutu RevocationInfoArchival"},
        // Whole responses in [1] are read as their basic responses.
        {"whole", ORV_OK, 2, nullptr},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.mode);
        const std::string contents = archived(row.mode);
        ORVctx ctx;
        PdfDssMap map;
        // The map starts with a store entry and an entry for this signature holding one
        // certificate, so that replacing, merging and leaving alone can be told apart afterwards.
        map["/DSS"] = std::make_shared<PdfDssData>();
        PdfSigner signer(&ctx);
        // Computed over the contents with the trailing zeros, the same string that is passed to
        // the function, so both arrive at the same key.
        const std::string key = signer.vriKey(contents);
        map[key] = std::make_shared<PdfDssData>();
        map[key]->certificates.items.push_back(verifypki::decoded(pki->ca));
        EXPECT_EQ(readRevocationInfoArchival(&ctx, contents, map), row.result);
        const std::string report = orvalis::test::reportText(ctx);
        if (row.entry) {
            EXPECT_NE(report.find(row.entry), std::string::npos) << report;
        }
        if (row.values == 0) {
            // Nothing stored: the store's entry stays.
            EXPECT_EQ(map.at(key)->certificates.items.size(), 1U);
            continue;
        }
        // The signature's entry is replaced, not merged.
        ASSERT_EQ(map.count(key), 1U);
        // The certificate put in beforehand is gone, which would not be so if the archived values
        // had been added to the old entry.
        EXPECT_TRUE(map.at(key)->certificates.items.empty());
        ASSERT_EQ(map.at(key)->revocationValues.size(), row.values);
        // Here the CRL comes before the response, the reverse of the order in which the document's
        // store is read.
        EXPECT_TRUE(map.at(key)->revocationValues[0]->m_crl);
        EXPECT_TRUE(map.at(key)->revocationValues[1]->m_ocsp);
    }

    // A fresh context, so that the report searched below holds no messages from the rows above.
    ORVctx ctx;
    PdfDssMap map;
    EXPECT_EQ(readRevocationInfoArchival(&ctx, "no CMS", map), EORV_INV_ORV_MSG);
    EXPECT_NE(orvalis::test::reportText(ctx).find("Brak struktury SignedData"), std::string::npos);
    EXPECT_TRUE(map.empty());
    // Without the attribute nothing is stored.
    EXPECT_EQ(readRevocationInfoArchival(&ctx, textOf(message), map), ORV_OK);
    // A message without the attribute counts as success but must not leave an empty entry behind,
    // which would otherwise replace one from the store.
    EXPECT_TRUE(map.empty());
}

}  // namespace
