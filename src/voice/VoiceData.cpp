/*
 * Converts a voice record to and from its System Exclusive bulk dump in either layout, and builds
 * dump requests. A layout walk drives CodecWalk over every field table: Decoder reads each place
 * into its field, while Encoder ORs each field into a zeroed message. readPlace and writePlace
 * handle the bit packings, and decodeValue and encodeValue handle the value codes. Encoding runs
 * in a fixed order: zero the message, write the frame, the fields, the kept bits, then the
 * checksums. The inner checksum is written before the outer one, because the outer sum covers it.
 * Decoding touches the voice only after voiceDumpLayout has accepted the message.
 */
#include "VoiceData.h"

#include "VoiceConversion.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <type_traits>

namespace morvane {

namespace {

static_assert(kSyMap.vectors + kVectorsSize + 5 == kSyDumpSize, "then 0x00, a split 0, checksum and F7");

// A mask of the n low bits, e.g. lowBits(3) is 7; n must stay below the width of unsigned.
constexpr unsigned lowBits(int n) { return (1u << n) - 1; }

// Turns a place's raw number into a field value. With Signed and a 7-bit place, raw 100 is at
// least 64, so it reads as 100 - 128 = -28. With PlusEleven, raw 8 reads as -3 while 0..5 stay as
// they are. With ZeroIsSixteen, raw 0 reads as 16.
int decodeValue(unsigned raw, const Place& p, Code code)
{
    const int v = static_cast<int>(raw);
    switch (code) {
    case Code::Signed: {
        const int width = p.packing == Packing::Bits ? p.bits : 8;
        return v >= (1 << (width - 1)) ? v - (1 << width) : v;
    }
    case Code::PlusEleven:
        return v > 5 ? v - 11 : v;
    case Code::ZeroIsSixteen:
        return v == 0 ? 16 : v;
    case Code::Unsigned:
        break;
    }
    return v;
}

// Undoes PlusEleven only (-3 becomes 8). A negative Signed value wraps here, and writePlace's mask
// cuts it back: -28 masked to 7 bits is 100 again.
unsigned encodeValue(int value, Code code)
{
    if (code == Code::PlusEleven && value < 0)
        value += 11;
    return static_cast<unsigned>(value);
}

// Visits every row of a layout, named or not, with the voice's record for
// its block and the place of each entry in the message: `Codec` provides
// text(field, record, at) and entry(table, field, record, i, at).
template <typename Codec>
struct CodecWalk {
    Codec& codec;
    DumpLayout layout;
    VoiceParameters& voice;

    void group(const char*, auto body) { body(); }
    template <typename R, std::size_t N>
    void rows(const std::array<Field<R>, N>& table, std::size_t base, auto get)
    {
        // get picks the record of this block out of the voice; base is the block's offset in the
        // message.
        R& record = get(voice);
        for (const Field<R>& f : table) {
            const Place& p = f.place(layout);
            // For a text place, bits holds the number of characters rather than a bit width.
            if (p.packing == Packing::Text)
                codec.text(p, record.*f.member.chars, base + p.at);
            else
                for (int i = 0; i < f.count; ++i)
                    codec.entry(table, f, p, record, i, base + p.at + static_cast<std::size_t>(i) * f.stride);
        }
    }
};

// Reads the message into the voice.
struct Decoder {
    const std::uint8_t* message;

    void text(const Place& p, char* chars, std::size_t at) { std::memcpy(chars, message + at, p.bits); }
    template <typename R, std::size_t N>
    void entry(const std::array<Field<R>, N>&, const Field<R>& f, const Place& p, R& record, int i, std::size_t at)
    {
        const int v = decodeValue(readPlace(message, p, at), p, f.code);
        // The decoded int is narrowed to whatever type the member has.
        withMember(record, f.member, i, [v](auto& field) { field = static_cast<std::remove_reference_t<decltype(field)>>(v); });
    }
};

// Writes the voice into a message whose field bytes are 0.
struct Encoder {
    std::uint8_t* message;

