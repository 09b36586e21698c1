#pragma once

// A reference of an XML signature: the data it covers, its transforms and
// digest, and the record that feeds xades:DataObjectFormat.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "libutils/src/ptrlist.h"
#include "src/engine/reference.h"
#include "src/xml/libxmlsignature/xmltransform.h"

class OVxmlDoc;

// Reference kinds of the verification code (Reference::type).
enum : int {
    XREF_DATA = 0,
    XREF_OBJECT = 1,
    XREF_SIGNED_PROPERTIES = 3,
    XREF_COUNTERSIGNATURE = 4,
};
// URI kinds (Reference::uriType): 0 whole document, REF_URI_INTERNAL (1) a
// same-document fragment, REF_URI_DETACHED (2) a detached file, 3 not supported.
inline constexpr int XREF_URI_DOCUMENT = 0;
inline constexpr int XREF_URI_UNSUPPORTED = 3;
// The API number of the enveloped-signature transform (an XPath transform
// with XML_ENVELOPED_XPATH).
inline constexpr int XML_ENVELOPED_TRANSFORM = 11;

struct DataObjectFormatInfo {
    bool hasDescription = false;
    bool hasMimeType = false;
    bool hasEncoding = false;
    std::string description;
    std::string mimeType;
    std::string encoding;
    // The "Ref_" Id of the reference's ds:Reference.
    std::string referenceId;
};

class XmlRef : public Reference {
public:
    XmlRef(OVxmlDoc *document, const char *uri, bool enveloped, const char *type);
    // A copy of a read reference's Reference part, type and digest.
    XmlRef(const XmlRef &other);
    ~XmlRef() override;

    // Appends a transform by its API number; 0, EORV_API_INV_PAR or
    // EORV_NOT_IMPL (nothing appended on failure).
    int addTransform(int number, const std::uint8_t *parameter, std::int32_t length);
    // Made empty on the first call, owned by the reference.
    DataObjectFormatInfo *getDataObjectFormat();

    // Reference::uri, uriType (URI kind), type (reference kind), and:
    bool enveloped = false;
    std::string typeUri;
    std::string digestValue;
    int digestAlgorithm = 0;
    std::vector<TransformDesc> transforms;
    OVxmlDoc *document = nullptr;
    std::unique_ptr<DataObjectFormatInfo> dataObjectFormat;
    bool digestSupplied = false;
    // References made through the XML API are whole-document or content
    // references to their document.
    bool contentReference = false;
};

// The display form of a file name: every "/" turned into a backslash, then
// the part after the last backslash (empty when the text ends in one).
std::string xmlDisplayName(const std::string &path);

// A list of references; owning or not by construction.
class OVxmlRefs : public TypedPointerList<XmlRef> {
public:
    explicit OVxmlRefs(bool owning) : TypedPointerList<XmlRef>(owning ? 1 : 0) {}
};
