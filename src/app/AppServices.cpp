/*
 * Puts into effect what the windows ask of the program: it sends and fetches voices through its
 * InstrumentLink, keeps undo, compare and the saved state in its EditSession over the current
 * voice, and reflects each change in the editor windows and the main window. Everything else
 * (settings, voice data, MIDI port, library, dialogs) comes from the AppContext, whose voice,
 * voice data and MIDI port must be set before construction because the constructor binds to them.
 * Editors join a single list, which every refresh, compare switch and history change walks in
 * order. The help window and the controller link are made on first use.
 */
#include "AppServices.h"

#include "AboutMorvane.h"
#include "AppContext.h"
#include "ControllerLink.h"
#include "EditorStyle.h"
#include "MessageDialog.h"
#include "HelpWindow.h"
#include "MessageDialogs.h"
#include "MidiPort.h"
#include "ModalHost.h"
#include "Settings.h"
#include "TMainForm.h"
#include "TSelectVoiceType.h"
#include "Duplicates.h"
#include "EditorWindow.h"
#include "LibraryBrowser.h"
#include "VoiceLibrary.h"
#include "VoiceConversion.h"
#include "VoiceData.h"
#include "VoiceFile.h"
#include "VoiceSource.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <string_view>

namespace morvane {

namespace {

// A wait shorter than this goes unnoticed, and its cursor change would cost
// more than the wait: setting a cursor the first time loads the cursor theme.
constexpr std::chrono::milliseconds kWaitCursorAfter{100};

// The wait cursor, shown once a wait on the instrument has lasted
// kWaitCursorAfter, until the wait ends.
class WaitCursorLater {
public:
    // The timer's lambda captures this, which is why copying is deleted: the object must stay
    // where it was built.
    WaitCursorLater()
    {
        timer_.setSingleShot(true);
        // The timeout can only be delivered while the event loop runs during the wait; a wait
        // shorter than kWaitCursorAfter ends before it fires, so the cursor never changes.
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            shown_ = true;
        });
        timer_.start(kWaitCursorAfter);
    }
    ~WaitCursorLater()
    {
        // Restores only a cursor this object set, which keeps the application's override-cursor
        // stack balanced; the timer is destroyed right after, so it cannot fire later.
        if (shown_)
            QApplication::restoreOverrideCursor();
    }
    WaitCursorLater(const WaitCursorLater&) = delete;
    WaitCursorLater& operator=(const WaitCursorLater&) = delete;

private:
    QTimer timer_;
    bool shown_ = false;
};

} // namespace

AppServices::AppServices(AppContext& context, Now now)
    : context_(context), session_(*context.voice), link_(context.midiPort, *context.voiceData, std::move(now))
{
}

AppServices::~AppServices() = default;

VoiceParameters& AppServices::voice()
{
    return *context_.voice;
}

bool AppServices::autoSend() const
{
    return context_.settings->autoSend;
}

int AppServices::model() const
{
    return context_.settings->model;
}

void AppServices::setModel(int model)
{
    context_.settings->model = model;
}

void AppServices::sendVoice()
{
    // A failure shows at the foot of the main window until a send succeeds,
    // never as a dialog per edit. The voice goes out on the sending thread,
    // which passes the outcome to the window once it is known (AppShell).
    const Model model = modelFromNumber(context_.settings->model);
    // The link paces the send and returns at once; the conversion below only describes what the
    // send's conversion changes.
    link_.sendVoice(context_.settings->midiChannel, model);
    // A voice of the other layout is converted on its way; the user is told
    // what that changed, once for each change, beside what caused the send.
    std::string changed;
    // The converted voice is discarded: only the description of the changes in `changed` is used.
    convertedVoice(*context_.voice, layoutOfModel(model), &changed);
    // A notice appears only when the change differs from the one last told. For example, sends
    // that change "A", "A", nothing, then "A" tell the first and the fourth: the empty result
    // resets lastConversion_.
    if (changed != lastConversion_ && context_.MainForm != nullptr && !changed.empty())
        context_.MainForm->addNotice(QStringLiteral("Sent in the %1 layout: %2.")
                                         .arg(QString::fromLatin1(layoutName(layoutOfModel(model))),
                                              QString::fromStdString(changed)));
    // Updated even when nothing was told (no main window, or no change), so the next different
    // change is compared with this send.
    lastConversion_ = changed;
}

