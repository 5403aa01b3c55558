// TG-33 voices in the library. A library record holds a voice as an SY-layout
// dump, the form every program that reads the library understands; a TG-33
// voice has two fields and a few bits that dump has no place for. So a
// TG-33 voice is stored as:
//   - a record whose dump is the voice converted to the SY layout, which a
//     program that knows only SY records reads as that converted voice;
//   - bit 31 of the record's category mask set, and in bits 16-30 a tag of
//     the TG-33 voice's own bytes but its name (bits 16-31 are no
//     categories: readers that filter by category ignore them);
//   - the TG-33 voice's own 587 bytes (bytes 16-602 of its dump, as a bank
//     holds them) in TARGET.tg33 beside the library, "MVTG33V1" followed by
//     one voice after another.
// A record finds its TG-33 voice by the tag and by the voice's conversion,
// which must be the record's dump byte for byte; a record another program
// changed (renamed, edited) no longer matches and reads as the SY voice it
// now holds. The file only grows; voices no record names are harmless, and
// a library of SY voices alone has none.
#pragma once

#include "Tg33Dump.h"
#include "VoiceLibrary.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace morvane {

// The bits of a record's mask that say what kind of voice it is, not its
// categories.
inline constexpr std::uint32_t kRecordKindBits = 0xFFFF0000u;
inline constexpr std::uint32_t kTg33RecordBit = 0x80000000u;

// Bits 16-31 of the mask of the record that stores `voice`: 0 for an SY voice.
std::uint32_t recordKind(const VoiceParameters& voice);

using Tg33Voice = std::array<std::uint8_t, kTg33VoiceSize>;

class Tg33Originals {
public:
    // The TG-33 voices kept beside the library file at `target`.
    explicit Tg33Originals(const std::string& target) : path_(pathFor(target)) {}
    static std::string pathFor(const std::string& target) { return target + ".tg33"; }
    const std::string& path() const { return path_; }

    // Keeps a TG-33 voice (unless it is there already) before a record is
    // written for it; with the library locked. Fails, in words, when the
    // file cannot be written or is not such a file (it is then left as it
    // is).
    LibraryResult keep(const VoiceParameters& voice);

    // The TG-33 voice a record stands for, into `voice`: false when the
    // record is no TG-33 voice or no kept voice matches it.
    bool find(const LibraryRecord& record, VoiceParameters& voice) const;

private:
    std::string path_;
};

} // namespace morvane
