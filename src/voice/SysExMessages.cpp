/*
 * Splits a file's bytes into the System Exclusive messages it holds, whether the file is raw bytes
 * or a Standard MIDI File. Both paths feed bytes through one Splitter. It appends each message's
 * bytes to the SysExFile and records where the message began in the file, where its bytes start
 * and whether it was cut short. The MIDI file reader walks the chunks and events itself and hands
 * only the bytes of F0 and F7 events to the splitter. Any damage to a MIDI file stops the reading
 * and leaves the file with its fault and no messages.
 */
#include "SysExMessages.h"

#include "DumpFormat.h"
#include "VoiceFile.h"

#include <algorithm>
#include <optional>

namespace morvane {

namespace {

// Collects messages from bytes fed one at a time with their places in the
// file.
class Splitter {
public:
    explicit Splitter(SysExFile& file) : file_(file) {}

    // An F0 always begins a new message, first marking the one before it as cut short if it never
    // reached F7. The new record holds the byte's place in the file, where its bytes start in
    // file_.bytes, a size of zero and no cut. Bytes outside a message are dropped; inside one
    // every byte is kept, status bytes included, until an F7 closes it.
    void feed(std::uint8_t byte, std::size_t at)
    {
        if (byte == kSysExStart) {
            finish();
            file_.messages.push_back({at, file_.bytes.size(), 0, false});
            open_ = true;
        } else if (!open_) {
            return;  // outside any message
        }
        file_.bytes.push_back(byte);
        ++file_.messages.back().size;
        if (byte == kSysExEnd)
            open_ = false;
    }
    void feed(const std::uint8_t* bytes, std::size_t size, std::size_t at)
    {
        for (std::size_t i = 0; i < size; ++i)
            feed(bytes[i], at + i);
    }
    // Ends an open message as cut short.
    void finish()
    {
        // Called at each F0, at the end of each track and at the end of raw bytes, so a message
        // still open at any of these points is marked cut.
        if (open_)
            file_.messages.back().cut = true;
        open_ = false;
    }
    bool open() const { return open_; }

private:
    SysExFile& file_;
    bool open_ = false;
};

// The four bytes from `p`, most significant first, the order in which the MIDI file stores its
// lengths.
std::uint32_t bigEndian32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16
           | static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// Reads a Standard MIDI File's chunks and track events; a fault is kept in
// `fault_` and ends the reading.
class MidiFileReader {
public:
    MidiFileReader(const std::uint8_t* bytes, std::size_t size, SysExFile& file)
        : bytes_(bytes), size_(size), splitter_(file)
    {
    }

    std::string read()
    {
        // Fourteen bytes cover the MThd tag, its 4-byte length and the 6 bytes of header data.
        if (size_ < 14)
            return "the MIDI file ends inside its header";
        const std::uint32_t headerLength = bigEndian32(bytes_ + 4);
        if (headerLength < 6 || headerLength > size_ - 8)
            return "the MIDI file's header claims " + std::to_string(headerLength) + " bytes where "
                   + (headerLength < 6 ? std::string("it needs 6") : "the file has " + std::to_string(size_ - 8));
        std::size_t at = 8 + headerLength;
        int track = 0;
        // A few bytes too few for a chunk's header are padding some writers
        // leave at the end.
        while (size_ - at >= 8) {
            // A chunk must fit in what follows its 8-byte header. Chunks other than MTrk are
            // skipped by their length, and tracks are numbered from 1 among the MTrk chunks only.
            const std::uint32_t length = bigEndian32(bytes_ + at + 4);
            const std::size_t dataAt = at + 8;
            if (length > size_ - dataAt)
                return "the chunk at byte " + std::to_string(at) + " claims " + std::to_string(length)
                       + " bytes, the file has " + std::to_string(size_ - dataAt) + " after its header";
            if (std::equal(bytes_ + at, bytes_ + at + 4, "MTrk")) {
                ++track;
                if (std::string fault = readTrack(track, dataAt, dataAt + length); !fault.empty())
                    return fault;
            }
            at = dataAt + length;
        }
        return {};
    }

private:
    // A variable-length number of at most four bytes, bounded by `end`.
    std::optional<std::uint32_t> number(std::size_t& at, std::size_t end) const
    {
        // Each byte gives seven bits, highest first, and a clear top bit ends the number: 81 48
        // reads as 1 * 128 + 0x48 = 200. Four bytes that all have the top bit set, or reaching the
        // end first, give no number; `at` moves past what was read either way.
        std::uint32_t value = 0;
        for (int i = 0; i < 4 && at < end; ++i) {
            const std::uint8_t b = bytes_[at++];
            value = value << 7 | (b & 0x7F);
            if ((b & 0x80) == 0)
                return value;
        }
        return std::nullopt;
    }

