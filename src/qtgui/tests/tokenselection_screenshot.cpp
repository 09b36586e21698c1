// Shows the token choice with two tokens in a real window (run under
// xvfb-run) and keeps a screenshot of it in SCREENSHOT_DIR for review.

#include <QApplication>
#include <QListWidget>

#include "src/qtgui/selecttokendialog.h"
#include "testsupport/qt/screenshot.h"

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    if (!OnXDisplay()) return 1;
    TokenDescription signature;
    signature.label = QStringLiteral("Digital Signature");
    signature.serialNumber = QStringLiteral("0A1B2C3D4E5F6071");
    TokenDescription card;
    card.label = QStringLiteral("Podpis kwalifikowany");
    card.serialNumber = QStringLiteral("1234567890123456");
    SelectTokenDialog dialog(nullptr);
    dialog.setTokens({signature, card});
    if (auto *list = dialog.findChild<QListWidget *>(QStringLiteral("listWidget"))) list->setCurrentRow(1);
    return KeepScreenshot(dialog, SCREENSHOT_DIR, "token-selection") ? 0 : 1;
}
