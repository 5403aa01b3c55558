#include "SystemMidiBackend.h"

#include "JackMidiClient.h"
#ifdef MORVANE_ALSA_ANNOUNCEMENTS
#include "AlsaPortAnnouncements.h"
#endif
#ifdef MORVANE_ALSA_OUTPUT
#include "AlsaMidiOutput.h"
#endif
#include "RtMidiErrors.h"
#include "SysEx.h"

#include <RtMidi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace morvane {

namespace {

// Listing both directions looks for a missing MIDI system once, not twice.
constexpr auto kLookAgainEvery = std::chrono::milliseconds(200);

// How long the first look waits for a JACK server to answer. A server that
// is stopped or hung lets a client's opening wait for ever; past this the
// program goes on without MIDI and takes the client when it comes.
constexpr auto kJackAnswerLimit = std::chrono::seconds(5);

// A JACK client being opened on a thread of its own. The thread is left to
// finish by itself: when nobody wants the client any more by then, it closes
// it again (it has no ports, so its handler is never called).
struct JackOpening {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool abandoned = false;
    std::unique_ptr<JackMidiClient> client;

    static std::shared_ptr<JackOpening> start(const std::string& name, JackMidiClient::EventHandler handler)
    {
        auto opening = std::make_shared<JackOpening>();
        std::thread([opening, name, handler = std::move(handler)]() mutable {
            std::unique_ptr<JackMidiClient> client = JackMidiClient::open(name, std::move(handler));
            std::unique_lock lock(opening->mutex);
            opening->finished = true;
            if (opening->abandoned) {
                lock.unlock();
                return;   // the client closes here
            }
            opening->client = std::move(client);
            lock.unlock();
            opening->done.notify_all();
        }).detach();
        return opening;
    }
};

} // namespace

bool jackServerRunning()
{
    return JackMidiClient::open("morvane-jack-check", nullptr) != nullptr;
}

namespace {

// RtMidi renumbers ports as other programs come and go: the number the port
// called `name` has now.
unsigned numberOf(RtMidi& port, const std::string& name)
{
    const unsigned count = port.getPortCount();
    for (unsigned i = 0; i < count; ++i)
        if (port.getPortName(i) == name)
            return i;
    return count;
}

std::vector<std::string> listPorts(RtMidi& port)
{
    std::vector<std::string> names;
    const unsigned count = port.getPortCount();
    for (unsigned i = 0; i < count; ++i)
        names.push_back(port.getPortName(i));
    return names;
}

} // namespace

#ifndef MORVANE_ALSA_OUTPUT
namespace {

// Where the program has no output of its own for the MIDI system, RtMidi's,
// with the same face as AlsaMidiOutput.
class RtMidiOutput {
public:
    static std::unique_ptr<RtMidiOutput> open(const std::string& clientName, std::string& why)
    {
        std::unique_ptr<RtMidiOutput> output(new RtMidiOutput);
        try {
            output->out_ = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, clientName);
        } catch (const RtMidiError& e) {
            why = e.getMessage();
            return nullptr;
        }
        output->out_->setErrorCallback(&RtMidiErrors::onError, &output->errors_);
        return output;
    }

    ~RtMidiOutput() { closeOutput(); }

    std::vector<std::string> destinations() const { return listPorts(*out_); }

    MidiError openOutput(const std::string& destination)
    {
        closeOutput();
        errors_.clear();
        if (destination.empty()) {
            out_->openVirtualPort("out");
            if (MidiError error = errors_.takeOpenError(nullptr))
                return error;
        } else {
            out_->openPort(numberOf(*out_, destination), "out");
            if (MidiError error = errors_.takeOpenError(out_->isPortOpen() ? nullptr : "The MIDI output could not be opened.")) {
                out_->closePort();
                return error;
            }
        }
        open_ = true;
        return std::nullopt;
    }

    MidiError send(const std::uint8_t* data, std::size_t size)
    {
        if (!open_)
            return std::string("No MIDI output is open.");
        errors_.clear();
        out_->sendMessage(data, size);
        lastSend_ = std::chrono::steady_clock::now();
        return errors_.takeSendError();
    }