void AppServices::setWireRate(int baud)
{
    context_.settings->wireRate = baud;
    link_.setWireRate(baud);
}

VoiceRequest AppServices::fetchVoice()
{
    const Settings& settings = *context_.settings;
    // The windows repaint during the wait but take no input; once the wait
    // is long enough to notice, the cursor says why.
    VoiceRequest request;
    {
        // The cursor lives only in this block, so the normal cursor is back before the editors
        // refresh.
        const WaitCursorLater cursor;
        request = link_.requestVoice(settings.model, settings.midiChannel);
    }
    if (request) {
        // On arrival the voice becomes a loaded step, the library list looks for it and the
        // editors show it, in that order; a failed request leaves the session and the editors
        // untouched.
        voiceLoaded();
        followLoadedVoice();
        refreshEditors();
    }
    return request;
}

void AppServices::getVoice()
{
    const VoiceRequest request = fetchVoice();
    // Three outcomes: the request never left (shown with the link's error), the voice came (a line
    // at the main window's foot), or it was sent and nothing returned (the hint dialog below).
    if (request.outcome == VoiceRequest::Outcome::NotSent) {
        QMessageBox message(QMessageBox::Warning, QStringLiteral("Get voice"),
                            QStringLiteral("The request for the instrument's voice could not be sent: %1")
                                .arg(QString::fromStdString(request.error)),
                            QMessageBox::Ok);
        showModal(message);
    } else if (request) {
        // The editors show it; the foot says where it came from.
        if (context_.MainForm != nullptr)
            context_.MainForm->tell(QStringLiteral("The instrument's voice \"%1\" was received.")
                                        .arg(QString::fromLatin1(context_.voice->common.name, 8).trimmed()));
    } else {
        const Settings& settings = *context_.settings;
        const MidiPort& port = *context_.midiPort;
        const auto named = [](const std::string& name) {
            return name.empty() ? QStringLiteral("none chosen") : QString::fromStdString(name);
        };
        // The channel is stored counting from 0 and shown counting from 1: a stored 0 reads as
        // channel 1.
        context_.noMIDIData->setHint(
            QStringLiteral("Nothing came back. Check the cables (the instrument's MIDI OUT to the input "
                           "\"%1\", the output \"%2\" to its MIDI IN), that it receives on MIDI channel %3, "
                           "and that it is the model chosen in Select MIDI devices (%4).")
                .arg(named(port.chosenInput()), named(port.chosenOutput()))
                .arg(settings.midiChannel + 1)
                .arg(settings.model == kModelTg33 ? QStringLiteral("TG-33") : QStringLiteral("SY-22/SY-35")));
        showModal(*context_.noMIDIData);
    }
}

void AppServices::addEditor(EditorWindow& window, const char* menuItem)
{
    // The list is checked for neither duplicates nor order; an editor is refreshed in the order it
    // joined.
    editors_.push_back({&window, menuItem});
    // One made while the program runs shows what the others show.
    window.updateDisplay();
    // A newly made editor catches up to what the others show: the voice, compare if on, and the
    // undo and redo names, before any listener sees it.
    if (session_.comparing())
        window.showComparing(true);
    const VoiceHistory* history = session_.history();
    if (history != nullptr)
        window.showHistory(QString::fromStdString(history->undoName()), QString::fromStdString(history->redoName()));
    for (const auto& listener : editorListeners_)
        listener(window);
}

void AppServices::addEditorMaker(const char* menuItem, std::function<EditorWindow*()> make)
{
    editorMakers_.emplace_back(menuItem, std::move(make));
}

