/*
 * Builds three Qt dialogs in code: key file import, key operations test and key file details. Each
 * constructor creates the widgets, names them by control id and connects the signals; exec() then
 * sets the title band and, where a model is present, loads the controls from it before the modal
 * loop starts. In the import dialog the data goes from the model to the controls in exec() and
 * comes back before browsing, checking and closing, while the model decides whether the input is
 * accepted. In the key operations dialog the model owns the choice lists, and the view is refilled
 * from it after an operation is picked.
 */
#include "src/TokenDesk/keyfiledialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "src/TokenDesk/commandids.h"
#include "src/TokenDesk/imageholder.h"
#include "src/TokenDesk/shellwidgets.h"
#include "src/TokenDesk/text3dstatic.h"
#include "src/TokenDesk/tokendeskapp.h"

namespace {

// The literals hold Polish letters as UTF-8, so they are decoded explicitly rather than through
// the locale.
QString U(const char *utf8) { return QString::fromUtf8(utf8); }

// The decimal id becomes the object name, which is the key CImportFileDlg::Control() searches by.
// The same pointer comes back with its own type, so a widget can be created and named in one
// expression, also in a constructor's initialiser list.
template <class W>
W *Named(W *widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}

QFrame *Line(QWidget *parent, int id)
{
    auto *line = Named(new QFrame(parent), id);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// "a|b|c|d||" as Qt name filters: each description with its patterns.
QStringList QtFilters(const char *mfcFilter)
{
    // For example "Keys|*.p12;*.pfx|All|*.*||" splits into "Keys", "*.p12;*.pfx", "All", "*.*" and
    // two empty parts, and gives "Keys (*.p12 *.pfx)" and "All (*.*)". Qt separates patterns with
    // spaces, hence the replaced semicolons.
    const QStringList parts = U(mfcFilter).split(u'|');
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        // The closing "||" leaves an empty description, which ends the list. The loop bound drops
        // a last description that has no pattern part.
        if (parts[i].isEmpty())
            break;
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        filters << parts[i] + QStringLiteral(" (") + patterns + u')';
    }
    return filters;
}

// The frame of a dialog: the title band and its line at the top, the body
// below with its margins; the body's layout.
QVBoxLayout *FramedBody(QDialog *dialog, CText3DStatic *title, int side, int top, int bottom)
{
    // The outer layout has no side or top margins, so the title band and its line reach the
    // dialog's edges; the side margins belong to the inner layout alone. Stretch 1 gives the body
    // the remaining height. The returned layout is owned by the outer one, so callers just add to
    // it.
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, bottom);
    layout->addWidget(title);
    layout->addWidget(Line(dialog, kCtlSeparator));
    auto *body = new QVBoxLayout;
    body->setContentsMargins(side, top, side, 0);
    layout->addLayout(body, 1);
    return body;
}

// A label at the left and an "x" button at the right above a multi-line edit.
void AddTextArea(QWidget *panel, int labelId, const char *label, int editId, int clearId)
{
    // The grid installs itself as the panel's layout, so the panel must not have one yet. The edit
    // spans both columns under the label and the button, and as the label's buddy it takes the
    // focus when the label's mnemonic is pressed.
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    auto *caption = Named(new QLabel(U(label), panel), labelId);
    auto *edit = Named(new QPlainTextEdit(panel), editId);
    caption->setBuddy(edit);
    grid->addWidget(caption, 0, 0);
    grid->addWidget(Named(new QPushButton(U("x"), panel), clearId), 0, 1, Qt::AlignRight);
    grid->addWidget(edit, 1, 0, 1, 2);
}

QString TipText(const CString &text)
{
    // Turns each CRLF pair into one line feed, so that no carriage return from such a pair reaches
    // the tooltip.
    QString tip = text;
    tip.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return tip;
}

}  // namespace

// ---- CImportFileDlg