    void text(const Place& p, const char* chars, std::size_t at)
    {
        for (std::size_t c = 0; c < p.bits; ++c)
            message[at + c] = static_cast<std::uint8_t>(chars[c]) & 0x7F;
    }
    template <typename R, std::size_t N>
    void entry(const std::array<Field<R>, N>& table, const Field<R>& f, const Place& p, R& record, int i,
               std::size_t at)
    {
        // Any other kind of Sent leaves v at 0, so the place stays cleared.
        int v = 0;
        if (f.sent == Sent::Value)
            withMember(record, f.member, i, [&v](auto& field) { v = static_cast<int>(field); });
        else if (f.sent == Sent::WhenSet) {
            // Set when the source field goes out as anything but 0.
            const Field<R>& source = table[f.source];
            withMember(record, source.member, i, [&](auto& field) {
                // The flag follows what the source field will actually send, after coding and
                // masking to its SY width. For example, a PlusEleven source of -11 encodes to 0
                // and so clears the flag.
                const unsigned sent = encodeValue(static_cast<int>(field), source.code) & lowBits(source.sy.bits);
                v = sent != 0 ? 1 : 0;
            });
        }
        writePlace(message, p, at, encodeValue(v, f.code));
    }
};

// The first byte of every pair that carries one 8-bit value across two
// bytes: the split values, and the packed pairs whose first byte holds a
// value's top bit. The inner checksum counts each pair as one value.
struct PairWalk {
    std::array<bool, kSyDumpSize> at{};
    constexpr void group(const char*, auto body) { body(); }
    template <typename R, std::size_t N>
    constexpr void rows(const std::array<Field<R>, N>& table, std::size_t base, auto)
    {
        // Uses the SY places only, because the inner checksum exists only in the SY layout.
        for (const Field<R>& f : table)
            for (int i = 0; i < f.count; ++i)
                if (f.sy.packing == Packing::Split || f.sy.packing == Packing::TopBit || f.sy.pairsWithNext)
                    at[base + f.sy.at + static_cast<std::size_t>(i) * f.stride] = true;
    }
};

constexpr std::size_t kInnerSumFirst = kFormatIdOffset + kSyFormatId.size();
constexpr std::size_t kInnerSumLast = kSyMap.vectors + kVectorsSize - 1;
// Built at compile time from the field tables plus the paired frame bytes, so innerChecksum needs
// no walk at run time.
constexpr std::array<bool, kSyDumpSize> kPairStarts = [] {
    PairWalk w;
    walkVoiceLayout(w, DumpLayout::Sy);
    for (const FrameBytes& f : kSyFrame)
        if (f.pairsWithNext)
            w.at[f.at] = true;
    return w.at;
}();

// If two starts were adjacent, one byte would belong to two pairs. A start just before the range,
// or on its last byte, would make a pair straddle the summed range.
constexpr bool pairsAreApart()
{
    for (std::size_t i = 0; i + 1 < kSyDumpSize; ++i)
        if (kPairStarts[i] && kPairStarts[i + 1])
            return false;
    return !kPairStarts[kInnerSumFirst - 1] && !kPairStarts[kInnerSumLast];
}
static_assert(pairsAreApart(), "two pairs overlap, or one crosses the summed range");
static_assert(kInnerSumLast == 586 && kInnerChecksumAt == 588);

// A vector that never moves is marked as ending at its first step.
void settleStillVector(VectorParams& v)
{
    // Step 0 is the reference; the loop stops at the first step that differs.
    bool still = true;
    for (int step = 1; step < kVectorSteps && still; ++step)
        still = v.cdPosition[step] == v.cdPosition[0] && v.abPosition[step] == v.abPosition[0];
    if (still)
        v.stepTime[0] = kStepEnd;
}

// The bytes of the frame, except the checksums, which come last.
void writeFrame(std::uint8_t* message, DumpLayout layout, std::uint8_t device)
{
    const MessageMap& map = messageMap(layout);
    for (const FrameBytes& f : frameOf(layout)) {
        switch (f.role) {
        case FrameRole::Fixed:
            message[f.at] = f.value;
            break;
        case FrameRole::Device:
            message[f.at] = device;
            break;
        case FrameRole::ByteCount: {
            // Counts from the identifier up to the byte before the outer checksum. For 592 bytes
            // with the identifier at 6, that is 584, sent as 4 (584 >> 7) then 72 (584 & 0x7F).
            const std::size_t count = map.size - kFormatIdOffset - 2;
            message[f.at] = static_cast<std::uint8_t>((count >> 7) & 0x7F);
            message[f.at + 1] = static_cast<std::uint8_t>(count & 0x7F);
            break;
        }
        case FrameRole::FormatId:
            std::copy(map.formatId.begin(), map.formatId.end(), message + f.at);
            break;
        // Left for writeChecksums, which needs every other byte in place first.
        case FrameRole::InnerChecksum:
        case FrameRole::OuterChecksum:
        case FrameRole::NotRead:
            break;
        }
    }
}

// The checksums, once every other byte is in place.
void writeChecksums(std::uint8_t* message, DumpLayout layout)
{
    for (const FrameBytes& f : frameOf(layout)) {
        // The inner checksum goes first, because the outer sum below includes its bytes.
        if (f.role == FrameRole::InnerChecksum) {
            const std::uint8_t sum = innerChecksum(message);
            message[f.at] = splitHigh(sum);
            message[f.at + 1] = splitLow(sum);
        }
    }
    for (const FrameBytes& f : frameOf(layout)) {
        if (f.role == FrameRole::OuterChecksum) {
            // Makes bytes 6 up to and including it a multiple of 128.
            const unsigned sum = std::accumulate(message + kFormatIdOffset, message + f.at, 0u);
            // A sum of 300 leaves 44 modulo 128, so 84 is written and 300 + 84 = 384 = 3 × 128.
            // The outer % 128 turns an exact multiple into 0 rather than 128.
            message[f.at] = static_cast<std::uint8_t>((128 - sum % 128) % 128);
        }
    }
}

} // namespace

// The number a place holds in a message, before its code is applied. Every
// byte of a message that reaches this is below 0x80.
unsigned readPlace(const std::uint8_t* message, const Place& p, std::size_t at)
{
    const std::uint8_t* b = message + at;
    switch (p.packing) {
    case Packing::Bits:
        // The width masked here is p.read, which can differ from the p.bits that writePlace masks.
        return (b[0] >> p.shift) & lowBits(p.read);
    case Packing::Split:
        return joinSplit(b[0], b[1]);
    case Packing::TopBit:
        // For an 8-bit value with shift 0, b0 = 1 and b1 = 0x25 give 128 + 37 = 165.
        return (static_cast<unsigned>(b[0]) << (p.bits - 1)) + ((b[1] >> p.shift) & lowBits(p.bits - 1));
    case Packing::Text:
    case Packing::None:
        break;
    }
    return 0;
}

// Puts a number into its place; the bits of the place are 0 before.
void writePlace(std::uint8_t* message, const Place& p, std::size_t at, unsigned value)
{
    std::uint8_t* b = message + at;
    switch (p.packing) {
    case Packing::Bits:
        // ORs the value in, which is why encodeVoice zeroes the message first. The mask keeps an
        // oversized value from spilling into neighbouring bits.
        b[0] = static_cast<std::uint8_t>(b[0] | ((value & lowBits(p.bits)) << p.shift));
        break;
    case Packing::Split:
        b[0] = splitHigh(static_cast<std::uint8_t>(value));
        b[1] = splitLow(static_cast<std::uint8_t>(value));
        break;
    case Packing::TopBit:
        // The first byte is assigned outright; only the second is shared with other places.
        b[0] = static_cast<std::uint8_t>((value >> (p.bits - 1)) & 1);
        b[1] = static_cast<std::uint8_t>(b[1] | ((value & lowBits(p.bits - 1)) << p.shift));
        break;
    case Packing::Text:
    case Packing::None:
        break;
    }
}

void encodeVoice(const VoiceParameters& voice, DumpLayout layout, std::uint8_t device, std::uint8_t* message)
{
    std::fill(message, message + dumpSize(layout), std::uint8_t{0});
    writeFrame(message, layout, device);
    // The walk works on a converted copy, so the caller's voice is left unchanged.
    VoiceParameters copy = convertedVoice(voice, layout);
    Encoder encoder{message};
    CodecWalk<Encoder> walk{encoder, layout, copy};
    walkVoiceLayout(walk, layout);
    const std::span<const KeptPlace> kept = keptPlaces(layout);
    // Kept bits are ORed in after the fields, masked so they cannot touch a field's bits.
    for (std::size_t i = 0; i < kept.size(); ++i)
        message[kept[i].at] = static_cast<std::uint8_t>(message[kept[i].at] | (copy.kept[i] & kept[i].mask));
    writeChecksums(message, layout);
}

VoiceMessage encodeMessage(const VoiceParameters& voice, std::uint8_t device)
{
    VoiceMessage message(dumpSize(voice.layout));
    encodeVoice(voice, voice.layout, device, message.data());
    return message;
}

void frameVoice(std::uint8_t* message, DumpLayout layout, std::uint8_t device)
{
    // Frame bytes are assigned rather than ORed, so the voice bytes may already be present.
    writeFrame(message, layout, device);
    writeChecksums(message, layout);
}

DumpLayout dumpLayout(const std::uint8_t* message, std::size_t length)
{
    // Any message without the TG-33 identifier, however malformed, is reported as SY;
    // voiceDumpLayout checks it afterwards.
    const std::size_t idEnd = kFormatIdOffset + kTg33FormatId.size();
    if (length >= idEnd
        && std::equal(kTg33FormatId.begin(), kTg33FormatId.end(), message + kFormatIdOffset))
        return DumpLayout::Tg33;
    return DumpLayout::Sy;
}

std::optional<DumpLayout> voiceDumpLayout(const std::uint8_t* data, std::size_t size)
{
    // Rejecting sizes below the SY size first also guarantees that dumpLayout can read the
    // identifier.
    if (data == nullptr || size < kSyDumpSize)
        return std::nullopt;
    const DumpLayout layout = dumpLayout(data, size);
    const std::string_view id = layout == DumpLayout::Tg33 ? kTg33FormatId : kSyFormatId;
    // For a message taken as SY, the identifier comparison is the first real check of its layout.
    if (size != dumpSize(layout)
        || data[0] != kSysExStart || data[1] != kYamahaId || (data[kDeviceByte] & 0xF0) != 0
        || data[3] != kDumpFormat || data[size - 1] != kSysExEnd
        || !std::equal(id.begin(), id.end(), data + kFormatIdOffset))
        return std::nullopt;
    // Every byte between F7 and F0 must be a data byte, which readPlace relies on.
    if (std::any_of(data + 1, data + size - 1, [](std::uint8_t b) { return b >= 0x80; }))
        return std::nullopt;
    return layout;
}

std::array<std::uint8_t, kRequestSize> dumpRequest(Model model, MidiChannel channel)
{
    const std::string_view id = model == Model::Tg33 ? kTg33FormatId : kSyFormatId;
    std::array<std::uint8_t, kRequestSize> request{};
    request[0] = kSysExStart;
    request[1] = kYamahaId;
    request[kDeviceByte] = deviceByte(DeviceKind::Request, channel);
    request[3] = kDumpFormat;
    // With no byte count in a request, the identifier starts at byte 4 instead of at
    // kFormatIdOffset.
    std::copy(id.begin(), id.end(), request.begin() + 4);  // no byte count in a request
    request[14] = kSysExEnd;
    return request;
}

VoiceData::VoiceData(VoiceParameters& voice) : voice_(voice)
{
    resetParameters();
}

void VoiceData::resetParameters()
{
    // Value-initialisation zeroes every field before the name is set.
    voice_ = VoiceParameters{};
    std::memcpy(voice_.common.name, "12345678", sizeof voice_.common.name);
}

std::uint8_t innerChecksum(const std::uint8_t* message)
{
    std::uint8_t sum = 0;
    for (std::size_t i = kInnerSumFirst; i <= kInnerSumLast; ++i) {
        if (kPairStarts[i]) {
            // A pair counts as first × 128 + second, then its second byte is skipped. Wrapping at
            // 256 makes the sum a modulo-256 sum.
            sum = static_cast<std::uint8_t>(sum + message[i] * 128 + message[i + 1]);
            ++i;
        } else {
            sum = static_cast<std::uint8_t>(sum + message[i]);
        }
    }
    // The negation makes the voice's sum plus the checksum 0 modulo 256, e.g. a sum of 0x30 gives
    // 0xD0.
    return static_cast<std::uint8_t>(-sum);
}

VoiceDump encodeDump(const VoiceParameters& voice)
{
    VoiceDump dump;
    encodeVoice(voice, DumpLayout::Sy, deviceByte(DeviceKind::Dump, MidiChannel()), dump.data());
    return dump;
}

bool VoiceData::decodeDump(const std::uint8_t* message, std::size_t length)
{
    // The voice is touched only after this accepts the message, so a refused message leaves it
    // unchanged.
    const std::optional<DumpLayout> checked = voiceDumpLayout(message, length);
    if (!checked)
        return false;
    const DumpLayout layout = *checked;

    Decoder decoder{message};
    CodecWalk<Decoder> walk{decoder, layout, voice_};
    walkVoiceLayout(walk, layout);
    // The layout is set after the walk, which reads places through its own layout argument rather
    // than this field.
    voice_.layout = layout;
    const std::span<const KeptPlace> kept = keptPlaces(layout);
    // Cleared first, so that entries beyond this layout's kept places hold no bits from an earlier
    // voice.
    std::fill(std::begin(voice_.kept), std::end(voice_.kept), std::uint8_t{0});
    for (std::size_t i = 0; i < kept.size(); ++i)
        voice_.kept[i] = message[kept[i].at] & kept[i].mask;
    // The copied name has no terminator of its own, so this zero ends it.
    voice_.common.nameTerminator = 0;
    settleStillVector(voice_.levelVector);
    settleStillVector(voice_.detuneVector);
    return true;
}

} // namespace morvane
