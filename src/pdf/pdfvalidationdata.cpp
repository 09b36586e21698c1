// Validation data of a PDF document: the document security store's streams
// and a signature's archived revocation values.

#include "src/pdf/pdfvalidationdata.h"

#include <cstdint>
#include <map>
#include <vector>

#include "libasn/asnoids.h"
#include "libcms/ocspresp.h"
#include "libutils/src/memfile.h"
#include "libx509/certificate.h"
#include "libx509/crl.h"
#include "src/base/orvresultcodes.h"
#include "src/core/orvhashtable.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvhash.h"
#include "src/engine/revocationvalues.h"
#include "src/messages/existingsignature.h"
#include "src/pdf/pdfbyterange.h"
#include "src/pdf/pdfdocument.h"
#include "src/pdf/pdfobjects.h"

namespace {

// Passed through apiHashValue in pdfVriKey; a VRI key is by definition a SHA-1 value, whatever
// digest the signature uses.
constexpr int kSha1 = 1;

void reportError(ORVctx *ctx, const std::string &text) { ctx->report.entry(ReportEntryTag::error()) << text; }

// A dictionary given directly or by reference; empty for anything else.
std::shared_ptr<PdfDictionary> directOrReferenced(PdfDocument &document, const PdfObjectPtr &value) {
    // The direct form is tried first. A reference is followed by object number alone; its
    // generation plays no part.
    if (const auto dictionary = pdfCast<PdfDictionary>(value)) return dictionary;
    if (const auto reference = pdfCast<PdfIndirectReference>(value))
        return document.getDictionary(reference->objectNumber());
    return nullptr;
}

// Items one document's store may list in all, references to one stream
// counted each time: a hostile store cannot make the reading quadratic.
constexpr std::size_t kMaxStoreItems = 65536;

// One reading of a store: the items left to read, and each stream decoded
// once however often it is listed.
struct StoreReading {
    // Shared by the arrays read with one StoreReading, and lowered by each array's full length.
    std::size_t itemsLeft = kMaxStoreItems;
    // Keyed by object number. Elements of a std::map stay in place as others are added, so a
    // reference to a decoded string remains valid.
    std::map<std::int32_t, std::string> decoded;
};

// The decoded data of every stream item of `streams`, handed to `parse`.
template <class Parse>
void forEachStream(PdfDocument &document, const PdfArray &streams, bool decrypt, StoreReading &reading,
                   Parse &&parse) {
    // Compared before the subtraction, because the unsigned count would wrap. After 65000 items,
    // an array of 536 passes and one of 537 throws. Items that are skipped later, or repeat a
    // stream, count as well.
    if (streams.items.size() > reading.itemsLeft)
        throw PdfFmtException("Too many items in the document security store", EORV_INV_FMT_PDF_FILE);
    reading.itemsLeft -= streams.items.size();
    for (const PdfObjectPtr &item : streams.items) {
        const auto reference = pdfCast<PdfIndirectReference>(item);
        if (!reference) continue;
        // A stream listed again is parsed again from the kept bytes, so it adds another value to
        // the target; just the decoding is saved.
        const auto known = reading.decoded.find(reference->objectNumber());
        if (known != reading.decoded.end()) {
            parse(known->second);
            continue;
        }
        const auto dictionary = document.getDictionary(reference->objectNumber());
        if (!dictionary || !dictionary->stream()) continue;
        const auto length = pdfCast<PdfInteger>(dictionary->get("/Length"));
        // Creates the map element and decodes straight into it. If decoding throws, the exception
        // leaves this function too, so the unfinished element is not parsed.
        std::string &data = reading.decoded[reference->objectNumber()];
        document.getStreamData(*dictionary->stream(), length ? length->value : 0, dictionary->get("/Filter"), data,
                               decrypt, reference->objectNumber(), reference->generation());
        parse(data);
    }
}

template <class T>
std::shared_ptr<T> parsed(const std::string &data) {
    auto object = std::make_shared<T>();
    // The upper bound guards the cast to int in the call below. Empty data counts as unparsable.
    if (data.empty() || data.size() > 0x7FFFFFFF) return nullptr;
    if (object->readFrom(reinterpret_cast<const std::uint8_t *>(data.data()), static_cast<int>(data.size()), 0) < 1)
        return nullptr;
    return object;
}

std::shared_ptr<CrlOrOcspValue> crlValue(std::shared_ptr<SignedCertRevList> crl) {
    auto value = std::make_shared<CrlOrOcspValue>();
    value->m_crl = std::move(crl);
    return value;
}

std::shared_ptr<CrlOrOcspValue> ocspValue(std::shared_ptr<BasicOCSPResponse> response) {
    auto value = std::make_shared<CrlOrOcspValue>();
    value->m_ocsp = std::move(response);
    return value;
}

// A basic response, or the basic response of a whole successful one; null
// for a whole response of another status; PdfFmtException otherwise.
std::shared_ptr<BasicOCSPResponse> basicResponse(const std::string &data) {
    // The bare form is tried first, then the whole one. Data that is neither, an empty stream
    // included, throws, whereas readCertificates and readCrls skip what they cannot parse.
    if (auto basic = parsed<BasicOCSPResponse>(data)) return basic;
    const auto whole = parsed<OCSPResponse>(data);
    if (!whole) throw PdfFmtException();
    // Status 0 is "successful" in the OCSP standard. Other statuses carry no usable answer, so
    // null tells the caller to skip the item instead of failing the store.
    if (!whole->responseStatus.equalsUint64(0) || !whole->responseBytesPresent) return nullptr;
    ResponseBytes &bytes = whole->responseBytes.inner;
    if (!(bytes.responseType == oids::id_pkix_ocsp_basic)) throw PdfFmtException();
    auto basic = std::make_shared<BasicOCSPResponse>();
    // The basic response sits inside the whole one as an encoded byte string and needs a parse of
    // its own. A successful response whose content does not parse is an error, not a skip.
    if (basic->readFrom(bytes.response, 0) < 1) throw PdfFmtException();
    return basic;
}

void readCertificates(PdfDocument &document, const PdfArray &streams, PdfDssData &target, bool decrypt,
                      StoreReading &reading) {
    forEachStream(document, streams, decrypt, reading, [&](const std::string &data) {
        if (auto certificate = parsed<SignedCertificate>(data)) target.certificates.items.push_back(certificate);
    });
}

void readCrls(PdfDocument &document, const PdfArray &streams, RevocationValueList &target, bool decrypt,
              StoreReading &reading) {
    forEachStream(document, streams, decrypt, reading, [&](const std::string &data) {
        if (auto crl = parsed<SignedCertRevList>(data)) target.push_back(crlValue(crl));
    });
}

void readOcspResponses(PdfDocument &document, const PdfArray &streams, RevocationValueList &target, bool decrypt,
                       StoreReading &reading) {
    forEachStream(document, streams, decrypt, reading, [&](const std::string &data) {
        // Null skips an unsuccessful response. An exception from basicResponse ends the reading,
        // with the values pushed so far left in the target.
        if (auto basic = basicResponse(data)) target.push_back(ocspValue(basic));
    });
}

// /Cert(s), /OCSP(s) and /CRL(s) of one store entry; null when none is there.
std::shared_ptr<PdfDssData> readEntry(PdfDocument &document, const PdfDictionary &entry, const char *certs,
                                      const char *ocsps, const char *crls, bool decrypt, StoreReading &reading) {
    auto data = std::make_shared<PdfDssData>();
    // Records that a key exists, not that something was read from it. An entry whose arrays are
    // empty or hold nothing usable still gives a non-null result with empty lists, so callers must
    // test the lists themselves.
    bool present = false;
    if (const PdfObjectPtr value = entry.get(certs)) {
        readCertificates(document, *document.resolveArray(value), *data, decrypt, reading);
        present = true;
    }
    // OCSP responses are read before CRLs and share one list with them, so they come first in it.
    if (const PdfObjectPtr value = entry.get(ocsps)) {
        readOcspResponses(document, *document.resolveArray(value), data->revocationValues, decrypt, reading);
        present = true;
    }
    if (const PdfObjectPtr value = entry.get(crls)) {
        readCrls(document, *document.resolveArray(value), data->revocationValues, decrypt, reading);
        present = true;
    }
    return present ? data : nullptr;
}

}  // namespace

