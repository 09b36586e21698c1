// Texts of certificate and signature data.

#include <QCoreApplication>

#include <cstdio>
#include <exception>
#include <vector>

#include "libasn/asnany.h"
#include "libasn/asnoids.h"
#include "libasn/asnseql.h"
#include "libutils/src/vidid.h"
#include "libx509/certificate.h"
#include "libx509/attrvalue.h"
#include "libx509/dn.h"
#include "libx509/extensions.h"
#include "src/core/dnutils.h"
#include "src/qtgui/ovguiutils.h"

namespace {

// Turns names, attribute values, octets and numeric codes of certificates and signatures into
// display text, and reads the qualified statements of a certificate. Names and attribute values
// are converted in two passes, one to learn the length and one to fill a buffer, and dnSuccess
// decides for both which results count as usable text. Code numbers are range-checked before they
// index the name tables. The certificate queries share readQcStatements to find and decode the
// extension and qcTypes to decode the listed types.
bool dnSuccess(int result) { return result == DN_OK || result == DN_HEX_USED || result == DN_UNKNOWN_TYPE; }

// The name's text by dnToText, read as UTF-8.
bool nameText(DistinguishedName &name, int lineBreaks, int shortNames, char separator, QString &out)
{
    // The first call has no buffer and only yields the length. The second gets one character more,
    // zero-filled, so the text is terminated in any case. `out` is set only when both succeed.
    int length = 0;
    if (!dnSuccess(dnToText(name, nullptr, &length, lineBreaks != 0, shortNames != 0, separator)))
        return false;
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1, '\0');
    int room = length + 1;
    if (!dnSuccess(dnToText(name, buffer.data(), &room, lineBreaks != 0, shortNames != 0, separator)))
        return false;
    out = QString::fromUtf8(buffer.data());
    return true;
}

QString translated(const char *text) { return QCoreApplication::translate("OVGuiUtils", text); }

// The types a QcType statement lists; false when it lists none or they do not decode.
bool qcTypes(QcStatement &statement, ASNsequenceList<ASNobjectId> &types)
{
    // The statement's content is optional, so its presence is tested before decoding.
    return statement.statementInfoPresent && types.decodeFromAny(statement.statementInfo) == 1;
}

// The types listed by a QcType statement include the seal type.
bool namesSeal(QcStatement &statement)
{
    ASNsequenceList<ASNobjectId> types;
    if (!qcTypes(statement, types))
        return false;
    // GetNext returns the current element and moves `at` on; it becomes null after the last one,
    // which ends the loop.
    for (ListPosition at = types.GetHeadPosition(); at;)
        if (*types.GetNext(at) == oids::id_etsi_qct_eseal)
            return true;
    return false;
}

// The certificate's qualified statements; false when it has none that decode.
bool readQcStatements(SignedCertificate &certificate, QcStatements &statements)
{
    Extension *extension = findExtensionByOid(certificate.getExtensions()->inner, oids::id_pe_qcStatements);
    // A null extension means that the certificate has no such statements; a decoding result of 0
    // or less counts the same.
    return extension && statements.readFrom(extension->extnValue, 0) > 0;
}

}  // namespace

namespace OVGuiUtils {

bool dnText(DistinguishedName *name, QString &out, int lineBreaks, int shortNames)
{
    VIDID_ASSERT(name != nullptr);
    QString text;
    // Converted into a separate string, so a failure leaves what the caller has collected in `out`
    // as it was.
    if (!nameText(*name, lineBreaks, shortNames, ',', text))
        return false;
    out += text;
    return true;
}

bool dnTextParts(DistinguishedName *name, QStringList &parts, int lineBreaks, int shortNames)
{
    parts.clear();
    if (!name)
        return false;
    QString text;
    if (!nameText(*name, lineBreaks, shortNames, ';', text))
        return false;
    // The separator is followed by one blank, which belongs to no attribute.
    for (QString part : text.split(';', Qt::SkipEmptyParts)) {
        // Just one blank is taken off, so "CN=A; O=B" gives "CN=A" and "O=B", while further blanks
        // are kept as part of the attribute.
        if (part.startsWith(' '))
            part.remove(0, 1);
        if (!part.isEmpty())
            parts << part;
    }
    return true;
}

bool dnAttributeText(DistinguishedName *name, int attributeType, QString &out)
{
    if (!name)
        return false;
    // A missing attribute is not an error: `out` is emptied and the result is true. A value that
    // is found is appended instead, so pass an empty string to get the value alone.
    AttributeValue *attribute = name->findAttribute(attributeType);
    if (!attribute) {
        out.clear();
        return true;
    }
    int code = 0;
    return dnAttributeText(attribute, &code, out);
}

bool dnAttributeText(AttributeValue *attribute, int *code, QString &out)
{
    int flags = 0;
    int length = 0;
    if (!dnSuccess(avaValueToText(*attribute, code, nullptr, &length, &flags)))
        return false;
    // A length of 0 or 1 is treated as an empty value; it clears `out` and skips the second pass,
    // though `code` has already been passed to the first.
    if (length <= 1) {
        out.clear();
        return true;
    }
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1, '\0');
    int room = length + 1;
    if (!dnSuccess(avaValueToText(*attribute, code, buffer.data(), &room, &flags)))
        return false;
    out += QString::fromUtf8(buffer.data());
    return true;
}

