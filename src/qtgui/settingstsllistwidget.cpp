/*
 * Keeps a list page and a download page in one stack and moves between them as a background
 * download starts, ends or is cancelled. The download button clears the cancel flag of the shared
 * emitter and hands that emitter to the TSLUtils object. Progress comes back as events to this
 * widget, and event() either advances the bar or, at the value 100, returns to the list and
 * rebuilds its model. A cancel sets the flag and tells the engine to stop without waiting;
 * cancelAndWait() and the destructor also wait for the pool.
 */
#include "src/qtgui/settingstsllistwidget.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "src/base/api/orvapi.h"
#include "src/qtgui/namedwidget.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovevents.h"
#include "src/qtgui/progressemiter.h"
#include "src/qtgui/tslutils.h"

namespace {

// A button on the right of its row.
QHBoxLayout *rightAligned(const char *name, QPushButton *button)
{
    // Created without a parent: the caller must add it to another layout, which then owns it. The
    // stretch in front of the button takes the free width.
    auto *layout = new QHBoxLayout;
    layout->setObjectName(QString::fromLatin1(name));
    layout->addStretch();
    layout->addWidget(button);
    return layout;
}

}  // namespace

SettingsTSLListWidget::SettingsTSLListWidget(QWidget *parent)
    : QWidget(parent), form_(new Form), utils(new TSLUtils), emitter(new ProgressEmiter)
{
    setObjectName(QStringLiteral("SettingsTSLListWidget"));
    resize(700, 590);
    setStyleSheet(QStringLiteral("QGroupBox { font-weight: bold; color: #222222; }"));
    // Progress events come to this page, where event() picks them up. Set before the button is
    // connected, so a click cannot start a batch without a receiver.
    emitter->setReceiver(this);

    Form &f = *form_;
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout"));
    f.groupBox = namedWidget(new QGroupBox(this), "groupBox");
    f.groupBox->setFlat(true);
    auto *groupLayout = new QVBoxLayout(f.groupBox);
    groupLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    f.stackedWidget = namedWidget(new QStackedWidget(f.groupBox), "stackedWidget");

    // The two pages start without a parent; adding them to the stack further down gives them one.
    f.listViewPage = namedWidget(new QWidget, "listViewPage");
    auto *listLayout = new QVBoxLayout(f.listViewPage);
    listLayout->setObjectName(QStringLiteral("verticalLayout_3"));
    listLayout->setContentsMargins(0, 0, 0, 0);
    f.tslListsListView = namedWidget(new QListView(f.listViewPage), "tslListsListView");
    f.tslListsListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    f.downloadTslListsButton = namedWidget(new QPushButton(f.listViewPage), "downloadTslListsButton");
    listLayout->addWidget(f.tslListsListView);
    listLayout->addLayout(rightAligned("horizontalLayout", f.downloadTslListsButton));

    f.listDownloadPage = namedWidget(new QWidget, "listDownloadPage");
    auto *downloadLayout = new QVBoxLayout(f.listDownloadPage);
    downloadLayout->setObjectName(QStringLiteral("verticalLayout_4"));
    downloadLayout->setContentsMargins(0, 0, 0, 0);
    f.label = namedWidget(new QLabel(f.listDownloadPage), "label");
    f.progressBar = namedWidget(new QProgressBar(f.listDownloadPage), "progressBar");
    f.progressBar->setValue(0);
    f.cancelTslDownloadButton = namedWidget(new QPushButton(f.listDownloadPage), "cancelTslDownloadButton");
    downloadLayout->addWidget(f.label);
    downloadLayout->addWidget(f.progressBar);
    downloadLayout->addLayout(rightAligned("horizontalLayout_2", f.cancelTslDownloadButton));
    downloadLayout->addStretch();

    // The order fixes the indexes the slots use: 0 is the list, 1 the running download.
    f.stackedWidget->addWidget(f.listViewPage);
    f.stackedWidget->addWidget(f.listDownloadPage);
    f.stackedWidget->setCurrentIndex(0);
    groupLayout->addWidget(f.stackedWidget);
    outer->addWidget(f.groupBox);

    retranslate();
    connect(f.downloadTslListsButton, &QPushButton::clicked, this,
            &SettingsTSLListWidget::onDownloadTslListsButtonClicked);
    connect(f.cancelTslDownloadButton, &QPushButton::clicked, this, &SettingsTSLListWidget::onCancelTslDownloadButton);
}

