// The two reader-level queries of Pkcs11Utils: the PC/SC readers with their
// cards, and the hardware variant of an IAS Classic v4 card. Both go to the
// readers directly, without a PKCS#11 module.

#include "src/qtgui/pkcs11utils.h"

#include <QCoreApplication>
#include <QIcon>
#include <QStandardItem>
#include <QStandardItemModel>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "libsmartcard/sc_card.h"
#include "libsmartcard/sc_pcsc.h"
#include "src/qtgui/ovguiutils.h"

namespace {

constexpr std::uint32_t kReaderScope = SC_CONNECT_SCOPE_USER;
constexpr std::uint32_t kAnswerBufferSize = 1024;
// Enough for every reader name PC/SC gives; a longer list is refused.
constexpr std::uint32_t kReaderListLimit = 1u << 20;

// Also serves card names known only at run time; a name without a translation comes back
// unchanged.
QString tr(const char *text)
{
    return QCoreApplication::translate("Pkcs11Utils", text);
}

QString hexText(const std::uint8_t *bytes, std::uint32_t length)
{
    std::string hex;
    OVGuiUtils::toHexString(bytes, static_cast<int>(length), hex);
    return QString::fromStdString(hex);
}

// The reader names of a multi-string of `length` bytes, up to the first
// empty name; an unterminated last name ends at the buffer's end.
QStringList splitReaderNames(const char *buffer, std::uint32_t length)
{
    QStringList names;
    std::uint32_t at = 0;
    // For the six bytes "A\0BC\0\0" the names start at 0 and 2, and the empty name at 5 ends the
    // loop.
    while (at < length && buffer[at] != '\0') {
        const void *end = std::memchr(buffer + at, '\0', length - at);
        const std::uint32_t nameLength =
            end ? static_cast<std::uint32_t>(static_cast<const char *>(end) - (buffer + at)) : length - at;
        names << QString::fromUtf8(buffer + at, static_cast<int>(nameLength));
        // The extra 1 steps over the terminator. After an unterminated last name it puts `at` past
        // `length`, which also ends the loop.
        at += nameLength + 1;
    }
    return names;
}

// An initialised reader, released (card disconnected) when it goes.
class OpenReader {
public:
    explicit OpenReader(const QString &name) : reader_(name.toUtf8().constData()) {}
    ~OpenReader() { close(); }
    // A copy would disconnect and release the same reader a second time.
    OpenReader(const OpenReader &) = delete;
    OpenReader &operator=(const OpenReader &) = delete;