    void closeOutput()
    {
        if (!open_)
            return;
        // RtMidi gives no word of when the MIDI system has passed a message
        // on; an output closed within this time of its last send waits for
        // the rest.
        const auto drained = lastSend_ + std::chrono::milliseconds(100);
        if (std::chrono::steady_clock::now() < drained)
            std::this_thread::sleep_until(drained);
        out_->closePort();
        open_ = false;
    }

private:
    RtMidiOutput() = default;

    std::unique_ptr<RtMidiOut> out_;
    RtMidiErrors errors_;
    bool open_ = false;
    std::chrono::steady_clock::time_point lastSend_{};
};

} // namespace
#endif

std::string systemName(std::optional<SystemMidiBackend::System> system)
{
    if (!system)
        return "none";
    switch (*system) {
    case SystemMidiBackend::System::Jack:
        return "JACK";
    case SystemMidiBackend::System::Alsa:
        return "ALSA";
    case SystemMidiBackend::System::Automatic:
        break;
    }
    return "none";
}

struct SystemMidiBackend::Impl {
#ifdef MORVANE_ALSA_OUTPUT
    using Output = AlsaMidiOutput;
#else
    using Output = RtMidiOutput;
#endif

    std::string clientName;
    System wanted = System::Automatic;

    // Guards the handlers against the MIDI thread.
    std::mutex handlerMutex;
    SysExHandler handler;
    SysExHandler channelHandler;
    SysExHandler progressHandler;
    SysExAssembler assembler{[this](const std::uint8_t* data, std::size_t size) {
        if (handler)
            handler(data, size);
    }};

    // The system reached, looked for from either direction's thread: one
    // look at a time (lookMutex), and what it found under systemMutex.
    std::mutex lookMutex;
    std::chrono::steady_clock::time_point lastLook{};
    mutable std::mutex systemMutex;
    std::optional<System> system;     // none when none was reached
    std::string unavailable;          // why there is none
    // On JACK: our one client. Each call holds it while using it, so a
    // client replaced after its server stopped goes when the last call ends.
    std::shared_ptr<JackMidiClient> jack;
    // On JACK: our client's opening while a server has not answered yet.
    std::shared_ptr<JackOpening> jackOpening;
#ifdef MORVANE_ALSA_ANNOUNCEMENTS
    // On ALSA: the sequencer's announcements of ports that came, went or
    // changed, listened to from the port watch's first look on (a backend
    // that is never asked, one of a search's, costs the sequencer nothing).
    std::unique_ptr<AlsaPortAnnouncements> announcements;
#endif

    // listBeside's listing, while it runs; a listing waits for it first.
    std::mutex besideMutex;
    std::future<void> listingBeside;
    void finishListingBeside()
    {
        std::lock_guard lock(besideMutex);
        if (listingBeside.valid())
            listingBeside.get();
    }

    // On ALSA: RtMidi's input, and our own output (where there is none,
    // RtMidi's).
    std::unique_ptr<RtMidiIn> in;
    std::unique_ptr<Output> out;
    std::string outUnavailable;   // why `out` could not be made
    bool inputOpen = false;
    bool outputOpen = false;
    RtMidiErrors inErrors;

    // The names of each direction's last listing; an index refers to it.
    std::vector<std::string> inputSnapshot;
    std::vector<std::string> outputSnapshot;

    ~Impl()
    {
        // The listing beside holds the client too.
        finishListingBeside();
        // Before the handlers it calls go.
        jack.reset();
        if (jackOpening) {
            std::lock_guard lock(jackOpening->mutex);
            jackOpening->abandoned = true;
            jackOpening->client.reset();
        }
    }

    std::shared_ptr<JackMidiClient> jackClient() const
    {
        std::lock_guard lock(systemMutex);
        return jack;
    }

