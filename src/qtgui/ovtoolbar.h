#pragma once

// The toolbar of the action windows and wizards, assembled from a list of
// action ids (1 a separator, 2-15 the actions, any other id nothing).

#include <QList>
#include <QMap>
#include <QToolBar>

class QAction;
class QEvent;

class OVToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit OVToolBar(QWidget *parent);

    // Rebuilds the toolbar from the ids in list order.
    bool setActions(const QList<int> &ids);
    bool addToolAction(int id);

    // The action made for an id, null when there is none.
    QAction *toolAction(int id) const { return actionById.value(id); }

signals:
    void signalRemoveAll();
    void signalAddFolder();
    void signalAddFiles();
    void signalRemoveFile();
    void signalAddAttachments();
    void signalDocumentView();
    void signalRaportView();
    void signalCertificateView();
    void signalSignatureAttributesView();
    void signalConvertToLong();
    void signalOpenDirectory();
    void signalViewPdfRaport();

public slots:
    void helpSlot();

protected:
    void changeEvent(QEvent *event) override;

private:
    // The texts of the action `id`, in the language of the moment.
    void showTexts(int id, QAction *action) const;

    QMap<int, QAction *> actionById;
};
