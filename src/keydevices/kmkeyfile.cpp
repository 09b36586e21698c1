#include "src/keydevices/kmkeyfile.h"

#include "libasn/asnany.h"
#include "libx509/extmembers.h"

namespace {

// Bytes of the contents left after the members read so far.
constexpr int kCertificateThreshold = 23;

}  // namespace

KMKeyFile::KMKeyFile() : ASNsequenceF(0x30) {}

std::vector<ASNobject *> KMKeyFile::members() {
    std::vector<ASNobject *> list{&keyUsage, taggedPresent ? &tagged : nullptr, &number};
    for (ASNinteger &value : values) list.push_back(&value);
    list.insert(list.end(), {&signingSubject, &decryptionSubject, &signingSerial, &decryptionSerial,
                             certificatePresent ? &certificate : nullptr, seedPresent ? &seed : nullptr});
    return list;
}

void KMKeyFile::clear() {
    for (ASNobject *member : members())
        if (member != nullptr) member->clear();
    certificate.clear();
    tagged.clear();
    seed.clear();
    taggedPresent = false;
    certificatePresent = false;
    seedPresent = true;
}

int KMKeyFile::read_contents(GenericFile &in, int length) {
    taggedPresent = false;
    certificatePresent = false;
    seedPresent = false;
    int remaining = length;
    const auto take = [&](ASNobject &member) {
        if (remaining <= 0) return 0;
        const int r = member.read(in, remaining, 0);
        if (r > 0) remaining -= r;
        return r;
    };
    int r = take(keyUsage);
    if (r <= 0) return r;

    ASNany element;
    r = extmembers::readElement(in, remaining, element);
    if (r <= 0) return r;
    remaining -= r;
    if (element.tag == 0x80) {
        r = take(number);
        if (r <= 0) return r;
        const int converted = tagged.decodeFromAny(element);
        if (converted != 1) return converted == -1 ? 0 : -2;
        taggedPresent = true;
    } else {
        const int converted = number.decodeFromAny(element);
        if (converted != 1) return converted == -1 ? 0 : -2;
    }
    for (ASNinteger &value : values)
        if ((r = take(value)) <= 0) return r;
    for (ASNobject *member : {static_cast<ASNobject *>(&signingSubject), static_cast<ASNobject *>(&decryptionSubject),
                              static_cast<ASNobject *>(&signingSerial), static_cast<ASNobject *>(&decryptionSerial)})
        if ((r = take(*member)) <= 0) return r;

    // A certificate is always longer than the 22-byte seed element.
    if (remaining > kCertificateThreshold) {
        if ((r = take(certificate)) <= 0) return r;
        certificatePresent = true;
    }
    if (remaining == 0) return 1;
    if ((r = take(seed)) <= 0) return r;
    seedPresent = true;
    return remaining == 0 ? 1 : 0;
}

int KMKeyFile::write_contents(GenericFile &out) {
    for (ASNobject *member : members()) {
        if (member == nullptr) continue;
        const int r = member->write(out);
        if (r <= 0) return r;
    }
    return 1;
}

int KMKeyFile::lenOfBody() {
    int total = 0;
    for (ASNobject *member : members())
        if (member != nullptr) total += member->encodedLength();
    return total;
}

void KMKeyFile::hashContents(LaHash *hash) {
    for (ASNobject *member : members())
        if (member != nullptr) member->hashEncoding(hash);
}

void KMKeyFile::copyFrom(KMKeyFile &other) {
    keyUsage.copyFrom(other.keyUsage);
    taggedPresent = other.taggedPresent;
    tagged.copyFrom(other.tagged);
    number.copyFrom(other.number);
    for (std::size_t i = 0; i < values.size(); ++i) values[i].copyFrom(other.values[i]);
    signingSubject = other.signingSubject;
    decryptionSubject = other.decryptionSubject;
    signingSerial.copyFrom(other.signingSerial);
    decryptionSerial.copyFrom(other.decryptionSerial);
    certificatePresent = other.certificatePresent;
    certificate.clear();
    if (certificatePresent && certificate.assign(other.certificate, 0) != 1) throw std::bad_alloc();
    seedPresent = other.seedPresent;
    seed.copyFrom(other.seed);
}
