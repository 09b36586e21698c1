/*
 * Gives each result its own int, with success at 0, so a caller can write `if (const int r =
 * call()) return r;` and pass a failure on unchanged. The values ascend with gaps, and a new code
 * needs an unused number.
 */
#pragma once

// Result codes of the engine's API functions.

inline constexpr int ORV_OK = 0;
inline constexpr int EORV_API_INV_PAR = 20;
inline constexpr int EORV_INV_REG = 24;
inline constexpr int EORV_RD_INFILE = 59;
inline constexpr int EORV_WR_OUTFILE = 62;
inline constexpr int EORV_INV_CRL_FMT = 88;
inline constexpr int EORV_INV_ORV_MSG = 89;
inline constexpr int EORV_DIGALG = 92;
inline constexpr int EORV_MSGSIGN = 94;
inline constexpr int EORV_LOCK = 99;
inline constexpr int EORV_MEM = 100;
inline constexpr int EORV_TS_ALL_SERVERS_FAIL = 128;
inline constexpr int EORV_INTERNAL_ERROR = 141;
inline constexpr int EORV_SRV_EXIST = 152;
inline constexpr int EORV_UNKNOWN_EXCEPTION = 161;
inline constexpr int EORV_TEXT_CONVERT = 164;
inline constexpr int EORV_SRV_NOT_FND = 168;
inline constexpr int EORV_NO_PROFILE_NAME = 177;
