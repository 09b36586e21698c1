/*
 * Shows the attribute model as a list in a modal dialog and copies, saves or displays the selected
 * rows. The caller sets up the model first; exec then fills the list from it and runs the dialog,
 * so the list does not follow later changes to the model. List row numbers go unchanged to the
 * model, so the list must keep the order of Rows and not be sorted. Buttons and command ids lead
 * to the same handlers, which check the selection themselves because a button can be enabled with
 * nothing selected. Single and multiple saves share one remembered folder.
 */
#include "src/TokenDesk/pkcs11attributesdlg.h"

#include "src/TokenDesk/commandids.h"
#include "src/TokenDesk/desksettings.h"
#include "src/TokenDesk/shellwidgets.h"
#include "src/TokenDesk/text3dstatic.h"
#include "src/TokenDesk/textdialog.h"
#include "src/TokenDesk/tokendeskapp.h"

#include "registry/registry.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSizeGrip>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cerrno>

namespace {

QString U(const char *utf8) { return QString::fromUtf8(utf8); }

constexpr const char *kLastFolderValue = "PKCS11AttrLastFolder";

// A missing registry value comes back as an empty string, which SaveOne takes to mean that there
// is no folder to start in.
QString ReadLastFolder()
{
    return ReadDeskString(orvalis::platform::RegistryHive::CurrentUser, kTokenDeskKey, kLastFolderValue)
        .value_or(QString());
}

}  // namespace

CPKCS11AttributesDlg::CPKCS11AttributesDlg(QWidget *parent)
    : QDialog(parent), m_title(new CText3DStatic(this)), m_list(new QTreeWidget(this)),
      m_copy(new QPushButton(U("&Kopiuj do schowka"), this)), m_save(new QPushButton(U("Zapisz &atrybut..."), this)),
      m_close(new QPushButton(U("&Zamknij"), this))
{
    setObjectName(QStringLiteral("128"));
    setWindowTitle(U("Atrybuty obiektu"));
    // The dialog's built-in grip stays off because a separate QSizeGrip is placed in the button
    // row below.
    setSizeGripEnabled(false);
    resize(560, 420);
    auto *separator = new QFrame(this);
    separator->setObjectName(QString::number(kCtlSeparator));
    separator->setFrameShape(QFrame::HLine);
    m_list->setObjectName(QString::number(kCtlAttributeList));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setAllColumnsShowFocus(true);
    m_list->header()->setStretchLastSection(true);
    m_list->setContextMenuPolicy(Qt::DefaultContextMenu);
    m_copy->setObjectName(QString::number(kCtlCopy));
    m_save->setObjectName(QString::number(kCtlSaveAttribute));
    m_close->setObjectName(QString::number(kCtlOk));
    auto *grip = new QSizeGrip(this);
    grip->setObjectName(QString::number(kCtlGrip));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_copy);
    buttons->addWidget(m_save);
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    buttons->addWidget(grip, 0, Qt::AlignBottom | Qt::AlignRight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_title);
    layout->addWidget(separator);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(8, 0, 0, 0);
    body->addWidget(m_list, 1);
    body->addLayout(buttons);
    layout->addLayout(body, 1);
    setMinimumSize(450, 300);
    connect(m_copy, &QPushButton::clicked, this, [this] { OnCopy(); });
    connect(m_save, &QPushButton::clicked, this, [this] { OnSaveAttributes(); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    // Each change of selection recomputes the button states and the save button's wording.
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
}

void CPKCS11AttributesDlg::Fill()
{
    // A negative titleIcon makes the window fall back to image 16, while the title control
    // receives the index as it is.
    setWindowIcon(CTokendeskApp::GetImageHolder().GetIcon(model.titleIcon < 0 ? 16 : model.titleIcon));
    SetupTitleStatic(*m_title, model.titleText, model.titleIcon, kTitleSmallerFont);
    m_list->clear();
    if (model.HasAttributes()) {
        m_list->setColumnCount(3);
        m_list->setHeaderLabels({U("Atrybut"), U("Rozmiar"), U("Wartość")});
    } else {
        m_list->setColumnCount(2);
        m_list->setHeaderLabels({U("Atrybut"), U("Wartość")});
    }
    for (const AttributeListRow &row : model.Rows()) {
        auto *item = new QTreeWidgetItem(m_list);
        item->setText(0, row.name);
        // Information pairs have no size column, so their value moves from column 2 to column 1.
        // This must match the headers set above.
        if (model.HasAttributes()) {
            item->setText(1, row.size);
            item->setText(2, row.value);
        } else {
            item->setText(1, row.value);
        }
        // The value is in the last column in both layouts, and the tooltip gives its full text
        // when the column is too narrow for it.
        item->setToolTip(m_list->columnCount() - 1, row.value);
    }
    for (int c = 0; c < m_list->columnCount(); ++c)
        m_list->resizeColumnToContents(c);
    m_save->setVisible(model.HasAttributes());
    // Called directly because the buttons must match the model even when filling the list causes
    // no selection signal, as on the first run.
    UpdateButtons();
}

// Filling comes first because QDialog::exec returns only when the dialog is closed.
int CPKCS11AttributesDlg::exec()
{
    Fill();
    return QDialog::exec();
}

// Walks the items from top to bottom, so the numbers come out ascending whatever the order of
// clicking. Copied text and written files follow that order.
std::vector<int> CPKCS11AttributesDlg::SelectedRows() const
{
    std::vector<int> rows;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        if (m_list->topLevelItem(i)->isSelected())
            rows.push_back(i);
    }
    return rows;
}

