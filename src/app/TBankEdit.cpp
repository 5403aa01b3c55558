/*
 * Shows a bank of kBankVoices voice slots as a grid the user fills from a bank file, from the
 * instrument over MIDI, or by dragging records in from the library. In the grid the user can
 * rearrange slots, load a slot into the editors, put the current voice into a slot, send the bank,
 * and add every voice to the library. bank_ is the working copy, and kept_ is set to it after each
 * open, receive, save and complete send. Both MIDI transfers start the port's background work and
 * then run a local event loop. A 50 ms timer polls the port and drives a window-modal progress
 * dialog until the transfer ends or is cancelled.
 */
#include "TBankEdit.h"

#include "AppContext.h"
#include "AppServices.h"
#include "DumpCheck.h"
#include "EditorStyle.h"
#include "LibraryBrowser.h"
#include "LibraryImport.h"
#include "MidiPort.h"
#include "Settings.h"
#include "TSelectVoiceType.h"
#include "VoiceData.h"
#include "VoiceFile.h"
#include "VoiceLibrary.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace morvane {

namespace {

// A slot drag carries its source slot as decimal text, such as "19". A library drag instead
// carries record numbers under kLibraryRecordsMime, separated by commas.
constexpr const char* kSlotMime = "application/x-morvane-bank-slot";
// The grid has eight columns; the constructor labels its rows IA, IB, and so on.
constexpr int kColumns = 8;

// The slots as a table the user drags voices into, out of and across.
class SlotTable : public QTableWidget {
public:
    // NoEditTriggers keeps names from being typed into cells. SingleSelection means a drag always
    // starts from one cell.
    SlotTable(QWidget* parent) : QTableWidget(kBankVoices / kColumns, kColumns, parent)
    {
        setDragEnabled(true);
        setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::DragDrop);
        setDropIndicatorShown(true);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
    }

    // TBankEdit sets both callbacks. If one is left empty, a matching drop is still accepted but
    // changes nothing.
    std::function<void(int from, int to)> moved;
    std::function<void(const std::vector<int>& records, int to)> recordsDropped;

    // Slots are numbered row by row: row 2, column 3 gives 2 * 8 + 3 = 19.
    static int slotOf(int row, int column) { return row * kColumns + column; }

protected:
    QStringList mimeTypes() const override { return {QString::fromLatin1(kSlotMime)}; }
    // Only the first dragged item is encoded, which under single selection is the only one.
    QMimeData* mimeData(const QList<QTableWidgetItem*>& items) const override
    {
        if (items.isEmpty())
            return nullptr;
        auto* mime = new QMimeData;
        mime->setData(QString::fromLatin1(kSlotMime),
                      QByteArray::number(slotOf(items.front()->row(), items.front()->column())));
        return mime;
    }
    // Accepts the table's own slot drags and record drags from the library browser, and refuses
    // anything else.
    bool takes(const QMimeData* mime) const
    {
        return mime != nullptr
               && (mime->hasFormat(QString::fromLatin1(kSlotMime)) || mime->hasFormat(QString::fromLatin1(kLibraryRecordsMime)));
    }
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (takes(event->mimeData()))
            event->acceptProposedAction();
    }
    // A drag is accepted only over a cell, so dropping on a header or the empty area is refused.
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        if (takes(event->mimeData()) && indexAt(event->position().toPoint()).isValid())
            event->acceptProposedAction();
        else
            event->ignore();
    }
    void dropEvent(QDropEvent* event) override
    {
        const QModelIndex at = indexAt(event->position().toPoint());
        const QMimeData* mime = event->mimeData();
        if (!at.isValid() || !takes(mime)) {
            event->ignore();
            return;
        }
        // The drop target is the cell under the cursor, converted to a slot number with slotOf.
        const int to = slotOf(at.row(), at.column());
        if (mime->hasFormat(QString::fromLatin1(kSlotMime))) {
            if (moved)
                moved(mime->data(QString::fromLatin1(kSlotMime)).toInt(), to);
        } else if (recordsDropped) {
            std::vector<int> records;
            // Empty pieces are skipped, so "3,7," gives records 3 and 7.
            for (const QByteArray& n : mime->data(QString::fromLatin1(kLibraryRecordsMime)).split(','))
                if (!n.isEmpty())
                    records.push_back(n.toInt());
            recordsDropped(records, to);
        }
        // Nothing is removed from the source: the table redraws itself.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
};

