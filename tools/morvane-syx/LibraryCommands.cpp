/*
 * Runs the "lib" commands on a voice library file: list, add, import, dups, extract, rm and
 * rename. runLibraryCommand makes a Command. Its run method first splits options from positional
 * arguments, then checks that each option given belongs to the verb, then dispatches on the verb
 * and the positional count. The first positional argument is the library path for every verb; only
 * list falls back to kLibraryFileName. Changes to the library go through VoiceLibrary: add holds a
 * LibraryLock for the whole batch, while rm and rename can use --name to check records as they are
 * now before acting. The exit status is 0, 1 on failure and 2 on a usage error.
 */
#include "LibraryCommands.h"

#include "Categories.h"
#include "Duplicates.h"
#include "LibraryImport.h"
#include "VoiceFile.h"
#include "VoiceLibrary.h"
#include "VoiceSource.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <optional>
#include <string_view>

namespace morvane {

namespace {

constexpr int kFailed = 1;
constexpr int kUsageError = 2;

constexpr std::string_view kLibUsage =
    "usage: morvane-syx lib list [LIBRARY] [--categories A,B] [--name TEXT]"
    " | lib add LIBRARY FILE... --categories A,B"
    " | lib import LIBRARY FILE... --categories A,B [--keep-whole] | lib dups LIBRARY"
    " | lib extract LIBRARY N OUT | lib rm LIBRARY N... [--name NAME] | lib rename LIBRARY N NEWNAME [--name NAME]";

// The verb methods read the fields that splitArguments fills, so run must split the arguments
// before it dispatches. Because `positional` only grows, each Command serves a single run.
class Command {
public:
    Command(std::ostream& out, std::ostream& err) : out(out), err(err) {}

    int run(const std::vector<std::string>& args);

private:
    int list();
    int add();
    int import();
    int dups();
    int extract();
    int remove();
    int rename();

    // Returns `status` so that a method can report and leave in one `return fail(...)`.
    int fail(int status, const std::string& what)
    {
        err << "morvane-syx: " << what << '\n';
        return status;
    }
    int usage() { return fail(kUsageError, std::string(kLibUsage)); }
    bool splitArguments(const std::vector<std::string>& args);
    std::optional<std::uint32_t> categoryMask();
    // The mask of --categories, which `verb` cannot do without.
    std::optional<std::uint32_t> requiredCategories(const char* verb);
    bool libraryExists(const std::string& path);
    // The names and masks of an existing library, or a failure said.
    bool scanExisting(const std::string& path, std::vector<RecordSummary>& records);
    // A record number, or a usage error said.
    std::optional<int> recordArgument(const std::string& text);
    // With --name, the records `numbers` as they are now, each checked to
    // be a voice of that name: false (said) when one is not, for another
    // writer may have changed the library since the numbers were read.
    bool namedRecords(VoiceLibrary& library, const std::vector<int>& numbers, std::vector<LibraryRecord>& records);
    // Runs `act` on the library of the first argument and the record number
    // of the second, once both are good.
    int onRecord(const std::function<int(VoiceLibrary& library, int n)>& act);

