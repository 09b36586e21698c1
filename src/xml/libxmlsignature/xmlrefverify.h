#pragma once

// A ds:Reference at verification: reading the reference and its
// ds:Transforms, the transform chain that turns a same-document reference's
// data into octets, and the digest of a detached document. Failures write
// "Błąd podczas weryfikacji podpisu: " and their text into the report and
// throw OrvApiException.

#include <libxml/tree.h>

#include <string>
#include <vector>

#include "src/xml/libxmlsignature/xmltransform.h"

struct ORVctx;
class OVxmlDoc;
class MessageDigestCtxList;

// What one ds:Reference states.
struct ReferenceElements {
    // The ds:Transforms element; null when there is none.
    xmlNodePtr transforms = nullptr;
    int digestId = 0;
    std::string uri;
    std::string type;
    // The decoded ds:DigestValue.
    std::string digestValue;
};

// Reads `reference`: EORV_INV_ORV_MSG for a deviation from the schema,
// EORV_NOT_IMPL for a digest method without engine digest.
void parseReference(ORVctx *engine, xmlNodePtr reference, ReferenceElements &out);

// The transforms of `transforms` in order. An enveloped-signature transform
// drops the transforms before it and sets `enveloped`; an XPath or XPath
// Filter 2.0 transform drops them and starts the list. `elements`, when
// given, receives the ds:Transform element of each description.
void parseTransforms(ORVctx *engine, xmlNodePtr transforms, std::vector<TransformDesc> &out,
                     bool *enveloped = nullptr, std::vector<xmlNodePtr> *elements = nullptr);

// The chain of a same-document reference whose input is a node of
// `document` (the element of the fragment, or the signature for the whole
// document): `wholeDocument` leaves `signature` out of the document.
// `elements` are the ds:Transform elements of `transforms`. OrvApiException
// EORV_XML_TRANSFORM_FAILED for a chain that breaks the rules.
void buildSameDocumentChain(const std::vector<TransformDesc> &transforms, const std::vector<xmlNodePtr> &elements,
                            bool wholeDocument, xmlNodePtr signature, xmlNodePtr root, XmlTransforms &chain);

// Builds the chain of a detached reference into `chain`, runs it on
// `document` and feeds its octets to `referenceDigest` and `dataDigests`.
void digestDetachedDocument(ORVctx *engine, OVxmlDoc *document, MessageDigestCtxList &referenceDigest,
                            MessageDigestCtxList &dataDigests, const std::vector<TransformDesc> &transforms,
                            XmlTransforms &chain);