CImportFileDlg::CImportFileDlg(QWidget *parent)
    : QDialog(parent), m_title(Named(new CText3DStatic(this), kCtlTitle)),
      m_path(Named(new QLineEdit(this), kImportPathEdit)), m_name(Named(new QLineEdit(this), kImportNameEdit)),
      m_password(Named(new QLineEdit(this), kImportPasswordEdit)),
      m_savePublic(Named(new QCheckBox(U("Zapisz &klucz publiczny dla każdego importowanego klucza prywatnego"), this),
                         kImportSavePublicKeys)),
      m_friendly(Named(new QCheckBox(U("&Użyj przyjaznej nazwy, jeśli jest zapisana w importowanym pliku"), this),
                       kImportFriendlyNames)),
      m_confirm(Named(new QCheckBox(U("Po&twierdź zapis na karcie każdego importowanego obiektu"), this),
                      kImportConfirmEach)),
      m_advanced(Named(new QCheckBox(U("Wyświetl &zaawansowane opcje importu dla każdego obiektu"), this),
                       kImportAdvanced)),
      m_icon(Named(new QLabel(this), kImportIcon))
{
    // The member widgets start as children of the dialog and move to the group boxes when they are
    // added to layouts there. Lookup by object name still works afterwards, because findChild()
    // searches the whole subtree.
    setObjectName(QStringLiteral("136"));
    setWindowTitle(U("Import z pliku kluczy i certyfikatów..."));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    // The hidden box still takes part in WriteControls() and ReadControls(), so the value the
    // caller put in the model passes through unchanged.
    m_advanced->hide();

    auto *browse = Named(new QPushButton(U("..."), this), kImportBrowse);
    auto *details = Named(new QPushButton(U("&Szczegóły pliku..."), this), kImportDetails);
    details->hide();
    auto *ok = Named(new QPushButton(U("OK"), this), kCtlOk);
    auto *cancel = Named(new QPushButton(U("&Anuluj"), this), kCtlCancel);
    // Enter in one of the edits presses this button and so runs OnOK().
    ok->setDefault(true);

    auto *fileGroup = new QGroupBox(U("Plik z kluczem i/lub certyfikatami (PKCS#12, PKCS#8, openssl, PEM, SSH):"), this);
    auto *fileGrid = new QGridLayout(fileGroup);
    auto *pathLabel = new QLabel(U("Ścieżka do &pliku:"), fileGroup);
    pathLabel->setBuddy(m_path);
    auto *passwordLabel = new QLabel(U("&Hasło do pliku:"), fileGroup);
    passwordLabel->setBuddy(m_password);
    fileGrid->addWidget(pathLabel, 0, 0);
    fileGrid->addWidget(m_path, 0, 1);
    fileGrid->addWidget(browse, 0, 2);
    fileGrid->addWidget(passwordLabel, 1, 0);
    fileGrid->addWidget(m_password, 1, 1);
    fileGrid->addWidget(new QLabel(U("(opcjonalne)"), fileGroup), 1, 2);

    auto *importGroup = new QGroupBox(U("Ustawienia importu na &kartę"), this);
    auto *importBox = new QVBoxLayout(importGroup);
    auto *nameRow = new QHBoxLayout;
    auto *nameLabel = new QLabel(U("Domyślna &nazwa dla obiektów na karcie:"), importGroup);
    nameLabel->setBuddy(m_name);
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(m_name, 1);
    importBox->addLayout(nameRow);
    importBox->addWidget(m_friendly);
    importBox->addWidget(m_savePublic);
    importBox->addWidget(m_confirm);
    importBox->addWidget(m_advanced);

    auto *hint = new QHBoxLayout;
    hint->addWidget(m_icon, 0, Qt::AlignTop);
    hint->addWidget(new QLabel(U("Aby wyświetlić więcej informacji o powyższych opcjach, umieść\nkursor nad wybraną "
                                 "opcją"),
                               this),
                    1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(details);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    QVBoxLayout *body = FramedBody(this, m_title, 10, 4, 8);
    body->addWidget(fileGroup);
    body->addWidget(importGroup);
    body->addLayout(hint);
    body->addStretch(1);
    body->addLayout(buttons);
    resize(560, 400);

    connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    connect(details, &QPushButton::clicked, this, [this] { OnFileDetails(); });
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    // reject() goes through the virtual done(), so Cancel and Esc also read the controls and clear
    // the password edit.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The tooltip texts are asked from the model after this option is stored there, so a toggle
    // has to refresh them.
    connect(m_friendly, &QCheckBox::toggled, this, [this] { UpdateToolTips(); });
}

// Null when no child carries the id; callers test the result before using it.
QWidget *CImportFileDlg::Control(int id) const { return findChild<QWidget *>(QString::number(id)); }

int CImportFileDlg::exec()
{
    // The model is filled by the caller between construction and this call, so the controls are
    // loaded here and not in the constructor. The title is set up before SetUpImages(), which then
    // gives it its image.
    SetupTitleStatic(*m_title, U("Import klucza i certyfikatów..."), -1, 0);
    SetUpImages();
    WriteControls();
    return QDialog::exec();
}

// The information pixmap is requested for the palette's button colour, so this runs again after
// each palette change and not just at the start.
void CImportFileDlg::SetUpImages()
{
    const CImageObjectHolder &images = CTokendeskApp::GetImageHolder();
    m_title->SetImageIndex(2);
    m_title->SetIcon(images.GetIcon(2));
    m_icon->setPixmap(images.GetPixmap(CImageObjectHolder::kInformation, 32, palette().color(QPalette::Button)));
}

void CImportFileDlg::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // The base class handles the event first. The title and the images are then redone for the new
    // colours; other change events need nothing more here.
    if (event->type() == QEvent::PaletteChange) {
        SetupTitleStatic(*m_title, QString(), 2, 0);
        SetUpImages();
    }
}

