#pragma once

// The encryption certificates of a message's correspondents: for every
// recipient of a recipient list, the certificates whose path
// verifies, from the local stores and, when nothing valid is there or the
// last search is too old, from the certificate servers.
//
// A recipient list is either text, e-mail addresses separated by "," (the
// first byte not 0), or a sequence of binary descriptors (the first byte
// 0), each a 0 byte, a type byte (2 attributes, 3 a DER name, 4 a DER
// certificate, 5 issuer and subject as text, 6 a subject as text) and its
// data, ended by a type byte 0. Every read stays within the given length;
// a descriptor that does not fit is unreadable (20).

#include <cstddef>
#include <cstdint>

#include "libasn/asnseql.h"
#include "libx509/certificate.h"
#include "src/engine/siginfo.h"

struct ORVctx;

using CertificatePathList = ASNsequenceList<CertificatePath>;

// Engine options of the search.
inline constexpr std::int32_t ORVOPT_SEARCH_CERTIFICATE_SERVERS = 6;
inline constexpr std::int32_t ORVOPT_IGNORE_RECIPIENT_ERRORS = 30;
inline constexpr std::int32_t ORVOPT_NET_CERT_PERIOD = 32;

// The paths of every recipient of `recipientList` (`listLength` bytes)
// appended to `recipients`: 0 all found; 10 some failed while option 30 let
// the search go on; 91 for a null list or no path at all; else the first failing
// recipient's code. Revocation data missing or outdated on a path sets the
// context's warning flags.
int findRecipients(CertificatePathList &recipients, const std::uint8_t *recipientList, std::size_t listLength,
                   ORVctx *ctx);

// The valid paths of one recipient: the address of `length` characters
// (`bytesRead` null), or the descriptor at `item` within `length` bytes
// (its size into `*bytesRead`). 0 at least one, 20 the descriptor is not
// readable, 91 none valid, 100 memory, 158 store failure.
int findRecipientCertificates(CertificatePathList &recipients, const std::uint8_t *item, std::size_t length,
                              ORVctx *ctx, std::int32_t *bytesRead);

// A path for each candidate, the valid ones appended: 0 at least one, 91
// none, else the first failure of the machinery (39, 100, 158).
int checkRecipientCandidates(ORVctx *ctx, CertificatePathList &recipients,
                             ASNsequenceList<SignedCertificate> &candidates);

// Builds and verifies the path of `certificate` into `path`: 0 valid; 64,
// 65, 67, 68, 69, 71, 155 verdicts on the certificate; 39, 100, 158
// failures of the machinery.
int buildRecipientPath(CertificatePath &path, SignedCertificate &certificate, ORVctx *ctx);

// Appends to `found` the encryption certificates the certificate servers
// return for `address` (when not empty) or else `subject`: 0.
int searchRecipientCertificatesOnNetwork(ORVctx *ctx, const char *address, DistinguishedName &subject,
                                         ASNsequenceList<SignedCertificate> &found);
