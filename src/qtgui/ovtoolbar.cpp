/*
 * Builds a toolbar from a fixed table of actions and keeps its texts in the current language.
 * setActions empties the bar and passes each id to addToolAction, which finds the table entry,
 * creates the action, connects it and files it in actionById. That map is what lets changeEvent
 * find the actions again and refresh them through showTexts, the same method that gave them their
 * first texts. A click is passed on as a signal for the surrounding window to act on; help alone
 * is handled here.
 */
#include "src/qtgui/ovtoolbar.h"

#include <QAction>
#include <QEvent>
#include <QCoreApplication>
#include <QIcon>
#include <QPalette>

#include <array>
#include <cstdlib>

#include "src/qtgui/ovguiutils.h"

namespace {

// One action of the table; ids start at 2 (1 is the separator).
struct ToolActionEntry {
    // Also the key of the action in actionById.
    int id;
    // Kept untranslated; showTexts looks this one up in the context "QObject" and the tool tip in
    // "OVToolBar".
    const char *text;
    const char *toolTip;
    const char *icon;
    // Points to a signal or a slot; connect takes both alike.
    void (OVToolBar::*trigger)();
};

// The size must follow the number of entries: with too few, the rest would be zero-filled and hold
// null pointers. Entries 12 and 13 trigger the same signal, which carries no id.
const std::array<ToolActionEntry, 14> kToolActions{{
    {2, QT_TRANSLATE_NOOP("QObject", "Dodaj plik"), QT_TRANSLATE_NOOP("OVToolBar", "Dodaj plik"),
     ":/images/images/dodaj_plik_32.png", &OVToolBar::signalAddFiles},
    {3, QT_TRANSLATE_NOOP("QObject", "Dodaj katalog"), QT_TRANSLATE_NOOP("OVToolBar", "Dodaj katalog"),
     ":/images/images/folder_32.png", &OVToolBar::signalAddFolder},
    {4, QT_TRANSLATE_NOOP("QObject", "Usuń plik z listy"),
     QT_TRANSLATE_NOOP("OVToolBar", "Usuń zaznaczony plik z listy"), ":/images/images/usun_plik_32.png",
     &OVToolBar::signalRemoveFile},
    {5, QT_TRANSLATE_NOOP("QObject", "Wyczyść listę"), QT_TRANSLATE_NOOP("OVToolBar", "Usuń wszystkie pliki z listy"),
     ":/images/images/delete-32.png", &OVToolBar::signalRemoveAll},
    {6, QT_TRANSLATE_NOOP("QObject", "Dodaj załącznik"), QT_TRANSLATE_NOOP("OVToolBar", "Dodaj załącznik"),
     ":/images/images/spinacz.png", &OVToolBar::signalAddAttachments},
    {7, QT_TRANSLATE_NOOP("QObject", "Pokaż pomoc"), QT_TRANSLATE_NOOP("OVToolBar", "Pokaż pomoc"),
     ":/images/images/help.png", &OVToolBar::helpSlot},
    {8, QT_TRANSLATE_NOOP("QObject", "Prezentuj dokument"), QT_TRANSLATE_NOOP("OVToolBar", "Prezentuj dokument"),
     ":/images/images/document-48.png", &OVToolBar::signalDocumentView},
    {9, QT_TRANSLATE_NOOP("QObject", "Atrybuty podpisu"), QT_TRANSLATE_NOOP("OVToolBar", "Prezentuj podpis"),
     ":/images/images/pen-48.png", &OVToolBar::signalSignatureAttributesView},
    {10, QT_TRANSLATE_NOOP("QObject", "Pokaż certyfikat"), QT_TRANSLATE_NOOP("OVToolBar", "Pokaż certyfikat"),
     ":/images/images/cert-42.png", &OVToolBar::signalCertificateView},
    {11, QT_TRANSLATE_NOOP("QObject", "Rozszerz podpis"),
     QT_TRANSLATE_NOOP("OVToolBar", "Konwertuj podpisy do postaci long"), ":/images/images/long.png",
     &OVToolBar::signalConvertToLong},
    // 12: the report texts get " xml" and " (xml)" after translation.
    {12, QT_TRANSLATE_NOOP("QObject", "Pokaż raport"), QT_TRANSLATE_NOOP("OVToolBar", "Pokaż raport"),
     ":/images/images/raport-nostatus.png", &OVToolBar::signalRaportView},
    {13, QT_TRANSLATE_NOOP("QObject", "Raport zbiorczy"), QT_TRANSLATE_NOOP("OVToolBar", "Pokaż raport zbiorczy"),
     ":/images/images/raport-global-nostatus.png", &OVToolBar::signalRaportView},
    {14, QT_TRANSLATE_NOOP("QObject", "Otwórz katalog"),
     QT_TRANSLATE_NOOP("OVToolBar", "Otwórz katalog zawierający plik"), ":/images/images/directory.png",
     &OVToolBar::signalOpenDirectory},
    {15, QT_TRANSLATE_NOOP("QObject", "Utwórz raport PDF"), QT_TRANSLATE_NOOP("OVToolBar", "Utwórz raport PDF"),
     ":/images/images/raport-pdf.png", &OVToolBar::signalViewPdfRaport},
}};

constexpr int kSeparatorId = 1;
constexpr int kXmlReportId = 12;

// A label of several words on two lines, broken at the space nearest its
// middle, so that the buttons stay narrow enough for the windows' widths.
QString twoLineLabel(const QString &text)
{
    // Distances are compared doubled, so an odd length needs no rounding, and the earlier space
    // wins a tie. "Pokaż raport xml" has 16 characters and spaces at 5 and 12: |10 - 16| = 6 beats
    // |24 - 16| = 8, so the break comes after "Pokaż". A text without spaces stays on one line.
    int best = -1;
    for (int i = 0; i < text.size(); ++i)
        if (text[i] == QLatin1Char(' ') && (best < 0 || std::abs(2 * i - text.size()) < std::abs(2 * best - text.size())))
            best = i;
    if (best < 0)
        return text;
    QString label = text;
    label[best] = QLatin1Char('\n');
    return label;
}

}  // namespace

