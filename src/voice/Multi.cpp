/*
 * Turns a TG-33 multi into its System Exclusive dump and back, builds the multi's dump request,
 * and reads and writes a file holding one such dump. Both directions walk the row tables of
 * MultiLayout.h: each non-text row's value is read or written at its place in the data, the common
 * part first and then the sixteen part records, while the name travels as raw text bytes. Decoding
 * checks the frame, the length, the data bytes and the checksum before it touches the caller's
 * multi. Writing a file first decodes its own message and compares the result with the multi, so a
 * value the message cannot hold is reported instead of saved.
 */
#include "Multi.h"

#include "VoiceData.h"
#include "VoiceFile.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

namespace morvane {

namespace {

// A mask of the low `n` bits: 8 gives 0xFF, 1 gives 0x01.
constexpr unsigned lowBits(int n) { return (1u << n) - 1; }

int decodeRow(const std::uint8_t* block, const MultiRow& row)
{
    const int raw = static_cast<int>(readPlace(block, row.place, row.place.at));
    if (row.code != Code::Signed)
        return raw;
    // Signed rows are stored in two's complement over the row's width, which is a bit field's own
    // bit count and otherwise 8 bits. A split detune of 0xF4 (244) reaches the 128 threshold and
    // reads as 244 - 256 = -12.
    const int width = row.place.packing == Packing::Bits ? row.place.bits : 8;
    return raw >= (1 << (width - 1)) ? raw - (1 << width) : raw;
}

// The value is cut to the row's width before it is written, so -12 goes out as 0xF4 and a value
// too wide for its field loses its high bits; writeMultiFile finds that by reading the message
// back.
void encodeRow(std::uint8_t* block, const MultiRow& row, int value)
{
    const int width = row.place.packing == Packing::Bits ? row.place.bits : 8;
    writePlace(block, row.place, row.place.at, static_cast<unsigned>(value) & lowBits(width));
}

// Text rows are skipped here and in encodeRows: the callers copy the name byte by byte, and the
// name's slot in the values is left as it was.
template <std::size_t N>
void decodeRows(const std::uint8_t* block, const std::array<MultiRow, N>& rows, std::array<int, N>& values)
{
    for (std::size_t i = 0; i < N; ++i)
        if (rows[i].place.packing != Packing::Text)
            values[i] = decodeRow(block, rows[i]);
}

template <std::size_t N>
void encodeRows(std::uint8_t* block, const std::array<MultiRow, N>& rows, const std::array<int, N>& values)
{
    for (std::size_t i = 0; i < N; ++i)
        if (rows[i].place.packing != Packing::Text)
            encodeRow(block, rows[i], values[i]);
}

std::uint8_t checksumOf(const std::uint8_t* message)
{
    // Makes the identifier, the data and the checksum a multiple of 128.
    const unsigned sum = std::accumulate(message + kFormatIdOffset, message + kMultiChecksumAt, 0u);
    // The sum covers the identifier and the data only, so the device byte and the byte count never
    // enter it. The outer % 128 turns a sum already on a multiple of 128 into 0 rather than 128: a
    // sum of 300 leaves 44 and gives 84, while a sum of 256 gives 0.
    return static_cast<std::uint8_t>((128 - sum % 128) % 128);
}

// Formats only the low byte, as 0x followed by two uppercase hex digits.
std::string hexByte(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value & 0xFF);
    return text;
}

// Gives the first row in table order whose value lies outside its min..max, worded as "path key =
// value (min..max)", or an empty string when every non-text row is in range.
template <std::size_t N>
std::string outOfRange(const std::array<MultiRow, N>& rows, const std::array<int, N>& values, const std::string& path)
{
    for (std::size_t i = 0; i < N; ++i) {
        const MultiRow& r = rows[i];
        if (r.place.packing != Packing::Text && (values[i] < r.min || values[i] > r.max))
            return path + std::string(r.key) + " = " + std::to_string(values[i]) + " (" + std::to_string(r.min)
                   + ".." + std::to_string(r.max) + ")";
    }
    return {};
}

// The largest multi file readMultiFile accepts, 64 KiB, against a dump of 226 bytes.
constexpr std::size_t kMaxMultiFileSize = 1 << 16;

} // namespace

// A starting multi: the name "Untitled", every part at volume 127 and pan 2 (the middle of its
// 0..4 range), and only the first part switched on here.
Multi initialMulti()
{
    Multi multi;
    constexpr std::string_view kName = "Untitled";
    std::copy(kName.begin(), kName.end(), multi.name.begin());
    for (MultiPart& part : multi.parts) {
        part[PartField::Volume] = 127;
        part[PartField::Pan] = 2;
    }
    multi.parts[0][PartField::On] = 1;
    return multi;
}

