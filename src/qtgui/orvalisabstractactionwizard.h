#pragma once

// The window of the actions that run as wizards (verification,
// countersignature): a header, a stack of pages shown one at a time, never
// backwards, and the action buttons below them.

#include <QDialog>
#include <QString>
#include <QStringList>

class BasicTypeWizardPage;
class OrvalisAbstractActionWizardPage;
class QEvent;
class QLabel;
class QStackedWidget;
class QVBoxLayout;
class QtGuiSignDialogButtonBox;

class OrvalisAbstractActionWizard : public QDialog {
    Q_OBJECT
public:
    explicit OrvalisAbstractActionWizard(QWidget *parent = nullptr);
    ~OrvalisAbstractActionWizard() override;

    // The command-line files for the first page; the base ignores them.
    virtual void addFiles(QStringList files);

    int pageCount() const;
    int currentIndex() const;
    OrvalisAbstractActionWizardPage *page(int idx) const;

public slots:
    void setActionTitle(QString actionName);
    void setActionIcon(QString iconPath);
    // Leaves the current page and enters the next one; nothing on the last,
    // nor once the wizard was closed during a run.
    void nextPage();
    // Index 0 only: enters the first page and sets the window up for it.
    void initializeWizard(int idx);
    virtual void setAccepted();
    // Close and Cancel: as reject().
    virtual void setRejected();
    // Escape, Close, Cancel and the window's close alike. During a page's
    // run the run is cancelled, its running task given up on, and the
    // wizard closes once the run has ended; it is hidden at once unless a
    // task that had begun to finish still has to report.
    void reject() override;
    // Buttons, titles and connections for the page of that index.
    virtual void initializePage(int idx);

protected:
    // Appends a page to the stack; the first one is entered at once, so a
    // subclass's initializePage(0) may touch only the header and buttons.
    int addPage(OrvalisAbstractActionWizardPage *page);
    QtGuiSignDialogButtonBox *actionButtons() const { return buttonBox; }
    QVBoxLayout *extraLayout() const { return dynamicLayout; }

    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    // The header and window title: `source` of `context`, following the language.
    void setRememberedActionTitle(const char *context, const char *source);

private:
    void buildForm();
    // The page whose run is in progress, or null.
    BasicTypeWizardPage *runningPage() const;
    void closeAfterRun();

    QLabel *iconLabel = nullptr;
    QLabel *textLabel = nullptr;
    QLabel *logoLabel = nullptr;
    QStackedWidget *stackedWidget = nullptr;
    QVBoxLayout *dynamicLayout = nullptr;
    QtGuiSignDialogButtonBox *buttonBox = nullptr;
    bool closingAfterRun = false;
};
