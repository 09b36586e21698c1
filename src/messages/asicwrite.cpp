// Writing ASiC-S containers.

#include <cstring>

#include "libutils/src/utfcodec.h"
#include "src/base/orvresultcodes.h"
#include "src/messages/asiccontainer.h"
#include "src/messages/asiczip.h"

namespace {

constexpr char kMimeTypeName[] = "mimetype";
constexpr char kMimeType[] = "application/vnd.etsi.asic-s+zip";
constexpr char kMetaInfFolder[] = "META-INF/";
constexpr char kSignatureName[] = "META-INF/signatures.xml";

// Unix modes in the external attributes: libzip's defaults (0666, 0777)
// would make every extracted entry world-writable. A folder also carries
// the MS-DOS directory bit.
constexpr zip_uint32_t kFileAttributes = 0100644u << 16;
constexpr zip_uint32_t kFolderAttributes = (040755u << 16) | 0x10u;

bool setAttributes(zip_t *archive, zip_int64_t index, zip_uint32_t attributes) {
    return index >= 0 && zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0,
                                                          ZIP_OPSYS_UNIX, attributes) == 0;
}

// "mimetype" is the first entry, stored and without extra field, so that
// readers find the media type at a fixed offset.
int addMimeType(zip_t *archive) {
    zip_source_t *source = zip_source_buffer(archive, kMimeType, std::strlen(kMimeType), 0);
    if (!source) return EORV_WR_OUTFILE;
    const zip_int64_t index = zip_file_add(archive, kMimeTypeName, source, ZIP_FL_OVERWRITE);
    if (index < 0) {
        zip_source_free(source);
        return EORV_WR_OUTFILE;
    }
    if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0) != 0 ||
        !setAttributes(archive, index, kFileAttributes))
        return EORV_WR_OUTFILE;
    return ORV_OK;
}

int addDocument(zip_t *archive, const AsicDocument &document) {
    // A document without name cannot be an entry; one under the container's
    // own name would replace it.
    if (!document.content || document.name.empty() || document.name == kMimeTypeName) return EORV_OP_OUTFILE;
    if (document.content->Seek(0) != 0) return EORV_OP_OUTFILE;
    zip_source_t *source = zipSourceOver(archive, *document.content);
    if (!source) return EORV_OP_OUTFILE;
    // Names are kept in UTF-8 already; what is not UTF-8 cannot be stored.
    if (utf8Check(document.name.data(), static_cast<std::int32_t>(document.name.size())) == 0) {
        zip_source_free(source);
        return EORV_TEXT_CONVERT;
    }
    const zip_int64_t index = zip_file_add(archive, document.name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        return EORV_OP_OUTFILE;
    }
    return setAttributes(archive, index, kFileAttributes) ? ORV_OK : EORV_OP_OUTFILE;
}

int addSignature(zip_t *archive, const char *signaturePath) {
    if (!setAttributes(archive, zip_dir_add(archive, kMetaInfFolder, 0), kFolderAttributes)) return EORV_WR_OUTFILE;
    zip_source_t *source = zip_source_file(archive, signaturePath, 0, -1);
    if (!source) return EORV_WR_OUTFILE;
    const zip_int64_t index = zip_file_add(archive, kSignatureName, source, ZIP_FL_OVERWRITE);
    if (index < 0) {
        zip_source_free(source);
        return EORV_WR_OUTFILE;
    }
    return setAttributes(archive, index, kFileAttributes) ? ORV_OK : EORV_WR_OUTFILE;
}

}  // namespace

int writeAsicS(GenericFile *out, const char *signaturePath, const std::vector<AsicDocument> &documents) {
    if (!out || !signaturePath) return EORV_API_INV_PAR;
    ZipArchive archive;
    if (const int r = openZipArchive(*out, archive, EORV_OP_OUTFILE)) return r;
    if (const int r = addMimeType(archive.get())) return r;
    for (const AsicDocument &document : documents)
        if (const int r = addDocument(archive.get(), document)) return r;
    if (const int r = addSignature(archive.get(), signaturePath)) return r;
    if (zip_close(archive.get()) != 0) return EORV_WR_OUTFILE;
    archive.release();
    return ORV_OK;
}
