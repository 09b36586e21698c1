#pragma once

// The texts of a certificate card (widget-free): the subject's display name,
// the summary of subject, issuer and validity, and the key usage.

#include <QString>

class DistinguishedName;
class SignedCertificate;

namespace certificatecard {

// The first common name, else the first pseudonym, else given name and
// surname, else every attribute as a "label=value" line; values coloured.
QString subjectName(DistinguishedName &name);
// "Podmiot", "Wystawca" (the issuer's first common name) and "Okres
// ważności" lines, each after its bold label, as HTML.
QString summaryText(SignedCertificate &cert);
// The phrases of the set key-usage bits, comma-separated, or "nie
// określone" without a usable key-usage extension.
QString keyUsageText(SignedCertificate &cert);

}  // namespace certificatecard
