/*
 * Supplies the default answers for keys: encrypting and verifying depend on the public part,
 * decrypting and signing on the private part. Octet sizes follow from the bit sizes that derived
 * classes report.
 */
#include "laasym/laasymkey.h"

LaAsymKey::~LaAsymKey() = default;

bool LaAsymKey::isApproved() const { return true; }

// Rounds up, so a 521-bit key takes 66 octets.
unsigned int LaAsymKey::getKeyOctets() const { return laBitsToOctets(getKeyBits()); }

LaPublicKey::~LaPublicKey() = default;

LaPrivateKey::~LaPrivateKey() = default;

bool LaPrivateKey::isReadyToEncrypt() const { return isPublicPartSet(); }

bool LaPrivateKey::isReadyToDecrypt() const { return isPrivatePartSet(); }

bool LaPrivateKey::isReadyToVerify() const { return isPublicPartSet(); }

bool LaPrivateKey::isReadyToSign() const { return isPrivatePartSet(); }

void LaPrivateKey::complete() {}

unsigned int LaPrivateKey::getPublicKeyOctets() const { return laBitsToOctets(getPublicKeyBits()); }
