/*
 * Builds TG-33 single-voice dump messages in three ways. An SY-layout message is decoded into
 * parameters and encoded again. Parameters can be encoded directly. The raw bytes of one bank
 * voice can be framed with device byte 0.
 */
#include "Tg33Dump.h"

#include "VoiceData.h"

#include <algorithm>
#include <numeric>

namespace morvane {

Tg33Dump tg33DumpFromSy(const std::uint8_t* sy, int midiChannel)
{
    VoiceParameters voice;
    VoiceData data(voice);
    data.decodeDump(sy, kSyDumpSize);
    return encodeTg33Dump(voice, midiChannel);
}

Tg33Dump encodeTg33Dump(const VoiceParameters& voice, int midiChannel)
{
    Tg33Dump tg;
    encodeVoice(voice, DumpLayout::Tg33, deviceByte(DeviceKind::Dump, MidiChannel::lowNibble(midiChannel)), tg.data());
    return tg;
}

Tg33Dump tg33DumpOfVoice(const std::uint8_t* voice)
{
    Tg33Dump tg{};
    std::copy(voice, voice + kTg33VoiceSize, tg.begin() + kTg33VoiceStart);
    frameVoice(tg.data(), DumpLayout::Tg33, deviceByte(DeviceKind::Dump, MidiChannel()));
    return tg;
}

} // namespace morvane
