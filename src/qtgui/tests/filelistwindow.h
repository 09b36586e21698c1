#pragma once

// Drives a window of the file-list actions (signing, adding a signature,
// timestamping): its list, buttons and titles, and a run started and waited
// for.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QTreeWidgetItem>

#include <utility>
#include <vector>

#include "src/qtgui/ovtoolbar.h"
#include "src/qtgui/qtguiselectedfilestreewidget.h"
#include "src/qtgui/qtguisigndialogbuttonbox.h"

template <class Dialog>
struct FileListWindow {
    // The window made from `args` with `files` in its list.
    template <class... Args>
    explicit FileListWindow(const QStringList &files = {}, Args &&...args) : dialog(std::forward<Args>(args)...)
    {
        dialog.addFiles(files);
    }
    QtGuiSelectedFilesTreeWidget *list() { return dialog.template findChild<QtGuiSelectedFilesTreeWidget *>(); }
    QtGuiSignDialogButtonBox *buttons() { return dialog.template findChild<QtGuiSignDialogButtonBox *>(); }
    QString filesTitle() { return dialog.template findChild<QGroupBox *>("selectedFilesGroupBox")->title(); }
    QString actionTitle() { return dialog.template findChild<QLabel *>("textLabel")->text(); }
    OVToolBar *toolbar() { return dialog.template findChild<OVToolBar *>("ovFileToolbar"); }
    // Presses the start button and serves events until the run has shown
    // its results (or `limitMs` passed).
    bool start(const QString &doneTitle, int limitMs = 120000)
    {
        buttons()->nextButton->click();
        QElapsedTimer clock;
        clock.start();
        while (filesTitle() != doneTitle && clock.elapsed() < limitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return filesTitle() == doneTitle;
    }
    // The result lines under each file entry, in list order.
    std::vector<QStringList> resultLines()
    {
        std::vector<QStringList> lines;
        for (int row = 0; row < list()->topLevelItemCount(); ++row) {
            QStringList entry;
            QTreeWidgetItem *file = list()->topLevelItem(row);
            for (int child = 0; child < file->childCount(); ++child)
                entry << file->child(child)->text(0);
            lines.push_back(entry);
        }
        return lines;
    }
    // Every result line of the list, one text.
    QString results()
    {
        QStringList all;
        for (const QStringList &entry : resultLines())
            all << entry;
        return all.join("\n");
    }

    Dialog dialog;
};
