#pragma once

// The data viewer's content views: the ASN.1 tree of DER data (each
// element a row, primitive values as the ASN.1 value rows show them), the
// text and hexadecimal forms, and the view chosen from the content.

#include "src/TokenDesk/objectproperties.h"

#include <cstddef>
#include <cstdint>

// Most nesting levels the tree follows; deeper content shows as hex.
inline constexpr int kAsn1ViewMaxDepth = 32;

// Whether the bytes are a sequence of complete DER elements with definite
// lengths (at least one), nested ones included up to the depth bound.
bool IsDerData(const std::uint8_t *data, std::size_t length);
// Rows of every element of the bytes under `root`; false (and no rows)
// when the bytes are not DER data.
bool BuildAsn1ViewRows(ObjectProperties &root, const std::uint8_t *data, std::size_t length);
// The bytes as text when they are UTF-8 without control characters other
// than tab and line ends; null otherwise.
CString DataAsText(const std::uint8_t *data, std::size_t length);
// Offset, 16 bytes in hex and their printable characters, one line each.
CString DataAsHexDump(const std::uint8_t *data, std::size_t length);
// 1 text, 2 hexadecimal or 3 ASN.1 for the starting view 0.
int ChooseDataView(const std::uint8_t *data, std::size_t length);
