// The token search of the certificate selection dialog.

#include <QCoreApplication>
#include <QMessageBox>

#include <algorithm>
#include <cstring>

#include "libasn/asnbitst.h"
#include "libx509/x509time.h"
#include "src/base/api/orvapi.h"
#include "src/base/orvresultcodes.h"
#include "src/qtgui/engineholders.h"
#include "src/qtgui/guiexceptions.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/selectusercertificatedialog.h"

namespace {

constexpr std::size_t kTokenLabelLength = 32;
constexpr char kKeyUsageOid[] = "2.5.29.15";

QString searchText(const char *text)
{
    return QCoreApplication::translate("SelectUserCertificateDialog", text);
}

void showSearchFailure(int code)
{
    OrvalisMessageBox box(QMessageBox::Critical, QString(),
                          searchText(code == EORV_PKCS_NOT_INIT ? "Błąd podczas inicjowania bibliotek PKCS#11!"
                                                                : "Nie udało się przeszukać dostępnych certyfikatów!"),
                          QMessageBox::Ok, nullptr, Qt::WindowFlags(), QMessageBox::NoButton);
    box.exec();
}

template <std::size_t N>
void copyField(std::array<char, N> &target, const char *source)
{
    std::memcpy(target.data(), source, N);
}

}  // namespace

bool SelectUserCertificateDialog::isValidNow(SignedCertificate &certificate)
{
    X509time now;
    now.setNow(true);
    return certificate.tbsCertificate.checkValidity(now) == 0;
}

bool SelectUserCertificateDialog::mayUseForSignatures(SignedCertificate &certificate)
{
    Extension *keyUsage = certificate.getExtensions()->inner.findByOidText(kKeyUsageOid);
    if (!keyUsage)
        return true;
    ASNbitstr bits;
    try {
        if (bits.readFrom(keyUsage->extnValue, 0) <= 0)
            return false;
    } catch (const std::exception &) {
        return false;
    }
    return bits.getBit(0) == 1 || bits.getBit(1) == 1;
}

std::list<CertificateDesc> SelectUserCertificateDialog::findCertificates(ORVctx *ctx, std::string &token,
                                                                         bool chooseOnlySignCerts, bool checkValidity)
{
    std::list<CertificateDesc> found;
    Pkcs11TokenIterator *iterator = nullptr;
    if (const int code = orvPkcs11GetTokenIterator(ctx, &iterator); code != 0) {
        orvDeleteObject(iterator);
        showSearchFailure(code);
        return found;
    }
    releaseEngineObject iteratorGuard(iterator);
    const bool filterByLabel = token.size() == kTokenLabelLength;

    for (;;) {
        char slotDescription[64] = {};
        char manufacturerId[32] = {};
        char label[32] = {};
        std::uint8_t *id = nullptr;
        unsigned idLength = 0;
        std::uint8_t *libraryPath = nullptr;
        unsigned libraryPathLength = 0;
        SignedCertificate *certificate = nullptr;
        const int code = orvPkcs11GetTokenInfo(iterator, slotDescription, manufacturerId, label, &id, &idLength,
                                               &certificate, &libraryPath, &libraryPathLength, nullptr, nullptr);
        int idBufferLength = static_cast<int>(idLength);
        int pathBufferLength = static_cast<int>(libraryPathLength);
        releaseEngineBuffer idGuard(id, &idBufferLength);
        releaseEngineBuffer pathGuard(libraryPath, &pathBufferLength);
        releaseEngineObject certificateGuard(certificate);
        if (code != 0 || label[0] == 0)
            break;
        if (filterByLabel && std::memcmp(token.data(), label, kTokenLabelLength) != 0)
            continue;
        if (!certificate)
            break;
        if (checkValidity && !isValidNow(*certificate))
            continue;
        if (chooseOnlySignCerts && !mayUseForSignatures(*certificate))
            continue;

        CertificateDesc desc;
        copyField(desc.slotDescription, slotDescription);
        copyField(desc.manufacturerId, manufacturerId);
        copyField(desc.tokenLabel, label);
        if (id)
            desc.id.assign(reinterpret_cast<const char *>(id), idLength);
        if (libraryPath)
            desc.libraryPath.assign(reinterpret_cast<const char *>(libraryPath), libraryPathLength);
        desc.certificate = *certificate;
        if (desc.certificate.encode(desc.certificateDer) <= 0) {
            std::string idText;
            OVGuiUtils::toHexString(reinterpret_cast<const unsigned char *>(desc.id.data()),
                                    static_cast<int>(desc.id.size()), idText);
            throw OrvGuiException(QCoreApplication::translate("SelectUserCertificateDialog", "Błąd zapisywania certyfikatu do bufora: ").toStdString() + idText);
        }
        found.push_back(std::move(desc));
    }
    return found;
}