EditorWindow* AppServices::editor(const char* menuItem)
{
    // Menu items are compared by their text, not by pointer. Editors already made are searched
    // first, so a made editor is returned rather than made again; the maker is expected to join
    // its window through addEditor.
    const std::string_view wanted(menuItem);
    for (const Editor& editor : editors_)
        if (wanted == editor.menuItem)
            return editor.window;
    for (const auto& [item, make] : editorMakers_)
        if (item == wanted)
            return make();
    return nullptr;
}

bool AppServices::hasEditor(const char* menuItem) const
{
    const std::string_view wanted(menuItem);
    // True for an editor made or merely able to be made; unlike editor(), it never makes one.
    return std::any_of(editors_.begin(), editors_.end(), [wanted](const Editor& e) { return wanted == e.menuItem; })
           || std::any_of(editorMakers_.begin(), editorMakers_.end(),
                          [wanted](const auto& maker) { return maker.first == wanted; });
}

void AppServices::onEditorAdded(std::function<void(EditorWindow&)> listener)
{
    editorListeners_.push_back(std::move(listener));
}

void AppServices::updateEditors()
{
    for (const Editor& editor : editors_)
        editor.window->updateDisplay();
}

void AppServices::refreshEditors()
{
    // The history starts with the voice the editors first show.
    session_.begin();
    updateEditors();
}

void AppServices::voiceEdited(const std::string& name, const std::string& key)
{
    session_.record(name, key);
    showHistory();
}

void AppServices::voiceLoaded()
{
    // Read before loaded() because loading a voice ends compare; the windows are told of the
    // change only when compare was on.
    const bool wasComparing = session_.comparing();
    session_.loaded();
    if (wasComparing)
        showComparing();
    showHistory();
}

void AppServices::setComparing(bool on)
{
    // The session returns false when nothing changed, so a repeated switch neither redraws nor
    // sends.
    if (!session_.setComparing(on))
        return;
    showComparing();
    updateEditors();
    // Sent whatever auto-send says, so the instrument plays the voice compare now shows.
    sendVoice();
}

void AppServices::showComparing()
{
    for (const Editor& editor : editors_)
        editor.window->showComparing(session_.comparing());
    if (context_.MainForm != nullptr)
        context_.MainForm->showComparing(session_.comparing());
}

void AppServices::showStep()
{
    // Shows the new voice, sends it only when auto-send is on, then updates the undo and redo
    // names.
    updateEditors();
    if (autoSend())
        sendVoice();
    showHistory();
}

// Compare ends through setComparing first, so that the windows show it and
// the edited voice is sent back before the step.
void AppServices::randomise(int amount, unsigned parts, std::uint32_t seed)
{
    setComparing(false);
    session_.randomise(amount, parts, seed);
    showStep();
}

void AppServices::blend(const VoiceParameters& other, int mix)
{
    setComparing(false);
    session_.blend(other, mix);
    showStep();
}

void AppServices::takeVoice(const VoiceParameters& result, const std::string& name)
{
    setComparing(false);
    session_.take(result, name);
    showStep();
}

void AppServices::auditionVoice(const VoiceParameters& voice)
{
    link_.sendVoice(voice, context_.settings->midiChannel, modelFromNumber(context_.settings->model));
}

void AppServices::hearVoice(const VoiceParameters& voice)
{
    // The voice is queued before the note, so the note-on follows it on the paced path; the note
    // is released at once, and its length comes from the settings.
    auditionVoice(voice);
    const Settings& settings = *context_.settings;
    link_.startTestNote(settings.midiChannel, settings.testNoteKey, settings.testNoteVelocity, settings.testNoteLength,
                        true);
    link_.releaseTestNote();
}

void AppServices::undo()
{
    setComparing(false);
    // A step is shown only when the history had one to take; compare still ends either way.
    if (session_.undo())
        showStep();
}