int octetStringText(const std::string &octets, int width, QString &out, bool padded)
{
    const int length = static_cast<int>(octets.size());
    // Two digits are needed per byte: 3 bytes need a width of at least 6. `out` is untouched when
    // 0 is returned.
    if (width % 2 != 0 || width < 2 * length)
        return 0;
    const auto *bytes = reinterpret_cast<const unsigned char *>(octets.data());
    QString hex;
    if (padded) {
        // For the bytes 0A 0B and width 8 this puts 8 - 4 = 4 zeros in front, giving "00000A0B".
        // The digits need their own string because toHex replaces its output.
        hex.fill('0', width - 2 * length);
        QString digits;
        toHex(bytes, length, digits);
        hex += digits;
    } else if (length == 0) {
        hex = "00";
    } else if (length > 1 && bytes[0] == 0) {
        // Just one zero byte is dropped: 00 0B gives "0B", but 00 00 01 gives "0001". A single 00
        // stays "00".
        toHex(bytes + 1, length - 1, hex);
    } else {
        toHex(bytes, length, hex);
    }
    out = hex;
    return 1;
}

bool attributeListText(const QList<QPair<QString, QString>> &pairs, QString &out)
{
    // The pair (" Name ", "X") adds "Name", a line break, a tab, "X" and a line break. An empty
    // list adds nothing and still gives true.
    for (const auto &pair : pairs)
        out += pair.first.trimmed() + "\n" + "\t" + pair.second.trimmed() + "\n";
    return true;
}

void toHexString(const unsigned char *bytes, int length, std::string &out)
{
    out.clear();
    char digits[3];
    for (int i = 0; i < length; ++i) {
        // Two digits and the terminator fill the buffer exactly; the precision keeps the leading
        // zero, so 10 becomes "0A".
        std::snprintf(digits, sizeof digits, "%.2X", bytes[i]);
        out += digits;
    }
}

void toHex(const unsigned char *bytes, int length, QString &out)
{
    std::string text;
    toHexString(bytes, length, text);
    out = QString::fromLatin1(text.c_str());
}

QString signatureFormName(int protectionType, int formLevel, int format)
{
    // Protection type -1 or form level 0 yields the error text on its own, whatever the format.
    if (protectionType == -1 || formLevel == 0)
        return QCoreApplication::translate("OVGuiUtils", "Błąd weryfikacji typu podpisu");
    QString base;
    switch (format) {
    case 0: base = "XAdES"; break;
    case 1: base = "CAdES"; break;
    case 2: base = "MIME"; break;
    case 3:
    case 5: base = "PAdES"; break;
    case 4: base = "ASiC"; break;
    default: base = format > 5 ? QCoreApplication::translate("OVGuiUtils", "Nieznany") : QString(); break;
    }
    // For formats 0 and 1 the protection type can still replace the base name: type 6, level 5 and
    // format 1 give "CAdES" first, then "PAdES", and finally "PAdES-T".
    if (format == 0 || format == 1) {
        if (protectionType == 6)
            base = "PAdES";
        else if (protectionType == 7)
            base = "ASiC";
    }
    static const char *const suffixes[] = {"-BES", "-T", "-C", "-X Typ 1", "-X Typ 2",
                                           "-X-L", "-X-L Typ 1", "-X-L Typ 2", "-A"};
    // Levels 4 to 12 match the nine suffixes, so level 9 takes index 5, "-X-L". Other levels leave
    // the base name alone. The table and these bounds must change together.
    if (formLevel >= 4 && formLevel <= 12)
        base += suffixes[formLevel - 4];
    return base;
}

