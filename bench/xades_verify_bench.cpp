// The verification of an enveloped XAdES signature over a 10 MiB XML
// document (RSA-2048 signer of the bench key file, SHA-256), read from its
// file in each iteration: ours through the XML API (ovXmlAddDocFile and
// ovXmlVerifyInt on the engine context of the key file) against xmlsec's
// library (the Id attributes registered, xmlSecDSigCtxVerify
// with the key file's CA as trusted certificate; the file read whole and
// parsed by xmlReadMemory). The document is signed
// once per run by ovXmlSign.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <xmlsec/crypto.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include "signing_bench.h"
#include "src/engine/siginfo.h"
#include "src/validation/verdictstatus.h"
#include "src/xml/libxmlsignature/orvxml.h"
#include "src/xml/libxmlsignature/xmlctx.h"

namespace {

using namespace signbench;

constexpr std::size_t kDocumentOctets = 10 * kBlock;

// Rows of text under one root element, at least kDocumentOctets long.
std::string makeDocument() {
    std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<dokument>\n";
    document.reserve(kDocumentOctets + 4096);
    for (int row = 0; document.size() < kDocumentOctets; ++row)
        document += "<wiersz n=\"" + std::to_string(row) +
                    "\">Zażółć gęślą jaźń; pozycja faktury, kwota 1234,56 zł, termin płatności 14 dni.</wiersz>\n";
    return document + "</dokument>\n";
}

// An XML context of the XML API, deleted with it.
struct XmlContext {
    XmlContext() {
        static const bool initialised = [] {
            ovXmlInit();
            return true;
        }();
        (void)initialised;
        check(ovXmlCreateCtx(&ctx) == 0, "ovXmlCreateCtx");
    }
    ~XmlContext() { ovXmlDeleteCtx(ctx); }
    XmlContext(const XmlContext &) = delete;
    XmlContext &operator=(const XmlContext &) = delete;
    OVxmlCtx *ctx = nullptr;
};

// The signed document's file, a context that verifies it and the DER of
// the signer's CA.
struct Signed {
    Signed() : signer(folder.keyFile, "xadesverifybench") {
        const std::string document = makeDocument();
        XmlContext xml;
        OVxmlDoc *doc = nullptr;
        XmlRef *ref = nullptr;
        check(ovXmlLoadDocMem(xml.ctx, document.data(), static_cast<int>(document.size()), "dokument.xml", XDOC_XML,
                              &doc) == 0,
              "ovXmlLoadDocMem");
        check(ovXmlAddDocRef(doc, "", &ref) == 0, "ovXmlAddDocRef");
        check(ovXmlSign(signer.ctx, xml.ctx, doc, "xpointer(/*)", 0) == 0, "ovXmlSign");
        check(ovXmlWriteFile(xml.ctx, output.c_str()) == 0, "ovXmlWriteFile");
        octets = static_cast<std::int64_t>(fs::file_size(output));
        readCa();
    }

    BenchFolder folder{"xadesverify"};
    Signer signer;
    std::string output = (folder.dir / "dokument-podpisany.xml").string();
    std::int64_t octets = 0;
    std::vector<unsigned char> caDer;

private:
    void readCa() {
        BIO *in = BIO_new_file(folder.keyFile.c_str(), "rb");
        PKCS12 *p12 = in ? d2i_PKCS12_bio(in, nullptr) : nullptr;
        BIO_free(in);
        EVP_PKEY *key = nullptr;
        X509 *cert = nullptr;
        STACK_OF(X509) *cas = nullptr;
        check(p12 && PKCS12_parse(p12, kPin, &key, &cert, &cas) == 1 && sk_X509_num(cas) == 1, "PKCS12_parse");
        caDer = benchpki::certificateDer(sk_X509_value(cas, 0));
        sk_X509_pop_free(cas, X509_free);
        X509_free(cert);
        EVP_PKEY_free(key);
        PKCS12_free(p12);
    }
};

Signed &signedDocument() {
    static Signed made;  // its folder removed at exit
    return made;
}

void finishRun(benchmark::State &state, const Signed &document) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * document.octets);
}

