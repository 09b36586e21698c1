// Reading ASiC-S containers: the probe and the reader.

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "libutils/src/memfile.h"
#include "src/api/apiint.h"
#include "src/api/asicread.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/orvctx.h"
#include "src/engine/siginfo.h"
#include "src/messages/asiczip.h"
#include "src/xml/libxmlsignature/xmlcalls.h"
#include "src/xml/libxmlsignature/xmlctx.h"

namespace {

constexpr char kMimeTypeName[] = "mimetype";
constexpr char kMetaInf[] = "META-INF";
constexpr char kXadesName[] = "META-INF/signatures.xml";
constexpr char kCadesName[] = "META-INF/signature.p7s";

// A signature entry is read into memory whole; a larger one is refused.
constexpr std::int64_t kMaxSignatureEntry = 64 * 1024 * 1024;
constexpr std::int32_t kReadChunk = 65536;

bool isContainerEntry(const char *name) {
    return std::strcmp(name, kMimeTypeName) == 0 || std::strstr(name, kMetaInf) != nullptr;
}

// The entries the reader works with, in archive order: the signatures and
// the data files ("mimetype" and the rest of META-INF left out).
struct Container {
    std::vector<AsicEntry> records;
    std::optional<std::uint64_t> xades;
    std::optional<std::uint64_t> cades;
    std::optional<std::uint64_t> firstData;
};

int listEntries(zip_t *archive, Container &container) {
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count <= 0) return EORV_INV_ORV_MSG;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<std::uint64_t>(i);
        const char *name = zip_get_name(archive, index, 0);
        if (!name) return EORV_INV_ORV_MSG;
        const bool xades = std::strcmp(name, kXadesName) == 0;
        const bool cades = std::strcmp(name, kCadesName) == 0;
        if (!xades && !cades && isContainerEntry(name)) continue;
        container.records.push_back({name, index, xades || cades});
        if (xades && !container.xades) container.xades = index;
        if (cades && !container.cades) container.cades = index;
        if (!xades && !cades && !container.firstData) container.firstData = index;
    }
    return ORV_OK;
}

// An entry that cannot be opened (an unknown method, encryption, a broken
// header) makes the container unreadable.
int openEntry(zip_t *archive, std::uint64_t index, std::unique_ptr<AsicZipFile> &entry) {
    zip_file_t *opened = zip_fopen_index(archive, index, 0);
    if (!opened) return EORV_INV_ORV_MSG;
    entry = std::make_unique<AsicZipFile>(opened);
    return ORV_OK;
}

// The whole entry into `out`: 0, EORV_RD_INFILE when it cannot be read,
// EORV_INV_ORV_MSG when it holds more than the bound.
int readWhole(AsicZipFile &entry, MemFile &out) {
    std::vector<std::uint8_t> chunk(kReadChunk);
    std::int64_t total = 0;
    for (;;) {
        std::int32_t got = 0;
        if (entry.Read(kReadChunk, chunk.data(), &got) != 0) return EORV_RD_INFILE;
        if (got == 0) return ORV_OK;
        total += got;
        if (total > kMaxSignatureEntry) return EORV_INV_ORV_MSG;
        if (out.Write(got, chunk.data()) != 0) return EORV_MEM;
    }
}

// Every record becomes a document of a new XML context, the XAdES
// signature as XML, the others as binary data. The result list keeps the
// context beyond the archive, so each document holds its entry's bytes.
int verifyXades(ORVctx *context, zip_t *archive, const Container &container, MsgInfo **list) {
    OwnedXmlContext xml;
    if (const int r = createFormsXmlContext(context, xml)) return r;
    OVxmlDoc *signature = nullptr;
    for (const AsicEntry &record : container.records) {
        std::unique_ptr<AsicZipFile> entry;
        if (const int r = openEntry(archive, record.index, entry)) return r;
        const bool isSignature = record.index == *container.xades;
        auto bytes = std::make_unique<MemFile>();
        std::int32_t copied = 0;
        if (isSignature) {
            if (const int r = readWhole(*entry, *bytes)) return r;
        } else if (entry->CopyTo(*bytes, -1, &copied) != 0) {
            return EORV_RD_INFILE;
        }
        OVxmlDoc *doc = nullptr;
        if (const int r = addDocumentBytes(xml.get(), std::move(bytes), record.name.c_str(),
                                           isSignature ? XDOC_XML : XDOC_BINARY, &doc))
            return r;
        if (isSignature) signature = doc;
    }
    return verifyXmlDocument(context, std::move(xml), signature, false, list);
}

// The CAdES signature read whole, verified as a detached signature over the
// first data file.
int verifyCades(ORVctx *context, zip_t *archive, const Container &container, MsgInfo **list) {
    std::unique_ptr<AsicZipFile> entry;
    if (const int r = openEntry(archive, *container.cades, entry)) return r;
    MemFile signature;
    if (const int r = readWhole(*entry, signature)) return r;
    entry.reset();
    if (signature.GetSize() == 0) return EORV_OP_INFILE;
    if (!container.firstData) return EORV_INV_ORV_MSG;
    std::unique_ptr<AsicZipFile> content;
    if (const int r = openEntry(archive, *container.firstData, content)) return r;
    return orvVerifyDetachedSignatureGF(context, content.get(), &signature, list);
}

int extractEntry(zip_t *archive, std::uint64_t index, GenericFile &out) {
    std::unique_ptr<AsicZipFile> entry;
    if (const int r = openEntry(archive, index, entry)) return r;
    std::int32_t copied = 0;
    switch (entry->CopyTo(out, -1, &copied)) {
    case 0: return ORV_OK;
    case -2: return EORV_WR_OUTFILE;
    default: return EORV_RD_INFILE;
    }
}

}  // namespace

int probeAsicS(GenericFile *in, std::vector<AsicEntry> &entries) {
    if (!in) return EORV_API_INV_PAR;
    ZipArchive archive;
    if (const int r = openZipArchive(*in, archive, EORV_RD_INFILE)) return r;
    bool container = false;
    std::vector<AsicEntry> others;
    const zip_int64_t count = zip_get_num_entries(archive.get(), ZIP_FL_UNCHANGED);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<std::uint64_t>(i);
        const char *name = zip_get_name(archive.get(), index, ZIP_FL_UNCHANGED);
        if (!name) return EORV_INV_ORV_MSG;
        if (isContainerEntry(name))
            container = true;
        else
            others.push_back({name, index, false});
    }
    if (!container) return EORV_INV_ORV_MSG;
    entries = std::move(others);
    return ORV_OK;
}

int readAsicS(ORVctx *context, GenericFile *in, GenericFile *out, MsgInfo **list) {
    if (list) *list = nullptr;
    if (const int check = orvCheckCtx(context)) return check;
    if (!in || !out || !list) return EORV_API_INV_PAR;
    ZipArchive archive;
    if (const int r = openZipArchive(*in, archive, EORV_RD_INFILE)) return r;
    Container container;
    if (const int r = listEntries(archive.get(), container)) return r;
    MsgInfo *made = nullptr;
    int verified = EORV_INV_ORV_MSG;
    // An XAdES signature takes precedence over a CAdES one.
    if (container.xades)
        verified = verifyXades(context, archive.get(), container, &made);
    else if (container.cades)
        verified = verifyCades(context, archive.get(), container, &made);
    std::unique_ptr<MsgInfo> result(made);
    if (verified > WORV_GENERIC_WARNING) return verified;
    if (container.firstData)
        if (const int r = extractEntry(archive.get(), *container.firstData, *out)) return r;
    *list = result.release();
    return verified;
}
