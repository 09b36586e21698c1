#pragma once

// Result codes of the MIME layer (filters, header blocks). The engine turns
// them into its own codes with mimeStatusToResult (src/stores/crtstore.h).

inline constexpr int MIME_OK = 0;
inline constexpr int MIME_MORE_INPUT = 4;        // the input ended before the unit did
inline constexpr int MIME_READ_ERROR = 102;
inline constexpr int MIME_WRITE_ERROR = 103;
inline constexpr int MIME_HEADER_TOO_LONG = 104;  // header block of 100,000 bytes or more
inline constexpr int MIME_LINE_TOO_LONG = 105;    // logical header line above 50,000 characters
inline constexpr int MIME_SYNTAX = 106;
inline constexpr int MIME_BAD_ENCODING = 107;
inline constexpr int MIME_BOUNDARY_TOO_LONG = 109;
inline constexpr int MIME_NAME_TOO_LONG = 110;
