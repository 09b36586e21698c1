// Pkcs11Utils: the tree model of readers, tokens and certificates.

#include <QCoreApplication>
#include <QIcon>
#include <QList>
#include <QStandardItem>
#include <QStandardItemModel>

#include <algorithm>
#include <memory>
#include <vector>

#include "src/qtgui/pkcs11extdevice.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/qtgui/tokenfields.h"

namespace {

// Picks the icon by the reader's name; an empty name gets none. The slot data goes in as a shared
// copy, so the item does not depend on the caller's structure.
QStandardItem *readerItem(const QString &name, const CK_SLOT_INFO &slot) {
    auto *item = new QStandardItem(name);
    if (name.contains(QLatin1String("zVera")))
        item->setIcon(QIcon(QStringLiteral(":/images/images/zVera.svg")));
    else if (name.contains(QLatin1String("kLoma")))
        item->setIcon(QIcon(QStringLiteral(":/images/images/kLoma.svg")));
    else if (!name.isEmpty())
        item->setIcon(QIcon(QStringLiteral(":/images/images/reader.png")));
    item->setData(QVariant::fromValue(QSharedPointer<CK_SLOT_INFO>::create(slot)), TokenModelRole::Slot);
    return item;
}

void setCounts(QStandardItem *item, int slotCount, int tokenSlots) {
    item->setData(slotCount, TokenModelRole::SlotCount);
    item->setData(tokenSlots, TokenModelRole::TokenSlotCount);
}

// Top-level rows ascending by text; tokens and certificates keep their rows.
void sortReaders(QStandardItemModel &model) {
    // takeRow hands the items over to this list and appendRow gives them back to the model, so
    // nothing may leave the function in between.
    QList<QList<QStandardItem *>> rows;
    while (model.rowCount() > 0) rows.append(model.takeRow(0));
    // Stable, so rows with the same reader name keep the order they had.
    std::stable_sort(rows.begin(), rows.end(), [](const QList<QStandardItem *> &a, const QList<QStandardItem *> &b) {
        return a.first()->text() < b.first()->text();
    });
    for (const QList<QStandardItem *> &row : rows) model.appendRow(row);
}

}  // namespace

// Builds a new model and puts it in place of the caller's at the end. A failure of the first slot
// scan, or a module without slots, clears the old model; a failure after that returns with it
// untouched.
Pkcs11Utils::Pkcs11Ret Pkcs11Utils::buildTokenModel(QSharedPointer<QStandardItemModel> &model, QMainWindow *,
                                                    bool, bool) {
    // Remote-token slots are always included and tokens read "Token : "
    // with their label, whatever the flags ask.
    if (!device_) return 2;
    if (const int r = device_->initSlots(false); r != E_P11D_OK) {
        if (model) model->clear();
        return mapDeviceResult(r);
    }
    // Kept before the next scan overwrites slotNum: with three readers and one card, slotCount is
    // 3 and tokenSlots becomes 1.
    const int slotCount = device_->slotNum;
    if (slotCount == 0) {
        if (model) model->clear();
        return 0;
    }
    if (const int r = device_->initSlots(true); r != E_P11D_OK) return mapDeviceResult(r);
    const int tokenSlots = device_->slotNum;

    auto built = QSharedPointer<QStandardItemModel>::create();
    for (int k = 0; k < tokenSlots; ++k) {
        CK_SLOT_INFO slot{};
        if (const int r = device_->getSlotInfo(k, &slot); r != E_P11D_OK) return mapDeviceResult(r);
        const QString reader = tokenfields::withoutTrailingBlanks(slot.slotDescription, sizeof slot.slotDescription);
        // Slots with the same description share one reader row and each adds its token there, so a
        // name has at most one row in built.
        const QList<QStandardItem *> matches = built->findItems(reader, Qt::MatchExactly, 0);
        if (matches.size() > 1) return 2;
        CK_TOKEN_INFO token{};
        // Read before the reader row is made, so a slot whose token cannot be read adds no reader.
        if (device_->getTokenInfo(k, &token) != E_P11D_OK) continue;
        const QString manufacturer =
            tokenfields::trimmed(slot.manufacturerID, sizeof slot.manufacturerID);
        const QString label = tokenfields::withoutTrailingBlanks(token.label, sizeof token.label);
        // The IDPrime signature PIN is at least 6 long whatever the card says.
        if (manufacturer.startsWith(QLatin1String("Gemalto")) && label.contains(QLatin1String("Digital")))
            token.ulMinPinLen = 6;

        QStandardItem *readerRow = matches.isEmpty() ? nullptr : matches.first();
        if (!readerRow) {
            readerRow = readerItem(reader, slot);
            if (built->rowCount() == 0) setCounts(readerRow, slotCount, tokenSlots);
            built->appendRow(readerRow);
        }
        auto *tokenRow = new QStandardItem(QStringLiteral("Token : ") + label);
        tokenRow->setData(QVariant::fromValue(QSharedPointer<CK_TOKEN_INFO>::create(token)), TokenModelRole::Token);
        readerRow->appendRow(tokenRow);

        // A token that refuses a session stays in the tree without certificates.
        if (device_->openSession(k, true) != E_P11D_OK) continue;
        std::vector<CK_OBJECT_HANDLE> handles;
        if (device_->findCertificates(handles, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, false) ==
            E_P11D_OK) {
            // j counts unreadable objects too: if the second of three certificates does not
            // decode, rows 0 and 2 are set and child(1) of tokenRow is null.
            for (std::size_t j = 0; j < handles.size(); ++j) {
                std::vector<std::uint8_t> der;
                CK_ULONG length = 0;
                if (device_->getAttributeValue(handles[j], CKA_VALUE, der, length) != E_P11D_OK) continue;
                std::vector<std::uint8_t> labelBytes;
                CK_ULONG labelLength = 0;
                // A label that cannot be read only leaves this text empty; the certificate is
                // still shown.
                QString objectLabel;
                if (device_->getAttributeValue(handles[j], CKA_LABEL, labelBytes, labelLength) == E_P11D_OK)
                    objectLabel = QString::fromUtf8(reinterpret_cast<const char *>(labelBytes.data()),
                                                    static_cast<int>(std::min<std::size_t>(labelLength, labelBytes.size())));
                auto certificate = QSharedPointer<SignedCertificate>::create();
                if (!tokenfields::decodeCertificate(der, length, *certificate)) continue;
                auto *certificateRow = new QStandardItem(QStringLiteral("Certyfikat : ") + objectLabel);
                certificateRow->setIcon(QIcon(QStringLiteral(":/images/images/cert-42.png")));
                certificateRow->setData(QVariant::fromValue(certificate), TokenModelRole::Certificate);
                // At the certificate's place in the search result; a row
                // that could not be read stays empty.
                tokenRow->setChild(static_cast<int>(j), 0, certificateRow);
            }
        }
        device_->closeSession();
    }

    // Rows of the previous model move to the end of the new one, and the old model object is left
    // empty for whoever still holds it.
    if (model) {
        while (model->rowCount() > 0) built->appendRow(model->takeRow(0));
    }
    model = built;
    sortReaders(*model);
    // Built on a refresh worker, shown by the windows: the model lives on
    // the GUI thread.
    if (QCoreApplication *application = QCoreApplication::instance())
        if (model->thread() != application->thread()) model->moveToThread(application->thread());
    // Sorting can put another row first, and the counts belong on the first one: readers found as
    // B, A end as A, B, so A needs them now. item(0) is null when no row was made.
    if (QStandardItem *first = model->item(0)) setCounts(first, slotCount, tokenSlots);
    return 0;
}
