/*
 * A window-modal dialog that searches the MIDI outputs for an instrument and shows how far the
 * search has got and how it ended. prepare stores the backend factory, port lists and model name
 * and resets every label and button; start then builds an InstrumentSearch whose progress and
 * result callbacks are queued to showProgress and searchDone on the dialog's thread. running_
 * links the steps: while it is set, Cancel, Escape and the close button only ask the search to
 * stop, and searchDone clears it, waits for and destroys the search, emits found on success and
 * finished in every case, and turns Cancel into Close.
 */
#include "TFindInstrument.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace morvane {

namespace {

// An empty list gives an empty string; describe puts "none" in its place for that case.
QString joined(const std::vector<std::string>& names)
{
    QStringList list;
    for (const std::string& name : names)
        list << QString::fromStdString(name);
    return list.join(QStringLiteral(", "));
}

// Each failed port adds its own line, starting with a newline, so the result can be appended
// straight to describe's text; with no failures it adds nothing.
QString failures(const std::vector<std::pair<std::string, std::string>>& failed, const char* what)
{
    QString text;
    for (const auto& [name, why] : failed)
        text += QStringLiteral("\nThe %1 %2 could not be opened: %3")
                    .arg(QString::fromLatin1(what), QString::fromStdString(name), QString::fromStdString(why));
    return text;
}

} // namespace

TFindInstrument::TFindInstrument(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FindInstrument"));
    setWindowTitle(QStringLiteral("Find instrument"));
    // Window-modal: it blocks input to its parent window and that window's ancestors, not to the
    // program's other windows.
    setWindowModality(Qt::WindowModal);

    lblExplain = new QLabel(this);
    lblExplain->setObjectName(QStringLiteral("lblExplain"));
    lblExplain->setWordWrap(true);
    pbProgress = new QProgressBar(this);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setTextVisible(false);
    lblProgress = new QLabel(this);
    lblProgress->setObjectName(QStringLiteral("lblProgress"));
    lblResult = new QLabel(this);
    lblResult->setObjectName(QStringLiteral("lblResult"));
    lblResult->setWordWrap(true);
    lblResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bStart = new QPushButton(QStringLiteral("&Start"), this);
    bStart->setObjectName(QStringLiteral("bStart"));
    bCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    bCancel->setObjectName(QStringLiteral("bCancel"));
    // Without auto-default, Cancel does not become the default button when it gets focus, so Enter
    // keeps pressing Start.
    bCancel->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bStart);
    buttons->addWidget(bCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblExplain);
    layout->addWidget(pbProgress);
    layout->addWidget(lblProgress);
    layout->addWidget(lblResult, 1);
    layout->addLayout(buttons);
    // The explanation grows with the number of ports: the window grows
    // with it, so that nothing is laid over its last lines.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    setMinimumWidth(420);

    connect(bStart, &QPushButton::clicked, this, &TFindInstrument::start);
    connect(bCancel, &QPushButton::clicked, this, &TFindInstrument::cancelOrClose);
}

TFindInstrument::~TFindInstrument()
{
    // Cancels and waits; a report still on its way to this window is
    // dropped with it.
    search_.reset();
}

// The time shown is one reply wait plus 200 ms per output: with 3 outputs and a reply wait of 800
// ms it reads "3 seconds", and anything that rounds to 1 or less reads "a second".
void TFindInstrument::prepare(InstrumentSearch::BackendFactory factory, std::vector<std::string> inputs,
                              std::vector<std::string> outputs, QString syModel)
{
    factory_ = std::move(factory);
    inputs_ = std::move(inputs);
    outputs_ = std::move(outputs);
    syModel_ = std::move(syModel);
    const auto seconds = static_cast<double>(outputs_.size())
                         * std::chrono::duration<double>(replyWait_ + std::chrono::milliseconds(200)).count();
    lblExplain->setText(
        QStringLiteral("Find instrument listens on every MIDI input (%1) and sends a request for the voice, "
                       "for all 16 device numbers and for the SY-22/SY-35 and the TG-33, to each MIDI output in "
                       "turn (%2). Whatever else is connected to an output receives the requests too. The first "
                       "instrument that answers is selected in \"Select MIDI Devices\"; press Okay there to use "
                       "it. The search takes up to %3.")
            .arg(inputs_.size())
            .arg(outputs_.size())
            .arg(qRound(seconds) <= 1 ? QStringLiteral("a second")
                                      : QStringLiteral("%1 seconds").arg(qRound(seconds))));
    // At least 1, because a 0 to 0 range would turn the bar into a busy indicator when there are
    // no outputs.
    pbProgress->setRange(0, qMax<int>(1, static_cast<int>(outputs_.size())));
    pbProgress->setValue(0);
    lblProgress->clear();
    lblResult->clear();
    // Start needs both outputs and a factory; the message below names what is missing, checking
    // outputs first.
    bStart->setEnabled(!outputs_.empty() && factory_ != nullptr);
    bStart->setDefault(true);
    bCancel->setText(QStringLiteral("&Cancel"));
    if (outputs_.empty())
        lblResult->setText(QStringLiteral("There is no MIDI output to try."));
    else if (!factory_)
        lblResult->setText(QStringLiteral("No MIDI system is available to search with."));
}

