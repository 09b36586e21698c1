// The certificate-request command of the card tree (40055): the request
// dialog for the selected private key, the request built, signed on the
// token and written to the chosen file.

#include "src/TokenDesk/certificateobj.h"
#include "src/TokenDesk/commandids.h"
#include "src/TokenDesk/keynodes.h"
#include "src/TokenDesk/leftview.h"
#include "src/TokenDesk/p11result.h"
#include "src/TokenDesk/requestbuilders.h"
#include "src/TokenDesk/requestviews.h"
#include "src/TokenDesk/shellwidgets.h"
#include "src/TokenDesk/slot.h"
#include "src/TokenDesk/token.h"
#include "src/TokenDesk/tokendeskdoc.h"

#include "libx509/ecparams.h"
#include "libx509/subpubkeyinfo.h"

namespace {

QString U(const char *utf8) { return QString::fromUtf8(utf8); }

const char *const kRequestCaption = "Tworzenie zgłoszenia certyfikacyjnego";

// Decodes into a local first, so out keeps its old value when the attribute can't be decoded or
// the name has no attributes. FillDnSources ignores the result of several calls and relies on
// this.
bool DecodedName(CardObjectInfo &object, bool issuer, DistinguishedName &out)
{
    DistinguishedName name;
    if (!(issuer ? object.DecodeIssuer(name) : object.DecodeSubject(name)) || name.getAttributeCount() == 0)
        return false;
    out = name;
    return true;
}

// The subject or issuer field of a decoded certificate, else its attribute.
bool CertificateName(CertificateObj &certificate, bool issuer, DistinguishedName &out)
{
    if (certificate.isDecoded) {
        TBSCertificate &tbs = certificate.certificate.tbsCertificate;
        DistinguishedName &name = issuer ? tbs.issuer : tbs.subject;
        if (name.getAttributeCount() > 0) {
            out = name;
            return true;
        }
        // A decoded certificate with an empty field gives no name at all. The attribute is read
        // only for a certificate that isn't decoded.
        return false;
    }
    return DecodedName(certificate, issuer, out);
}

// Adds one more name the user can pick in the panel. The shown text is the prefix followed by the
// certificate's label, so the prefix has to end with a space. When the list gives no new entry,
// the name is left out silently.
void AddExtraSource(CPkcs10RequestPanel &panel, const char *prefix, CertificateObj &certificate,
                    DistinguishedName &dn)
{
    auto *source = panel.extraSources.AddNew();
    if (!source)
        return;
    source->name = U(prefix) + certificate.GetLabel();
    source->dn = dn;
    source->topLevel = 0;
}

// Fills the panel's name sources before the dialog opens: the stored user name, the key's own
// subject, its public key's subject, then the subject and issuer of the first certificate. A
// source whose name can't be had keeps the dn it had. Further certificates go to the extra
// sources.
void FillDnSources(CPkcs10RequestPanel &panel, PrvKey &key)
{
    ReadUserDn(panel.subjectDn);
    DecodedName(key, false, panel.privateKeySource.dn);
    if (key.pairedPublicKey)
        DecodedName(*key.pairedPublicKey, false, panel.publicKeySource.dn);
    if (key.certificates.empty())
        return;
    CertificateObj &first = *key.certificates.front();
    CertificateName(first, false, panel.certificateSource.dn);
    CertificateName(first, true, panel.issuerSource.dn);
    // Starts at 1 because certificate 0 already fills the fixed sources. Names are compared only
    // with those of certificate 0, so two later certificates with the same differing subject each
    // get their own entry, and one certificate can add up to four.
    for (std::size_t i = 1; i < key.certificates.size(); ++i) {
        CertificateObj &other = *key.certificates[i];
        DistinguishedName dn;
        // Without the isDecoded test CertificateName would fall back to the attribute, and the
        // same name would be listed here as a field and again below as the attribute. dn is shared
        // by the four steps, but each compares it only after its own read succeeded.
        if (other.isDecoded && CertificateName(other, false, dn) && !(dn == panel.certificateSource.dn))
            AddExtraSource(panel, "z pola podmiotu certyfikatu ", other, dn);
        if (DecodedName(other, false, dn) && !(dn == panel.certificateSource.dn))
            AddExtraSource(panel, "z atrybutu podmiotu certyfikatu (CKA_SUBJECT) ", other, dn);
        if (other.isDecoded && CertificateName(other, true, dn) && !(dn == panel.issuerSource.dn))
            AddExtraSource(panel, "z pola wystawcy certyfikatu ", other, dn);
        if (DecodedName(other, true, dn) && !(dn == panel.issuerSource.dn))
            AddExtraSource(panel, "z atrybutu wystawcy certyfikatu (CKA_ISSUER) ", other, dn);
    }
}

// The request key's public key: from the key itself, its public key or its
// first certificate.
bool RequestPublicKey(PrvKey &key, SubPubKeyInfo &info)
{
    if (key.MakePublicKeyInfo(info))
        return true;
    if (key.pairedPublicKey && key.pairedPublicKey->MakePublicKeyInfo(info))
        return true;
    for (CertificateObj *certificate : key.certificates)
        if (certificate->GetPublicKeyInfo(info))
            return true;
    return false;
}

// The token of a key node.
Token *TokenOf(CTokendeskDoc &doc, CardObjectInfo &object)
{
    // Null both for an object without a token and for a slot the document doesn't find;
    // OnCreateRequest then ends without a message.
    return object.token ? doc.FindTokenBySlotId(object.token->GetSlotIndex()) : nullptr;
}

}  // namespace

