#pragma once

// Conversions between the CSP data object's records and the in-memory
// containers, and what a certificate's extensions say about its key.

#include <cstddef>
#include <cstdint>
#include <string>

#include "csp/device/cspcontainerinfo.h"
#include "pkcs11.h"

class ASNobject;
class CSPContainerObj_v11;
class SignedCertificate;

namespace csp {

// Fills the container from a record (both entries present, origin 2).
void containerFromRecord(CSPContainerObj_v11 &record, CspContainerInfo &c);
// Copies the read attributes into the container's entry of `kind` (1: the
// object decides); `cls` / `keyType` of -1 take what the object says.
bool fillKeyEntry(CK_ATTRIBUTE *templ, std::size_t n, CspContainerInfo &c, std::uint32_t kind, long cls,
                  long keyType);
// One trace line describing a record.
void traceContainerRecord(int level, const char *function, CSPContainerObj_v11 &record, const char *prefix);

// 1 when the extension is present and its value decodes into `out`, -1
// when it is absent, -2 when it does not decode.
int getExtensionValue(SignedCertificate &certificate, const char *oid, ASNobject &out);
// The extended key usage lists smart-card logon or the document-signing
// logon usage (1.3.6.1.4.1.311.20.2.2 / .1).
bool hasLogonUsage(SignedCertificate &certificate);
// Entry kind a certificate's usages allow (2 signature, 3 exchange, 4 both).
std::uint32_t certificateKind(SignedCertificate &certificate, bool sign, bool decrypt);
// The index of the first equal id, -1 when absent.
int indexOfSlotId(CK_SLOT_ID id, const CK_SLOT_ID *ids, std::size_t count);

}  // namespace csp
