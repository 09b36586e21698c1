#pragma once

// A distinguished name as lines "label: value", one per attribute in encoded
// order (multi-valued relative names flattened); attributes whose value has
// no text are left out.

#include <QString>

#include <vector>

class DistinguishedName;

struct DnAttributeLine {
    int code;      // the attribute table's one-letter code; 0 outside the table
    QString text;  // translated label, ": ", value
};

std::vector<DnAttributeLine> dnAttributeLines(const DistinguishedName *name);
