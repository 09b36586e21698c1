/*
 * Decodes and encodes the parameter blocks of PBES2, PBKDF2 and RC2-CBC. Each type has one reader
 * function serving both length forms: read_contents and readIndefiniteContents differ only in the
 * MemberReader they build and the flag they pass. For each type, writing, measuring and hashing
 * name the same members in the same order and must be changed together.
 */
#include "libpkcs12/pbes2params.h"

#include "libcms/memberreader.h"
#include "libcms/seqmembers.h"

namespace {

constexpr std::uint8_t kIntegerId = 0x02;
constexpr std::uint8_t kSequenceId = 0x30;

// An optional INTEGER: read into a new `member` when the next element is
// one, else `member` is emptied. 1, or the read result.
int readOptionalInteger(MemberReader &members, std::unique_ptr<ASNinteger> &member) {
    member.reset();
    std::uint8_t id = 0;
    // Another tag, or none to see, means the member is absent, which is no error; the element
    // stays for the next read.
    if (!members.peekIdentifier(id) || id != kIntegerId) return 1;
    auto value = std::make_unique<ASNinteger>();
    const int r = members.read(*value);
    if (r <= 0) return r;
    // Stored only after a full read, so a failure leaves the member null.
    member = std::move(value);
    return 1;
}

// The two AlgorithmIdentifier members of PBES2-params, in either length form.
int readPbe2(Pbe2Parameters &params, MemberReader members, bool indefinite) {
    int r = members.read(params.keyDerivationFunc);
    if (r <= 0) return r;
    r = members.read(params.encryptionScheme);
    if (r <= 0) return r;
    r = members.atEnd();
    // atEnd gives 1 at the end. The indefinite form turns every other result into 0; the definite
    // form passes it on.
    return indefinite ? (r == 1 ? 1 : 0) : r;
}

// PBKDF2-params: salt, iterationCount, then keyLength and prf when their
// tags come; the end may follow iterationCount or keyLength.
int readPbkdf2(Pbkdf2Params &params, MemberReader members, bool indefinite) {
    // Emptied up front because the returns below may come before keyLength is looked at.
    params.keyLength.reset();
    // DEFAULT hmacWithSHA1, also in an object that held another PRF before.
    params.prf.value = params.prf.defaultValue;
    int r = members.read(params.salt);
    if (r <= 0) return r;
    r = members.read(params.iterationCount);
    if (r <= 0) return r;
    // The indefinite form looks for its end before peeking at a tag. A result of 1 here is success
    // with no keyLength and the default PRF; the definite form meets its end at the check after
    // keyLength.
    if (indefinite && (r = members.atEnd()) != 0) return r;
    r = readOptionalInteger(members, params.keyLength);
    if (r <= 0) return r;
    r = members.atEnd();
    if (r != 0) return r;
    std::uint8_t id = 0;
    if (!members.peekIdentifier(id)) return 0;
    // Whatever follows at this point must be the PRF, a SEQUENCE; a second INTEGER, for example,
    // is refused.
    if (id != kSequenceId) {
        params.prf.value = params.prf.defaultValue;
        return 0;
    }
    r = members.read(params.prf.value);
    if (r <= 0) return r;
    r = members.atEnd();
    // The PRF is the last member, so anything after it fails.
    return r == 1 ? 1 : 0;
}

int readRc2(Rc2CbcParameter &params, MemberReader members, bool indefinite) {
    // The version may be left out, in which case the first element is already the IV.
    int r = readOptionalInteger(members, params.rc2ParameterVersion);
    if (r <= 0) return r;
    r = members.read(params.iv);
    if (r <= 0) return r;
    r = members.atEnd();
    return indefinite ? (r == 1 ? 1 : 0) : r;
}

}  // namespace

int Pbe2Parameters::read_contents(GenericFile &in, int length) {
    return readPbe2(*this, MemberReader::definite(in, length, flags), false);
}

int Pbe2Parameters::readIndefiniteContents(GenericFile &in, int maxLength) {
    return readPbe2(*this, MemberReader::indefinite(in, maxLength, flags), true);
}

int Pbe2Parameters::write_contents(GenericFile &out) {
    return seqmembers::write(out, {&keyDerivationFunc, &encryptionScheme});
}

int Pbe2Parameters::lenOfBody() { return seqmembers::length({&keyDerivationFunc, &encryptionScheme}); }

void Pbe2Parameters::hashContents(LaHash *hash) { seqmembers::hash(hash, {&keyDerivationFunc, &encryptionScheme}); }

// Hands out the member array itself, not a copy.
ASNobject **_Salt::objectList() { return alternatives; }

int Pbkdf2Params::read_contents(GenericFile &in, int length) {
    return readPbkdf2(*this, MemberReader::definite(in, length, flags), false);
}

int Pbkdf2Params::readIndefiniteContents(GenericFile &in, int maxLength) {
    return readPbkdf2(*this, MemberReader::indefinite(in, maxLength, flags), true);
}

// A PRF equal to the DEFAULT is left out, as DER requires. Input that spelled out hmacWithSHA1 is
// therefore written back shorter than it was read.
bool Pbkdf2Params::prfWritten() const { return prf.value != prf.defaultValue; }

int Pbkdf2Params::write_contents(GenericFile &out) {
    // An absent keyLength gives a null entry, which stands for a member to skip.
    return seqmembers::write(out, {&salt, &iterationCount, keyLength.get(), prfWritten() ? &prf.value : nullptr});
}

int Pbkdf2Params::lenOfBody() {
    return seqmembers::length({&salt, &iterationCount, keyLength.get(), prfWritten() ? &prf.value : nullptr});
}

void Pbkdf2Params::hashContents(LaHash *hash) {
    seqmembers::hash(hash, {&salt, &iterationCount, keyLength.get(), prfWritten() ? &prf.value : nullptr});
}

int Rc2CbcParameter::read_contents(GenericFile &in, int length) {
    return readRc2(*this, MemberReader::definite(in, length, flags), false);
}

int Rc2CbcParameter::readIndefiniteContents(GenericFile &in, int maxLength) {
    return readRc2(*this, MemberReader::indefinite(in, maxLength, flags), true);
}

int Rc2CbcParameter::write_contents(GenericFile &out) {
    return seqmembers::write(out, {rc2ParameterVersion.get(), &iv});
}

int Rc2CbcParameter::lenOfBody() { return seqmembers::length({rc2ParameterVersion.get(), &iv}); }

void Rc2CbcParameter::hashContents(LaHash *hash) { seqmembers::hash(hash, {rc2ParameterVersion.get(), &iv}); }
