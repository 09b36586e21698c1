#include "src/tls/tls_sessionrecord.h"

#include <ctime>

#include "labasic/lasecure.h"

namespace TLSAPI {

TLSSessionRecord::TLSSessionRecord() : time(static_cast<std::int64_t>(std::time(nullptr))) {}

TLSSessionRecord::~TLSSessionRecord() { laSecureZero(secret, sizeof secret); }

}  // namespace TLSAPI
