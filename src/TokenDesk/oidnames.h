#pragma once

// Names of object identifiers in the card manager's rows: the dotted form,
// the operating system's OID information, and the description list of the
// ASN.1 viewer's OID configuration.

#include "src/TokenDesk/textconv.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class ASNobjectId;

struct OidDescription {
    std::vector<std::uint8_t> contents;  // the identifier's DER content octets
    CString description;                 // "name (1 2 840 ...)"
};

class OidDescriptionList {
public:
    void Add(const std::uint8_t *contents, std::size_t length, const CString &description);
    // The entry whose content octets equal the given ones, or null.
    const OidDescription *Find(const std::uint8_t *contents, std::size_t length) const;
    std::size_t GetCount() const { return m_entries.size(); }

private:
    std::vector<OidDescription> m_entries;
};

// The application's one list, built at first use from the viewer's OID
// configuration; no configuration is defined, so it stays empty.
const OidDescriptionList &GetOidDescriptionList();

// "1.3.6.1.5.5.7.3.1".
CString GetOidDottedText(const ASNobjectId &oid);
// The operating system's name of the identifier in an OID group (0 all);
// the empty text when none. No OID information is offered on this
// platform, so nothing is enumerated.
CString GetOidSystemName(const ASNobjectId &oid, int group);
// The description list's entry without its number list (when asked), else
// the system's name; may be empty.
CString GetOidDescription(const ASNobjectId &oid, bool useList);
// A description without its trailing "(1 2 840 ...)" and the blanks before it.
CString CutOidNumbers(const CString &text);
