/*
 * Puts Qt widgets over the certificate request models, which hold the data and make the decisions.
 * A panel view copies its controls into its model with ReadControls, lets the model act, then
 * shows the outcome with WriteControls; m_writing mutes the signal handlers while controls are
 * being filled. The request dialog creates a panel once its model reports it as created, and reads
 * the visible one before changing type or accepting. Menus come from the models as MenuSpecItem
 * lists and yield a command id. Widgets carry control ids as object names, which is how they are
 * found again.
 */
#include "src/TokenDesk/requestviews.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <map>

#include "src/TokenDesk/commandids.h"
#include "src/TokenDesk/editlistctrl.h"
#include "src/TokenDesk/imageholder.h"
#include "src/TokenDesk/pinwidgets.h"
#include "src/TokenDesk/requestbuilders.h"
#include "src/TokenDesk/shellwidgets.h"
#include "src/TokenDesk/text3dstatic.h"
#include "src/TokenDesk/tokendeskapp.h"

namespace {

QString U(const char *utf8) { return QString::fromUtf8(utf8); }
// Object names are decimal ids, so Focus can look a widget up by id and UpdateToolbarState can
// turn an action's name back into its command.
QString Id(int id) { return QString::number(id); }

// The button colour of the widget's palette goes into the picture, so the views fetch it again
// when the palette changes.
QPixmap InfoImage(const QWidget *widget)
{
    return CTokendeskApp::GetImageHolder().GetPixmap(23, 32, widget->palette().color(QPalette::Button));
}

QLabel *WrappedLabel(const char *text, QWidget *parent)
{
    auto *label = new QLabel(U(text), parent);
    label->setWordWrap(true);
    return label;
}

// Refills the box with the item ids as user data. An index outside the list selects nothing: with
// three items, 2 selects the last one, while 3 or -1 gives -1. Clearing and adding items emit
// index changes, so the panels call this with m_writing set.
void SetComboItems(QComboBox *combo, const std::vector<AlgorithmItem> &items, int selected)
{
    combo->clear();
    for (const AlgorithmItem &item : items)
        combo->addItem(item.text, item.id);
    combo->setCurrentIndex(selected >= 0 && selected < combo->count() ? selected : -1);
}

// The key file filters of the CV panel's open dialog.
const char *const kKeyFileFilter =
    "Wszystkie rozpoznawane typy kluczy prywatnych|*.p12;*.pfx;*.pkcs8;*.bin;*.key;*.pvk;*.pkcs1;*.txt;*.pem;*.ppk;"
    "id_rsa*;id_dsa|Pliki PKCS#12/PFX (*.p12,*.pfx)|*.p12;*.pfx|Pliki PKCS#8 (*.pkcs8,*.bin,*.key)|*.pkcs8;*.bin;"
    "*.key|Pliki tekstowe PEM/openssl (*.pem,*.txt,*.key)|*.pem;*.txt;*.key|Pliki kluczy RSA PKCS#1 (*.pkcs1,*.bin,"
    "*.key)|*.pkcs1;*.bin;*.key|Pliki kluczy prywatnych PuTTY/SSH (*.ppk,*.key)|*.ppk;*.key;id_rsa*;id_dsa|Pliki PVK "
    "(*.pvk)|*.pvk|Wszystkie pliki (*.*)|*.*||";

// Walks the tree depth first, making one CMenuEx per popup with the enclosing menu as its Qt
// parent, which deletes it. All levels write into the same `images` table, so an id used twice
// ends up with the image of its last item.
void AddItems(CMenuEx *menu, const std::vector<MenuSpecItem> &items, std::map<int, int> &images)
{
    for (const MenuSpecItem &item : items) {
        if (item.separator) {
            menu->addSeparator();
            continue;
        }
        if (item.popup) {
            auto *sub = new CMenuEx(menu);
            sub->setTitle(item.text);
            AddItems(sub, item.children, images);
            menu->addMenu(sub);
            continue;
        }
        QAction *action = menu->addAction(item.text);
        action->setData(item.id);
        action->setObjectName(Id(item.id));
        action->setEnabled(item.enabled);
        // A command is checkable only while it is checked, so an unchecked one looks like an
        // ordinary item rather than an empty check box.
        action->setCheckable(item.checked);
        action->setChecked(item.checked);
        images[item.id] = item.image;
    }
}

// OK (1, default) and "Anuluj" (2) of a dialog, wired to its accept and reject.
QDialogButtonBox *OkCancelButtons(QDialog *dialog, const QString &okText)
{
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *ok = buttons->addButton(okText, QDialogButtonBox::AcceptRole);
    ok->setObjectName(Id(IDOK));
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(U("Anuluj"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(Id(IDCANCEL));
    // QDialog::accept is virtual, so this connection reaches the accept overrides below, which may
    // keep the dialog open.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

}  // namespace

// ---- prompts and menus ----

int WidgetRequestUi::Message(const CString &text, const CString &caption, unsigned style)
{
    return ShowMessageBox(m_owner, text, caption, style);
}

bool WidgetRequestUi::AskText(const CString &prompt, const CString &caption, CString &value)
{
    return ShowInputDialog(m_owner, value, prompt, caption, 0) == IDOK;
}

bool WidgetRequestUi::AskPassword(const CString &prompt, const CString &caption, CString &value)
{
    return ShowPasswordDialog(m_owner, value, prompt, caption) == IDOK;
}

// The dialog works on a copy of the mask in its own model; `bits` is written only after the dialog
// is accepted, so cancelling leaves the caller's value as it was.
bool WidgetRequestUi::AskKeyUsage(std::uint32_t &bits, const CString &prompt)
{
    CKeyUsageView dialog(m_owner);
    dialog.model.keyUsageBits = bits;
    dialog.model.promptText = prompt;
    if (dialog.exec() != QDialog::Accepted)
        return false;
    bits = dialog.model.keyUsageBits;
    return true;
}

bool WidgetRequestUi::ChooseKeyFile(CString &path)
{
    // `path` serves both ways: its old value tells the dialog where to start, and it is
    // overwritten only when a file has been accepted.
    QFileDialog dialog(m_owner, QString(), path);
    dialog.setObjectName(QStringLiteral("keyFileDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(RequestNameFilters(kKeyFileFilter));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    path = dialog.selectedFiles().front();
    return !path.isEmpty();
}

void WidgetRequestUi::Focus(int controlId)
{
    // Both request panels give their signature algorithm box the name 1054, so a lookup by id can
    // find two widgets when the owner holds both panels. The one not hidden within the owner gets
    // the focus; an id with no such widget changes nothing.
    for (QWidget *widget : m_owner->findChildren<QWidget *>(Id(controlId))) {
        if (widget->isVisibleTo(m_owner)) {
            widget->setFocus();
            return;
        }
    }
}

void AddMenuSpecItems(CMenuEx *menu, const std::vector<MenuSpecItem> &items)
{
    // The callback holds the table through the shared pointer, so the images stay available after
    // this function returns and for as long as the menu keeps the callback. Ids missing from the
    // table give -1, the same value as an item's default image.
    auto table = std::make_shared<std::map<int, int>>();
    AddItems(menu, items, *table);
    menu->SetImageCallback([table](int id) {
        auto it = table->find(id);
        return it == table->end() ? -1 : it->second;
    });
}

int RunMenuSpec(QWidget *owner, const std::vector<MenuSpecItem> &items, const QPoint &at, unsigned flags,
                int minimumWidth)
{
    // The menu lives on the stack and is gone when this returns, so the choice comes back as a
    // command id through kTrackReturnCommand instead of through action signals. A minimum width of
    // zero or less leaves the menu at its natural size.
    CMenuEx menu(owner);
    AddMenuSpecItems(&menu, items);
    if (minimumWidth > 0)
        menu.setMinimumWidth(minimumWidth);
    return TrackPopupMenuAtCursor(&menu, owner, &at, 0, flags | kTrackImages | kTrackReturnCommand);
}

// Turns a filter string of name and pattern pairs divided by bars into Qt name filters. "Pliki PVK
// (*.pvk)|*.pvk||" splits into the name, the pattern and two empty parts; the first pair gives
// "Pliki PVK (*.pvk) (*.pvk)" and the empty name ends the loop. Qt reads the patterns from the
// last parentheses and wants spaces between them, so "*.p12;*.pfx" becomes "*.p12 *.pfx". The
// order of the pairs is kept, which ChooseRequestFile counts on.
QStringList RequestNameFilters(const char *filter)
{
    const QStringList parts = U(filter).split(u'|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        QString patterns = parts[i + 1];
        out.push_back(parts[i] + QStringLiteral(" (") + patterns.replace(u';', u' ') + u')');
    }
    return out;
}

// Returns the accepted path, or an empty string on cancel, when `filterIndex` keeps the caller's
// value. The index counts from 1 in the order of the filter string, and SaveRequestFile compares
// it to pick the file format.
QString ChooseRequestFile(QWidget *owner, const RequestFileDialog &file, int &filterIndex)
{
    QFileDialog dialog(owner, U(file.title), U(file.defaultName) + u'.' + U(file.extension));
    dialog.setObjectName(QStringLiteral("requestFileDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(U(file.extension));
    const QStringList filters = RequestNameFilters(file.filter);
    dialog.setNameFilters(filters);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    // The chosen filter as shown (its patterns hidden) or whole.
    const QString chosen = dialog.selectedNameFilter();
    // With filters "A (*.a)" and "B (*.b)", a chosen "B" is matched by the prefix "B (" of the
    // second and gives 2. If nothing matches, the index stays 1.
    filterIndex = 1;
    for (int i = 0; i < filters.size(); ++i)
        if (filters[i] == chosen || filters[i].startsWith(chosen + QStringLiteral(" (")))
            filterIndex = i + 1;
    return dialog.selectedFiles().front();
}

// Asks for a file, writes the request and reports the result; true only after a successful write.
// Type 1 uses the PKCS#10 file names and messages, and any other type those of the CV request.
// Cancelling the file dialog returns false without a message.
bool SaveRequestFile(QWidget *owner, int requestType, const std::vector<std::uint8_t> &request)
{
    const RequestFileDialog &names = requestType == 1 ? Pkcs10FileDialog() : CvFileDialog();
    QString path;
    for (;;) {
        int filter = 1;
        path = ChooseRequestFile(owner, names, filter);
        if (path.isEmpty())
            return false;
        // Each pass starts again from the untouched request, so a conversion made for one attempt
        // can't carry over to the next. Only the second filter of a type 1 request replaces the
        // bytes with PEM text; other choices write them as they came.
        std::vector<std::uint8_t> bytes = request;
        if (requestType == 1 && filter == 2) {
            const std::string pem = Pkcs10Pem(request);
            bytes.assign(pem.begin(), pem.end());
        }
        const CString error = WriteRequestFile(path, bytes);
        if (error.isEmpty())
            break;
        ShowMessageBox(owner, error, U("Zapis zgłoszenia"), MB_OK | MB_ICONERROR);
        // After a failed write a type 1 request is given up, while a CV request goes back to the
        // file dialog so that another place can be chosen.
        if (requestType == 1)
            return false;
    }
    CString done = U("Zgłoszenie certyfikacyjne zostało zapisane w pliku. Należy je dostarczyć do urzędu "
                     "certyfikacyjnego.");
    if (requestType == 1)
        done += U("\nUtworzony tam certyfikat można później umieścić na karcie.");
    // The dialog may have added the extension to the typed name.
    done += U("\n\nPlik zgłoszenia: %1").arg(QDir::toNativeSeparators(path));
    ShowMessageBox(owner, done, U("Zgłoszenie certyfikacyjne"), MB_OK | MB_ICONINFORMATION);
    return true;
}

// ---- key usage dialog ----

CKeyUsageView::CKeyUsageView(QWidget *parent) : QDialog(parent)
{
    // The list stays empty here, because the ticks depend on the mask the caller puts into the
    // model after construction; exec fills it.
    setObjectName(Id(124));
    setWindowTitle(U("Użycie klucza"));
    m_prompt = new QLabel(U("Wybierz wymagane przeznaczenie klucza:"), this);
    m_prompt->setObjectName(Id(1074));
    m_list = new QListWidget(this);
    m_list->setObjectName(Id(1073));
    QDialogButtonBox *buttons = OkCancelButtons(this, U("OK"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_prompt);
    layout->addWidget(m_list, 1);
    layout->addWidget(buttons);
    resize(300, 280);
}

// The caller sets the model's mask and prompt first. OnInitDialog has to run before the rows are
// made, since their check marks are taken from model.ticked; an empty prompt keeps the text set in
// the constructor. Clearing the list first lets the dialog be run more than once without doubling
// its rows.
int CKeyUsageView::exec()
{
    if (!model.promptText.isEmpty())
        m_prompt->setText(model.promptText);
    model.OnInitDialog();
    m_list->clear();
    for (int i = 0; i < CKeyUsageDlg::kItemCount; ++i) {
        auto *item = new QListWidgetItem(CKeyUsageDlg::ItemTexts()[static_cast<std::size_t>(i)], m_list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(model.ticked[static_cast<std::size_t>(i)] ? Qt::Checked : Qt::Unchecked);
    }
    return QDialog::exec();
}

// Copies the check marks back by row number, so rows must stay in the order of ItemTexts. The
// model then judges the choice: when OnOK returns false the dialog stays open with the ticks as
// they are. The test against count() covers a list that exec has not filled yet.
void CKeyUsageView::accept()
{
    for (int i = 0; i < CKeyUsageDlg::kItemCount && i < m_list->count(); ++i)
        model.ticked[static_cast<std::size_t>(i)] = m_list->item(i)->checkState() == Qt::Checked;
    if (model.OnOK(m_ui))
        QDialog::accept();
}

// ---- PKCS#10 panel ----

CPkcs10PanelView::CPkcs10PanelView(CPkcs10RequestPanel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    // The view keeps a reference to the model, which must therefore outlive it. The controls get
    // their contents from the first WriteControls call, not here; only the list's type choices are
    // loaded now.
    setObjectName(Id(409));
    m_algorithms = new QComboBox(this);
    m_algorithms->setObjectName(Id(1054));
    m_usageEnabled = new QCheckBox(U("&Zastosowanie klucza:"), this);
    m_usageEnabled->setObjectName(Id(1072));
    m_usage = new QComboBox(this);
    m_usage->setObjectName(Id(1051));
    auto *dnLabel = new QLabel(U("  &Identyfikator wyróżniający, który zostanie umieszczony w zgłoszeniu"), this);
    dnLabel->setObjectName(Id(1026));
    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("dnToolbar"));
    m_toolbar->setIconSize(QSize(16, 16));
    m_toolbar->setFixedHeight(24);
    m_list = new EditListCtrl(this);
    m_list->setObjectName(Id(1024));
    dnLabel->setBuddy(m_list);
    m_icon = new QLabel(this);
    m_icon->setObjectName(Id(1100));
    auto *algorithmLabel = new QLabel(U("Algorytm podpisu:"), this);
    algorithmLabel->setBuddy(m_algorithms);

    struct Button {
        int id;
        int image;
        const char *tip;
    } buttons[] = {{kCmdDnEditRow, 0, "Dodaj nowy (F2)"},         {kCmdDnDeleteRow, 1, "Usuń (Del)"},
                   {kCmdDnRowUp, 2, "Przenieś w górę (Alt+Up)"}, {kCmdDnRowDown, 3, "Przenieś w dół (Alt+Down)"},
                   {0, 0, nullptr},                              {kCmdDnClearAll, 5, "Wyczyść wszystko (Alt+F8)"},
                   {0, 0, nullptr},                              {kCmdDnSaveLoadMenu, 4, "Zapisz DN-a... (F9)"}};
    // Runs parallel to `buttons`, entry by entry, with empty sequences at the two separators. F9,
    // for example, is at index 7 in line with the save and load button. A button added to or moved
    // in one array needs the same change in the other.
    const QKeySequence keys[] = {QKeySequence(Qt::Key_F2),          QKeySequence(Qt::Key_Delete),
                                 QKeySequence(QStringLiteral("Alt+Up")), QKeySequence(QStringLiteral("Alt+Down")),
                                 QKeySequence(),                    QKeySequence(QStringLiteral("Alt+F8")),
                                 QKeySequence(),                    QKeySequence(Qt::Key_F9)};
    for (std::size_t i = 0; i < std::size(buttons); ++i) {
        // A null tip marks a separator; it gets neither a command id as its name nor an image
        // number as its data.
        if (buttons[i].tip == nullptr) {
            m_toolbar->addSeparator();
            continue;
        }
        QAction *action = m_toolbar->addAction(U(buttons[i].tip));
        action->setObjectName(Id(buttons[i].id));
        // The image number is kept as the action's data because SetIcons has to fetch the icon
        // again after a palette change; the command id is in the object name.
        action->setData(buttons[i].image);
        action->setToolTip(U(buttons[i].tip));
        if (buttons[i].id != kCmdDnEditRow) {
            // F2 and Space belong to the list's own editing.
            action->setShortcut(keys[i]);
            // Such a shortcut works while a widget holding the action, or a child of that widget,
            // has the focus. The list is not inside the toolbar, so the action is added to the
            // list as well; without that the keys would do nothing while the user is in the list.
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            m_list->addAction(action);
        }
        // The lambda outlives the local array, so it takes the id by value.
        const int id = buttons[i].id;
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    }
    // Needs the finished set of actions and m_icon, and comes before the width is fixed because
    // the size hint is to be taken from the buttons with their icons.
    SetIcons();
    // As wide as its buttons.
    m_toolbar->setFixedWidth(m_toolbar->sizeHint().width());

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(algorithmLabel, 0, 0);
    layout->addWidget(m_algorithms, 0, 1);
    layout->addWidget(m_usageEnabled, 1, 0);
    layout->addWidget(m_usage, 1, 1);
    auto *dnLine = new QHBoxLayout;
    dnLine->addWidget(dnLabel, 1);
    dnLine->addWidget(m_toolbar, 0, Qt::AlignRight);
    layout->addLayout(dnLine, 2, 0, 1, 2);
    layout->addWidget(m_list, 3, 0, 1, 2);
    auto *info = new QHBoxLayout;
    info->addWidget(m_icon, 0, Qt::AlignTop);
    info->addWidget(WrappedLabel("W zgłoszeniu umieszczane są elementy, które mają się znaleźć w certyfikacie. W "
                                 "szczególności może to być identyfikator wyróżniający podmiot certyfikatu (imię, "
                                 "nazwisko, organizacja i inne) oraz można również zawrzeć planowane przeznaczenie "
                                 "certyfikatu.",
                                 this),
                    1);
    layout->addLayout(info, 4, 0, 1, 2);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(3, 1);

    m_list->SetColumnHeaders(U("Typ"), U("Wartość"));
    for (const CString &choice : CPkcs10RequestPanel::TypeChoices())
        m_list->AddChoice(choice);
    m_list->header()->resizeSection(0, 200);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // CollectDn works on the model, so the edited cells are read into it first, and the controls
    // are then rewritten from whatever it leaves there.
    m_list->onEditEnded = [this] {
        ReadControls();
        m_model.CollectDn();
        WriteControls();
    };
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &point) { ShowListMenu(m_list->viewport()->mapToGlobal(point)); });
    // Rebuilding the list in WriteControls moves the current item several times. Those changes are
    // ignored, and WriteControls updates the toolbar once at its end.
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this] {
        if (!m_writing)
            UpdateToolbarState();
    });
    // Refilling the box passes through other indexes, such as -1 after clearing. Without the test
    // they would overwrite the model's choice while it is being shown.
    connect(m_algorithms, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
        if (!m_writing)
            m_model.SetSelectedAlgorithmIndex(index);
    });
    connect(m_usageEnabled, &QCheckBox::toggled, this, [this](bool on) {
        if (m_writing)
            return;
        m_model.OnKeyUsageEnabledChanged(on);
        m_usage->setEnabled(on);
    });
    // `activated` comes from the user's choice and not from setCurrentIndex, so no m_writing test
    // is needed. The index is handed over as an argument because ReadControls does not read this
    // box.
    connect(m_usage, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        ReadControls();
        m_model.OnKeyUsageChoiceChanged(index);
        WriteControls();
    });
}

// Icons are fetched for the current button colour, so this runs once from the constructor and
// again on each palette change. Separators are passed over, as they have no image number and would
// otherwise read as image 0.
void CPkcs10PanelView::SetIcons()
{
    const CImageObjectHolder &holder = CTokendeskApp::GetImageHolder();
    const QColor face = palette().color(QPalette::Button);
    for (QAction *action : m_toolbar->actions())
        if (!action->isSeparator())
            action->setIcon(holder.GetIcon(action->data().toInt(), face));
    m_icon->setPixmap(InfoImage(this));
}

void CPkcs10PanelView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        SetIcons();
}

// Replaces the model's rows with the cells on screen, so it has to run before the model acts on
// them. The list reports its selection as an index plus one: 3 means row 2, and 0 becomes -1,
// which this view treats as no row. The key usage choice is not read here; its own handler passes
// it to the model.
void CPkcs10PanelView::ReadControls()
{
    m_model.SetSelectedAlgorithmIndex(m_algorithms->currentIndex());
    m_model.keyUsageEnabled = m_usageEnabled->isChecked() ? 1 : 0;
    auto &rows = m_model.MutableRows();
    rows.clear();
    for (int i = 0; i < m_list->RowCount(); ++i)
        rows.push_back({m_list->GetCellText(i, 0), m_list->GetCellText(i, 1)});
    m_model.selectedRow = m_list->GetSelectedIndexPlusOne() - 1;
}

// Shows the model's state in every control. m_writing is a plain flag, so an early return added
// between setting and clearing it would leave the handlers muted for good. Callers with unsaved
// input run ReadControls first, as this overwrites the controls.
void CPkcs10PanelView::WriteControls()
{
    m_writing = true;
    SetComboItems(m_algorithms, m_model.Algorithms(), m_model.SelectedAlgorithmIndex());
    m_usageEnabled->setChecked(m_model.keyUsageEnabled != 0);
    m_usage->clear();
    for (const CString &text : m_model.KeyUsageTexts())
        m_usage->addItem(text);
    m_usage->setCurrentIndex(m_model.keyUsageChoice);
    m_usage->setEnabled(m_model.keyUsageEnabled != 0);
    // The rows are rebuilt only when no cell is being edited, because deleting them would take
    // away the row under the editor. The selection is restored last, once the rows exist.
    if (m_list->GetEditState() == 0) {
        m_list->DeleteAllRows();
        for (const auto &row : m_model.Rows())
            m_list->AddRow(row.type, row.value);
        m_list->SelectRow(m_model.selectedRow);
    }
    m_writing = false;
    UpdateToolbarState();
}

// Stores the list's current selection in the model first, so that IsAddRowSelected and
// IsCommandEnabled answer for the row now on screen. It is also called by itself when only the
// selection has changed, without a full ReadControls.
void CPkcs10PanelView::UpdateToolbarState()
{
    m_model.selectedRow = m_list->GetSelectedIndexPlusOne() - 1;
    for (QAction *action : m_toolbar->actions()) {
        const int id = action->objectName().toInt();
        // The edit button stays enabled and changes its text instead: with no row or the adding
        // row selected it offers to add, otherwise to edit.
        if (id == kCmdDnEditRow) {
            const bool adding = m_model.selectedRow < 0 || m_model.IsAddRowSelected();
            const QString tip = adding ? U("Dodaj nowy (F2)") : U("Edytuj (F2)");
            action->setText(tip);
            action->setToolTip(tip);
        } else if (id == kCmdDnClearAll) {
            action->setEnabled(!m_model.Rows().empty());
        } else if (id != 0 && id != kCmdDnSaveLoadMenu) {
            // Separators have an empty name, which converts to 0 and is skipped. The save and load
            // button is left out too, so it stays enabled whatever is selected.
            action->setEnabled(m_model.IsCommandEnabled(id));
        }
    }
}

bool CPkcs10PanelView::DnListHasFocus() const { return m_list->hasFocus(); }

// Used by the edit command and by the request dialog's accept. With nothing selected it edits the
// row at RowCount(), one past the last counted row: for two rows that is index 2. A list with no
// items at all is left alone, since there is nothing to open an editor on.
void CPkcs10PanelView::BeginEditCurrentRow()
{
    if (m_list->topLevelItemCount() == 0)
        return;
    int row = m_list->GetSelectedIndexPlusOne() - 1;
    if (row < 0)
        row = m_list->RowCount();
    m_list->setFocus();
    m_list->BeginEdit(row);
}

// Reads the controls first, so the selection and the enabled states match what is on screen. A
// real row gets the change, delete and move commands, while the adding row or no selection gets
// just the add command, which has the same id as change. Choices from the save and load submenu
// return through the same id and also go to OnCommand.
void CPkcs10PanelView::ShowListMenu(const QPoint &at)
{
    ReadControls();
    const bool realRow = m_model.selectedRow >= 0 && !m_model.IsAddRowSelected();
    std::vector<MenuSpecItem> menu;
    menu.push_back(MenuSpecItem::Popup(U("Ładuj / &zapisz"), m_model.SaveLoadMenu()));
    menu.push_back(MenuSpecItem::Separator());
    auto command = [&](int id, const char *text, int image) {
        MenuSpecItem item = MenuSpecItem::Command(id, U(text), m_model.IsCommandEnabled(id));
        item.image = image;
        menu.push_back(item);
    };
    if (realRow) {
        command(kCmdDnEditRow, "&Zmień...", 0);
        command(kCmdDnDeleteRow, "&Usuń", 1);
        command(kCmdDnRowUp, "Przenieś w &górę", 2);
        command(kCmdDnRowDown, "Przenieś w &dół", 3);
    } else {
        command(kCmdDnEditRow, "&Dodaj nowy...", 0);
    }
    menu.push_back(MenuSpecItem::Separator());
    command(kCmdDnClearAll, "&Wyczyść wszystko...", 5);
    const int id = RunMenuSpec(this, menu, at);
    if (id > 0)
        OnCommand(id);
}

// The common entry for toolbar buttons, shortcuts and both menus. Editing a row is the view's own
// work and returns without asking the model. The save and load button only opens a menu, whose
// choice comes back through this method. Any other id goes to the model, and the controls are
// rewritten even if it was not handled.
bool CPkcs10PanelView::OnCommand(int id)
{
    ReadControls();
    if (id == kCmdDnEditRow) {
        BeginEditCurrentRow();
        UpdateToolbarState();
        return true;
    }
    if (id == kCmdDnSaveLoadMenu) {
        QWidget *bar = m_toolbar;
        const int chosen = RunMenuSpec(this, m_model.SaveLoadMenu(), bar->mapToGlobal(QPoint(0, bar->height())));
        if (chosen > 0)
            OnCommand(chosen);
        return true;
    }
    const bool handled = m_model.OnCommand(id);
    WriteControls();
    return handled;
}

// ---- CV panel ----

namespace {

// The card-key list: its drop-down opens the key menu instead.
class KeyMenuCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> onPopup;
    // The base method is not called, so Qt's own list never opens; the box just displays the one
    // text that WriteControls puts in it.
    void showPopup() override
    {
        if (onPopup)
            onPopup();
    }
};

}  // namespace

