// Token lookup, listing, choice and the token model over softhsm2 (through
// the fault-injecting shim where a test needs it) and the scripted module.

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QStandardItemModel>
#include <QThread>
#include <QTimer>

#include <string>
#include <vector>

#include "libx509/certificate.h"
#include "src/engine/tests/p11token.h"
#include "src/qtgui/pkcs11extdevice.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/qtgui/selecttokendialog.h"
#include "src/qtgui/tests/tokentesting.h"
#include "testsupport/qt/qttestapp.h"

#include "scriptedpkcs11.h"

namespace {

namespace fs = std::filesystem;
using orvalis::test::ScriptedObject;
using orvalis::test::ScriptedPkcs11;
using orvalis::test::ScriptedSlot;
using orvalis::test::Shim;
using orvalis::test::TempDir;

constexpr unsigned long kPinToBeChanged = 0x00080000;

ScriptedSlot slotOf(unsigned long id, const std::string &reader, const std::string &label,
                    const std::string &serial, const std::string &model = "ID Prime") {
    ScriptedSlot slot;
    slot.id = id;
    slot.description = reader;
    slot.label = label;
    slot.serial = serial;
    slot.model = model;
    return slot;
}

QStringList texts(const QStandardItem *parent) {
    QStringList out;
    for (int row = 0; row < parent->rowCount(); ++row)
        out << (parent->child(row) ? parent->child(row)->text() : QStringLiteral("(empty)"));
    return out;
}

class TokenLookup : public tokentesting::Pkcs11UtilsTest {};

TEST_F(TokenLookup, FindTokenTakesTheMatchOrTheOnlyTokenAndLeavesNothingBehindAMiss) {
    struct Case {
        const char *what;
        bool initialisedOnly;  // the free slot hidden: one token
        QString label, serial, model;
        int result;
        QString foundLabel;
    };
    const Case cases[] = {
        {"no criteria, two tokens", false, {}, {}, {}, 16, "orv"},
        {"no criteria, one token", true, {}, {}, {}, 0, "orv"},
        {"the label", false, "orv", {}, {}, 0, "orv"},
        {"the model only", false, {}, {}, "SoftHSM v2", 0, "orv"},
        {"a label nobody has", false, "nobody", {}, {}, 10, {}},
        {"the label with another serial number", false, "orv", "0000", {}, 10, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        utils().unloadDevice();
        Shim shim;
        shim.set("initialised_only", c.initialisedOnly ? 1 : 0);
        ASSERT_EQ(utils().loadDevice(QStringLiteral(P11SHIM_MODULE)), 0);
        utils().slotIndex = 7;
        QString label = c.label, serial = c.serial, reader, model = c.model, manufacturer;
        EXPECT_EQ(utils().findToken(label, serial, reader, model, manufacturer), c.result);
        EXPECT_EQ(label, c.foundLabel);
        if (c.foundLabel.isEmpty()) {
            EXPECT_TRUE(serial.isEmpty() && reader.isEmpty() && model.isEmpty() && manufacturer.isEmpty());
            EXPECT_EQ(utils().slotIndex, 7);
        } else {
            EXPECT_EQ(manufacturer, "SoftHSM project");
            EXPECT_FALSE(reader.isEmpty());
            EXPECT_EQ(utils().slotIndex, 0);
        }
    }
}

TEST_F(TokenLookup, TheTokenModelOfTwoModulesAccumulatesSortedReaders) {
    ScriptedPkcs11 script(modules_.path());
    ScriptedSlot gemalto = slotOf(1, "Alpha reader", "Digital Signature", "0001");
    gemalto.manufacturer = "Gemalto";
    gemalto.minPin = 4;
    ScriptedSlot empty = slotOf(3, "Empty reader", "", "");
    empty.token = false;
    script.slotList = {gemalto, slotOf(2, "Alpha reader", "Card Auth", "0002"), empty};
    script.write();
    const QString scripted = QString::fromStdString(script.moduleAs("libscripted.so"));

    QSharedPointer<QStandardItemModel> model;
    ASSERT_EQ(utils().loadDevice(scripted), 0);
    ASSERT_EQ(utils().buildTokenModel(model, nullptr), 0);
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->item(0)->data(TokenModelRole::SlotCount).toInt(), 3);
    EXPECT_EQ(model->item(0)->data(TokenModelRole::TokenSlotCount).toInt(), 2);
    ASSERT_EQ(utils().loadDevice(softHsm_), 0);
    ASSERT_EQ(utils().buildTokenModel(model, nullptr), 0);

    // The scripted reader (one item, two tokens in slot order) sorts before
    // softhsm2's, which this scan added first.
    ASSERT_EQ(model->rowCount(), 3);
    QStandardItem *alpha = model->item(0);
    EXPECT_EQ(alpha->text(), "Alpha reader");
    EXPECT_TRUE(model->item(1)->text().startsWith("SoftHSM slot"));
    EXPECT_LE(model->item(1)->text(), model->item(2)->text());
    EXPECT_EQ(texts(alpha), (QStringList{"Token : Digital Signature", "Token : Card Auth"}));
    EXPECT_FALSE(alpha->icon().isNull());
    ASSERT_FALSE(alpha->data(TokenModelRole::Slot).value<QSharedPointer<CK_SLOT_INFO>>().isNull());
    // The IDPrime signature PIN is at least 6 long.
    const auto signature = alpha->child(0)->data(TokenModelRole::Token).value<QSharedPointer<CK_TOKEN_INFO>>();
    const auto auth = alpha->child(1)->data(TokenModelRole::Token).value<QSharedPointer<CK_TOKEN_INFO>>();
    ASSERT_FALSE(signature.isNull() || auth.isNull());
    EXPECT_EQ(signature->ulMinPinLen, 6u);
    EXPECT_EQ(auth->ulMinPinLen, 4u);

    // The latest scan's counts on the first row; softhsm2's certificates as children.
    EXPECT_EQ(alpha->data(TokenModelRole::SlotCount).toInt(), 2);
    EXPECT_EQ(alpha->data(TokenModelRole::TokenSlotCount).toInt(), 2);
    QStandardItem *orv = nullptr;
    for (int row = 1; row < 3; ++row)
        for (int child = 0; child < model->item(row)->rowCount(); ++child)
            if (model->item(row)->child(child)->text() == "Token : orv") orv = model->item(row)->child(child);
    ASSERT_NE(orv, nullptr);
    EXPECT_EQ(texts(orv).size(), 2);
    EXPECT_TRUE(texts(orv).contains("Certyfikat : rsa"));
    EXPECT_TRUE(texts(orv).contains("Certyfikat : ec"));
    for (int row = 0; row < orv->rowCount(); ++row)
        EXPECT_FALSE(orv->child(row)->data(TokenModelRole::Certificate).value<QSharedPointer<SignedCertificate>>()
                         .isNull());
}

TEST_F(TokenLookup, AModuleWithoutSlotsEmptiesTheModelAndOneWithoutTokensKeepsItsReaders) {
    ScriptedPkcs11 script(modules_.path());
    script.slotList = {slotOf(1, "Reader", "Token", "0001")};
    script.write();
    const QString scripted = QString::fromStdString(script.moduleAs("libscripted.so"));
    QSharedPointer<QStandardItemModel> model;
    ASSERT_EQ(utils().loadDevice(scripted), 0);
    ASSERT_EQ(utils().buildTokenModel(model, nullptr), 0);
    ASSERT_EQ(model->rowCount(), 1);

    // Slots without a token add nothing; the readers found before stay.
    Shim shim;
    shim.set("no_tokens", 1);
    ASSERT_EQ(utils().loadDevice(QStringLiteral(P11SHIM_MODULE)), 0);
    EXPECT_EQ(utils().buildTokenModel(model, nullptr), 0);
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->item(0)->text(), "Reader");
    EXPECT_EQ(model->item(0)->rowCount(), 1);
    shim.set("no_tokens", 0);
    shim.set("no_slots", 1);
    EXPECT_EQ(utils().buildTokenModel(model, nullptr), 0);
    EXPECT_EQ(model->rowCount(), 0);
    utils().unloadDevice();
    EXPECT_EQ(utils().buildTokenModel(model, nullptr), 2);
}

