#pragma once

#include "p11object.h"

// Data objects, certificates, domain parameters, hardware features and
// mechanism objects.

class CPkcs11ObjectData : public CPkcs11ObjectStorage {
public:
    CPkcs11ObjectData();
};

class CPkcs11ObjectCertificate : public CPkcs11ObjectStorage {
public:
    CPkcs11ObjectCertificate(const P11ClassInfo &info, CK_CERTIFICATE_TYPE certificateType)
        : CPkcs11ObjectStorage(info, CKO_CERTIFICATE, certificateType) {}
};

class CPkcs11ObjectX509Certificate : public CPkcs11ObjectCertificate {
public:
    CPkcs11ObjectX509Certificate();
};

class CPkcs11ObjectDomainParameters : public CPkcs11ObjectStorage {
public:
    CPkcs11ObjectDomainParameters(const P11ClassInfo &info, CK_KEY_TYPE keyType)
        : CPkcs11ObjectStorage(info, CKO_DOMAIN_PARAMETERS, keyType) {}
};

class CPkcs11ObjectDsaDomainParameters : public CPkcs11ObjectDomainParameters {
public:
    CPkcs11ObjectDsaDomainParameters();
};
class CPkcs11ObjectDhDomainParameters : public CPkcs11ObjectDomainParameters {
public:
    CPkcs11ObjectDhDomainParameters();
};
class CPkcs11ObjectX942DhDomainParameters : public CPkcs11ObjectDomainParameters {
public:
    CPkcs11ObjectX942DhDomainParameters();
};

// A feature of a type without a class of its own holds only its type.
class CPkcs11ObjectHwFeature : public CPkcs11Object {
public:
    explicit CPkcs11ObjectHwFeature(CK_HW_FEATURE_TYPE featureType);

protected:
    CPkcs11ObjectHwFeature(const P11ClassInfo &info, CK_HW_FEATURE_TYPE featureType)
        : CPkcs11Object(info, CKO_HW_FEATURE, featureType) {}
};

class CPkcs11ObjectHwClock : public CPkcs11ObjectHwFeature {
public:
    CPkcs11ObjectHwClock();
};
class CPkcs11ObjectHwMonotonicCounter : public CPkcs11ObjectHwFeature {
public:
    CPkcs11ObjectHwMonotonicCounter();
};
class CPkcs11ObjectHwUserInterface : public CPkcs11ObjectHwFeature {
public:
    CPkcs11ObjectHwUserInterface();
};
// The card token's feature telling activation, system-authentication key
// material and secure-messaging state.
class CPkcs11ObjectHwKalvexTokenInfo : public CPkcs11ObjectHwFeature {
public:
    CPkcs11ObjectHwKalvexTokenInfo();
};

class CPkcs11ObjectMechanism : public CPkcs11Object {
public:
    CPkcs11ObjectMechanism();
};