// Keeps a reference to the model, which has to outlive the view, and builds the controls without
// contents; WriteControls fills them. Names such as 1054 and 1100 are shared with the PKCS#10
// panel, so a lookup by name from the dialog can find both.
CCvPanelView::CCvPanelView(CCvCertRequestPanel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(Id(408));
    auto *request = new QGroupBox(U("Parametry zgłoszenia"), this);
    m_algorithms = new QComboBox(request);
    m_algorithms->setObjectName(Id(1054));
    m_chr = new QLineEdit(request);
    m_chr->setObjectName(Id(1120));
    m_carUsed = new QCheckBox(U("&CAR - Certification Authority Reference:"), request);
    m_carUsed->setObjectName(Id(1160));
    m_car = new QLineEdit(request);
    m_car->setObjectName(Id(1117));
    auto *algorithmLabel = new QLabel(U("&Algorytm podpisu:"), request);
    algorithmLabel->setBuddy(m_algorithms);
    auto *chrLabel = new QLabel(U("C&HR - Certificate Holder Reference:"), request);
    chrLabel->setBuddy(m_chr);
    auto *requestLayout = new QGridLayout(request);
    requestLayout->addWidget(algorithmLabel, 0, 0);
    requestLayout->addWidget(m_algorithms, 0, 1);
    requestLayout->addWidget(chrLabel, 1, 0);
    requestLayout->addWidget(m_chr, 1, 1);
    requestLayout->addWidget(m_carUsed, 2, 0);
    requestLayout->addWidget(m_car, 2, 1);
    requestLayout->setColumnStretch(1, 1);

    auto *external = new QGroupBox(U("Zewnętrzny podpis:"), this);
    const char *kindTexts[] = {"&Brak zewnętrznego podpisu", "Użyj klucza z &karty", "Użyj klucza prywatnego z &pliku"};
    const int kindIds[] = {1119, 1121, 1123};
    auto *kinds = new QHBoxLayout;
    // The position of a button is the model's externalKind: 0 for no external signature, 1 for a
    // card key, 2 for a key file. ReadControls and WriteControls use the same numbering, so texts,
    // ids and kinds must stay in the same order.
    for (int i = 0; i < 3; ++i) {
        m_kinds[i] = new QRadioButton(U(kindTexts[i]), external);
        m_kinds[i]->setObjectName(Id(kindIds[i]));
        kinds->addWidget(m_kinds[i]);
        // One change of choice toggles two buttons, the old one off and the new one on. Only the
        // second is acted on, so the model is updated once.
        connect(m_kinds[i], &QRadioButton::toggled, this, [this](bool on) {
            if (!on || m_writing)
                return;
            ReadControls();
            m_model.UpdateExternalControls();
            WriteControls();
        });
    }
    m_keyLabel = new QLabel(external);
    m_keyLabel->setObjectName(Id(1136));
    auto *cardKey = new KeyMenuCombo(external);
    cardKey->onPopup = [this] { OnKeyMenu(); };
    m_cardKey = cardKey;
    m_cardKey->setObjectName(Id(1122));
    m_keyFile = new QLineEdit(external);
    m_keyFile->setObjectName(Id(1124));
    // The path is shown but not typed: it reaches the model through OnChooseKeyFile, and
    // ReadControls does not read this field back.
    m_keyFile->setReadOnly(true);
    m_chooseFile = new QPushButton(U("..."), external);
    m_chooseFile->setObjectName(Id(1125));
    m_externalLabel = new QLabel(U("Algorytm podpisu &zewnętrznego:"), external);
    m_externalLabel->setObjectName(Id(1138));
    m_external = new QComboBox(external);
    m_external->setObjectName(Id(1056));
    m_externalLabel->setBuddy(m_external);
    m_previousLabel = new QLabel(U("CA&R poprzedniego certyfikatu:"), external);
    m_previousLabel->setObjectName(Id(1135));
    m_previousCar = new QLineEdit(external);
    m_previousCar->setObjectName(Id(1126));
    m_previousLabel->setBuddy(m_previousCar);
    auto *externalLayout = new QGridLayout(external);
    externalLayout->addLayout(kinds, 0, 0, 1, 2);
    externalLayout->addWidget(m_keyLabel, 1, 0);
    auto *keyLine = new QHBoxLayout;
    keyLine->addWidget(m_cardKey, 1);
    keyLine->addWidget(m_keyFile, 1);
    keyLine->addWidget(m_chooseFile);
    externalLayout->addLayout(keyLine, 1, 1);
    externalLayout->addWidget(m_externalLabel, 2, 0);
    externalLayout->addWidget(m_external, 2, 1);
    externalLayout->addWidget(m_previousLabel, 3, 0);
    externalLayout->addWidget(m_previousCar, 3, 1);
    externalLayout->setColumnStretch(1, 1);

    m_parameters = new QPushButton(U("Param&etry >"), this);
    m_parameters->setObjectName(Id(1118));
    m_icon = new QLabel(this);
    m_icon->setObjectName(Id(1100));
    m_icon->setPixmap(InfoImage(this));
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_icon, 0, Qt::AlignTop);
    bottom->addWidget(WrappedLabel("Zewnętrzny podpis jest opcjonalny tylko dla pierwszego zgłoszenia "
                                   "certyfikacyjnego. Dla kolejnych należy użyć klucza prywatnego używanego "
                                   "poprzednio (powiązanego z poprzednim certyfikatem) lub klucza prywatnego innego "
                                   "urzędu.",
                                   this),
                      1);
    bottom->addWidget(m_parameters, 0, Qt::AlignBottom);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(request);
    layout->addWidget(external);
    layout->addLayout(bottom);
    layout->addStretch(1);

    // The reference text stays in its field when the box is cleared; it is only greyed out, and
    // ReadControls still stores it beside the carUsed flag.
    connect(m_carUsed, &QCheckBox::toggled, this, [this](bool on) {
        if (m_writing)
            return;
        ReadControls();
        m_car->setEnabled(on);
    });
    connect(m_external, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
        if (!m_writing)
            m_model.SetSelectedExternalIndex(index);
    });
    connect(m_algorithms, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
        if (!m_writing)
            m_model.SetSelectedAlgorithmIndex(index);
    });
    connect(m_chooseFile, &QPushButton::clicked, this, [this] {
        // Text typed into the fields has to be in the model before the call, since WriteControls
        // afterwards fills them all from there.
        ReadControls();
        m_model.OnChooseKeyFile();
        WriteControls();
    });
    connect(m_parameters, &QPushButton::clicked, this, [this] { OnParametersMenu(); });
}