    // A message, or a piece of a System Exclusive message, as it came.
    void onBytes(const std::uint8_t* data, std::size_t size)
    {
        std::lock_guard lock(handlerMutex);
        if (handler && size > 0) {
            if (channelHandler && data[0] >= 0x80 && data[0] < 0xF0)
                channelHandler(data, size);
            assembler.feed(data, size);
        }
    }

    static void onMessage(double, std::vector<unsigned char>* message, void* self)
    {
        if (message != nullptr)
            static_cast<Impl*>(self)->onBytes(message->data(), message->size());
    }

    void setHandler(SysExHandler h)
    {
        std::lock_guard lock(handlerMutex);
        handler = std::move(h);
        assembler.reset();
    }

    // Our JACK input, connected from `source` (empty: a port others connect
    // to); the handler is kept only while the input is open.
    MidiError openJackInput(JackMidiClient& client, const std::string& source, SysExHandler h)
    {
        setHandler(std::move(h));
        MidiError error = client.openInput(source);
        if (error)
            setHandler(nullptr);
        return error;
    }

    std::string noSystemText(const char* direction) const
    {
        std::lock_guard lock(systemMutex);
        return std::string("No MIDI ") + direction + " can be opened: " + unavailable
               + " Morvane keeps looking and uses one started later.";
    }

    // Reaches a JACK server with our client; false when none is there, or
    // when it has not answered (jackOpening then waits for its answer). The
    // first look waits kJackAnswerLimit for it, a look again not at all.
    bool connectJack()
    {
        const bool first = !jackOpening;
        if (first)
            jackOpening = JackOpening::start(
                clientName, [this](const std::uint8_t* data, std::size_t size) { onBytes(data, size); });
        std::unique_lock wait(jackOpening->mutex);
        if (!jackOpening->done.wait_for(wait, first ? kJackAnswerLimit : std::chrono::seconds(0),
                                        [this] { return jackOpening->finished; })) {
            std::lock_guard lock(systemMutex);
            unavailable = "the JACK server has not answered for " + std::to_string(kJackAnswerLimit.count())
                          + " seconds (it may be stopped or hung).";
            return false;
        }
        std::shared_ptr<JackMidiClient> client = std::move(jackOpening->client);
        wait.unlock();
        jackOpening.reset();
        if (!client)
            return false;
        std::lock_guard lock(systemMutex);
        jack = std::move(client);
        system = System::Jack;
        unavailable.clear();
        return true;
    }

    // Whether a JACK server is there and has not answered yet.
    bool jackAwaited() const { return jackOpening != nullptr; }