// Built from the format's model bytes with an explicit length, so the bytes need no terminating
// zero.
QString modelOf(const VoiceBank& bank)
{
    return QString::fromLatin1(bank.format().model.data(), static_cast<int>(bank.format().model.size()));
}

} // namespace

// A TG-33 setting starts the window with the TG-33 layout. Every other model gets the SY layout.
TBankEdit::TBankEdit(AppContext& context, AppServices& services, QWidget* parent)
    : QWidget(parent, Qt::Window), context_(context), services_(services),
      bank_(context.settings->model == kModelTg33 ? DumpLayout::Tg33 : DumpLayout::Sy)
{
    // The new bank takes the user's MIDI channel as its device. kept_ then starts out equal to
    // this empty bank.
    bank_.setDevice(context.settings->midiChannel);
    kept_ = bank_;
    setObjectName(QStringLiteral("BankEdit"));
    setWindowTitle(QStringLiteral("Voice bank"));
    // The program's own look, as its dialogs have it.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(style::toolWindowStyleSheet(objectName()));
    auto* table = new SlotTable(this);
    Slots = table;
    Slots->setObjectName(QStringLiteral("Slots"));
    // Row 0 is labelled IA, row 1 IB, and so on, by adding the row index to 'A'.
    for (int row = 0; row < kBankVoices / kColumns; ++row)
        Slots->setVerticalHeaderItem(row, new QTableWidgetItem(QStringLiteral("I%1").arg(QChar('A' + row))));
    for (int column = 0; column < kColumns; ++column)
        Slots->setHorizontalHeaderItem(column, new QTableWidgetItem(QString::number(column + 1)));
    Slots->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->moved = [this](int from, int to) { moveSlot(from, to); };
    table->recordsDropped = [this](const std::vector<int>& records, int to) { dropRecords(records, to); };
    // A double click does the same as Load voice on the clicked cell, which the click has just
    // made current.
    connect(Slots, &QTableWidget::cellDoubleClicked, this, [this] { LoadSlotClick(); });

    BankState = new QLabel(this);
    BankState->setObjectName(QStringLiteral("BankState"));
    BankState->setWordWrap(true);

    struct Button {
        const char* caption;
        const char* name;
        void (TBankEdit::*handler)();
    };
    const Button buttons[] = {
        {"&Open bank...", "OpenBank", &TBankEdit::OpenBankClick},
        {"&Save bank...", "SaveBank", &TBankEdit::SaveBankClick},
        {"&Get bank", "GetBank", &TBankEdit::GetBankClick},
        {"&Receive bank...", "ReceiveBank", &TBankEdit::ReceiveBankClick},
        {"Se&nd bank", "SendBank", &TBankEdit::SendBankClick},
        {"&Load voice", "LoadSlot", &TBankEdit::LoadSlotClick},
        {"&Put current voice", "PutVoice", &TBankEdit::PutVoiceClick},
        {"&Add all to library", "AddToLibrary", &TBankEdit::AddToLibraryClick},
    };
    auto* row1 = new QHBoxLayout;
    auto* row2 = new QHBoxLayout;
    // The first five buttons, from Open bank to Send bank, go on the first row. The last three go
    // on the second.
    int i = 0;
    for (const Button& b : buttons) {
        auto* button = new QPushButton(QString::fromLatin1(b.caption), this);
        button->setObjectName(QString::fromLatin1(b.name));
        connect(button, &QPushButton::clicked, this, b.handler);
        (i++ < 5 ? row1 : row2)->addWidget(button);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Slots);
    layout->addLayout(row1);
    layout->addLayout(row2);
    layout->addWidget(BankState);
    resize(760, 380);
    showBank();
    say(QStringLiteral("A new %1 bank: open a bank file, get the instrument's bank or drag voices in from the library.")
            .arg(modelOf(bank_)));
}