void CCvPanelView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        m_icon->setPixmap(InfoImage(this));
}

// Reads the fields the user can change directly. The key file and the card key are missing on
// purpose of the design: the model sets them itself through its dialog and menu, and the view only
// displays them.
void CCvPanelView::ReadControls()
{
    m_model.SetSelectedAlgorithmIndex(m_algorithms->currentIndex());
    m_model.chr = m_chr->text();
    m_model.car = m_car->text();
    m_model.carUsed = m_carUsed->isChecked();
    m_model.previousCar = m_previousCar->text();
    for (int i = 0; i < 3; ++i)
        if (m_kinds[i]->isChecked())
            m_model.externalKind = i;
    // With nothing selected in the external algorithm box the model keeps its index, whereas the
    // signature algorithm above is passed on even as -1.
    if (m_external->currentIndex() >= 0)
        m_model.SetSelectedExternalIndex(m_external->currentIndex());
}

// Shows the model's state with the handlers muted by m_writing, which must be cleared on every way
// out. It also settles which key controls are visible for the chosen kind of external signature.
void CCvPanelView::WriteControls()
{
    m_writing = true;
    SetComboItems(m_algorithms, m_model.Algorithms(), m_model.SelectedAlgorithmIndex());
    m_chr->setText(m_model.chr);
    m_car->setText(m_model.car);
    m_carUsed->setChecked(m_model.carUsed);
    m_car->setEnabled(m_model.carUsed);
    // A kind outside 0 to 2 is shown as 0; a 5, for instance, checks the first button. The model's
    // own value is not changed here. Checking one button clears the others, because radio buttons
    // with the same parent exclude each other.
    const int kind = m_model.externalKind >= 0 && m_model.externalKind <= 2 ? m_model.externalKind : 0;
    m_kinds[kind]->setChecked(true);
    m_previousCar->setText(m_model.previousCar);
    m_keyFile->setText(m_model.keyFile);
    m_cardKey->clear();
    m_cardKey->addItem(m_model.CardKeyText());
    m_cardKey->setCurrentIndex(0);
    m_keyLabel->setText(m_model.KeyLabelText());
    // The label's shortcut has to lead to a control that is in use: the file button for kind 2,
    // otherwise the card key box. For kind 0 both key controls are hidden and the label is
    // disabled.
    m_keyLabel->setBuddy(kind == 2 ? static_cast<QWidget *>(m_chooseFile) : m_cardKey);
    m_cardKey->setVisible(kind == 1);
    m_keyFile->setVisible(kind == 2);
    m_chooseFile->setVisible(kind == 2);
    for (QWidget *widget : {static_cast<QWidget *>(m_previousCar), static_cast<QWidget *>(m_previousLabel),
                            static_cast<QWidget *>(m_keyLabel), static_cast<QWidget *>(m_external),
                            static_cast<QWidget *>(m_externalLabel)})
        widget->setEnabled(kind != 0);
    SetComboItems(m_external, m_model.ExternalAlgorithms(), m_model.SelectedExternalIndex());
    m_writing = false;
}