    // Reaches the ALSA sequencer through RtMidi; on failure says why.
    bool connectAlsa()
    {
        try {
            in = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, clientName);
            out.reset();
        } catch (const RtMidiError& e) {
            in.reset();
            out.reset();
            std::lock_guard lock(systemMutex);
            const std::string why = wanted == System::Alsa ? "the ALSA sequencer is not available"
                                                           : "no JACK server is running and the ALSA sequencer is not available";
            unavailable = why + " (" + e.getMessage() + ").";
            return false;
        }
        in->setErrorCallback(&RtMidiErrors::onError, &inErrors);
        // Only System Exclusive matters here; clock and sensing bytes stay out.
        in->ignoreTypes(false, true, true);
        in->setCallback(&Impl::onMessage, this);
        std::lock_guard lock(systemMutex);
        system = System::Alsa;
        unavailable.clear();
        return true;
    }

    // The ALSA output side, made on first use: a backend that only listens
    // (one of many, while the instrument is looked for) costs the sequencer
    // one client, not two.
    Output* alsaOutput()
    {
        if (!out && in) {
            std::string why;
            out = Output::open(clientName, why);
            if (!out)
                outUnavailable = "The MIDI output could not be made: " + why + ".";
        }
        return out.get();
    }

    // Why there is no ALSA output.
    std::string noOutputText() const { return in ? outUnavailable : noSystemText("output"); }

    // Looks for a MIDI system when there is none, or when the JACK server in
    // use has stopped: a JACK server (unless ALSA was asked for), else the
    // ALSA sequencer (unless JACK was). Only a system that is there is
    // tried, so a machine without one stays quiet, and at most once per
    // kLookAgainEvery.
    void lookAgain()
    {
        std::lock_guard look(lookMutex);
        {
            std::lock_guard lock(systemMutex);
            if (jack && jack->serverGone()) {
                jack.reset();
                system.reset();
#ifdef MORVANE_ALSA_ANNOUNCEMENTS
                announcements.reset();
#endif
                unavailable = "the JACK server has stopped.";
            }
            if (system)
                return;
        }
        const auto now = std::chrono::steady_clock::now();
        if (lastLook != std::chrono::steady_clock::time_point{} && now - lastLook < kLookAgainEvery)
            return;
        lastLook = now;
        if (wanted != System::Alsa && connectJack())
            return;
        if (wanted != System::Jack && !jackAwaited() && ::access("/dev/snd/seq", R_OK | W_OK) == 0)
            connectAlsa();
    }

    // The name at `index` of the last listing of a direction, as long as a
    // port of that name is still there.
    static MidiError resolve(std::vector<std::string>& snapshot, const std::vector<std::string>& now, int index,
                             const char* direction, std::string& name)
    {
        if (snapshot.empty())
            snapshot = now;
        if (index < 0 || static_cast<std::size_t>(index) >= snapshot.size())
            return "There is no MIDI " + std::string(direction) + " device number " + std::to_string(index + 1)
                   + " (" + std::to_string(snapshot.size()) + " found).";
        name = snapshot[static_cast<std::size_t>(index)];
        if (std::find(now.begin(), now.end(), name) == now.end())
            return "The MIDI " + std::string(direction) + " device \"" + name + "\" is no longer available.";
        return std::nullopt;
    }

    // The first name that starts with `prefix`, else the prefix.
    static std::string findPort(const std::vector<std::string>& names, const std::string& prefix)
    {
        for (const std::string& name : names)
            if (name.rfind(prefix, 0) == 0)
                return name;
        return prefix;
    }
};

namespace {

// The program's own ALSA ports ("<client>:in", "<client>:out", with the
// numbers after them) are no device to choose.
std::vector<std::string> withoutOwnPorts(std::vector<std::string> names, const std::string& clientName)
{
    std::erase_if(names, [&clientName](const std::string& name) {
        return name.rfind(clientName + ":in", 0) == 0 || name.rfind(clientName + ":out", 0) == 0;
    });
    return names;
}

} // namespace

SystemMidiBackend::SystemMidiBackend(const std::string& clientName, System system) : impl_(std::make_unique<Impl>())
{
    impl_->clientName = clientName;
    impl_->wanted = system;
    impl_->lastLook = std::chrono::steady_clock::now();
    // Opening our JACK client is the test for a server.
    if (system != System::Alsa && impl_->connectJack())
        return;
    // A server that is there and does not answer is not passed over for
    // ALSA: the program takes it once it answers.
    if (impl_->jackAwaited())
        return;
    if (system == System::Jack) {
        // The server is looked for again on every listing.
        impl_->unavailable = "the JACK server cannot be reached (no JACK server is running).";
        return;
    }
    impl_->connectAlsa();
}

SystemMidiBackend::~SystemMidiBackend()
{
    closeInput();
    closeOutput();
}

bool SystemMidiBackend::portsMayHaveChanged()
{
    if (const std::shared_ptr<JackMidiClient> jack = impl_->jackClient())
        return jack->serverGone() || jack->takePortsChanged();
#ifdef MORVANE_ALSA_ANNOUNCEMENTS
    std::lock_guard lock(impl_->systemMutex);
    if (impl_->system == System::Alsa) {
        if (!impl_->announcements)
            impl_->announcements = std::make_unique<AlsaPortAnnouncements>(impl_->clientName);
        return impl_->announcements->portsMayHaveChanged();
    }
#endif
    return true;
}

