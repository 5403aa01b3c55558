/*
 * The main window: the library browser, the auto-send switch, the MIDI link lamps, foot lines for
 * send errors and notices, and a menu bar whose items mostly hand over to AppServices or open
 * other windows. The bank, multi, morph pad, explore and dialog windows are made on first use and
 * kept as children of this window; the bank and multi windows also take its shortcuts through
 * editorAdded. Settings in AppContext are read when the window is built and written back as the
 * user changes the send mode, filter, window size, start action, pacing and test note. The show*
 * and notice methods only change what the window displays. Closing asks about an edited voice,
 * bank or multi and, once allowed, ends the program.
 */
#include "TMainForm.h"

#include "TBankEdit.h"
#include "TMultiEdit.h"
#include "MorphPad.h"
#include "ExploreWindow.h"
#include "ControllersDialog.h"

#include "AboutMorvane.h"
#include "AppContext.h"
#include "AppServices.h"
#include "Artwork.h"
#include "LibraryBrowser.h"
#include "MidiPort.h"
#include "ModalHost.h"
#include "Settings.h"
#include "SoundDesignDialogs.h"
#include "TSetDevices.h"
#include "EditorWindow.h"
#include "HelpWindow.h"

#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QMessageBox>
#include <algorithm>
#include <random>
#include <QToolButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace morvane {

namespace {

// The window as it first opens; it may be made larger.
constexpr QSize kStartSize{420, 520};

// One line of the link state's tool tip.
QString linkLine(const char* direction, MidiPort::Link link, const std::string& name)
{
    // An empty name means no port was chosen, whatever the link state says; Open and Missing have
    // their own words, and every other state reads "not open".
    if (name.empty())
        return QStringLiteral("MIDI %1: none chosen").arg(QLatin1String(direction));
    const char* state = link == MidiPort::Link::Open      ? "connected"
                        : link == MidiPort::Link::Missing ? "not found, waiting for it"
                                                          : "not open";
    return QStringLiteral("MIDI %1: %2 (%3)")
        .arg(QLatin1String(direction), QString::fromStdString(name), QLatin1String(state));
}

// Rich text: a dot after the label, green when on and red when off, which is why LinkState is set
// to show rich text.
QString lamp(const char* label, bool on)
{
    return QStringLiteral("%1 <span style=\"color:%2\">&#9679;</span>")
        .arg(QLatin1String(label), QLatin1String(on ? "#00ff00" : "#ff3030"));
}

// Voice files carry the extension in either case on disks that tell them apart.
constexpr const char* kOpenFilter = "System Exclusive and MIDI files (*.SYX *.syx *.mid *.MID *.midi)";
// A voice is saved in its own layout unless the user picks the other one.
constexpr const char* kSaveSyFilter = "SY-22/SY-35 voice files (*.SYX *.syx)";
// Both save filters match the same extensions, so Save1Click decides the layout from the filter
// text chosen, not from the file name.
constexpr const char* kSaveTg33Filter = "TG-33 voice files (*.SYX *.syx)";
// Without an extension typed, "SYX" is added, so that the file shows in the
// open dialog's filter.
constexpr const char* kDefaultSuffix = "SYX";

} // namespace