void CPKCS11AttributesDlg::UpdateButtons()
{
    const std::vector<int> selected = SelectedRows();
    m_save->setEnabled(model.SaveEnabled(selected));
    m_copy->setEnabled(model.CopyEnabled(selected));
    m_save->setText(Pkcs11AttributesModel::SaveButtonText(selected.size()));
}

// Returns true once an id is recognised, even if its handler then refuses to act, for example
// because nothing is selected.
bool CPKCS11AttributesDlg::OnCommand(int id)
{
    switch (id) {
    case kCtlSaveAttribute:
    case kCmdSaveValue:
        OnSaveAttributes();
        return true;
    case kCtlCopy:
    case kCmdCopy:
        OnCopy();
        return true;
    case kCmdSelectAll:
        m_list->selectAll();
        return true;
    case kCmdShowContent:
        OnShowContent();
        return true;
    default:
        return false;
    }
}

void CPKCS11AttributesDlg::OnCopy()
{
    const std::vector<int> selected = SelectedRows();
    // Needed because CopyEnabled lets the button stay active without a selection when
    // grayOutUnavailable is off.
    if (selected.empty()) {
        ShowMessageBox(this, U("Nic nie jest zaznaczone"), QString(), MB_OK | MB_ICONWARNING);
        return;
    }
    PutTextOnClipboard(model.CopyText(selected));
}

void CPKCS11AttributesDlg::OnSaveAttributes()
{
    const std::vector<int> selected = SelectedRows();
    if (selected.empty()) {
        ShowMessageBox(this, U("Nic nie jest zaznaczone!\n\nNależy zaznaczyć atrybut, którego zawartość ma być zapisana"),
                       U("Eksport atrybutu"), MB_OK | MB_ICONWARNING);
        return;
    }
    if (selected.size() == 1)
        SaveOne(selected.front());
    else
        SaveMany(selected);
}