TEST_F(TokenLookup, AModelBuiltOnAWorkerLivesOnTheGuiThread) {
    ASSERT_EQ(utils().loadDevice(softHsm_), 0);
    QSharedPointer<QStandardItemModel> model;
    int result = -1;
    QThread *worker = QThread::create([&] { result = utils().buildTokenModel(model, nullptr); });
    worker->start();
    ASSERT_TRUE(worker->wait(60000));
    delete worker;
    ASSERT_EQ(result, 0);
    ASSERT_FALSE(model.isNull());
    EXPECT_EQ(model->thread(), QCoreApplication::instance()->thread());
    EXPECT_EQ(model->rowCount(), 2);
}

// Answers the token choice when it opens: selects `row` and presses OK.
class ChoiceAnswerer {
public:
    explicit ChoiceAnswerer(int row) {
        QObject::connect(&timer_, &QTimer::timeout, [this, row] {
            auto *dialog = qobject_cast<SelectTokenDialog *>(QApplication::activeModalWidget());
            if (!dialog) return;
            auto *list = dialog->findChild<QListWidget *>(QStringLiteral("listWidget"));
            shown = list->count();
            if (row < 0) {
                dialog->reject();
                return;
            }
            list->setCurrentRow(row);
            dialog->on_buttonboxAccepted();
        });
        timer_.start(10);
    }
    int shown = -1;

private:
    QTimer timer_;
};