// Runs when the card key box is asked to drop down, and does nothing until the model has a token
// list. The menu opens at the lower left corner of the box and is at least 20 pixels narrower than
// it: a box 300 wide gives a minimum of 280. The result goes to the model without a test for zero,
// unlike in OnParametersMenu.
void CCvPanelView::OnKeyMenu()
{
    if (m_model.tokenList == nullptr)
        return;
    ReadControls();
    const std::vector<MenuSpecItem> menu = m_model.BuildKeyMenu();
    const int command = RunMenuSpec(this, menu, m_cardKey->mapToGlobal(QPoint(0, m_cardKey->height())), 0,
                                    m_cardKey->width() - 20);
    m_model.OnKeyMenuCommand(command);
    WriteControls();
}

void CCvPanelView::OnParametersMenu()
{
    ReadControls();
    const std::vector<MenuSpecItem> menu = m_model.ParametersMenu();
    // The menu is anchored at the button's lower right corner and aligned to the right, so it
    // extends leftwards from there.
    const QPoint corner = m_parameters->mapToGlobal(QPoint(m_parameters->width(), m_parameters->height()));
    const int id = RunMenuSpec(this, menu, corner, kTrackRightAlign);
    if (id > 0)
        m_model.OnCommand(id);
    WriteControls();
}

