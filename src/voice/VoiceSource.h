// A file offered to the library: a single-voice file (SY or TG-33 layout), a
// voice bank (SY or TG-33), or a file of many System Exclusive messages (a
// .SYX file or a Standard MIDI File) holding voices, banks and messages that
// are neither. Every message is looked at; every voice is taken, and every
// message that gives none is named by its place.
#pragma once

#include "SysExMessages.h"
#include "VoiceParameters.h"

#include <string>
#include <vector>

namespace morvane {

struct SourceVoice {
    int number;               // its place in a bank (1-64) or among the voices of a file of
                              // several messages (1-...); 0 for a single-voice file
    VoiceParameters voice;
};

enum class MessageKind {
    Voice,      // a voice dump of either layout
    Bank,       // a voice bank, whole or not (readVoiceBank says which voices are whole)
    Multi,      // a TG-33 multi
    Request,    // a dump request of these instruments
    Foreign,    // another maker's message, or one of these instruments' of an unknown kind
    Damaged,    // a voice dump or multi that is cut short, too long or carries bad bytes
};

struct MessageClass {
    MessageKind kind;
    std::string what;   // for the user: "another maker's message (0x41)", "a voice dump cut short (300 of 592 bytes)"
};

// What one message is; `cut` when it has no F7 of its own.
MessageClass classifyMessage(const std::uint8_t* message, std::size_t size, bool cut);

// "message 3 at byte 1184", as messages are named to the user.
std::string messagePlace(int number, std::size_t at);

struct VoiceSource {
    bool bank = false;                   // a bank is among the messages
    bool midiFile = false;
    bool multi = false;                  // a TG-33 multi is among the messages
    int messages = 0;                    // System Exclusive messages in the file
    std::vector<SourceVoice> voices;     // every whole voice, in file order
    std::vector<std::string> faults;     // what keeps the file out and where; empty when the file is sound
    std::vector<std::string> leftOut;    // in a file of several messages, each one that gives no voice:
                                         // "message 3 at byte 1184: another maker's message (0x41)"
};

// Reads the file. A file that gives no voice gives one fault; a damaged
// bank gives its faults and the voices that are whole. In a file of several
// messages, those that are not voices are listed in leftOut and the voices
// of the others are taken.
VoiceSource readVoiceSource(const std::string& path);

// The same from bytes already read.
VoiceSource voiceSourceOf(const std::uint8_t* bytes, std::size_t size);

} // namespace morvane
