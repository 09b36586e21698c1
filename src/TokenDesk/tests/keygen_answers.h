#pragma once

// Answers the key generation command's windows as a user would: the key
// generation dialog (411) gets `label` and an RSA key of 1024 bits with the
// PKCS#10 request it offers, the file dialog that follows gets
// `requestFile`, and the closing message box is accepted with its text in
// `done`. `filled` sees the dialog before its OK (a screenshot, say).
// `done` must outlive the command.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <string>

#include "src/TokenDesk/commandids.h"
#include "src/TokenDesk/keygendlg.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/run_command.h"

inline void AnswerKeyGenerationWithRequest(const QString &label, const QString &requestFile, QString &done,
                                           const std::function<void(QWidget *)> &filled = {}) {
    WhenModalShown([label, requestFile, &done, filled](QWidget *modal) {
        ASSERT_EQ(modal->objectName(), QStringLiteral("411"));
        auto *name = modal->findChild<QLineEdit *>(QString::number(kCtlKeyLabel));
        auto *algorithm = modal->findChild<QComboBox *>(QString::number(kCtlKeyAlgorithm));
        auto *length = modal->findChild<QComboBox *>(QString::number(kCtlKeyLength));
        auto *request = modal->findChild<QComboBox *>(QString::number(kCtlRequestType));
        auto *ok = modal->findChild<QPushButton *>(QString::number(kCtlOk));
        ASSERT_TRUE(name && algorithm && length && request && ok);
        const int rsa = algorithm->findText(QStringLiteral("RSA"));
        ASSERT_GE(rsa, 0);
        algorithm->setCurrentIndex(rsa);
        Q_EMIT algorithm->activated(rsa);
        name->setText(label);
        Q_EMIT name->textEdited(label);
        const int at = length->findText(QStringLiteral("1024"));
        ASSERT_GE(at, 0);
        length->setCurrentIndex(at);
        Q_EMIT length->activated(at);
        EXPECT_EQ(request->currentData().toInt(), 1);
        if (filled) filled(modal);
        WhenModalShown([requestFile, &done](QWidget *save) {
            auto *files = qobject_cast<QFileDialog *>(save);
            ASSERT_NE(files, nullptr);
            AcceptBoxWhenShown(done);
            ChooseInFileDialog(files, requestFile);
        });
        ok->click();
    });
}

// The DER PKCS#10 request in `path` passes openssl req -verify; the text
// openssl prints of it returned for further checks.
inline std::string ExpectRequestVerifies(const std::string &path) {
    const auto verified =
        orvalis::test::runCommand({"openssl", "req", "-inform", "DER", "-in", path, "-verify", "-noout", "-text"});
    EXPECT_TRUE(verified.ok()) << verified.err;
    EXPECT_NE((verified.out + verified.err).find("verify OK"), std::string::npos) << verified.out << verified.err;
    return verified.out;
}
