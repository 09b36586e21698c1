#pragma once

// The writer of the privacy-enhanced text form: the header from BEGIN line
// to the empty line, and the END line.

#include <cstdint>

class GenericFile;
class OrvInfo;

// The header of `info` (proc type, DEK-Info, originators with their MIC,
// recipients) for content of `contentLength` bytes: 0, or EORV_WR_OUTFILE
// when a certificate cannot be encoded or the output refuses a write.
int formatPrivacyEnhancedHeader(OrvInfo &info, GenericFile *out, std::int32_t contentLength);

// CR LF, the END line, CR LF: 0, or EORV_WR_OUTFILE on a failed write.
int writePrivacyEnhancedEnd(GenericFile *out);
