/*
 * Puts Qt widgets behind calls in the Win32 style, where flag words go in and ID values or small
 * integer codes come out. The message box and the folder dialog run their own event loop and
 * return once the user has answered. The wait dialog is modeless and painted at once, because its
 * caller then keeps the thread busy and no paint events would be handled.
 */
#include "src/TokenDesk/shellwidgets.h"

#include "src/TokenDesk/commandids.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

int ShowMessageBox(QWidget *owner, const QString &text, const QString &caption, unsigned style)
{
    QMessageBox box(owner);
    box.setObjectName(QStringLiteral("messageBox"));
    box.setWindowTitle(caption.isNull() ? QGuiApplication::applicationDisplayName() : caption);
    box.setText(text);
    // The style word packs three fields: the buttons in the low four bits, the icon in the next
    // four and the index of the default button in the four above.
    switch (style & 0xF0) {
    case MB_ICONERROR:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONWARNING:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONINFORMATION:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    struct Button {
        QMessageBox::StandardButton button;
        int result;
    };
    std::vector<Button> buttons;
    switch (style & 0xF) {
    case MB_OKCANCEL:
        buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_YESNOCANCEL:
        buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_YESNO:
        buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
        break;
    default:
        buttons = {{QMessageBox::Ok, IDOK}};
        break;
    }
    QMessageBox::StandardButtons set;
    for (const Button &b : buttons)
        set |= b.button;
    box.setStandardButtons(set);
    const std::size_t defaultIndex = (style & 0xF00) >> 8;
    // The index is capped at the last button: 0x100 is index 1, which picks No for MB_YESNO and OK
    // when that is the only button.
    box.setDefaultButton(buttons[std::min(defaultIndex, buttons.size() - 1)].button);
    box.exec();
    const QAbstractButton *clicked = box.clickedButton();
    for (const Button &b : buttons) {
        if (clicked && clicked == box.button(b.button))
            return b.result;
    }
    // Closed without a button: Cancel when there is one, else the only answer.
    for (const Button &b : buttons) {
        if (b.result == IDCANCEL)
            return IDCANCEL;
    }
    // So an unanswered MB_YESNO gives IDNO and a lone OK button gives IDOK.
    return buttons.size() == 1 ? buttons.front().result : IDNO;
}

CWaitDlg::CWaitDlg(QWidget *parent) : QDialog(parent), m_text(new QLabel(this))
{
    setObjectName(QStringLiteral("129"));
    setWindowTitle(QGuiApplication::applicationDisplayName());
    setModal(false);
    m_text->setObjectName(QStringLiteral("waitText"));
    m_text->setMinimumWidth(320);
    m_text->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->addWidget(m_text);
}

void CWaitDlg::ShowText(const QString &text)
{
    m_text->setText(text);
    show();
    raise();
    // Painted before the caller blocks in its card work.
    repaint();
    // User input is left in the queue, so a click cannot start another command from inside this
    // call.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    repaint();
}

QString CWaitDlg::GetText() const { return m_text->text(); }

bool PutTextOnClipboard(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    // Returns ahead of clear(), so an empty text leaves the clipboard as it was and still counts
    // as success.
    if (text.isEmpty())
        return true;
    clipboard->clear();
    clipboard->setText(text);
    return true;
}

// `folder` is written only when the result is 1, so after a cancel the caller still holds its
// earlier path.
int BrowseForFolder(QWidget *owner, const QString &prompt, QString &folder)
{
    QFileDialog dialog(owner, prompt, folder);
    dialog.setObjectName(QStringLiteral("folderDialog"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    // Qt's own dialog honours the label set below, which a native one may not show.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // The whole prompt is the window title, while the label takes only the text up to the first
    // line break.
    dialog.setLabelText(QFileDialog::LookIn, prompt.section(u'\n', 0, 0));
    if (dialog.exec() != QDialog::Accepted)
        return 2;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty())
        return 3;
    folder = chosen.front();
    return 1;
}
