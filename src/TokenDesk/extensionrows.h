#pragma once

// Rows of the extensions of an X.509 certificate: each extension a row
// captioned in English with a Polish gloss (" - krytyczne" when critical),
// its contents in the value or in child rows.

#include "src/TokenDesk/textconv.h"

class ASNany;
class Extension;
class Extensions;
class ObjectProperties;

// An empty list gives one row "<brak rozszerzeń>" (captioned "Rozszerzenia
// certyfikatu" without a caption), which is returned. Otherwise the rows go
// under a new row of the caption, or under `parent` without one; the node
// holding them, or null when the captioned row cannot be made.
ObjectProperties *DescribeExtensions(ObjectProperties &parent, Extensions &extensions,
                                     const CString &caption = CString());

// The text of a DisplayText (UTF8String, BMPString, IA5String or
// VisibleString); empty for any other type.
CString DisplayTextOf(ASNany &text);

// Rows of the extension kinds kept apart (policies, qualified statements);
// `row` is the extension's row, `holder` the node holding the extension rows.
void AddCertificatePoliciesRows(ObjectProperties &row, Extension &extension);
void AddQcStatementsRows(ObjectProperties &row, Extension &extension);