void signatureFormatName(int protectionType, QString &out)
{
    // Unlisted types, 3 among them, leave `out` as the caller passed it, so clear it beforehand.
    switch (protectionType) {
    case 0: out = "CAdES, S/MIME"; break;
    case 1:
    case 2: out = "CAdES, CMS"; break;
    case 4: out = "XAdES"; break;
    case 5: out = "Orvalis 3.0"; break;
    case 6: out = "PAdES"; break;
    case 7: out = "ASiC"; break;
    default: break;
    }
}

bool formLevelDescription(int formLevel, QString &out)
{
    out.clear();
    struct Description {
        const char *name;
        const char *remark;
    };
    static const Description descriptions[] = {
        {"BES (basic)", ""},      {"T", " (timestamped)"},   {"C", " (complete)"},
        {"X Type 1", " (extended)"}, {"X Type 2", " (extended)"}, {"X-L", " (long)"},
        {"X-L Type 1", " (long)"}, {"X-L Type 2", " (long)"}, {"A", " (archive)"},
    };
    // Level 5 takes index 1 and gives "T (timestamped)". A level outside 4 to 12 leaves `out`
    // empty, and the result is true all the same.
    if (formLevel >= 4 && formLevel <= 12) {
        out += descriptions[formLevel - 4].name;
        out += descriptions[formLevel - 4].remark;
    }
    return true;
}

bool extensionFormatName(int format, QString &out)
{
    static const char *const names[] = {"XAdES", "CAdES CMS", "CAdES S/MIME", "PAdES", "ASiC", "PAdES Graficzny"};
    out.clear();
    // The bounds match the six names; an unknown format gives false and an empty `out`.
    if (format < 0 || format > 5)
        return false;
    out = translated(names[format]);
    return true;
}

bool signatureTypeName(int type, QString &out)
{
    static const char *const names[] = {"podpis otaczający", "podpis odłączony", "podpis otoczony"};
    out.clear();
    // Types count from 1, hence the shift by one: type 3 takes index 2.
    if (type < 1 || type > 3)
        return false;
    out = translated(names[type - 1]);
    return true;
}

bool isSealCertificate(SignedCertificate *certificate)
{
    QcStatements statements;
    if (!certificate || !readQcStatements(*certificate, statements))
        return false;
    // All QcType statements are searched and the seal may be one of several listed types. qcTypeOf
    // is stricter: for a statement listing both signature and seal, this gives true and that gives
    // 0.
    for (ListPosition at = statements.GetHeadPosition(); at;) {
        QcStatement &statement = *statements.GetNext(at);
        if (statement.statementId == oids::id_etsi_qcs_QcType && namesSeal(statement))
            return true;
    }
    return false;
}

bool hasQcCompliance(SignedCertificate &certificate)
{
    QcStatements statements;
    // An exception while reading the statements counts as no compliance here; isSealCertificate
    // and qcTypeOf do not catch one.
    try {
        return readQcStatements(certificate, statements) && statements.hasQcCompliance();
    } catch (const std::exception &) {
        return false;
    }
}

int qcTypeOf(SignedCertificate *certificate)
{
    QcStatements statements;
    if (!certificate || !readQcStatements(*certificate, statements))
        return 0;
    for (ListPosition at = statements.GetHeadPosition(); at;) {
        QcStatement &statement = *statements.GetNext(at);
        if (!(statement.statementId == oids::id_etsi_qcs_QcType))
            continue;
        ASNsequenceList<ASNobjectId> types;
        // The first QcType statement settles the answer: if it does not decode or lists any number
        // of types other than one, later statements are not consulted.
        if (!qcTypes(statement, types) || types.GetCount() != 1)
            return 0;
        ASNobjectId &type = *types.GetHead();
        if (type == oids::id_etsi_qct_esign)
            return kQcTypeSignature;
        if (type == oids::id_etsi_qct_eseal)
            return kQcTypeSeal;
        if (type == oids::id_etsi_qct_web)
            return kQcTypeWeb;
        return 0;
    }
    return 0;
}

bool containsNonAscii(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() > 127)
            return true;
    return false;
}

bool containsWhitespace(const QString &text)
{
    for (QChar c : text)
        if (c.isSpace())
            return true;
    return false;
}

}  // namespace OVGuiUtils
