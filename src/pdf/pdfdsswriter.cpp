// The document security store writer: validation data collected from
// extended signatures, and the store written as an incremental update.

#include "src/pdf/pdfdsswriter.h"

#include "libasn/asnany.h"
#include "libasn/asnoids.h"
#include "libcms/ocspresp.h"
#include "libcms/sgndata.h"
#include "libutils/src/memfile.h"
#include "libx509/certificate.h"
#include "libx509/crl.h"
#include "src/base/orvresultcodes.h"
#include "src/core/orvclock.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/engine/orvctx.h"
#include "src/engine/revocationvalues.h"
#include "src/engine/timestamptoken.h"
#include "src/pdf/pdfdocument.h"
#include "src/pdf/pdfentry.h"
#include "src/pdf/pdffields.h"
#include "src/pdf/pdffilters.h"
#include "src/pdf/pdfsigner.h"
#include "src/pdf/pdfvalidationdata.h"

namespace {

// Turns the validation material of a CMS signature into a PDF document security store.
// collectDssData walks the certificates and the first signer's unsigned attributes and fills a map
// from VRI key to data; PdfSigner::writeDss later turns such a map into PDF objects and one
// incremental update. The small DER helpers serve both halves: they build the octets hashed into
// keys and the OCSP wrapper stored in streams. StoreWriter gathers the document-wide arrays while
// the map is walked, so the store dictionary can be built only after the last entry. Malformed
// attributes are reported through a result code, encoding and encryption failures through
// PdfFmtException.
constexpr const char *kDigestFailure = "Tworzenie formy PDF LTV. Błąd wywołania funkcji orvHashMem: ";

// Returns the code as well as reporting, so a caller can log and leave in one statement.
int formatError(ORVctx *ctx, const char *text) {
    ctx->report.entry(ReportEntryTag::error()) << std::string(text);
    return EORV_INV_ORV_MSG;
}

// The DER encoding of `object`; PdfFmtException when it cannot be written.
std::string derOf(ASNobject &object) {
    MemFile out;
    // An encoding of zero bytes counts as a failure too, so callers get a non-empty string or an
    // exception.
    if (object.write(out) <= 0 || out.GetSize() <= 0) throw PdfFmtException();
    return std::string(reinterpret_cast<const char *>(out.GetPointer(0)), static_cast<std::size_t>(out.GetSize()));
}

// A DER element of `tag` around `content`.
std::string derElement(std::uint8_t tag, const std::string &content) {
    std::string element(1, static_cast<char>(tag));
    const std::size_t length = content.size();
    // Lengths below 128 take one octet; longer ones take a count octet with the high bit set, then
    // the length. Content of 300 bytes (0x012C) gives the header tag, 82, 01, 2C.
    if (length < 0x80) {
        element += static_cast<char>(length);
    } else {
        std::string octets;
        // Inserting at the front puts the most significant octet first and leaves no leading zero
        // octet.
        for (std::size_t rest = length; rest; rest >>= 8) octets.insert(octets.begin(), static_cast<char>(rest & 0xFF));
        element += static_cast<char>(0x80 | octets.size());
        element += octets;
    }
    return element + content;
}

// The OCTET STRING of a CRL's or response's signature octets (the
// unused-bits octet dropped when it is 0).
std::string signatureKeyBytes(ASNbitstr &signature) {
    const std::uint8_t *octets = signature.octets();
    std::size_t length = octets ? static_cast<std::size_t>(signature.length) : 0;
    // Only a zero first octet is dropped; another value stays part of the hashed content. Octets
    // 00 AB CD become 04 02 AB CD, while a missing value becomes 04 00.
    if (length > 0 && octets[0] == 0) {
        ++octets;
        --length;
    }
    return derElement(0x04, std::string(reinterpret_cast<const char *>(octets), length));
}

std::shared_ptr<PdfDssData> timeOnly(const std::string &time) {
    // Each call makes its own object, so two map entries do not share one record.
    auto data = std::make_shared<PdfDssData>();
    data->time = time;
    return data;
}

// The single value of `attribute`, null when it has another count.
ASNany *singleValue(Attribute &attribute) {
    // An empty set and a set of several values both give null, which collectDssData treats as a
    // malformed attribute.
    return attribute.attrValues.GetCount() == 1 ? attribute.attrValues.GetHead() : nullptr;
}

// A complete successful OCSP response around `basic`.
std::string wholeResponse(BasicOCSPResponse &basic) {
    ASNobjectId type;
    type.set(oidtext::id_pkix_ocsp_basic);
    // The inner sequence names the response type by its object identifier and carries the basic
    // response inside an OCTET STRING.
    const std::string bytes = derElement(0x30, derOf(type) + derElement(0x04, derOf(basic)));
    // 0A 01 00 is the ENUMERATED status 0, successful. The explicit length 3 is needed because the
    // text ends in a zero byte, which a plain C string would lose. A0 is the explicit [0] tag
    // around the response bytes.
    return derElement(0x30, std::string("\x0A\x01\x00", 3) + derElement(0xA0, bytes));
}

}  // namespace

