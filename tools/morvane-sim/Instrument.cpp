/*
 * Simulates an instrument on the MIDI side: handle() takes one incoming message and returns a
 * Response holding log text and, depending on the message, a reply, bank pieces or extra foreign
 * messages. handle() tries each kind of message in a fixed order: multi request or dump, bank
 * request, bank dump, voice request, voice dump, then channel messages. Anything left is logged as
 * ignored. The instrument keeps a bank for each layout, a multi, and a single voice held through
 * voiceData_ and voice_. The progress counters blocksSeen_ and seenSize_ are advanced by
 * progress() while a bank arrives in pieces and are reset by handle() once the whole bank is read.
 * The constructor fills both banks and the multi, so requests can be answered before anything has
 * been received.
 */
#include "Instrument.h"

#include "DumpFormat.h"
#include "SysEx.h"
#include "DumpCheck.h"
#include "Tg33Dump.h"
#include "VoiceFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace morvane {

namespace {

// Formats a byte as "0x" followed by two upper-case hex digits, for example 0x43; the buffer holds
// those four characters plus the terminator.
std::string hexByte(std::uint8_t byte)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

// Puts bytes in double quotes for the log, keeping printable ASCII from 0x20 to 0x7E and showing
// any other byte as '?'.
std::string quoted(const std::uint8_t* data, std::size_t size)
{
    std::string text = "\"";
    for (std::size_t i = 0; i < size; ++i)
        text += data[i] >= 0x20 && data[i] < 0x7F ? static_cast<char>(data[i]) : '?';
    return text + "\"";
}

// A dump request: F0 43 2n 7E, a layout's identifier, F7.
bool isRequest(const std::uint8_t* data, std::size_t size, DumpLayout& layout)
{
    // The device number in the low nibble of the third byte is not checked here; the caller reads
    // it.
    if (size != kRequestSize || data[0] != kSysExStart || data[1] != kYamahaId || (data[2] & 0xF0) != 0x20
        || data[3] != kDumpFormat || data[size - 1] != kSysExEnd)
        return false;
    // Both identifiers are compared at the SY identifier's length; on a mismatch `layout` is left
    // untouched and the function returns false.
    const std::string_view id(reinterpret_cast<const char*>(data + 4), kSyFormatId.size());
    if (id == kSyFormatId)
        layout = DumpLayout::Sy;
    else if (id == kTg33FormatId)
        layout = DumpLayout::Tg33;
    else
        return false;
    return true;
}

} // namespace

// Each slot gets a reset voice named "SIM 01", "SIM 02" and so on, with an effect type that cycles
// through 0-15 and a waveform equal to the slot index; the same voice goes into both banks.
Instrument::Instrument(Options options) : options_(options)
{
    VoiceParameters voice;
    VoiceData data(voice);
    for (int slot = 0; slot < kBankVoices; ++slot) {
        data.resetParameters();
        // Nine bytes hold the eight-character name plus its terminator.
        char name[9];
        std::snprintf(name, sizeof name, "SIM %02d", slot + 1);
        setVoiceName(voice.common, name);
        voice.common.effectType = static_cast<std::uint8_t>(slot % 16);
        voice.elementA.waveform = static_cast<std::uint8_t>(slot);
        syBank_.putVoice(slot, voice);
        tgBank_.putVoice(slot, voice);
    }
    // The SY bank's multi data is the pattern i*5+3 masked to seven bits, so every byte is a valid
    // data byte; for example, byte 26 gives 133 & 0x7F = 5.
    std::vector<std::uint8_t> multi(kSyBankFormat.multiSize);
    for (std::size_t i = 0; i < multi.size(); ++i)
        multi[i] = static_cast<std::uint8_t>((i * 5 + 3) & 0x7F);
    syBank_.setMulti(multi);

    // The TG-33 multi is named "SIM MULT" and every part is switched on, with part p playing voice
    // p at volume 100+p.
    multi_ = initialMulti();
    constexpr std::string_view kMultiName = "SIM MULT";
    std::copy(kMultiName.begin(), kMultiName.end(), multi_.name.begin());
    for (int p = 0; p < kMultiParts; ++p) {
        MultiPart& part = multi_.parts[static_cast<std::size_t>(p)];
        part[PartField::On] = 1;
        part[PartField::Voice] = p;
        part[PartField::Volume] = 100 + p;
    }
}

