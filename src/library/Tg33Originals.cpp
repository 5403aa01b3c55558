/*
 * Stores the TG-33 voice bytes that an SY-layout library record cannot hold in a side file, and
 * finds them again for a record. `recordKind` puts a 15-bit tag of the voice's own bytes, minus
 * its name, into the record's mask. `keep` appends those bytes to the file after its magic, unless
 * an equal entry is already there. `find` scans the file for entries with the record's tag and
 * accepts only one whose SY conversion equals the record's dump byte for byte.
 */
#include "Tg33Originals.h"

#include "Descriptor.h"
#include "DumpCheck.h"
#include "VoiceData.h"
#include "VoiceFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace morvane {

namespace {

constexpr std::string_view kMagic = "MVTG33V1";
// Far more TG-33 voices than exist; a larger file is no file of ours.
constexpr std::size_t kMaxFileSize = kMagic.size() + 400'000 * kTg33VoiceSize;

// The tag of a TG-33 voice's own bytes, its name left out: voices that
// differ only in name have one tag, so that they are found the same but for
// the name, as SY voices are.
constexpr std::size_t kNameFirst = kTg33NameAt - kTg33VoiceStart;
constexpr std::size_t kNameEnd = kNameFirst + kNameSize;

std::uint16_t tagOf(const std::uint8_t* voice)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (std::size_t i = 0; i < kTg33VoiceSize; ++i)
        if (i < kNameFirst || i >= kNameEnd)
            hash = (hash ^ voice[i]) * 0x100000001b3ull;
    // FNV-1a over every byte outside the name, folded by XOR of shifted copies and cut to 15 bits
    // so that the tag fits bits 16-30 and leaves bit 31 free for the TG-33 mark.
    return static_cast<std::uint16_t>((hash ^ (hash >> 15) ^ (hash >> 30) ^ (hash >> 45)) & 0x7FFF);
}

Tg33Voice ownBytes(const VoiceParameters& voice)
{
    const VoiceMessage message = encodeMessage(voice);
    Tg33Voice bytes;
    // The voice's own bytes are the slice of its full encoded message that starts at
    // `kTg33VoiceStart`.
    std::copy_n(message.begin() + kTg33VoiceStart, bytes.size(), bytes.begin());
    return bytes;
}

std::string reason(int error)
{
    return std::generic_category().message(error);
}

} // namespace

std::uint32_t recordKind(const VoiceParameters& voice)
{
    if (voice.layout != DumpLayout::Tg33)
        return 0;
    // For a tag of 0x1234 this gives 0x80000000 | 0x12340000 = 0x92340000.
    return kTg33RecordBit | static_cast<std::uint32_t>(tagOf(ownBytes(voice).data())) << 16;
}

bool Tg33Originals::find(const LibraryRecord& record, VoiceParameters& voice) const
{
    const std::uint32_t mask = recordMask(record.data());
    if ((mask & kTg33RecordBit) == 0)
        return false;
    // This undoes `recordKind`: (0x92340000 >> 16) & 0x7FFF = 0x1234.
    const std::uint16_t tag = static_cast<std::uint16_t>((mask >> 16) & 0x7FFF);
    std::vector<std::uint8_t> bytes;
    if (readRegularFile(path_, bytes, kMaxFileSize) != VoiceFileResult::Loaded || bytes.size() < kMagic.size()
        || !std::equal(kMagic.begin(), kMagic.end(), bytes.begin()))
        return false;
    const std::uint8_t* body = record.data() + kRecordMaskSize;
    // A trailing entry shorter than a whole voice is never read.
    for (std::size_t at = kMagic.size(); at + kTg33VoiceSize <= bytes.size(); at += kTg33VoiceSize) {
        // Different voices can share a 15-bit tag, so the tag only narrows the search; the dump
        // comparison below decides.
        if (tagOf(bytes.data() + at) != tag)
            continue;
        const Tg33Dump message = tg33DumpOfVoice(bytes.data() + at);
        VoiceParameters kept;
        VoiceData data(kept);
        // An entry that does not decode is passed over, not treated as a failure.
        if (!data.decodeDump(message.data(), message.size()))
            continue;
        const VoiceDump sy = encodeDump(kept);
        if (std::equal(sy.begin(), sy.end(), body)) {
            voice = kept;
            return true;
        }
    }
    return false;
}

LibraryResult Tg33Originals::keep(const VoiceParameters& voice)
{
    const auto failed = [this](const std::string& why) {
        return LibraryResult::failure("The TG-33 voice's own bytes cannot be kept in \"" + path_ + "\" (" + why
                                      + "), so the voice was not stored.");
    };
    const Tg33Voice own = ownBytes(voice);
    const Descriptor fd(::open(path_.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
    if (!fd)
        return failed(reason(errno));
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0)
        return failed(reason(errno));
    if (!S_ISREG(status.st_mode))
        return failed("it is not a regular file");
    const std::size_t size = static_cast<std::size_t>(status.st_size);
    // The size is checked before the buffer is allocated from it.
    if (size > kMaxFileSize)
        return failed("it is far larger than such a file can be");
    std::vector<std::uint8_t> bytes(size);
    errno = 0;
    // A short read with no error number set means the file got smaller after `fstat`.
    if (!readAll(fd.get(), bytes.data(), size))
        return failed(errno != 0 ? reason(errno) : "it shrank while it was read");
    // What is written, from where: the voice after the last whole one (a
    // voice cut short by a write that stopped is written over), or, in a
    // file new or cut short before its first voice, the magic and the voice.
    std::size_t at = kMagic.size();
    // A file shorter than the magic is accepted only if it is empty, all zero bytes, or a prefix
    // of the magic; it is then rewritten from offset 0.
    if (size < kMagic.size()) {
        if (!std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; })
            && !std::equal(bytes.begin(), bytes.end(), kMagic.begin()))
            return failed("it is not a file of kept TG-33 voices");
        at = 0;
    } else {
        if (!std::equal(kMagic.begin(), kMagic.end(), bytes.begin()))
            return failed("it is not a file of kept TG-33 voices");
        // If an equal voice is already kept, nothing is written. Otherwise the loop stops after
        // the last whole voice, so a partial tail gets overwritten.
        for (; at + kTg33VoiceSize <= size; at += kTg33VoiceSize)
            if (std::equal(own.begin(), own.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at)))
                return {};
    }
    const std::size_t magic = at == 0 ? kMagic.size() : 0;
    std::vector<std::uint8_t> out(magic + own.size());
    std::copy_n(kMagic.begin(), magic, out.begin());
    std::copy(own.begin(), own.end(), out.begin() + static_cast<std::ptrdiff_t>(magic));
    // `ftruncate` drops anything past the new voice. `fsync` puts the voice on disk before the
    // caller writes the record that refers to it.
    if (::lseek(fd.get(), static_cast<off_t>(at), SEEK_SET) < 0 || !writeAll(fd.get(), out.data(), out.size())
        || ::ftruncate(fd.get(), static_cast<off_t>(at + out.size())) != 0 || ::fsync(fd.get()) != 0)
        return failed(reason(errno));
    return {};
}

} // namespace morvane