void CImportFileDlg::ReadControls()
{
    model.filePath = m_path->text();
    model.defaultName = m_name->text();
    model.password = m_password->text();
    model.savePublicKeys = m_savePublic->isChecked() ? 1 : 0;
    model.useFriendlyNames = m_friendly->isChecked() ? 1 : 0;
    model.confirmEachObject = m_confirm->isChecked() ? 1 : 0;
    model.advancedOptions = m_advanced->isChecked() ? 1 : 0;
}

// setChecked() on the friendly-name box can emit toggled and so enter UpdateToolTips() before the
// later boxes are written. That is harmless because it stores just the one field already written.
// The explicit call at the end covers the case where the state did not change and no signal came.
void CImportFileDlg::WriteControls()
{
    m_path->setText(model.filePath);
    m_name->setText(model.defaultName);
    m_password->setText(model.password);
    m_savePublic->setChecked(model.savePublicKeys != 0);
    m_friendly->setChecked(model.useFriendlyNames != 0);
    m_confirm->setChecked(model.confirmEachObject != 0);
    m_advanced->setChecked(model.advancedOptions != 0);
    UpdateToolTips();
}

void CImportFileDlg::UpdateToolTips()
{
    // Takes over this single field instead of calling ReadControls(): during WriteControls() the
    // confirm and advanced boxes may still show old states, and a full read would overwrite their
    // model values with them.
    model.useFriendlyNames = m_friendly->isChecked() ? 1 : 0;
    for (int id : {int(kCtlOk), int(kCtlCancel), int(kImportNameEdit), int(kImportPasswordEdit), int(kImportBrowse),
                   int(kImportPathEdit), int(kImportConfirmEach), int(kImportSavePublicKeys),
                   int(kImportFriendlyNames), int(kImportDetails), int(kImportAdvanced)}) {
        if (QWidget *control = Control(id))
            control->setToolTip(TipText(model.ToolTipText(id)));
    }
}

void CImportFileDlg::OnBrowse()
{
    // The read comes first for two reasons: a typed path picks the starting folder, and edits made
    // in the other fields survive the WriteControls() at the end.
    ReadControls();
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("importFileDialog"));
    // Qt wants this option set before the other properties of the file dialog, so it stands ahead
    // of the mode and the filters.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(QtFilters(ImportFileModel::BrowseFilter()));
    if (!model.filePath.isEmpty())
        dialog.setDirectory(QFileInfo(model.filePath).absolutePath());
    // A cancelled choice leaves the controls as they were; the model then holds the values read
    // above.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // The absolute path does not depend on the current directory later on. What the model changes
    // for the new file reaches the screen through WriteControls().
    model.OnFileChosen(QFileInfo(dialog.selectedFiles().front()).absoluteFilePath());
    WriteControls();
    m_password->setFocus();
}

void CImportFileDlg::OnOK()
{
    ReadControls();
    CString message;
    // The model answers 0 for accepted input, otherwise the id of the control to correct, with the
    // text to show in `message`. For kImportPasswordEdit the warning appears, the password edit is
    // emptied and gets the focus, and the dialog stays open.
    const int focus = model.OnOK(message);
    if (focus == 0) {
        done(IDOK);
        return;
    }
    ShowMessageBox(this, message, U("Import pliku"), MB_OK | MB_ICONWARNING);
    // A refused password is not kept for the next try.
    if (focus == kImportPasswordEdit)
        m_password->clear();
    if (QWidget *control = Control(focus))
        control->setFocus();
}

void CImportFileDlg::done(int result)
{
    // The read must precede the clear, or the model would receive an empty password. It runs for
    // each result, so the model also holds the last input after a cancel.
    ReadControls();
    m_password->clear();
    QDialog::done(result);
}

