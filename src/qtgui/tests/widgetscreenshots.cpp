// Shows the shared widgets in real windows (run under xvfb-run) and keeps a
// screenshot of each for review; fails when one cannot be shown or grabbed.

#include <QApplication>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QTimer>

#include "src/qtgui/menucustombutton.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/ovtoolbar.h"
#include "src/qtgui/pleasewaitdialog.h"
#include "testsupport/qt/screenshot.h"

namespace {

// Binds the screenshot folder, so a caller gives just the window and a file name; the returned
// flag ends up in the exit code.
bool Keep(QWidget &window, const QString &name) { return KeepScreenshot(window, SCREENSHOT_DIR, name); }

constexpr Qt::WindowFlags kBoxFlags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint;

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!OnXDisplay())
        return 1;
    bool ok = true;
    {
        OrvalisMessageBox question(QMessageBox::Question, "", "Czy nadpisać istniejący plik?",
                                   QMessageBox::Ok | QMessageBox::Cancel, nullptr, kBoxFlags, QMessageBox::Ok);
        question.move(20, 20);
        // The right side of &= runs even when ok is already false, so one failed window does not
        // keep the later ones from being shown.
        ok &= Keep(question, "messagebox-question");
        OrvalisMessageBox error(QMessageBox::Critical, "Błąd!", "Nie udało się utworzyć pliku tymczasowego.",
                                QMessageBox::Ok, nullptr, kBoxFlags, QMessageBox::NoButton);
        error.move(20, 20);
        ok &= Keep(error, "messagebox-error");
    }
    {
        QMainWindow window;
        auto *files = new OVToolBar(&window);
        files->setActions({2, 3, 1, 4, 5, 6, 1, 7});
        window.addToolBar(files);
        // The break puts the second toolbar on a row of its own, below the first.
        window.addToolBarBreak();
        auto *results = new OVToolBar(&window);
        results->setActions({8, 9, 10, 11, 1, 12, 13, 14, 15});
        window.addToolBar(results);
        window.resize(1000, 200);
        window.move(20, 20);
        ok &= Keep(window, "toolbar");
    }
    {
        QWidget parent;
        parent.setGeometry(20, 20, 600, 400);
        parent.show();
        // Declared after its parent, the dialog is destroyed first; in the other order the parent
        // would delete a child that lives on the stack.
        PleaseWaitDialog wait(&parent);
        ok &= Keep(wait, "pleasewait");
    }
    {
        QWidget column;
        auto *layout = new QHBoxLayout(&column);
        auto *button = new MenuCustomButton(&column);
        button->setPicture(":/images/images/app_icon.png");
        button->setText("Podpisz");
        // At the minimum height of 110 pixels, the 70 of top padding leave at most 40 for the
        // text, which pushes it to the lower part of the button.
        button->setStyleSheet("padding-top: 70px;");
        button->setMinimumSize(140, 110);
        layout->addWidget(button);
        column.move(20, 20);
        ok &= Keep(column, "menubutton");
    }
    return ok ? 0 : 1;
}