void TFindInstrument::start()
{
    // The same conditions as the Start button, so a second click or a direct call during a search
    // does nothing.
    if (running_ || outputs_.empty() || !factory_)
        return;
    bStart->setEnabled(false);
    lblResult->clear();
    lblProgress->setText(QStringLiteral("Opening %1 inputs ...").arg(inputs_.size()));
    search_ = std::make_unique<InstrumentSearch>(factory_, inputs_, outputs_, "morvane");
    search_->setReplyWait(replyWait_);
    // Set before the search starts, so that showProgress accepts the first report.
    running_ = true;
    emit started();
    // The reports come from the search's thread and are shown on this one;
    // one that comes after this window has gone is dropped.
    search_->start(
        [this](int index, int count, const std::string& output) {
            const QString name = QString::fromStdString(output);
            QMetaObject::invokeMethod(this, [this, index, count, name] { showProgress(index, count, name); },
                                      Qt::QueuedConnection);
        },
        [this](const SearchResult& result) {
            QMetaObject::invokeMethod(this, [this, result] { searchDone(result); }, Qt::QueuedConnection);
        });
}

void TFindInstrument::showProgress(int index, int count, const QString& output)
{
    // Progress queued behind the result is ignored once searchDone has cleared running_.
    if (!running_)
        return;
    // The bar counts outputs already finished while the label counts from 1: index 0 of 3 leaves
    // the bar empty and reads "Output 1 of 3".
    pbProgress->setValue(index);
    lblProgress->setText(QStringLiteral("Output %1 of %2: %3").arg(index + 1).arg(count).arg(output));
}

void TFindInstrument::searchDone(const SearchResult& result)
{
    // Cleared first, so that from here on cancelOrClose and reject close the window instead of
    // cancelling.
    running_ = false;
    if (search_) {
        // The search has already delivered its result; wait is called before it is destroyed.
        search_->wait();
        search_.reset();
    }
    pbProgress->setValue(pbProgress->maximum());
    lblProgress->clear();
    // found is emitted only for a search that found something, and always before finished.
    if (result.outcome == SearchResult::Outcome::Found)
        emit found(result);
    lblResult->setText(describe(result, syModel_));
    bCancel->setText(QStringLiteral("&Close"));
    bCancel->setDefault(true);
    emit finished(result);
}

QString TFindInstrument::headline(const SearchResult& result, const QString& syModel)
{
    // The device number is counted from 0 and shown from 1, so device 0 reads "device 1"; the
    // TG-33 layout names itself and every other layout uses the SY model passed in.
    return QStringLiteral("%1 on %2, device %3")
        .arg(result.layout == DumpLayout::Tg33 ? QStringLiteral("TG-33") : syModel,
             QString::fromStdString(result.output))
        .arg(result.device + 1);
}

QString TFindInstrument::describe(const SearchResult& result, const QString& syModel)
{
    QString text;
    switch (result.outcome) {
    case SearchResult::Outcome::Found:
        text = QStringLiteral("%1. It answers on %2.")
                   .arg(headline(result, syModel), QString::fromStdString(result.input));
        break;
    case SearchResult::Outcome::NothingFound:
        text = QStringLiteral("No instrument answered. Tried %1 output%2: %3. Listened on %4 input%5.")
                   .arg(result.tried.size())
                   .arg(result.tried.size() == 1 ? "" : "s")
                   .arg(result.tried.empty() ? QStringLiteral("none") : joined(result.tried))
                   .arg(result.inputsOpen)
                   .arg(result.inputsOpen == 1 ? "" : "s");
        break;
    case SearchResult::Outcome::Cancelled:
        text = QStringLiteral("The search was cancelled; nothing was changed.");
        break;
    }
    // Failed outputs and then failed inputs are added whatever the outcome, even after a cancel.
    return text + failures(result.failedOutputs, "output") + failures(result.failedInputs, "input");
}

void TFindInstrument::cancelSearch()
{
    // Does nothing when no search is running; a cancelled search still ends through searchDone.
    if (running_ && search_)
        search_->cancel();
}

// While a search is running this only asks it to stop and the window stays open; it closes on the
// next press, after searchDone has changed the button to Close.
void TFindInstrument::cancelOrClose()
{
    if (running_ && search_) {
        lblProgress->setText(QStringLiteral("Cancelling ..."));
        search_->cancel();
        return;
    }
    QDialog::reject();
}

void TFindInstrument::reject()
{
    // Escape and the window's close button cancel a search first; the
    // window closes once it has ended.
    if (running_) {
        cancelOrClose();
        return;
    }
    QDialog::reject();
}

} // namespace morvane
