#include "src/qtgui/orvalismessagebox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QIcon>
#include <QSpacerItem>

#include <algorithm>

#include "src/qtgui/guitables.h"
#include "src/qtgui/ovguiutils.h"

namespace {

const char kAppIcon[] = ":/images/images/app_icon.png";

// A spacer row as wide as the title needs, so the window system does not cut it.
void keepTitleReadable(QMessageBox &box)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    const QFontMetrics metrics(QApplication::font("QTitleBar"));
    const int width = std::max(metrics.horizontalAdvance(box.windowTitle()) + 120, 300);
    auto *spacer = new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
    grid->addItem(spacer, grid->rowCount(), 0, 1, grid->columnCount());
}

}  // namespace

OrvalisMessageBox::OrvalisMessageBox() : QMessageBox(nullptr)
{
    setWindowIcon(QIcon(kAppIcon));
    setWindowTitle(OVGuiUtils::boxTitle());
}

OrvalisMessageBox::OrvalisMessageBox(QMessageBox::Icon icon, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons buttons, QWidget *parent, Qt::WindowFlags flags,
                                     QMessageBox::StandardButton defaultButton)
    : QMessageBox(icon, title, text, buttons, parent, flags)
{
    setWindowIcon(QIcon(kAppIcon));
    // A box given no title of its own takes the one of the window it belongs to.
    if (title.isEmpty() || title == QLatin1String(kApplicationTitle))
        setWindowTitle(OVGuiUtils::boxTitle(parent));
    if (defaultButton != QMessageBox::NoButton)
        setDefaultButton(defaultButton);
    keepTitleReadable(*this);
}

void showOrvalisMessage(QMessageBox::Icon icon, const QString &text)
{
    OrvalisMessageBox box;
    box.setIcon(icon);
    box.setText(text);
    box.exec();
}
