// Shows the processing-report window with a warning status, a re-indented
// engine report and its summary in a real window (run under xvfb-run), and
// keeps a screenshot of it in SCREENSHOT_DIR.

#include <QApplication>

#include "src/qtgui/raportdialog.h"
#include "testsupport/qt/screenshot.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!OnXDisplay())
        return 1;
    RaportDialog dialog;
    dialog.setStatus(1);
    dialog.appendText(QString::fromUtf8(
        "<RaportOdbezpieczaniaWiadomości>\n"
        "    <PlikWejściowy>/home/jan/umowa.pdf.p7s</PlikWejściowy>\n"
        "    <Podpis numer=\"1\">\n"
        "        <Podpisujący>CN=Jan Kowalski, O=Orvalis test</Podpisujący>\n"
        "        <Status>nie w pełni zweryfikowany</Status>\n"
        "        <Powód>Lista CRL jest starsza niż czas złożenia podpisu.</Powód>\n"
        "    </Podpis>\n"
        "</RaportOdbezpieczaniaWiadomości>"));
    dialog.appendText(QString::fromUtf8(
        "\nPlik z podpisem : /home/jan/umowa.pdf.p7s\n - Co najmniej jeden z podpisów został zweryfikowany "
        "niekompletnie.\nPodpisane dokumenty :\n - /home/jan/umowa.pdf\n"));
    return KeepScreenshot(dialog, SCREENSHOT_DIR, "report-dialog") ? 0 : 1;
}
