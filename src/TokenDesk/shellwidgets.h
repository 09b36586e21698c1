#pragma once

// Small shared pieces of the card manager's windows: message boxes, the
// wait dialog, the clipboard and the folder dialog.

#include <QDialog>
#include <QString>

class QLabel;
class QWidget;

// A message box with MB_* buttons, icon and default (commandids.h); the
// pressed button's IDOK, IDCANCEL, IDYES or IDNO. A null caption is the
// application title.
int ShowMessageBox(QWidget *owner, const QString &text, const QString &caption, unsigned style);

// The modeless wait dialog (template 129): shown with a text and painted
// before the caller goes on with the long work.
class CWaitDlg : public QDialog {
public:
    explicit CWaitDlg(QWidget *parent = nullptr);
    // Shows the dialog with the text and paints it at once.
    void ShowText(const QString &text);
    QString GetText() const;

private:
    QLabel *m_text;
};

// Puts a Unicode text on the clipboard (emptied first); nothing for an
// empty text. False when there is no clipboard.
bool PutTextOnClipboard(const QString &text);

// Folder dialog: 1 with the chosen folder in `folder`, 2 on cancel, 3 when
// no path can be had. Starts in `folder` when it is not empty.
int BrowseForFolder(QWidget *owner, const QString &prompt, QString &folder);
