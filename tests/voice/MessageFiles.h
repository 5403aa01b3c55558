// Files of many System Exclusive messages for the tests: the real TG-33
// bank's voices as single dumps, and Standard MIDI Files built event by event.
#pragma once

#include "VoiceBank.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace morvane::test {

using Bytes = std::vector<std::uint8_t>;

// The 64 voices of tests/data/tg33-bank-backup.syx, each as the single-voice
// dump the instrument sends, one after another.
inline std::vector<Bytes> realBankVoiceDumps()
{
    const BankRead read = readVoiceBankFile((std::filesystem::path(MORVANE_FIXTURES) / "tg33-bank-backup.syx").string());
    std::vector<Bytes> dumps;
    for (int slot = 0; slot < kBankVoices; ++slot)
        dumps.push_back(read.bank.voiceDump(slot, 0));
    return dumps;
}

inline Bytes joined(const std::vector<Bytes>& parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A variable-length number as a MIDI file writes it.
inline Bytes midiNumber(std::uint32_t value)
{
    Bytes out{static_cast<std::uint8_t>(value & 0x7F)};
    while ((value >>= 7) != 0)
        out.insert(out.begin(), static_cast<std::uint8_t>(0x80 | (value & 0x7F)));
    return out;
}

// An event with time 0: a status byte, a length and the data (the form of
// System Exclusive and meta events; a meta event's type goes in `data`).
inline Bytes sysExEvent(std::uint8_t status, const Bytes& data)
{
    Bytes event{0x00, status};
    const Bytes length = midiNumber(static_cast<std::uint32_t>(data.size()));
    event.insert(event.end(), length.begin(), length.end());
    event.insert(event.end(), data.begin(), data.end());
    return event;
}

// A chunk with a length that may claim more than it holds.
inline Bytes chunk(const char (&type)[5], const Bytes& data, std::uint32_t length)
{
    Bytes out(type, type + 4);
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(length >> shift));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}
inline Bytes chunk(const char (&type)[5], const Bytes& data)
{
    return chunk(type, data, static_cast<std::uint32_t>(data.size()));
}

// A format 1 MIDI file of the tracks given (each a run of whole events).
inline Bytes midiFile(const std::vector<Bytes>& tracks)
{
    Bytes file = chunk("MThd", {0x00, 0x01, 0x00, static_cast<std::uint8_t>(tracks.size()), 0x01, 0xE0});
    for (const Bytes& track : tracks) {
        const Bytes end{0x00, 0xFF, 0x2F, 0x00};
        Bytes events = track;
        events.insert(events.end(), end.begin(), end.end());
        const Bytes made = chunk("MTrk", events);
        file.insert(file.end(), made.begin(), made.end());
    }
    return file;
}

} // namespace morvane::test
