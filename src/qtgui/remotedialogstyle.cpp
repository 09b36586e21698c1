/*
 * Supplies the remote-service windows with a common style sheet and version line. The sheet is
 * built on the first call and returned as a reference to a static string, which stays valid until
 * the program ends. Its rules mostly pick widgets by object name, so a widget renamed in a window
 * loses its look without any error.
 */
#include "src/qtgui/remotedialogstyle.h"

#include <QCoreApplication>

#include "src/qtgui/guitables.h"

namespace {
constexpr char kRemoteDialogVersion[] = "3.9.28.9";
constexpr char kRemoteDialogYear[] = "2026";
}  // namespace

const QString &remoteDialogStyleSheet()
{
    // Where several rules match, the later one wins property by property: a pressed #cancelButton
    // under the pointer takes its background from :pressed and its border from :hover, so their
    // order matters. The dots are round because the 6 px radius is half of the fixed 12 px side.
    static const QString sheet = QStringLiteral(
        "QDialog { background: #f4f6f9; font-family: \"Segoe UI\", Arial, sans-serif; font-size: 13px; }\n"
        "#titleLabel { color: #1a3a6e; font-size: 16px; font-weight: bold; background: transparent; }\n"
        "#subtitleLabel { color: #3d536f; font-size: 13px; background: transparent; }\n"
        "#stepsFrame { background: white; border-radius: 10px; border: 1px solid #dce8f5; }\n"
        "#stepNum1, #stepNum2, #stepNum3 { background: rgba(90, 171, 240, 30); color: #5aabf0; font-size: 11px;"
        " font-weight: bold; border-radius: 5px; }\n"
        "#stepText1, #stepText2, #stepText3 { color: #3a5878; font-size: 12px; background: transparent;"
        " border: none; }\n"
        "#waitingFrame { background: #E8F4FD; border: 1px solid #5aabf0; border-radius: 7px; }\n"
        "#bannerText { color: #3a6090; font-size: 12px; background: transparent; }\n"
        "#dot1, #dot2, #dot3 { background: #5aabf0; border-radius: 6px; min-width: 12px; max-width: 12px;"
        " min-height: 12px; max-height: 12px; }\n"
        "#fieldLabel { color: #3a5878; font-size: 12px; font-weight: bold; background: transparent; }\n"
        "#inputPin { background: white; border: 1px solid #c8d8ee; border-radius: 7px; padding: 6px 10px;"
        " font-size: 15px; color: #1a3a6e; }\n"
        "#inputPin:focus { border: 1px solid #5aabf0; }\n"
        "#submitButton { background: #1a73c8; color: white; border: none; border-radius: 7px; font-size: 13px;"
        " font-weight: bold; padding: 0px 24px; }\n"
        "#submitButton:hover { background: #2a85dc; }\n"
        "#submitButton:disabled { background: #a9c4e2; }\n"
        "#cancelButton { background: white; border: 1px solid #c8d8ee; border-radius: 7px; color: #3a5878;"
        " font-size: 13px; min-height: 36px; padding: 0px 24px; }\n"
        "#cancelButton:hover { background: #f0f5fc; border: 1px solid #8ac8f0; }\n"
        "#cancelButton:pressed { background: #e0f0ff; }\n"
        "#versionLabel { color: #1a3a6e; font-size: 11px; background: transparent; }\n");
    return sheet;
}

QString remoteDialogVersionText()
{
    // fromUtf8 is needed for "©", which is two bytes in UTF-8. One arg() call with four values
    // fills the markers in a single pass, so a "%1" inside a value would stay as text.
    return QString::fromUtf8("%1 %2 © %3 %4")
        .arg(QString::fromLatin1(kApplicationTitle), QString::fromLatin1(kRemoteDialogVersion),
             QString::fromLatin1(kRemoteDialogYear), QString::fromLatin1(kCertificationAuthorityName));
}
