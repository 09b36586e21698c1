#pragma once

// The facts a certificate tree shows, as texts: issuer and subject lines,
// validity, public key, version and serial number.

#include <QString>

#include "src/qtgui/certtextnode.h"

class SignedCertificate;
class X509time;

namespace certificatemodel {

// "yyyy-MM-dd hh:mm:ss (UTC)" from the time's own fields, not converted.
QString dateText(const X509time &time);
// "<algorithm> (<bits> bit|bity|bitów[, krzywa standardowa: <curve>])".
QString publicKeyText(SignedCertificate &certificate);
// Headings "Ważność", "Klucz publiczny", "Wersja certyfikatu", "Numer
// seryjny", each with its value lines (the name headings are the caller's).
void addValueNodes(SignedCertificate &certificate, CertTextNode &parent);

}  // namespace certificatemodel
