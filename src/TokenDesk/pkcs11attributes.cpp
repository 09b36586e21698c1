/*
 * Turns PKCS#11 attribute records, or plain name and value pairs, into the rows, texts, button
 * states and files of the attributes dialog, without touching a widget. Rows puts the records
 * first and in array order, and RecordOfRow depends on that to take a list row straight back to
 * its record. IsUnavailable and HasValue decide whether a record's length and pointer can be used
 * at all. The caller owns the attribute array and the error map and must keep both alive while the
 * model is in use.
 */
#include "src/TokenDesk/pkcs11attributes.h"

#include "app/pkcs11_format.h"
#include "app/pkcs11_names.h"
#include "libutils/src/regularfile.h"
#include "src/TokenDesk/filefailure.h"
#include "src/TokenDesk/texttools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace {

CString U(const char *utf8) { return CStringFromUtf8(utf8, -1); }

// The all-ones length cut to 32 bits. Where CK_ULONG has 64 bits it differs from
// CK_UNAVAILABLE_INFORMATION, so IsUnavailable has to test for both.
constexpr CK_ULONG kUnavailable32 = 0xFFFFFFFFUL;

CString RvName(CK_RV rv)
{
    const char *name = CkRvName(rv);
    if (name)
        return U(name);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "0x%08lX", static_cast<unsigned long>(rv));
    return U(buffer);
}

CString ErrorValueText(CK_RV rv)
{
    if (rv == CKR_ATTRIBUTE_SENSITIVE || rv == 0x170 /* CKR_INFORMATION_SENSITIVE */)
        return U("<atrybut chroniony: %1>").arg(RvName(rv));
    if (rv == CKR_ATTRIBUTE_TYPE_INVALID)
        return U("<atrybut nierozpoznany: %1>").arg(RvName(rv));
    return U("<błąd odczytu atrybutu: %1>").arg(RvName(rv));
}

}  // namespace

bool Pkcs11AttributesModel::IsUnavailable(const CK_ATTRIBUTE &attribute)
{
    return attribute.ulValueLen == CK_UNAVAILABLE_INFORMATION || attribute.ulValueLen == kUnavailable32;
}

bool Pkcs11AttributesModel::HasValue(const CK_ATTRIBUTE &attribute)
{
    return attribute.pValue != nullptr && attribute.ulValueLen != 0 && !IsUnavailable(attribute);
}

CString Pkcs11AttributesModel::AttributeName(CK_ATTRIBUTE_TYPE type)
{
    char buffer[48];
    const char *name = AttributeTypeName(type, buffer, sizeof buffer);
    return U(name ? name : "");
}

// The length decides first: unavailable, then real bytes, then empty. A recorded error code is
// used in the first and last case only, so a value that was read is shown even if the map holds a
// code for its type.
CString Pkcs11AttributesModel::ValueText(const CK_ATTRIBUTE &attribute) const
{
    CK_ULONG rv = 0;
    const bool hasError = readErrors && readErrors->Lookup(attribute.type, rv);
    if (IsUnavailable(attribute)) {
        if (hasError)
            return ErrorValueText(rv);
        const CK_ATTRIBUTE_TYPE t = attribute.type;
        // The range spans the RSA private components from the private exponent to the coefficient.
        // Like CKA_VALUE, they are worded as protected even when no error code was recorded.
        if (t == CKA_VALUE || (t >= CKA_PRIVATE_EXPONENT && t <= CKA_COEFFICIENT))
            return U("<atrybut chroniony>");
        return U("<atrybut nierozpoznany lub wystąpił błąd przy jego odczycie>");
    }
    if (attribute.pValue && attribute.ulValueLen != 0) {
        // The call without a buffer only asks for the size. A size of 0 or 1 leaves no text beside
        // the terminating zero.
        const std::size_t needed = FormatAttributeValue(attribute, nullptr, 0);
        if (needed <= 1)
            return U("<nieznana wartość>");
        std::vector<char> text(needed);
        if (FormatAttributeValue(attribute, text.data(), text.size()) > text.size())
            return U("<nieznana wartość>");
        return QString::fromUtf8(text.data());
    }
    // A recorded code of 0 is CKR_OK, so such a record is shown as empty and not as a read error.
    if (hasError && rv != 0)
        return ErrorValueText(rv);
    return U("<pusta wartość>");
}

