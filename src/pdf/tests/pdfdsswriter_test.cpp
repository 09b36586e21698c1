// The document security store writer read back by other software: `qpdf
// --json` for the catalog, /DSS and /VRI, `qpdf --filtered-stream-data` for
// each stream, whose DER `openssl x509`, `openssl crl` and `openssl ocsp
// -respin` read; plain and encrypted documents; and the collection of a
// signature's validation data from a CMS that a python3-asn1crypto script
// gave certificate values, revocation values and a signature timestamp.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "libcms/ocspresp.h"
#include "libutils/src/memfile.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/orvctx.h"
#include "src/engine/tests/msg_fixture.h"
#include "src/validation/verificationvalues.h"
#include "src/messages/existingsignature.h"
#include "src/pdf/pdfdocument.h"
#include "src/pdf/pdfdsswriter.h"
#include "src/pdf/pdfsigner.h"
#include "src/pdf/pdfvalidationdata.h"
#include "src/pdf/tests/pdfsigned_fixture.h"
#include "src/pdf/tests/pdfstore_fixture.h"

using namespace pdfsigned;

namespace {

// values.py CMS CERT CRL BASIC TOKEN OUT: the CMS with the certificate
// values [CERT], revocation values {[CRL], [BASIC]} and the signature
// timestamp TOKEN as unsigned attributes of its first signer; then the keys
// the store gives the token, the CRL and the response, one a line.
constexpr const char *kValuesScript = R"PY(
message, cert, crlDer, basic, token, out = sys.argv[1:7]
info = cms.ContentInfo.load(open(message, 'rb').read())
signer = info['content']['signer_infos'][0]
revoked = crl.CertificateList.load(open(crlDer, 'rb').read())
response = ocsp.BasicOCSPResponse.load(open(basic, 'rb').read())
stamp = open(token, 'rb').read()
attrs = RawAttributes([
    attribute('1.2.840.113549.1.9.16.2.23', Certificates([x509.Certificate.load(open(cert, 'rb').read())]).dump()),
    attribute('1.2.840.113549.1.9.16.2.24', RevocationValues({'crl_vals': [revoked], 'ocsp_vals': [core.Any.load(response.dump())]}).dump()),
    attribute('1.2.840.113549.1.9.16.2.14', stamp),
])
signer['unsigned_attrs'] = cms.CMSAttributes.load(attrs.dump())
open(out, 'wb').write(info.dump(force=True))
def key(data):
    return hashlib.sha1(data).hexdigest().upper()
def signature_key(bits):
    octets = bits.contents
    return key(core.OctetString(octets[1:] if octets[0] == 0 else octets).dump())
written = cms.ContentInfo.load(open(out, 'rb').read())['content']['signer_infos'][0]['unsigned_attrs']
for a in RawAttributes.load(b'\x31' + written.dump()[1:]):
    if a['type'].dotted == '1.2.840.113549.1.9.16.2.14':
        print(key(a['values'][0].dump()))
print(signature_key(revoked['signature']))
print(signature_key(response['signature']))
)PY";


class PdfDssWriting : public verifypki::VerifyPkiSuite<false, false> {
protected:
    // Hides the static function of the base class, so that one has to be called explicitly, and
    // first: the OCSP answers are made from the PKI it sets up.
    static void SetUpTestSuite() {
        VerifyPkiSuite::SetUpTestSuite();
        writeOcspAnswers(*pki);
    }

    // Builds three kinds of entry: a signature with two certificates, a CRL, an OCSP response and
    // a time; a key with empty data; and the document-wide entry holding only the root. The reads
    // use EXPECT because a fatal assertion cannot return from a function with a result.
    static PdfDssMap sampleMap(const std::string &signatureKey) {
        PdfDssMap map;
        auto signature = std::make_shared<PdfDssData>();
        signature->certificates.items = {verifypki::decoded(pki->ca), verifypki::decoded(pki->rsa)};
        auto crl = std::make_shared<SignedCertRevList>();
        EXPECT_GT(crl->readFrom(pki->caCrl, 0), 0);
        auto basic = std::make_shared<BasicOCSPResponse>();
        EXPECT_GT(basic->readFrom(orvalis::test::readFileBytes(pki->file("basic.der")), 0), 0);
        // Each value fills one of its two members and leaves the other null: first the CRL, then
        // the response.
        signature->revocationValues = {std::make_shared<CrlOrOcspValue>(CrlOrOcspValue{crl, nullptr}),
                                       std::make_shared<CrlOrOcspValue>(CrlOrOcspValue{nullptr, basic})};
        signature->time = "D:20261228120000Z";
        map[signatureKey] = signature;
        // An empty record is still to be written, and shows up in the listing as "0 0 0 -".
        map[std::string(40, 'C')] = std::make_shared<PdfDssData>();
        // Carried over from the store the document had.
        auto documentWide = std::make_shared<PdfDssData>();
        documentWide->certificates.items = {verifypki::decoded(pki->root)};
        map[PDF_DSS_KEY] = documentWide;
        return map;
    }

