/*
 * Feeds scripted answers to the activation code and keeps a record of what it was asked to show. A
 * test fills the public fields first, the code under test then calls the overrides, and the test
 * reads the records back. Codes and PINs are queues that shrink with use and give false once
 * empty, while the other answers repeat on every call.
 */
#pragma once

// The activation window's prompts answered as a user would, recording what
// the window would show.

#include <QString>
#include <QStringList>

#include <vector>

#include "src/activator/activationmodel.h"
#include "src/qtgui/pkcs11utils.h"

namespace activatortest {

struct Shown {
    ActivationPrompts::Box icon;
    QString title, text;
};

class FakePrompts : public ActivationPrompts {
public:
    ActivationModel *model = nullptr;
    QStringList codes;  // texts the code dialog hands on, in turn
    QStringList libraries;
    std::vector<Shown> boxes;
    QStringList questions;
    bool answer = true;
    PinChange change = PinChange::Accepted;
    QString newUser = "4444", newSignature = "666666";
    QStringList pins;  // askPin answers
    bool rejected = false;
    int shownCertificates = 0;

    void message(Box icon, const QString &title, const QString &text) override { boxes.push_back({icon, title, text}); }
    bool question(const QString &, const QString &text, bool) override {
        questions << text;
        return answer;
    }
    // Needs `model` set as soon as a code is queued. The code is taken off the queue whatever the
    // parser answers, so a second call goes on to the next one.
    bool askActivationCode() override {
        if (codes.isEmpty()) return false;
        bool several = false;
        return model->parseActivationCode(codes.takeFirst(), several);
    }
    PinChange changeIdPrimePins(const QString &, const QString &, const QString &, const QString &, QString &user,
                                QString &signature) override {
        user = newUser;
        signature = newSignature;
        return change;
    }
    bool askPin(bool, QString &pin) override {
        if (pins.isEmpty()) return false;
        pin = pins.takeFirst();
        return true;
    }
    QStringList pkcs11Libraries() override { return libraries; }
    void setPkcs11Library(const QString &) override {}
    // Recorded as a box without a title, so lastText() then gives "IDPrime hint".
    void missingIdPrimeLibrary() override { boxes.push_back({Box::Critical, "", "IDPrime hint"}); }
    void showCertificate(SignedCertificate *certificate) override { shownCertificates += certificate ? 1 : 0; }
    void rejectWindow() override { rejected = true; }
    // The user picks the first token offered.
    bool chooseToken(TokenDescription &token) override {
        QList<TokenDescription> tokens;
        if (Pkcs11Utils::instance().listTokens(tokens, false, false) != 0 || tokens.isEmpty()) return false;
        token = tokens.first();
        // Written to the shared instance, so the chosen slot outlasts this object.
        Pkcs11Utils::instance().slotIndex = token.slotIndex;
        ++choices;
        return true;
    }
    int choices = 0;

    QString lastText() const { return boxes.empty() ? QString() : boxes.back().text; }
};

}  // namespace activatortest