// Returns -1 when no cell is current. Callers check for this before using the slot.
int TBankEdit::currentSlot() const
{
    const QModelIndex at = Slots->currentIndex();
    return at.isValid() ? SlotTable::slotOf(at.row(), at.column()) : -1;
}

// The inverse of slotOf: slot 19 selects row 2, column 3.
void TBankEdit::selectSlot(int slot)
{
    Slots->setCurrentCell(slot / kColumns, slot % kColumns);
}

// Rebuilds every cell from bank_ and puts the slot's name in its tooltip. The title is reset too,
// because an opened or received bank can be of another model.
void TBankEdit::showBank()
{
    for (int slot = 0; slot < kBankVoices; ++slot) {
        const QString name = bank_.holds(slot) ? QString::fromStdString(bank_.name(slot)) : QStringLiteral("(empty)");
        auto* item = new QTableWidgetItem(name);
        item->setToolTip(QString::fromStdString(slotName(slot)));
        Slots->setItem(slot / kColumns, slot % kColumns, item);
    }
    setWindowTitle(QStringLiteral("Voice bank (%1)").arg(modelOf(bank_)));
}

void TBankEdit::say(const QString& text)
{
    BankState->setText(text);
}

void TBankEdit::warn(const QString& title, const QString& text)
{
    QMessageBox message(QMessageBox::Warning, title, text, QMessageBox::Ok, this);
    message.setObjectName(QStringLiteral("BankMessage"));
    services_.showModal(message);
}

// Gives text for the status line: nothing for 0, " The voice was converted to the … layout." for
// 1, and " 3 voices were converted …" for 3.
QString TBankEdit::converted(int count) const
{
    if (count == 0)
        return {};
    return QStringLiteral(" %1 converted to the %2 layout.")
        .arg(count == 1 ? QStringLiteral("The voice was") : QStringLiteral("%1 voices were").arg(count))
        .arg(modelOf(bank_));
}

// When no layout was recognised, the message shows read.faults.front(), so this path relies on the
// reader giving at least one fault.
bool TBankEdit::openBankFile(const QString& path)
{
    BankRead read = readVoiceBankFile(path.toStdString());
    if (!read.layout) {
        warn(QStringLiteral("Open bank"), QStringLiteral("%1 is not a voice bank of the SY-22, SY-35 or TG-33: %2.")
                                              .arg(path, QString::fromStdString(read.faults.front())));
        return false;
    }
    // A damaged bank still replaces the window. Its whole voices are kept and the slots of damaged
    // blocks are empty, as the warning below says.
    bank_ = read.bank;
    kept_ = bank_;
    showBank();
    say(QStringLiteral("%1: a %2 bank, %3 whole voices.").arg(path, modelOf(bank_)).arg(read.wholeVoices()));
    if (!read.faults.empty()) {
        QStringList faults;
        for (const std::string& fault : read.faults)
            faults.push_back(QString::fromStdString(fault));
        warn(QStringLiteral("Open bank"), QStringLiteral("The bank is damaged:\n%1\nIts whole voices are in the window; "
                                                         "the slots of the damaged blocks are empty.")
                                              .arg(faults.join(QLatin1Char('\n'))));
    }
    return true;
}

bool TBankEdit::saveBankFile(const QString& path)
{
    // An incomplete bank is refused, and missing() says what is lacking.
    if (!bank_.complete()) {
        warn(QStringLiteral("Save bank"), QStringLiteral("The bank cannot be saved yet: %1.")
                                              .arg(QString::fromStdString(bank_.missing())));
        return false;
    }
    // As the instrument sent it: with the device byte it came with.
    const std::vector<std::uint8_t> message = bank_.encode(bank_.device());
    // The file is written through writeFileAtomically, and on failure the message says the
    // existing file was left unchanged.
    if (!writeFileAtomically(path.toStdString(), message.data(), message.size())) {
        warn(QStringLiteral("Save bank"), QStringLiteral("%1 could not be written; nothing was changed.").arg(path));
        return false;
    }
    kept_ = bank_;
    say(QStringLiteral("Saved the bank to %1.").arg(path));
    return true;
}

