/*
 * Builds an XML context for signing, writes its result and reads references and object content
 * back. On the creating side, documents go into the context, references are attached to documents
 * and also handed to the context's creator, and transforms are added to references. On the reading
 * side, ovXmlFindSignatures stores the chosen signature nodes, the root and the current document
 * in the context. ovXmlWriteDoc needs that root and the object content calls need the current
 * document, so both depend on what ran on the context before. Arguments are checked first, and
 * many bodies then run under guarded(), which turns exceptions into result codes.
 */
#include "src/xml/libxmlsignature/orvxml.h"

#include <libxml/uri.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlsave.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "libutils/src/file.h"
#include "libutils/src/memfile.h"
#include "libutils/src/utfcodec.h"
#include "libutils/src/vidid.h"
#include "src/base/api/apiguard.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/base/publishgate.h"
#include "src/base/safefile.h"
#include "src/config/contextentry.h"
#include "src/core/conv_xml.h"
#include "src/core/reportdocument.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/engine/orvctx.h"
#include "src/engine/reference.h"
#include "src/engine/siginfo.h"
#include "src/messages/asiccontainer.h"
#include "src/xml/libxmlsignature/orvxmlframe.h"
#include "src/xml/libxmlsignature/signaturepropertiesxml.h"
#include "src/xml/libxmlsignature/xmlb64transform.h"
#include "src/xml/libxmlsignature/xmlctx.h"
#include "src/xml/libxmlsignature/xmlmisc.h"
#include "src/xml/libxmlsignature/xmlnames.h"
#include "src/xml/libxmlsignature/xmlref.h"
#include "src/xml/libxmlsignature/xmlsignature.h"
#include "src/xml/libxmlsignature/xmlxpointertransform.h"

