#pragma once

// The candidate message imprints of a CAdES archive timestamp over one
// SignerInfo of a SignedData: five ways of feeding the signed data, the
// signer's fields and its unsigned attributes after the encapsulated
// content info. What was received is digested as it is held: nothing is
// re-sorted, so earlier archive timestamps keep covering the same octets.

#include <cstdint>
#include <vector>

struct TimeStampInfo;
class MessageDigestCtx;
class SignedData;
class SignerInfo;

inline constexpr int kArchiveInputVariants = 5;

// The imprints by `eciDigest` (a running digest that has been fed the
// encapsulated content info; left as it is), variant `preferred` + 1 first
// (any value outside 0-4 counts as 0), then the other four in ascending
// order, appended to `out`. With `reference` (the archive timestamp
// checked), the archive-timestamp attributes not older than it (generated
// later, or in the same second with a serial number not below its) are left
// out of the unsigned attributes; each of them must hold one timestamp token
// that decodes (assertion otherwise).
void computeArchiveInputs(const MessageDigestCtx &eciDigest, SignedData &signedData, SignerInfo &signerInfo,
                          const TimeStampInfo *reference, int preferred,
                          std::vector<std::vector<std::uint8_t>> &out);
