/*
 * Moves voice banks between their single System Exclusive message and a VoiceBank that holds one
 * byte vector per slot. readVoiceBank finds the first F0, checks the count and checksum of each
 * fixed-place block, and hands whole blocks to putRaw and setMulti. encode walks the same block
 * layout to rebuild the message, and bankPieces cuts a whole message at the block starts for paced
 * sending. Single voices come in through putDump or putVoice, which keep bytes of the bank's
 * layout and convert the others, and go out through wrapVoice.
 */
#include "VoiceBank.h"

#include "VoiceLayout.h"

#include "DumpCheck.h"
#include "Tg33Dump.h"
#include "VoiceConversion.h"
#include "VoiceData.h"
#include "VoiceFile.h"

#include <algorithm>
#include <iterator>
#include <numeric>

namespace morvane {

namespace {

// A file much larger than a bank is not read whole.
constexpr std::size_t kMaxBankFileSize = 1 << 20;

// Index of the first F0, or `size` when there is none; bankLayout's length check then fails, so
// bytes without an F0 are never taken for a bank.
std::size_t firstStart(const std::uint8_t* bytes, std::size_t size)
{
    return static_cast<std::size_t>(std::find(bytes, bytes + size, kSysExStart) - bytes);
}

// The byte that brings the sum of [first, last) plus itself to a multiple of 128. A sum of 300
// leaves 44, giving 84, and 300 + 84 = 384 = 3 x 128. The outer % 128 gives 0 rather than 128 when
// the sum is already a multiple.
std::uint8_t checksumOf(const std::uint8_t* first, const std::uint8_t* last)
{
    const unsigned sum = std::accumulate(first, last, 0u);
    return static_cast<std::uint8_t>((128 - sum % 128) % 128);
}

std::string voiceRange(int first, int last)
{
    return "voices " + std::to_string(first) + "-" + std::to_string(last);
}

// Names what 0-based block `block` carries, for fault texts: block 2 gives "voices 9-12" (2 x 4 +
// 1 = 9, 9 + 3 = 12), and a block past the voice blocks gives the multi data.
std::string contentsOf(const BankFormat& f, int block)
{
    if (block >= kBankVoiceBlocks)
        return f.multiSize > 0 ? "the multi data" : "nothing";
    const int first = block * kBankVoicesPerBlock + 1;
    return voiceRange(first, first + kBankVoicesPerBlock - 1);
}

// What is lost when the bank ends before block `block`.
std::string missingFrom(const BankFormat& f, int block)
{
    // On an SY bank, block 15 gives "voices 61-64 and the multi data are missing" and block 16
    // gives "the multi data is missing".
    std::string text;
    if (block < kBankVoiceBlocks)
        text = voiceRange(block * kBankVoicesPerBlock + 1, kBankVoices);
    if (f.multiSize > 0)
        text += (text.empty() ? "" : " and ") + std::string("the multi data");
    return text + (block < kBankVoiceBlocks ? " are missing" : " is missing");
}

// The single-voice message around the bytes of one bank voice.
VoiceBank::Bytes wrapVoice(DumpLayout layout, const VoiceBank::Bytes& voice, int midiChannel)
{
    // For TG-33 the framing comes from tg33DumpOfVoice with device byte 0, and only the device
    // byte is then set to the channel.
    if (layout == DumpLayout::Tg33) {
        Tg33Dump tg = tg33DumpOfVoice(voice.data());
        tg[kDeviceByte] = deviceByte(DeviceKind::Dump, MidiChannel::lowNibble(midiChannel));
        return {tg.begin(), tg.end()};
    }
    VoiceBank::Bytes message(kSyDumpSize);
    std::uint8_t* out = message.data();
    out[0] = kSysExStart;
    out[1] = kYamahaId;
    out[kDeviceByte] = deviceByte(DeviceKind::Dump, MidiChannel::lowNibble(midiChannel));
    out[3] = kDumpFormat;
    // The count covers everything but the six header bytes (F0, maker, device, format, two count
    // bytes), the checksum and the F7. For 592 bytes that is 584, sent as 4 and 72 (4 x 128 + 72).
    out[4] = static_cast<std::uint8_t>((kSyDumpSize - 8) >> 7);
    out[5] = static_cast<std::uint8_t>((kSyDumpSize - 8) & 0x7F);
    std::copy(kSyFormatId.begin(), kSyFormatId.end(), out + kFormatIdOffset);
    std::copy(voice.begin(), voice.end(), out + kBankVoiceStart);
    // The checksum covers the format identifier through the voice bytes; the header and count
    // bytes lie outside it.
    out[kSyDumpSize - 2] = checksumOf(out + kFormatIdOffset, out + kSyDumpSize - 2);
    out[kSyDumpSize - 1] = kSysExEnd;
    return message;
}

// A bank keeps the voiceSize bytes from byte 16 of a single-voice dump; for SY that stops before
// the outer checksum (592 - 16 - 2 = 574).
VoiceBank::Bytes voiceOfDump(const BankFormat& f, const std::uint8_t* message)
{
    return {message + kBankVoiceStart, message + kBankVoiceStart + f.voiceSize};
}

} // namespace

std::optional<DumpLayout> bankLayout(const std::uint8_t* bytes, std::size_t size)
{
    const std::size_t start = firstStart(bytes, size);
    // The length check uses the TG-33 identifier's size, which equals the SY one's (ten characters
    // each), so either identifier can be compared once this passes.
    if (start + kFormatIdOffset + kTg33BankFormat.id.size() > size)
        return std::nullopt;
    const std::uint8_t* m = bytes + start;
    // A high nibble of 0 in the device byte marks a dump; requests carry 2 there and are refused.
    if (m[1] != kYamahaId || (m[kDeviceByte] & 0xF0) != 0 || m[3] != kDumpFormat)
        return std::nullopt;
    for (const BankFormat* f : {&kTg33BankFormat, &kSyBankFormat})
        if (std::equal(f->id.begin(), f->id.end(), m + kFormatIdOffset))
            return f->layout;
    return std::nullopt;
}

// Unlike a dump, a request has no count bytes: the identifier follows the format byte directly at
// byte 4.
std::array<std::uint8_t, kRequestSize> bankRequest(DumpLayout layout, int midiChannel)
{
    const std::string_view id = bankFormat(layout).id;
    std::array<std::uint8_t, kRequestSize> request{};
    request[0] = kSysExStart;
    request[1] = kYamahaId;
    request[kDeviceByte] = deviceByte(DeviceKind::Request, MidiChannel::lowNibble(midiChannel));
    request[3] = kDumpFormat;
    std::copy(id.begin(), id.end(), request.begin() + 4);
    request[kRequestSize - 1] = kSysExEnd;
    return request;
}

std::optional<DumpLayout> bankRequestLayout(const std::uint8_t* message, std::size_t size)
{
    // Only an exact-size message with request framing passes; the channel nibble of byte 2 is not
    // checked.
    if (size != kRequestSize || message[0] != kSysExStart || message[1] != kYamahaId
        || (message[2] & 0xF0) != 0x20 || message[3] != kDumpFormat || message[kRequestSize - 1] != kSysExEnd)
        return std::nullopt;
    for (const BankFormat* f : {&kTg33BankFormat, &kSyBankFormat})
        if (std::equal(f->id.begin(), f->id.end(), message + 4))
            return f->layout;
    return std::nullopt;
}

// Gives no pieces for anything that is not a whole bank of a known layout. The first piece starts
// at byte 0 so the four header bytes go with block 1, and the last runs to the end so it carries
// the F7: 16 pieces for TG-33, 17 for SY.
std::vector<std::vector<std::uint8_t>> bankPieces(const std::vector<std::uint8_t>& message)
{
    std::vector<std::vector<std::uint8_t>> pieces;
    const std::optional<DumpLayout> layout = bankLayout(message.data(), message.size());
    if (!layout)
        return pieces;
    const BankFormat& f = bankFormat(*layout);
    if (message.size() != bankSize(f))
        return pieces;
    const int blocks = bankBlocks(f);
    for (int block = 0; block < blocks; ++block) {
        const std::size_t from = block == 0 ? 0 : bankBlockStart(f, block);
        const std::size_t to = block + 1 == blocks ? message.size() : bankBlockStart(f, block + 1);
        pieces.emplace_back(message.begin() + static_cast<std::ptrdiff_t>(from),
                            message.begin() + static_cast<std::ptrdiff_t>(to));
    }
    return pieces;
}

// Slot 13 gives "IB6" ('A' + 1, '1' + 5) and slot 63 gives "IH8"; the % 8 keeps the letter within
// A-H.
std::string slotName(int slot)
{
    std::string name = "I";
    name += static_cast<char>('A' + (slot / 8) % 8);
    name += static_cast<char>('1' + slot % 8);
    return name;
}

std::string VoiceBank::name(int slot) const
{
    const Bytes& voice = raw(slot);
    if (voice.empty())
        return {};
    // The name offsets are single-dump positions, so subtracting kBankVoiceStart turns them into
    // positions within the stored voice bytes.
    const std::size_t at = (layout_ == DumpLayout::Tg33 ? kTg33NameAt : kSyNameAt) - kBankVoiceStart;
    std::string text;
    for (std::size_t i = 0; i < kNameSize; ++i) {
        const std::uint8_t ch = voice[at + i];
        text += ch < 32 || ch > 126 ? ' ' : static_cast<char>(ch);
    }
    return text;
}

VoiceBank::Bytes VoiceBank::voiceDump(int slot, int midiChannel) const
{
    const Bytes& voice = raw(slot);
    return voice.empty() ? Bytes{} : wrapVoice(layout_, voice, midiChannel);
}

bool VoiceBank::decode(int slot, VoiceParameters& voice) const
{
    // The decoder takes whole messages, so the voice is rebuilt as a channel-0 dump. Decoding into
    // a local first keeps `voice` untouched when decoding fails.
    const Bytes message = voiceDump(slot, 0);
    if (message.empty())
        return false;
    VoiceParameters decoded;
    VoiceData data(decoded);
    if (!data.decodeDump(message.data(), message.size()))
        return false;
    voice = decoded;
    return true;
}

std::optional<bool> VoiceBank::putDump(int slot, const std::uint8_t* message, std::size_t size, std::string* changed)
{
    const std::optional<DumpLayout> layout = voiceDumpLayout(message, size);
    if (!layout)
        return std::nullopt;
    // Same layout: the bytes go into the slot with no decode, and the result is false. Otherwise
    // the voice is decoded and passed through putVoice, which converts it; a putVoice fault also
    // gives no value and leaves the slot unchanged.
    if (*layout == layout_) {
        voices_.at(static_cast<std::size_t>(slot)) = voiceOfDump(format(), message);
        return false;
    }
    VoiceParameters voice;
    VoiceData data(voice);
    data.decodeDump(message, size);
    if (!putVoice(slot, voice, changed).empty())
        return std::nullopt;
    return true;
}

std::string VoiceBank::putVoice(int slot, const VoiceParameters& voice, std::string* changed)
{
    // encodeCheckedMessage encodes in the bank's layout and checks the result; only a sound
    // message is cut down to its bank bytes. convertedVoice is called just for its words in
    // `changed`, and its converted copy is discarded.
    const CheckedMessage checked = encodeCheckedMessage(voice, layout_);
    if (!checked.sound())
        return checked.fault;
    voices_.at(static_cast<std::size_t>(slot)) = voiceOfDump(format(), checked.message.data());
    if (changed != nullptr)
        convertedVoice(voice, layout_, changed);
    return {};
}

bool VoiceBank::putRaw(int slot, const Bytes& voice)
{
    // Refuses the wrong length or any byte of 0x80 or more, since a status byte would break the
    // System Exclusive message on output. A slot outside 0-63 throws from at().
    if (voice.size() != format().voiceSize
        || std::any_of(voice.begin(), voice.end(), [](std::uint8_t b) { return b >= 0x80; }))
        return false;
    voices_.at(static_cast<std::size_t>(slot)) = voice;
    return true;
}

bool VoiceBank::setMulti(const Bytes& data)
{
    // A TG-33 bank has no multi block, so it refuses any multi data.
    if (!needsMulti() || data.size() != format().multiSize
        || std::any_of(data.begin(), data.end(), [](std::uint8_t b) { return b >= 0x80; }))
        return false;
    multi_ = data;
    return true;
}

bool VoiceBank::complete() const
{
    return missing().empty();
}

std::string VoiceBank::missing() const
{
    // Three empty slots in an SY bank with no multi data give "3 slots are empty; it has no multi
    // data ...". complete(), and through it encode, require this text to be empty.
    int empty = 0;
    for (const Bytes& voice : voices_)
        empty += voice.empty() ? 1 : 0;
    std::string text;
    if (empty > 0)
        text = std::to_string(empty) + (empty == 1 ? " slot is empty" : " slots are empty");
    if (needsMulti() && multi_.empty())
        text += (text.empty() ? "" : "; ")
                + std::string("it has no multi data from a real bank (an SY bank is sent only with the multis "
                              "of a bank received or opened)");
    return text;
}

VoiceBank::Bytes VoiceBank::encode(int midiChannel) const
{
    // Every way into a slot stores exactly voiceSize bytes, and setMulti only takes multiSize
    // bytes. A complete bank therefore fills each block to the length bankBlockData gives, and the
    // checksum lands where readVoiceBank looks for it.
    if (!complete())
        return {};
    const BankFormat& f = format();
    Bytes message(bankSize(f));
    std::uint8_t* const out = message.data();
    out[0] = kSysExStart;
    out[1] = kYamahaId;
    out[kDeviceByte] = deviceByte(DeviceKind::Dump, MidiChannel::lowNibble(midiChannel));
    out[3] = kDumpFormat;
    for (int block = 0; block < bankBlocks(f); ++block) {
        const std::size_t length = bankBlockData(f, block);
        std::uint8_t* const count = out + bankBlockStart(f, block);
        // The count goes as high and low 7 bits: SY block 0's 2306 data bytes become 18 and 2 (18
        // x 128 + 2).
        count[0] = static_cast<std::uint8_t>(length >> 7);
        count[1] = static_cast<std::uint8_t>(length & 0x7F);
        std::uint8_t* const data = count + 2;
        std::uint8_t* at = data;
        if (block == 0)
            at = std::copy(f.id.begin(), f.id.end(), at);
        if (block < kBankVoiceBlocks) {
            // Voices go in slot order, four per block, right after the identifier in block 0. The
            // block's checksum is taken over its data only, not its count.
            for (int i = 0; i < kBankVoicesPerBlock; ++i) {
                const Bytes& voice = voices_[static_cast<std::size_t>(block * kBankVoicesPerBlock + i)];
                at = std::copy(voice.begin(), voice.end(), at);
            }
        } else {
            at = std::copy(multi_.begin(), multi_.end(), at);
        }
        *at = checksumOf(data, at);
    }
    // bankSize counts one byte past the last block for this F7.
    out[message.size() - 1] = kSysExEnd;
    return message;
}

// After a read, a slot is filled only if its block passed every check, so this counts the voices
// that arrived whole.
int BankRead::wholeVoices() const
{
    int whole = 0;
    for (int slot = 0; slot < kBankVoices; ++slot)
        whole += bank.holds(slot) ? 1 : 0;
    return whole;
}

BankRead readVoiceBank(const std::uint8_t* bytes, std::size_t size)
{
    BankRead read;
    read.layout = bankLayout(bytes, size);
    if (!read.layout) {
        read.faults.emplace_back("not a voice bank of these instruments");
        return read;
    }
    read.bank = VoiceBank(*read.layout);
    const BankFormat& f = read.bank.format();
    const std::size_t start = firstStart(bytes, size);
    // The bank remembers the channel nibble of the message it came in, so it can be shown or
    // reused.
    read.bank.setDevice(bytes[start + kDeviceByte]);
    // The message ends at its first status byte (F7, or whatever cut it off).
    std::size_t end = start + 1;
    // The scan stops at the first byte of 0x80 or more, or at `size`. A stray status byte inside
    // the bank therefore makes every later block count as past the end.
    while (end < size && bytes[end] < 0x80)
        ++end;

    const int blocks = bankBlocks(f);
    bool reachedEnd = true;
    for (int block = 0; block < blocks; ++block) {
        // Block places come from the layout, not from the counts read, so a damaged block does not
        // shift the blocks after it.
        const std::size_t at = start + bankBlockStart(f, block);
        const std::size_t length = bankBlockData(f, block);
        const std::string where = "block " + std::to_string(block + 1) + " (byte " + std::to_string(at) + ", "
                                  + contentsOf(f, block) + ")";
        // Once a block would start at or past the end, the walk stops. The loss is reported once
        // for it and all later blocks, and none of them gets an entry in `blocks`.
        if (at >= end) {
            read.faults.push_back("the bank ends at byte " + std::to_string(end) + " after " + std::to_string(block)
                                  + " of its " + std::to_string(blocks) + " blocks; " + missingFrom(f, block));
            reachedEnd = false;
            break;
        }
        BankBlockCheck check{block + 1, at, {}};
        if (at + 2 + length + 1 > end) {
            // A TG-33 bank at byte 0 has block 2 at 2365, so its data start at 2367. If the bytes
            // end at 3000, 633 of its 2349 data and checksum bytes are reported.
            const std::size_t present = end - std::min(end, at + 2);
            check.fault = where + " is cut short: " + std::to_string(std::min(present, length + 1)) + " of its "
                          + std::to_string(length + 1) + " data and checksum bytes are there";
        } else if (const std::size_t count = bytes[at] * 128u + bytes[at + 1]; count != length) {
            check.fault = where + " has the count " + std::to_string(count) + " where it should be "
                          + std::to_string(length);
        } else if (std::accumulate(bytes + at + 2, bytes + at + 2 + length + 1, 0u) % 128 != 0) {
            check.fault = where + ": the checksum does not match its data";
        }
        // A faulty block appears both in `faults` and in `blocks`, and none of its voices or multi
        // data reach the bank.
        if (!check.fault.empty()) {
            read.faults.push_back(check.fault);
            read.blocks.push_back(check);
            continue;
        }
        read.blocks.push_back(check);
        const std::uint8_t* data = bytes + at + 2;
        if (block >= kBankVoiceBlocks) {
            read.bank.setMulti({data, data + length});
            continue;
        }
        // Block 0's data open with the identifier, so its voices start after it. The block lies
        // wholly before `end`, so every byte is below 0x80 and putRaw takes each slice.
        const std::uint8_t* voice = data + (block == 0 ? f.id.size() : 0);
        for (int i = 0; i < kBankVoicesPerBlock; ++i, voice += f.voiceSize)
            read.bank.putRaw(block * kBankVoicesPerBlock + i, {voice, voice + f.voiceSize});
    }
    // This is the place of the F7. It is checked only when every block was reached and the bytes
    // reach that place, so a bank that is merely short is not faulted twice.
    const std::size_t last = start + bankSize(f) - 1;
    if (reachedEnd && end >= last && (last >= size || bytes[last] != kSysExEnd))
        read.faults.push_back("the bank does not end with F7 at byte " + std::to_string(last));
    return read;
}

BankRead readVoiceBankFile(const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    // Every result other than Loaded gives a BankRead with no layout and a single fault explaining
    // why.
    switch (const VoiceFileResult result = readRegularFile(path, bytes, kMaxBankFileSize)) {
    case VoiceFileResult::Loaded:
        return readVoiceBank(bytes.data(), bytes.size());
    case VoiceFileResult::TooLarge: {
        BankRead read;
        read.faults.emplace_back("the file is far larger than a voice bank");
        return read;
    }
    default: {
        BankRead read;
        read.faults.emplace_back(describeRead(result, path));
        return read;
    }
    }
}

} // namespace morvane