void TBankEdit::OpenBankClick()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open bank"), {},
                                                      QStringLiteral("System Exclusive files (*.syx *.SYX);;All files (*)"));
    if (!path.isEmpty())
        openBankFile(path);
}

void TBankEdit::SaveBankClick()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save bank"), {},
                                                      QStringLiteral("System Exclusive files (*.syx *.SYX)"));
    if (!path.isEmpty())
        saveBankFile(path);
}

namespace {

// The progress of a bank on its way, shown at once over the bank window and
// left open until the transfer is over.
void prepareProgress(QProgressDialog& progress, const QString& title)
{
    progress.setObjectName(QStringLiteral("BankProgress"));
    progress.setWindowTitle(title);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
}

} // namespace

// With a layout in request, the instrument is asked for a bank of that layout (Get bank). With
// nullopt, the port waits for a dump started on the instrument (Receive bank). The bar is first
// sized from the expected layout, or from the current bank's layout when none was requested.
void TBankEdit::takeBank(const QString& title, std::optional<DumpLayout> request)
{
    MidiPort& port = *context_.midiPort;
    if (const MidiError error = port.startBankReceive(request, context_.settings->midiChannel)) {
        warn(title, QStringLiteral("The bank request could not be sent: %1").arg(QString::fromStdString(*error)));
        return;
    }
    const DumpLayout expected = request.value_or(bank_.layout());
    const int blocks = bankBlocks(bankFormat(expected));
    const auto cableTime = MidiPort::bankCableTime(expected);
    QProgressDialog progress(QStringLiteral("Waiting for the bank..."), QStringLiteral("Cancel"), 0, blocks, this);
    prepareProgress(progress, title);
    progress.setValue(0);
    progress.show();

    // The local loop keeps the window drawn and the timer running while the method waits. The
    // progress dialog is window-modal, so the bank window takes no input meanwhile.
    QEventLoop loop;
    QTimer poll;
    MidiPort::BankArrival arrival;
    bool cancelled = false;
    connect(&progress, &QProgressDialog::canceled, &loop, [&] {
        cancelled = true;
        loop.quit();
    });
    // Each tick reads the port's state. The loop ends on any state other than Waiting or Arriving.
    connect(&poll, &QTimer::timeout, &loop, [&] {
        arrival = port.bankArrival();
        using State = MidiPort::BankArrival::State;
        if (arrival.state != State::Waiting && arrival.state != State::Arriving) {
            loop.quit();
            return;
        }
        if (arrival.blocks > 0) {
            // The maximum is taken from the arriving dump itself, which can count other blocks
            // than expected.
            progress.setMaximum(arrival.of);
            progress.setValue(arrival.blocks);
            progress.setLabelText(QStringLiteral("Received %1 of %2 blocks.").arg(arrival.blocks).arg(arrival.of));
        } else if (request) {
            // A MIDI system that hands the bank over only whole (ALSA): the
            // bar shows the time a bank takes on a MIDI cable.
            const double part = std::min(0.95, static_cast<double>(arrival.waited.count()) / cableTime.count());
            progress.setValue(static_cast<int>(part * blocks));
            progress.setLabelText(QStringLiteral("Receiving the bank: %1 s (a bank takes about %2 s on a MIDI cable).")
                                      .arg(arrival.waited.count() / 1000)
                                      .arg((cableTime.count() + 999) / 1000));
        } else {
            progress.setLabelText(QStringLiteral("Waiting for a bank: start the bulk dump on the instrument (%1 s).")
                                      .arg(arrival.waited.count() / 1000));
        }
    });
    poll.start(50);
    loop.exec();
    poll.stop();
    // Closing the dialog says "canceled" too.
    disconnect(&progress, &QProgressDialog::canceled, nullptr, nullptr);
    // Reception is stopped on every path, cancelled or not, before the result is examined.
    port.stopBankReceive();
    progress.close();

    using State = MidiPort::BankArrival::State;
    // A cancel leaves bank_ and kept_ untouched.
    if (cancelled) {
        say(QStringLiteral("%1 was cancelled; the window is as it was.").arg(title));
        return;
    }
    if (arrival.state == State::NoReply) {
        warn(title, QStringLiteral("No bank came from the instrument. Check the MIDI connections, the device number "
                                   "and the model chosen."));
        return;
    }
    if (arrival.state == State::Stopped) {
        // When the user asks to try again, the whole exchange is repeated with the same request in
        // a nested call. The repeat happens only after this attempt's dialog and loop are gone.
        if (offerAgain(title, QStringLiteral("The bank stopped coming after %1 of its %2 blocks; the window is as it "
                                             "was.")
                                  .arg(arrival.blocks)
                                  .arg(arrival.of),
                       request.has_value()))
            takeBank(title, request);
        return;
    }
    // Every other final state has a message, which is decoded even when damaged. Its whole voices
    // replace the window before any retry is offered.
    BankRead read = readVoiceBank(arrival.message.data(), arrival.message.size());
    bank_ = read.bank;
    kept_ = bank_;
    showBank();
    say(QStringLiteral("Received a %1 bank, %2 whole voices.").arg(modelOf(bank_)).arg(read.wholeVoices()));
    if (!read.faults.empty()) {
        QStringList faults;
        for (const std::string& fault : read.faults)
            faults.push_back(QString::fromStdString(fault));
        if (offerAgain(title, QStringLiteral("The bank arrived damaged:\n%1\nIts whole voices are in the window; the "
                                             "slots of the damaged blocks are empty.")
                                  .arg(faults.join(QLatin1Char('\n'))),
                       request.has_value()))
            takeBank(title, request);
    }
}

