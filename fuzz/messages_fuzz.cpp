// The reader of files of many System Exclusive messages, .SYX and MIDI, on
// any bytes: never a fault or a read past the end; every message it finds
// lies within what it kept, opens with F0 and, unless cut short, ends with
// F7; in a .SYX file each is the file's own bytes at its place; a refused
// MIDI file gives no message; and every message of a file of several is
// either taken or named.
#include "SysExMessages.h"
#include "VoiceSource.h"

#include <algorithm>
#include <cstdlib>

using namespace morvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const SysExFile file = splitSysEx(data, size);
    if (!file.fault.empty() && (!file.midiFile || !file.messages.empty()))
        std::abort();
    for (const SysExMessage& m : file.messages) {
        if (m.size == 0 || m.begin > file.bytes.size() || m.size > file.bytes.size() - m.begin || m.at >= size)
            std::abort();
        const std::uint8_t* bytes = file.data(m);
        if (bytes[0] != 0xF0 || (!m.cut && bytes[m.size - 1] != 0xF7))
            std::abort();
        if (!file.midiFile && (m.size > size - m.at || !std::equal(bytes, bytes + m.size, data + m.at)))
            std::abort();
        classifyMessage(bytes, m.size, m.cut);
    }

    const VoiceSource source = voiceSourceOf(data, size);
    if (source.messages != static_cast<int>(file.messages.size()))
        std::abort();
    if (source.voices.empty() && source.faults.empty())
        std::abort();  // a file that gives nothing says why
    if (source.messages > 1 && source.leftOut.size() > file.messages.size())
        std::abort();
    return 0;
}