    std::ostream& out;
    std::ostream& err;
    // Every argument that does not start with "--", in the order given.
    std::vector<std::string> positional;
    // The raw text of --categories; it is turned into a mask only when a verb needs one.
    std::optional<std::string> categories;
    // The --name text: a filter for list and an expected record name for rm and rename.
    std::optional<std::string> name;
    // Set by --keep-whole, which only import accepts.
    bool keepWhole = false;
};

// Trims whitespace at both ends, so " Pad " becomes "Pad".
std::string_view trimmed(std::string_view text)
{
    const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    return text;
}

// Captions match without regard to case, so "musical fx" names bit 13.
int categoryByName(std::string_view name)
{
    // The four-iterator std::equal also requires equal lengths, so a prefix such as "Str" matches
    // no caption. The result is the caption's index, or -1 when none matches.
    for (std::size_t i = 0; i < kCategoryNames.size(); ++i) {
        const std::string_view known = kCategoryNames[i];
        if (std::equal(known.begin(), known.end(), name.begin(), name.end(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            }))
            return static_cast<int>(i);
    }
    return -1;
}

// Joins the captions of the set bits in index order with ", ". Bits at or above kCategoryCount are
// ignored, and a mask of 0 gives an empty string, which list then leaves out.
std::string categoryText(std::uint32_t mask)
{
    std::string text;
    for (std::size_t i = 0; i < kCategoryCount; ++i) {
        if ((mask & categoryBit(i)) == 0)
            continue;
        if (!text.empty())
            text += ", ";
        text += kCategoryNames[i];
    }
    return text;
}

// The whole text must be a decimal number. from_chars refuses a leading '+' or space, the end
// check refuses "12x", the n < 0 check refuses "-3", and a value too large for int gives an error.
std::optional<int> recordNumber(std::string_view text)
{
    int n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (error != std::errc() || end != text.data() + text.size() || n < 0)
        return std::nullopt;
    return n;
}

std::optional<int> Command::recordArgument(const std::string& text)
{
    const std::optional<int> n = recordNumber(text);
    // The fault is reported here; the caller only has to return kUsageError.
    if (!n)
        fail(kUsageError, "\"" + text + "\" is not a record number");
    return n;
}

int Command::run(const std::vector<std::string>& args)
{
    // A verb that is not known, or that has the wrong number of positional arguments, ends at
    // usage(); for example "lib list A B" has two positional arguments.
    if (args.empty())
        return usage();
    // splitArguments has already reported what was wrong.
    if (!splitArguments({args.begin() + 1, args.end()}))
        return kUsageError;
    const std::string& verb = args[0];
    if (keepWhole && verb != "import")
        return fail(kUsageError, "--keep-whole belongs to lib import");
    if (name && verb != "list" && verb != "rm" && verb != "rename")
        return fail(kUsageError, "--name belongs to lib list, lib rm and lib rename");
    // --categories on a verb that does not use it gets only the usage text.
    if (categories && verb != "list" && verb != "add" && verb != "import")
        return usage();
    if (verb == "list" && positional.size() <= 1)
        return list();
    if (verb == "add" && positional.size() >= 2)
        return add();
    if (verb == "import" && positional.size() >= 2)
        return import();
    if (verb == "dups" && positional.size() == 1)
        return dups();
    if (verb == "extract" && positional.size() == 3)
        return extract();
    if (verb == "rm" && positional.size() >= 2)
        return remove();
    if (verb == "rename" && positional.size() == 3)
        return rename();
    return usage();
}

// Accepts both "--key=value" and "--key value". The key is the text before the first '=', so
// "--name=brass" gives the key "--name" and the value "brass".
bool Command::splitArguments(const std::vector<std::string>& args)
{
    struct Option {
        std::string_view name;
        std::optional<std::string>* value;  // null: a switch
        const char* example;
    };
    const Option options[] = {
        {"--categories", &categories, "a list of categories, such as --categories Strings,Pad"},
        {"--name", &name, "a part of a voice name, such as --name brass"},
        {"--keep-whole", nullptr, nullptr},
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (!arg.starts_with("--")) {
            positional.emplace_back(arg);
            continue;
        }
        const std::string_view key = arg.substr(0, arg.find('='));
        const Option* option = std::find_if(std::begin(options), std::end(options),
                                            [&](const Option& o) { return o.name == key; });
        if (option == std::end(options)) {
            fail(kUsageError, "unknown option " + std::string(arg));
            return false;
        }
        // --keep-whole is the only switch, so it is set directly. A switch may be repeated, but it
        // may not take "=value".
        if (option->value == nullptr) {
            if (key != arg) {
                fail(kUsageError, std::string(key) + " takes no value");
                return false;
            }
            keepWhole = true;
            continue;
        }
        std::string value;
        // An empty value such as "--name=" still counts as given.
        if (key != arg) {
            value = std::string(arg.substr(key.size() + 1));
        } else if (i + 1 == args.size()) {
            fail(kUsageError, std::string(key) + " needs " + option->example);
            return false;
        } else {
            // The next argument is taken as the value even when it starts with "--", so "--name
            // --keep-whole" sets the name to "--keep-whole".
            value = args[++i];
        }
        if (*option->value) {
            fail(kUsageError, std::string(key) + " is given twice");
            return false;
        }
        *option->value = value;
    }
    return true;
}

std::optional<std::uint32_t> Command::requiredCategories(const char* verb)
{
    if (!categories) {
        fail(kUsageError, std::string("lib ") + verb + " needs the voices' categories, such as --categories Strings,Pad");
        return std::nullopt;
    }
    // The mask is parsed only when --categories was given, since categoryMask reads `categories`
    // without checking.
    return categoryMask();
}

// Splits on commas and trims each piece before looking it up, so "Strings, Pad" sets both bits. An
// empty piece, as in "Strings,," or a trailing comma, fails as an empty name, and an unknown name
// fails with the list of every known caption.
std::optional<std::uint32_t> Command::categoryMask()
{
    std::uint32_t mask = 0;
    std::string_view rest = *categories;
    while (true) {
        const std::size_t comma = rest.find(',');
        const std::string_view name = trimmed(rest.substr(0, comma));
        const int index = categoryByName(name);
        if (index < 0) {
            std::string known;
            for (std::string_view k : kCategoryNames)
                known += (known.empty() ? "" : ", ") + std::string(k);
            fail(kUsageError, name.empty() ? "an empty category name in --categories"
                                           : "unknown category \"" + std::string(name) + "\" (the categories are "
                                                 + known + ")");
            return std::nullopt;
        }
        mask |= categoryBit(static_cast<std::size_t>(index));
        if (comma == std::string_view::npos)
            return mask;
        rest.remove_prefix(comma + 1);
    }
}

bool Command::scanExisting(const std::string& path, std::vector<RecordSummary>& records)
{
    if (!libraryExists(path))
        return false;
    // Any scan failure has already been reported when false is returned.
    if (const LibraryResult scanned = VoiceLibrary(path).scanRecords(records); !scanned) {
        fail(kFailed, scanned.error());
        return false;
    }
    return true;
}

bool Command::libraryExists(const std::string& path)
{
    // An error while checking counts as the library not existing.
    std::error_code error;
    if (std::filesystem::exists(path, error))
        return true;
    fail(kFailed, path + ": no such library file");
    return false;
}

int Command::list()
{
    std::uint32_t filter = 0;
    if (categories) {
        const std::optional<std::uint32_t> mask = categoryMask();
        if (!mask)
            return kUsageError;
        filter = *mask;
    }
    const std::string path = positional.empty() ? std::string(kLibraryFileName) : positional[0];
    std::vector<RecordSummary> records;
    if (!scanExisting(path, records))
        return kFailed;
    // The width is the number of digits of the highest record number: 120 records end at 119 and
    // give width 3, while an empty library gives width 1.
    const int width = static_cast<int>(std::to_string(records.empty() ? 0 : records.size() - 1).size());
    // filterRecords gives indexes into `records`, which are also the record numbers printed.
    for (const int n : filterRecords(records, filter, name.value_or(""))) {
        const RecordSummary& record = records[static_cast<std::size_t>(n)];
        out << std::setw(width) << n << "  " << record.name;
        const std::string names = categoryText(record.categories);
        if (!names.empty())
            out << "  " << names;
        out << '\n';
    }
    return 0;
}

int Command::add()
{
    const std::optional<std::uint32_t> mask = requiredCategories("add");
    if (!mask)
        return kUsageError;
    const std::string& path = positional[0];
    const std::vector<std::string> files(positional.begin() + 1, positional.end());

    // Every file is read before anything is written, so a bad file in a
    // folder's worth leaves the library as it was. Every voice of a file of
    // several messages is added; the messages that are not voices are named.
    std::vector<VoiceParameters> voices;
    // The index of the file each voice came from, so that a failed append can name the file.
    std::vector<std::size_t> fileOf;
    bool allRead = true;
    // Non-voice messages do not stop the add, but they make the exit status 1 afterwards.
    int leftOut = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const VoiceSource source = readVoiceSource(files[i]);
        for (const std::string& fault : source.faults)
            fail(kFailed, files[i] + ": " + fault);
        allRead = allRead && source.faults.empty();
        for (const std::string& message : source.leftOut)
            fail(kFailed, files[i] + ": " + message + ", left out");
        leftOut += static_cast<int>(source.leftOut.size());
        for (const SourceVoice& voice : source.voices) {
            voices.push_back(voice.voice);
            fileOf.push_back(i);
        }
    }
    // Each fault has already been named above; any of them means nothing is written.
    if (!allRead)
        return fail(kFailed, "nothing was added to " + path);