// Returns true only when the extra button was clicked. Ok is the default, so Enter just dismisses
// the message. The button reads "Get again" after a request and "Receive again" otherwise.
bool TBankEdit::offerAgain(const QString& title, const QString& text, bool requested)
{
    QMessageBox message(QMessageBox::Warning, title, text, QMessageBox::Ok, this);
    message.setObjectName(QStringLiteral("BankMessage"));
    QPushButton* again = message.addButton(requested ? QStringLiteral("Get again") : QStringLiteral("Receive again"),
                                           QMessageBox::ActionRole);
    again->setObjectName(QStringLiteral("GetAgain"));
    message.setDefaultButton(QMessageBox::Ok);
    services_.showModal(message);
    return message.clickedButton() == again;
}

void TBankEdit::GetBankClick()
{
    // The same model-to-layout choice as the constructor, taken from the current settings.
    const DumpLayout layout = context_.settings->model == kModelTg33 ? DumpLayout::Tg33 : DumpLayout::Sy;
    takeBank(QStringLiteral("Get bank"), layout);
}

void TBankEdit::ReceiveBankClick()
{
    takeBank(QStringLiteral("Receive bank"), std::nullopt);
}

void TBankEdit::SendBankClick()
{
    const QString title = QStringLiteral("Send bank");
    if (!bank_.complete()) {
        warn(title, QStringLiteral("The bank cannot be sent yet: %1.").arg(QString::fromStdString(bank_.missing())));
        return;
    }
    // needsMulti adds the warning that the instrument's multis are replaced too.
    const bool sy = bank_.needsMulti();
    QMessageBox question(
        QMessageBox::Warning, title,
        QStringLiteral("Sending the bank replaces all 64 internal voices of the instrument%1. The instrument stores "
                       "the bank only while its memory protect is off: turn it off on the instrument first.\n\n"
                       "Send the %2 bank now?")
            .arg(sy ? QStringLiteral(" and all its multis (with the multi data of the bank this one came from)")
                    : QString(),
                 modelOf(bank_)),
        QMessageBox::Yes | QMessageBox::Cancel, this);
    question.setObjectName(QStringLiteral("SendBankWarning"));
    question.setDefaultButton(QMessageBox::Cancel);
    if (services_.showModal(question) != QMessageBox::Yes)
        return;

    MidiPort& port = *context_.midiPort;
    // The bank is encoded with the user's current MIDI channel as its device. Saving instead keeps
    // the device byte the bank came with.
    if (!port.sendBank(bank_.encode(context_.settings->midiChannel))) {
        warn(title, QString::fromStdString(port.sendError().empty() ? "No MIDI output is open." : port.sendError()));
        return;
    }
    // A copy of the bank as it was when sending began, which is what kept_ takes if every block
    // goes out.
    const VoiceBank sent = bank_;
    const int blocks = bankBlocks(bank_.format());
    QProgressDialog progress(QStringLiteral("Sending the bank..."), QStringLiteral("Cancel"), 0, blocks, this);
    prepareProgress(progress, title);
    progress.show();
    QEventLoop loop;
    QTimer poll;
    bool cancelled = false;
    connect(&progress, &QProgressDialog::canceled, &loop, [&] {
        // Only the first cancel counts. A second one, such as closing the dialog, is ignored. The
        // port stops after the block on its way, and the loop ends when it reports done.
        if (cancelled)
            return;
        cancelled = true;
        port.cancelBank();
        progress.setLabelText(QStringLiteral("Stopping after the block on its way..."));
    });
    MidiPort::BankSending state;
    connect(&poll, &QTimer::timeout, &loop, [&] {
        state = port.bankSending();
        progress.setValue(state.blocksSent);
        if (!cancelled)
            progress.setLabelText(QStringLiteral("Sent %1 of %2 blocks.").arg(state.blocksSent).arg(blocks));
        if (state.done)
            loop.quit();
    });
    poll.start(50);
    loop.exec();
    poll.stop();
    // Closing the dialog says "canceled" too.
    disconnect(&progress, &QProgressDialog::canceled, nullptr, nullptr);
    progress.close();
    // Only a full count marks the bank as held by the instrument.
    if (state.blocksSent == blocks) {
        kept_ = sent;   // the instrument holds it now
        say(QStringLiteral("Sent the bank: %1 blocks.").arg(blocks));
    } else
        say(QStringLiteral("Send bank stopped after %1 of %2 blocks; the message was closed, and the instrument does "
                           "not store an incomplete bank.")
                .arg(state.blocksSent)
                .arg(blocks));
}

