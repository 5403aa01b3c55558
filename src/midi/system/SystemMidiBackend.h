// The machine's MIDI system: JACK when a JACK server is running, otherwise
// the ALSA sequencer. A machine with neither has no devices until one of them
// starts: listing the devices looks for the system again, and so does it
// when the JACK server in use stops. A JACK server that is there and does not
// answer (stopped or hung) keeps nothing waiting for more than a few
// seconds: there is no system until it answers, and then it is taken. On
// JACK one client of our own (JackMidiClient) does everything, and the input
// is read event by event, so that the progress handler sees a long System
// Exclusive message arrive. On
// ALSA RtMidi reads the input, and a client of our own (AlsaMidiOutput)
// sends, so that a long message goes out whole and a refused one is told of;
// where there is no such client (other platforms), RtMidi sends too.
#pragma once

#include "MidiBackend.h"

#include <memory>
#include <optional>
#include <string>

namespace morvane {

class SystemMidiBackend : public MidiBackend {
public:
    // Which MIDI system to use; Automatic: JACK when a server is running,
    // otherwise ALSA.
    enum class System { Automatic, Jack, Alsa };

    // `clientName` is how the program appears to other MIDI programs; its
    // input and output show up as "<clientName>:in" and "<clientName>:out"
    // (on ALSA with the client and port numbers after them).
    explicit SystemMidiBackend(const std::string& clientName = "morvane", System system = System::Automatic);
    ~SystemMidiBackend() override;

    // The MIDI system reached (Jack or Alsa); none when none could be (yet:
    // inputNames and outputNames look again, within the choice made here).
    std::optional<System> system() const;
    // Its name for the user: "JACK", "ALSA", or "none".
    std::string systemName() const;

    std::vector<std::string> inputNames() override;
    std::vector<std::string> outputNames() override;
    MidiError openInput(int index, SysExHandler handler) override;
    MidiError openOutput(int index) override;
    // On JACK only: a port of another client's, by its full name.
    bool openInputNamed(const std::string& name, SysExHandler handler) override;
    bool openOutputNamed(const std::string& name) override;
    MidiError send(const std::uint8_t* data, std::size_t size) override;
    void setProgressHandler(SysExHandler handler) override;
    void closeInput() override;
    void closeOutput() override;

    // Ports of its own that other programs connect to, for a program that
    // plays the instrument's part.
    MidiError openVirtualInput(SysExHandler handler);
    // Also receives every channel message (status 80-EF) the input gets, one
    // whole message a call, on the MIDI system's thread. Set before opening.
    void setChannelHandler(SysExHandler handler) override;
    MidiError openVirtualOutput();

    // On JACK, from the server's own notices of ports that came, went or
    // were renamed; on ALSA, from the sequencer's announcements of clients
    // and ports that started, exited or changed, read by a client of our
    // own ("<clientName> watch", which offers other programs no port) without
    // waiting. True the first time, and always where there are no such
    // notices: without a MIDI system, on other platforms, and when the
    // announcements cannot be had or some were lost.
    bool portsMayHaveChanged() override;
    std::string unavailable() const override;

    // On JACK: lists the ports once on a thread of its own and forgets the
    // lists. The first listing of a process is its slowest (it reads a slot
    // of every port the server can hold, each the first time); this one
    // takes that time beside the caller's work. A listing made meanwhile
    // waits for it.
    void listBeside();

    // The full names the virtual ports get, as other programs list them.
    std::string virtualInputName() const;
    std::string virtualOutputName() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Whether a JACK server can be reached (the one JACK_DEFAULT_SERVER names,
// or the default one), through a client opened for only that. Never starts
// a server. For tests and tools: the backend needs no such check.
bool jackServerRunning();

// "JACK", "ALSA", or "none" for no system.
std::string systemName(std::optional<SystemMidiBackend::System> system);

// The backend the program uses.
std::unique_ptr<MidiBackend> makeSystemMidiBackend();

} // namespace morvane
