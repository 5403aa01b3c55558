/*
 * Runs the "bank" commands on whole voice banks. show prints a bank file's layout, block checks,
 * slot names and faults; extract writes each whole voice of a bank to its own .syx file in a
 * folder; build collects voices in the order given, from library files, bank files and files of
 * SysEx messages, into one bank and writes it. runBankCommand picks the command from the first
 * argument. Every command writes results to `out` and faults, prefixed "morvane-syx:", to `err`,
 * and returns 0, kFailed or kUsageError as the exit status. In build, the `slot` counter is shared
 * by the `put` and `said` lambdas and the library callback, so every source voice takes the next
 * slot.
 */
#include "BankCommands.h"

#include "VoiceBank.h"
#include "VoiceConversion.h"
#include "VoiceData.h"
#include "VoiceFile.h"
#include "VoiceLibrary.h"
#include "VoiceSource.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace morvane {

namespace {

// Exit statuses: 1 when a command ran but failed or found faults, 2 when the arguments do not fit
// the usage; 0 means success.
constexpr int kFailed = 1;
constexpr int kUsageError = 2;

constexpr std::string_view kBankUsage =
    "usage: morvane-syx bank show FILE | bank extract FILE DIR | bank build OUT FILE... [--multi-from BANK]";

// Device 1: the channel byte of every voice file written.
constexpr int kDeviceOne = 0;

// Returns `status` so that a caller can report and leave in one `return fail(...)`.
int fail(std::ostream& err, int status, const std::string& what)
{
    err << "morvane-syx: " << what << '\n';
    return status;
}

// Gives text of the form `<model> bank "<id>"`, used by both show and build.
std::string layoutText(const BankFormat& f)
{
    return std::string(f.model) + " bank \"" + std::string(f.id) + "\"";
}

// A name that is safe in a file name: letters, digits, '-', '_', '+', '.'
// as they are, anything else as '_', trailing spaces dropped.
std::string fileSafe(std::string name)
{
    // Trailing spaces go before characters are replaced, so a padded name "Brass   " gives "Brass"
    // and not "Brass___".
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '-' && ch != '+' && ch != '.')
            ch = '_';
    // An empty or all-space name becomes "voice", so the file name still has a name part.
    return name.empty() ? "voice" : name;
}

// Compares the first kLibraryHeaderSize bytes with kLibraryMagic. An unreadable file counts as no
// library, and the four-iterator std::equal also fails when the head read differs in length from
// the magic.
bool isLibraryFile(const std::string& path)
{
    std::vector<std::uint8_t> head;
    return readFileHead(path, head, kLibraryHeaderSize) == VoiceFileResult::Loaded
           && std::equal(head.begin(), head.end(), kLibraryMagic.begin(), kLibraryMagic.end());
}

int show(const std::string& path, std::ostream& out, std::ostream& err)
{
    // With no layout recognised, the first fault is the whole report and nothing is printed to
    // `out`.
    const BankRead read = readVoiceBankFile(path);
    if (!read.layout)
        return fail(err, kFailed, path + ": " + read.faults.front());
    const BankFormat& f = read.bank.format();
    // What the file holds, beside what a whole bank of its layout holds.
    std::error_code sizeError;
    // The error_code overload does not throw, so when the size cannot be read the note is skipped.
    const std::uintmax_t size = std::filesystem::file_size(path, sizeError);
    out << "Layout: " << layoutText(f) << ", " << bankSize(f) << " bytes, " << bankBlocks(f) << " blocks";
    if (!sizeError && size != bankSize(f))
        out << " (the file holds " << size << " bytes)";
    out << '\n';
    for (const BankBlockCheck& block : read.blocks)
        out << "Block " << block.number << " (byte " << block.at << "): "
            << (block.fault.empty() ? "correct" : block.fault) << '\n';
    // Numbers below 10 get an extra space so they line up with two-digit ones: slot 0 prints " 1"
    // and slot 9 prints "10".
    for (int slot = 0; slot < kBankVoices; ++slot)
        out << slotName(slot) << "  " << (slot < 9 ? " " : "") << slot + 1 << "  "
            << (read.bank.holds(slot) ? "\"" + read.bank.name(slot) + "\"" : "(not whole)") << '\n';
    // Only layouts that need multi data get this line.
    if (read.bank.needsMulti())
        out << "Multi data: " << (read.bank.multi().empty() ? "not whole" : "whole") << '\n';
    // Faults come after the listing, and any fault makes the exit status 1 even though the listing
    // was printed.
    for (const std::string& fault : read.faults)
        err << "morvane-syx: " << path << ": " << fault << '\n';
    return read.faults.empty() ? 0 : kFailed;
}