std::vector<AttributeListRow> Pkcs11AttributesModel::Rows() const
{
    std::vector<AttributeListRow> rows;
    if (attributes) {
        for (int i = 0; i < attributeCount; ++i) {
            const CK_ATTRIBUTE &a = attributes[i];
            // Both unavailable markers are shown as -1; without the test the 32-bit one would read
            // 4294967295 where CK_ULONG has 64 bits.
            const long long length = IsUnavailable(a) ? -1 : static_cast<long long>(a.ulValueLen);
            rows.push_back({AttributeName(a.type), QString::number(length), ValueText(a), i});
        }
        if (objectHandle != 0) {
            char text[48];
            // The decimal part is a signed 32-bit number and the hex part is not: handle
            // 0xFFFFFFFE reads "-2 (0xFFFFFFFE)".
            std::snprintf(text, sizeof text, "%ld (0x%08lX)", static_cast<long>(static_cast<std::int32_t>(objectHandle)),
                          static_cast<unsigned long>(objectHandle));
            rows.push_back({U("  Object handle:"), EmptyCString(), U(text), -1});
        }
        return rows;
    }
    // Adding to i instead of subtracting from size() keeps an empty list from wrapping around. A
    // last name without a value is dropped, so five strings give two rows.
    for (std::size_t i = 0; i + 1 < infoPairs.size(); i += 2)
        rows.push_back({infoPairs[i], EmptyCString(), infoPairs[i + 1], -1});
    return rows;
}

const CK_ATTRIBUTE *Pkcs11AttributesModel::RecordOfRow(int row) const
{
    return attributes && row >= 0 && row < attributeCount ? &attributes[row] : nullptr;
}

bool Pkcs11AttributesModel::SaveEnabled(const std::vector<int> &selected) const
{
    if (!grayOutUnavailable)
        return true;
    // Several rows pass unchecked because WriteFolderFiles writes an empty file for a record
    // without a value. A single row must have a value, since the dialog refuses to save it
    // otherwise.
    if (selected.size() >= 2)
        return true;
    if (selected.size() != 1)
        return false;
    const CK_ATTRIBUTE *record = RecordOfRow(selected.front());
    return record && HasValue(*record);
}

bool Pkcs11AttributesModel::CopyEnabled(const std::vector<int> &selected) const
{
    return !grayOutUnavailable || !selected.empty();
}

bool Pkcs11AttributesModel::ShowContentEnabled(const std::vector<int> &selected) const
{
    if (!grayOutUnavailable)
        return true;
    if (selected.size() != 1)
        return false;
    // Looser than SaveEnabled: an empty value may be shown, only an unavailable one may not.
    const CK_ATTRIBUTE *record = RecordOfRow(selected.front());
    return record && !IsUnavailable(*record);
}

CString Pkcs11AttributesModel::SaveButtonText(std::size_t selectedCount)
{
    return U(selectedCount < 2 ? "Zapisz &atrybut..." : "Zapisz &atrybuty...");
}

CString Pkcs11AttributesModel::CopyText(const std::vector<int> &selected) const
{
    const std::vector<AttributeListRow> rows = Rows();
    CString text = EmptyCString();
    for (int index : selected) {
        if (index < 0 || index >= static_cast<int>(rows.size()))
            continue;
        const AttributeListRow &row = rows[static_cast<std::size_t>(index)];
        text += row.name;
        if (attributes)
            text += QStringLiteral(":\t") + row.size;
        text += QStringLiteral(":\t") + row.value + QStringLiteral("\r\n");
    }
    return text;
}