MultiDump encodeMulti(const Multi& multi, MidiChannel channel)
{
    // Zero-initialised, so any byte that no frame role and no row writes goes out as 0.
    MultiDump message{};
    for (const FrameBytes& f : kMultiFrame) {
        switch (f.role) {
        case FrameRole::Fixed:
            message[f.at] = f.value;
            break;
        case FrameRole::Device:
            message[f.at] = deviceByte(DeviceKind::Dump, channel);
            break;
        case FrameRole::ByteCount:
            // The count 0x15A goes out as 01 5A, the bits above the low seven first.
            message[f.at] = static_cast<std::uint8_t>(kMultiByteCount >> 7);
            message[f.at + 1] = static_cast<std::uint8_t>(kMultiByteCount & 0x7F);
            break;
        case FrameRole::FormatId:
            std::copy(kMultiFormatId.begin(), kMultiFormatId.end(), message.begin() + f.at);
            break;
        case FrameRole::InnerChecksum:
        case FrameRole::OuterChecksum:  // last, below
        case FrameRole::NotRead:
            break;
        }
    }

    std::uint8_t* data = message.data() + kMultiDataAt;
    encodeRows(data, kMultiCommonRows, multi.common);
    // For the name, the place's bit count holds its length in characters. Each character is cut to
    // 7 bits, so one above 0x7F goes out changed, and the read-back in writeMultiFile catches it.
    const Place& name = rowOf(MultiField::Name).place;
    for (std::size_t c = 0; c < name.bits; ++c)
        data[name.at + c] = static_cast<std::uint8_t>(multi.name[c]) & 0x7F;
    // Part `p` starts kMultiCommonSize + p * kMultiPartSize into the data, so the third part (p =
    // 2) starts at 32 + 22 = 54.
    for (int p = 0; p < kMultiParts; ++p)
        encodeRows(data + kMultiCommonSize + p * kMultiPartSize, kMultiPartRows,
                   multi.parts[static_cast<std::size_t>(p)].values);

    // Computed only after the identifier and every data byte are in place, because it sums them.
    message[kMultiChecksumAt] = checksumOf(message.data());
    return message;
}

std::array<std::uint8_t, kRequestSize> multiRequest(MidiChannel channel)
{
    // The identifier fills bytes 4-13 and the closing F7 is byte 14, the fifteenth and last.
    std::array<std::uint8_t, kRequestSize> request{};
    request[0] = kSysExStart;
    request[1] = kYamahaId;
    request[kDeviceByte] = deviceByte(DeviceKind::Request, channel);
    request[3] = kDumpFormat;
    std::copy(kMultiFormatId.begin(), kMultiFormatId.end(), request.begin() + 4);  // no byte count in a request
    request[14] = kSysExEnd;
    return request;
}

// Only the header is examined: at least the 16 bytes before the data, F0 43, a device byte with
// high nibble 0 on any channel, 7E, and the multi identifier at byte 6. The length, the data bytes
// and the checksum are left to decodeMulti.
bool isMultiDump(const std::uint8_t* message, std::size_t size)
{
    return size >= kMultiDataAt && message[0] == kSysExStart && message[1] == kYamahaId
           && (message[kDeviceByte] & 0xF0) == static_cast<unsigned>(DeviceKind::Dump) && message[3] == kDumpFormat
           && std::equal(kMultiFormatId.begin(), kMultiFormatId.end(), message + kFormatIdOffset);
}

// Unlike isMultiDump, this needs a size of exactly 15 and checks the final F7; the device byte's
// high nibble must be 2.
bool isMultiRequest(const std::uint8_t* message, std::size_t size)
{
    return size == kRequestSize && message[0] == kSysExStart && message[1] == kYamahaId
           && (message[kDeviceByte] & 0xF0) == static_cast<unsigned>(DeviceKind::Request)
           && message[3] == kDumpFormat && std::equal(kMultiFormatId.begin(), kMultiFormatId.end(), message + 4)
           && message[14] == kSysExEnd;
}