std::optional<SystemMidiBackend::System> SystemMidiBackend::system() const
{
    std::lock_guard lock(impl_->systemMutex);
    return impl_->system;
}

std::string SystemMidiBackend::unavailable() const
{
    std::lock_guard lock(impl_->systemMutex);
    if (impl_->system || impl_->unavailable.empty())
        return {};
    return "No MIDI system can be used: " + impl_->unavailable + " Morvane keeps looking and uses one started later.";
}

std::string SystemMidiBackend::systemName() const
{
    return morvane::systemName(system());
}

void SystemMidiBackend::listBeside()
{
    std::shared_ptr<JackMidiClient> jack = impl_->jackClient();
    if (!jack)
        return;
    std::lock_guard lock(impl_->besideMutex);
    impl_->listingBeside = std::async(std::launch::async, [jack] {
        static_cast<void>(jack->sources());
    });
}

std::vector<std::string> SystemMidiBackend::inputNames()
{
    impl_->finishListingBeside();
    impl_->lookAgain();
    if (const std::shared_ptr<JackMidiClient> jack = impl_->jackClient())
        impl_->inputSnapshot = jack->sources();
    else if (impl_->in)
        impl_->inputSnapshot = withoutOwnPorts(listPorts(*impl_->in), impl_->clientName);
    else
        impl_->inputSnapshot.clear();
    return impl_->inputSnapshot;
}

std::vector<std::string> SystemMidiBackend::outputNames()
{
    impl_->finishListingBeside();
    impl_->lookAgain();
    if (const std::shared_ptr<JackMidiClient> jack = impl_->jackClient())
        impl_->outputSnapshot = jack->destinations();
    else if (Impl::Output* out = impl_->alsaOutput())
        impl_->outputSnapshot = withoutOwnPorts(out->destinations(), impl_->clientName);
    else
        impl_->outputSnapshot.clear();
    return impl_->outputSnapshot;
}

MidiError SystemMidiBackend::openInput(int index, SysExHandler handler)
{
    closeInput();
    std::string name;
    if (const std::shared_ptr<JackMidiClient> jack = impl_->jackClient()) {
        if (MidiError error = Impl::resolve(impl_->inputSnapshot, jack->sources(), index, "input", name))
            return error;
        return impl_->openJackInput(*jack, name, std::move(handler));
    }
    if (!impl_->in)
        return impl_->noSystemText("input");
    const std::vector<std::string> now = listPorts(*impl_->in);
    if (MidiError error = Impl::resolve(impl_->inputSnapshot, now, index, "input", name))
        return error;
    impl_->setHandler(std::move(handler));
    impl_->inErrors.clear();
    impl_->in->openPort(numberOf(*impl_->in, name), "in");
    if (MidiError error = impl_->inErrors.takeOpenError(impl_->in->isPortOpen() ? nullptr : "The MIDI input could not be opened.")) {
        impl_->in->closePort();
        impl_->setHandler(nullptr);
        return error;
    }
    impl_->inputOpen = true;
    return std::nullopt;
}

MidiError SystemMidiBackend::openOutput(int index)
{
    closeOutput();
    std::string name;
    if (const std::shared_ptr<JackMidiClient> jack = impl_->jackClient()) {
        if (MidiError error = Impl::resolve(impl_->outputSnapshot, jack->destinations(), index, "output", name))
            return error;
        return jack->openOutput(name);
    }
    Impl::Output* out = impl_->alsaOutput();
    if (!out)
        return impl_->noOutputText();
    if (MidiError error = Impl::resolve(impl_->outputSnapshot, out->destinations(), index, "output", name))
        return error;
    if (MidiError error = out->openOutput(name))
        return error;
    impl_->outputOpen = true;
    return std::nullopt;
}

bool SystemMidiBackend::openInputNamed(const std::string& name, SysExHandler handler)
{
    const std::shared_ptr<JackMidiClient> jack = impl_->jackClient();
    if (!jack || !jack->isSource(name))
        return false;
    closeInput();
    return !impl_->openJackInput(*jack, name, std::move(handler));
}

