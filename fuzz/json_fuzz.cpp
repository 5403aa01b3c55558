// The JSON reader on any text: a voice or one error line, never a fault. A
// voice it takes is written as a file in its own layout, and that file
// printed as JSON builds the very same file again, kept bits and all. A
// multi it takes holds only values within their ranges and comes back the
// same through its JSON.
#include "VoiceData.h"
#include "VoiceJson.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace morvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (Multi multi = initialMulti(); multiFromJson(text, multi).empty()) {
        Multi again = initialMulti();
        if (!findMultiFieldOutOfRange(multi).empty() || !multiFromJson(multiToJson(multi), again).empty()
            || !(again == multi))
            std::abort();
    }

    // Fields the JSON leaves out keep the reset voice's values, as in the tool.
    VoiceParameters voice;
    VoiceData codec(voice);
    if (!voiceFromJson(std::string(reinterpret_cast<const char*>(data), size), voice).empty())
        return 0;
    const VoiceMessage file = encodeMessage(voice);

    VoiceParameters read;
    VoiceData reader(read);
    if (!reader.decodeDump(file.data(), file.size()))
        std::abort();
    const VoiceMessage readBack = encodeMessage(read);
    VoiceParameters rebuilt;
    VoiceData builder(rebuilt);
    if (!voiceFromJson(voiceToJson(read), rebuilt).empty() || encodeMessage(rebuilt) != readBack)
        std::abort();
    return 0;
}
