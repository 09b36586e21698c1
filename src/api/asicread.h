#pragma once

// Reading ASiC-S containers (see src/messages/asiccontainer.h): the probe
// tells a container from another ZIP, the reader verifies the signature and
// extracts the data file.

#include <cstdint>
#include <string>
#include <vector>

class GenericFile;
class MsgInfo;
struct ORVctx;

// An entry of an archive: its name and index, and whether it is a signature.
struct AsicEntry {
    std::string name;
    std::uint64_t index = 0;
    bool signature = false;
};

// 0 when `in` is a ZIP archive with an entry named "mimetype" or one whose
// name contains "META-INF"; `entries` receives every other entry in archive
// order. EORV_RD_INFILE when the ZIP source cannot be made,
// EORV_INV_ORV_MSG when `in` is no archive or holds no such entry.
int probeAsicS(GenericFile *in, std::vector<AsicEntry> &entries);

// Verifies the container on `in` (the XAdES signature when there is one,
// else the CAdES one over the first data file) into a new result list;
// after a verification of 10 or less the first data file is copied to
// `out`. The orvCheckCtx codes for a bad context; EORV_INV_ORV_MSG for no
// archive, no entries, no signature, an oversized CAdES signature or one
// without data file; EORV_OP_INFILE for an empty CAdES signature;
// otherwise the verification's result.
int readAsicS(ORVctx *context, GenericFile *in, GenericFile *out, MsgInfo **list);