void oursVerify(benchmark::State &state) {
    Signed &document = signedDocument();
    for (auto _ : state) {
        XmlContext xml;
        OVxmlDoc *doc = nullptr;
        MsgInfoXml *list = nullptr;
        document.signer.ctx->resetCallState();
        const int added = ovXmlAddDocFile(xml.ctx, document.output.c_str(), XDOC_XML, &doc);
        const int result = added ? added : ovXmlVerifyInt(document.signer.ctx, xml.ctx, doc, nullptr, &list, 0);
        // One signature whose value and digests held (3: its path not fully checked, 4: valid).
        const bool oneSignature = list && list->GetCount() == 1 && list->GetHead()->status >= SGN_PART_OK;
        delete list;
        if (result != 0 || !oneSignature) {
            state.SkipWithError(("ovXmlVerifyInt: " + std::to_string(result)).c_str());
            return;
        }
    }
    finishRun(state, document);
}

// xmlsec with the OpenSSL engine and a keys manager trusting the CA.
struct Xmlsec {
    explicit Xmlsec(const std::vector<unsigned char> &caDer) {
        check(xmlSecInit() == 0 && xmlSecCheckVersion() == 1 && xmlSecCryptoAppInit(nullptr) == 0 &&
                  xmlSecCryptoInit() == 0,
              "xmlSecInit");
        keys = xmlSecKeysMngrCreate();
        check(keys && xmlSecCryptoAppDefaultKeysMngrInit(keys) == 0 &&
                  xmlSecCryptoAppKeysMngrCertLoadMemory(keys, caDer.data(), static_cast<xmlSecSize>(caDer.size()),
                                                        xmlSecKeyDataFormatDer, xmlSecKeyDataTypeTrusted) == 0,
              "xmlSecKeysMngr");
    }
    ~Xmlsec() {
        xmlSecKeysMngrDestroy(keys);
        xmlSecCryptoShutdown();
        xmlSecCryptoAppShutdown();
        xmlSecShutdown();
    }

    // Whether the signature in the document at `path` verifies.
    bool verify(const std::string &path) {
        // Read by the caller: the process's entity loader (ovXmlInit) refuses every URI.
        std::ifstream in(path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, XML_PARSE_HUGE);
        if (!doc) return false;
        static const xmlChar *ids[] = {BAD_CAST "Id", nullptr};
        xmlSecAddIDs(doc, xmlDocGetRootElement(doc), ids);
        xmlNodePtr node = xmlSecFindNode(xmlDocGetRootElement(doc), xmlSecNodeSignature, xmlSecDSigNs);
        xmlSecDSigCtxPtr dsig = node ? xmlSecDSigCtxCreate(keys) : nullptr;
        const bool ok = dsig && xmlSecDSigCtxVerify(dsig, node) == 0 && dsig->status == xmlSecDSigStatusSucceeded;
        if (dsig) xmlSecDSigCtxDestroy(dsig);
        xmlFreeDoc(doc);
        return ok;
    }

    xmlSecKeysMngrPtr keys = nullptr;
};

void xmlsecVerify(benchmark::State &state) {
    Signed &document = signedDocument();
    Xmlsec xmlsec(document.caDer);
    for (auto _ : state) {
        if (!xmlsec.verify(document.output)) {
            state.SkipWithError("xmlSecDSigCtxVerify");
            return;
        }
    }
    finishRun(state, document);
}

}  // namespace

BENCHMARK(oursVerify)->Name("Ours/XAdES-enveloped-10MiB/verify")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(xmlsecVerify)->Name("xmlsec/XAdES-enveloped-10MiB/verify")->Unit(benchmark::kMillisecond)->UseRealTime();