// Entries for tokens, CRLs and responses enter the map while the attributes are read, the one
// under `key` only at the end. After an error return the map can therefore hold some of the former
// without the latter. Besides result codes, derOf and pdfSigningTime can throw PdfFmtException.
int collectDssData(ORVctx *ctx, SignedData &signedData, const std::string &key, PdfDssMap &map) {
    if (signedData.signerInfos.IsEmpty())
        return formatError(ctx, "Struktura SignedData nie zawiera elementów SignerInfo");
    // Taken once, so all timed entries of one collection carry the same time.
    const std::string time = pdfSigningTime(orvClockNow());
    auto data = std::make_shared<PdfDssData>();
    for (ListPosition pos = signedData.certificates.GetHeadPosition(); pos;)
        data->certificates.items.push_back(std::make_shared<SignedCertificate>(*signedData.certificates.GetNext(pos)));
    // The emptiness check at the top makes this dereference valid.
    SignerInfo &signer = *signedData.signerInfos.GetHead();
    for (ListPosition pos = signer.unsignedAttrs.GetHeadPosition(); pos;) {
        Attribute &attribute = *signer.unsignedAttrs.GetNext(pos);
        if (attribute.attrType == oids::id_aa_ets_certValues) {
            ASNsequenceList<SignedCertificate> certificates;
            ASNany *value = singleValue(attribute);
            if (!value || certificates.readFromAny(*value) != 1)
                return formatError(ctx, "Błędny format atrybutu CertificateValues");
            // These join the certificates taken from the SignedData itself; nothing is compared,
            // so one present in both places is listed twice.
            for (ListPosition at = certificates.GetHeadPosition(); at;)
                data->certificates.items.push_back(std::make_shared<SignedCertificate>(*certificates.GetNext(at)));
        } else if (attribute.attrType == oids::id_aa_timeStampToken) {
            ASNany *value = singleValue(attribute);
            if (!value) return formatError(ctx, "Błędny format atrybutu 'id-aa-signatureTimeStampToken'");
            TimeStampToken token;
            // An unreadable token is skipped and the collection goes on, unlike a wrong value
            // count, which ends it. The parsed token serves only as this check; the key is taken
            // from the attribute value's own DER.
            if (readTimeStampToken(*value, token) != 1) continue;
            const std::string tokenKey = pdfVriKey(ctx, derOf(*value), kDigestFailure);
            // An empty key leaves out this entry without failing the collection. An entry already
            // under the same key is replaced.
            if (!tokenKey.empty()) map[tokenKey] = timeOnly(time);
        } else if (attribute.attrType == oids::id_aa_ets_revocationValues) {
            RevocationValues values;
            ASNany *value = singleValue(attribute);
            if (!value || values.readFromAny(*value) != 1)
                return formatError(ctx, "Błędny format atrybutu RevocationValues");
            for (ListPosition at = values.crlVals.inner.GetHeadPosition(); at;) {
                auto crl = std::make_shared<SignedCertRevList>();
                // A failed copy returns EORV_MEM directly, with no report entry made here.
                if (crl->ASNobject::assign(*values.crlVals.inner.GetNext(at), 0) != 1) return EORV_MEM;
                const std::string crlKey = pdfVriKey(ctx, signatureKeyBytes(crl->getSignatureValue()), kDigestFailure);
                if (!crlKey.empty()) map[crlKey] = timeOnly(time);
                // One of the two pointers is set and the other null; addItems picks the target
                // array by testing them.
                data->revocationValues.push_back(std::make_shared<CrlOrOcspValue>(CrlOrOcspValue{crl, nullptr}));
            }
            for (ListPosition at = values.ocspVals.inner.GetHeadPosition(); at;) {
                auto response = std::make_shared<BasicOCSPResponse>();
                response->assign(*values.ocspVals.inner.GetNext(at));
                const std::string responseKey =
                    pdfVriKey(ctx, signatureKeyBytes(response->getSignatureValue()), kDigestFailure);
                // With no time and no items, writeDss turns this into an entry without /TU or
                // arrays.
                if (!responseKey.empty()) map[responseKey] = std::make_shared<PdfDssData>();
                data->revocationValues.push_back(std::make_shared<CrlOrOcspValue>(CrlOrOcspValue{nullptr, response}));
            }
        }
    }
    data->time = time;
    // Stored last, so it wins if an entry added above used the same key.
    map[key] = data;
    return ORV_OK;
}

namespace {

// Adds the stream objects of one store entry and lists them in the
// document-wide and the entry's arrays.
class StoreWriter {
public:
    // The document is held by reference and must outlive the writer. One instance has to serve the
    // whole map, because its arrays build up across entries.
    StoreWriter(PdfDocument &document, bool encrypt) : document_(document), encrypt_(encrypt) {}