namespace {

constexpr const char *kVididUnit = "src/api/orvxml";

// Guarded functions: an assertion failure gives EORV_INTERNAL_ERROR with its
// text kept, any other exception EORV_UNKNOWN_EXCEPTION.
template <class Body>
int guarded(Body &&body) noexcept {
    // The API functions hand their bodies over as lambdas, so a throw from a string, a container
    // or an assertion ends here as a return code and does not reach the caller.
    return orvApiGuard(0, std::forward<Body>(body));
}

// The engine digest of a policy-hash number: 1-8 as they are, 9-12 the
// SHA-3 digests 10-13; 0 for any other number.
int policyDigest(int number) {
    if (number >= 1 && number <= 8) return number;
    if (number >= 9 && number <= 12) return number + 1;
    return 0;
}

// The display name of a caller's name: 0, EORV_TEXT_CONVERT for text that
// is no UTF-8, EORV_API_INV_PAR when nothing is left.
int displayNameOf(const char *name, std::string &out) {
    const std::size_t length = std::strlen(name);
    // The length is compared with INT32_MAX before the cast, because utf8Check takes a 32-bit
    // length and a longer name would be cut or turn negative.
    if (length > INT32_MAX || utf8Check(name, static_cast<std::int32_t>(length)) == 0) return EORV_TEXT_CONVERT;
    out = xmlDisplayName(name);
    return out.empty() ? EORV_API_INV_PAR : ORV_OK;
}

// The URI of a detached file name: libxml2's canonical path, then every
// byte outside the unreserved marks percent-escaped.
int escapedFileUri(const std::string &fileName, std::string &uri) {
    xmlChar *canonical = xmlCanonicPath(reinterpret_cast<const xmlChar *>(fileName.c_str()));
    if (!canonical) return EORV_MEM;
    // With a null exception list the slash is escaped as well: "dir/a.xml" becomes "dir%2Fa.xml".
    // Both strings come from libxml2's allocator, so they are released with xmlFree and not with
    // delete or free.
    xmlChar *escaped = xmlURIEscapeStr(canonical, nullptr);
    xmlFree(canonical);
    if (!escaped) return EORV_MEM;
    uri = reinterpret_cast<const char *>(escaped);
    xmlFree(escaped);
    return ORV_OK;
}

// Appends a new reference to `doc`'s references and to its context's
// creator, and hands it out.
int addReference(OVxmlDoc *doc, const char *uri, const char *type, bool contentReference, XmlRef **out) {
    // The allocation does not throw, so a lack of memory comes back as EORV_MEM and not as the
    // guard's code for unknown exceptions.
    std::unique_ptr<XmlRef> ref(new (std::nothrow) XmlRef(doc, uri, false, type));
    if (!ref) return EORV_MEM;
    ref->contentReference = contentReference;
    VIDID_UNIT_ASSERT(doc->ctx != nullptr);
    // The list takes the pointer while the unique_ptr still owns it. If AddTail throws, the
    // reference is freed; once it has returned, release() leaves the list's pointer as the one in
    // use. The caller's pointer is set only after the creator has accepted the reference too.
    doc->refs.AddTail(ref.get());
    XmlRef *added = ref.release();
    if (const int result = doc->ctx->m_creator->addReference(added)) return result;
    *out = added;
    return ORV_OK;
}

// The XML signature properties of a verified signature, or null.
SignaturePropertiesXml *xmlPropertiesOf(SigInfo *sigInfo) {
    // The cast gives null both for a signature without properties and for one whose properties are
    // of another kind, so callers need just the one null check.
    auto *properties = dynamic_cast<SignaturePropertiesXml *>(sigInfo->properties.get());
    return properties && properties->parser ? properties : nullptr;
}

// References whose content an object of the signature holds: same-document
// references to application data or an enveloping object.
bool isObjectReference(const XmlRef &ref) {
    return ref.uriType == REF_URI_INTERNAL && (ref.type == XREF_DATA || ref.type == XREF_OBJECT);
}

// The text of the element's own text children; white space alone counts as
// none (it separates the children of an XML object).
std::string ownText(xmlNodePtr element) {
    // Text and CDATA children are joined in document order and text inside child elements is left
    // out. An object holding "QUJD" and a line break returns both, while one with only line breaks
    // and indentation around a child element returns an empty string, which sends the caller to
    // the XML branch.
    std::string text;
    bool blank = true;
    for (xmlNodePtr child = element->children; child; child = child->next) {
        if (child->type != XML_TEXT_NODE && child->type != XML_CDATA_SECTION_NODE) continue;
        if (!child->content) continue;
        const char *content = reinterpret_cast<const char *>(child->content);
        for (const char *c = content; *c; ++c)
            if (*c != ' ' && *c != '\t' && *c != '\r' && *c != '\n') blank = false;
        text += content;
    }
    return blank ? std::string() : text;
}

int writeBytes(GenericFile *out, const void *data, std::size_t length) {
    // GenericFile::Write takes a 32-bit length, so a larger block is refused whole before anything
    // of it is written.
    if (length > INT32_MAX) return EORV_WR_OUTFILE;
    return out->Write(static_cast<std::int32_t>(length), data) == 0 ? ORV_OK : EORV_WR_OUTFILE;
}

// The element's first element child as UTF-8 markup behind the XML
// declaration; nothing for an element without one.
int writeXmlContent(xmlNodePtr element, GenericFile *out) {
    xmlNodePtr child = xmlFirstElementChild(element);
    if (!child) return ORV_OK;
    xmlOutputBufferPtr buffer = xmlAllocOutputBuffer(nullptr);
    // Thrown, not returned, so this relies on the caller running under guarded(), as both object
    // content functions do.
    if (!buffer) throw OrvApiException(EORV_MEM);
    xmlNodeDumpOutput(buffer, element->doc, child, 0, 0, "UTF-8");
    xmlOutputBufferFlush(buffer);
    const std::size_t size = xmlOutputBufferGetSize(buffer);
    std::string markup;
    // The bytes are copied out because closing the buffer frees its content.
    if (size > 0) markup.assign(reinterpret_cast<const char *>(xmlOutputBufferGetContent(buffer)), size);
    xmlOutputBufferClose(buffer);
    // The declaration is held back until there is markup to follow it, so an object with nothing
    // to dump leaves the output empty.
    if (markup.empty()) return ORV_OK;
    if (const int written = writeBytes(out, xtpl::XmlDeclaration, std::strlen(xtpl::XmlDeclaration))) return written;
    return writeBytes(out, markup.data(), markup.size());
}

// The content of the object of `index`: its own text decoded when it is
// Base64, else its XML content.
int writeObjectContent(OVxmlCtx *ctx, SigInfo *sigInfo, int index, GenericFile *out) {
    // Works in three steps: pick the reference, find its element in the context's current
    // document, then write either decoded text or markup. Properties of another kind and an index
    // past the last object both give EORV_API_INV_PAR.
    SignaturePropertiesXml *properties = xmlPropertiesOf(sigInfo);
    if (!properties) return EORV_API_INV_PAR;
    const XmlRef *found = nullptr;
    int seen = 0;
    for (const XmlRef &ref : properties->parser->m_references) {
        if (!isObjectReference(ref)) continue;
        // The index counts object references alone, from zero. With four references of which the
        // second and fourth are objects, index 0 picks the second and index 1 the fourth. The
        // filter is the one ovXmlGetObjectCount uses, so the two must stay in step.
        if (seen++ == index) {
            found = &ref;
            break;
        }
    }
    if (!found) return EORV_API_INV_PAR;

    VIDID_UNIT_ASSERT(properties->signature != nullptr);
    // The element is looked up in the context's current document, not in anything the signature
    // information holds. A search that selects signatures in another document in between therefore
    // moves this lookup to that document.
    VIDID_UNIT_ASSERT(ctx->m_currentDoc != nullptr && ctx->m_currentDoc->parsed.root != nullptr);
    VIDID_UNIT_ASSERT(!found->uri.empty());
    xmlNodePtr element = nullptr;
    try {
        // substr(1) drops the leading "#", so "#obj1" is looked up as "obj1". A failed lookup
        // becomes null here and then trips the assertion below, so it is reported as an internal
        // error and not under the code of the exception.
        element = resolveIdReference(ctx->m_currentDoc->parsed.root, found->uri.substr(1));
    } catch (const OrvApiException &) {
        element = nullptr;
    }
    VIDID_UNIT_ASSERT(element != nullptr);
    // The content is fetched just to assert that it exists and is freed at once; what gets written
    // comes from ownText or from the markup.
    xmlChar *value = xmlNodeGetContent(element);
    VIDID_UNIT_ASSERT(value != nullptr);
    xmlFree(value);

    const std::string text = ownText(element);
    if (text.empty()) return writeXmlContent(element, out);
    XmlB64MemoryTransform decoder(true);
    try {
        // Decoding finishes in memory before the first byte is written, so text that turns out not
        // to be Base64 can still fall back to the XML content without leaving partial output
        // behind.
        decoder.transformData(reinterpret_cast<const std::uint8_t *>(text.c_str()), 0);
    } catch (const OrvApiException &) {
        return writeXmlContent(element, out);
    }
    return writeBytes(out, decoder.outputData(), static_cast<std::size_t>(decoder.outputLength()));
}

// Without an XPointer, an XML document not read yet is scanned first, so
// that one without a signature is told so (`unsignedDocument`) without
// building its tree; 0 or the scan's failure.
int scanUnreadDocument(OVxmlDoc *doc, const char *xpointer, ORVctx *engine, bool &unsignedDocument) {
    unsignedDocument = false;
    // Skipping the scan counts as success with the flag left false, so the caller goes on with the
    // ordinary search. That covers a given XPointer, a document that is not XML, a tree already
    // built and a document without a file.
    if (xpointer || doc->kind != XDOC_XML || doc->parsed.doc || !doc->file) return ORV_OK;
    // Whatever read the file before, such as the detection of its kind, may have moved the
    // position, so the scan starts from the beginning.
    if (doc->file->Seek(0) != 0) return EORV_RD_INFILE;
    return scanForSignature(doc->file, engine, unsignedDocument);
}

}  // namespace