void CLeftView::OnCreateRequest()
{
    const QString caption = U(kRequestCaption);
    ObjectInfo *node = GetSelectedNode();
    // This check also makes the static_cast to PrvKey below valid.
    if (!node || node->GetKind() != kKindPrivateKey) {
        ShowMessageBox(this, U("Należy wybrać klucz prywatny dla którego zostanie stworzone zgłoszenie certyfikacyjne."),
                       caption, MB_OK | MB_ICONERROR);
        return;
    }
    auto *key = static_cast<PrvKey *>(node);
    Token *token = TokenOf(m_doc, *key);
    if (!token)
        return;
    const CK_ULONG keyType = key->GetKeyType();
    if (keyType == CKK_DH || keyType == CKK_X9_42_DH) {
        ShowMessageBox(this,
                       U("Wybrany klucz prywatny jest kluczem dla algorytmu Diffie-Helmanna, dla którego nie można "
                         "wygenerować zgłoszenia certyfikacyjnego (gdyż nie da się wykonać podpisu). Wybierz inny "
                         "klucz dla zgłoszenia."),
                       caption, MB_OK | MB_ICONERROR);
        return;
    }
    // The question appears only when CKA_SIGN was read and is false. When the attribute can't be
    // read the command goes on without asking. The default button is No.
    bool canSign = true;
    if (key->keyObject->GetBool(CKA_SIGN, canSign) && !canSign &&
        ShowMessageBox(this,
                       U("Wybrany klucz prywatny nie ma ustawionego atrybutu CKA_SIGN, więc podpisanie nim "
                         "zgłoszenia może się nie udać.\n\nCzy chcesz mimo to utworzyć zgłoszenie?"),
                       caption, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;

    CCreateRequestView dialog(this);
    CCreateRequestDialog &m = dialog.model;
    m.keyLabel = key->GetLabel();
    // Compared while still unsigned, so a large vendor type such as 0x80000000 becomes -1 instead
    // of being narrowed to int. CKK_RSA (0) up to CKK_EC (3) pass unchanged.
    m.keyType = keyType <= CKK_EC ? static_cast<int>(keyType) : -1;
    m.keySize = key->GetKeySizeBits();
    if (keyType == CKK_EC) {
        ECDomainParameters parameters(0x30);
        // A curve that can't be decoded counts as one that is not over a prime field.
        // BuildCvRequest answers CKR_KEY_TYPE_INCONSISTENT for such keys, so the restriction is
        // set before the dialog opens.
        if (!key->DecodeEcParams(parameters) || !IsPrimeFieldCurve(parameters))
            m.kindsNotOffered |= 2;
    }
    // PSS is padded here and signed raw (CKM_RSA_X_509).
    CK_MECHANISM_INFO info{};
    // A failed query counts as a missing mechanism, and info.flags is looked at only after a
    // successful one.
    if (keyType == CKK_RSA &&
        (m_doc.GetDevice().GetMechanismInfo(static_cast<int>(token->slotIndex), CKM_RSA_X_509, &info) != 0 ||
         (info.flags & CKF_SIGN) == 0))
        m.pkcs10Restrictions |= 0x1;
    // The PKCS#11 model field is padded with blanks and has no terminating zero, so the string
    // takes its length from the array and is searched for a substring rather than compared whole.
    const std::string model(reinterpret_cast<const char *>(token->tokenInfo.model), sizeof token->tokenInfo.model);
    if (model.find("IAS-ECC") != std::string::npos)
        m.pkcs10Restrictions |= 0x100;
    m.cvPanel.tokenList = &m_doc.GetModuleItem();
    m.cvPanel.requestKeySlot = static_cast<int>(token->slotIndex);
    m.cvPanel.requestKeyHandle = key->handle;
    m.cvPanel.SetKeyFileReader(ReadKeyFilePrivateKeys);
    FillDnSources(m.pkcs10Panel, *key);
    if (dialog.exec() != QDialog::Accepted)
        return;

    SubPubKeyInfo publicKey;
    // Read before any signer runs, so a key without a readable public key ends here with no PIN
    // asked.
    if (!RequestPublicKey(*key, publicKey)) {
        ShowMessageBox(this, U("Błąd tworzenia zgłoszenia certyfikacyjnego.\nNie można odczytać klucza publicznego."),
                       caption, MB_OK | MB_ICONERROR);
        return;
    }
    WidgetRequestUi ui(this);
    // Holds ui by reference and key by pointer, so the signers built from it must not be used
    // after this function returns.
    auto askPin = [this, key, &ui](std::string &pin) {
        CString text;
        const QString label = key->GetLabel();
        if (!ui.AskPassword(label.isEmpty() ? U("Podaj PIN do klucza") : U("Podaj PIN do klucza %1").arg(label),
                            U("Podpis zgłoszenia"), text))
            return false;
        // The conversion has to come before the fill, which overwrites the characters of text.
        pin = CStringToUtf8(text);
        text.fill(u'\0');
        return true;
    };
    const RequestSigner signer = CardKeySigner(*key, askPin);
    std::vector<std::uint8_t> request;
    CK_RV rv = CKR_OK;
    const int type = m.requestType;
    if (type == 1) {
        CPkcs10RequestPanel &panel = m.pkcs10Panel;
        // Stored before signing, so the name is kept even when the signature then fails or is
        // cancelled.
        if (panel.dnNotEmpty)
            StoreUserDn(panel.subjectDn);
        rv = BuildPkcs10Request(panel.subjectDn, publicKey, panel.keyUsageEnabled != 0, panel.keyUsageBits,
                                m.signatureAlgorithm, signer, request);
    } else if (type == 2) {
        CCvCertRequestPanel &panel = m.cvPanel;
        const CVRequestParameters parameters = panel.CollectParameters();
        rv = BuildCvRequest(publicKey, m.signatureAlgorithm, parameters.chr, parameters.car, signer, request);
        // The external signature covers the finished inner request, so wrapping starts only once
        // that one is built and signed.
        if (rv == CKR_OK && panel.externalKind == 1) {
            // The panel keeps the external key as slot and handle, so the object is looked up
            // again here and its kind checked before the cast.
            Token *externalToken = m_doc.FindTokenBySlotId(panel.externalKeySlot);
            CardObjectInfo *object = externalToken ? externalToken->FindObject(panel.externalKeyHandle) : nullptr;
            if (!object || object->GetKind() != kKindPrivateKey) {
                ShowMessageBox(this,
                               U("Błąd tworzenia zgłoszenia certyfikacyjnego.\nNie mozna odnaleźć klucza do podpisu "
                                 "zewnętrznego!!!"),
                               caption, MB_OK | MB_ICONERROR);
                return;
            }
            std::vector<std::uint8_t> wrapped;
            rv = WrapCvRequest(request, panel.previousCar, panel.externalAlgorithm,
                               CardKeySigner(*static_cast<PrvKey *>(object), askPin), wrapped);
            // Swapped whatever rv is; the checks below return on a failure before request is
            // saved.
            request.swap(wrapped);
        } else if (rv == CKR_OK && panel.externalKind == 2 && panel.fileKey) {
            std::vector<std::uint8_t> wrapped;
            rv = WrapCvRequest(request, panel.previousCar, panel.externalAlgorithm, FileKeySigner(*panel.fileKey),
                               wrapped);
            request.swap(wrapped);
        }
    } else {
        ShowMessageBox(this, U("Wybrany został nieobsługiwany typ zgłoszenia ceryfikacyjnego"), caption,
                       MB_OK | MB_ICONERROR);
        return;
    }
    // Tested before the general failure so that a cancelled signature ends quietly instead of
    // showing an error.
    if (rv == CKR_FUNCTION_CANCELED)
        return;
    if (rv != CKR_OK) {
        ShowMessageBox(this, U("Błąd tworzenia zgłoszenia certyfikacyjnego: %1").arg(QString::fromUtf16(tokendesk::CkrText(rv))),
                       caption, MB_OK | MB_ICONERROR);
        return;
    }

    // Reached only with CKR_OK and a type of 1 or 2.
    SaveRequestFile(this, type, request);
}