TMainForm::TMainForm(AppContext& context, AppServices& services, QWidget* parent)
    : QWidget(parent, Qt::Window), context_(context), services_(services)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Morvane"));
    // Every rule names the window's own controls, so that no dialog made
    // with this window as its parent takes on its colours.
    setStyleSheet(QStringLiteral(
        "QWidget#MainForm, QWidget#client { background-color: black; }"
        "QLabel#Label1 { color: yellow; }"
        "QLabel#LinkState { color: #c0c0c0; }"
        "QLabel#SendState { color: #ff6060; }"
        "QLabel#Notice { color: #e0e0e0; }"
        "QFrame#Panel1 { background-color: #4a4a4a; border: 1px solid #808080; }"
        "QGroupBox#GroupBox1 { background-color: #4a4a4a; color: lime; font-weight: bold;"
        "  border: 1px solid #9a9a9a; margin-top: 1.2em; padding-top: 2px; }"
        "QGroupBox#GroupBox1::title { subcontrol-origin: margin; left: 6px; padding: 0 2px; }"
        "QGroupBox#GroupBox1 QCheckBox, QGroupBox#GroupBox1 QRadioButton, QGroupBox#GroupBox1 QLabel"
        "  { color: yellow; font-weight: normal; }"
        "QListView#dbListBox { background-color: white; color: black; }"
        "QMenuBar#MainMenu1 { background-color: palette(window); color: palette(window-text); }"
        "QToolButton#bAutoSend, QToolButton#bNoAutoSend { background-color: #c0c0c0; border: 2px outset #e0e0e0; }"
        // The chosen one stands out by more than a shade: lit, with a lime rim.
        "QToolButton#bAutoSend:checked, QToolButton#bNoAutoSend:checked"
        "  { background-color: #d8ffd0; border: 2px solid lime; }"));

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));

    Image1 = new QLabel(client);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // A strip picture given in the context is used in place of the built-in one.
    Image1->setPixmap(context.stripPicture != nullptr ? *context.stripPicture : artwork::stripPicture());
    Image1->setFixedWidth(artwork::kStripWidth);
    Label13 = artwork::makeVersionLabel(client);
    Label13->setObjectName(QStringLiteral("Label13"));
    Label13->setFixedWidth(artwork::kStripWidth);

    auto* panel = new QFrame(client);
    panel->setObjectName(QStringLiteral("Panel1"));
    browser_ = new LibraryBrowser(*context.library, *context.voiceData, services, panel);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(4, 4, 4, 4);
    panelLayout->addWidget(browser_);

    Label1 = new QLabel(QStringLiteral("Send voice on change: "), client);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The button pointer is taken by reference so that the lambda assigns the member itself.
    auto speedButton = [client](QToolButton*& button, const char* name, bool on, const char* hint) {
        button = new QToolButton(client);
        button->setObjectName(QString::fromLatin1(name));
        button->setCheckable(true);
        button->setIcon(artwork::autoSendPicture(on));
        button->setIconSize(QSize(28, 18));
        button->setFixedSize(39, 25);
        button->setToolTip(QString::fromLatin1(hint));
    };
    speedButton(bAutoSend, "bAutoSend", true, "Send every change in the editors to the instrument at once");
    speedButton(bNoAutoSend, "bNoAutoSend", false, "Do not send changes; \"Send voice\" sends the voice on request");
    auto* group = new QButtonGroup(this);  // exactly one is down; pressing it again changes nothing
    group->addButton(bAutoSend);
    group->addButton(bNoAutoSend);
    (context.settings->autoSend ? bAutoSend : bNoAutoSend)->setChecked(true);
    // The handlers only store the choice; the button group keeps exactly one of the two down.
    connect(bAutoSend, &QToolButton::clicked, this, &TMainForm::bAutoSendClick);
    connect(bNoAutoSend, &QToolButton::clicked, this, &TMainForm::bNoAutoSendClick);

    LinkState = new QLabel(client);
    LinkState->setObjectName(QStringLiteral("LinkState"));
    LinkState->setTextFormat(Qt::RichText);
    // The foot's texts wrap rather than being cut short.
    auto footLabel = [client](const char* name) {
        // Each foot label stays hidden until it has text; a minimum width of 1 lets a long message
        // wrap and shrink with the window instead of holding it wide.
        auto* label = new QLabel(client);
        label->setObjectName(QString::fromLatin1(name));
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setMinimumWidth(1);
        label->hide();
        return label;
    };
    SendState = footLabel("SendState");
    Notice = footLabel("Notice");

    // The picture strip on the left; the library box takes the room the
    // window is given.
    auto* strip = new QVBoxLayout;
    strip->setSpacing(0);
    strip->addWidget(Image1);
    strip->addStretch();
    strip->addWidget(Label13);
    auto* sendRow = new QHBoxLayout;
    sendRow->setSpacing(0);
    sendRow->addStretch();
    sendRow->addWidget(Label1);
    sendRow->addWidget(bAutoSend);
    sendRow->addWidget(bNoAutoSend);
    auto* right = new QVBoxLayout;
    right->setSpacing(6);
    right->addWidget(panel, 1);
    right->addLayout(sendRow);
    auto* body = new QHBoxLayout;
    body->setSpacing(7);
    body->addLayout(strip);
    body->addLayout(right, 1);
    auto* foot = new QVBoxLayout;
    foot->setSpacing(1);
    foot->addWidget(LinkState);
    foot->addWidget(SendState);
    foot->addWidget(Notice);
    auto* clientLayout = new QVBoxLayout(client);
    clientLayout->setContentsMargins(0, 4, 4, 2);
    clientLayout->addLayout(body, 1);
    clientLayout->addLayout(foot);

    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    // Kept inside the window rather than handed to a platform's global menu bar.
    MainMenu1->setNativeMenuBar(false);
    // buildMenus sets ModifyVoice, so it must run before the connect below.
    buildMenus();
    connect(browser_, &LibraryBrowser::modifyEnabledChanged, ModifyVoice, &QAction::setEnabled);
    browser_->setFilterAny(context.settings->filterAny);
    // The browser's "any" filter choice is written straight to the settings each time it changes.
    connect(browser_, &LibraryBrowser::filterAnyChanged, this, [this](bool any) { context_.settings->filterAny = any; });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(MainMenu1);
    layout->addWidget(client);
    // As large as the user left it, else the start size.
    startSize_ = kStartSize.expandedTo(minimumSizeHint());
    resize(context.settings->mainWindowSize.isValid() ? context.settings->mainWindowSize.expandedTo(minimumSizeHint())
                                                      : startSize_);

    // Only a single local file is accepted; see dragEnterEvent and dropEvent.
    setAcceptDrops(true);
    showLinkState();
    browser_->setUp();
    // Shows a send error the port already holds, or hides the line when there is none.
    showSendResult(context.midiPort->sendError());
    // The title is set from the current voice with no modified mark.
    showVoiceState(false);
    // The focus starts in the list, where the window's Ctrl keys are free
    // (the search box keeps them for its text).
    browser_->focusList();
}

