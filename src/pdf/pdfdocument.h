#pragma once

// A PDF file read through its cross-reference sections (tables, streams and
// hybrids, along the /Prev chain) and served object by object: each object
// is parsed on its first lookup, at its offset or out of its object stream,
// and kept. The document also carries the standard security handler's keys
// and the state of an incremental update.

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "src/pdf/pdfobjects.h"

class GenericFile;
class PdfParser;
struct PdfDocAnalysis;

struct CrossRefEntry {
    std::int32_t offset = 0;
    std::int32_t writtenOffset = 0;
    std::int32_t generation = 0;
    // 'n' in use, 'f' free, 0 compressed.
    char kind = 0;
    bool compressed = false;
    bool objectStreamLoaded = false;
    bool objectStreamMember = false;
    std::int32_t indexInStream = 0;
    std::int32_t objectStreamNumber = -1;
    std::int32_t numberInStream = -1;
    PdfObjectPtr object;
};

struct CrossRefSection {
    std::map<std::int32_t, std::shared_ptr<CrossRefEntry>> entries;
    std::shared_ptr<PdfDictionary> trailer;
    std::shared_ptr<PdfIndirectObject> xrefStream;
    std::int32_t xrefStmOffset = 0;
    std::int32_t offset = 0;
    bool hasXrefKeyword = false;
};

// Fills `length` bytes with fresh random bytes; false on failure.
using PdfRandomSource = std::function<bool(std::uint8_t *, std::size_t)>;

class PdfDocument {
public:
    PdfDocument();
    ~PdfDocument();
    PdfDocument(const PdfDocument &) = delete;
    PdfDocument &operator=(const PdfDocument &) = delete;

    // Records `in` and tells whether its first line holds "%PDF-".
    bool hasPdfHeader(GenericFile &in);
    // Reads the header and every cross-reference section; PdfFmtException or
    // PdfReadException on failure (the document is then unusable). `in`
    // stays the caller's and must outlive the document.
    void load(GenericFile &in);
    std::int32_t crossRefSectionCount() const { return static_cast<std::int32_t>(crossRefDicts.size()); }
    CrossRefSection &crossRefSectionAt(std::int32_t index) { return *crossRefDicts.at(static_cast<std::size_t>(index)); }

    // The object; PdfFmtException "Could not find pdf object N" when no
    // section lists it.
    PdfObjectPtr getObject(std::int32_t number, bool *wasCompressed = nullptr, bool *fromDecipheredStream = nullptr,
                           std::int32_t *objectStreamNumber = nullptr);
    // The first section's entry read at its offset (no object streams).
    PdfObjectPtr findObject(std::int32_t number);
    PdfObjectPtr loadObject(CrossRefEntry &entry);
    PdfObjectPtr loadCompressedObject(CrossRefEntry &entry, std::int32_t number);
    void loadObjectStream(CrossRefSection &section, CrossRefEntry &entry, std::int32_t streamNumber);

    // Typed lookups and the page tree.
    // The object's dictionary (the value of an indirect object), empty when
    // it is none; with `expectedType`, its /Type must match (case-blind).
    std::shared_ptr<PdfDictionary> getDictionary(std::int32_t number, const char *expectedType = nullptr,
                                                 bool *wasCompressed = nullptr, bool *fromDecipheredStream = nullptr,
                                                 std::int32_t *objectStreamNumber = nullptr);
    // An array given directly or by reference.
    std::shared_ptr<PdfArray> resolveArray(const PdfObjectPtr &value);
    // The page's rectangle under `key`, inherited from the root /Pages node;
    // false when neither has it.
    bool getPageBox(const PdfDocAnalysis &page, const std::string &key, double &x1, double &y1, double &x2,
                    double &y2);
    // The stream's bytes: inflated by a single /FlateDecode, else deciphered
    // with `decipher`, else as stored.
    void getStreamData(PdfStream &stream, std::int32_t expectedLength, const PdfObjectPtr &filter, std::string &out,
                       bool decipher, std::int32_t objectNumber, std::int32_t generation);
    // Appends the page references below a page-tree node's /Kids, in order.
    void collectPages(const std::shared_ptr<PdfArray> &kids,
                      std::vector<std::shared_ptr<PdfIndirectReference>> &pages);