int extract(const std::string& path, const std::string& dir, std::ostream& out, std::ostream& err)
{
    const BankRead read = readVoiceBankFile(path);
    if (!read.layout)
        return fail(err, kFailed, path + ": " + read.faults.front());
    std::error_code ec;
    // The error is ignored on purpose: the is_directory check below decides, so a folder that
    // already exists is accepted.
    std::filesystem::create_directories(dir, ec);
    if (!std::filesystem::is_directory(dir))
        return fail(err, kFailed, dir + ": cannot make the folder");
    int written = 0;
    for (int slot = 0; slot < kBankVoices; ++slot) {
        if (!read.bank.holds(slot))
            continue;
        const std::vector<std::uint8_t> dump = read.bank.voiceDump(slot, kDeviceOne);
        const std::string file =
            (std::filesystem::path(dir) / (slotName(slot) + "-" + fileSafe(read.bank.name(slot)) + ".syx")).string();
        // Writing stops at the first file that cannot be written; files written before it stay in
        // the folder.
        if (!writeFileAtomically(file, dump.data(), dump.size()))
            return fail(err, kFailed, file + ": cannot write the file");
        ++written;
    }
    out << "Wrote " << written << " voice files to " << dir << ".\n";
    // A bank with faulty blocks still has its whole voices written, but the faults make the exit
    // status 1.
    for (const std::string& fault : read.faults)
        err << "morvane-syx: " << path << ": " << fault << '\n';
    return read.faults.empty() ? 0 : kFailed;
}