void TMainForm::showLinkState()
{
    const MidiPort& port = *context_.midiPort;
    // The lamps only show whether each port is open; the tool tip adds the chosen names and why a
    // port is not open.
    LinkState->setText(lamp("In", port.inputIsOpen()) + QStringLiteral("&nbsp;") + lamp("Out", port.outputIsOpen()));
    LinkState->setToolTip(linkLine("input", port.inputLink(), port.chosenInput()) + QLatin1Char('\n')
                          + linkLine("output", port.outputLink(), port.chosenOutput()));
}

void TMainForm::showSendResult(const std::string& error, SendPacer::Carries what)
{
    // Names what failed to go out: an error "E" for a bank reads "Bank not sent: E", and
    // Carries::Other falls through to "Not sent: ".
    const auto notSent = [what] {
        switch (what) {
        case SendPacer::Carries::Voice: return QStringLiteral("Voice not sent: ");
        case SendPacer::Carries::Multi: return QStringLiteral("Multi not sent: ");
        case SendPacer::Carries::Bank: return QStringLiteral("Bank not sent: ");
        case SendPacer::Carries::Other: break;
        }
        return QStringLiteral("Not sent: ");
    };
    const QString text = error.empty() ? QString() : notSent() + QString::fromStdString(error);
    // Repeating the text already shown changes nothing, so a stream of identical errors does not
    // reset the label each time.
    if (text == SendState->text())
        return;
    SendState->setText(text);
    SendState->setToolTip(text);
    SendState->setVisible(!text.isEmpty());
}

void TMainForm::addNotice(const QString& text)
{
    // Appends on a new line, and an empty text clears every notice: "A" then "B" shows two lines,
    // and "" then hides the label.
    const QString now = Notice->text().isEmpty() || text.isEmpty() ? text : Notice->text() + QLatin1Char('\n') + text;
    Notice->setText(now);
    Notice->setVisible(!now.isEmpty());
}

void TMainForm::tell(const QString& text)
{
    // Unlike addNotice, replaces whatever notices were shown.
    Notice->setText(text);
    Notice->setVisible(!text.isEmpty());
}

void TMainForm::showVoiceState(bool edited)
{
    // The name field is read as exactly 8 characters and trimmed, so a blank name shows "(no
    // name)"; the "[*]" marks where the modified mark appears while edited is true.
    const QString name = QString::fromLatin1(context_.voice->common.name, 8).trimmed();
    setWindowTitle(QStringLiteral("%1[*] - Morvane").arg(name.isEmpty() ? QStringLiteral("(no name)") : name));
    setWindowModified(edited);
}