int ovXmlCreateCtx(OVxmlCtx **ctx) {
    if (!ctx) return EORV_API_INV_PAR;
    return guarded([&] {
        *ctx = new OVxmlCtx();
        return ORV_OK;
    });
}

int ovXmlDeleteCtx(OVxmlCtx *ctx) {
    if (!ctx) return EORV_API_INV_PAR;
    delete ctx;
    return ORV_OK;
}

// Takes an untyped value of 1, 2, 4 or 8 bytes and widens it to a 32-bit number before the range
// checks. Each check precedes its assignment, so a refused value leaves the context as it was.
int ovXmlSetOption(OVxmlCtx *ctx, int option, const void *value, int size) {
    if (!ctx || !value || size <= 0 || option < 0 || option > 6) return EORV_API_INV_PAR;
    std::int32_t number = 0;
    // This option accepts exactly four bytes and any number in them. The separate flag records
    // that it was given, so zero counts as a set value as well.
    if (option == 3) {
        if (size != 4) return EORV_API_INV_PAR;
        std::memcpy(&number, value, 4);
        ctx->m_commitmentType = number;
        ctx->m_commitmentTypeSet = true;
        return ORV_OK;
    }
    switch (size) {
    // Read as signed: a single byte 0xFF becomes -1, which option 0 refuses and options 5 and 6
    // take as on.
    case 1: number = *static_cast<const std::int8_t *>(value); break;
    case 2: {
        std::int16_t shortValue = 0;
        std::memcpy(&shortValue, value, 2);
        number = shortValue;
        break;
    }
    case 4:
    case 8: std::memcpy(&number, value, 4); break;
    default: return EORV_API_INV_PAR;
    }
    switch (option) {
    case 0:
        if (number < 0 || number > 2) return EORV_API_INV_PAR;
        ctx->m_signatureType = number;
        break;
    case 1:
        // Zero is accepted, and otherwise at least one of the four lowest bits must be set: 0x11
        // passes, 0x10 does not.
        if (number != 0 && (number & 0xF) == 0) return EORV_API_INV_PAR;
        ctx->m_keyInfoFlags = number;
        break;
    case 2:
        // Zero or any number with bit 2 set: 6 passes, 4 is refused.
        if (number != 0 && (number & 2) == 0) return EORV_API_INV_PAR;
        ctx->m_option2 = number;
        break;
    case 4:
        // This option can only be switched on; a zero is accepted but leaves an earlier setting in
        // place.
        if (number != 0) ctx->m_resultOwnsCtx = true;
        break;
    case 5: ctx->m_option5 = number != 0; break;
    case 6: ctx->m_asic = number != 0 ? 1 : 0; break;
    default: break;
    }
    return ORV_OK;
}

