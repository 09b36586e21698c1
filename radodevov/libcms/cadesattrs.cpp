#include "libcms/cadesattrs.h"

#include "libx509/crlread.h"
#include "libx509/extmembers.h"

// ---------------------------------------------------------------- OtherHashAlgAndValue

OtherHashAlgAndValue::OtherHashAlgAndValue(std::uint8_t t) : ASNsequenceF(t), hashAlgorithm(TAG_SEQUENCE) {}

void OtherHashAlgAndValue::clear() {
    hashAlgorithm.clear();
    hashValue.clear();
}

int OtherHashAlgAndValue::read_contents(GenericFile &in, int n) {
    clear();
    return seqmembers::readInOrder(in, n, flags, encodedMembers());
}

SEQMEMBERS_SLOTS(OtherHashAlgAndValue)

// ---------------------------------------------------------------- OtherHash

OtherHash::OtherHash() { setChosen(&sha1Hash); }

void OtherHash::clear() {
    ASNchoice::clear();
    setChosen(&sha1Hash);
}

// ---------------------------------------------------------------- OtherCertID

OtherCertID::OtherCertID(std::uint8_t t) : ASNsequenceF(t) {}

void OtherCertID::clear() {
    otherCertHash.clear();
    issuerSerial.clear();
    issuerSerialPresent = false;
}

int OtherCertID::read_contents(GenericFile &in, int n) {
    clear();
    return seqmembers::readTrailingOptional(in, n, flags, {&otherCertHash}, issuerSerial, issuerSerialPresent);
}

SEQMEMBERS_SLOTS(OtherCertID)

// ---------------------------------------------------------------- SigPolicyQualifierInfo

SigPolicyQualifierInfo::SigPolicyQualifierInfo(std::uint8_t t) : ASNsequenceF(t) {}

void SigPolicyQualifierInfo::clear() {
    sigPolicyQualifierId.clear();
    sigQualifier.clear();
}

int SigPolicyQualifierInfo::read_contents(GenericFile &in, int n) {
    clear();
    return extmembers::readPair(in, n, sigPolicyQualifierId, sigQualifier);
}

SEQMEMBERS_SLOTS(SigPolicyQualifierInfo)

// ---------------------------------------------------------------- SignaturePolicyId

SignaturePolicyId::SignaturePolicyId(std::uint8_t t) : ASNsequenceF(t) {}

void SignaturePolicyId::clear() {
    sigPolicyId.clear();
    sigPolicyHash.clear();
    sigPolicyQualifiers.clear();
    sigPolicyQualifiersPresent = false;
}

int SignaturePolicyId::read_contents(GenericFile &in, int n) {
    clear();
    return seqmembers::readTrailingOptional(in, n, flags, {&sigPolicyId, &sigPolicyHash}, sigPolicyQualifiers,
                                            sigPolicyQualifiersPresent);
}

SEQMEMBERS_SLOTS(SignaturePolicyId)

// ---------------------------------------------------------------- CommitmentTypeQualifier

CommitmentTypeQualifier::CommitmentTypeQualifier(std::uint8_t t) : ASNsequenceF(t) {}

void CommitmentTypeQualifier::clear() {
    commitmentTypeIdentifier.clear();
    qualifier.clear();
}

int CommitmentTypeQualifier::read_contents(GenericFile &in, int n) {
    clear();
    return extmembers::readPair(in, n, commitmentTypeIdentifier, qualifier);
}

SEQMEMBERS_SLOTS(CommitmentTypeQualifier)

// ---------------------------------------------------------------- CommitmentTypeIndication

CommitmentTypeIndication::CommitmentTypeIndication(std::uint8_t t) : ASNsequenceF(t) {}

void CommitmentTypeIndication::clear() {
    commitmentTypeId.clear();
    commitmentTypeQualifier.clear();
}

int CommitmentTypeIndication::read_contents(GenericFile &in, int n) {
    clear();
    crlread::Members members(in, n, flags);
    int r = members.read(commitmentTypeId);
    if (r == 1 && !members.atEnd()) r = members.read(commitmentTypeQualifier);
    if (r != 1) return r;
    return members.atEnd() ? 1 : EASN_MEM;
}

SEQMEMBERS_SLOTS(CommitmentTypeIndication)

// ---------------------------------------------------------------- RC2CBCParameter

RC2CBCParameter::RC2CBCParameter(std::uint8_t t) : ASNsequenceF(t) {}

void RC2CBCParameter::clear() {
    rc2ParameterVersion.clear();
    iv.clear();
}

int RC2CBCParameter::read_contents(GenericFile &in, int n) {
    clear();
    return extmembers::readPair(in, n, rc2ParameterVersion, iv);
}

SEQMEMBERS_SLOTS(RC2CBCParameter)
