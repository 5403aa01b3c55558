// morvane-syx: inspect, compare, script and convert voice files without the
// windows.
#include "BankCommands.h"
#include "Version.h"
#include "EffectNames.h"
#include "LibraryCommands.h"
#include "VoiceBank.h"
#include "VoiceConversion.h"
#include "VoiceFile.h"
#include "VoiceJson.h"
#include "VoiceSource.h"
#include "VoiceTransforms.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <numeric>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace morvane;

namespace {

// Exit status for a file or option value a command could not use; fail returns it, and jsonCommand
// returns it too when some message of the file was left out.
constexpr int kBadInput = 1;
// Exit status when the words match no command form; main prints the usage to standard error before
// returning it.
constexpr int kUsageError = 2;

const char* const kUsage =
    "usage: morvane-syx COMMAND [ARGUMENTS]\n"
    "\n"
    "Voices and multis:\n"
    "  morvane-syx json FILE\n"
    "        print the voice or TG-33 multi in FILE as JSON; a file of several\n"
    "        voices gives a JSON array of them all\n"
    "  morvane-syx build JSON OUT [--layout sy|tg33]\n"
    "        write the voice or multi described by JSON as a .SYX file, a voice\n"
    "        in the layout the JSON names (\"sy\" when none) or converted to the\n"
    "        one --layout gives\n"
    "  morvane-syx show FILE\n"
    "        print a short summary of the voice or multi in FILE: its layout,\n"
    "        name, checksums and effect; of every voice of a file of several,\n"
    "        and what each other message is\n"
    "  morvane-syx randomise IN OUT --amount N [--seed S]\n"
    "        move every field but the name by up to N % (1-100)\n"
    "  morvane-syx blend A B OUT --mix N\n"
    "        write the voice N % (0-100) of the way from A to B\n"
    "  morvane-syx morph A B C D OUT --at X,Y\n"
    "        write the voice at X,Y (each 0-1) of a square with A at 0,0,\n"
    "        B at 1,0, C at 0,1 and D at 1,1\n"
    "\n"
    "The voice library (records numbered from 0):\n"
    "  morvane-syx lib list [LIBRARY] [--categories A,B] [--name TEXT]\n"
    "        list the number, name and categories of every voice that carries\n"
    "        all the categories given and whose name holds TEXT (any case);\n"
    "        LIBRARY is SOUNDS.SYL in the current folder when none is given\n"
    "  morvane-syx lib add LIBRARY FILE... --categories A,B\n"
    "        append every voice of the files, with those categories; nothing\n"
    "        is added when one file is not a voice file\n"
    "  morvane-syx lib import LIBRARY FILE... --categories A,B [--keep-whole]\n"
    "        add every voice of voice files, files of many messages and banks,\n"
    "        all or nothing, skipping voices the library holds; --keep-whole\n"
    "        adds the whole voices of a damaged bank\n"
    "  morvane-syx lib dups LIBRARY\n"
    "        list the voices that are the same, and those that are the same\n"
    "        but for the name\n"
    "  morvane-syx lib extract LIBRARY N OUT\n"
    "        write voice N as a .SYX file\n"
    "  morvane-syx lib rm LIBRARY N... [--name NAME]\n"
    "        remove voices N... (the numbers after them move down); with\n"
    "        --name, only while each of them is still a voice called NAME\n"
    "  morvane-syx lib rename LIBRARY N NEWNAME [--name NAME]\n"
    "        rename voice N (up to 8 printable ASCII characters); with --name,\n"
    "        only while it is still a voice called NAME\n"
    "\n"
    "Voice banks:\n"
    "  morvane-syx bank show FILE\n"
    "        print the layout, every block's check and the 64 names of a bank\n"
    "  morvane-syx bank extract FILE DIR\n"
    "        write each voice of a bank as a voice file (device 1) into DIR\n"
    "  morvane-syx bank build OUT FILE... [--multi-from BANK]\n"
    "        write a bank of 64 voices from voice files, banks and libraries,\n"
    "        in order; an SY-22/SY-35 bank takes the multis of BANK\n"
    "\n"
    "  morvane-syx --help\n"
    "        print this text\n"
    "  morvane-syx --version\n"
    "        print the version\n"
    "\n"
    "A FILE may hold many System Exclusive messages (voices saved one after another, as\n"
    "other librarians export a bank) or be a MIDI file (.mid) carrying them: json, show,\n"
    "lib add, lib import and bank build take every voice of it. Each message that is no\n"
    "voice is named by its place (\"message 3 at byte 1184: another maker's message (0x41)\"),\n"
    "by show in its summary and by the others on standard error: json, lib add and lib\n"
    "import then exit with 1 though the voices were taken, bank build writes nothing.\n"
    "randomise, blend and morph take a file of one voice. A damaged MIDI file is refused.\n";

// Prints one line to standard error and returns kBadInput, so a command can end with `return
// fail(...)`; jsonCommand also calls it in a loop, ignoring the result, to print several faults.
int fail(const std::string& what)
{
    std::cerr << "morvane-syx: " << what << '\n';
    return kBadInput;
}

// Declared ahead because readVoice reports left-out messages before the definition below.
bool sayLeftOut(const std::string& path, const VoiceSource& source);

// The one voice of a file; a file of several voices is refused, for the
// command would take one of them and leave the others.
bool readVoice(const std::string& path, VoiceParameters& voice, std::string& error)
{
    const VoiceSource source = readVoiceSource(path);
    if (!source.faults.empty())
        error = path + ": " + source.faults.front();
    else if (source.voices.size() != 1)
        error = path + ": the file holds " + std::to_string(source.voices.size())
                + " voices; this command takes a file of one (morvane-syx show lists them)";
    else
        voice = source.voices[0].voice;
    sayLeftOut(path, source);
    return error.empty();
}

// True when the file holds one System Exclusive message and it is a TG-33
// multi dump.
bool holdsMulti(const std::string& path)
{
    // The fault text readSysExFile returns is not looked at; a file that gives no single multi
    // dump goes on to the voice path, which reads it again and reports its own faults.
    SysExFile file;
    readSysExFile(path, file);
    // Exactly one message is needed: a multi dump among several messages is not taken as a multi,
    // so the voice path handles that file.
    return file.messages.size() == 1 && isMultiDump(file.data(file.messages[0]), file.messages[0].size);
}

// Says on stderr each message of the file that gave no voice; true when
// there was one.
bool sayLeftOut(const std::string& path, const VoiceSource& source)
{
    // Each leftOut text already names its message; this adds the path in front and ", left out"
    // after it.
    for (const std::string& message : source.leftOut)
        std::cerr << "morvane-syx: " << path << ": " << message << ", left out\n";
    return !source.leftOut.empty();
}

// One voice as an object; every voice of a file of several as an array.
int jsonCommand(const std::string& path)
{
    // The multi test comes first because a multi goes through readMultiFile and multiToJson, not
    // through the voice reading below.
    if (holdsMulti(path)) {
        Multi multi;
        if (const std::string error = readMultiFile(path, multi); !error.empty())
            return fail(path + ": " + error);
        std::cout << multiToJson(multi);
        return 0;
    }
    const VoiceSource source = readVoiceSource(path);
    // With any fault, nothing goes to standard output: the left-out messages are reported, then
    // every fault on a line of its own.
    if (!source.faults.empty()) {
        sayLeftOut(path, source);
        for (const std::string& fault : source.faults)
            fail(path + ": " + fault);
        return kBadInput;
    }
    // One voice prints as a bare object, not an array of one, so a file of one voice and a file of
    // several give different JSON shapes.
    if (source.voices.size() == 1) {
        std::cout << voiceToJson(source.voices[0].voice);
    } else {
        std::cout << "[\n";
        for (std::size_t v = 0; v < source.voices.size(); ++v) {
            std::string text = voiceToJson(source.voices[v].voice);
            // The trailing newlines are dropped so the separator follows the object's closing
            // brace directly: "}\n" becomes "}", then ",\n" is added, or "\n" after the last
            // voice.
            while (!text.empty() && text.back() == '\n')
                text.pop_back();
            std::cout << text << (v + 1 < source.voices.size() ? ",\n" : "\n");
        }
        std::cout << "]\n";
    }
    // The voices were already printed; the exit status still becomes 1 when any message of the
    // file gave no voice.
    return sayLeftOut(path, source) ? kBadInput : 0;
}

// A whole number from min to max, or nothing.
std::optional<long long> number(const std::string& text, long long min, long long max)
{
    long long n = 0;
    // from_chars skips no leading space and takes no '+', so " 5" and "+5" are refused; a value
    // too large for long long gives result_out_of_range and is refused too.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    // The end test refuses trailing text, as in "50%"; min and max are inclusive, so number("0",
    // 1, 100) gives nothing and number("100", 1, 100) gives 100.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || n < min || n > max)
        return std::nullopt;
    return n;
}

// The words of a command: its files, then options that each take a value.
struct Arguments {
    // Every word after the command word that is neither an option nor an option's value, in the
    // order given.
    std::vector<std::string> files;
    // Option name and value pairs in the order given, repeats kept.
    std::vector<std::pair<std::string, std::string>> options;
    // False when a word starting with "--" is not among the known names, or when a known option is
    // the last word and has no value.
    bool valid = true;