int ovXmlSetSignaturePolicy(OVxmlCtx *ctx, const char *oid, int digest, const char *digestValue, const char *spuri) {
    if (!ctx || !oid || !digestValue) return EORV_API_INV_PAR;
    // The digest number is translated before anything is stored, so an unknown number leaves an
    // earlier policy untouched.
    const int digestId = policyDigest(digest);
    if (digestId == 0) return EORV_API_INV_PAR;
    return guarded([&] {
        ctx->m_policyHashAlg = digestId;
        ctx->m_policyHash = digestValue;
        ctx->m_policyOid = oid;
        ctx->m_policyUri = spuri ? spuri : "";
        // Raised last, because the string copies above can throw; on a first call the policy does
        // not count as set until all its parts are in place. A missing URI is stored as an empty
        // string.
        ctx->m_policySet = true;
        return ORV_OK;
    });
}

int ovXmlIsXmlFile(GenericFile *file, bool *isXml) {
    if (!file || !isXml) return EORV_API_INV_PAR;
    *isXml = isXmlStream(file);
    return ORV_OK;
}

int ovXmlAddDoc(OVxmlCtx *ctx, GenericFile *file, bool ownsFile, bool inMemory, const char *name, int kind,
                OVxmlDoc **doc) {
    if (!ctx || !file || !doc || kind < XDOC_XML || kind > XDOC_DETECT) return EORV_API_INV_PAR;
    // Detection settles on XML or binary here, so the stored document never carries XDOC_DETECT
    // and later checks can compare with XDOC_XML directly.
    if (kind == XDOC_DETECT) kind = isXmlStream(file) ? XDOC_XML : XDOC_BINARY;
    std::string displayName;
    if (name)
        if (const int named = displayNameOf(name, displayName)) return named;
    std::unique_ptr<OVxmlDoc> added(new (std::nothrow)
                                        OVxmlDoc(ctx, file, ownsFile, inMemory, std::move(displayName), kind));
    if (!added) return EORV_MEM;
    try {
        // The document joins the context's list before the unique_ptr lets go of it. On every
        // error return the file still belongs to the caller, and both wrappers below depend on
        // this.
        ctx->m_docs.AddTail(added.get());
    } catch (const std::bad_alloc &) {
        // The caller keeps the file of a document that was not added.
        added->ownsFile = false;
        return EORV_MEM;
    }
    *doc = added.release();
    return ORV_OK;
}