void readDssCertificates(PdfDocument &document, const PdfArray &streams, PdfDssData &target, bool decrypt) {
    // A fresh reading for each call: the item limit and the decoded streams are not carried over
    // to the next call.
    StoreReading reading;
    readCertificates(document, streams, target, decrypt, reading);
}

void readDssCrls(PdfDocument &document, const PdfArray &streams, RevocationValueList &target, bool decrypt) {
    StoreReading reading;
    readCrls(document, streams, target, decrypt, reading);
}

void readDssOcspResponses(PdfDocument &document, const PdfArray &streams, RevocationValueList &target,
                          bool decrypt) {
    StoreReading reading;
    readOcspResponses(document, streams, target, decrypt, reading);
}

void readDocumentSecurityStore(PdfDocument &document, const PdfDictionary &catalog, PdfDssMap &map, bool decrypt) {
    const auto dss = directOrReferenced(document, catalog.get("/DSS"));
    if (!dss) return;
    // One reading serves /DSS and the /VRI entries together. Streams listed in both places are
    // decoded once, and the item limit covers the whole store.
    StoreReading reading;
    if (auto data = readEntry(document, *dss, "/Certs", "/OCSPs", "/CRLs", decrypt, reading)) map[PDF_DSS_KEY] = data;
    const auto vri = directOrReferenced(document, dss->get("/VRI"));
    if (!vri) return;
    // An entry that is no dictionary is passed over and the rest are still read. A name such as
    // "/3F0A" is stored as "3F0A", the form pdfVriKey produces, so that the two can be matched.
    for (const auto &[name, value] : vri->entries) {
        const auto entry = directOrReferenced(document, value);
        if (!entry) continue;
        if (auto data = readEntry(document, *entry, "/Cert", "/OCSP", "/CRL", decrypt, reading))
            map[name.empty() || name[0] != '/' ? name : name.substr(1)] = data;
    }
}