void TMainForm::buildMenus()
{
    // One row of the menu table below, read in order.
    struct Item {
        const char* menu;       // a new menu starts where this is set
        const char* caption;    // null: a separator
        const char* name;
        QKeySequence shortcut;
        // Null leaves the action unconnected here; those items are wired after the loop, in
        // editorsCreated or by the browser.
        void (TMainForm::*handler)();
    };
    const Item items[] = {
        {"&File", "&Load voice", "Open1", QKeySequence(Qt::CTRL | Qt::Key_O), &TMainForm::Open1Click},
        {nullptr, "Open &recent", "OpenRecent", {}, nullptr},
        {nullptr, "&Save voice", "Save1", QKeySequence(Qt::CTRL | Qt::Key_S), &TMainForm::Save1Click},
        {nullptr, nullptr, nullptr, {}, nullptr},
        {nullptr, "&Modify voice in database", "ModifyVoice", QKeySequence(Qt::CTRL | Qt::Key_M), nullptr},
        {nullptr, "&Add voice to database", "Addvoicetodatabase1", QKeySequence(Qt::CTRL | Qt::Key_D), nullptr},
        {nullptr, "&Import voices...", "ImportVoices", QKeySequence(Qt::CTRL | Qt::Key_I), &TMainForm::ImportVoicesClick},
        {nullptr, nullptr, nullptr, {}, nullptr},
        {nullptr, "E&xit", "Exit1", QKeySequence(Qt::CTRL | Qt::Key_Q), &TMainForm::Exit1Click},
        {"&Edit", "&Undo", "Undo1", QKeySequence(Qt::CTRL | Qt::Key_Z), &TMainForm::Undo1Click},
        {nullptr, "&Redo", "Redo1", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), &TMainForm::Redo1Click},
        {nullptr, nullptr, nullptr, {}, nullptr},
        {nullptr, "C&ompare with loaded voice", "Compare1", QKeySequence(Qt::CTRL | Qt::Key_K), &TMainForm::Compare1Click},
        {nullptr, "Ra&ndomise...", "Randomise1", {}, &TMainForm::Randomise1Click},
        {nullptr, "B&lend with voice file...", "Blend1", {}, &TMainForm::Blend1Click},
        {nullptr, "&Morph pad...", "MorphPad1", {}, &TMainForm::MorphPad1Click},
        {nullptr, "E&xplore...", "Explore1", {}, &TMainForm::Explore1Click},
        {nullptr, nullptr, nullptr, {}, nullptr},
        {nullptr, "Elements &A && C", "ElementA1", QKeySequence(Qt::CTRL | Qt::Key_A), nullptr},
        {nullptr, "Elements &B && D", "ElementB1", QKeySequence(Qt::CTRL | Qt::Key_B), nullptr},
        {nullptr, "Voice &common", "Voicecommon1", QKeySequence(Qt::CTRL | Qt::Key_C), nullptr},
        {nullptr, "&Vectors", "Vector1", QKeySequence(Qt::CTRL | Qt::Key_V), nullptr},
        {nullptr, nullptr, nullptr, {}, nullptr},
        {nullptr, "M&ulti...", "Multi1", {}, &TMainForm::Multi1Click},
        {"&MIDI", "&Select MIDI devices", "SelectMIDIdevices1", {}, &TMainForm::SelectMIDIdevices1Click},
        {nullptr, "&Get voice from synth", "Getsoundfromsynth1", {}, &TMainForm::Getsoundfromsynth1Click},
        {nullptr, "Sen&d voice to synth", "SendVoice1", {}, &TMainForm::SendVoice1Click},
        {nullptr, "&Pace sends to the MIDI cable", "Pacesends1", {}, &TMainForm::Pacesends1Click},
        {nullptr, "At &start-up", "StartAction", {}, nullptr},
        {nullptr, nullptr, nullptr, {}, nullptr},
        {nullptr, "&Voice bank window", "BankWindow1", {}, &TMainForm::BankWindow1Click},
        {nullptr, "Get &bank", "GetBank1", {}, &TMainForm::GetBank1Click},
        {nullptr, "&Receive bank...", "ReceiveBank1", {}, &TMainForm::ReceiveBank1Click},
        {nullptr, "Se&nd bank", "SendBank1", {}, &TMainForm::SendBank1Click},
        {nullptr, nullptr, nullptr, {}, nullptr},
        {nullptr, "Play &test note", "PlayTestNote1", QKeySequence(Qt::CTRL | Qt::Key_T), &TMainForm::PlayTestNote1Click},
        {nullptr, "Test note &options...", "TestNoteOptions1", {}, &TMainForm::TestNoteOptions1Click},
        {nullptr, "&Controllers...", "Controllers1", {}, &TMainForm::Controllers1Click},
        {"&Help", "&Contents", "Contents1", {}, &TMainForm::Contents1Click},
        {nullptr, "&About", "About2", {}, &TMainForm::About2Click},
    };
    // Starts null, so the first row of the table must name a menu.
    QMenu* menu = nullptr;
    for (const Item& item : items) {
        if (item.menu != nullptr)
            menu = MainMenu1->addMenu(QString::fromLatin1(item.menu));
        if (item.caption == nullptr) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromLatin1(item.caption));
        action->setObjectName(QString::fromLatin1(item.name));
        // An empty key sequence leaves the action without a shortcut.
        action->setShortcut(item.shortcut);
        if (item.handler != nullptr)
            connect(action, &QAction::triggered, this, item.handler);
    }
    // Exit answers Ctrl+Q as on Linux desktops, and Ctrl+X as it always has.
    findChild<QAction*>(QStringLiteral("Exit1"))
        ->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Q), QKeySequence(Qt::CTRL | Qt::Key_X)});
    // Needs the StartAction item, so it runs only after the loop has made every action.
    buildStartActionMenu();
    Pacesends1 = findChild<QAction*>(QStringLiteral("Pacesends1"));
    Pacesends1->setCheckable(true);
    // Checked for every wire rate except sending at once.
    Pacesends1->setChecked(context_.settings->wireRate != Settings::kSendAtOnce);
    auto* recent = new QMenu(this);
    recent->setObjectName(QStringLiteral("OpenRecentMenu"));
    // The recent-files submenu is rebuilt by listRecentFiles each time it is about to open.
    findChild<QAction*>(QStringLiteral("OpenRecent"))->setMenu(recent);
    connect(recent, &QMenu::aboutToShow, this, &TMainForm::listRecentFiles);
    ModifyVoice = findChild<QAction*>(QStringLiteral("ModifyVoice"));
    // Compare1Click passes this checked state on to the services.
    findChild<QAction*>(QStringLiteral("Compare1"))->setCheckable(true);
    findChild<QAction*>(QStringLiteral("Redo1"))
        ->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    // Both items start disabled, with their plain captions.
    showHistory({}, {});
    connect(ModifyVoice, &QAction::triggered, browser_, &LibraryBrowser::ModifyVoiceClick);
    connect(findChild<QAction*>(QStringLiteral("Addvoicetodatabase1")), &QAction::triggered, browser_,
            &LibraryBrowser::Addvoicetodatabase1Click);
    // Set once here; later changes arrive through the modifyEnabledChanged connection made in the
    // constructor.
    ModifyVoice->setEnabled(browser_->canModify());
    editorsCreated();
}