    // `pdf` with the store of `map`.
    static std::string written(const std::string &pdf, const PdfDssMap &map) {
        // The in-memory file takes a writable pointer, hence the cast. The PDF string must outlive
        // this object.
        MemFile in(const_cast<char *>(pdf.data()), static_cast<std::int32_t>(pdf.size()), false);
        MemFile out;
        PdfDocument document;
        // A fixed sequence starting 7, 20, 33 replaces random bytes, so repeated runs get the same
        // input.
        document.randomSource = [](std::uint8_t *bytes, std::size_t length) {
            for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + 7);
            return true;
        };
        document.load(in);
        const PdfDictionary &trailer = *document.crossRefSectionAt(0).trailer;
        // An encrypted document needs its encryption loaded before it is analysed and written; the
        // plain one skips this step.
        if (trailer.get("/Encrypt")) document.loadEncryption(trailer);
        PdfSigner signer(nullptr);
        PdfDocAnalysis analysis;
        // The analysis is filled here and then handed to writeDss, so the two calls must stay in
        // this order.
        signer.analyzeDocument(document, trailer, analysis, signer.pages, nullptr);
        EXPECT_EQ(signer.writeDss(analysis, document, map, in, out), ORV_OK);
        return std::string(reinterpret_cast<const char *>(out.GetPointer(0)), static_cast<std::size_t>(out.GetSize()));
    }
};

TEST_F(PdfDssWriting, StoreReadByQpdfAndOpenssl) {
    const std::string signedPdf = scriptedSignature(*pki, pki->rsa, "/ETSI.CAdES.detached");
    const std::string key(40, 'A');
    std::string encrypted;
    {
        writeFile(pki->file("plain.pdf"), signedPdf);
        // The user password is empty and only the owner password is set, so the document can be
        // opened without one.
        runChecked({"qpdf", "--encrypt", "", "owner", "128", "--use-aes=y", "--", pki->file("plain.pdf"),
                    pki->file("encrypted.pdf")});
        encrypted = textOf(orvalis::test::readFileBytes(pki->file("encrypted.pdf")));
    }
    for (const std::string &pdf : {signedPdf, encrypted}) {
        SCOPED_TRACE(&pdf == &signedPdf ? "plain" : "encrypted");
        const std::string stored = written(pdf, sampleMap(key));
        // The store must be appended: every original byte stays in place, as the signature's byte
        // ranges require.
        ASSERT_EQ(stored.compare(0, pdf.size(), pdf), 0);
        writeFile(pki->file("stored.pdf"), stored);
        EXPECT_EQ(runCommand({"qpdf", "--check", pki->file("stored.pdf")}).exitCode, 0);
        const StoreListing store = listStore(*pki, stored);
        ASSERT_EQ(store.entries.size(), 3U);
        // The carried-over certificate stays document-wide only.
        EXPECT_EQ(store.entries[0], "store 3 1 1 /DSS");
        EXPECT_EQ(store.entries[1], "vri /" + key + " 2 1 1 u:D:20261228120000Z");
        EXPECT_EQ(store.entries[2], "vri /" + std::string(40, 'C') + " 0 0 0 -");
        for (const StoreItem &item : store.items) EXPECT_TRUE(item.read) << item.kind << " " << item.number << item.text;
        // Five items are three certificates, one CRL and one response, so what both the store and
        // a signature's entry refer to is not written twice.
        EXPECT_EQ(store.items.size(), 5U);
        // Our own reader gives the same store back.
        MemFile in(const_cast<char *>(stored.data()), static_cast<std::int32_t>(stored.size()), false);
        PdfDocument document;
        document.load(in);
        PdfSigner signer(nullptr);
        std::vector<PdfSignatureEntry> entries;
        PdfDssMap reread;
        const PdfDictionary &trailer = *document.crossRefSectionAt(0).trailer;
        // The reread below does not load any encryption, so it covers the plain document only.
        if (trailer.get("/Encrypt")) continue;
        signer.collectSignatures(document, trailer, entries, &reread, false);
        // The document-wide entry went in with one certificate and comes back with three, because
        // the store's own list also holds those of the signature.
        EXPECT_EQ(reread.at(PDF_DSS_KEY)->certificates.items.size(), 3U);
        EXPECT_EQ(reread.at(key)->revocationValues.size(), 2U);
    }
}