// An empty string is the one sign of failure, as a successful digest gives 40 digits. Callers that
// use the key for a lookup or an insertion have to keep that in mind.
std::string pdfVriKey(ORVctx *ctx, const std::string &contents, const char *reportPrefix) {
    std::uint8_t digest[20] = {};
    std::uint32_t length = sizeof digest;
    const int r = orvHashMem(contents.data(), static_cast<int>(contents.size()), apiHashValue(kSha1), digest, &length);
    if (r != 0) {
        reportError(ctx, std::string(reportPrefix) + std::to_string(r));
        return std::string();
    }
    // The 20 digest bytes become two digits each.
    std::string key;
    pdfBytesToHex(digest, sizeof digest, true, key);
    return key;
}

// Collects into a separate object and touches `map` at the very end, so an error return leaves the
// map as it was. The key comes from the full bytes of `contents`, including padding after the
// message.
int readRevocationInfoArchival(ORVctx *ctx, const std::string &contents, PdfDssMap &map) {
    const std::string key =
        pdfVriKey(ctx, contents, "Weryfikowanie podpisu PDF. Błąd wywołania funkcji orvHashMem: ");
    // The digest's own error number goes into the report; the caller gets this fixed code instead.
    if (key.empty()) return EORV_API_INV_PAR;
    MemFile in(const_cast<char *>(contents.data()), static_cast<std::int32_t>(contents.size()), false);
    ExistingSignature message;
    if (message.read(in) != 0) {
        reportError(ctx, "Brak struktury SignedData");
        return EORV_INV_ORV_MSG;
    }
    SignedData &signedData = message.signedData();
    if (signedData.signerInfos.IsEmpty()) {
        reportError(ctx, "Struktura SignedData nie zawiera elementów SignerInfo");
        return EORV_INV_ORV_MSG;
    }
    auto data = std::make_shared<PdfDssData>();
    SignerInfo &signer = *signedData.signerInfos.GetHead();
    // GetNext moves `pos` on as it returns the attribute, so `continue` cannot stall the loop. The
    // loop does not stop at a match: values of several archival attributes end up in the same
    // list.
    for (ListPosition pos = signer.signedAttrs.GetHeadPosition(); pos;) {
        Attribute *attribute = signer.signedAttrs.GetNext(pos);
        if (!(attribute->attrType == oids::adbe_revocationInfoArchival)) continue;
        // An attribute with no value or with several is malformed and ends the reading.
        if (attribute->attrValues.GetCount() != 1) {
            reportError(ctx, "Błędny format atrybutu RevocationInfoArchival");
            return EORV_INV_ORV_MSG;
        }
        RevocationValues values;
        if (values.readFromAny(*attribute->attrValues.GetHead()) != 1) {
            reportError(ctx, "Błędny format atrybutu RevocationValues");
            return EORV_INV_ORV_MSG;
        }
        for (ListPosition at = values.crlVals.inner.GetHeadPosition(); at;) {
            auto crl = std::make_shared<SignedCertRevList>();
            // Assigned to a new shared object, because `values` is destroyed at the end of this
            // pass.
            if (crl->ASNobject::assign(*values.crlVals.inner.GetNext(at), 0) != 1) return EORV_MEM;
            data->revocationValues.push_back(crlValue(crl));
        }
        for (ListPosition at = values.ocspVals.inner.GetHeadPosition(); at;) {
            auto response = std::make_shared<BasicOCSPResponse>();
            response->assign(*values.ocspVals.inner.GetNext(at));
            data->revocationValues.push_back(ocspValue(response));
        }
    }
    // Without values the map stays untouched and the result is still ORV_OK. With values, the new
    // entry replaces a /VRI entry of the same key, including its certificates, as the new one
    // holds revocation values alone.
    if (!data->revocationValues.empty()) map[key] = data;
    return ORV_OK;
}

void mergeValidationData(const PdfDssMap &map, SignatureCrtValues &certificates, RevocationValueList &revocations) {
    // The order follows from the byte values: "/" (0x2F) sorts before digits and letters, so
    // "/DSS" precedes the hexadecimal keys.
    for (const auto &[key, data] : map) {
        certificates.items.insert(certificates.items.end(), data->certificates.items.begin(),
                                  data->certificates.items.end());
        for (const std::shared_ptr<CrlOrOcspValue> &value : data->revocationValues) {
            // The wrapper is copied for each merge, so lists built from the same map do not share
            // wrapper objects. verifySignatureDictionary and verifySignature both merge for a
            // single signature.
            auto copy = std::make_shared<CrlOrOcspValue>(*value);
            revocations.push_back(copy);
        }
    }
}
