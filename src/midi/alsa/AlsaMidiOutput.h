// The program's MIDI output on the ALSA sequencer: a client of its own with
// one port, "out", made when the output is first opened and kept until the
// client closes. Opened towards a destination, the port is connected to it;
// opened as a virtual output, others connect to the port.
//
// A send goes out whole and at once: whatever bytes it is given (a message,
// or any piece of a System Exclusive message) become sequencer events as
// they are (see AlsaEventEncoder), each written to the sequencer directly,
// so that it is with the receiver when send returns; nothing is held back
// for the bytes of a later send. An event waits, as long as the receiver
// keeps reading, until the receiver's input pool has room for it (see
// writeEvents).
//
// The outputs are listed as RtMidi lists them, so that the device names
// stored in the settings still match: the ports (of every client but the
// system's) that take events and connections, of a MIDI, synthesiser or
// application type, named "<client name>:<port name> <client>:<port>".
//
// Threads: used from one thread at a time (the output direction's; see
// MidiBackend.h).
#pragma once

#include "AlsaOutputEvents.h"
#include "MidiBackend.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct _snd_seq snd_seq_t;

namespace morvane {

class AlsaMidiOutput {
public:
    // A client of the sequencer called `clientName`; none when the sequencer
    // cannot be reached, and then `why` says why.
    static std::unique_ptr<AlsaMidiOutput> open(const std::string& clientName, std::string& why);
    ~AlsaMidiOutput();
    AlsaMidiOutput(const AlsaMidiOutput&) = delete;
    AlsaMidiOutput& operator=(const AlsaMidiOutput&) = delete;

    // The full names of the ports an output can be connected to, in the
    // sequencer's order, this client's own included.
    std::vector<std::string> destinations() const;

    // Makes the port "out" if need be and connects it to `destination` (a
    // name destinations() gave); with an empty destination others connect
    // to it. Closes an output already open first.
    MidiError openOutput(const std::string& destination);
    // Sends `size` bytes; returns once the sequencer has delivered them all,
    // or with why not.
    MidiError send(const std::uint8_t* data, std::size_t size);
    // Breaks the connection made by openOutput; the port stays.
    void closeOutput();

    // For tests: how sends wait for a receiver to make room.
    void setPatience(const WritePatience& patience) { patience_ = patience; }

private:
    class Sink;
    explicit AlsaMidiOutput(snd_seq_t* seq) : seq_(seq) {}

    snd_seq_t* seq_ = nullptr;
    int port_ = -1;          // our port "out"; none until first opened
    bool open_ = false;
    struct Address {
        int client;
        int port;
    };
    std::optional<Address> connectedTo_;
    AlsaEventEncoder encoder_;
    std::vector<snd_seq_event_t> events_;
    WritePatience patience_;
};

} // namespace morvane
