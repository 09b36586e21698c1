#pragma once

// The settings page "Listy TSL": the engine's trusted lists with their
// state, last download and address, and a background download of all of
// them with progress and cancel.

#include <QWidget>

class ProgressEmiter;
class QGroupBox;
class QLabel;
class QListView;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class TSLUtils;

class SettingsTSLListWidget : public QWidget {
    Q_OBJECT
public:
    explicit SettingsTSLListWidget(QWidget *parent = nullptr);
    // Cancels a running batch and waits for the pool before releasing it.
    ~SettingsTSLListWidget() override;

    // The pool owner; the settings dialog waits on it after a cancel.
    TSLUtils *tslUtils() const { return utils; }
    // onCancelTslDownloadButton, then TSLUtils::waitForPool.
    void cancelAndWait();

    QStandardItemModel *listModel() const { return model; }
    ProgressEmiter *progressEmiter() const { return emitter; }

    struct Form;
    Form *form() const { return form_; }

public slots:
    void onDownloadTslListsButtonClicked();
    void onCancelTslDownloadButton();
    void refreshTslLists();
    void onShowTab();
    void onDownloadProgressChanged();
    void onDownloadProgressDone();

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    Form *form_ = nullptr;
    TSLUtils *utils = nullptr;
    ProgressEmiter *emitter = nullptr;
    QStandardItemModel *model = nullptr;
};

struct SettingsTSLListWidget::Form {
    QGroupBox *groupBox = nullptr;
    QStackedWidget *stackedWidget = nullptr;
    QWidget *listViewPage = nullptr;
    QWidget *listDownloadPage = nullptr;
    QListView *tslListsListView = nullptr;
    QPushButton *downloadTslListsButton = nullptr;
    QLabel *label = nullptr;
    QProgressBar *progressBar = nullptr;
    QPushButton *cancelTslDownloadButton = nullptr;
};