// Can run more than once: each item's earlier connections to this window are removed before the
// new one is made, so a trigger never opens an editor twice.
void TMainForm::editorsCreated()
{
    // Each editor's item shows and raises it, making it the first time; an
    // editor that the program does not have keeps its item disabled.
    for (const char* name : {"ElementA1", "ElementB1", "Voicecommon1", "Vector1"}) {
        auto* action = findChild<QAction*>(QString::fromLatin1(name));
        // Disabled for an editor the services do not have; showEditor also ignores a null window.
        action->setEnabled(services_.hasEditor(name));
        disconnect(action, &QAction::triggered, this, nullptr);
        connect(action, &QAction::triggered, this, [this, name] { showEditor(services_.editor(name)); });
    }
    for (const AppServices::Editor& editor : services_.editors())
        editorAdded(*editor.window);
}

void TMainForm::editorAdded(QWidget& editor)
{
    // The main window's keys for the voice and the windows work from every
    // other window too (a window takes an action once however often given).
    for (const char* name : {"Open1", "Save1", "Exit1", "ElementA1", "ElementB1", "Voicecommon1", "Vector1",
                             "Getsoundfromsynth1", "SendVoice1"})
        if (QAction* action = findChild<QAction*>(QString::fromLatin1(name)))
            editor.addAction(action);
}

// Three checkable items in an exclusive group under "At start-up"; the one matching the setting
// starts checked, and choosing one only stores it in the settings.
void TMainForm::buildStartActionMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("StartActionMenu"));
    auto* choices = new QActionGroup(menu);
    const std::pair<const char*, Settings::StartAction> items[] = {
        {"&Fetch the instrument's voice", Settings::StartAction::FetchVoice},
        {"&Send the first library voice", Settings::StartAction::SendFirstVoice},
        {"&Do nothing", Settings::StartAction::Nothing},
    };
    const char* names[] = {"StartFetch", "StartSend", "StartNothing"};
    // items and names are paired by index, so both arrays must keep the same length and order.
    for (std::size_t i = 0; i < std::size(items); ++i) {
        QAction* action = menu->addAction(QString::fromLatin1(items[i].first));
        action->setObjectName(QString::fromLatin1(names[i]));
        action->setCheckable(true);
        action->setChecked(context_.settings->startAction == items[i].second);
        choices->addAction(action);
        const Settings::StartAction chosen = items[i].second;
        connect(action, &QAction::triggered, this, [this, chosen] { context_.settings->startAction = chosen; });
    }
    findChild<QAction*>(QStringLiteral("StartAction"))->setMenu(menu);
}

// Built again on every opening, so it always follows the settings' list: the first file "a.syx"
// shows as "&1 a.syx" with its full path as tool tip and status tip.
void TMainForm::listRecentFiles()
{
    auto* menu = findChild<QMenu*>(QStringLiteral("OpenRecentMenu"));
    menu->clear();
    const QStringList& files = context_.settings->recentFiles;
    for (int i = 0; i < files.size(); ++i) {
        const QString path = files[i];
        QAction* action = menu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo(path).fileName()));
        action->setToolTip(path);
        action->setStatusTip(path);
        // The path is captured by value, so the entry opens the file it showed even if the list
        // changes later.
        connect(action, &QAction::triggered, this, [this, path] { openFile(path); });
    }
    // An empty list shows one disabled placeholder instead of an empty menu.
    if (files.isEmpty())
        menu->addAction(QStringLiteral("(none yet)"))->setEnabled(false);
}

void TMainForm::openFile(const QString& path)
{
    // Shared by Load voice, the recent-files menu and a dropped file: load, then bring the editors
    // up to date.
    services_.loadVoiceFile(path);
    services_.refreshEditors();
}