    bool init() { return reader_.Init(kReaderScope) == SC_OK; }
    // Shared mode lets other programs keep using the card at the same time.
    ScStatus connect(std::uint32_t flags) { return reader_.Connect(kReaderScope | SC_CONNECT_SHARED | flags); }
    SCReaderPcsc &reader() { return reader_; }
    // Null when the reader has no card object or one of another type, so callers have to test it.
    SCCard *card() { return dynamic_cast<SCCard *>(reader_.GetCard()); }
    void close()
    {
        // The destructor calls this, possibly while another exception is unwinding, and an
        // exception leaving it then would end the program.
        try {
            if (reader_.IsConnected())
                reader_.Disconnect(SC_CONNECT_LEAVE_CARD);
            if (reader_.IsInitialized())
                reader_.Release();
        } catch (const std::exception &) {
            // A reader that fails to let go is dropped all the same.
        }
    }

private:
    SCReaderPcsc reader_;
};

// The card row of one reader, or null when the reader gets none.
QStandardItem *cardItem(const QString &name)
{
    OpenReader open(name);
    if (!open.init())
        return nullptr;
    const ScStatus connected = open.connect(SC_CONNECT_ALLOW_GENERIC);
    // An empty reader gets a row that says so; other connection failures give no card row at all.
    if (connected == SC_E_NO_SMARTCARD || connected == SC_E_CARD_REMOVED)
        return new QStandardItem(QIcon(":/images/images/card-blue.png"), QCoreApplication::translate("Pkcs11Utils", "Brak karty"));
    if (connected != SC_OK || !open.reader().IsConnected())
        return nullptr;

    std::vector<std::uint8_t> atr(kAnswerBufferSize);
    std::uint32_t atrLength = kAnswerBufferSize;
    // `atrLength` carries the buffer size in and the length of the answer out, and is checked
    // again before it is used as a length.
    if (open.reader().GetAtr(atr.data(), &atrLength) != SC_OK || atrLength == 0 || atrLength > kAnswerBufferSize)
        return nullptr;
    SCCard *card = open.card();
    if (card == nullptr)
        return nullptr;
    const QString typeName = QString::fromUtf8(card->GetCardName());
    std::vector<std::uint8_t> serial(kAnswerBufferSize);
    const ScStatus serialLength = card->GetSerialNumber(serial.data(), kAnswerBufferSize);
    // The status doubles as the length: read as a signed number, anything below 1 or above the
    // 1024 bytes of the buffer is refused.
    const auto length = static_cast<std::int32_t>(serialLength);
    if (length < 1 || static_cast<std::uint32_t>(length) > kAnswerBufferSize)
        return nullptr;

    // Created only after the last early return, so no failure above can leak it. The two detail
    // rows belong to it, and the caller owns it until it is put into a model.
    auto *item = new QStandardItem(QIcon(":/images/images/card-blue.png"),
                                   QCoreApplication::translate("Pkcs11Utils", "Karta : ") + tr(typeName.toUtf8().constData()));
    item->appendRow(new QStandardItem(QCoreApplication::translate("Pkcs11Utils", "Numer seryjny : ") + hexText(serial.data(), static_cast<std::uint32_t>(length))));
    item->appendRow(new QStandardItem(QCoreApplication::translate("Pkcs11Utils", "ATR : ") + hexText(atr.data(), atrLength)));
    return item;
}

// Turns a failed check into an exception, so the card queries read as a straight sequence.
// `cardVariant` catches it, while `idPrimeModelName` lets it through to its caller.
void require(bool ok, const char *error)
{
    if (!ok)
        throw std::runtime_error(error);
}

// One command to the card; its answer data (without the status word).
std::vector<std::uint8_t> command(SCCard &card, std::uint8_t ins, std::uint8_t p1, std::uint8_t p2,
                                  const std::vector<std::uint8_t> &data, const char *error)
{
    // 256 bytes is the most a short command can answer; `length` takes this capacity in and brings
    // the real size back.
    std::vector<std::uint8_t> answer(256);
    std::uint16_t length = static_cast<std::uint16_t>(answer.size());
    const ScStatus rv = card.TransmitApdu(0x00, ins, p1, p2, data.empty() ? nullptr : data.data(),
                                          static_cast<std::uint16_t>(data.size()), answer.data(), &length);
    // Sending successfully isn't enough: the card's own status word must be 0x9000, which stands
    // for success.
    require(rv == SC_OK && card.GetLastSw() == 0x9000 && length <= answer.size(), error);
    answer.resize(length);
    return answer;
}

std::vector<std::uint8_t> getData(SCCard &card, std::uint8_t p1, std::uint8_t p2, const char *error)
{
    std::vector<std::uint8_t> answer(256);
    std::uint32_t length = static_cast<std::uint32_t>(answer.size());
    // The two bytes form the tag of the data object asked for: 0x9F and 0x7F ask for tag 9F7F.
    require(card.GetData(p1, p2, answer.data(), &length) == SC_OK && length <= answer.size(), error);
    answer.resize(length);
    return answer;
}

QString findIn(const std::vector<std::uint8_t> &answer, const QStringList &patterns)
{
    // Throws when none of the patterns occurs, so a call works as a check even if its result isn't
    // used.
    return Pkcs11Utils::findPattern(answer.data(), static_cast<int>(answer.size()), patterns);
}

// The returned card belongs to `open`, so that object has to outlive every use of the reference.
SCCard &connectCard(OpenReader &open, const char *selectError, const char *connectError)
{
    require(open.init(), selectError);
    require(open.connect(SC_CONNECT_GENERIC_CARD) == SC_OK && open.card() != nullptr, connectError);
    return *open.card();
}

// Hex digits to be searched for in `hexText` output. `readCardVariant` accepts `kChipA` only
// together with `kProductionA`, and a `kChipB` entry only together with `kProductionB`.
const QString kChipA = "40907897129170900400";
const QStringList kChipB = {"42501611198180020401", "42501611198182710401"};
const QString kProductionA = "B0855956010240907897";
const QString kProductionB = "B0855B58010042501611";

QString readCardVariant(const QString &name)
{
    QString chip;
    {
        // The inner block disconnects and releases the reader before it is opened again below, so
        // the last query goes out on a new connection. `chip` is declared outside to survive it.
        OpenReader open(name);
        SCCard &card = connectCard(open, "reader select failure", "card connect failure");
        const std::vector<std::uint8_t> aid = {0xA0, 0x00, 0x00, 0x00, 0x18, 0x80, 0x00, 0x00, 0x00, 0x06, 0x62, 0x40};
        // Selects the application by its identifier; the queries in this block are sent after
        // that.
        command(card, 0xA4, 0x04, 0x00, aid, "select - AID command failure");
        chip = findIn(getData(card, 0x9F, 0x7F, "APDU 00 CA 9F 7F command failure"), QStringList{kChipA} + kChipB);
        const std::vector<std::uint8_t> applet = getData(card, 0x7F, 0x30, "APDU 00 CA 7F 30 20 command failure");
        // Only the check matters in these three calls: a missing pattern throws and ends the
        // query.
        findIn(applet, {"49415320436C6173736963207634"});
        findIn(applet, {"342E342E322E41"});
        findIn(command(card, 0xA6, 0x00, 0x00, {}, "APDU 00 A6 00 00 command failure"), {"A00000001880000000066240"});
    }
    OpenReader open(name);
    SCCard &card = connectCard(open, "second card connect failure", "second card connect failure");
    const QString production =
        findIn(getData(card, 0x01, 0x03, "APDU 00 CA 01 03 command failure"), {kProductionA, kProductionB});
    // Chip and production data must point to the same variant. A chip of one with the production
    // data of the other falls through to the exception.
    if (production == kProductionA && chip == kChipA)
        return "A";
    if (production == kProductionB && kChipB.contains(chip))
        return "B";
    throw std::runtime_error("invalid Card");
}

}  // namespace