bool SystemMidiBackend::openOutputNamed(const std::string& name)
{
    const std::shared_ptr<JackMidiClient> jack = impl_->jackClient();
    if (!jack || !jack->isDestination(name))
        return false;
    closeOutput();
    return !jack->openOutput(name);
}

MidiError SystemMidiBackend::openVirtualInput(SysExHandler handler)
{
    closeInput();
    if (const std::shared_ptr<JackMidiClient> jack = impl_->jackClient())
        return impl_->openJackInput(*jack, {}, std::move(handler));
    if (!impl_->in)
        return impl_->noSystemText("input");
    impl_->setHandler(std::move(handler));
    impl_->inErrors.clear();
    impl_->in->openVirtualPort("in");
    if (MidiError error = impl_->inErrors.takeOpenError(nullptr)) {
        impl_->in->closePort();
        impl_->setHandler(nullptr);
        return error;
    }
    impl_->inputOpen = true;
    return std::nullopt;
}

MidiError SystemMidiBackend::openVirtualOutput()
{
    closeOutput();
    if (const std::shared_ptr<JackMidiClient> jack = impl_->jackClient())
        return jack->openOutput({});
    Impl::Output* out = impl_->alsaOutput();
    if (!out)
        return impl_->noOutputText();
    if (MidiError error = out->openOutput({}))
        return error;
    impl_->outputOpen = true;
    return std::nullopt;
}

std::string SystemMidiBackend::virtualInputName() const
{
    if (const std::shared_ptr<JackMidiClient> jack = impl_->jackClient())
        return jack->inputPortName();
    const std::string prefix = impl_->clientName + ":in";
    Impl::Output* out = impl_->alsaOutput();
    return out ? Impl::findPort(out->destinations(), prefix) : prefix;
}

std::string SystemMidiBackend::virtualOutputName() const
{
    if (const std::shared_ptr<JackMidiClient> jack = impl_->jackClient())
        return jack->outputPortName();
    const std::string prefix = impl_->clientName + ":out";
    return impl_->in ? Impl::findPort(listPorts(*impl_->in), prefix) : prefix;
}

MidiError SystemMidiBackend::send(const std::uint8_t* data, std::size_t size)
{
    if (const std::shared_ptr<JackMidiClient> jack = impl_->jackClient())
        return jack->send(data, size);
    if (!impl_->outputOpen)
        return "No MIDI output is open.";
    return impl_->out->send(data, size);
}

void SystemMidiBackend::setProgressHandler(SysExHandler handler)
{
    std::lock_guard lock(impl_->handlerMutex);
    impl_->progressHandler = std::move(handler);
    if (impl_->progressHandler)
        impl_->assembler.setProgress([impl = impl_.get()](const std::uint8_t* data, std::size_t size) {
            if (impl->progressHandler)
                impl->progressHandler(data, size);
        });
    else
        impl_->assembler.setProgress(nullptr);
}

void SystemMidiBackend::setChannelHandler(SysExHandler handler)
{
    std::lock_guard lock(impl_->handlerMutex);
    impl_->channelHandler = std::move(handler);
}

void SystemMidiBackend::closeInput()
{
    if (const std::shared_ptr<JackMidiClient> jack = impl_->jackClient())
        jack->closeInput();
    else if (impl_->in && impl_->inputOpen)
        impl_->in->closePort();
    impl_->inputOpen = false;
    // Waits for a handler call in progress on the MIDI thread to finish.
    impl_->setHandler(nullptr);
}

void SystemMidiBackend::closeOutput()
{
    if (const std::shared_ptr<JackMidiClient> jack = impl_->jackClient()) {
        jack->closeOutput();
        return;
    }
    if (impl_->out && impl_->outputOpen)
        impl_->out->closeOutput();
    impl_->outputOpen = false;
}

std::unique_ptr<MidiBackend> makeSystemMidiBackend()
{
    return std::make_unique<SystemMidiBackend>();
}

} // namespace morvane