TEST_F(TokenLookup, ChooseTokenFiltersThenTakesTheOnlyTokenOrAsks) {
    ScriptedPkcs11 script(modules_.path());
    ScriptedSlot fresh = slotOf(4, "Reader D", "Digital Signature", "0004");
    fresh.flags |= kPinToBeChanged;
    script.slotList = {slotOf(1, "Reader A", "Digital Signature", "0001"), slotOf(2, "Reader B", "Card Auth", "0002"),
                    slotOf(3, "Reader C", "Remote", "0003", "zVera"), fresh};
    script.write();
    const QString idPrime = QString::fromStdString(script.moduleAs("libIDPrimePKCS11.so"));

    struct Case {
        const char *what;
        bool anyActivation, wantedNotActivated, keepRemote, signatureOnly;
        int answerRow;  // the row chosen when the dialog opens; -1 cancels
        bool chosen;
        int rowsShown;  // -1: no dialog
        QString serial;
    };
    const Case cases[] = {
        {"not activated only", false, true, false, false, 0, true, -1, "0004"},
        {"activated, signature PINs, no remote", false, false, false, true, 0, true, -1, "0001"},
        {"activated, any PIN, no remote: asked", false, false, false, false, 1, true, 2, "0002"},
        {"everything, cancelled", true, false, true, false, -1, false, 4, {}},
        {"remote kept, signature PINs, not activated", false, true, true, true, 0, true, -1, "0004"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        utils().unloadDevice();
        utils().slotIndex = 0;
        Pkcs11Utils::TokenChoice choice;
        choice.libraries = QStringList{idPrime};
        choice.anyActivation = c.anyActivation;
        choice.wantedNotActivated = c.wantedNotActivated;
        choice.keepRemoteTokens = c.keepRemote;
        choice.signaturePinOnly = c.signatureOnly;
        ChoiceAnswerer answerer(c.answerRow);
        EXPECT_EQ(utils().chooseToken(choice), c.chosen);
        EXPECT_EQ(answerer.shown, c.rowsShown);
        EXPECT_EQ(choice.token.serialNumber, c.serial);
        if (!c.chosen) continue;
        EXPECT_EQ(choice.token.libraryPath, idPrime);
        EXPECT_EQ(utils().libraryPath(), idPrime);
        EXPECT_EQ(utils().slotIndex, choice.token.slotIndex);
        // The selected slot is the chosen token's.
        QString label, serial, reader, model, manufacturer;
        ASSERT_EQ(utils().findTokenInSlot(utils().slotIndex, label, serial, reader, model, manufacturer), 0);
        EXPECT_EQ(serial, c.serial);
    }
}

TEST_F(TokenLookup, ListedTokensAndTheSlotOfADescription) {
    ScriptedPkcs11 script(modules_.path());
    script.slotList = {slotOf(1, "Reader A", "Same", "0001"), slotOf(2, "Reader B", "Same", "0002")};
    script.objects = {ScriptedObject{2, false, {}, "key", "01", false}};
    script.write();
    const QString scripted = QString::fromStdString(script.moduleAs("libscripted.so"));
    ASSERT_EQ(utils().loadDevice(scripted), 0);

    QList<TokenDescription> all, withKeys;
    ASSERT_EQ(utils().listTokens(all, false, false), 0);
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[1].slotDescription, "Reader B");
    EXPECT_EQ(all[1].slotIndex, 1);
    EXPECT_EQ(all[1].libraryPath, scripted);
    ASSERT_EQ(utils().listTokens(withKeys, true, false), 0);
    ASSERT_EQ(withKeys.size(), 1);
    EXPECT_EQ(withKeys[0].serialNumber, "0002");

    TokenDescription second = all[1];
    second.slotIndex = 0;
    second.slotDescription.clear();
    ASSERT_EQ(utils().fillTokenSlot(second), 0);
    EXPECT_EQ(second.slotIndex, 1);
    EXPECT_EQ(second.slotDescription, "Reader B");
    EXPECT_EQ(utils().slotIndex, 0);  // filled, not selected
    ASSERT_EQ(utils().selectTokenSlot(second), 0);
    EXPECT_EQ(utils().slotIndex, 1);
    TokenDescription unknown = second;
    unknown.serialNumber = "9999";
    EXPECT_EQ(utils().selectTokenSlot(unknown), 0);  // no match is no error
    EXPECT_EQ(utils().slotIndex, 1);
}

