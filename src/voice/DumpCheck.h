// The last check before a voice's message leaves the program: sent to the
// instrument, saved in a file or stored in the library.
#pragma once

#include "VoiceData.h"

#include <string>

namespace morvane {

// The SY-layout message of a voice, as encodeDump builds it, read back
// before anyone uses it: it must be a voice dump of these instruments with
// both checksums right, and decode to the voice it was made from, every
// field that travels holding what the voice holds wherever that is within
// the field's range. A message with a fault is never to be sent or written;
// the fault says in words what is wrong ("elementB.carrier.level reads back
// as 0, not 99").
struct CheckedDump {
    VoiceDump dump;
    std::string fault;   // empty when the message is sound
    bool sound() const { return fault.empty(); }
};

CheckedDump encodeCheckedDump(const VoiceParameters& voice);

// The same for a message of either layout: the voice's own (it then carries
// every bit the voice kept) or the other one (the voice converted first,
// VoiceConversion.h), with `device` as its device byte.
struct CheckedMessage {
    VoiceMessage message;
    std::string fault;
    bool sound() const { return fault.empty(); }
};
CheckedMessage encodeCheckedMessage(const VoiceParameters& voice, DumpLayout layout, std::uint8_t device = 0);
inline CheckedMessage encodeCheckedMessage(const VoiceParameters& voice)
{
    return encodeCheckedMessage(voice, voice.layout);
}

// The check itself, of any message against the voice it is meant to carry
// (converted to `layout` first): empty when it passes, else the fault.
std::string checkMessage(const VoiceParameters& voice, DumpLayout layout, const std::uint8_t* message,
                         std::size_t size);
std::string checkDump(const VoiceParameters& voice, const VoiceDump& dump);

// What the check gives a user to read in front of a fault.
inline constexpr const char* kDumpFaultLead = "the voice's message did not read back correctly: ";

} // namespace morvane
