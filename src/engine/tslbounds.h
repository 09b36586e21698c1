#pragma once

// Bounds of a trusted list beyond its size, far above real lists (a large
// national list has a few MiB, some 250,000 nodes and a thousand
// certificates), that keep the tree and the model of any list within about
// 256 MiB: a libxml2 node costs some 128 bytes and a decoded certificate
// some 29 KiB.

#include <cstdint>
#include <vector>

// The most XML nodes (elements, attributes, texts, references, comments)
// that a list may make.
inline constexpr std::int64_t kTslMaxNodes = 600000;
// The most X509Certificate identities that a list may carry.
inline constexpr std::int64_t kTslMaxCertificates = 2048;

// An upper bound of the nodes that libxml2 makes of `bytes`, counted in the
// bytes before any tree exists; -1 when the list is in an encoding whose
// markup need not show in its bytes (only the ASCII-compatible ones, UTF-16
// and UCS-4 are counted).
std::int64_t tslNodeBound(const std::vector<std::uint8_t> &bytes);

// OrvApiException 170 when the bytes are in such an encoding or make more
// than kTslMaxNodes nodes. Bytes over kTslMaxBytes are left to tslReadXml.
void tslCheckBounds(const std::vector<std::uint8_t> &bytes);
