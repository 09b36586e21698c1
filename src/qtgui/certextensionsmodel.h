#pragma once

// The extension branch of a certificate as a tree of texts: one child per
// extension, in the certificate's order, with the decoded value beneath.

#include <QByteArray>
#include <QString>

#include "src/qtgui/certtextnode.h"

class GeneralName;
class SignedCertificate;

namespace certextensions {

// Children of `parent`, one per extension; nothing for no certificate.
void fillExtensions(SignedCertificate *certificate, CertTextNode &parent);
// Clears both, then sets the label and value texts of one general name.
void generalNameText(GeneralName &name, QString &label, QString &value);
// One child per line: lines end at a newline or at the first space after
// more than 75 characters; the spaces and newlines after a break are skipped.
void addWrappedTextItems(CertTextNode &parent, const QByteArray &text);

}  // namespace certextensions
