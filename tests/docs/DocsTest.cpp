// The documents that describe the programs against the programs: what each
// program's --help names is what its manual page describes, each help lays
// its entries out in one column, and the .syx file type claims the dumps of
// these instruments and no other System Exclusive file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace {

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "cannot read " << path;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Run {
    int status = -1;
    std::string out;
};

Run runProgram(const std::string& command)
{
    Run run;
    // No window is made for --help; Qt's and the sanitizer's leftovers at
    // the end are none of the help's business.
    FILE* pipe = ::popen(("QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 " + command + " 2>/dev/null").c_str(),
                         "r");
    if (pipe == nullptr)
        return run;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        run.out.append(buffer, n);
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

// Runs of white space as one space, as a reader (and man) sees them.
std::string squeezed(const std::string& text)
{
    return std::regex_replace(text, std::regex("\\s+"), " ");
}

// The text of one line of a manual page as man shows it: a font macro's
// arguments joined (.BR and the like alternate fonts without a space, .B
// and .I keep their spaces), font changes dropped, \- a hyphen.
std::string renderManLine(const std::string& line)
{
    std::string text = line;
    if (!line.empty() && line[0] == '.') {
        const std::size_t space = line.find(' ');
        const std::string macro = line.substr(1, space == std::string::npos ? std::string::npos : space - 1);
        std::vector<std::string> arguments;
        for (std::size_t i = space == std::string::npos ? line.size() : space; i < line.size();) {
            if (line[i] == ' ') {
                ++i;
                continue;
            }
            std::string argument;
            if (line[i] == '"') {
                for (++i; i < line.size(); ++i) {
                    if (line[i] == '"' && i + 1 < line.size() && line[i + 1] == '"')
                        argument += line[++i];
                    else if (line[i] == '"')
                        break;
                    else
                        argument += line[i];
                }
                ++i;
            } else {
                for (; i < line.size() && line[i] != ' '; ++i)
                    argument += line[i];
            }
            arguments.push_back(argument);
        }
        static const std::set<std::string> fontMacros = {"B", "I", "BI", "BR", "IB", "IR", "RB", "RI"};
        const std::string separator = macro == "B" || macro == "I" ? " " : "";
        text.clear();
        // .TP, .SH, .PP and the like carry no text of their own here.
        for (std::size_t a = 0; fontMacros.contains(macro) && a < arguments.size(); ++a)
            text += (a == 0 ? "" : separator) + arguments[a];
    }
    text = std::regex_replace(text, std::regex(R"(\\f[BIRP])"), "");
    text = std::regex_replace(text, std::regex(R"(\\\(em)"), "-");
    text = std::regex_replace(text, std::regex(R"(\\&)"), "");
    return std::regex_replace(text, std::regex(R"(\\-)"), "-");
}

struct ManPage {
    std::vector<std::string> commandTags;   // the tags of the COMMANDS section
    std::vector<std::string> tags;          // every tag of every section
    std::string text;                       // the whole page, spaces squeezed
};

ManPage readManPage(const std::string& path)
{
    ManPage page;
    const std::vector<std::string> source = lines(readText(path));
    std::string section;
    for (std::size_t i = 0; i < source.size(); ++i) {
        if (source[i].starts_with(".SH "))
            section = source[i].substr(4);
        if (source[i] == ".TP" && i + 1 < source.size()) {
            page.tags.push_back(renderManLine(source[i + 1]));
            if (section == "COMMANDS")
                page.commandTags.push_back(page.tags.back());
        }
        if (source[i].starts_with(".SH") || source[i].starts_with(".TH"))
            continue;
        page.text += renderManLine(source[i]) + ' ';
    }
    page.text = squeezed(page.text);
    return page;
}

// "lib list" of "lib list [LIBRARY] [--name TEXT]": the lower-case words a
// command line starts with.
std::string commandWords(const std::string& synopsis)
{
    static const std::regex words("^([a-z]+( [a-z]+)*)( |$)");
    std::smatch match;
    return std::regex_search(synopsis, match, words) ? match[1].str() : std::string();
}

std::set<std::string> optionsIn(const std::string& text)
{
    static const std::regex option("--[a-z][a-z-]*[a-z]");
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
        found.insert(it->str());
    return found;
}

struct Program {
    const char* name;
    std::string binary;
    std::string page;
    std::vector<std::string> facts;   // said alike by the help and the page
};

const std::vector<Program>& programs()
{
    static const std::vector<Program> all = {
        {"morvane", MORVANE_BIN, "man/morvane.1",
         // where the library is when none is named
         {"the folder the program starts from", "$XDG_DATA_HOME/morvane"}},
        {"morvane-syx", MORVANE_SYX, "man/morvane-syx.1", {}},
        {"morvane-sim", MORVANE_SIM, "man/morvane-sim.1", {}},
    };
    return all;
}

std::string helpOf(const Program& program)
{
    const Run run = runProgram(program.binary + " --help");
    EXPECT_EQ(run.status, 0) << program.name << " --help";
    EXPECT_FALSE(run.out.empty()) << program.name << " --help printed nothing";
    return run.out;
}

// The commands a morvane-syx help names: "lib list" of its line
// "  morvane-syx lib list [LIBRARY] ...".
std::set<std::string> helpCommands(const Program& program, const std::string& help)
{
    std::set<std::string> commands;
    const std::string lead = std::string(program.name) + " ";
    for (const std::string& line : lines(help)) {
        const std::size_t at = line.find(lead);
        if (at == std::string::npos || line.find_first_not_of(' ') != at)
            continue;
        if (const std::string command = commandWords(line.substr(at + lead.size())); !command.empty())
            commands.insert(command);
    }
    return commands;
}

TEST(HelpAndManualPage, NameTheSameCommandsAndOptions)
{
    for (const Program& program : programs()) {
        SCOPED_TRACE(program.name);
        const std::string help = helpOf(program);
        const ManPage page = readManPage(std::string(MORVANE_SOURCE_DIR) + "/" + program.page);
        ASSERT_FALSE(page.tags.empty()) << program.page << " describes nothing";

        std::set<std::string> pageCommands;
        for (const std::string& tag : page.commandTags)
            if (const std::string command = commandWords(tag); !command.empty())
                pageCommands.insert(command);
        const std::set<std::string> commands = helpCommands(program, help);
        for (const std::string& command : commands)
            EXPECT_TRUE(pageCommands.contains(command)) << program.page << " does not describe the command " << command;
        for (const std::string& command : pageCommands)
            EXPECT_TRUE(commands.contains(command)) << "--help does not name the command " << command << " of "
                                                    << program.page;

        std::string tagText;
        for (const std::string& tag : page.tags)
            tagText += tag + '\n';
        const std::set<std::string> pageOptions = optionsIn(tagText);
        const std::set<std::string> options = optionsIn(help);
        for (const std::string& option : options)
            EXPECT_TRUE(pageOptions.contains(option)) << program.page << " does not describe " << option;
        for (const std::string& option : pageOptions)
            EXPECT_TRUE(options.contains(option)) << "--help does not name " << option << " of " << program.page;

        for (const std::string& fact : program.facts) {
            EXPECT_NE(squeezed(help).find(fact), std::string::npos) << "--help does not say " << fact;
            EXPECT_NE(page.text.find(fact), std::string::npos) << program.page << " does not say " << fact;
        }
    }
}

// An entry is a line indented by two spaces: a command or an option with its
// arguments, then its description, on the same line after a gap or on the
// lines below. Every description of a help starts in one column.
TEST(Help, GivesEveryEntryADescriptionInOneColumn)
{
    for (const Program& program : programs()) {
        SCOPED_TRACE(program.name);
        const std::vector<std::string> help = lines(helpOf(program));
        std::size_t column = 0;   // of the descriptions, once one is seen
        const auto descriptionAt = [&](std::size_t at, const std::string& line) {
            if (column == 0)
                column = at;
            EXPECT_EQ(at, column) << "a description out of its column: " << line;
        };
        int entries = 0;
        for (std::size_t i = 0; i < help.size(); ++i) {
            const std::string& line = help[i];
            const std::size_t indent = line.find_first_not_of(' ');
            if (indent == std::string::npos || indent == 0)
                continue;
            if (indent != 2) {
                ADD_FAILURE() << "a description with no entry above it: " << line;
                continue;
            }
            ++entries;
            const std::size_t gap = line.find("  ", indent);
            if (gap != std::string::npos) {
                descriptionAt(line.find_first_not_of(' ', gap), line);
            } else if (i + 1 < help.size() && help[i + 1].find_first_not_of(' ') > 2
                       && help[i + 1].find_first_not_of(' ') != std::string::npos) {
                descriptionAt(help[i + 1].find_first_not_of(' '), help[i + 1]);
            } else {
                ADD_FAILURE() << "an entry with no description: " << line;
                continue;
            }
            // The lines that carry the description on.
            for (; i + 1 < help.size(); ++i) {
                const std::size_t next = help[i + 1].find_first_not_of(' ');
                if (next == std::string::npos || next <= 2)
                    break;
                descriptionAt(next, help[i + 1]);
            }
        }
        EXPECT_GT(entries, 0) << "the help lists no entry";
    }
}

// The match rules of a shared-mime-info <magic>, as far as the file type
// uses them: sibling matches of the byte, big16 and big32 types, each with
// an optional mask, at one offset.
struct Match {
    std::size_t bytes;
    std::uint32_t value;
    std::uint32_t mask;
    std::size_t offset;
};

std::vector<Match> readMagic(const std::string& xml)
{
    std::vector<Match> matches;
    const std::size_t begin = xml.find("<magic");
    const std::size_t end = xml.find("</magic>");
    EXPECT_NE(begin, std::string::npos) << "the file type has no magic";
    if (begin == std::string::npos || end == std::string::npos)
        return matches;
    const std::string magic = xml.substr(begin, end - begin);
    static const std::regex element("<match\\b([^>]*)>");
    static const std::regex attribute("(\\w+)=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(magic.begin(), magic.end(), element); it != std::sregex_iterator(); ++it) {
        const std::string attributes = (*it)[1].str();
        EXPECT_TRUE(attributes.ends_with("/")) << "a match with matches inside it is not read here: " << it->str();
        std::map<std::string, std::string> given;
        for (auto a = std::sregex_iterator(attributes.begin(), attributes.end(), attribute); a != std::sregex_iterator();
             ++a)
            given[(*a)[1].str()] = (*a)[2].str();
        const std::string type = given["type"], value = given["value"], mask = given["mask"], offset = given["offset"];
        const std::size_t bytes = type == "byte" ? 1 : type == "big16" ? 2 : type == "big32" ? 4 : 0;
        EXPECT_NE(bytes, 0u) << "a match of type \"" << type << "\" is not read here";
        EXPECT_EQ(offset.find(':'), std::string::npos) << "a range of offsets is not read here";
        if (bytes == 0)
            continue;
        const std::uint32_t all = bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1;
        matches.push_back({bytes, static_cast<std::uint32_t>(std::stoul(value, nullptr, 0)),
                           mask.empty() ? all : static_cast<std::uint32_t>(std::stoul(mask, nullptr, 0)),
                           static_cast<std::size_t>(std::stoul(offset.empty() ? "0" : offset))});
    }
    return matches;
}

bool claims(const std::vector<Match>& magic, const std::string& head)
{
    for (const Match& m : magic) {
        if (head.size() < m.offset + m.bytes)
            continue;
        std::uint32_t read = 0;
        for (std::size_t b = 0; b < m.bytes; ++b)
            read = read << 8 | static_cast<unsigned char>(head[m.offset + b]);
        if ((read & m.mask) == (m.value & m.mask))
            return true;
    }
    return false;
}

TEST(SysExFileType, ClaimsTheDumpsOfTheseInstrumentsAndNoOtherFile)
{
    const std::vector<Match> magic = readMagic(readText(std::string(MORVANE_SOURCE_DIR) + "/desktop/morvane-sysex.xml"));
    ASSERT_FALSE(magic.empty());

    // Real files: voices of both layouts, a bank, a multi on device 2.
    int fixtures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(MORVANE_FIXTURES)) {
        if (entry.path().extension() != ".syx")
            continue;
        ++fixtures;
        EXPECT_TRUE(claims(magic, readText(entry.path().string()).substr(0, 16))) << entry.path();
    }
    EXPECT_GE(fixtures, 4) << "the instrument files are missing from " << MORVANE_FIXTURES;

    struct Case {
        const char* what;
        std::string head;
        bool claimed;
    };
    const Case cases[] = {
        {"a voice dump on device 16", std::string("\xF0\x43\x0F\x7E\x04\x48", 6), true},
        {"another maker's message", std::string("\xF0\x41\x10\x42\x12\x40", 6), false},
        {"a dump request of these instruments", std::string("\xF0\x43\x20\x7E\x4C\x4D", 6), false},
        {"this maker's message of another kind", std::string("\xF0\x43\x10\x4C\x00\x00", 6), false},
        {"a MIDI file", std::string("MThd\x00\x00\x00\x06", 8), false},
        {"a file shorter than the header", std::string("\xF0\x43", 2), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(claims(magic, c.head), c.claimed) << c.what;
}

} // namespace