TEST_F(TokenLookup, TheSessionEndOfTheNamedOrOnlyRemoteToken) {
    ScriptedPkcs11 script(modules_.path());
    ScriptedSlot idle = slotOf(1, "Local reader", "Card", "0001");
    idle.sessions = 0;
    idle.utcTime = "2026123100000000";
    ScriptedSlot zVera = slotOf(2, "zVera", "Remote", "0002", "zVera");
    zVera.sessions = 1;
    zVera.utcTime = "2026123118300000";
    ScriptedSlot kLoma = slotOf(3, "kLoma", "Remote", "0003", "kLoma");
    kLoma.sessions = 2;
    kLoma.utcTime = "2026123119450000";

    struct Case {
        const char *what;
        std::vector<ScriptedSlot> slotList;
        QString reader;
        int result;
        QString time, foundReader;
        int slot;
    };
    const Case cases[] = {
        {"the named reader", {idle, zVera, kLoma}, "kLoma", 0, "2026123119450000", "kLoma", 5},
        {"no name, one token with a session", {idle, zVera}, {}, 0, "2026123118300000", "zVera", 1},
        {"no name, two with a session", {idle, zVera, kLoma}, {}, 16, "2026123118300000", "zVera", 1},
        {"a name no token with a session has", {idle, zVera}, "Local reader", 10, {}, {}, 5},
    };
    // One copy for all cases: a loaded module is never overwritten.
    const QString remote = QString::fromStdString(script.moduleAs("libremote.so"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        utils().unloadDevice();
        script.slotList = c.slotList;
        script.write();  // read again at the module's next C_Initialize
        ASSERT_EQ(utils().loadDevice(remote), 0);
        utils().slotIndex = 5;
        QString time, reader = c.reader;
        EXPECT_EQ(utils().tokenValidityTime(time, reader), c.result);
        EXPECT_EQ(time, c.time);
        EXPECT_EQ(reader, c.foundReader);
        EXPECT_EQ(utils().slotIndex, c.slot);
    }
}

TEST_F(TokenLookup, ChangePinThroughSetPin) {
    ASSERT_EQ(utils().loadDevice(softHsm_), 0);
    QString label = "orv", serial, reader, model, manufacturer;
    ASSERT_EQ(utils().findToken(label, serial, reader, model, manufacturer), 0);
    EXPECT_EQ(utils().changePin("0000", "5678"), 3);
    ASSERT_EQ(utils().changePin(QString::fromStdString(orvalis::test::kPin), "5678"), 0);
    EXPECT_EQ(utils().changePin("5678", QString::fromStdString(orvalis::test::kPin)), 0);
    EXPECT_EQ(utils().device()->isSession, -1);  // closed after the change
}

}  // namespace