int ovXmlAddDocFile(OVxmlCtx *ctx, const char *path, int kind, OVxmlDoc **doc) {
    if (!ctx || !path || !doc) return EORV_API_INV_PAR;
    return guarded([&] {
        auto file = std::make_unique<File>();
        if (file->Open(path, "rb") != 0) return EORV_OP_INFILE;
        // An empty file is refused as unreadable before a document is made for it.
        if (file->GetSize() <= 0) return EORV_RD_INFILE;
        const int result = ovXmlAddDoc(ctx, file.get(), true, false, path, kind, doc);
        // Ownership of the file passes to the document only on success; after a failure the
        // unique_ptr closes it. Releasing earlier would leak the file, and not releasing at all
        // would free it twice.
        if (result == ORV_OK) file.release();
        return result;
    });
}

int ovXmlLoadDocMem(OVxmlCtx *ctx, const void *data, int length, const char *name, int kind, OVxmlDoc **doc) {
    if (!ctx || !data || !doc || length <= 0) return EORV_API_INV_PAR;
    return guarded([&] {
        // The caller's bytes, neither copied nor wiped.
        auto file = std::make_unique<MemFile>(const_cast<void *>(data), length, false);
        // Since the bytes are not copied, the caller's buffer has to outlive the reading of this
        // document.
        const int result = ovXmlAddDoc(ctx, file.get(), true, true, name, kind, doc);
        if (result == ORV_OK) file.release();
        return result;
    });
}

int ovXmlAddRef(OVxmlDoc *doc, const char *uri, XmlRef **ref) {
    if (!doc || !uri || !ref) return EORV_API_INV_PAR;
    return guarded([&] {
        const bool onXml = doc->kind == XDOC_XML;
        // The first characters of the URI decide the case. An empty one gives EORV_NOT_IMPL on an
        // XML document and a parameter error on others; "#id" needs an XML document and at least
        // one character after the "#"; anything else is treated as a file name.
        if (!*uri) return onXml ? EORV_NOT_IMPL : EORV_API_INV_PAR;
        if (*uri == '#') {
            if (!onXml || !uri[1]) return EORV_API_INV_PAR;
            return addReference(doc, uri, nullptr, false, ref);
        }
        std::string fileName;
        // The name is checked and reduced to its display form first and escaped afterwards, since
        // percent escapes added earlier would themselves be taken as part of the name.
        if (const int named = displayNameOf(uri, fileName)) return named;
        std::string escaped;
        if (const int made = escapedFileUri(fileName, escaped)) return made;
        return addReference(doc, escaped.c_str(), nullptr, false, ref);
    });
}

int ovXmlAddDocRef(OVxmlDoc *doc, const char *uri, XmlRef **ref) {
    if (!doc || !ref) return EORV_API_INV_PAR;
    // The URI goes through as given, without the checks and the escaping of ovXmlAddRef, and may
    // be null. The reference is marked as a content reference.
    return guarded([&] { return addReference(doc, uri, nullptr, true, ref); });
}

int ovXmlAddObjectRef(OVxmlDoc *doc, void *reserved, XmlRef **ref) {
    // The reserved argument must be null; any other pointer is refused.
    if (!doc || reserved || !ref) return EORV_API_INV_PAR;
    return guarded([&] { return addReference(doc, nullptr, xuri::TypeObject, false, ref); });
}

int ovXmlRefAddTransform(XmlRef *ref, int number, const void *parameter, int length) {
    if (!ref) return EORV_API_INV_PAR;
    return guarded([&] { return ref->addTransform(number, static_cast<const std::uint8_t *>(parameter), length); });
}

int ovXmlRefGetDataObjectFormat(XmlRef *ref, DataObjectFormatInfo **format) {
    if (!format) return EORV_API_INV_PAR;
    *format = nullptr;
    // Checked after the output has been cleared, so a caller passing a null reference still finds
    // null in its pointer.
    if (!ref) return EORV_API_INV_PAR;
    return guarded([&] {
        *format = ref->getDataObjectFormat();
        return ORV_OK;
    });
}