// Returns true when the message was a multi request or a multi dump and `response` has been filled
// in; false lets handle() go on to other kinds of message.
bool Instrument::handleMulti(const std::uint8_t* data, std::size_t size, Response& response)
{
    if (isMultiRequest(data, size)) {
        const int channel = channelOfDeviceByte(data[kDeviceByte]).index();
        response.log = "received multi request device " + hexByte(data[kDeviceByte]);
        // A request is refused when a device is set (0 or more) and differs from the request's
        // channel, or when a layout is set other than TG-33.
        if ((options_.device >= 0 && channel != options_.device)
            || (options_.layout && *options_.layout != DumpLayout::Tg33)) {
            response.log += " (not for this instrument)";
        } else if (options_.silent) {
            response.log += " (not answered)";
        } else {
            // The reply's device byte carries the channel of the request.
            const MultiDump dump = encodeMulti(multi_, MidiChannel::lowNibble(channel));
            response.reply.assign(dump.begin(), dump.end());
            response.replyLog = "sent multi device " + hexByte(dump[kDeviceByte]) + " bytes "
                                + std::to_string(dump.size()) + " name "
                                + quoted(reinterpret_cast<const std::uint8_t*>(multi_.name.data()), multi_.name.size());
        }
        return true;
    }
    if (!isMultiDump(data, size))
        return false;
    response.log = "received multi device " + hexByte(data[kDeviceByte]) + " bytes " + std::to_string(size);
    Multi received;
    // A dump that fails to decode leaves multi_ unchanged, and true is still returned so no other
    // handler sees it.
    if (const std::string fault = decodeMulti(data, size, received); !fault.empty()) {
        response.log += " not stored: " + fault;
        return true;
    }
    multi_ = received;
    response.log += " name " + quoted(reinterpret_cast<const std::uint8_t*>(multi_.name.data()), multi_.name.size());
    // Each part that is switched on is logged as part:bank/voice@volume, for example " 1:0/0@100".
    for (int p = 0; p < kMultiParts; ++p) {
        const MultiPart& part = multi_.parts[static_cast<std::size_t>(p)];
        if (part[PartField::On] != 0)
            response.log += " " + std::to_string(p + 1) + ":" + std::to_string(part[PartField::Bank]) + "/"
                            + std::to_string(part[PartField::Voice]) + "@" + std::to_string(part[PartField::Volume]);
    }
    return true;
}

// Returns the first fault, or an empty string on success; the bank read replaces the stored bank
// of its own layout.
std::string Instrument::loadBankFile(const std::string& path)
{
    BankRead read = readVoiceBankFile(path);
    if (!read.faults.empty())
        return read.faults.front();
    (*read.layout == DumpLayout::Tg33 ? tgBank_ : syBank_) = read.bank;
    return {};
}

// Given the bytes of a bank received so far, returns one line for each block newly counted. A
// block is counted once the start offset that bankBlockStart gives for the next count lies within
// `size`. A size smaller than the last one means another bank began, so counting restarts.
std::vector<std::string> Instrument::progress(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> lines;
    const std::optional<DumpLayout> layout = bankLayout(data, size);
    // Bytes that are not a bank also reset the count.
    if (!layout) {
        blocksSeen_ = 0;
        return lines;
    }
    const BankFormat& f = bankFormat(*layout);
    const int blocks = bankBlocks(f);
    if (size < seenSize_)
        blocksSeen_ = 0;   // another bank began
    seenSize_ = size;
    while (blocksSeen_ < blocks && bankBlockStart(f, blocksSeen_ + 1) <= size) {
        ++blocksSeen_;
        lines.push_back("received bank block " + std::to_string(blocksSeen_) + " of " + std::to_string(blocks));
    }
    return lines;
}

VoiceFileResult Instrument::loadVoiceFile(const std::string& path)
{
    return readVoiceFile(path, voiceData_);
}

// Builds three altered copies of a valid voice dump: one with its maker byte set to 0x41, one cut
// to 300 bytes and closed with F7, and one with eight zero bytes inserted before its F7.
std::vector<std::vector<std::uint8_t>> Instrument::foreignMessages()
{
    VoiceParameters voice{};
    std::memcpy(voice.common.name, "FOREIGN!", sizeof voice.common.name);
    voice.common.effectType = 9;
    voice.levelVectorSpeed = 5;
    const VoiceDump dump = encodeDump(voice);
    const std::vector<std::uint8_t> whole(dump.begin(), dump.end());

    std::vector<std::uint8_t> otherMaker = whole;
    otherMaker[1] = 0x41;

    std::vector<std::uint8_t> truncated(whole.begin(), whole.begin() + 300);
    truncated.push_back(kSysExEnd);

    std::vector<std::uint8_t> overlong(whole.begin(), whole.end() - 1);
    overlong.insert(overlong.end(), 8, 0x00);
    overlong.push_back(kSysExEnd);
    return {otherMaker, truncated, overlong};
}