void CImportFileDlg::OnFileDetails()
{
    CKeyCertFileDetailsDialog details(this);
    details.exec();
}

// ---- CKeyOperationsDialog

CKeyOperationsDialog::CKeyOperationsDialog(QWidget *parent)
    : QDialog(parent), m_title(Named(new CText3DStatic(this), kCtlTitle)),
      m_operations(Named(new QComboBox(this), kKeyOpsOperation)),
      m_mechanisms(Named(new QComboBox(this), kKeyOpsMechanism))
{
    setObjectName(QStringLiteral("429"));
    setWindowTitle(U("Operacje z kluczem"));
    setSizeGripEnabled(true);
    auto *parameters = Named(new QComboBox(this), kKeyOpsParameters);
    parameters->addItem(U("<brak>"));

    auto *rows = new QGridLayout;
    // Each row ties a label to its list as buddy, so the mnemonic in the label opens the way to
    // the list beside it.
    const struct {
        int labelId;
        const char *label;
        QComboBox *list;
    } listRows[] = {{kKeyOpsOperationLabel, "&Typ operacji:", m_operations},
                    {kKeyOpsMechanismLabel, "&Mechanizm:", m_mechanisms},
                    {kKeyOpsParametersLabel, "&Parametry:", parameters}};
    int row = 0;
    for (const auto &r : listRows) {
        auto *label = Named(new QLabel(U(r.label), this), r.labelId);
        label->setBuddy(r.list);
        rows->addWidget(label, row, 0);
        rows->addWidget(r.list, row, 1);
        ++row;
    }
    rows->setColumnStretch(1, 1);

    // A QSplitter takes in widgets created with it as parent, in order of creation. The key panel
    // therefore gets index 0 and the inner splitter index 1; the inner one holds the input above
    // the result. Changing the order of these constructions changes the layout and what the
    // stretch factor below refers to.
    m_main = new QSplitter(Qt::Vertical, this);
    m_main->setObjectName(QStringLiteral("MainSplitter"));
    m_keyPanel = new QWidget(m_main);
    m_keyPanel->setObjectName(QStringLiteral("KeyPanel"));
    auto *keyRow = new QHBoxLayout(m_keyPanel);
    keyRow->setContentsMargins(0, 0, 0, 0);
    auto *keyLabel = Named(new QLabel(U("&Klucz:"), m_keyPanel), kKeyOpsKeyLabel);
    auto *keys = Named(new QComboBox(m_keyPanel), kKeyOpsKey);
    keyLabel->setBuddy(keys);
    keyRow->addWidget(keyLabel);
    keyRow->addWidget(keys, 1);
    keyRow->addWidget(Named(new QPushButton(U("&>"), m_keyPanel), kKeyOpsKeyMore));
    // Measured after the row has its widgets, since an empty panel has another size hint. The
    // fixed height keeps the splitter from stretching the key row.
    m_keyPanel->setFixedHeight(m_keyPanel->sizeHint().height());

    m_inputOutput = new QSplitter(Qt::Vertical, m_main);
    m_inputOutput->setObjectName(QStringLiteral("InputOutputSplitter"));
    m_inputPanel = new QWidget(m_inputOutput);
    m_inputPanel->setObjectName(QStringLiteral("InputPanel"));
    m_inputPanel->setMinimumHeight(60);
    AddTextArea(m_inputPanel, kKeyOpsInputLabel, "&Dane wejściowe:", kKeyOpsInput, kKeyOpsInputClear);
    m_resultPanel = new QWidget(m_inputOutput);
    AddTextArea(m_resultPanel, kKeyOpsResultLabel, "W&ynik:", kKeyOpsResult, kKeyOpsResultClear);
    // Dragging the handle cannot fold a pane of the outer splitter to nothing; the inner splitter
    // keeps its own setting.
    m_main->setChildrenCollapsible(false);
    // Index 1 is the inner splitter, so extra height goes to the input and result areas.
    m_main->setStretchFactor(1, 1);

    auto *bottom = new QHBoxLayout;
    // The int casts give the three pairs one common type, without which the braced list could not
    // be deduced.
    for (const auto &[id, text] : {std::pair{int(kKeyOpsLoad), "&Wczytaj dane..."},
                                   std::pair{int(kKeyOpsSwap), "Za&mień <-->"},
                                   std::pair{int(kKeyOpsSave), "&Zapisz wynik..."}})
        bottom->addWidget(Named(new QPushButton(U(text), this), id));
    auto *inWindow = Named(new QCheckBox(U("Wynik w nowym &oknie"), this), kKeyOpsResultInWindow);
    bottom->addWidget(inWindow);
    bottom->addStretch(1);
    bottom->addWidget(Named(new QPushButton(U("Wię&cej >>>"), this), kKeyOpsMore));
    auto *execute = Named(new QPushButton(U("Wyko&naj"), this), kKeyOpsExecute);
    execute->setDefault(true);
    bottom->addWidget(execute);
    auto *close = Named(new QPushButton(U("Z&amknij"), this), kKeyOpsClose);
    bottom->addWidget(close);

    QVBoxLayout *body = FramedBody(this, m_title, 8, 2, 6);
    body->addLayout(rows);
    body->addWidget(m_main, 1);
    body->addWidget(Line(this, kKeyOpsBottomLine));
    body->addLayout(bottom);
    resize(600, 520);

    // A new operation goes through the dialog, which refills the lists; a new mechanism goes
    // straight to the model, as nothing on screen is rebuilt for it.
    connect(m_operations, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) { OnOperationChosen(index); });
    connect(m_mechanisms, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) { model.OnMechanismChosen(index); });
    connect(inWindow, &QCheckBox::toggled, this, [this](bool checked) { OnResultInWindow(checked); });
    // Ends with 8, so a caller can tell this button from Esc, which gives QDialog::Rejected (0).
    connect(close, &QPushButton::clicked, this, [this] { done(kCloseResult); });
}