TEST_F(PdfDssWriting, ValidationDataOfAnExtendedSignature) {
    // The definitions come first because the script uses their imports and helper types.
    writeFile(pki->file("values.py"), std::string(kAsn1Definitions) + kValuesScript);
    writeFile(pki->file("signed.p7"), pki->sign(pki->rsa, bytesOf("dane")));
    // The token covers fixed text, not the signature value; this test is about collecting the
    // token's data, not about verifying it.
    writeFile(pki->file("token.der"), pki->timeStampToken(bytesOf("wartość podpisu")));
    writeFile(pki->file("ca.crl"), pki->caCrl);
    writeFile(pki->file("ca-cert.der"), pki->ca.der);
    // The file order must follow the script's argument list: message, certificate, CRL, response,
    // token, output. Its printed lines come back as keys 0 to 2 for the token, the CRL and the
    // response.
    const std::vector<std::string> keys = lines(runChecked(
        {"/usr/bin/python3", pki->file("values.py"), pki->file("signed.p7"), pki->file("ca-cert.der"),
         pki->file("ca.crl"), pki->file("basic.der"), pki->file("token.der"), pki->file("extended.p7")}));
    ASSERT_EQ(keys.size(), 3U);
    MemFile in;
    const Bytes extended = orvalis::test::readFileBytes(pki->file("extended.p7"));
    in.Write(static_cast<std::int32_t>(extended.size()), extended.data());
    ExistingSignature message;
    ASSERT_EQ(message.read(in), ORV_OK);
    ORVctx ctx;
    PdfDssMap map;
    const std::string signatureKey(40, '5');
    ASSERT_EQ(collectDssData(&ctx, message.signedData(), signatureKey, map), ORV_OK) << orvalis::test::reportText(ctx);
    // The signature's own entry plus one each for the token, the CRL and the response; four also
    // means that no two keys coincide.
    ASSERT_EQ(map.size(), 4U);
    // The script derives the keys on its own, as upper-case SHA-1: over the whole token, but for
    // the CRL and the response over their signature bits wrapped as an OCTET STRING. A missing key
    // stops the test before the lookups with at() below.
    for (const std::string &expected : keys) ASSERT_EQ(map.count(expected), 1U) << expected;
    const PdfDssData &signature = *map.at(signatureKey);
    // The signer's certificate and the intermediate from the certificates
    // field, then the certificate values.
    EXPECT_EQ(signature.certificates.items.size(), 3U);
    // Fatal on a wrong size, since the next two lines index the list. The CRL comes before the
    // response.
    ASSERT_EQ(signature.revocationValues.size(), 2U);
    EXPECT_TRUE(signature.revocationValues[0]->m_crl);
    EXPECT_TRUE(signature.revocationValues[1]->m_ocsp);
    // "D:", fourteen digits and "Z" make 17 characters, as in D:20261228120000Z.
    EXPECT_EQ(signature.time.size(), 17U);
    // The entries for the token and the CRL take over the signature's time, while the response's
    // entry has neither a time nor certificates.
    EXPECT_EQ(map.at(keys[0])->time, signature.time);
    EXPECT_EQ(map.at(keys[1])->time, signature.time);
    EXPECT_TRUE(map.at(keys[2])->time.empty());
    EXPECT_TRUE(map.at(keys[2])->certificates.items.empty());

    // Without any signer there is nothing to collect for, so the call must return an error and
    // leave the reason in the context's report. The map still holds the entries of the first call.
    SignedData empty;
    EXPECT_EQ(collectDssData(&ctx, empty, signatureKey, map), EORV_INV_ORV_MSG);
    EXPECT_NE(orvalis::test::reportText(ctx).find("Struktura SignedData nie zawiera elementów SignerInfo"),
              std::string::npos);
}

}  // namespace
