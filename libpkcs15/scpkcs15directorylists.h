#pragma once

// The directory-file classes of the application, one per ODF choice.

#include "libpkcs15/asnpkcs15certificateattributes.h"
#include "libpkcs15/asnpkcs15commondataobjectattributes.h"
#include "libpkcs15/asnpkcs15dataobjectattributes.h"
#include "libpkcs15/asnpkcs15privatekeytype.h"
#include "libpkcs15/asnpkcs15publickeytype.h"
#include "libpkcs15/asnpkcs15secretkeytype.h"
#include "libpkcs15/scpkcs15authobjectlist.h"
#include "libpkcs15/scpkcs15certlist.h"
#include "libpkcs15/scpkcs15dataobjectlist.h"
#include "libpkcs15/scpkcs15pubkeylist.h"
#include "libpkcs15/scpkcs15seckeylist.h"
#include "libpkcs15/scpkcs15objectlist.h"
#include "libpkcs15/scpkcs15prvkeylist.h"

// Object class bases of the lists (key class and category octets).
constexpr std::uint32_t SC_PKCS15_CLASS_BASE_PRIVATE_KEY = 0x00010100;
constexpr std::uint32_t SC_PKCS15_CLASS_BASE_PUBLIC_KEY = 0x00020100;
constexpr std::uint32_t SC_PKCS15_CLASS_BASE_SECRET_KEY = 0x00030100;
constexpr std::uint32_t SC_PKCS15_CLASS_BASE_CERTIFICATE = 0x00000200;
constexpr std::uint32_t SC_PKCS15_CLASS_BASE_DATA_OBJECT = 0x00000600;
