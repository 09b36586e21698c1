#pragma once

// libzip over the engine's byte streams: a ZIP source whose data is a
// GenericFile (libzip reads an archive from it and writes one into it in
// place), a read-only stream over one open ZIP entry, and owners of the
// libzip handles.

#include <zip.h>

#include <cstdint>
#include <memory>

#include "libutils/src/memfile.h"

// A forward-only input over an open entry, which it closes. Writes fail;
// the only seek that succeeds is to where the stream already is; Tell and
// GetSize report 0.
class AsicZipFile : public GenericFile {
public:
    explicit AsicZipFile(zip_file_t *openEntry) : entry(openEntry) {}
    ~AsicZipFile() override;
    AsicZipFile(const AsicZipFile &) = delete;
    AsicZipFile &operator=(const AsicZipFile &) = delete;

    std::int16_t Read(std::int32_t len, void *buf, std::int32_t *got) override;
    std::int16_t Write(std::int32_t len, const void *buf) override;
    std::int16_t Seek(std::int32_t pos) override;
    std::int32_t Tell() override { return 0; }
    std::int32_t GetSize() override { return 0; }

private:
    zip_file_t *entry;
    std::int64_t consumed = 0;
};

// A new source over `stream` (not owned; it must outlive the source), or
// null with `error` set.
zip_source_t *zipSourceOver(GenericFile &stream, zip_error_t *error);
// The same, bound to `archive` for zip_file_add.
zip_source_t *zipSourceOver(zip_t *archive, GenericFile &stream);

// Discards an archive that is still open (nothing is written).
struct ZipDiscard {
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipDiscard>;

// The archive on `stream`, opened without flags: 0, `sourceFailure` when
// the source cannot be made, EORV_INV_ORV_MSG when the stream holds no
// archive.
int openZipArchive(GenericFile &stream, ZipArchive &archive, int sourceFailure);
