// The System Exclusive messages of a file: a .SYX file of any number of
// messages (F0 ... F7), or a Standard MIDI File whose tracks carry them as
// System Exclusive events. Nothing here says what a message is (see
// VoiceSource.h); it only finds where each one is and whether it is whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace morvane {

// The largest file read for its messages: a bank is 38 KB, a folder's worth
// of voices exported into one file a few hundred.
inline constexpr std::size_t kMaxMessagesFileSize = 4 << 20;

struct SysExMessage {
    std::size_t at = 0;      // where it starts in the file: its F0, or in a MIDI file the F0 of its event
    std::size_t begin = 0;   // its bytes in SysExFile::bytes, F0 first
    std::size_t size = 0;
    bool cut = false;        // no F7: the file, its track or a new F0 came first
};

struct SysExFile {
    bool midiFile = false;                 // a Standard MIDI File ("MThd")
    std::vector<std::uint8_t> bytes;       // the messages' bytes
    std::vector<SysExMessage> messages;    // in file order
    std::string fault;                     // a damaged MIDI file: why it is refused (no messages then)

    const std::uint8_t* data(const SysExMessage& m) const { return bytes.data() + m.begin; }
};

// Splits the bytes of a file. In a .SYX file bytes outside any message
// (a text before the first, running-status data between two) are skipped;
// a message ends at its F7, and one that meets a new F0 or the end of the
// file first is kept as cut short. A file that opens with "MThd" is read as
// a Standard MIDI File: every chunk and event is bounded by its chunk and by
// the file, an F0 event opens a message, F7 events continue an open one (or,
// with none open, carry raw bytes that are split as a .SYX file's are); a
// file whose chunks or events run past their ends is refused with `fault`.
SysExFile splitSysEx(const std::uint8_t* bytes, std::size_t size);

// Reads the file at `path` (a regular file of at most kMaxMessagesFileSize
// bytes, never waiting) and splits it. Empty on success, else why not.
std::string readSysExFile(const std::string& path, SysExFile& file);

} // namespace morvane