int build(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    std::vector<std::string> files;
    std::string multiFrom;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // --multi-from needs a value and may be given only once.
        if (args[i] == "--multi-from") {
            if (i + 1 == args.size() || !multiFrom.empty())
                return fail(err, kUsageError, std::string(kBankUsage));
            multiFrom = args[++i];
        } else if (args[i].rfind("--", 0) == 0) {
            return fail(err, kUsageError, std::string(kBankUsage));
        } else {
            files.push_back(args[i]);
        }
    }
    // The first file is the output, so at least one source must follow it.
    if (files.size() < 2)
        return fail(err, kUsageError, std::string(kBankUsage));
    const std::string outPath = files.front();
    files.erase(files.begin());
    // The bank is written over no file it is built from.
    for (const std::string& file : files)
        if (isSameFile(outPath, file) || isSameFile(outPath, multiFrom))
            return fail(err, kFailed, outPath + ": it is also a file the bank is built from; nothing was written");

    // An SY bank carries the multis of a real one; a TG-33 bank has none.
    VoiceBank bank(multiFrom.empty() ? DumpLayout::Tg33 : DumpLayout::Sy);
    // The multi source must be an SY layout bank whose multi block is whole; its multi data is
    // copied into the new bank.
    if (!multiFrom.empty()) {
        const BankRead source = readVoiceBankFile(multiFrom);
        if (source.layout != DumpLayout::Sy)
            return fail(err, kFailed, multiFrom + ": not an SY-22/SY-35 bank, so it has no multi data");
        if (source.bank.multi().empty())
            return fail(err, kFailed, multiFrom + ": its multi block is not whole");
        bank.setMulti(source.bank.multi());
    }

    // Advances for every voice offered, including voices past the last slot and voices refused, so
    // the count check after the loop catches both too many and too few; for example, one voice
    // more than a bank holds leaves slot at kBankVoices + 1.
    int slot = 0;
    // What converting each voice of the other layout changed, by slot.
    std::vector<std::string> conversions;
    // The name in the note is read back from the bank, so it is the voice's name as put in the
    // slot.
    const auto said = [&](const std::string& changed) {
        if (!changed.empty())
            conversions.push_back(slotName(slot) + " \"" + bank.name(slot) + "\": " + changed);
    };
    // A dump past the last slot is ignored but still counted. A dump that putDump refuses still
    // uses up its slot, so the completeness check then decides.
    const auto put = [&](const std::uint8_t* message, std::size_t size) {
        std::string changed;
        if (slot < kBankVoices && bank.putDump(slot, message, size, &changed))
            said(changed);
        ++slot;
    };
    for (const std::string& file : files) {
        // A library file gives its records in order. A record that does not decode is skipped
        // silently but takes a slot; a voice that putVoice refuses is named on `err` while the
        // build goes on.
        if (isLibraryFile(file)) {
            VoiceLibrary library(file);
            const LibraryResult each = library.forEachRecord([&](int n, const LibraryRecord& record) {
                // A TG-33 voice of the library comes out as it went in.
                VoiceParameters voice;
                VoiceData data(voice);
                std::string changed;
                if (slot < kBankVoices && library.decodeRecord(record, data)) {
                    if (const std::string fault = bank.putVoice(slot, voice, &changed); !fault.empty())
                        err << "morvane-syx: " << file << ": voice number " << n << " was left out: " << fault << '\n';
                    else
                        said(changed);
                }
                ++slot;
            });
            // A failed walk through the library stops the build before anything is written.
            if (!each)
                return fail(err, kFailed, file + ": " + each.error());
            continue;
        }
        std::vector<std::uint8_t> head;
        // The first 32 bytes are enough for bankLayout to tell whether the file is a whole bank.
        if (const VoiceFileResult opened = readFileHead(file, head, 32); opened != VoiceFileResult::Loaded)
            return fail(err, kFailed, file + ": " + describeRead(opened, file));
        // A whole-bank file gives all its voices. Unlike show, any fault in it stops the build.
        // Its voices are fed back through `put` as voice dumps, so putDump converts them like any
        // other dump.
        if (bankLayout(head.data(), head.size())) {
            const BankRead source = readVoiceBankFile(file);
            if (!source.faults.empty())
                return fail(err, kFailed, file + ": " + source.faults.front());
            for (int i = 0; i < kBankVoices; ++i) {
                const std::vector<std::uint8_t> dump = source.bank.voiceDump(i, kDeviceOne);
                put(dump.data(), dump.size());
            }
            continue;
        }
        // Every voice dump of the file, in order; a message that is none
        // stops the build, for the voices after it would take other slots.
        SysExFile messages;
        if (const std::string fault = readSysExFile(file, messages); !fault.empty())
            return fail(err, kFailed, file + ": " + fault);
        if (messages.messages.empty())
            return fail(err, kFailed, file + ": " + describe(VoiceFileResult::NoMessage));
        // Messages are named by their place only when the file holds more than one.
        const bool several = messages.messages.size() > 1;
        for (std::size_t n = 0; n < messages.messages.size(); ++n) {
            const SysExMessage& m = messages.messages[n];
            const MessageClass what = classifyMessage(messages.data(m), m.size, m.cut);
            const std::string where = file + ": " + (several ? messagePlace(static_cast<int>(n + 1), m.at) + ": " : "");
            if (what.kind == MessageKind::Voice) {
                put(messages.data(m), m.size);
                continue;
            }
            // A bank message inside a file of messages is handled like a bank file: each of its
            // voices takes the next slot.
            if (what.kind == MessageKind::Bank) {
                const BankRead source = readVoiceBank(messages.data(m), m.size);
                if (!source.faults.empty())
                    return fail(err, kFailed, where + source.faults.front());
                for (int i = 0; i < kBankVoices; ++i) {
                    const std::vector<std::uint8_t> dump = source.bank.voiceDump(i, kDeviceOne);
                    put(dump.data(), dump.size());
                }
                continue;
            }
            // Any other kind of message stops the build. With a single message the text pairs the
            // NotAVoice description with the kind found.
            return fail(err, kFailed, where + (several ? what.what + ", not a voice; nothing was written"
                                                       : std::string(describe(VoiceFileResult::NotAVoice)) + " ("
                                                             + what.what + ")"));
        }
    }
    // A bank needs exactly kBankVoices voices; with a multi source the layout is SY, otherwise
    // TG-33.
    if (slot != kBankVoices)
        return fail(err, kFailed,
                    "the files give " + std::to_string(slot) + " voices; a bank holds exactly "
                        + std::to_string(kBankVoices));
    if (!bank.complete())
        return fail(err, kFailed, "the bank is not whole: " + bank.missing());
    // The output is written only after every check has passed, and atomically, so a failed build
    // leaves any earlier file at outPath as it was.
    const std::vector<std::uint8_t> message = bank.encode(kDeviceOne);
    if (!writeFileAtomically(outPath, message.data(), message.size()))
        return fail(err, kFailed, outPath + ": cannot write the file");
    out << "Wrote a " << layoutText(bank.format()) << " of " << kBankVoices << " voices to " << outPath << ".\n";
    if (!conversions.empty()) {
        out << conversions.size() << (conversions.size() == 1 ? " voice was" : " voices were")
            << " converted to the " << layoutName(bank.layout()) << " layout:\n";
        for (const std::string& line : conversions)
            out << "  " << line << '\n';
    }
    return 0;
}

} // namespace

// show and extract need exact argument counts, and build takes every argument after the verb.
// Empty arguments give the verb "", which falls through to the usage text.
int runBankCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    const std::string verb = args.empty() ? "" : args[0];
    if (verb == "show" && args.size() == 2)
        return show(args[1], out, err);
    if (verb == "extract" && args.size() == 3)
        return extract(args[1], args[2], out, err);
    if (verb == "build")
        return build({args.begin() + 1, args.end()}, out, err);
    return fail(err, kUsageError, std::string(kBankUsage));
}

} // namespace morvane