    std::string readTrack(int track, std::size_t at, std::size_t end)
    {
        const auto where = [&](std::size_t event) {
            return "track " + std::to_string(track) + ", event at byte " + std::to_string(event) + ": ";
        };
        // The last channel status, reused when an event starts with a data byte. It is zeroed
        // after meta and System Exclusive events, so a data byte right after one of those is a
        // fault.
        std::uint8_t running = 0;
        while (at < end) {
            if (!number(at, end))
                return where(at) + "its time is no number or runs past the end of the track";
            const std::size_t event = at;
            if (at == end)
                return where(event) + "the track ends before the event";
            std::uint8_t status = bytes_[at];
            if (status < 0x80) {
                if (running == 0)
                    return where(event) + "a data byte with no status before it";
                status = running;
            } else {
                ++at;
            }
            if (status < 0xF0) {
                running = status;
                // Statuses 0xC0-0xDF (program change and channel pressure) take one data byte;
                // every other channel status takes two.
                const std::size_t data = (status & 0xE0) == 0xC0 ? 1 : 2;
                if (data > end - at)
                    return where(event) + "the event runs past the end of the track";
                at += data;
                continue;
            }
            running = 0;
            if (status == 0xFF) {
                if (at == end)
                    return where(event) + "the event runs past the end of the track";
                const std::uint8_t type = bytes_[at++];
                const std::optional<std::uint32_t> length = number(at, end);
                if (!length || *length > end - at)
                    return where(event) + "its length is no number or runs past the end of the track";
                at += *length;
                // A meta event of type 2F ends the track, even when bytes remain in the chunk.
                if (type == 0x2F)
                    break;  // the end of the track
                continue;
            }
            // Of the statuses from F0 up, only FF, F0 and F7 are events of a track; any other ends
            // the reading with a fault.
            if (status != kSysExStart && status != kSysExEnd)
                return where(event) + "status " + hex(status) + " is no event of a MIDI file";
            const std::optional<std::uint32_t> length = number(at, end);
            if (!length || *length > end - at)
                return where(event) + "its System Exclusive length is no number or runs past the end of the track";
            // An F0 event's length does not count its F0, so the F0 is fed here with the event's
            // place, and its bytes follow.
            if (status == kSysExStart)
                splitter_.feed(kSysExStart, event);
            // An F7 event continues an open message, or carries bytes of its own.
            splitter_.feed(bytes_ + at, *length, at);
            at += *length;
        }
        // Reached at the end of the chunk or at end-of-track; a message still open is marked cut,
        // so none runs on into the next track.
        splitter_.finish();
        return {};
    }

    static std::string hex(std::uint8_t value)
    {
        const char digits[] = "0123456789ABCDEF";
        return std::string("0x") + digits[value >> 4] + digits[value & 0x0F];
    }

    const std::uint8_t* bytes_;
    std::size_t size_;
    Splitter splitter_;
};

} // namespace

SysExFile splitSysEx(const std::uint8_t* bytes, std::size_t size)
{
    SysExFile file;
    // A file that begins with MThd is read as a MIDI file. On a fault, the messages and bytes
    // gathered so far are cleared, and the caller gets the fault alone.
    if (size >= 4 && std::equal(bytes, bytes + 4, "MThd")) {
        file.midiFile = true;
        if (std::string fault = MidiFileReader(bytes, size, file).read(); !fault.empty()) {
            file.fault = "a damaged MIDI file: " + fault;
            file.messages.clear();
            file.bytes.clear();
        }
        return file;
    }
    // Any other file is taken as raw bytes, and a message still open at the end is marked cut.
    Splitter splitter(file);
    splitter.feed(bytes, size, 0);
    splitter.finish();
    return file;
}

std::string readSysExFile(const std::string& path, SysExFile& file)
{
    // Reset first, so the caller holds an empty file after every failure.
    file = {};
    std::vector<std::uint8_t> bytes;
    const VoiceFileResult read = readRegularFile(path, bytes, kMaxMessagesFileSize);
    // kMaxMessagesFileSize >> 20 gives the limit in whole megabytes.
    if (read == VoiceFileResult::TooLarge)
        return "the file is larger than " + std::to_string(kMaxMessagesFileSize >> 20)
               + " MB, far more than any file of voices";
    if (read != VoiceFileResult::Loaded)
        return describeRead(read, path);
    file = splitSysEx(bytes.data(), bytes.size());
    // Empty unless a MIDI file was damaged; raw bytes never produce a fault.
    return file.fault;
}

} // namespace morvane