void AppServices::redo()
{
    setComparing(false);
    if (session_.redo())
        showStep();
}

void AppServices::showVoiceState()
{
    if (context_.MainForm != nullptr)
        context_.MainForm->showVoiceState(session_.edited());
}

void AppServices::followLoadedVoice()
{
    if (context_.MainForm == nullptr)
        return;
    // Only records of the same name can hold the same voice: the names are
    // in memory, so just those few are read and compared.
    LibraryBrowser& browser = context_.MainForm->browser();
    const VoiceMessage loaded = encodeMessage(*context_.voice);
    // Each byte of the name field is mapped through nameCharacter before the lookup; only the
    // records the browser lists under that name are loaded.
    std::string name(context_.voice->common.name, sizeof context_.voice->common.name);
    for (char& c : name)
        c = nameCharacter(static_cast<std::uint8_t>(c));
    for (const int record : browser.recordsNamed(name)) {
        VoiceParameters stored;
        VoiceData storedData(stored);
        // A record that fails to load is skipped; a match is decided by equal encoded dumps, and
        // the first match is highlighted.
        if (context_.library->loadRecord(record, storedData).ok() && encodeMessage(stored) == loaded) {
            browser.showLoadedRecord(record);
            return;
        }
    }
    // -1 clears the highlight when no record holds the voice.
    browser.showLoadedRecord(-1);
}

void AppServices::showHistory()
{
    showVoiceState();
    const VoiceHistory* history = session_.history();
    // Without a history every window gets empty undo and redo names.
    const QString undoName = history ? QString::fromStdString(history->undoName()) : QString();
    const QString redoName = history ? QString::fromStdString(history->redoName()) : QString();
    for (const Editor& editor : editors_)
        editor.window->showHistory(undoName, redoName);
    if (context_.MainForm != nullptr)
        context_.MainForm->showHistory(undoName, redoName);
}

bool AppServices::loadVoiceFile(const QString& path)
{
    // A file of several voices (a folder's worth saved as one, a MIDI file,
    // a bank) loads its first; the window's foot says what else it holds.
    const VoiceSource source = readVoiceSource(path.toStdString());
    // A file is refused if any fault was found, even one that holds whole voices.
    if (source.voices.empty() || !source.faults.empty()) {
        // Under the fixed words: what the file is, and the way on.
        QString cause = QFileInfo(path).fileName() + QStringLiteral(": ");
        cause += source.faults.empty() ? QStringLiteral("no whole voice in it")
                                       : QString::fromStdString(source.faults.front());
        // With three faults the cause reads "name: first fault (and 2 more faults)."; the multi
        // hint takes precedence over the bank hint.
        if (source.faults.size() > 1)
            cause += QStringLiteral(" (and %1 more faults)").arg(source.faults.size() - 1);
        cause += QLatin1Char('.');
        if (source.multi)
            cause += QStringLiteral(" Open it in the multi editor (Edit > Multi..., Open multi).");
        else if (source.bank)
            cause += QStringLiteral(" Its whole voices can be opened in the bank window (MIDI > Voice bank window).");
        context_.InvFile->setCause(cause);
        showModal(*context_.InvFile);
        return false;
    }
    // Only the first voice is taken. With 4 voices and 1 message left out, more is 3 and others is
    // 1, and the notice says it holds 3 more, that one message is not a voice, and how to import
    // them all.
    context_.voiceData->parameters() = source.voices.front().voice;
    const std::size_t more = source.voices.size() - 1;
    const std::size_t others = source.leftOut.size();
    if (context_.MainForm != nullptr) {
        QString notice = more == 0 ? QStringLiteral("Loaded the voice of %1.").arg(QFileInfo(path).fileName())
                                   : QStringLiteral("Loaded the first voice of %1; it holds %2 more.")
                                         .arg(QFileInfo(path).fileName())
                                         .arg(more);
        if (others > 0)
            notice += others == 1 ? QStringLiteral(" One of its messages is not a voice.")
                                  : QStringLiteral(" %1 of its messages are not voices.").arg(others);
        if (more > 0)
            notice += QStringLiteral(" File > Import voices adds them all to the library.");
        context_.MainForm->tell(notice);
    }
    context_.settings->rememberFile(path);
    voiceLoaded();
    followLoadedVoice();
    // Sent whatever auto-send says, after it is recorded as loaded and looked for in the library.
    sendVoice();
    return true;
}