int ovXmlSetDataObjectFormat(DataObjectFormatInfo *format, int field, const char *text) {
    if (!format || !text) return EORV_API_INV_PAR;
    return guarded([&] {
        // Only 0, 2 and 3 are fields; 1 is refused like any unknown number. The flag is raised
        // after the copy and for an empty text too.
        switch (field) {
        case 0:
            format->description = text;
            format->hasDescription = true;
            return ORV_OK;
        case 2:
            format->mimeType = text;
            format->hasMimeType = true;
            return ORV_OK;
        case 3:
            format->encoding = text;
            format->hasEncoding = true;
            return ORV_OK;
        default: return EORV_API_INV_PAR;
        }
    });
}

int ovXmlWriteDoc(OVxmlCtx *ctx, GenericFile *out) {
    // Without a root node there is nothing to write, so a context on which no operation has set
    // one is refused.
    if (!ctx || !out || !ctx->m_rootNode) return EORV_API_INV_PAR;
    return writeXmlDocument(out, ctx->m_rootNode, false);
}

int ovXmlWriteFile(OVxmlCtx *ctx, const char *path) {
    if (!ctx || !path) return EORV_API_INV_PAR;
    return guarded([&] {
        // For a container the signature is first written beside it: "a.asics" is built from
        // "a.asics.tmp". Without a container the signature goes straight to the requested path.
        const std::string target = ctx->m_asic ? std::string(path) + ".tmp" : std::string(path);
        int result = ORV_OK;
        {
            SafeFile document;
            document.removalMode = SafeFile::kDelete;
            if (!document.open(target.c_str(), "wb")) return EORV_OP_OUTFILE;
            result = ovXmlWriteDoc(ctx, &document);
            // Codes up to WORV_GENERIC_WARNING count as success here, so a document written with a
            // warning is still committed and the warning returned.
            if (result <= WORV_GENERIC_WARNING && !document.commit()) result = EORV_WR_OUTFILE;
        }
        // The block above has ended by now, so the signature file is closed before writeAsicS
        // reads it by name.
        if (!ctx->m_asic || result > WORV_GENERIC_WARNING) return result;
        // The signature document under the ".tmp" name becomes the
        // container's signature; it stays when the container fails.
        SafeFile container;
        container.removalMode = SafeFile::kDelete;
        if (!container.open(path, "wb")) return EORV_OP_OUTFILE;
        std::vector<AsicDocument> documents;
        for (ListPosition pos = ctx->m_docs.GetHeadPosition(); pos;) {
            const OVxmlDoc *doc = ctx->m_docs.GetNext(pos);
            // The entries borrow the file pointers of the context's documents, in the order they
            // were added.
            documents.push_back({doc->name, doc->file});
        }
        result = writeAsicS(&container, target.c_str(), documents);
        if (result <= WORV_GENERIC_WARNING && !container.commit()) result = EORV_WR_OUTFILE;
        if (result > WORV_GENERIC_WARNING) return result;
        // The temporary signature goes only after the container has been committed, since until
        // then it is the sole finished copy.
        removePublishedFile(target);
        return result;
    });
}

int ovXmlGetObjectCount(OVxmlCtx *ctx, SigInfo *sigInfo, int *count) {
    if (!ctx || !sigInfo || !count) return EORV_API_INV_PAR;
    return guarded([&] {
        SignaturePropertiesXml *properties = xmlPropertiesOf(sigInfo);
        if (!properties) return EORV_API_INV_PAR;
        for (const XmlRef &ref : properties->parser->m_references)
            if (isObjectReference(ref)) ++*count;
        return ORV_OK;
    });
}

int ovXmlGetObjectContent(OVxmlCtx *ctx, SigInfo *sigInfo, int index, GenericFile *out) {
    if (!ctx || !sigInfo || !out || index < 0) return EORV_API_INV_PAR;
    return guarded([&] { return writeObjectContent(ctx, sigInfo, index, out); });
}

int ovXmlSaveObjectContent(OVxmlCtx *ctx, SigInfo *sigInfo, int index, const char *path) {
    if (!ctx || !sigInfo || !path || index < 0) return EORV_API_INV_PAR;
    return guarded([&] {
        SafeFile out;
        out.removalMode = SafeFile::kWipe;
        if (!out.open(path, "wb")) return EORV_OP_OUTFILE;
        // The output is already open when the index is looked up, so a wrong index shows here as a
        // failed result, and the commit is skipped.
        int result = writeObjectContent(ctx, sigInfo, index, &out);
        if (result <= WORV_GENERIC_WARNING && !out.commit()) result = EORV_WR_OUTFILE;
        return result;
    });
}

