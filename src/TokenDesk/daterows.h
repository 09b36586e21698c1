#pragma once

// Rows of ASN.1 times, validity periods, distinguished names and lists of
// general names.

#include <cstddef>

#include "libx509/extensions.h"
#include "src/TokenDesk/textconv.h"

class DistinguishedName;
class ObjectProperties;
class Validity;
class X509time;

// "yyyy-mm-dd, h:mm[:ss]": in local time when `local` is set and the time
// converts, else the stored fields with the fraction and the zone text.
ObjectProperties *AddTimeRow(ObjectProperties &node, const CString &caption, const X509time &time, bool local);
// The formatted text of AddTimeRow.
CString TimeRowText(const X509time &time, bool local);

// With a group caption: a group row whose value is the status against the
// current time and whose summary is the local period, then "Ważny od" and
// "Ważny do" in stored form under it; without one, the two rows in local
// time under `node`. The node the rows went under, or null.
ObjectProperties *AddValidityRows(ObjectProperties &node, const Validity &validity,
                                  const CString &groupCaption = CString());

// One row per attribute, the last attribute first, captioned by its Polish
// type name; with a group caption the group's summary is the name in one line.
ObjectProperties *AddNameRows(ObjectProperties &node, DistinguishedName &name,
                              const CString &groupCaption = CString());
// The rows of the Name the bytes encode; bytes that are no Name give one hex
// row (captioned "Identyfikator wyróżniający" when no caption is given).
ObjectProperties *AddNameRowsFromDer(ObjectProperties &node, const void *bytes, std::size_t length,
                                     const CString &caption = CString());

// One row per general name in list order.
ObjectProperties *AddGeneralNamesRows(ObjectProperties &node, GeneralNames &names,
                                      const CString &groupCaption = CString());
