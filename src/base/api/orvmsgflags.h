#pragma once

// Operation mode flags of the message operations.

#include <cstdint>

inline constexpr std::uint32_t MSG_ENCRYPT = 0x1;
inline constexpr std::uint32_t MSG_SIGN = 0x2;
inline constexpr std::uint32_t MSG_VER_SIGN = 0x4;
inline constexpr std::uint32_t MSG_DECRYPT = 0x8;
inline constexpr std::uint32_t MSG_ENCAPS = 0x10;
inline constexpr std::uint32_t MSG_IS_TIME_STAMP = 0x20;
inline constexpr std::uint32_t MSG_ADD_TIME_STAMP = 0x40;
inline constexpr std::uint32_t MSG_TIME_STAMP_REQ = 0x80;
inline constexpr std::uint32_t MSG_SIGN_SIG_ONLY = 0x100;
inline constexpr std::uint32_t MSG_SIGN_RAW = 0x200;
inline constexpr std::uint32_t MSG_VER_SIG_ONLY = 0x1000;
inline constexpr std::uint32_t MSG_ADD_LONG = 0x2000;
inline constexpr std::uint32_t MSG_ADD_ARCHIVE = 0x4000;
inline constexpr std::uint32_t MSG_COUNTER_SIGN = 0x8000;
// Caller bit beside the modes: the processing stages leave the key
// manager's run unstarted; the message API gives it a meaning of its own.
inline constexpr std::uint32_t MSG_NO_PROCESS_INIT = 0x10000;

// Engine options of the message output: plain DER CMS without S/MIME
// framing, Base64 transfer encoding, the inner MIME entity named after the
// input, clear-signed multipart/signed, the whole ContentInfo from the
// message API, an encryption's input already a signed S/MIME message.
inline constexpr std::int32_t ORVOPT_RAW_CMS = 7;
inline constexpr std::int32_t ORVOPT_BASE64_OUTPUT = 8;
inline constexpr std::int32_t ORVOPT_INNER_MIME_HEADER = 9;
inline constexpr std::int32_t ORVOPT_MULTIPART_SIGNED = 10;
inline constexpr std::int32_t ORVOPT_CONTENT_INFO_OUTPUT = 14;
inline constexpr std::int32_t ORVOPT_ENCRYPT_SIGNED_SMIME = 20;
// Engine options of reading a message: the S/MIME reader copies a plain
// part's header to the output; decrypt without verifying ("TYLKO DESZYFRUJ").
inline constexpr std::int32_t ORVOPT_SMIME_READER_SWITCH = 11;
inline constexpr std::int32_t ORVOPT_DECRYPT_ONLY = 19;
