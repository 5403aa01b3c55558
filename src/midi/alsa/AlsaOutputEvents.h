// What the ALSA output does with the bytes it is given, apart from the
// sequencer itself: how they become sequencer events, and how those events
// are written when a receiver cannot take them yet. Kept apart from the
// sequencer client so that both can be tried on a machine without one.
#pragma once

#include "Clock.h"
#include "MidiBackend.h"

#include <alsa/asoundlib.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace morvane {

// The most System Exclusive bytes one event carries. A receiver keeps each
// event in its input pool until it reads it, one cell for the event and one
// for each 28 bytes it carries, out of 200 cells unless it asked for more:
// a long message goes as many small events, so that the pool takes several
// at once and a receiver that reads as they come is never outrun.
constexpr std::size_t kSysExEventBytes = 256;

// The cells of a receiver's input pool that `event` takes.
int poolCellsFor(const snd_seq_event_t& event);

// Turns bytes into sequencer events, as they are and at once: nothing is
// held back for later bytes.
class AlsaEventEncoder {
public:
    AlsaEventEncoder();
    ~AlsaEventEncoder();
    AlsaEventEncoder(const AlsaEventEncoder&) = delete;
    AlsaEventEncoder& operator=(const AlsaEventEncoder&) = delete;

    // Appends the events that `size` bytes at `data` become, in their order.
    // System Exclusive bytes become SysEx events that carry them unchanged,
    // at most kSysExEventBytes each, pointing into `data`. A System Exclusive
    // message may come in pieces over several calls: the bytes after F0 are
    // part of it until F7 (which is too) or another status byte; real-time
    // bytes (F8 to FF) inside it go along as they are. An F7 outside a
    // message goes as a SysEx event of its own. Other messages become the
    // events the sequencer's MIDI encoder makes of them, which starts afresh
    // on each call (no running status from one call into the next).
    // A message cut short or bytes that make no MIDI message are an error:
    // then nothing is appended and the System Exclusive state stays as it was.
    MidiError encode(const std::uint8_t* data, std::size_t size, std::vector<snd_seq_event_t>& events);

    // Forgets a System Exclusive message begun: the next bytes start afresh.
    void reset() { inSysEx_ = false; }

private:
    // Appends the events of a run of bytes that holds no System Exclusive.
    MidiError encodeMessages(const std::uint8_t* data, std::size_t size, std::vector<snd_seq_event_t>& events);

    snd_midi_event_t* coder_ = nullptr;
    bool inSysEx_ = false;
};

// What writing an event asks of the sequencer: the output's own client, or
// a stand-in in a test.
class EventSink {
public:
    virtual ~EventSink() = default;
    // The free cells in the input pools of those the event goes to, the
    // fewest of them; none when that cannot be known (nobody connected, or
    // only receivers inside the kernel, whose own buffers refuse what does
    // not fit).
    virtual std::optional<int> room() = 0;
    // Hands one event to the sequencer at once, which delivers it before it
    // returns: not negative when it was taken, else why not (-EAGAIN or
    // -ENOMEM: a pool or buffer is full).
    virtual int write(snd_seq_event_t& event) = 0;
};

// How long writing waits for a receiver to make room, and how it waits.
struct WritePatience {
    Now now = [] { return SteadyClock::now(); };
    std::function<void(SteadyClock::duration)> sleep = [](SteadyClock::duration d) { std::this_thread::sleep_for(d); };
    // The longest wait during which the receiver reads nothing.
    SteadyClock::duration limit = std::chrono::seconds(1);
    // Between two looks at the receiver's room.
    SteadyClock::duration pause = std::chrono::milliseconds(1);
};

// Writes the events in their order and returns once the sequencer has taken
// the last. An event waits until the receiver has room for it: a receiver
// that finds its pool overrun loses everything it has not read yet, so the
// pool is never filled past what it holds. Where the room cannot be known,
// an event refused for want of room (-EAGAIN, -ENOMEM) is tried again. A
// wait ends in an error when the receiver has read nothing for
// `patience.limit`; any other refusal is an error at once. After an error
// the events after it are not written.
MidiError writeEvents(EventSink& sink, std::vector<snd_seq_event_t>& events, const WritePatience& patience = {});

} // namespace morvane
