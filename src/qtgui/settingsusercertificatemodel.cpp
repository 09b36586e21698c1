/*
 * Gathers the certificates the user may sign with, and carries out the default, export and
 * registration steps for one of them. load() fills the record list from the tokens or from the
 * context, depending on the profile type, and record() later finds an entry by its position, so
 * the order must stay as loaded. The other steps take the certificate from the caller and report
 * result enums, which leaves all messages to the page.
 */
#include "src/qtgui/settingsusercertificatemodel.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#include <cstring>
#include <exception>

#include "src/base/api/orvapi.h"
#include "src/engine/orvprofile.h"
#include "src/qtgui/carddiagnosticactionsmodel.h"
#include "src/qtgui/cspcontainers.h"
#include "src/qtgui/engineholders.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/profileattr.h"
#include "src/qtgui/selectusercertificatedialog.h"
#include "src/qtgui/userfiles.h"

namespace {

// Results below this still count as usable: with 10 the certificates are kept, with 11 load()
// fails and returns the 11.
constexpr int kContextErrorFloor = 11;
constexpr unsigned kProfileAttributeBuffer = 256;
constexpr char kUnregistrableManufacturer[] = "Gemalto";

// Compares bytes within the fixed-size field, so the field needs no terminator. A prefix longer
// than the field does not match.
template <std::size_t N>
bool beginsWith(const std::array<char, N> &field, const char *prefix)
{
    const std::size_t length = std::strlen(prefix);
    return length <= N && std::memcmp(field.data(), prefix, length) == 0;
}

// Any earlier content is dropped first; true only when the encoder reports a positive result.
bool encode(SignedCertificate &certificate, std::vector<std::uint8_t> &der)
{
    der.clear();
    return certificate.encode(der) > 0;
}

// The signing certificates valid now on all tokens; none when one of them
// cannot be encoded.
std::list<CertificateDesc> tokenCertificates(ORVctx *ctx)
{
    std::string anyToken;
    try {
        return SelectUserCertificateDialog::certificateSearch(ctx, anyToken, true, true);
    } catch (const std::exception &) {
        // The failure is not passed on: load() then returns 0 with an empty list, and
        // isRemoteTokenCertificate() answers false.
        return {};
    }
}

}  // namespace

int SettingsUserCertificateModel::load(OrvGuiCtx &context)
{
    context.saveSettings();
    records.clear();

    int kind = 0;
    // A type that cannot be read takes the second path, like any type other than PKCS#11.
    if (readProfileInt(context.profile, ORVPROFILE_ATTR_TYPE, kind) == 0 && kind == ORVPROFILE_PKCS11) {
        records = tokenCertificates(context.coreCtx);
        return 0;
    }

    QList<SignedCertificate *> certificates;
    const int code = context.getUserCertificates(certificates);
    std::list<CertificateDesc> found;
    for (SignedCertificate *certificate : certificates) {
        // With three certificates of which one has expired, two records remain. After a failing
        // code none is examined, but the loop still has to release them all.
        if (code < kContextErrorFloor && SelectUserCertificateDialog::isValidNow(*certificate) &&
            SelectUserCertificateDialog::mayUseForSignatures(*certificate)) {
            CertificateDesc record;
            record.certificate = *certificate;
            if (encode(record.certificate, record.certificateDer))
                found.push_back(std::move(record));
        }
        // The objects returned by the context are released here whether kept or not; the record
        // holds its own certificate value.
        orvDeleteObject(certificate);
    }
    // Checked after the loop so that an early return leaks no certificate. The list was emptied at
    // the start and stays so.
    if (code >= kContextErrorFloor)
        return code;
    records = std::move(found);
    return 0;
}

// Const covers the model alone: the configuration passed in changes when it has a default switched
// on with an empty identifier.
SettingsUserCertificateModel::DefaultMark SettingsUserCertificateModel::defaultMark(GuiConfig &config) const
{
    DefaultMark mark;
    if (!config.hasDefaultCertificate)
        return mark;
    if (config.defaultCertificate.empty()) {
        config.clearDefaultCertificate();
        return mark;
    }
    mark.shown = true;
    mark.keyId = config.defaultCertificate;
    return mark;
}

const CertificateDesc *SettingsUserCertificateModel::record(int index) const
{
    // The size is cast to int so that a negative index, such as the -1 Qt gives for an unknown
    // item, compares correctly. With three records 0 to 2 are valid. The pointer returned leads
    // into the list and lasts until the next load().
    if (index < 0 || index >= static_cast<int>(records.size()))
        return nullptr;
    auto position = records.begin();
    std::advance(position, index);
    return &*position;
}

