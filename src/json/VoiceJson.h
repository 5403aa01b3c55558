// A voice as JSON: its layout ("layout": "sy" or "tg33"), then one object per
// record, every named field of that layout by its name, values as stored
// (signed fields signed, levels as attenuations), and last the bits of its
// message that no field holds, as they came, under "kept" ("byte28": 32,
// the bits as they stand in byte 28 of the message).
#pragma once

#include "Multi.h"
#include "VoiceParameters.h"

#include <string>

namespace morvane {

std::string voiceToJson(const VoiceParameters& voice);

// Fills `voice` from JSON of the same shape; fields left out keep the value
// `voice` already holds. The voice takes the JSON's layout, "sy" when it
// names none; where that is not the layout it had, nothing is converted: the
// fields and kept bits of its old layout are cleared. Returns an empty text
// on success, otherwise one line saying what is wrong (an unknown layout, a
// value outside its range, a kept bit its byte does not keep, a field the
// layout does not have), and then `voice` is left untouched.
std::string voiceFromJson(const std::string& json, VoiceParameters& voice);

// A TG-33 multi as JSON: {"multi": {"common": {...}, "part1": {...}, ...}},
// each with the bytes it keeps as they came under "kept". Read back the same
// way as a voice: fields left out keep their value, a value outside its
// range or an unknown key is refused with one line saying so.
std::string multiToJson(const Multi& multi);
std::string multiFromJson(const std::string& json, Multi& multi);
// True when the JSON is an object that describes a multi.
bool isMultiJson(const std::string& json);

} // namespace morvane