    VoiceLibrary library(path);
    // Checked before the lock is taken, so a path that is not a library fails without locking.
    if (const LibraryResult isLibrary = library.checkIsLibrary(); !isLibrary)
        return fail(kFailed, isLibrary.error());
    // Held over the whole batch, so that the numbers said are the records added.
    const LibraryLock lock(library);
    if (!lock)
        return fail(kFailed, lock.result().error() + " Nothing was added to " + path);
    // One flush to the disk for the whole batch, not one per record.
    library.setFlushEachWrite(false);
    VoiceParameters current;
    VoiceData data(current);
    // The records added are numbered from `first` on: with 10 records and 3 voices added, they are
    // records 10 to 12.
    const int first = library.recordCount();
    for (std::size_t i = 0; i < voices.size(); ++i) {
        current = voices[i];
        if (const LibraryResult added = library.appendRecord(*mask, data); !added) {
            fail(kFailed, added.error());
            // After a failed append, the records already added are flushed. A flush failure is
            // reported only when at least one record was added. Failing at i = 2 of 5 reports that
            // voice 3 and the voices after it were not added, and that 2 of 5 were added.
            if (const LibraryResult flushed = library.flushToDisk(); !flushed && i > 0)
                fail(kFailed, flushed.error());
            return fail(kFailed, "voice " + std::to_string(i + 1) + " (of " + files[fileOf[i]]
                                     + ") and the voices after it were not added (" + std::to_string(i) + " of "
                                     + std::to_string(voices.size()) + " added)");
        }
    }
    if (const LibraryResult flushed = library.flushToDisk(); !flushed)
        return fail(kFailed, flushed.error());
    const int last = library.recordCount() - 1;
    out << "Added " << voices.size() << (voices.size() == 1 ? " voice" : " voices") << " to " << path << " as record"
        << (first == last ? " " + std::to_string(last) : "s " + std::to_string(first) + " to " + std::to_string(last))
        << '\n';
    // The voices were added, but the left-out messages still make the exit status 1.
    if (leftOut > 0)
        return fail(kFailed, std::to_string(leftOut) + (leftOut == 1 ? " message that is not a voice was" : " messages that are not voices were")
                                 + " left out (named above)");
    return 0;
}

int Command::import()
{
    const std::optional<std::uint32_t> mask = requiredCategories("import");
    if (!mask)
        return kUsageError;
    const std::string& path = positional[0];
    VoiceLibrary library(path);
    const ImportReport report =
        importVoiceFiles(library, {positional.begin() + 1, positional.end()}, *mask, keepWhole);
    for (const std::string& problem : report.problems)
        err << "morvane-syx: " << problem << '\n';
    if (report.refused) {
        std::string text = report.summary(path);
        if (report.canKeepWhole())
            text += " Add --keep-whole to import them.";
        return fail(kFailed, text);
    }
    out << report.summary(path) << '\n';
    return report.leftOutMessages > 0 ? kFailed : 0;
}

int Command::dups()
{
    const std::string& path = positional[0];
    std::vector<RecordSummary> records;
    // The names are scanned first so the groups can be printed with them; the lock comes after, so
    // records may change in between.
    if (!scanExisting(path, records))
        return kFailed;
    VoiceLibrary library(path);
    // Held while the kept hashes are brought up to date and the records read.
    const LibraryLock lock(library);
    if (!lock)
        return fail(kFailed, lock.result().error());
    DuplicateIndex index(library);
    DuplicateIndex::Groups groups;
    if (const LibraryResult found = index.groups(groups); !found)
        return fail(kFailed, found.error());
    const auto print = [&](const char* title, const std::vector<std::vector<int>>& list) {
        out << title << " (" << list.size() << (list.size() == 1 ? " group" : " groups") << ")\n";
        for (const std::vector<int>& group : list) {
            out << ' ';
            for (std::size_t i = 0; i < group.size(); ++i) {
                const int n = group[i];
                // A record number beyond the earlier scan prints an empty name instead of reading
                // past `records`.
                const std::string name = n < static_cast<int>(records.size())
                                             ? records[static_cast<std::size_t>(n)].name : std::string();
                // Together with the ' ' before the loop, each group line starts with two spaces.
                out << (i == 0 ? " " : ", ") << n << " \"" << name << '"';
            }
            out << '\n';
        }
    };
    print("The same voice", groups.exact);
    print("The same but for the name", groups.nameOnly);
    return 0;
}

bool Command::namedRecords(VoiceLibrary& library, const std::vector<int>& numbers, std::vector<LibraryRecord>& records)
{
    if (!name)
        return true;
    // Only trailing spaces are dropped, on both sides, so "Brass" matches a stored "Brass     ".
    // An all-space name becomes empty, because npos + 1 wraps to 0.
    const auto trimmed = [](std::string text) {
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    };
    for (const int n : numbers) {
        LibraryRecord record;
        // Any read failure stops everything before the library is changed.
        if (const LibraryResult read = library.readRecord(n, record); !read) {
            fail(kFailed, read.error() + " Nothing was done.");
            return false;
        }
        const std::string there = trimmed(summarize(record).name);
        if (there != trimmed(*name)) {
            fail(kFailed, "record " + std::to_string(n) + " of " + library.path() + " is \"" + there + "\", not \""
                              + trimmed(*name) + "\" (another program may have changed the library); nothing was done");
            return false;
        }
        // The records are kept in the order of `numbers`, so they line up with the numbers passed
        // to removeRecords or renameRecord. Without --name, the list stays empty.
        records.push_back(record);
    }
    return true;
}

int Command::remove()
{
    const std::string& path = positional[0];
    std::vector<int> numbers;
    // Every number is checked before the library is touched, so one bad number is a usage error
    // and nothing is removed.
    for (std::size_t i = 1; i < positional.size(); ++i) {
        const std::optional<int> n = recordArgument(positional[i]);
        if (!n)
            return kUsageError;
        numbers.push_back(*n);
    }
    if (!libraryExists(path))
        return kFailed;
    VoiceLibrary library(path);
    std::vector<LibraryRecord> expected;
    if (!namedRecords(library, numbers, expected))
        return kFailed;
    if (const LibraryResult removed = library.removeRecords(numbers, expected); !removed)
        return fail(kFailed, removed.error());
    // Sorting and dropping duplicates only affect the count printed: "rm LIB 4 2 4" reports 2
    // voices removed. removeRecords was given the numbers as typed.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    out << "Removed " << numbers.size() << (numbers.size() == 1 ? " voice" : " voices") << " from " << path << '\n';
    return 0;
}

int Command::rename()
{
    return onRecord([this](VoiceLibrary& library, int n) {
        std::vector<LibraryRecord> expected;
        if (!namedRecords(library, {n}, expected))
            return kFailed;
        // The new name is the third positional argument. Without --name, no expected record is
        // passed.
        if (const LibraryResult renamed = library.renameRecord(n, positional[2], expected.empty() ? nullptr : &expected[0]);
            !renamed)
            return fail(kFailed, renamed.error());
        return 0;
    });
}

int Command::onRecord(const std::function<int(VoiceLibrary& library, int n)>& act)
{
    const std::string& path = positional[0];
    // The record number is checked before the library is, so a bad number is a usage error even
    // when the library is missing.
    const std::optional<int> n = recordArgument(positional[1]);
    if (!n)
        return kUsageError;
    if (!libraryExists(path))
        return kFailed;
    VoiceLibrary library(path);
    return act(library, *n);
}

int Command::extract()
{
    return onRecord([this](VoiceLibrary& library, int n) {
        // Refuses to write the voice file over the library itself.
        if (isSameFile(positional[2], library.path()))
            return fail(kFailed, positional[2] + ": it is the library itself; nothing was written");
        VoiceParameters voice;
        VoiceData data(voice);
        if (const LibraryResult loaded = library.loadRecord(n, data); !loaded)
            return fail(kFailed, loaded.error());
        if (std::string why; !writeVoiceFile(positional[2], data, &why))
            return fail(kFailed, positional[2] + ": " + why);
        return 0;
    });
}

} // namespace

int runLibraryCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    // A fresh Command for each call, so options parsed for one call do not carry over to the next.
    return Command(out, err).run(args);
}

} // namespace morvane