int ovXmlFindSignatures(OVxmlCtx *ctx, OVxmlDoc *doc, const char *xpointer, ORVctx *engine) {
    if (!ctx || !doc || doc->kind != XDOC_XML) return EORV_API_INV_PAR;
    return guarded([&] {
        // A parse failure returns before the context is touched, so the previous selection stays
        // in force.
        if (const int parsed = doc->ensureParsed(engine)) return parsed;
        // Without an XPointer of the caller's: every signature but the countersignatures.
        std::vector<xmlNodePtr> nodes;
        const int found = xpointer ? findNodesByXPointer(doc->parsed.root, xpointer, nodes) : 0;
        if (!xpointer) nodes = signaturesOutsideCountersignatures(doc->parsed.root);
        // The new selection replaces the old one even when the XPointer failed or matched nothing,
        // so nodes of an earlier search cannot be mistaken for its result. The root and the
        // current document change only when something was found.
        ctx->m_signatureNodes = std::move(nodes);
        if (found > WORV_GENERIC_WARNING) return found;
        if (!ctx->m_signatureNodes.empty()) {
            ctx->m_rootNode = doc->parsed.root;
            ctx->m_currentDoc = doc;
            doc->searched = true;
        }
        return ORV_OK;
    });
}

int ovXmlGetReferences(ORVctx *engine, OVxmlCtx *ctx, OVxmlDoc *doc, const char *xpointer, ReferenceList **refs) {
    // Entered before the argument checks, so a call refused for a null argument is covered as
    // well.
    const ContextEntries entered{__func__, engine};
    if (!engine || !ctx || !doc || !refs) return EORV_API_INV_PAR;
    if (const int checked = orvCheckCtx(engine)) return checked;
    return guarded([&] {
        engine->resetCallState();
        ReportDocument root(&engine->report, "RaportPrzetwarzaniaWiadomości");
        bool unsignedDocument = false;
        if (const int scanned = scanUnreadDocument(doc, xpointer, engine, unsignedDocument)) return scanned;
        // The search is skipped for an unsigned document, so the nodes of an earlier search have
        // to be cleared by hand; otherwise the check below would pass and the wrong signature
        // would be analysed.
        if (unsignedDocument)
            ctx->m_signatureNodes.clear();
        else if (const int found = ovXmlFindSignatures(ctx, doc, xpointer, engine))
            return found;
        if (ctx->m_signatureNodes.empty()) {
            engine->report.entry(ReportEntryTag::error()) << kXmlNoSignatures;
            return EORV_INV_ORV_MSG;
        }
        auto parser = std::make_unique<XmlSigParser>(ctx, ctx->m_rootNode, &ctx->m_docs, false, false);
        XmlSigParser *parsed = parser.get();
        // The properties own the parser once they stand.
        SignaturePropertiesXml properties(engine, ctx, parsed, ctx->m_signatureNodes.front(), 0);
        parser.release();
        if (const int analysed = properties.analyze(0); analysed > WORV_GENERIC_WARNING) return analysed;
        auto list = std::make_unique<ReferenceList>();
        for (const XmlRef &ref : parsed->m_references) {
            // The parser's references die with the properties when this body ends, so the caller
            // receives a list of copies. That list is the caller's to free, and a warning from the
            // analysis is not passed on.
            auto copy = std::make_unique<XmlRef>(ref);
            list->AddTail(copy.get());
            copy.release();
        }
        *refs = list.release();
        return ORV_OK;
    });
}

int ovXmlDnToString(DistinguishedName *name, std::string &text) {
    if (!name) return EORV_API_INV_PAR;
    try {
        // Has its own handlers in place of guarded(): any engine exception becomes
        // EORV_INTERNAL_ERROR, whatever code it carries.
        distinguishedNameToString(name, text);
        return ORV_OK;
    } catch (const OrvApiException &) {
        return EORV_INTERNAL_ERROR;
    } catch (...) {
        return EORV_UNKNOWN_EXCEPTION;
    }
}
