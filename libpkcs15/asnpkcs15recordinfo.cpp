#include "libpkcs15/asnpkcs15recordinfo.h"

#include "libasn/asnany.h"
#include "libpkcs15/asnpkcs15members.h"
#include "libpkcs15/asnpkcs15read.h"

ASNPkcs15RecordInfo::ASNPkcs15RecordInfo(std::uint8_t t) : ASNsequenceF(t) {
    resetTags();
}

void ASNPkcs15RecordInfo::resetTags() {
    for (int i = 0; i < FIELD_COUNT; ++i) {
        pkcs15asn::setExplicitForm(*field(i), false);
        field(i)->setTag(static_cast<std::uint8_t>(0x80 + i));
    }
}

ASNPkcs15RecordInfo::~ASNPkcs15RecordInfo() = default;

ASNinteger *ASNPkcs15RecordInfo::field(int n) {
    ASNinteger *fields[FIELD_COUNT] = {&oDFRecordLength,  &prKDFRecordLength, &puKDFRecordLength, &sKDFRecordLength,
                                       &cDFRecordLength,  &dODFRecordLength,  &aODFRecordLength};
    return fields[n];
}

bool &ASNPkcs15RecordInfo::present(int n) {
    bool *flagsOf[FIELD_COUNT] = {&wasODFRecordLength,  &wasPrKDFRecordLength, &wasPuKDFRecordLength,
                                  &wasSKDFRecordLength, &wasCDFRecordLength,   &wasDODFRecordLength,
                                  &wasAODFRecordLength};
    return *flagsOf[n];
}

void ASNPkcs15RecordInfo::clear() {
    for (int i = 0; i < FIELD_COUNT; ++i) {
        field(i)->clear();
        present(i) = false;
    }
    resetTags();
}

int ASNPkcs15RecordInfo::read_contents(GenericFile &in, int n) {
    for (int i = 0; i < FIELD_COUNT; ++i) present(i) = false;
    resetTags();
    // The constructed form of [n] holds the INTEGER inside.
    pkcs15asn::OrderedMember optional[FIELD_COUNT];
    for (int i = 0; i < FIELD_COUNT; ++i)
        optional[i] = {static_cast<std::uint8_t>(0x80 + i), true, field(i), &present(i), pkcs15asn::takeEitherForm};
    return pkcs15asn::readOrderedMembers(in, n, flags, optional);
}

void ASNPkcs15RecordInfo::presentMembers(ASNobject **out) {
    int k = 0;
    for (int i = 0; i < FIELD_COUNT; ++i)
        if (present(i)) out[k++] = field(i);
    out[k] = nullptr;
}

int ASNPkcs15RecordInfo::write_contents(GenericFile &out) {
    ASNobject *members[FIELD_COUNT + 1];
    presentMembers(members);
    return asnWriteMembers(members, out);
}

int ASNPkcs15RecordInfo::lenOfBody() {
    ASNobject *members[FIELD_COUNT + 1];
    presentMembers(members);
    return asnMembersLength(members);
}

void ASNPkcs15RecordInfo::hashContents(LaHash *hash) {
    ASNobject *members[FIELD_COUNT + 1];
    presentMembers(members);
    asnHashMembers(members, hash);
}
