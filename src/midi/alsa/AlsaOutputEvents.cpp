#include "AlsaOutputEvents.h"

#include <cerrno>
#include <cstdio>
#include <string>

namespace morvane {

namespace {

// The encoder's own buffer, for System Exclusive messages, which never
// reach it: the longest other message is three bytes.
constexpr std::size_t kEncoderBufferBytes = 16;
// How many bytes of a refused message its error shows.
constexpr std::size_t kBytesShown = 8;

constexpr std::uint8_t kSysExStart = 0xF0;
constexpr std::uint8_t kSysExEnd = 0xF7;

// Whether a byte belongs to a System Exclusive message: its start and end,
// and while one is open its data and the real-time bytes that may come
// inside it.
bool isSysExByte(std::uint8_t byte, bool inSysEx)
{
    return byte == kSysExStart || byte == kSysExEnd || (inSysEx && (byte < 0x80 || byte >= 0xF8));
}

std::string hexBytes(const std::uint8_t* data, std::size_t size)
{
    std::string text;
    for (std::size_t i = 0; i < size && i < kBytesShown; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", data[i]);
        if (!text.empty())
            text += ' ';
        text += hex;
    }
    if (size > kBytesShown)
        text += " ...";
    return text;
}

std::string seconds(SteadyClock::duration d)
{
    const auto tenths = std::chrono::duration_cast<std::chrono::milliseconds>(d).count() / 100;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

} // namespace

int poolCellsFor(const snd_seq_event_t& event)
{
    if (!snd_seq_ev_is_variable(&event))
        return 1;
    const std::size_t bytes = event.data.ext.len;
    return 1 + static_cast<int>((bytes + sizeof(snd_seq_event_t) - 1) / sizeof(snd_seq_event_t));
}

AlsaEventEncoder::AlsaEventEncoder()
{
    if (snd_midi_event_new(kEncoderBufferBytes, &coder_) < 0)
        coder_ = nullptr;
}

AlsaEventEncoder::~AlsaEventEncoder()
{
    if (coder_)
        snd_midi_event_free(coder_);
}

MidiError AlsaEventEncoder::encode(const std::uint8_t* data, std::size_t size, std::vector<snd_seq_event_t>& events)
{
    std::vector<snd_seq_event_t> made;
    bool inSysEx = inSysEx_;
    std::size_t at = 0;
    while (at < size) {
        if (isSysExByte(data[at], inSysEx)) {
            // One event: up to the message's end, the next message's start,
            // another status byte, or the most an event carries.
            std::size_t end = at;
            do {
                inSysEx = data[end] != kSysExEnd;
                ++end;
            } while (inSysEx && end < size && end - at < kSysExEventBytes && data[end] != kSysExStart
                     && isSysExByte(data[end], true));
            snd_seq_event_t event;
            snd_seq_ev_clear(&event);
            snd_seq_ev_set_sysex(&event, static_cast<unsigned>(end - at), const_cast<std::uint8_t*>(data + at));
            made.push_back(event);
            at = end;
        } else {
            // A status byte other than a real-time one ends a System
            // Exclusive message; what follows up to the next one is messages.
            inSysEx = false;
            std::size_t end = at;
            while (end < size && !isSysExByte(data[end], false))
                ++end;
            if (MidiError error = encodeMessages(data + at, end - at, made))
                return error;
            at = end;
        }
    }
    events.insert(events.end(), made.begin(), made.end());
    inSysEx_ = inSysEx;
    return std::nullopt;
}

MidiError AlsaEventEncoder::encodeMessages(const std::uint8_t* data, std::size_t size, std::vector<snd_seq_event_t>& events)
{
    if (!coder_)
        return std::string("The ALSA MIDI encoder could not be made; nothing was sent.");
    const auto refused = [&](const char* why) {
        snd_midi_event_reset_encode(coder_);
        return "The MIDI message " + hexBytes(data, size) + " " + why + "; nothing was sent.";
    };
    // Without a status byte first the encoder would take the data for the
    // last message it saw.
    if (size > 0 && data[0] < 0x80)
        return refused("has no status byte");
    snd_midi_event_reset_encode(coder_);
    // Whether a message has begun and not ended; real-time bytes, which
    // may come inside one, neither begin nor end it.
    bool begun = false;
    for (std::size_t at = 0; at < size; ++at) {
        snd_seq_event_t event;
        snd_seq_ev_clear(&event);
        const int made = snd_midi_event_encode_byte(coder_, data[at], &event);
        if (made < 0)
            return refused("could not be encoded");
        if (made > 0 && event.type == SND_SEQ_EVENT_NONE)
            return refused("is not a MIDI message");
        if (made > 0)
            events.push_back(event);
        if (data[at] < 0xF8)
            begun = made == 0;
    }
    snd_midi_event_reset_encode(coder_);
    if (begun)
        return refused("is incomplete");
    return std::nullopt;
}

MidiError writeEvents(EventSink& sink, std::vector<snd_seq_event_t>& events, const WritePatience& patience)
{
    for (snd_seq_event_t& event : events) {
        const int cells = poolCellsFor(event);
        SteadyClock::time_point progress = patience.now();
        std::optional<int> lastRoom;
        for (;;) {
            const std::optional<int> room = sink.room();
            if (!room || *room >= cells) {
                const int result = sink.write(event);
                if (result >= 0)
                    break;
                if (result != -EAGAIN && result != -ENOMEM)
                    return "The MIDI message could not be sent (" + std::string(snd_strerror(result)) + ").";
            }
            // The receiver has read since the last look: it is alive.
            if (room && lastRoom && *room > *lastRoom)
                progress = patience.now();
            lastRoom = room;
            if (patience.now() - progress >= patience.limit)
                return "The MIDI output device has taken nothing for " + seconds(patience.limit)
                       + " (it does not read what it is sent); the rest of the message was not sent.";
            patience.sleep(patience.pause);
        }
    }
    return std::nullopt;
}

} // namespace morvane