void AppServices::voiceStored(const VoiceParameters& voice)
{
    // The stored voice becomes the reference for the edited state, so the main window's mark is
    // refreshed straight after.
    session_.saved(voice);
    showVoiceState();
}

bool AppServices::voiceEdited() const
{
    return session_.edited();
}

void AppServices::saveVoiceFile(const QString& path, std::optional<DumpLayout> layout)
{
    // Without a layout the voice's own is used.
    const DumpLayout chosen = layout.value_or(context_.voice->layout);
    std::string why;
    if (writeVoiceFile(path.toStdString(), *context_.voiceData, chosen, &why)) {
        context_.settings->rememberFile(path);
        session_.saved();
        showVoiceState();
        std::string changed;
        // The converted voice is discarded; the call only describes what writing in the chosen
        // layout changed, and nothing is said when it changed nothing.
        convertedVoice(*context_.voice, chosen, &changed);
        if (!changed.empty() && context_.MainForm != nullptr)
            context_.MainForm->tell(QStringLiteral("Saved in the %1 layout: %2.")
                                             .arg(QString::fromLatin1(layoutName(chosen)),
                                                  QString::fromStdString(changed)));
    } else
        showModal(*context_.SaveErrDlg);
}

int AppServices::showModal(QDialog& dialog)
{
    // Every dialog has the program's look: those that bring none of their
    // own take the dialogs' style (never the main window's colours).
    if (dialog.styleSheet().isEmpty() && qobject_cast<MessageDialog*>(&dialog) == nullptr
        && qobject_cast<TAboutMorvane*>(&dialog) == nullptr)
        dialog.setStyleSheet(style::dialogStyleSheet());
    return context_.modal->showModal(dialog);
}

TSelectVoiceType& AppServices::selectVoiceType()
{
    return *context_.SelectVoiceType;
}

QDialog& AppServices::overwriteDialog()
{
    return *context_.OverwriteDlg;
}

void AppServices::reportLibraryError(const QString& text)
{
    QMessageBox message(QMessageBox::Warning, QStringLiteral("Voice library"), text, QMessageBox::Ok);
    showModal(message);
}

void AppServices::startTestNote()
{
    const Settings& settings = *context_.settings;
    link_.startTestNote(settings.midiChannel, settings.testNoteKey, settings.testNoteVelocity, settings.testNoteLength);
}

void AppServices::releaseTestNote()
{
    link_.releaseTestNote();
}

ControllerLink& AppServices::controllers()
{
    // Made on first use from the settings, with this class as its host.
    if (!controllers_)
        controllers_ = std::make_unique<ControllerLink>(*context_.settings, *this);
    return *controllers_;
}

void AppServices::learnController(const std::string& path)
{
    controllers().learn(path);
}

void AppServices::forgetController(const std::string& path)
{
    controllers().forget(path);
}

std::string AppServices::controllerOf(const std::string& path) const
{
    // Asking never makes the controller link: without it no path has a controller and the answer
    // is an empty string.
    return controllers_ ? controllers_->controllerOf(path) : std::string();
}

void AppServices::stopTestNote()
{
    link_.stopTestNote();
}

HelpWindow& AppServices::help()
{
    // Made the first time help is shown and kept until this object goes.
    if (!help_)
        help_ = std::make_unique<HelpWindow>();
    return *help_;
}

void AppServices::showHelp(int context)
{
    help().showContext(context);
}

void AppServices::showContents()
{
    help().showContents();
}

} // namespace morvane
