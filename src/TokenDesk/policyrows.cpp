// Rows of the certificatePolicies extension: the policies with their CPS
// and user-notice qualifiers.

#include <exception>
#include <string>

#include "libasn/asnseql.h"
#include "libx509/certificate.h"
#include "libx509/certpolicies.h"
#include "src/TokenDesk/extensionrows.h"
#include "src/TokenDesk/objectproperties.h"
#include "src/TokenDesk/rowtext.h"

namespace {

using AnySequence = ASNsequenceList<ASNany>;
using IntegerSequence = ASNsequenceList<ASNinteger>;

constexpr std::uint8_t kTagSequence = 0x30;

bool IsDisplayText(const ASNany &element) {
    return element.tag == 12 || element.tag == 22 || element.tag == 26 || element.tag == 30;
}

// A notice number: decimal up to eight significant octets, else "0x" and hex.
std::string NoticeNumberText(ASNinteger &number) {
    const auto *bytes = number.valueData();
    std::size_t length = number.length > 0 ? static_cast<std::size_t>(number.length) : 0;
    while (length > 0 && *bytes == 0) {
        ++bytes;
        --length;
    }
    if (length > 8) return "0x" + BytesToHexString(bytes, length, "");
    return DecimalOfMagnitude(bytes, length);
}

// NoticeReference ::= SEQUENCE { organization DisplayText, noticeNumbers SEQUENCE OF INTEGER }
void AddNoticeReferenceRows(ObjectProperties &notice, ASNany &element) {
    AnySequence reference;
    if (!DecodeWhole(reference, element) || reference.GetCount() != 2) return;
    ASNany *organization = reference.GetHead();
    ASNany *numbersElement = reference.GetTail();
    if (!IsDisplayText(*organization) || numbersElement->tag != kTagSequence) return;
    IntegerSequence numbers;
    if (!DecodeWhole(numbers, *numbersElement)) return;
    notice.AddChild(Tx("Organizacja"), DisplayTextOf(*organization));
    if (numbers.IsEmpty()) return;
    std::string joined;
    for (ListPosition pos = numbers.GetHeadPosition(); pos;) {
        if (!joined.empty()) joined += ',';
        joined += NoticeNumberText(*numbers.GetNext(pos));
    }
    notice.AddChild(Tx("Numery referencyjne"), Tx(joined));
}

// UserNotice ::= SEQUENCE { noticeRef NoticeReference OPTIONAL, explicitText DisplayText OPTIONAL }
void AddUserNoticeRows(ObjectProperties &notice, ASNany &qualifier) {
    AnySequence members;
    if (qualifier.tag != kTagSequence || !DecodeWhole(members, qualifier) || members.GetCount() > 2) return;
    ASNany *reference = nullptr;
    ASNany *text = nullptr;
    ListPosition pos = members.GetHeadPosition();
    if (pos && members.GetAt(pos)->tag == kTagSequence) reference = members.GetNext(pos);
    if (pos) {
        text = members.GetNext(pos);
        if (!IsDisplayText(*text) || pos) return;
    }
    if (reference) AddNoticeReferenceRows(notice, *reference);
    if (text) notice.AddChild(Tx("Treść powiadomienia"), DisplayTextOf(*text));
}

}  // namespace

void AddCertificatePoliciesRows(ObjectProperties &row, Extension &extension) {
    CertificatePolicies policies;
    if (!DecodeWhole(policies, extension.extnValue)) return;
    for (ListPosition pos = policies.GetHeadPosition(); pos;) {
        PolicyInformation *policy = policies.GetNext(pos);
        CString caption = DottedOid(policy->policyIdentifier);
        if (caption == "2.5.29.32.0") caption += " (anyPolicy)";
        ObjectProperties *policyRow = row.AddChild(caption, EmptyCString());
        if (!policyRow) continue;
        for (ListPosition q = policy->policyQualifiers.GetHeadPosition(); q;) {
            PolicyQualifierInfo *qualifier = policy->policyQualifiers.GetNext(q);
            const CString id = DottedOid(qualifier->policyQualifierId);
            if (id == "1.3.6.1.5.5.7.2.1") {
                ASNany &cps = qualifier->qualifier;
                policyRow->AddChild(Tx("Kwalifikator typu CPS"),
                                    QString::fromLatin1(reinterpret_cast<const char *>(cps.contentData()),
                                                        cps.contentLen));
            } else if (id == "1.3.6.1.5.5.7.2.2") {
                if (ObjectProperties *notice = policyRow->AddChild(Tx("Kwalifikator typu UserNotice"), EmptyCString()))
                    AddUserNoticeRows(*notice, qualifier->qualifier);
            } else {
                policyRow->AddDerRow(Tx("Kwalifikator o identyfikatorze: ") + id, qualifier->qualifier);
            }
        }
    }
}