    void addStream(const std::string &der, PdfArray &documentWide, PdfArray *entry) {
        // The reference is reserved before enciphering, since the object number and generation go
        // into the encryption.
        const auto reference = document_.newReference();
        std::string data = der;
        if (encrypt_ && !encryptObjectData(document_, der.data(), der.size(), data, reference->objectNumber(),
                                           reference->generation()))
            throw PdfFmtException(EORV_INV_FMT_PDF_FILE);
        auto dictionary = std::make_shared<PdfDictionary>();
        dictionary->setStream(std::make_shared<PdfStream>(std::move(data)));
        auto object = std::make_shared<PdfIndirectObject>(reference);
        object->setValue(dictionary);
        document_.addObject(object);
        // Each array gets its own copy of the reference, while the stream itself is written once.
        documentWide.append(reference->clone());
        if (entry) entry->append(reference->clone());
    }

    // The items of `data` as streams; with `entry` null they are listed in
    // the document-wide arrays only.
    void addItems(const PdfDssData &data, PdfArray *certs, PdfArray *crls, PdfArray *ocsps) {
        // Entries with 3 and 2 certificates give /Certs five references and their own /Cert arrays
        // 3 and 2.
        for (const auto &certificate : data.certificates.items) addStream(derOf(*certificate), certs_, certs);
        for (const auto &value : data.revocationValues) {
            if (value->m_crl) addStream(derOf(*value->m_crl), crls_, crls);
            // The stream holds a complete OCSP response, so the basic response is wrapped first.
            if (value->m_ocsp) addStream(wholeResponse(*value->m_ocsp), ocsps_, ocsps);
        }
    }

    // The store dictionary: /Type /DSS, /VRI, and the non-empty arrays.
    std::shared_ptr<PdfDictionary> store(const std::shared_ptr<PdfIndirectReference> &vri) {
        // Call this after the last addItems: the arrays are cloned here, and later additions would
        // not show.
        auto dss = std::make_shared<PdfDictionary>();
        dss->set("/Type", std::make_shared<PdfName>("/DSS"));
        dss->set("/VRI", vri->clone());
        setIfNotEmpty(*dss, "/OCSPs", ocsps_);
        setIfNotEmpty(*dss, "/CRLs", crls_);
        setIfNotEmpty(*dss, "/Certs", certs_);
        return dss;
    }

    static void setIfNotEmpty(PdfDictionary &dictionary, const char *key, const PdfArray &array) {
        if (array.count() > 0) dictionary.set(key, array.clone());
    }

private:
    PdfDocument &document_;
    bool encrypt_;
    PdfArray certs_, crls_, ocsps_;
};

void addIndirect(PdfDocument &document, const std::shared_ptr<PdfIndirectReference> &reference,
                 const std::shared_ptr<PdfDictionary> &value) {
    auto object = std::make_shared<PdfIndirectObject>(reference);
    object->setValue(value);
    document.addObject(object);
}

}  // namespace

int PdfSigner::writeDss(PdfDocAnalysis &analysis, PdfDocument &document, const PdfDssMap &map, GenericFile &in,
                        GenericFile &out) {
    // Has to come first: it begins the update, copies the input and yields the catalog to change.
    const UpdateCatalog catalog = startUpdate(document, analysis, in, out);
    // Both numbers are reserved now because the catalog must point to the store before its
    // contents exist.
    const auto dssRef = document.newReference();
    const auto vriRef = document.newReference();
    catalog.dictionary->set("/DSS", dssRef->clone());
    // Must follow the /DSS change, since a packed catalog is serialised when queued.
    catalog.queueIfPacked(document);
    StoreWriter writer(document, analysis.encryptStrings);
    auto vri = std::make_shared<PdfDictionary>();
    for (const auto &[key, data] : map) {
        // The document-wide items of a store read before stay document-wide.
        if (key == PDF_DSS_KEY) {
            writer.addItems(*data, nullptr, nullptr, nullptr);
            continue;
        }
        // Reserved before the entry is filled, because /TU is enciphered under this object's
        // number.
        const auto entryRef = document.newReference();
        PdfArray certs, crls, ocsps;
        writer.addItems(*data, &certs, &crls, &ocsps);
        auto entry = std::make_shared<PdfDictionary>();
        StoreWriter::setIfNotEmpty(*entry, "/Cert", certs);
        StoreWriter::setIfNotEmpty(*entry, "/CRL", crls);
        StoreWriter::setIfNotEmpty(*entry, "/OCSP", ocsps);
        if (!data->time.empty())
            entry->set("/TU", std::make_shared<PdfString>(pdfLiteralText(document, data->time, analysis.encryptStrings,
                                                                          entryRef->objectNumber(),
                                                                          entryRef->generation())));
        addIndirect(document, entryRef, entry);
        // Map keys carry no slash; it is added here to form the PDF name.
        vri->set("/" + key, entryRef->clone());
    }
    addIndirect(document, vriRef, vri);
    addIndirect(document, dssRef, writer.store(vriRef));
    // Runs after every object has been queued, the store dictionary last.
    document.writeIncrementalUpdate(out);
    return ORV_OK;
}