bool SettingsUserCertificateModel::mayRegister(const CertificateDesc &record)
{
    return !beginsWith(record.manufacturerId, kUnregistrableManufacturer);
}

SettingsUserCertificateModel::SetDefaultResult SettingsUserCertificateModel::setDefault(
    OrvGuiCtx &context, SignedCertificate &certificate, std::string &keyId)
{
    keyId.clear();
    std::uint8_t *id = nullptr;
    int length = 0;
    releaseEngineBuffer idGuard(id, &length);
    if (orvGetSubjKeyId(&certificate, &id, &length) != 0 || !id || length <= 0)
        return SetDefaultResult::NoKeyId;
    // The identifier is binary and may contain zero bytes, so it is copied by length.
    keyId.assign(reinterpret_cast<const char *>(id), static_cast<std::size_t>(length));
    idGuard.release();
    // Happens before the profile is compared, so the configuration holds the identifier even when
    // the answer is AlreadyDefault or WriteFailed.
    context.guiConfig->setDefaultCertificate(keyId);

    char stored[kProfileAttributeBuffer] = {};
    unsigned storedLength = sizeof stored;
    // The length is checked against the buffer before a string is built from it. A stored
    // identifier counts as the same only when length and bytes both agree; a failed read leads on
    // to the write.
    if (orvGetProfileAttr(context.profile, ORVPROFILE_ATTR_SKEY_ID, stored, &storedLength) == 0 && storedLength > 0 &&
        storedLength <= sizeof stored && std::string(stored, storedLength) == keyId)
        return SetDefaultResult::AlreadyDefault;

    return context.setDefaultCertificate(keyId) == 0 ? SetDefaultResult::Done : SetDefaultResult::WriteFailed;
}

SettingsUserCertificateModel::ExportResult SettingsUserCertificateModel::exportCertificate(
    SignedCertificate &certificate, const QString &chosen, QString &path)
{
    std::vector<std::uint8_t> der;
    // When encoding fails the vector stays empty; the switch below then reports WriteFailed even
    // if the empty file was written.
    encode(certificate, der);
    path = QString::fromStdString(
        CardDiagnosticActions::certificateFileName(QFileInfo(chosen).absoluteFilePath().toStdString()));
    const QByteArray bytes(reinterpret_cast<const char *>(der.data()), static_cast<int>(der.size()));
    switch (OVGuiUtils::writeUserFile(path, bytes)) {
    case FileWrite::NotOpened:
        // A path that does not exist has no permission flags, so a file that could not be created
        // is also reported as NotOpenedNoRights.
        return QFile::permissions(path).testFlag(QFileDevice::WriteOwner) ? ExportResult::NotOpened
                                                                          : ExportResult::NotOpenedNoRights;
    case FileWrite::Written:
        return der.empty() ? ExportResult::WriteFailed : ExportResult::Written;
    case FileWrite::WriteFailed:
        break;
    }
    return ExportResult::WriteFailed;
}

SettingsUserCertificateModel::RegisterResult SettingsUserCertificateModel::registerCertificate(
    ORVctx *ctx, SignedCertificate &certificate)
{
    std::vector<std::uint8_t> der;
    if (!encode(certificate, der))
        return RegisterResult::NotRegistered;
    if (CspContainers::registerInBaseCsp(der, std::string()))
        return RegisterResult::BaseProvider;

    int result = 0;
    // Reached only after the base provider declined, which spares the search over all tokens when
    // it accepted.
    if (isRemoteTokenCertificate(ctx, certificate)) {
        result = CardDiagnosticActions::registerWithDummyPin(der, std::string());
    } else {
        try {
            result = CspContainers::registerInKalvexCsp(der, std::string());
        } catch (const std::exception &) {
            // An exception counts as 0 and so ends as NotRegistered; 1 and -1 are the two results
            // with a meaning of their own.
            result = 0;
        }
    }
    switch (result) {
    case 1:
        return RegisterResult::Registered;
    case -1:
        return RegisterResult::Cancelled;
    default:
        return RegisterResult::NotRegistered;
    }
}

bool SettingsUserCertificateModel::isRemoteTokenCertificate(ORVctx *ctx, SignedCertificate &certificate)
{
    std::vector<std::uint8_t> der;
    if (!encode(certificate, der))
        return false;
    // Equality is judged on the DER bytes, so a separately loaded object of the same certificate
    // matches. The failed encoding was turned away above, so an empty vector cannot match an empty
    // record.
    const std::list<CertificateDesc> onTokens = tokenCertificates(ctx);
    for (const char *reader : CardDiagnosticActions::kRemoteTokenReaders)
        for (const CertificateDesc &record : onTokens)
            if (beginsWith(record.slotDescription, reader) && record.certificateDer == der)
                return true;
    return false;
}