OVToolBar::OVToolBar(QWidget *parent) : QToolBar(parent)
{
    setOrientation(Qt::Horizontal);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setIconSize(QSize(32, 32));
    // Tool tips then appear even while the window is inactive.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    QPalette flat = palette();
    const QColor window = flat.color(QPalette::Window);
    // Giving the bevel and shadow roles the window's own colour flattens the edges a style draws
    // with them.
    for (auto role : {QPalette::Light, QPalette::Midlight, QPalette::Dark, QPalette::Mid, QPalette::Shadow})
        flat.setBrush(QPalette::All, role, QBrush(window, Qt::SolidPattern));
    setPalette(flat);
}

bool OVToolBar::setActions(const QList<int> &ids)
{
    // Emptied along with the bar, so that toolAction and changeEvent do not reach actions of the
    // former set.
    actionById.clear();
    clear();
    for (int id : ids)
        addToolAction(id);
    adjustSize();
    return true;
}

// The result is true in each case, even for an unknown id, which adds nothing. Separators are not
// filed, so toolAction gives null for them.
bool OVToolBar::addToolAction(int id)
{
    if (id == kSeparatorId) {
        addSeparator();
        return true;
    }
    for (const ToolActionEntry &entry : kToolActions) {
        if (entry.id != id)
            continue;
        QAction *action = addAction(QIcon(entry.icon), QString());
        showTexts(id, action);
        connect(action, &QAction::triggered, this, entry.trigger);
        // The map holds one action per id; if an id is repeated, the last action takes the place.
        actionById.insert(id, action);
        break;
    }
    return true;
}

void OVToolBar::showTexts(int id, QAction *action) const
{
    for (const ToolActionEntry &entry : kToolActions) {
        if (entry.id != id)
            continue;
        QString text = QCoreApplication::translate("QObject", entry.text);
        QString tip = QCoreApplication::translate("OVToolBar", entry.toolTip);
        // Added here, the suffix needs no catalogue entries of its own.
        if (id == kXmlReportId) {
            text += " xml";
            tip += " (xml)";
        }
        action->setText(text);
        // The buttons show the icon text, so only that gets the line break; the action's text
        // stays on one line.
        action->setIconText(twoLineLabel(text));
        action->setToolTip(tip);
        return;
    }
}

void OVToolBar::changeEvent(QEvent *event)
{
    QToolBar::changeEvent(event);
    // Qt sends this event when a translator is installed or removed, so installCatalogues is
    // enough to bring the bar up to date.
    if (event->type() != QEvent::LanguageChange)
        return;
    for (auto it = actionById.cbegin(); it != actionById.cend(); ++it)
        showTexts(it.key(), it.value());
}

// The language is read at the click, so the guide follows a change made while the bar is open.
void OVToolBar::helpSlot()
{
    OVGuiUtils::openHelpForLanguage();
}