bool Pkcs11Utils::buildReaderModel(QSharedPointer<QStandardItemModel> &model, QMainWindow *)
{
    std::uint32_t size = 0;
    // A null buffer asks for the size of the list. On failure the method returns false and the
    // caller's model stays untouched.
    if (pcscListReaders(nullptr, &size, kReaderScope) != SC_OK || size == 0)
        return false;
    QStringList names;
    if (size <= kReaderListLimit) {
        std::vector<char> buffer(size);
        std::uint32_t length = size;
        if (pcscListReaders(buffer.data(), &length, kReaderScope) == SC_OK && length <= size)
            names = splitReaderNames(buffer.data(), length);
    }
    // Also reached when the list is over the limit or the second call fails. An existing model is
    // emptied in place, a null one stays null, and both count as success.
    if (names.isEmpty()) {
        if (model)
            model->clear();
        return true;
    }
    QSharedPointer<QStandardItemModel> readers(new QStandardItemModel);
    for (const QString &name : names) {
        auto *reader = new QStandardItem(QIcon(":/images/images/reader.png"), name);
        // The reader's row goes in before its card is queried, so it remains whatever happens to
        // the card.
        readers->appendRow(reader);
        try {
            if (QStandardItem *card = cardItem(name))
                reader->appendRow(card);
        } catch (const std::exception &) {
            // A reader that fails keeps only its own row.
        }
    }
    // The new model replaces the caller's only once it is complete.
    model = readers;
    return true;
}

QString Pkcs11Utils::findPattern(const unsigned char *answer, int length, const QStringList &patterns)
{
    // A negative length counts as 0, since `hexText` takes an unsigned one.
    const QString hex = hexText(answer, length > 0 ? static_cast<std::uint32_t>(length) : 0u);
    // Only the pattern is put into upper case, so the match relies on `toHexString` giving
    // upper-case digits. The first pattern in list order wins, wherever it stands in the answer,
    // and is returned as the caller wrote it.
    for (const QString &pattern : patterns)
        if (hex.contains(pattern.toUpper()))
            return pattern;
    throw std::runtime_error("not found in (" + patterns.join(", ").toStdString() + ")");
}

QString Pkcs11Utils::idPrimeModelSuffix(const unsigned char *productionData, int length)
{
    const QString hex = hexText(productionData, length > 0 ? static_cast<std::uint32_t>(length) : 0u);
    // Looks for the same chip patterns as `readCardVariant`, but answers an empty string instead
    // of throwing when none fits.
    if (hex.contains(kChipA))
        return QStringLiteral("A");
    for (const QString &chip : kChipB)
        if (hex.contains(chip))
            return QStringLiteral("B");
    return {};
}

QString Pkcs11Utils::idPrimeModelName(QString slotDescription)
{
    // The slot description is used as a reader name, so a trailing label goes first: "Reader 0
    // (Digital Signature Pin)" becomes "Reader 0".
    slotDescription.remove(" (Digital Signature Pin)", Qt::CaseSensitive);
    OpenReader open(slotDescription);
    SCCard &card = connectCard(open, "reader select failure", "card connect failure");
    const std::vector<std::uint8_t> aid = {0xA0, 0x00, 0x00, 0x00, 0x18, 0x80, 0x00, 0x00, 0x00, 0x06, 0x62, 0x40};
    command(card, 0xA4, 0x04, 0x00, aid, "select - AID command failure");
    // Judges by this one answer alone, without the further checks and the second connection of
    // `readCardVariant`.
    const std::vector<std::uint8_t> production = getData(card, 0x9F, 0x7F, "APDU 00 CA 9F 7F command failure");
    return idPrimeModelSuffix(production.data(), static_cast<int>(production.size()));
}

QString Pkcs11Utils::cardVariant(QString readerName)
{
    readerName.remove(" (Digital Signature Pin)", Qt::CaseSensitive);
    // A missing card, a refused command and a card of another kind all end as an empty string, so
    // the caller can't tell them apart.
    try {
        return readCardVariant(readerName);
    } catch (const std::exception &) {
        return {};
    }
}
