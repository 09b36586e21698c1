#pragma once

// The choice of the user's certificate among those found on the tokens: a
// modal list of certificate cards with OK and Cancel. The token search is
// its static member and needs no dialog.

#include <QDialog>
#include <QLinkedList>

#include <list>
#include <string>

#include "src/qtgui/certificatedesc.h"

class QDialogButtonBox;
class QEvent;
class SelectUserCertificateWidget;
class SignedCertificate;
struct ORVctx;

class SelectUserCertificateDialog : public QDialog {
    Q_OBJECT
public:
    explicit SelectUserCertificateDialog(QWidget *parent);

    // The certificates on every token of the engine's PKCS#11 libraries, in
    // the engine's order. A `token` of exactly 32 characters keeps only the
    // token with that blank-padded label. `chooseOnlySignCerts` drops
    // certificates whose key usage has neither digitalSignature nor
    // nonRepudiation; `checkValidity` those outside their validity now.
    // When the tokens cannot be listed a critical box says so and the list
    // is empty. OrvGuiException when a certificate cannot be encoded.
    static std::list<CertificateDesc> findCertificates(ORVctx *ctx, std::string &token,
                                                       bool chooseOnlySignCerts = true, bool checkValidity = true);

    // The certificate's validity covers now.
    static bool isValidNow(SignedCertificate &certificate);
    // No key-usage extension, or one with digitalSignature or
    // nonRepudiation; an extension that does not decode may not sign.
    static bool mayUseForSignatures(SignedCertificate &certificate);

    // The search that selectCertificate and the certificate cards run:
    // findCertificates; tests put another in its place.
    using CertificateSearch = std::list<CertificateDesc> (*)(ORVctx *, std::string &, bool, bool);
    static CertificateSearch certificateSearch;

    // The signing certificate of an action: the only candidate, the one whose
    // key id is `selectedKeyId`, or the user's pick; the outputs change only
    // when one is chosen.
    static bool selectCertificate(ORVctx *ctx, std::string &selectedKeyId, std::string &tokenLabel,
                                  std::string &keyLabel, std::string &certificateDer, std::string &libraryPath,
                                  bool onlyValidNow);

    // The caller keeps the certificates alive while the dialog exists.
    void setCertificates(QLinkedList<SignedCertificate *> certs);
    // The certificate of the first selected row; null without a selection.
    SignedCertificate *selectedCertificate();

public slots:
    void on_buttonbox_rejected();
    void on_buttonbox_accepted();
    void onSelectionChanged();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslateForm();

    SelectUserCertificateWidget *widget = nullptr;
    QDialogButtonBox *buttonBox = nullptr;
};