// ---- certificate request dialog ----

CCreateRequestView::CCreateRequestView(QWidget *parent) : QDialog(parent)
{
    setObjectName(Id(410));
    setWindowTitle(U("Zgłoszenie certyfikacyjne"));
    // The model reaches the user through m_ui, so it gets the pointer before exec calls its
    // OnInitDialog.
    model.SetUi(&m_ui);
    m_title = new CText3DStatic(this);
    m_title->setObjectName(Id(1070));
    auto *separator = new QFrame(this);
    separator->setObjectName(Id(1086));
    separator->setFrameShape(QFrame::HLine);
    m_types = new QComboBox(this);
    m_types->setObjectName(Id(1127));
    auto *typeLabel = new QLabel(U("&Typ zgłoszenia certyfikacyjnego:"), this);
    typeLabel->setBuddy(m_types);
    // An empty holder for the panels, which Sync adds to its layout once the model has created
    // them.
    m_placeholder = new QWidget(this);
    m_placeholder->setObjectName(Id(1130));
    auto *panels = new QVBoxLayout(m_placeholder);
    panels->setContentsMargins(0, 0, 0, 0);
    QDialogButtonBox *buttons = OkCancelButtons(this, U("&Utwórz"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(m_title);
    layout->addWidget(separator);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(10, 4, 10, 0);
    auto *typeLine = new QHBoxLayout;
    typeLine->addWidget(typeLabel);
    typeLine->addWidget(m_types, 1);
    body->addLayout(typeLine);
    body->addWidget(m_placeholder, 1);
    body->addWidget(buttons);
    layout->addLayout(body, 1);
    resize(640, 520);
    connect(m_types, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        // ReadPanels asks the model which panel is visible, so it must run before OnTypeChanged;
        // afterwards the input of the panel being left could be missed. Sync sets the type box
        // from code, which does not emit `activated`, so this handler is not entered again.
        ReadPanels();
        model.OnTypeChanged(index);
        Sync();
    });
}

// Reads only the panel that the model calls visible. The hidden panel has nothing new, as its
// controls were read when the user switched away from it.
void CCreateRequestView::ReadPanels()
{
    if (m_pkcs10 && model.VisiblePanel() == 1)
        m_pkcs10->ReadControls();
    if (m_cv && model.VisiblePanel() == 2)
        m_cv->ReadControls();
}

// Brings the dialog in line with the model after the start and after a change of type. A panel
// view is made once, the first time its model part is reported as created, and is then only shown
// or hidden. Both existing panels are rewritten, so a hidden one is up to date as well. The holder
// is the parent of the panels and deletes them.
void CCreateRequestView::Sync()
{
    m_types->clear();
    for (const auto &item : model.TypeItems())
        m_types->addItem(item.text, item.type);
    m_types->setCurrentIndex(model.selectedType);
    if (model.PanelCreated(1) && !m_pkcs10) {
        m_pkcs10 = new CPkcs10PanelView(model.pkcs10Panel, m_placeholder);
        m_placeholder->layout()->addWidget(m_pkcs10);
    }
    if (model.PanelCreated(2) && !m_cv) {
        m_cv = new CCvPanelView(model.cvPanel, m_placeholder);
        m_placeholder->layout()->addWidget(m_cv);
    }
    if (m_pkcs10) {
        m_pkcs10->setVisible(model.VisiblePanel() == 1);
        m_pkcs10->WriteControls();
    }
    if (m_cv) {
        m_cv->setVisible(model.VisiblePanel() == 2);
        m_cv->WriteControls();
    }
}

// The model is initialised first because the title text, the type list and the set of panels are
// all taken from it.
int CCreateRequestView::exec()
{
    model.OnInitDialog();
    SetupTitleStatic(*m_title, model.TitleText(), -1, 0);
    m_title->SetIcon(CTokendeskApp::GetImageHolder().GetIcon(3, QColor(), true));
    Sync();
    return QDialog::exec();
}

// Notes whether the DN list has the focus and stores the visible panel's input before the model
// decides. Enter in a QDialog presses the default button, so OK can arrive while the user is in
// the list, and the model is told of that.
void CCreateRequestView::accept()
{
    const bool listFocus = m_pkcs10 && model.VisiblePanel() == 1 && m_pkcs10->DnListHasFocus();
    ReadPanels();
    const int result = model.OnOK(listFocus);
    // The model may answer with a request to edit a row instead of finishing; the editor is opened
    // and the dialog stays up.
    if (model.editRowRequested && m_pkcs10) {
        m_pkcs10->BeginEditCurrentRow();
        return;
    }
    // With any other result the dialog simply stays open, with the input still in its controls.
    if (result == IDOK) {
        QDialog::accept();
        return;
    }
}

void CCreateRequestView::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_title) {
        SetupTitleStatic(*m_title, QString(), -1, 0);
        m_title->SetIcon(CTokendeskApp::GetImageHolder().GetIcon(3, QColor(), true));
    }
}