Instrument::Response Instrument::handle(const std::uint8_t* data, std::size_t size)
{
    Response response;
    if (handleMulti(data, size, response))
        return response;
    if (const auto layout = bankRequestLayout(data, size)) {
        // The channel is taken straight from the low nibble; unlike voice and multi requests, bank
        // requests ignore the configured device and layout.
        const int channel = data[kDeviceByte] & 0x0F;
        response.log = "received bank request " + quoted(data + 4, kSyFormatId.size()) + " device "
                       + hexByte(data[kDeviceByte]);
        if (options_.silent) {
            response.log += " (not answered)";
            return response;
        }
        // The bank is returned split into bankBlocks rather than as a single reply.
        const std::vector<std::uint8_t> message = bank(*layout).encode(channel);
        response.bankBlocks = bankPieces(message);
        response.replyLog = "sent bank " + quoted(message.data() + kFormatIdOffset, kSyFormatId.size()) + " device "
                            + hexByte(message[kDeviceByte]) + " bytes " + std::to_string(message.size());
        return response;
    }
    if (const auto layout = bankLayout(data, size)) {
        // The blocks that progress() has not told of yet.
        response.blockLog = progress(data, size);
        // Resetting the counters here makes the next bank's progress start again from its first
        // block.
        blocksSeen_ = 0;
        seenSize_ = 0;
        BankRead read = readVoiceBank(data, size);
        std::string log = "received bank " + quoted(data + kFormatIdOffset, kSyFormatId.size()) + " device "
               + hexByte(data[kDeviceByte]) + " bytes " + std::to_string(size);
        // A bank is stored only when it reads without faults and is complete; otherwise the log
        // gives the first fault or what is missing.
        if (read.faults.empty() && read.bank.complete()) {
            (*layout == DumpLayout::Tg33 ? tgBank_ : syBank_) = read.bank;
            log += " stored, first voice " + quoted(reinterpret_cast<const std::uint8_t*>(read.bank.name(0).c_str()),
                                                    kNameSize);
        } else {
            log += " not stored: " + (read.faults.empty() ? read.bank.missing() : read.faults.front());
        }
        response.log = log;
        return response;
    }
    DumpLayout requested{};
    if (isRequest(data, size, requested)) {
        const int channel = channelOfDeviceByte(data[kDeviceByte]).index();
        response.log = "received request " + quoted(data + 4, kSyFormatId.size()) + " device "
                       + hexByte(data[kDeviceByte]);
        // An instrument set to another device number, or of the other
        // model, takes no notice of the request.
        if ((options_.device >= 0 && channel != options_.device) || (options_.layout && *options_.layout != requested)) {
            response.log += " (not for this instrument)";
            return response;
        }
        // Foreign messages are attached even when the instrument is silent.
        if (options_.sendForeign)
            response.foreign = foreignMessages();
        if (options_.silent) {
            response.log += " (not answered)";
            return response;
        }
        // The voice as it was sent to the instrument, in the layout asked
        // for: converted only when it came in the other one.
        const CheckedMessage checked = encodeCheckedMessage(
            voice_, requested, deviceByte(DeviceKind::Dump, MidiChannel::lowNibble(channel)));
        // If the encoded message is not sound, no reply is sent and the fault is logged.
        if (!checked.sound()) {
            response.log += " (not answered: " + checked.fault + ")";
            return response;
        }
        response.reply = checked.message;
        response.replyLog = "sent dump " + quoted(response.reply.data() + kFormatIdOffset, kSyFormatId.size())
                            + " device " + hexByte(response.reply[kDeviceByte]) + " bytes "
                            + std::to_string(response.reply.size());
        return response;
    }

    if (const auto layout = voiceDumpLayout(data, size)) {
        // A voice dump is taken whatever device or layout the options set.
        voiceData_.decodeDump(data, size);
        response.tookVoice = true;
        response.log = "received dump " + quoted(data + kFormatIdOffset, kSyFormatId.size()) + " device "
                       + hexByte(data[kDeviceByte]) + " bytes " + std::to_string(size) + " name "
                       + quoted(reinterpret_cast<const std::uint8_t*>(voice_.common.name),
                                sizeof voice_.common.name);
        return response;
    }

    // Status bytes 0x80 to 0xEF are channel messages; for example, 0x93 logs as note-on on channel
    // 4.
    if (size > 0 && data[0] >= 0x80 && data[0] < 0xF0) {
        // Channel messages are only logged: the test note's note-on and
        // note-off, with their channel as the instrument numbers it (1-16).
        const int status = data[0] & 0xF0;
        const std::string kind = status == 0x90 ? "note-on" : status == 0x80 ? "note-off" : "channel message " + hexByte(data[0]);
        response.log = "received " + kind + " channel " + std::to_string((data[0] & 0x0F) + 1);
        if ((status == 0x80 || status == 0x90) && size >= 3)
            response.log += " key " + std::to_string(data[1]) + " velocity " + std::to_string(data[2]);
        return response;
    }

    // Everything else ends here; the maker byte is logged only when a second byte exists.
    response.log = "received other sysex bytes " + std::to_string(size)
                   + (size > 1 ? " maker " + hexByte(data[1]) : std::string{}) + " (ignored)";
    return response;
}

} // namespace morvane