void TBankEdit::LoadSlotClick()
{
    const int slot = currentSlot();
    VoiceParameters voice;
    // decode fails on an empty slot, so one message covers both no selection and an empty slot.
    if (slot < 0 || !bank_.decode(slot, voice)) {
        say(QStringLiteral("Choose a slot that holds a voice."));
        return;
    }
    *context_.voice = voice;
    services_.voiceLoaded();
    services_.refreshEditors();
    services_.sendVoice();
    say(QStringLiteral("Loaded %1 \"%2\" into the editors and sent it.")
            .arg(QString::fromStdString(slotName(slot)), QString::fromStdString(bank_.name(slot))));
}

void TBankEdit::PutVoiceClick()
{
    const int slot = currentSlot();
    if (slot < 0) {
        say(QStringLiteral("Choose the slot to put the current voice in."));
        return;
    }
    std::string changed;
    // putVoice returns an empty string on success and a fault text otherwise. changed receives a
    // description of any conversion to the bank's layout.
    if (const std::string fault = bank_.putVoice(slot, *context_.voice, &changed); !fault.empty()) {
        warn(QStringLiteral("Put current voice"),
             QStringLiteral("The voice was not put into the bank: %1%2")
                 .arg(QString::fromLatin1(kDumpFaultLead), QString::fromStdString(fault)));
        return;
    }
    showBank();
    selectSlot(slot);
    say(QStringLiteral("Put the current voice into %1.").arg(QString::fromStdString(slotName(slot)))
        + (changed.empty() ? QString()
                           : QStringLiteral(" It was converted to the %1 layout: %2.")
                                 .arg(modelOf(bank_), QString::fromStdString(changed))));
}

