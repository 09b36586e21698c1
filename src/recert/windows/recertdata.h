#pragma once

// Values the renewal connector, the workflow and the renewal dialogs exchange.

#include <QString>

#include <string>

// One subject attribute of the certificate to be issued: the attribute kind
// by which a DistinguishedName takes it (0 countryName, 1 localityName,
// 2 stateOrProvinceName, 3 organizationName, 4 organizationalUnitName,
// 5 commonName, 8 emailAddress, 9 surname, 10 givenName, 12 serialNumber,
// 17 pseudonym) and its value.
struct NewDnEntry {
    int kind = 0;
    QString value;
};

// One marketing consent sent with the renewal request.
struct MarketingAgreement {
    std::string agreementType;  // "MAIL_AGREEMENT" or "PHONE_AGREEMENT"
    int agreementVersion = 1;
    bool agreed = false;
};