std::string decodeMulti(const std::uint8_t* message, std::size_t size, Multi& multi)
{
    if (!isMultiDump(message, size))
        return "not a TG-33 multi dump (no F0 43 0n 7E with \"LM  0012ME\" at byte 6)";
    if (size != kMultiDumpSize)
        return "the multi dump is " + std::to_string(size) + " bytes long, not " + std::to_string(kMultiDumpSize);
    if (message[size - 1] != kSysExEnd)
        return "the multi dump does not end in F7";
    // The byte test skips the opening F0 and the final F7, the only bytes allowed to be 0x80 or
    // above.
    for (std::size_t i = 1; i + 1 < size; ++i)
        if (message[i] > 0x7F)
            return "byte " + std::to_string(i) + " of the multi dump is " + hexByte(message[i])
                   + ", not a data byte";
    if (const std::uint8_t want = checksumOf(message); message[kMultiChecksumAt] != want)
        return "the multi dump's checksum is " + hexByte(message[kMultiChecksumAt]) + ", its bytes need "
               + hexByte(want) + ": it is damaged";

    // The dump is decoded into a fresh multi and copied out only at the end, so on any fault the
    // caller's multi is left untouched.
    Multi result;
    const std::uint8_t* data = message + kMultiDataAt;
    decodeRows(data, kMultiCommonRows, result.common);
    const Place& name = rowOf(MultiField::Name).place;
    // The name bytes are copied as they are; the byte test above has already held each of them
    // below 0x80.
    std::copy(data + name.at, data + name.at + name.bits, result.name.begin());
    for (int p = 0; p < kMultiParts; ++p)
        decodeRows(data + kMultiCommonSize + p * kMultiPartSize, kMultiPartRows,
                   result.parts[static_cast<std::size_t>(p)].values);
    multi = result;
    return {};
}

// Names a slot with eight voices to a letter: bank 1 and voice 13 give "P1 B6" (13 / 8 = 1 is B,
// 13 % 8 + 1 = 6). A bank outside 0-2 is shown as "?".
std::string multiSlotName(int bank, int voice)
{
    static constexpr std::array<std::string_view, 3> kBankMarks{"I", "P1 ", "P2 "};
    std::string name(bank >= 0 && bank < 3 ? kBankMarks[static_cast<std::size_t>(bank)] : "?");
    name += static_cast<char>('A' + voice / 8 % 8);
    name += std::to_string(voice % 8 + 1);
    return name;
}

// Reports only the first fault, searching the common rows, then parts 1-16 under paths such as
// "part3.", then the name's characters; the result is empty when none is found.
std::string findMultiFieldOutOfRange(const Multi& multi)
{
    std::string fault = outOfRange(kMultiCommonRows, multi.common, "common.");
    for (int p = 0; p < kMultiParts && fault.empty(); ++p)
        fault = outOfRange(kMultiPartRows, multi.parts[static_cast<std::size_t>(p)].values,
                           "part" + std::to_string(p + 1) + ".");
    for (std::size_t c = 0; c < multi.name.size() && fault.empty(); ++c)
        if (static_cast<unsigned char>(multi.name[c]) > 0x7F)
            fault = "common.name holds a character outside 7-bit ASCII";
    return fault;
}

std::string readMultiFile(const std::string& path, Multi& multi)
{
    std::vector<std::uint8_t> bytes;
    // A file of more than 64 KiB is refused with its own words; describeRead words every other
    // read failure.
    if (const VoiceFileResult read = readRegularFile(path, bytes, kMaxMultiFileSize); read != VoiceFileResult::Loaded)
        return read == VoiceFileResult::TooLarge ? "the file is far too large to be a multi file" : describeRead(read, path);
    // Only the span from the first F0 to the first F7 after it is decoded. Bytes before or after
    // it, including any further message, are ignored.
    const auto start = std::find(bytes.begin(), bytes.end(), kSysExStart);
    if (start == bytes.end())
        return "no System Exclusive message in the file";
    const auto end = std::find(start + 1, bytes.end(), kSysExEnd);
    if (end == bytes.end())
        return "the multi dump in the file has no end (F7): it is cut short";
    return decodeMulti(&*start, static_cast<std::size_t>(end - start) + 1, multi);
}

std::string writeMultiFile(const std::string& path, const Multi& multi)
{
    const MultiDump message = encodeMulti(multi);
    Multi back;
    if (const std::string fault = decodeMulti(message.data(), message.size(), back); !fault.empty())
        return "the multi's message did not read back: " + fault;
    // A mismatch means a value the message cannot carry, such as one cut by its field's width or a
    // name character above 0x7F. The file is written only when the multi survives the round trip.
    if (!(back == multi))
        return "the multi holds a value its message cannot carry: " + findMultiFieldOutOfRange(multi);
    if (!writeFileAtomically(path, message.data(), message.size()))
        return "cannot write the file";
    return {};
}

} // namespace morvane