    // The standard security handler with the empty password: fills the key
    // fields from the trailer's /Encrypt.
    void loadEncryption(const PdfDictionary &trailer);
    // The file key of method `v`, revision `r` into `key` (32 bytes).
    void computeFileKey(std::int32_t v, std::int32_t r, const std::string &o, const std::string &u,
                        const std::string *oe, const std::string *ue, const std::string &id, std::uint8_t *key,
                        bool encryptMetadata);

    // The incremental update: beginUpdate after load (and loadEncryption),
    // then newReference and addObject for each new or changed object, then
    // one writeIncrementalUpdate. An update of a document whose trailer has
    // /Encrypt that cannot be enciphered (no /P, an unknown crypt method, no
    // key) is refused by beginUpdate with PdfFmtException 233.
    void beginUpdate();
    std::shared_ptr<PdfIndirectReference> newReference();
    // Changed objects keep their number and generation. With
    // `inObjectStream` the object is moved into a new object stream modelled
    // on the object stream `templateNumber` (PdfFmtException when no section
    // lists it).
    void addObject(const std::shared_ptr<PdfIndirectObject> &object, bool inObjectStream = false,
                   std::int32_t templateNumber = 0);
    // Appends the update to `out`, which already holds the document's bytes.
    // PdfReadException when it cannot be positioned at its end,
    // PdfWriteException when a write fails or the output would pass 2 GiB.
    void writeIncrementalUpdate(GenericFile &out);

    std::int32_t maxObjectNumber = 0;
    GenericFile *input = nullptr;
    GenericFile *output = nullptr;
    std::string header;
    std::string highByteComment;
    bool usesXrefStreams = false;
    // Newest first.
    std::vector<std::unique_ptr<CrossRefSection>> crossRefDicts;
    std::uint8_t fileKey[32] = {};
    std::int32_t keyLength = 0;
    std::int32_t permissions = 0;
    std::int32_t cipher = 0;
    std::uint8_t passwordPadding[32];
    // IVs of new AES data (the signer binds the engine's generator).
    PdfRandomSource randomSource;
    // Bound on inflated stream output.
    std::size_t inflateLimit;

private:
    void loadXref(std::int32_t offset);
    std::shared_ptr<PdfDictionary> loadXrefTable(PdfParser &parser, CrossRefSection &section);
    std::shared_ptr<PdfIndirectObject> loadXrefStream(PdfParser &parser, CrossRefSection &section);
    std::string readTail();
    void collectPagesBelow(const std::shared_ptr<PdfArray> &kids,
                           std::vector<std::shared_ptr<PdfIndirectReference>> &pages, std::set<std::int32_t> &visited,
                           int depth);
    void seekInput(std::int32_t offset);
    void writeTableSection(GenericFile &out);
    void writeStreamSection(GenericFile &out);

    // The update's new streams are enciphered (set by beginUpdate).
    bool encipherUpdate_ = false;
};

// The bytes of a /O, /U, /OE or /UE string (literal or hexadecimal); false
// when the key is absent, PdfFmtException "Wrong key format" for another kind.
bool readKeyString(const PdfDictionary &dictionary, const char *key, std::string &bytes);
// The bytes of a literal string's inner text by the PDF escape rules.
std::string decodeLiteralString(const std::string &text);
// The bytes of a hexadecimal string's text with its delimiters (white
// space skipped, a final odd digit followed by 0).
std::string decodeHexString(const std::string &text);

// Undoes a PNG predictor (/Predictor above 9) of /DecodeParms `parameters`.
std::string decodePredictor(const PdfDictionary &parameters, const std::string &data);