    Arguments(const std::vector<std::string>& args, std::initializer_list<const char*> known)
    {
        // Starts at 1 because args[0] is the command word itself.
        for (std::size_t i = 1; i < args.size(); ++i) {
            // A prefix test: true only when the word starts with "--".
            const bool isOption = args[i].rfind("--", 0) == 0;
            bool knownOption = false;
            for (const char* name : known)
                knownOption = knownOption || args[i] == name;
            // Parsing goes on after an invalid word, so the word after an unknown option lands in
            // files; the caller looks at valid before anything else.
            if (isOption && (!knownOption || i + 1 == args.size()))
                valid = false;
            else if (isOption) {
                // The next word is always taken as the value, even when it starts with "--":
                // "--amount --seed" gives --amount the value "--seed".
                options.emplace_back(args[i], args[i + 1]);
                ++i;
            }
            else
                files.push_back(args[i]);
        }
    }
    // Returns the first value given for the name, so a repeated option keeps its first value; the
    // pointer stays good while this Arguments lives.
    const std::string* option(const char* name) const
    {
        for (const auto& [key, value] : options)
            if (key == name)
                return &value;
        return nullptr;
    }
};

int buildCommand(const Arguments& args)
{
    // main calls this only with exactly two files.
    const std::string& jsonPath = args.files[0];
    const std::string& outPath = args.files[1];
    // Writing to the JSON's own path would replace the description with the dump, so that path, as
    // isSameFile decides, is refused before anything is read.
    if (isSameFile(jsonPath, outPath))
        return fail(outPath + ": it is the JSON file read; nothing was written");
    const std::string* layoutText = args.option("--layout");
    // Left empty without --layout; the voice then keeps the layout its JSON names.
    std::optional<DumpLayout> layout;
    if (layoutText != nullptr && *layoutText == "sy")
        layout = DumpLayout::Sy;
    else if (layoutText != nullptr && *layoutText == "tg33")
        layout = DumpLayout::Tg33;
    else if (layoutText != nullptr)
        return fail("--layout takes sy (SY-22/SY-35) or tg33 (TG-33)");

    // A voice's description is a few kilobytes; far more is not one.
    constexpr std::size_t kMaxJsonSize = 1 << 20;
    std::vector<std::uint8_t> bytes;
    // The read is capped at kMaxJsonSize, 1048576 bytes; a larger file gets its own message, and
    // any other failed read is worded by describeRead.
    if (const VoiceFileResult read = readRegularFile(jsonPath, bytes, kMaxJsonSize); read != VoiceFileResult::Loaded)
        return fail(jsonPath + ": " + (read == VoiceFileResult::TooLarge ? "the file is too large" : describeRead(read, jsonPath)));
    const std::string json(bytes.begin(), bytes.end());
    if (isMultiJson(json)) {
        // --layout tg33 is accepted for a multi, since it names the only layout a multi is written
        // in.
        if (layout == DumpLayout::Sy)
            return fail(jsonPath + ": a multi is written in the TG-33 layout only; --layout sy is for voices");
        // The multi starts as initialMulti() before multiFromJson sets it from the text.
        Multi multi = initialMulti();
        if (const std::string error = multiFromJson(json, multi); !error.empty())
            return fail(jsonPath + ": " + error);
        if (const std::string why = writeMultiFile(outPath, multi); !why.empty())
            return fail(outPath + ": " + why);
        return 0;
    }
    VoiceParameters voice;
    // data is made over voice before voice is filled; voiceFromJson and convertVoice then change
    // voice in place, and writeVoiceFile(data) writes what they left there.
    VoiceData data(voice);
    const std::string error = voiceFromJson(json, voice);
    if (!error.empty())
        return fail(jsonPath + ": " + error);
    // convertVoice returns text describing what the conversion changed; without --layout nothing
    // is converted and the text stays empty.
    const std::string changed = layout ? convertVoice(voice, *layout) : std::string();
    if (std::string why; !writeVoiceFile(outPath, data, &why))
        return fail(outPath + ": " + why);
    // The conversion note is printed only after the file was written, and names the layout voice
    // holds after conversion.
    if (!changed.empty())
        std::cerr << "morvane-syx: converted to the " << layoutName(voice.layout) << " layout: " << changed << '\n';
    return 0;
}

// The same pattern as buildCommand: data is made over a fresh voice, the result is then copied
// into that voice, and data is written.
int writeTransformed(const std::string& outPath, const VoiceParameters& result)
{
    VoiceParameters voice;
    VoiceData data(voice);
    voice = result;
    if (std::string why; !writeVoiceFile(outPath, data, &why))
        return fail(outPath + ": " + why);
    return 0;
}

int randomiseCommand(const Arguments& args)
{
    const std::string* amountText = args.option("--amount");
    const std::string* seedText = args.option("--seed");
    // A missing --amount gives nothing as well, so the option is required; 1 to 100 inclusive.
    const std::optional<long long> amount = amountText ? number(*amountText, 1, 100) : std::nullopt;
    if (!amount)
        return fail("--amount takes a whole number of percent from 1 to 100");
    // Without --seed a value from std::random_device is used, so each run differs and the seed
    // used is not shown; 0xFFFFFFFF is 4294967295, so the cast to uint32 below never loses bits.
    std::optional<long long> seed = seedText ? number(*seedText, 0, 0xFFFFFFFF) : std::random_device{}();
    if (!seed)
        return fail("--seed takes a whole number from 0 to 4294967295");
    VoiceParameters voice;
    std::string error;
    // The options are checked before any file is read, so a bad option fails without touching the
    // files.
    if (!readVoice(args.files[0], voice, error))
        return fail(error);
    randomiseVoice(voice, static_cast<int>(*amount), kAllVoiceParts, static_cast<std::uint32_t>(*seed));
    return writeTransformed(args.files[1], voice);
}

int blendCommand(const Arguments& args)
{
    const std::string* mixText = args.option("--mix");
    // The mix is required; 0 and 100 are both accepted.
    const std::optional<long long> mix = mixText ? number(*mixText, 0, 100) : std::nullopt;
    if (!mix)
        return fail("--mix takes a whole number of percent from 0 to 100");
    VoiceParameters a, b;
    std::string error;
    // The second file is read only when the first succeeded, and error holds whichever failure
    // came first.
    if (!readVoice(args.files[0], a, error) || !readVoice(args.files[1], b, error))
        return fail(error);
    return writeTransformed(args.files[2], blendVoices(a, b, static_cast<int>(*mix)));
}

// A number from 0 to 1 written as decimals ("0.25", "1", ".5"), or nothing.
std::optional<double> unitNumber(const std::string& text)
{
    double n = 0;
    // chars_format::fixed refuses exponents such as "1e-1"; from_chars still reads "nan", which
    // the negated test below refuses, since every comparison with NaN is false.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n, std::chars_format::fixed);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !(n >= 0 && n <= 1))
        return std::nullopt;
    return n;
}

int morphCommand(const Arguments& args)
{
    const std::string* atText = args.option("--at");
    // The first comma splits the point: "0.5,0.25" gives x "0.5" and y "0.25"; "0.5,0.25,1" gives
    // y "0.25,1", which unitNumber refuses as it does not read to the end.
    const std::size_t comma = atText ? atText->find(',') : std::string::npos;
    const std::optional<double> x = comma != std::string::npos ? unitNumber(atText->substr(0, comma)) : std::nullopt;
    const std::optional<double> y = comma != std::string::npos ? unitNumber(atText->substr(comma + 1)) : std::nullopt;
    if (!x || !y)
        return fail("--at takes a point X,Y with X and Y from 0 to 1, such as 0.5,0.25");
    // In the order the files were given, the corners are 0,0 then 1,0 then 0,1 then 1,1.
    VoiceParameters corners[4];
    std::string error;
    for (int i = 0; i < 4; ++i)
        if (!readVoice(args.files[static_cast<std::size_t>(i)], corners[i], error))
            return fail(error);
    return writeTransformed(args.files[4], morphVoices(corners[0], corners[1], corners[2], corners[3], *x, *y));
}

std::string hex(unsigned value)
{
    // The format gives at least two upper-case hex digits after "0x": hex(5) is "0x05", hex(200)
    // is "0xC8"; wider values get more digits.
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

// The instrument writes it at 588-589 of an SY-layout dump; other programs
// often leave zeros there, which the instrument's own dumps never hold unless
// the sum itself is 0.
std::string innerChecksumVerdict(DumpLayout layout, const std::uint8_t* message)
{
    // Only the SY layout carries this second sum.
    if (layout != DumpLayout::Sy)
        return "none in this layout";
    const std::uint8_t high = message[kInnerChecksumAt];
    const std::uint8_t low = message[kInnerChecksumAt + 1];
    const unsigned expected = innerChecksum(message);
    const unsigned stored = joinSplit(high, low);
    // A stored sum counts as correct only when its high byte is 0 or 1 and the joined value equals
    // innerChecksum's; as this test comes first, a zero pair is "correct" when the expected sum is
    // 0 and "absent" only otherwise.
    if (high <= 1 && stored == expected)
        return "correct (" + hex(stored) + ")";
    if (high == 0 && low == 0)
        return "absent (zero)";
    return "wrong (stored " + hex(high) + " " + hex(low) + ", expected " + hex(expected) + ")";
}

// A multi file's summary: its name, effect, assignment and the parts that
// are on.
int showMulti(const std::string& path)
{
    Multi multi;
    if (const std::string error = readMultiFile(path, multi); !error.empty())
        return fail(path + ": " + error);
    std::vector<std::uint8_t> message;
    readVoiceMessage(path, message);
    // The byte count is two 7-bit bytes, high first: 4 and 50 give 4 * 128 + 50 = 562.
    const unsigned count = message[4] * 128u + message[5];
    const int effect = multi[MultiField::EffectType];
    const int assign = multi[MultiField::AssignMode];
    std::cout << "Layout:         TG-33 multi, " << kMultiDumpSize << " bytes\n"
              << "Name:           \"" << multi.nameText() << "\"\n"
              << "Checksum:       correct\n"
              << "Byte count:     " << count
              << (count == kMultiByteCount ? " (matches)" : " (the message holds " + std::to_string(kMultiByteCount) + ")")
              << '\n'
              << "Effect:         "
              << (effect >= 0 && effect < 16 ? std::string(kEffectNames[static_cast<std::size_t>(effect)]) : "?")
              << ", balance " << multi[MultiField::Balance] << ", sends " << multi[MultiField::Send1] << " and "
              << multi[MultiField::Send2] << '\n'
              << "Assignment:     "
              << (assign >= 0 && assign < 3 ? std::string(kAssignModeNames[static_cast<std::size_t>(assign)]) : "?")
              << '\n';
    // Only parts whose On field is nonzero are listed; numbers below 10 get a space so "Part  1:"
    // lines up with "Part 10:", and the effect group is shown counting from 1.
    for (int p = 0; p < kMultiParts; ++p) {
        const MultiPart& part = multi.parts[static_cast<std::size_t>(p)];
        if (part[PartField::On] != 0)
            std::cout << "Part " << (p + 1 < 10 ? " " : "") << p + 1 << ":        "
                      << multiSlotName(part[PartField::Bank], part[PartField::Voice]) << ", volume "
                      << part[PartField::Volume] << ", detune " << part[PartField::Detune] << ", note shift "
                      << part[PartField::NoteShift] << ", pan " << part[PartField::Pan] << ", effect group "
                      << part[PartField::EffectGroup] + 1 << '\n';
    }
    return 0;
}

// The summary of one voice dump (`message` is one voiceDumpLayout takes).
void showVoice(const std::uint8_t* message)
{
    VoiceParameters voice;
    VoiceData data(voice);
    // dumpLayout is handed the SY dump size as the length; the size decoded and checked below is
    // the one of the layout it returns.
    const DumpLayout layout = dumpLayout(message, dumpSize(DumpLayout::Sy));
    const std::size_t size = dumpSize(layout);
    data.decodeDump(message, size);
    // The checksum makes bytes 6 up to and including it a multiple of 128.
    const std::size_t checksumAt = size - 2;
    // The sum runs from byte 6 through the checksum byte itself, so a correct dump gives sum % 128
    // == 0.
    const unsigned sum = std::accumulate(message + 6, message + checksumAt + 1, 0u);
    const unsigned stored = message[checksumAt];
    // The value that would make the sum a multiple of 128: stored 0x10 with sum % 128 == 5 gives
    // (16 + 128 - 5) % 128 = 11, which lowers the sum by 5.
    const unsigned expected = (stored + 128 - sum % 128) % 128;
    // Read as in showMulti and compared with size - 8 below.
    const unsigned count = message[4] * 128u + message[5];
    const VoiceCommonParams& c = voice.common;

    std::cout << "Layout:         " << layoutName(layout) << ", " << size << " bytes\n"
              << "Name:           \"" << std::string(c.name) << "\"\n"
              << "Checksum:       "
              << (sum % 128 == 0 ? "correct (" + hex(stored) + ")"
                                 : "wrong (stored " + hex(stored) + ", expected " + hex(expected) + ")")
              << '\n'
              << "Inner checksum: " << innerChecksumVerdict(layout, message) << '\n'
              << "Byte count:     " << count
              << (count == size - 8 ? " (matches)" : " (the message holds " + std::to_string(size - 8) + ")") << '\n'
              << "Configuration:  " << kVoiceConfigNames[c.voiceConfig & 1] << '\n'
              << "Effect:         " << kEffectNames[c.effectType & 0x0F]
              << (voice.layout == DumpLayout::Tg33
                      ? ", balance " + std::to_string(c.effectBalance) + ", send " + std::to_string(c.effectSend)
                      : ", depth " + std::to_string(c.effectDepth))
              << '\n';
}

// A file of one voice dump gives its summary; a file of several messages a
// summary of each voice dump and a line for every other message, by its place.
int showCommand(const std::string& path)
{
    SysExFile file;
    // The whole file is read once here; a fault in reading it ends the command before anything is
    // printed.
    if (const std::string fault = readSysExFile(path, file); !fault.empty())
        return fail(path + ": " + fault);
    // The same one-message multi test as holdsMulti, on the file already read; showMulti then
    // reads the file again by path.
    if (file.messages.size() == 1 && isMultiDump(file.data(file.messages[0]), file.messages[0].size))
        return showMulti(path);
    std::vector<MessageClass> kinds;
    int voices = 0;
    bool usable = false;
    // Each message is classified once and kept in kinds for the listing below; voices counts voice
    // dumps only, while usable is also set by a bank.
    for (const SysExMessage& m : file.messages) {
        kinds.push_back(classifyMessage(file.data(m), m.size, m.cut));
        voices += kinds.back().kind == MessageKind::Voice ? 1 : 0;
        usable = usable || kinds.back().kind == MessageKind::Voice || kinds.back().kind == MessageKind::Bank;
    }
    if (!usable) {
        // With no voice or bank, the file is read again as a voice source only to report its
        // left-out messages and a fault text, or "no voice in the file" when it gives none.
        const VoiceSource source = readVoiceSource(path);
        sayLeftOut(path, source);
        return fail(path + ": " + (source.faults.empty() ? "no voice in the file" : source.faults.front()));
    }
    // A file of one voice dump and nothing else gets the bare summary, with no heading line.
    if (file.messages.size() == 1 && voices == 1) {
        showVoice(file.data(file.messages[0]));
        return 0;
    }
    std::cout << voices << (voices == 1 ? " voice dump" : " voice dumps") << " in " << file.messages.size()
              << " System Exclusive messages" << (file.midiFile ? " of a MIDI file" : "") << '\n';
    int voice = 0;
    for (std::size_t n = 0; n < file.messages.size(); ++n) {
        const SysExMessage& m = file.messages[n];
        std::string place = messagePlace(static_cast<int>(n + 1), m.at);
        // A line starting with the place needs a capital: "message 3 at byte 1184" becomes
        // "Message 3 at byte 1184"; the voice line below keeps the lower-case form after "Voice n,
        // ".
        place[0] = 'M';
        if (kinds[n].kind == MessageKind::Voice) {
            // Voices are numbered among themselves from 1, apart from the message numbers.
            std::cout << "\nVoice " << ++voice << ", " << messagePlace(static_cast<int>(n + 1), m.at) << ":\n";
            showVoice(file.data(m));
        } else if (kinds[n].kind == MessageKind::Bank) {
            // The bank is read here only to count its whole voices.
            const BankRead read = readVoiceBank(file.data(m), m.size);
            std::cout << "\n" << place << ": " << kinds[n].what << " of " << read.wholeVoices()
                      << " whole voices (morvane-syx bank show reads a bank's own file)\n";
        } else {
            std::cout << "\n" << place << ": " << kinds[n].what << ", not a voice\n";
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // The program name is dropped, so args[0] is the command word and every handler below sees
    // only the words after it.
    const std::vector<std::string> args(argv + 1, argv + argc);
    const std::string command = args.empty() ? "" : args[0];
    // json and show take exactly one file and no options.
    if (command == "json" && args.size() == 2)
        return jsonCommand(args[1]);
    if (command == "build") {
        // Each form runs only when its options parse and its file count is exact; otherwise
        // control falls through the remaining tests to the usage at the end, with status 2.
        const Arguments parsed(args, {"--layout"});
        if (parsed.valid && parsed.files.size() == 2)
            return buildCommand(parsed);
    }
    if (command == "show" && args.size() == 2)
        return showCommand(args[1]);
    if (command == "randomise") {
        const Arguments parsed(args, {"--amount", "--seed"});
        if (parsed.valid && parsed.files.size() == 2)
            return randomiseCommand(parsed);
    }
    if (command == "blend") {
        const Arguments parsed(args, {"--mix"});
        if (parsed.valid && parsed.files.size() == 3)
            return blendCommand(parsed);
    }
    if (command == "morph") {
        const Arguments parsed(args, {"--at"});
        if (parsed.valid && parsed.files.size() == 5)
            return morphCommand(parsed);
    }
    // bank and lib get the words after their own name and both streams, and return their own exit
    // status.
    if (command == "bank")
        return runBankCommand({args.begin() + 1, args.end()}, std::cout, std::cerr);
    if (command == "lib")
        return runLibraryCommand({args.begin() + 1, args.end()}, std::cout, std::cerr);
    if (command == "--version") {
        std::cout << "morvane-syx " << morvane::kVersionNumber << '\n';
        return 0;
    }
    // Asked-for help goes to standard output with status 0; a missing or unknown command, or a
    // known one used with the wrong words, prints the same text to standard error below.
    if (command == "help" || command == "--help" || command == "-h") {
        std::cout << kUsage;
        return 0;
    }
    std::cerr << kUsage;
    return kUsageError;
}