void CPKCS11AttributesDlg::SaveOne(int row)
{
    const CK_ATTRIBUTE *record = model.RecordOfRow(row);
    if (!record)
        return;  // the handle row
    // A single record without a value is refused here, whereas SaveMany writes an empty file for
    // it.
    if (!Pkcs11AttributesModel::HasValue(*record)) {
        ShowMessageBox(this, U("Atrybut nie posiada wartości!"), U("Eksport atrybutu"), MB_OK | MB_ICONWARNING);
        return;
    }
    const QString lastFolder = ReadLastFolder();
    const QString name = Pkcs11AttributesModel::AttributeName(record->type);
    // With "/tmp" remembered, CKA_VALUE is proposed as "/tmp/CKA_VALUE.bin". With no folder
    // remembered only "CKA_VALUE" is proposed, and the default suffix set below supplies the
    // extension.
    QFileDialog dialog(this, QString(), lastFolder.isEmpty() ? name : lastFolder + u'/' + name + U(".bin"));
    dialog.setObjectName(QStringLiteral("saveAttributeDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setDefaultSuffix(U("bin"));
    dialog.setNameFilters({U("Pliki binarne (*.bin)"), U("Wszystkie pliki (*.*)")});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().front();
    if (path.isEmpty())
        return;
    // WriteValueFile puts in its own reason only when errno is 0, so an old value left here would
    // be reported as the cause.
    errno = 0;
    if (!Pkcs11AttributesModel::WriteValueFile(path, *record))
        ShowMessageBox(this, Pkcs11AttributesModel::ValueFileFailureText(path, errno), U("Zapis atrybutu"),
                       MB_OK | MB_ICONERROR);
    // Also reached after a failed write, so the chosen folder is remembered either way.
    WriteUserString(kLastFolderValue, FolderOfPath(path));
}

void CPKCS11AttributesDlg::SaveMany(const std::vector<int> &rows)
{
    QString folder = ReadLastFolder();
    const int chosen = BrowseForFolder(this,
                                       U("Wskaż folder do zapisania zaznaczonych atrybutów\nZapisane zostaną pliki o "
                                         "nazwach jak atrybuty, z rozszerzeniem .bin"),
                                       folder);
    // Only a result of 1 counts as a chosen folder; with any other nothing is checked or written.
    if (chosen == 1) {
        for (const QString &file : model.FolderFiles(folder, rows)) {
            if (!QFileInfo::exists(file))
                continue;
            // One question covers all the files: the first existing one triggers it, and consent
            // leaves the loop. Any other answer returns before a file is written or the folder is
            // remembered.
            if (ShowMessageBox(this,
                               U("W podanym katalogu znajduje się jeden lub więcej plików o takich samych nazwach, jak "
                                 "pliki zapisywanych atrybutów. Czy chcesz je zastąpić?\nJeśli nie, wybierz Anuluj i "
                                 "wybierz inny folder do zapisu lub ręcznie zmień nazwy istniejących plików"),
                               U("Zapis atrybutów"), MB_OKCANCEL | MB_ICONWARNING) != IDOK)
                return;
            break;
        }
        CString failure;
        const int saved = model.WriteFolderFiles(folder, rows, &failure);
        bool warning = false;
        const QString text =
            Pkcs11AttributesModel::SavedMessage(saved, static_cast<int>(rows.size()), failure, warning);
        ShowMessageBox(this, text, U("Zapis atrybutów"), MB_OK | (warning ? MB_ICONWARNING : MB_ICONINFORMATION));
    }
    // Runs after a partly failed export too, and also when no folder was chosen, provided that the
    // variable is not empty.
    if (!folder.isEmpty())
        WriteUserString(kLastFolderValue, folder);
}

void CPKCS11AttributesDlg::OnShowContent()
{
    if (!model.HasAttributes() || m_list->topLevelItemCount() == 0)
        return;
    const std::vector<int> selected = SelectedRows();
    const CK_ATTRIBUTE *record = selected.size() == 1 ? model.RecordOfRow(selected.front()) : nullptr;
    // The count is tested before the record because record is also null for a wrong count. That
    // case gets a message, while the handle row is passed over silently.
    if (selected.size() != 1) {
        ShowMessageBox(this, U("Należy wybrać jeden atrybut, którego dane mają być pokazane."),
                       U("Pokaż zawartosć atrybutu"), MB_OK | MB_ICONWARNING);
        return;
    }
    if (!record)
        return;  // the handle row has no record behind it
    std::vector<std::uint8_t> data;
    // An unavailable record carries an all-ones length that must not reach assign. Such a record,
    // like an empty one, opens the viewer with no bytes.
    if (Pkcs11AttributesModel::HasValue(*record)) {
        const auto *bytes = static_cast<const std::uint8_t *>(record->pValue);
        data.assign(bytes, bytes + record->ulValueLen);
    }
    const QString name = Pkcs11AttributesModel::AttributeName(record->type);
    CTextDialog viewer(U("Zawartość atrybutu %1").arg(name), model.titleIcon, name, std::move(data),
                       Pkcs11AttributesModel::StartingView(record->type), this);
    viewer.exec();
}

void CPKCS11AttributesDlg::contextMenuEvent(QContextMenuEvent *event)
{
    const QPoint local = m_list->viewport()->mapFromGlobal(event->globalPos());
    const bool fromKeyboard = event->reason() == QContextMenuEvent::Keyboard;
    // The position is checked only for the mouse. A menu asked for by keyboard opens even if the
    // reported point lies outside the list.
    if (!fromKeyboard && !m_list->viewport()->rect().contains(local)) {
        QDialog::contextMenuEvent(event);
        return;
    }
    const std::vector<int> selected = SelectedRows();
    // Information pairs have their own menu. For attributes, no row or one row selected gives the
    // singular menu, and two or more the plural one.
    int menuId = kMenuInfoPairs;
    if (model.HasAttributes())
        menuId = selected.size() < 2 ? kMenuAttribute : kMenuAttributes;
    CMenuEx *menu = LoadMenuResource(menuId, this);
    if (!menu)
        return;
    const CTokendeskApp *app = CTokendeskApp::Instance();
    // Added only in service mode and only to the singular menu. It has to happen before the loop
    // below, which also sets the state of this item.
    if (menuId == kMenuAttribute && app && app->IsServiceMode())
        InsertMenuCommand(menu, kCmdSaveValue, kCmdShowContent, U("Pokaż zawartość atrybutu"));
    // Without this flag the items keep the state they were loaded with, and the handlers deal with
    // unsuitable selections. With it, "select all" is disabled once every row is selected, for
    // example 5 of 5.
    if (model.grayOutUnavailable) {
        for (QAction *action : menu->actions()) {
            const int id = action->data().toInt();
            if (id == kCmdSaveValue)
                action->setEnabled(model.SaveEnabled(selected));
            else if (id == kCmdCopy)
                action->setEnabled(!selected.empty());
            else if (id == kCmdSelectAll)
                action->setEnabled(static_cast<int>(selected.size()) < m_list->topLevelItemCount());
            else if (id == kCmdShowContent)
                action->setEnabled(model.ShowContentEnabled(selected));
        }
    }
    // A keyboard request places the menu at the top left corner of the list's viewport, since
    // there is no click position to use.
    const QPoint at = fromKeyboard ? m_list->viewport()->mapToGlobal(QPoint(0, 0)) : event->globalPos();
    TrackPopupMenuAtCursor(menu, this, &at, 0, kTrackImages);
    // A menu is loaded for each request, so it is deleted here and does not pile up while the
    // dialog is open.
    delete menu;
}