QString TMainForm::startFolder() const
{
    const QString& folder = context_.settings->lastFolder;
    // A remembered folder that no longer exists gives an empty string, leaving the dialog to
    // choose where to start.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

void TMainForm::Open1Click()
{
    QFileDialog dialog(this, QStringLiteral("Open sound file"), startFolder(), QString::fromLatin1(kOpenFilter));
    dialog.setOptions(QFileDialog::ReadOnly | QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (services_.showModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // The folder is remembered before the file is opened, so it is kept even if loading fails.
    context_.settings->lastFolder = dialog.directory().absolutePath();
    openFile(dialog.selectedFiles().first());
}

void TMainForm::Save1Click()
{
    QFileDialog dialog(this, QStringLiteral("Save voice"), startFolder());
    dialog.setNameFilters({QString::fromLatin1(kSaveSyFilter), QString::fromLatin1(kSaveTg33Filter)});
    // The filter preselected follows the voice's current layout; the one still selected when the
    // dialog closes sets the layout saved.
    dialog.selectNameFilter(QString::fromLatin1(context_.voice->layout == DumpLayout::Tg33 ? kSaveTg33Filter
                                                                                           : kSaveSyFilter));
    dialog.setOptions(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QString::fromLatin1(kDefaultSuffix));
    if (services_.showModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // Any filter other than the TG-33 one saves in the SY layout.
    const DumpLayout layout = dialog.selectedNameFilter() == QLatin1String(kSaveTg33Filter) ? DumpLayout::Tg33
                                                                                          : DumpLayout::Sy;
    services_.saveVoiceFile(dialog.selectedFiles().first(), layout);
}

void TMainForm::ImportVoicesClick()
{
    QFileDialog dialog(this, QStringLiteral("Import voice files and banks"), startFolder(),
                       QString::fromLatin1(kOpenFilter));
    dialog.setObjectName(QStringLiteral("ImportFiles"));
    dialog.setOptions(QFileDialog::ReadOnly | QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Cancel imports nothing; the files chosen go to the browser as a list.
    if (services_.showModal(dialog) != QDialog::Accepted)
        return;
    browser_->importFiles(dialog.selectedFiles());
}

void TMainForm::hideEditors()
{
    // Only the editors the services list; the bank, multi and other windows made here are children
    // of this window.
    for (const AppServices::Editor& editor : services_.editors())
        editor.window->hide();
}

void TMainForm::Undo1Click()
{
    services_.undo();
}

void TMainForm::Redo1Click()
{
    services_.redo();
}

void TMainForm::showHistory(const QString& undoName, const QString& redoName)
{
    auto* undo = findChild<QAction*>(QStringLiteral("Undo1"));
    undo->setEnabled(!undoName.isEmpty());
    // A named step joins the caption: an undo name "X" gives "&Undo X"; an empty name disables the
    // item.
    undo->setText(undoName.isEmpty() ? QStringLiteral("&Undo") : QStringLiteral("&Undo ") + undoName);
    auto* redo = findChild<QAction*>(QStringLiteral("Redo1"));
    redo->setEnabled(!redoName.isEmpty());
    redo->setText(redoName.isEmpty() ? QStringLiteral("&Redo") : QStringLiteral("&Redo ") + redoName);
}

namespace {

// The one local file a drag carries; empty for anything else.
QString droppedFile(const QMimeData* mime)
{
    // Exactly one URL, and it must be a local file: two files dragged together, or a web link,
    // give an empty string.
    if (mime == nullptr || mime->urls().size() != 1 || !mime->urls().front().isLocalFile())
        return {};
    return mime->urls().front().toLocalFile();
}

} // namespace

void TMainForm::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag that is not accepted here shows as not droppable.
    if (!droppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event)
{
    const QString path = droppedFile(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    // After the drop has ended, so that the program the file came from is
    // not kept waiting by a message.
    QTimer::singleShot(0, this, [this, path] { openFile(path); });
}

// Stores the size only while visible, and only once it differs from the start size or a size has
// already been stored: the first show at the start size stores nothing, so the next start works
// out its size again, while after one resize by the user every later size, the start size
// included, is kept.
void TMainForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Kept once the user gave the window a size of their own.
    Settings& settings = *context_.settings;
    if (isVisible() && (size() != startSize_ || settings.mainWindowSize.isValid()))
        settings.mainWindowSize = size();
}

void TMainForm::SendVoice1Click()
{
    services_.sendVoice();
}

void TMainForm::Exit1Click()
{
    // close leads to closeEvent, which asks about unsaved work.
    close();
}

void TMainForm::closeWithoutAsking()
{
    // Makes closeEvent skip mayQuit, so nothing unsaved is asked about.
    endWithoutAsking_ = true;
    close();
}

QStringList TMainForm::unsavedWork() const
{
    QStringList work;
    if (services_.voiceEdited())
        work << QStringLiteral("the edited voice \"%1\" (not saved to a file or stored in the library)")
                    .arg(QString::fromLatin1(context_.voice->common.name, 8).trimmed());
    // The bank and multi are checked only when their windows were ever made.
    if (BankEdit != nullptr && BankEdit->changed())
        work << QStringLiteral("the changed bank in the bank window");
    if (MultiEdit != nullptr && MultiEdit->changed())
        work << QStringLiteral("the changed multi \"%1\" in the multi editor")
                    .arg(QString::fromLatin1(MultiEdit->multi().name.data(), 8).trimmed());
    return work;
}

// Discard quits and Save tries each save in turn; every other answer, Cancel included, keeps the
// program running.
bool TMainForm::mayQuit()
{
    const QStringList work = unsavedWork();
    if (work.isEmpty())
        return true;
    QMessageBox question(QMessageBox::Warning, QStringLiteral("Quit Morvane"),
                         QStringLiteral("Quitting now loses %1.").arg(work.join(QStringLiteral(", and "))),
                         QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    question.setObjectName(QStringLiteral("QuitQuestion"));
    question.setInformativeText(QStringLiteral("Save asks where to keep each of them in turn."));
    // Enter and Escape go on working; only a click or its key leaves the work.
    question.setDefaultButton(QMessageBox::Cancel);
    question.setEscapeButton(QMessageBox::Cancel);
    const int answer = services_.showModal(question);
    if (answer == QMessageBox::Discard)
        return true;
    if (answer != QMessageBox::Save)
        return false;
    // Each save opens its own dialog, in the order voice, bank, multi.
    if (services_.voiceEdited())
        Save1Click();
    if (BankEdit != nullptr && BankEdit->changed())
        BankEdit->SaveBankClick();
    if (MultiEdit != nullptr && MultiEdit->changed())
        MultiEdit->SaveMultiClick();
    // Whatever is still unsaved (a save cancelled or refused) keeps the
    // program open.
    return unsavedWork().isEmpty();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (!endWithoutAsking_ && !mayQuit()) {
        event->ignore();
        return;
    }
    // The editors are hidden and the event loop is told to end with 0, so closing this window ends
    // the program even with other windows still open.
    hideEditors();
    event->accept();
    QCoreApplication::exit(0);
}

namespace {

// Moves a window that reaches past the edges of its screen's free area
// (below the bottom, under a panel) back onto it, wholly where it fits.
void keepOnScreen(QWidget& window)
{
    const QScreen* screen = window.screen();
    if (screen == nullptr)
        return;
    const QRect free = screen->availableGeometry();
    const QRect frame = window.frameGeometry();
    // Each edge is clamped into the free area: with a free area from x 0 to 1919 and a 400-wide
    // window at 1700, the left edge may go no further than 1919 + 1 - 400 = 1520, so the window
    // moves to 1520. A window wider than the area gets the area's left edge and runs off the
    // right.
    const QPoint to(std::clamp(frame.left(), free.left(), std::max(free.left(), free.right() + 1 - frame.width())),
                    std::clamp(frame.top(), free.top(), std::max(free.top(), free.bottom() + 1 - frame.height())));
    if (to != frame.topLeft())
        window.move(to);
}

} // namespace

void TMainForm::showEditor(QWidget* editor)
{
    // A null window, an editor the program does not have, is ignored.
    if (editor == nullptr)
        return;
    editor->show();
    // Moved only after it is shown, so the check works on the window as it appears on screen.
    keepOnScreen(*editor);
    editor->raise();
    editor->activateWindow();
}


void TMainForm::Compare1Click()
{
    // A checkable action has already changed its state when triggered, so the new state is passed
    // on.
    services_.setComparing(findChild<QAction*>(QStringLiteral("Compare1"))->isChecked());
}

void TMainForm::showComparing(bool on)
{
    // setChecked does not emit triggered, so this does not call Compare1Click and loop back to the
    // services.
    findChild<QAction*>(QStringLiteral("Compare1"))->setChecked(on);
}

void TMainForm::Randomise1Click()
{
    // Made once and kept, so the dialog keeps its choices from one use to the next.
    if (Randomise == nullptr)
        Randomise = new TRandomise(this);
    // A dialog accepted with no parts chosen changes nothing.
    if (services_.showModal(*Randomise) != QDialog::Accepted || Randomise->parts() == 0)
        return;
    // A fresh seed each time, so the same choices give a different voice.
    services_.randomise(Randomise->amount(), Randomise->parts(), std::random_device{}());
}

void TMainForm::Blend1Click()
{
    if (Blend == nullptr)
        Blend = new TBlend(*context_.library, this);
    // Filled again on every use, so voices added since the last use are offered.
    Blend->listLibrary();
    // Until a voice to blend with is given or the dialog is cancelled: what
    // was chosen (the mix too) stays in the dialog, shown again after the
    // reason.
    std::optional<VoiceParameters> other;
    while (!other) {
        if (services_.showModal(*Blend) != QDialog::Accepted)
            return;
        QString problem;
        // On failure the dialog writes the reason into problem, which the message then shows.
        other = Blend->otherVoice(problem);
        if (!other) {
            QMessageBox message(QMessageBox::Warning, QStringLiteral("Blend with voice"), problem, QMessageBox::Ok,
                                this);
            message.setObjectName(QStringLiteral("BlendError"));
            services_.showModal(message);
        }
    }
    services_.blend(*other, Blend->mix());
}

void TMainForm::Getsoundfromsynth1Click()
{
    services_.getVoice();
    // The editors are refreshed after the request, whatever it returned.
    services_.refreshEditors();
}

TBankEdit& TMainForm::bankEdit()
{
    // Made on first use: the library callback refills the browser's list, and editorAdded gives
    // the bank window the main window's keys.
    if (BankEdit == nullptr) {
        BankEdit = new TBankEdit(context_, services_, this);
        BankEdit->setLibraryChanged([this] { browser_->fillList(); });
        editorAdded(*BankEdit);
    }
    // Shown and raised on every call, so the Get, Receive and Send bank items always bring the
    // bank window forward.
    showEditor(BankEdit);
    return *BankEdit;
}

TMultiEdit& TMainForm::multiEdit()
{
    if (MultiEdit == nullptr) {
        TMultiEdit::Host host;
        // An empty string means the multi arrived; otherwise a message tells why not: the port is
        // missing, the request could not be sent, the answer was damaged, or nothing came. The
        // channel is counted from 0 and shown from 1, so channel 0 reads "device 1".
        host.getMulti = [this](Multi& multi) -> std::string {
            if (context_.midiPort == nullptr)
                return "No MIDI system: the multi cannot be fetched.";
            const int channel = context_.settings->midiChannel;
            const VoiceRequest request = context_.midiPort->requestMulti(channel, multi);
            // A request that converts to true has filled the multi.
            if (request)
                return {};
            if (request.outcome == VoiceRequest::Outcome::NotSent)
                return "The multi request could not be sent: " + request.error;
            if (!request.error.empty())
                return "The multi that came is damaged: " + request.error;
            return "No multi came from the instrument (a TG-33 on device " + std::to_string(channel + 1) + "?).";
        };
        // Empty on success; otherwise the port's own send error.
        host.sendMulti = [this](const Multi& multi) -> std::string {
            if (context_.midiPort == nullptr)
                return "No MIDI output is open.";
            if (context_.midiPort->sendMulti(multi, context_.settings->midiChannel))
                return {};
            return context_.midiPort->sendError();
        };
        // Internal voices are named where the bank window holds a bank.
        host.voiceName = [this](int bank, int voice) -> std::string {
            // Only bank 0, and only a voice the bank window's bank holds, has a name; everything
            // else gives an empty string.
            if (bank != 0 || BankEdit == nullptr || !BankEdit->bank().holds(voice))
                return {};
            return BankEdit->bank().name(voice);
        };
        host.showHelp = [this] { services_.showHelp(HelpWindow::kMultiContext); };
        // The host is moved into the multi window, which then holds these functions.
        MultiEdit = new TMultiEdit(std::move(host), this);
        editorAdded(*MultiEdit);
    }
    showEditor(MultiEdit);
    // Called on every opening, the first included, so the window shows the current state each
    // time.
    MultiEdit->updateDisplay();
    return *MultiEdit;
}

void TMainForm::Multi1Click()
{
    multiEdit();
}

void TMainForm::MorphPad1Click()
{
    // Made once and kept, and not modal: it stays open beside the other windows.
    if (MorphPad == nullptr)
        MorphPad = new TMorphPad(context_, services_, this);
    showEditor(MorphPad);
}

void TMainForm::Controllers1Click()
{
    if (Controllers == nullptr)
        Controllers = new TControllers(services_.controllers(), this);
    // Filled again before each showing from the services' current controllers.
    Controllers->fill();
    services_.showModal(*Controllers);
}

void TMainForm::Explore1Click()
{
    // Made once and kept, and not modal, like the morph pad.
    if (Explore == nullptr)
        Explore = new TExplore(context_, services_, this);
    showEditor(Explore);
}

void TMainForm::BankWindow1Click()
{
    bankEdit();
}

void TMainForm::GetBank1Click()
{
    bankEdit().GetBankClick();
}

void TMainForm::ReceiveBank1Click()
{
    bankEdit().ReceiveBankClick();
}

void TMainForm::SendBank1Click()
{
    bankEdit().SendBankClick();
}

void TMainForm::Pacesends1Click()
{
    // The action has already toggled: checked paces sends to the cable rate, unchecked sends at
    // once.
    services_.setWireRate(Pacesends1->isChecked() ? Settings::kCableRate : Settings::kSendAtOnce);
}

void TMainForm::PlayTestNote1Click()
{
    // The start and release calls follow each other straight away.
    services_.startTestNote();
    services_.releaseTestNote();
}

void TMainForm::TestNoteOptions1Click()
{
    if (TestNote == nullptr)
        TestNote = new TTestNote(this);
    Settings& settings = *context_.settings;
    // The dialog opens with the stored values each time; they are written back only when it is
    // accepted.
    TestNote->setValues(settings.testNoteKey, settings.testNoteVelocity, settings.testNoteLength);
    if (services_.showModal(*TestNote) != QDialog::Accepted)
        return;
    settings.testNoteKey = TestNote->key();
    settings.testNoteVelocity = TestNote->velocity();
    settings.testNoteLength = TestNote->lengthMs();
}

void TMainForm::SelectMIDIdevices1Click()
{
    // The devices and about dialogs belong to the context; this window only shows them modally.
    services_.showModal(*context_.SetDevices);
}

void TMainForm::Contents1Click()
{
    services_.showContents();
}

void TMainForm::About2Click()
{
    services_.showModal(*context_.AboutMorvane);
}

void TMainForm::bAutoSendClick()
{
    // Only the setting changes here; the button group keeps its partner released.
    context_.settings->autoSend = true;
}

void TMainForm::bNoAutoSendClick()
{
    context_.settings->autoSend = false;
}

} // namespace morvane