// The attribute's kind decides first; the list of single types is consulted only for kinds the
// first switch leaves open.
int Pkcs11AttributesModel::StartingView(CK_ATTRIBUTE_TYPE type)
{
    switch (AttributeKindOf(type)) {
    case AttributeKindText:
    case AttributeKindDate:
        return kViewText;
    case AttributeKindBoolean:
    case AttributeKindNumber:
    case AttributeKindPinFlags:
    case AttributeKindClass:
    case AttributeKindFeature:
    case AttributeKindKeyType:
    case AttributeKindCertificateType:
    case AttributeKindMechanism:
    case AttributeKindTemplate:
    case AttributeKindMechanismList:
        return kViewHex;
    default:
        break;
    }
    switch (type) {
    case CKA_SUBJECT:
    case CKA_ISSUER:
    case CKA_SERIAL_NUMBER:
    case CKA_EC_PARAMS:
    case CKA_EC_POINT:
    case CKA_OBJECT_ID:
    case 0x400 /* CKA_ATTR_TYPES */:
        return kViewAsn1;
    default:
        return kViewAuto;
    }
}

bool Pkcs11AttributesModel::WriteValueFile(const CString &path, const CK_ATTRIBUTE &attribute)
{
    const bool value = HasValue(attribute);
    const FileWrite written = writeRegularFile(QFile::encodeName(path).toStdString(),
                                               value ? attribute.pValue : nullptr, value ? attribute.ulValueLen : 0);
    if (written == FileWrite::Written)
        return true;
    // With errno at 0 the caller would have no reason to show, so one is derived from the result.
    // A nonzero errno is kept as it is, which is why the caller clears it before the call.
    if (errno == 0)
        errno = written == FileWrite::NotOpened ? EACCES : EIO;
    return false;
}

CString Pkcs11AttributesModel::ValueFileFailureText(const CString &path, int error)
{
    return FileFailureText(U("Błąd podczas zapisu atrybutu do pliku:"), path, error);
}

// Builds the same paths as WriteFolderFiles, so the dialog's question about existing files
// concerns the files that will be written. The two must change together.
std::vector<CString> Pkcs11AttributesModel::FolderFiles(const CString &folder, const std::vector<int> &selected) const
{
    std::vector<CString> files;
    const CString base = folder.endsWith(u'/') ? folder : folder + u'/';
    for (int row : selected) {
        if (const CK_ATTRIBUTE *record = RecordOfRow(row))
            files.push_back(base + AttributeName(record->type) + QStringLiteral(".bin"));
    }
    return files;
}

int Pkcs11AttributesModel::WriteFolderFiles(const CString &folder, const std::vector<int> &selected,
                                            CString *failure) const
{
    int saved = 0;
    const CString base = folder.endsWith(u'/') ? folder : folder + u'/';
    for (int row : selected) {
        const CK_ATTRIBUTE *record = RecordOfRow(row);
        if (!record)
            continue;
        const bool value = HasValue(*record);
        const CString path = base + AttributeName(record->type) + QStringLiteral(".bin");
        // Cleared for each file, so that the reason reported for this one cannot stem from an
        // earlier failure.
        errno = 0;
        if (writeRegularFile(QFile::encodeName(path).toStdString(), value ? record->pValue : nullptr,
                             value ? record->ulValueLen : 0) == FileWrite::Written)
            ++saved;
        else if (failure != nullptr && failure->isEmpty())
            *failure = path + QStringLiteral(": ") + FileFailureReason(path, errno);
    }
    return saved;
}

// With 3 rows selected, 3 saved gives the plain message, 2 saved the "tylko" text with the error,
// and 0 saved the last text; the latter two set the warning.
CString Pkcs11AttributesModel::SavedMessage(int saved, int selected, const CString &errorText, bool &warning)
{
    const CString noun = U(PolishPlural(static_cast<unsigned long long>(saved), "atrybut", "atrybuty", "atrybutów"));
    warning = saved != selected;
    if (saved == selected)
        return U("Zapisano %1 %2").arg(saved).arg(noun);
    if (saved > 0)
        return U("Zapisano tylko %1 %2 (nie wszystkie zostały zapisane)!!!\n%3").arg(saved).arg(noun, errorText);
    return U("Nie został zapisany żaden atrybut!!!\n%1").arg(errorText);
}

CString FolderOfPath(const CString &path)
{
    // "/tmp/a.bin" gives "/tmp", and a bare "a.bin" gives an empty string.
    const int slash = path.lastIndexOf(u'/');
    return slash < 0 ? EmptyCString() : path.left(slash);
}
