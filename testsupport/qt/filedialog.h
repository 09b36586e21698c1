#pragma once

// Chooses `path` in an open file dialog and accepts it. The name is written
// into the dialog's name field itself: QFileDialog::selectFile leaves that
// field as it is while it has the focus, which the shown dialog gets at a
// moment of the window system's choosing.

#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QString>

inline void chooseFileInDialog(QFileDialog &dialog, const QString &path) {
    const QFileInfo info(path);
    dialog.setDirectory(info.absolutePath());
    dialog.selectFile(info.fileName());
    if (auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))) name->setText(info.fileName());
    static_cast<QDialog &>(dialog).accept();  // QFileDialog::accept, protected there
}
