#pragma once

// ASiC-S containers: a ZIP holding one signed data file, a "mimetype" entry
// and either an XAdES signature ("META-INF/signatures.xml") or a CAdES one
// ("META-INF/signature.p7s"). The writer packs an XAdES signature with the
// documents it signs; the reader is the API's (src/api/asicread.h).

#include <string>
#include <vector>

class GenericFile;

// A data file of a new container: its name (UTF-8) and content.
struct AsicDocument {
    std::string name;
    GenericFile *content = nullptr;
};

// Writes a container into `out` (opened for writing): "mimetype" first and
// stored, the documents, "META-INF/" and the signature file at
// `signaturePath` as "META-INF/signatures.xml". 0; EORV_OP_OUTFILE when a
// source cannot be made or a document cannot be added, EORV_INV_ORV_MSG
// when the archive cannot be opened on `out`, EORV_TEXT_CONVERT for a name
// that is not UTF-8, EORV_WR_OUTFILE when the container cannot be finished.
int writeAsicS(GenericFile *out, const char *signaturePath, const std::vector<AsicDocument> &documents);
