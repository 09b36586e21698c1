/*
 * Assembles the settings pages as tabs and passes actions on the whole window down to them.
 * buildForm() creates the pages, and the constructor then initialises the signature and seal pages
 * in settings-page mode. Validation, saving and reverting are separate calls, each reaching only
 * the pages that take part in it. The certificate list page gets extra care: it is refreshed when
 * its tab is entered, and its pending work can be cancelled.
 */
#include "src/qtgui/settingstabwidget.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLocale>

#include "src/qtgui/settingsfileswidget.h"
#include "src/qtgui/settingsgeneralwidget.h"
#include "src/qtgui/settingsimportdatawidget.h"
#include "src/qtgui/settingsorvsealwidget.h"
#include "src/qtgui/settingspinwidget.h"
#include "src/qtgui/settingsproxywidget.h"
#include "src/qtgui/settingssealwidget.h"
#include "src/qtgui/settingssignaturewidget.h"
#include "src/qtgui/settingstsllistwidget.h"
#include "src/qtgui/settingsusercertificatewidget.h"
#include "src/qtgui/tslutils.h"
#include "src/qtgui/updatewidget.h"

namespace {

// The selected rule stands after the hover rule because, at equal weight, the later one wins:
// pointing at the selected tab leaves it white with black text.
constexpr const char kTabBarStyle[] =
    "QTabBar::tab { min-height: 28px; padding: 0px 10px; margin-right: 1px; color: black;"
    " border: 1px solid #a0a0a0; border-bottom: none;"
    " border-top-left-radius: 6px; border-top-right-radius: 6px;"
    " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f6f6f6, stop:1 #d2d2d2); }"
    "QTabBar::tab:hover { color: white;"
    " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #709ccf, stop:1 #2769a0); }"
    "QTabBar::tab:selected { color: black; background: white; }";

// Returns the concrete type, so a page can be named and stored in its typed Form field in one
// expression.
template <class W>
W *page(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

}  // namespace

SettingsTabWidget::SettingsTabWidget(QWidget *parent) : QTabWidget(parent), form_(new Form)
{
    buildForm();
    form_->signatureTab->init(true);
    form_->sealTab->init(true);
    connect(form_->generalTab, &SettingsGeneralWidget::languageChanged, this, &SettingsTabWidget::languageChanged);
    // Connected after buildForm(), so adding the tabs and selecting the first one does not run
    // onCurrentChanged.
    connect(this, &QTabWidget::currentChanged, this, &SettingsTabWidget::onCurrentChanged);
}

// Frees only the struct; the pages became children of the tab widget through addTab and are
// destroyed with it.
SettingsTabWidget::~SettingsTabWidget()
{
    delete form_;
    form_ = nullptr;
}

void SettingsTabWidget::buildForm()
{
    Form &f = *form_;
    setObjectName(QStringLiteral("SettingsTabWidget"));
    resize(787, 699);
    setMinimumSize(460, 410);
    setLocale(QLocale(QLocale::Polish, QLocale::Poland));
    setIconSize(QSize(32, 32));
    setStyleSheet(QString::fromLatin1(kTabBarStyle));

    // Each page loads its values as it is built.
    f.signatureTab = page(new SettingsSignatureWidget(nullptr), "signatureTab");
    f.sealTab = page(new SettingsSealWidget(nullptr), "sealTab");
    f.orvSealTab = page(new SettingsOrvSealWidget(nullptr), "orvSealTab");
    f.filesTab = page(new SettingsFilesWidget(nullptr), "filesTab");
    f.proxyTab = page(new SettingsProxyWidget(nullptr), "proxyTab");
    f.pinTab = page(new SettingsPinWidget, "pinTab");
    f.certTab = page(new SettingsUserCertificateWidget(nullptr), "certTab");
    f.tslTab = page(new SettingsTSLListWidget, "tslTab");
    f.generalTab = page(new SettingsGeneralWidget, "generalTab");
    f.updateTab = page(new UpdateWidget, "updateTab");
    f.importTab = page(new SettingsImportDataWidget, "importTab");
    // The order here is the tab order and must match kTabTexts in retranslate(), which assigns
    // titles by position. The tabs are added untitled and named there.
    const QList<QWidget *> tabs{f.signatureTab, f.sealTab, f.orvSealTab, f.filesTab, f.proxyTab, f.pinTab,
                                f.certTab,      f.tslTab,  f.generalTab, f.updateTab, f.importTab};
    for (QWidget *tab : tabs)
        addTab(tab, QString());
    retranslate();
    setCurrentIndex(0);
    QMetaObject::connectSlotsByName(this);
}

void SettingsTabWidget::retranslate()
{
    static const char *const kTabTexts[] = {
        QT_TRANSLATE_NOOP("SettingsTabWidget", "Podpisywanie"),
        QT_TRANSLATE_NOOP("SettingsTabWidget", "Pieczętowanie"),
        QT_TRANSLATE_NOOP("SettingsTabWidget", "OrvSeal "),
        QT_TRANSLATE_NOOP("SettingsTabWidget", "Pliki"),
        QT_TRANSLATE_NOOP("SettingsTabWidget", "Proxy"),
        QT_TRANSLATE_NOOP("SettingsTabWidget", "PIN"),
        QT_TRANSLATE_NOOP("SettingsTabWidget", "Certyfikaty"),
        QT_TRANSLATE_NOOP("SettingsTabWidget", "Listy TSL"),
        QT_TRANSLATE_NOOP("SettingsTabWidget", "Ogólne"),
        QT_TRANSLATE_NOOP("SettingsTabWidget", "Aktualizacje"),
        QT_TRANSLATE_NOOP("SettingsTabWidget", "Import danych"),
    };
    setWindowTitle(tr("TabWidget"));
    // Both bounds are checked, so a tab beyond the table keeps its title. A new page needs its
    // text at the same position in the table.
    for (int index = 0; index < count() && index < int(std::size(kTabTexts)); ++index)
        setTabText(index, tr(kTabTexts[index]));
}

// Only the proxy page is checked, and saveAll() does not call this; a caller wanting the check
// must make it before saving.
bool SettingsTabWidget::validateAll()
{
    return form_->proxyTab->validateSettings();
}

bool SettingsTabWidget::saveAll()
{
    Form &f = *form_;
    // All of them, in this order, whatever one answers.
    bool saved = true;
    // `&=` evaluates its right side even when `saved` is already false, where && would skip the
    // remaining pages. If the engine refuses a signature algorithm, the other pages are still
    // saved and the result is false. The certificate, TSL and import pages are not asked.
    saved &= f.signatureTab->save();
    saved &= f.filesTab->save();
    saved &= f.proxyTab->saveSettings();
    saved &= f.pinTab->save();
    saved &= f.updateTab->save();
    saved &= f.generalTab->save();
    saved &= f.orvSealTab->save();
    saved &= f.sealTab->save();
    return saved;
}

void SettingsTabWidget::revertPages()
{
    form_->generalTab->revertLanguage();
}

void SettingsTabWidget::onPendingActionsCanceled()
{
    // Cancelling comes before waiting, so the wait is for work already told to stop.
    form_->tslTab->onCancelTslDownloadButton();
    form_->tslTab->tslUtils()->waitForPool();
}

void SettingsTabWidget::onCurrentChanged(int index)
{
    // An index of -1, meaning no current tab, yields a null widget and matches nothing.
    if (widget(index) == form_->tslTab)
        form_->tslTab->refreshTslLists();
}

void SettingsTabWidget::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange && form_)
        retranslate();
    QTabWidget::changeEvent(event);
}