SettingsTSLListWidget::~SettingsTSLListWidget()
{
    // The tasks hold the emitter and post to this page: none may run past here.
    emitter->setCancelled(true);
    orvStopDownloadingTSL();
    utils->waitForPool();
    delete utils;
    delete emitter;
    // Form holds bare pointers; the widgets themselves belong to this page through their Qt
    // parents and go with the QWidget base.
    delete form_;
    form_ = nullptr;
}

void SettingsTSLListWidget::retranslate()
{
    Form &f = *form_;
    setWindowTitle(tr("SettingsTSLListWidget"));
    f.groupBox->setTitle(tr("Listy TSL:"));
    f.downloadTslListsButton->setText(tr("Pobierz Listy TSL"));
    f.label->setText(tr("Pobieranie ..."));
    f.cancelTslDownloadButton->setText(tr("Anuluj"));
}

void SettingsTSLListWidget::cancelAndWait()
{
    onCancelTslDownloadButton();
    utils->waitForPool();
}

void SettingsTSLListWidget::refreshTslLists()
{
    auto *rebuilt = new QStandardItemModel(this);
    utils->buildTSLListDataModel(guiCtx().coreCtx, rebuilt);
    // The view moves to the new model before the old one is deleted, so it never shows a deleted
    // model. On the first call the old pointer is null and the delete does nothing.
    form_->tslListsListView->setModel(rebuilt);
    delete model;
    model = rebuilt;
}

void SettingsTSLListWidget::onShowTab()
{
    refreshTslLists();
}

void SettingsTSLListWidget::onDownloadTslListsButtonClicked()
{
    Form &f = *form_;
    f.downloadTslListsButton->setEnabled(false);
    f.stackedWidget->setCurrentIndex(1);
    f.progressBar->setValue(0);
    // Takes back the flag an earlier cancel left set; it must be down before the tasks receive the
    // emitter.
    emitter->setCancelled(false);
    // One step for each list row: with 12 rows, twelve progress events fill the bar. Before the
    // first refresh there is no model and 50 stands in; an empty model gives 0, which Qt shows as
    // a busy indicator.
    f.progressBar->setMaximum(model ? model->rowCount() : 50);
    utils->downloadTSLIntoContext(guiCtx().coreCtx, emitter);
}

// Also runs through cancelAndWait() when no download is active, so each step must be harmless when
// repeated.
void SettingsTSLListWidget::onCancelTslDownloadButton()
{
    Form &f = *form_;
    f.stackedWidget->setCurrentIndex(0);
    f.downloadTslListsButton->setEnabled(true);
    emitter->setCancelled(true);
    orvStopDownloadingTSL();
}

void SettingsTSLListWidget::onDownloadProgressChanged()
{
    // The event's own value is not used here; each event counts as one step. Steps beyond a
    // maximum above 0 are ignored by the bar.
    form_->progressBar->setValue(form_->progressBar->value() + 1);
}

void SettingsTSLListWidget::onDownloadProgressDone()
{
    form_->stackedWidget->setCurrentIndex(0);
    form_->downloadTslListsButton->setEnabled(true);
    refreshTslLists();
}

bool SettingsTSLListWidget::event(QEvent *event)
{
    // The type test is what makes the cast below valid. Other events must reach QWidget::event, or
    // painting, input and changeEvent() would stop working.
    if (event->type() == static_cast<QEvent::Type>(ProgressBarEventType)) {
        if (static_cast<ProgressBarEvent *>(event)->value == 100)
            onDownloadProgressDone();
        else
            onDownloadProgressChanged();
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void SettingsTSLListWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && form_) {
        retranslate();
        // The rows come from TSLUtils and not from retranslate(), so they are built again too.
        refreshTslLists();
    }
}
