#pragma once

// The action window for signing files and, in its seal mode, for sealing
// them: the per-file options, the checks when the user starts, the two
// authentications and one signing task per file.

#include <QList>
#include <QSharedPointer>
#include <QString>

#include "src/qtgui/orvalisabstractactiondialog.h"

struct FileExamination;
class OVTaskParam;
class SettingsSignatureDialog;

class DialogSign : public OrvalisAbstractActionDialog {
    Q_OBJECT
public:
    // `y`: the vertical position to open at, -1 for the default place.
    DialogSign(QWidget *parent, int y, bool seal);
    ~DialogSign() override;

    QString fileFilter() override;
    bool sealMode() const { return seal != 0; }

public slots:
    void startAction() override;
    void showOptionsDialog() override;
    void displayResults() override;
    void onTreeItemSelectionChanged(int selectedItemType) override;
    void onRemoveAllFiles();
    void onFileRemoved(QString fileName);

protected:
    int xmlDocumentsMode = 0;
    int seal = 0;
    QList<QSharedPointer<OVTaskParam>> fileOptions;

private:
    // The records of the list's entries in order; false when the action ends
    // (after a message where one is due).
    bool collectTaskRecords(QList<QSharedPointer<OVTaskParam>> &records);
    // The places of the visible signatures (format 5) of the pending tasks,
    // chosen in the placement window; false when it was cancelled.
    bool placeVisibleSignatures();
    // Column 1 of each file with options of its own shows their format.
    void refreshFormatColumn();
    // What the examination of the options window's file found: the window's
    // format choices follow it, and a signed file's record replaces the
    // file's options at once.
    void applyFileExamination(SettingsSignatureDialog &dialog, const QString &path,
                              const FileExamination &examination);
    // The remote-token proxy handed to the card line's module.
    void applyRemoteTokenProxy();
    void setStartEnabled(bool enabled);
    // The window closes itself once the current event is handled.
    void closeLater();
};