int CKeyOperationsDialog::exec()
{
    SetupTitleStatic(*m_title, U("Testowanie klucza..."), 4, 0);
    // The model sets itself up before ShowLists() copies its lists into the boxes.
    model.OnInitDialog();
    ShowLists();
    return QDialog::exec();
}

void CKeyOperationsDialog::ShowLists()
{
    const auto fill = [](QComboBox *box, const ChoiceList &list) {
        // Without the blocker clear() and setCurrentIndex() would emit currentIndexChanged. For
        // the operation box that leads to OnOperationChosen() and back into ShowLists(), and for
        // the mechanism box it would report choices the user did not make.
        const QSignalBlocker block(box);
        box->setUpdatesEnabled(false);
        box->clear();
        for (const ListChoice &item : list.items)
            box->addItem(item.text, QVariant::fromValue<qlonglong>(item.data));
        // Set after the items are in, since the index refers to them; -1 leaves the box without a
        // choice.
        box->setCurrentIndex(list.selected);
        box->setUpdatesEnabled(true);
    };
    fill(m_operations, model.operations);
    fill(m_mechanisms, model.mechanisms);
    m_keyPanel->setVisible(model.KeyRowVisible());
}

void CKeyOperationsDialog::OnOperationChosen(int index)
{
    // The model is told first, because ShowLists() then shows the lists as they stand for the new
    // operation.
    model.OnOperationChosen(index);
    ShowLists();
}

// With the result pane hidden, the inner splitter gives its height to the input pane.
void CKeyOperationsDialog::OnResultInWindow(bool checked) { m_resultPanel->setVisible(!checked); }

// ---- CKeyCertFileDetailsDialog

CKeyCertFileDetailsDialog::CKeyCertFileDetailsDialog(QWidget *parent)
    : QDialog(parent), m_title(Named(new CText3DStatic(this), kCtlTitle))
{
    setObjectName(QStringLiteral("414"));
    setWindowTitle(U("Szczegółowe informacje o wybranym pliku z kluczem"));
    setSizeGripEnabled(true);
    auto *list = Named(new QListWidget(this), kCtlAttributeList);
    auto *tree = Named(new QTreeWidget(this), 1090);
    tree->setHeaderHidden(true);
    auto *bitmap = Named(new QLabel(this), kCtlGrip);
    auto *close = Named(new QPushButton(U("&Zamknij"), this), kCtlOk);
    close->setDefault(true);
    QVBoxLayout *body = FramedBody(this, m_title, 8, 2, 6);
    body->addWidget(list, 1);
    body->addWidget(tree, 2);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(bitmap);
    bottom->addStretch(1);
    bottom->addWidget(close);
    body->addLayout(bottom);
    resize(520, 420);
    // Closing reports QDialog::Accepted; Esc reports Rejected.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

int CKeyCertFileDetailsDialog::exec()
{
    SetupTitleStatic(*m_title, U("Szczegóły pliku z kluczami..."), 35, 0);
    return QDialog::exec();
}