void TBankEdit::moveSlot(int from, int to)
{
    // Out-of-range slots and a drop onto the slot the drag came from are ignored.
    if (from < 0 || from >= kBankVoices || to < 0 || to >= kBankVoices || from == to)
        return;
    // The two slots exchange their contents, so dropping onto a filled slot trades the two voices.
    bank_.swap(from, to);
    showBank();
    selectSlot(to);
    say(QStringLiteral("%1 and %2 changed places.")
            .arg(QString::fromStdString(slotName(from)), QString::fromStdString(slotName(to))));
}

void TBankEdit::dropRecords(const std::vector<int>& records, int slot)
{
    VoiceLibrary& library = *context_.library;
    int put = 0;
    int changed = 0;
    // Records fill consecutive slots from the drop slot on and stop at the bank's end: five
    // records dropped on the third-last slot put only three. A read error ends the loop. A record
    // that fails to decode or fit is skipped without using up a slot.
    for (int record : records) {
        if (slot + put >= kBankVoices)
            break;
        LibraryRecord bytes{};
        if (const LibraryResult read = library.readRecord(record, bytes); !read) {
            services_.reportLibraryError(QString::fromStdString(read.error()));
            break;
        }
        // A TG-33 voice of the library goes in as it went into the library.
        VoiceParameters voice;
        VoiceData data(voice);
        std::string conversion;
        if (!library.decodeRecord(bytes, data) || !bank_.putVoice(slot + put, voice, &conversion).empty())
            continue;
        // Counts the voices that needed converting, for the summary that converted() builds.
        changed += conversion.empty() ? 0 : 1;
        ++put;
    }
    showBank();
    // The drop slot is selected even when no voice was put.
    selectSlot(slot);
    say(QStringLiteral("Put %1 voice%2 from the library into the bank from %3 on.")
            .arg(put)
            .arg(put == 1 ? QString() : QStringLiteral("s"))
            .arg(QString::fromStdString(slotName(slot)))
        + converted(changed));
}

void TBankEdit::AddToLibraryClick()
{
    std::vector<SourceVoice> voices;
    // Each voice is numbered by its slot counted from 1, so the first slot is voice 1. Empty slots
    // are left out.
    for (int slot = 0; slot < kBankVoices; ++slot) {
        SourceVoice voice{slot + 1, {}};
        if (bank_.decode(slot, voice.voice))
            voices.push_back(voice);
    }
    if (voices.empty()) {
        say(QStringLiteral("The bank holds no voice to add."));
        return;
    }
    TSelectVoiceType& dialog = services_.selectVoiceType();
    const int answer = services_.showModal(dialog);
    const std::uint32_t categories = dialog.buildCategoryMask();
    // Nothing is imported when the dialog is cancelled or no category is ticked.
    if (answer == QDialog::Rejected || categories == 0)
        return;
    // Beside the window, as the library box's import (a large library takes a while).
    ImportReport report;
    // The import runs through runBeside on the library at context_.library's path. report is
    // filled through the reference capture.
    runBeside(this, context_.library->path(), [&](VoiceLibrary& library, ReadProgress& progress) {
        report = importVoices(library, voices, categories, &progress);
    });
    // Called after every import attempt, including a refused or cancelled one.
    if (libraryChanged_)
        libraryChanged_();
    const QString summary = QString::fromStdString(report.summary(context_.library->path()));
    say(summary);
    // A refusal is also shown as a warning, unless the user cancelled the import.
    if (report.refused && !report.cancelled)
        warn(QStringLiteral("Add all to library"), summary);
}

} // namespace morvane
