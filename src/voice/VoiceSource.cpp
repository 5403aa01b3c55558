/*
 * Reads a file's bytes as System Exclusive messages and sorts what they give. voiceSourceOf has
 * splitSysEx cut the bytes into messages and passes each to classifyMessage. Voice dumps are
 * decoded through VoiceData and banks through readVoiceBank; every other message is named in
 * leftOut by its place. When neither a voice nor a fault comes out, a single fault saying why is
 * built. readVoiceSource loads the file under a size limit and hands its bytes to voiceSourceOf.
 */
#include "VoiceSource.h"

#include "Multi.h"
#include "VoiceBank.h"
#include "VoiceConversion.h"
#include "VoiceData.h"
#include "VoiceFile.h"

#include <algorithm>
#include <cctype>

namespace morvane {

namespace {

// Two upper-case hex digits after "0x": 65 gives digits[4] and digits[1], "0x41".
std::string hexByte(std::uint8_t value)
{
    const char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[value >> 4] + digits[value & 0x0F];
}

// The size test comes first, so std::equal only runs when the whole id lies inside the message.
bool holdsAt(const std::uint8_t* message, std::size_t size, std::size_t at, std::string_view id)
{
    return size >= at + id.size() && std::equal(id.begin(), id.end(), message + at);
}

// The identifier at `at` when it is printable, for naming an unknown message.
std::string printableId(const std::uint8_t* message, std::size_t size, std::size_t at)
{
    // Empty unless ten bytes from `at` exist and all are printable, so the caller's phrase then
    // stands alone.
    if (size < at + 10)
        return {};
    std::string id(message + at, message + at + 10);
    if (!std::all_of(id.begin(), id.end(), [](char c) { return std::isprint(static_cast<unsigned char>(c)) != 0; }))
        return {};
    return " (identifier \"" + id + "\")";
}

// ("a voice dump", 300, 592) gives "a voice dump cut short (300 of 592 bytes)".
std::string cutShort(const char* what, std::size_t size, std::size_t whole)
{
    return std::string(what) + " cut short (" + std::to_string(size) + " of " + std::to_string(whole) + " bytes)";
}

} // namespace

std::string messagePlace(int number, std::size_t at)
{
    return "message " + std::to_string(number) + " at byte " + std::to_string(at);
}

// The tests run from the outside in (maker, format byte, device kind, then bank, multi and voice
// layouts), and the first that decides returns.
MessageClass classifyMessage(const std::uint8_t* message, std::size_t size, bool cut)
{
    const std::string shortNote = cut ? ", cut short" : "";
    // Byte 1 is the maker byte, so a message of fewer than two bytes cannot be named.
    if (size < 2)
        return {MessageKind::Foreign, "an empty message" + shortNote};
    const std::uint8_t maker = message[1];
    if (maker == 0x7E || maker == 0x7F)
        return {MessageKind::Foreign, std::string("a universal ") + (maker == 0x7F ? "real-time" : "non-real-time")
                                          + " message" + shortNote};
    // Maker 0x00 opens a three-byte maker id in bytes 1-3; with fewer than four bytes it falls
    // through and is named by 0x00 alone.
    if (maker == 0x00 && size >= 4)
        return {MessageKind::Foreign, "another maker's message (" + hexByte(message[1]) + " " + hexByte(message[2])
                                          + " " + hexByte(message[3]) + ")" + shortNote};
    if (maker != kYamahaId)
        return {MessageKind::Foreign, "another maker's message (" + hexByte(maker) + ")" + shortNote};
    // Byte 3 must be this instrument family's format byte.
    if (size < 4 || message[3] != kDumpFormat)
        return {MessageKind::Foreign, "a message of this maker for other instruments" + shortNote};
    // The high four bits of the device byte give the kind; 0xFF stands in when the message ends
    // before that byte.
    const unsigned kind = size > kDeviceByte ? message[kDeviceByte] & 0xF0u : 0xFFu;
    if (kind == static_cast<unsigned>(DeviceKind::Request)) {
        // A request is known when it carries either layout's format id at byte 4 or is a multi or
        // bank request; any other is named by its identifier.
        const bool known = holdsAt(message, size, 4, kSyFormatId) || holdsAt(message, size, 4, kTg33FormatId)
                           || isMultiRequest(message, size) || bankRequestLayout(message, size);
        return {known ? MessageKind::Request : MessageKind::Foreign,
                (known ? "a dump request (it carries no voice)" : "a request of an unknown kind"
                                                                      + printableId(message, size, 4))
                    + shortNote};
    }
    if (kind != static_cast<unsigned>(DeviceKind::Dump))
        return {MessageKind::Foreign, "a message of an unknown kind (device byte " + hexByte(message[kDeviceByte])
                                          + ")" + shortNote};
    if (bankLayout(message, size))
        return {MessageKind::Bank, std::string("a voice bank (") + layoutName(*bankLayout(message, size)) + ")"};
    if (isMultiDump(message, size)) {
        Multi multi;
        // A cut multi is reported without decoding; a decode error makes it Damaged too.
        if (cut)
            return {MessageKind::Damaged, cutShort("a TG-33 multi", size, kMultiDumpSize)};
        if (std::string error = decodeMulti(message, size, multi); !error.empty())
            return {MessageKind::Damaged, "a damaged TG-33 multi: " + error};
        return {MessageKind::Multi, "a TG-33 multi \"" + multi.nameText() + "\" (not a voice)"};
    }
    // SY is tried before TG-33, and the first format id found decides, so a matching id never
    // reaches the generic texts below.
    for (const DumpLayout layout : {DumpLayout::Sy, DumpLayout::Tg33}) {
        if (!holdsAt(message, size, kFormatIdOffset, layout == DumpLayout::Sy ? kSyFormatId : kTg33FormatId))
            continue;
        const std::size_t whole = dumpSize(layout);
        if (cut)
            return {MessageKind::Damaged, cutShort("a voice dump", size, whole)};
        if (voiceDumpLayout(message, size))
            return {MessageKind::Voice, std::string("a voice dump (") + layoutName(layout) + ")"};
        // With the right size but a refusal from voiceDumpLayout, the remaining case is reported
        // as a byte above 0x7F.
        if (size != whole)
            return {MessageKind::Damaged, "a damaged voice dump (" + std::to_string(size) + " bytes where its layout has "
                                              + std::to_string(whole) + ")"};
        return {MessageKind::Damaged, "a damaged voice dump (a byte above 0x7F inside it)"};
    }
    // Too short to carry the ten-byte identifier that printableId would show.
    if (size < kFormatIdOffset + 10)
        return {MessageKind::Foreign, "a message too short to name what it is (" + std::to_string(size) + " bytes)"
                                          + shortNote};
    return {MessageKind::Foreign, "a message of an unknown kind" + printableId(message, size, kFormatIdOffset)
                                      + shortNote};
}

VoiceSource voiceSourceOf(const std::uint8_t* bytes, std::size_t size)
{
    VoiceSource source;
    const SysExFile file = splitSysEx(bytes, size);
    source.midiFile = file.midiFile;
    // A fault from the split ends the reading with that fault alone, and messages stays 0.
    if (!file.fault.empty()) {
        source.faults.push_back(file.fault);
        return source;
    }
    source.messages = static_cast<int>(file.messages.size());
    // Several messages number voices 1, 2, ... in file order; a single message numbers them 0 for
    // a voice dump or slot + 1 for a bank.
    const bool several = file.messages.size() > 1;
    std::string onlyWhat;   // what the one message of a file is, when it gives no voice
    MessageKind onlyKind = MessageKind::Foreign;
    for (std::size_t n = 0; n < file.messages.size(); ++n) {
        const SysExMessage& m = file.messages[n];
        const std::uint8_t* message = file.data(m);
        const std::string place = messagePlace(static_cast<int>(n + 1), m.at);
        const MessageClass what = classifyMessage(message, m.size, m.cut);
        if (what.kind == MessageKind::Voice) {
            SourceVoice voice{several ? static_cast<int>(source.voices.size() + 1) : 0, {}};
            VoiceData data(voice.voice);
            // When decoding fails, the message falls through to leftOut with its classified text.
            if (data.decodeDump(message, m.size)) {
                source.voices.push_back(voice);
                continue;
            }
        }
        if (what.kind == MessageKind::Bank) {
            source.bank = true;
            // The first message of a .SYX file is read from the file's start,
            // so that its faults count bytes from there.
            const bool first = n == 0 && !file.midiFile;
            // Giving readVoiceBank the bytes from the file's start up to this message's end makes
            // fault positions count from byte 0.
            const BankRead read = first ? readVoiceBank(bytes, m.at + m.size) : readVoiceBank(message, m.size);
            for (const std::string& fault : read.faults)
                source.faults.push_back(several ? place + ": " + fault : fault);
            for (int slot = 0; slot < kBankVoices; ++slot) {
                SourceVoice voice{several ? static_cast<int>(source.voices.size() + 1) : slot + 1, {}};
                // Slots that do not decode are skipped, so later voices in a file of several
                // messages are numbered after the taken ones only.
                if (read.bank.decode(slot, voice.voice))
                    source.voices.push_back(voice);
            }
            continue;
        }
        // Keeps the last non-voice message's text; with one message it is that message's.
        onlyWhat = what.what;
        onlyKind = what.kind;
        source.multi = source.multi || what.kind == MessageKind::Multi;
        source.leftOut.push_back(place + ": " + what.what);
    }
    // Any voice or any fault is enough to return, with leftOut as gathered.
    if (!source.voices.empty() || !source.faults.empty())
        return source;
    // No voice at all: the file is refused, in words.
    if (file.midiFile) {
        source.faults.push_back(file.messages.empty()
                                    ? "a MIDI file without System Exclusive events"
                                    : "no voice among the MIDI file's " + std::to_string(file.messages.size())
                                          + " System Exclusive messages");
        if (file.messages.size() == 1)
            source.faults.back() += " (" + onlyWhat + ")";
    } else if (file.messages.empty()) {
        source.faults.push_back("the file holds no System Exclusive message: it is not a System Exclusive file");
    } else if (!several && !onlyWhat.empty()) {
        // One message, and what it is: another maker's, a multi, a request ...
        source.faults.push_back("the file holds " + onlyWhat
                                + (onlyKind == MessageKind::Multi ? "" : ", not a voice"));
    } else if (!several) {
        // The words of a single-voice file, as the program has always said them.
        std::vector<std::uint8_t> message;
        // Reached when the one message was a bank that gave neither voice nor fault. Loaded is
        // turned into NotAVoice because no voice was taken.
        VoiceFileResult result = voiceMessageOf(bytes, size, message);
        if (result == VoiceFileResult::Loaded)
            result = VoiceFileResult::NotAVoice;
        source.faults.emplace_back(describe(result));
        if (!onlyWhat.empty())
            source.faults.back() += " (" + onlyWhat + ")";
    } else {
        source.faults.push_back("no voice among the file's " + std::to_string(file.messages.size())
                                + " System Exclusive messages");
    }
    // With one message, the fault already names it, so listing it again is dropped.
    if (file.messages.size() == 1)
        source.leftOut.clear();  // the fault says it
    return source;
}

VoiceSource readVoiceSource(const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    // kMaxMessagesFileSize caps the read; only TooLarge gets its own wording, and every other
    // failure goes through describeRead with the path.
    if (const VoiceFileResult read = readRegularFile(path, bytes, kMaxMessagesFileSize); read != VoiceFileResult::Loaded) {
        VoiceSource source;
        source.faults.emplace_back(read == VoiceFileResult::TooLarge ? "the file is far too large to be a file of voices"
                                                                     : describeRead(read, path));
        return source;
    }
    return voiceSourceOf(bytes.data(), bytes.size());
}

} // namespace morvane
