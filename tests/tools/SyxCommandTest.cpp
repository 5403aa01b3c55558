// The voice tool as a user runs it: exit codes, output, files written or not.
#include "MessageFiles.h"
#include "RandomVoice.h"
#include "ShellRun.h"
#include "VoiceBank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using ToolRun = morvane::test::ShellRun;

// Each test gets its own folder under the system temp folder, made in SetUp and removed with all
// it holds in TearDown; run sends the tool's standard error through stderr.txt there.
class SyxCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the name keeps test processes that run at the same time from sharing a
        // folder.
        dir = fs::temp_directory_path() / ("morvane-syx-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    ToolRun run(const std::string& arguments)
    {
        return morvane::test::runInShell(std::string(MORVANE_SYX) + " " + arguments, (dir / "stderr.txt").string());
    }
    std::string slurp(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        // Reads the whole file as bytes; a file that cannot be opened gives an empty string.
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::string file(const std::string& name, const std::string& content)
    {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the returned path reaches the tool.
        std::ofstream(dir / name, std::ios::binary) << content;
        return (dir / name).string();
    }

    fs::path dir;
};

} // namespace

TEST_F(SyxCommand, BuildThenJsonAndShow)
{
    const std::string json = file("v.json", R"({"common": {"name": "Brass 1", "effectType": 15, "effectDepth": 3,
                                                 "voiceConfig": 1}})");
    const std::string out = (dir / "v.syx").string();
    // The JSON names no layout and sets only a few common fields.
    const ToolRun build = run("build " + json + " " + out);
    ASSERT_EQ(0, build.status) << build.err;
    // 592 bytes is the SY-22/SY-35 voice size that show reports below for a JSON with no layout.
    EXPECT_EQ(592u, fs::file_size(out));

    const ToolRun show = run("show " + out);
    ASSERT_EQ(0, show.status) << show.err;
    // The seven-character name comes back padded to eight with a space, and effect type 15 is
    // shown by name with its depth.
    for (const char* line : {"SY-22/SY-35, 592 bytes", "\"Brass 1 \"", "Checksum:       correct", "Inner checksum: correct", "A-B-C-D",
                             "Distortion & Reverb, depth 3"})
        EXPECT_NE(std::string::npos, show.out.find(line)) << line << "\n" << show.out;

    const ToolRun back = run("json " + out);
    ASSERT_EQ(0, back.status) << back.err;
    // The printed JSON keeps the effect type as a number.
    EXPECT_NE(std::string::npos, back.out.find("\"effectType\": 15"));
    // Rebuilding from the printed JSON gives the same voice.
    const std::string again = (dir / "again.syx").string();
    const ToolRun rebuilt = run("build " + file("back.json", back.out) + " " + again);
    ASSERT_EQ(0, rebuilt.status) << rebuilt.err;
    // The rebuilt file prints the same JSON again, so json and build undo each other.
    EXPECT_EQ(back.out, run("json " + again).out);
}

// The reset voice as the instrument's own message, byte for byte: its head,
// its name, vectors of zeros and the closing bytes where a whole voice puts
// them (an optimised build once wrote them at 188-191 and reported success).
TEST_F(SyxCommand, BuildOfTheResetVoiceGivesTheKnownMessage)
{
    const std::string out = (dir / "reset.syx").string();
    const ToolRun build = run("build " + file("empty.json", "{}") + " " + out);
    ASSERT_EQ(0, build.status) << build.err;
    const std::string m = slurp(out);
    ASSERT_EQ(592u, m.size());
    // Bytes 0 to 17 are fixed, byte 18 is not compared and bytes 19 to 26 hold the reset name; the
    // zero run covers bytes 185 to 586 (185 + 402 = 587), and bytes 587 to 591 close the 592-byte
    // message.
    EXPECT_EQ(std::string("\xF0\x43\x00\x7E\x04\x48PK  2203AE\x01\x25", 18), m.substr(0, 18));
    EXPECT_EQ("12345678", m.substr(19, 8));
    EXPECT_EQ(std::string(402, '\0'), m.substr(185, 402)) << "vector speeds and both vectors";
    EXPECT_EQ(std::string("\x00\x01\x37\x56\xF7", 5), m.substr(587, 5)) << "0, inner checksum, checksum, F7";
}

TEST_F(SyxCommand, ShowsAWrongChecksumAndAForeignByteCount)
{
    const std::string out = (dir / "v.syx").string();
    ASSERT_EQ(0, run("build " + file("v.json", "{}") + " " + out).status);
    std::string bytes = slurp(out);
    // One bit flipped inside the name must make the tool report both checksums wrong.
    bytes[20] = static_cast<char>(bytes[20] ^ 1);
    // Byte 5 is part of the byte count the message states, so show must report a count that
    // disagrees with what the message holds.
    bytes[5] = 0x49;
    const ToolRun show = run("show " + file("bad.syx", bytes));
    // show still exits 0: a damaged message is reported, not refused.
    EXPECT_EQ(0, show.status);
    EXPECT_NE(std::string::npos, show.out.find("Checksum:       wrong")) << show.out;
    EXPECT_NE(std::string::npos, show.out.find("Inner checksum: wrong")) << show.out;
    EXPECT_NE(std::string::npos, show.out.find("585 (the message holds 584)")) << show.out;
}

TEST_F(SyxCommand, BadInputGetsOneLineAndWritesNothing)
{
    const std::string out = (dir / "out.syx").string();
    // A folder with a .syx name, so that the kind of file decides and not its name.
    fs::create_directories(dir / "folder.syx");
    // 2 + 598 + 1 = 601 bytes, framed like a System Exclusive message but with another maker's
    // byte after F0.
    const std::string foreign = file("other-maker.syx", "\xF0\x41" + std::string(598, '\x10') + "\xF7");
    const std::string readOnly = file("read-only.syx", "keep");
    // Owner read only: build must fail with "cannot write" and the file must keep its four bytes.
    fs::permissions(readOnly, fs::perms::owner_read);
    struct Case {
        std::string arguments;
        const char* message;
    };
    const Case cases[] = {
        {"json " + (dir / "missing.syx").string(), "there is no such file"},
        {"json " + file("nof0.syx", "hello"), "no System Exclusive"},
        {"show " + file("short.syx", std::string("\xF0\x43\x00\x7E\xF7", 5)), "too short"},
        {"show " + (dir / "folder.syx").string(), "not a regular file"},
        {"json /dev/zero", "not a regular file"},
        {"show " + foreign, "the file holds another maker's message (0x41), not a voice"},
        {"build " + (dir / "missing.json").string() + " " + out, "there is no such file"},
        {"build " + file("bad.json", "{\"common\": ") + " " + out, "not valid JSON"},
        {"build " + file("range.json", R"({"common": {"bendRange": 99}})") + " " + out, "outside 0..12"},
        {"build " + file("layout.json", R"({"layout": "sy35"})") + " " + out, "layout must be"},
        {"build " + file("mask.json", R"({"layout": "tg33", "kept": {"byte37": 1}})") + " " + out,
         "kept.byte37 = 1 sets bits outside 0x0C"},
        {"build " + file("other.json", R"({"layout": "tg33", "common": {"effectDepth": 2}})") + " " + out,
         "common.effectDepth belongs to the SY-22/SY-35 layout"},
        {"build " + file("ok.json", "{}") + " " + (dir / "no-folder" / "x.syx").string(), "cannot write"},
        {"build " + file("ok.json", "{}") + " " + readOnly, "cannot write"},
        {"build " + (dir / "folder.syx").string() + " " + out, "not a regular file"},
        {"build /dev/zero " + out, "not a regular file"},
    };
    // Every case must exit 1 with exactly one line on standard error holding its message, and none
    // may create out, the build cases included.
    for (const Case& c : cases) {
        const ToolRun r = run(c.arguments);
        EXPECT_EQ(1, r.status) << c.arguments;
        EXPECT_NE(std::string::npos, r.err.find(c.message)) << c.arguments << ": " << r.err;
        EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
        EXPECT_FALSE(fs::exists(out)) << c.arguments;
    }
    EXPECT_EQ("keep", slurp(readOnly));
    // No command, or a command without its files, is a usage error with status 2, apart from the
    // status 1 of bad input.
    EXPECT_EQ(2, run("").status);
    EXPECT_EQ(2, run("json").status);
}

TEST_F(SyxCommand, ReadsARealTg33File)
{
    // MORVANE_FIXTURES names the folder of real dumps; a missing one fails the test instead of
    // skipping it.
    const fs::path fixture = fs::path(MORVANE_FIXTURES) / "tg33-init-voice.syx";
    ASSERT_TRUE(fs::exists(fixture)) << "missing test data: " << fixture;
    const ToolRun show = run("show " + fixture.string());
    ASSERT_EQ(0, show.status) << show.err;
    EXPECT_NE(std::string::npos, show.out.find("TG-33, 605 bytes"));
    EXPECT_NE(std::string::npos, show.out.find("\"Untitled\""));
    // The TG-33 file states a count of 605 while its message holds 597, and show prints both.
    EXPECT_NE(std::string::npos, show.out.find("605 (the message holds 597)"));
    // The TG-33 layout has no inner checksum, unlike the SY voices.
    EXPECT_NE(std::string::npos, show.out.find("Inner checksum: none in this layout")) << show.out;
}

TEST_F(SyxCommand, TheRealSy22DumpShowsBothChecksumsAndRebuildsByteForByte)
{
    const fs::path fixture = fs::path(MORVANE_FIXTURES) / "sy22-steel-voice.syx";
    ASSERT_TRUE(fs::exists(fixture)) << "missing test data: " << fixture;
    const ToolRun show = run("show " + fixture.string());
    ASSERT_EQ(0, show.status) << show.err;
    for (const char* line : {"\"Steel   \"", "Checksum:       correct", "Inner checksum: correct (0x0C)"})
        EXPECT_NE(std::string::npos, show.out.find(line)) << line << "\n" << show.out;

    const ToolRun json = run("json " + fixture.string());
    ASSERT_EQ(0, json.status) << json.err;
    const std::string rebuilt = (dir / "steel.syx").string();
    ASSERT_EQ(0, run("build " + file("steel.json", json.out) + " " + rebuilt).status);
    // The dump rebuilt from its own JSON must equal the real file byte for byte.
    EXPECT_EQ(slurp(fixture), slurp(rebuilt));

    // Zeros where the inner checksum goes, as other programs write them.
    std::string zeroed = slurp(fixture);
    zeroed[588] = zeroed[589] = 0;
    // show must tell zeroed inner checksum bytes apart from a wrong inner checksum.
    const ToolRun other = run("show " + file("zeroed.syx", zeroed));
    EXPECT_NE(std::string::npos, other.out.find("Inner checksum: absent (zero)")) << other.out;
}

// Every real TG-33 voice there is, through json and build: the same bytes,
// the bits no field explains and the envelope types included. SP*Pro33's
// file says 12 36 for its byte count; the voice is written with 04 55.
TEST_F(SyxCommand, EveryRealTg33VoiceRebuildsByteForByteFromItsJson)
{
    const fs::path spPro = fs::path(MORVANE_FIXTURES) / "tg33-sp-pro33-voice.syx";
    const morvane::BankRead bank = morvane::readVoiceBankFile(std::string(MORVANE_FIXTURES) + "/tg33-bank-backup.syx");
    // Both sources must be present and every bank slot must hold a whole voice, or the loop below
    // checks less than it claims.
    ASSERT_TRUE(fs::exists(spPro) && bank.wholeVoices() == morvane::kBankVoices) << "missing test data";

    struct Voice {
        std::string name;
        std::string given;     // the file json reads
        std::string expected;  // what build writes
    };
    std::vector<Voice> voices;
    std::string mended = slurp(spPro);
    // Elements of a braced list are evaluated left to right, so given copies the file as read
    // before replace rewrites bytes 4 and 5 of mended, and expected then copies the rewritten
    // string.
    voices.push_back({"SP*Pro33", mended, mended.replace(4, 2, "\x04\x55")});
    for (int slot = 0; slot < morvane::kBankVoices; ++slot) {
        const std::vector<std::uint8_t> dump = bank.bank.voiceDump(slot, 0);
        const std::string bytes(dump.begin(), dump.end());
        // Bank voices already carry the count build writes, so given and expected are the same
        // bytes.
        voices.push_back({"bank " + morvane::slotName(slot), bytes, bytes});
    }
    const std::string rebuilt = (dir / "rebuilt.syx").string();
    for (const Voice& v : voices) {
        const ToolRun json = run("json " + file("given.syx", v.given));
        ASSERT_EQ(0, json.status) << v.name << ": " << json.err;
        ASSERT_NE(std::string::npos, json.out.find("\"layout\": \"tg33\"")) << v.name;
        const ToolRun build = run("build " + file("voice.json", json.out) + " " + rebuilt);
        ASSERT_EQ(0, build.status) << v.name << ": " << build.err;
        // Rebuilding in the voice's own layout must print nothing on standard error.
        EXPECT_EQ("", build.err) << v.name;
        EXPECT_EQ(v.expected, slurp(rebuilt)) << v.name;
    }
}

// build --layout writes the other layout, converted, and says on standard
// error what changed; the layout the JSON names already, silently.
TEST_F(SyxCommand, BuildConvertsToTheLayoutAskedForAndSaysWhatChanged)
{
    const fs::path spPro = fs::path(MORVANE_FIXTURES) / "tg33-sp-pro33-voice.syx";
    ASSERT_TRUE(fs::exists(spPro)) << "missing test data: " << spPro;
    const ToolRun show = run("show " + spPro.string());
    // The effect shows in TG-33 terms, balance and send, which the first case below turns into an
    // SY depth.
    for (const char* line : {"TG-33, 605 bytes", "Effect:         Reverb Hall, balance 96, send 127"})
        EXPECT_NE(std::string::npos, show.out.find(line)) << line << "\n" << show.out;

    const std::string tg33 = file("tg33.json", run("json " + spPro.string()).out);
    const std::string sy = file("sy.json", R"({"common": {"name": "Deep", "effectType": 3, "effectDepth": 5}})");
    const std::string out = (dir / "out.syx").string();
    struct Case {
        std::string arguments;
        std::size_t size;
        const char* said;   // on standard error, or nothing
        const char* shown;
    };
    // Cases 1 and 2 convert and must say so on standard error in exactly these words; cases 3 and
    // 4 ask for the layout the JSON already has and must print nothing, and case 3 shows that
    // --layout may come before the files.
    const Case cases[] = {
        {"build " + tg33 + " " + out + " --layout sy", 592,
         "morvane-syx: converted to the SY-22/SY-35 layout: effect balance 96 and send 127 became effect depth 6; "
         "the bits only the TG-33 layout keeps (no field explains them) were left out\n",
         "Effect:         Reverb Hall, depth 6"},
        {"build " + sy + " " + out + " --layout tg33", 605,
         "morvane-syx: converted to the TG-33 layout: effect depth 5 became effect balance 53 and send 127\n",
         "balance 53, send 127"},
        {"build --layout sy " + sy + " " + out, 592, "", "depth 5"},
        {"build " + tg33 + " " + out + " --layout tg33", 605, "", "balance 96, send 127"},
    };
    for (const Case& c : cases) {
        const ToolRun build = run(c.arguments);
        ASSERT_EQ(0, build.status) << c.arguments << ": " << build.err;
        EXPECT_EQ(c.said, build.err) << c.arguments;
        EXPECT_EQ(c.size, fs::file_size(out)) << c.arguments;
        const ToolRun shown = run("show " + out);
        EXPECT_NE(std::string::npos, shown.out.find(c.shown)) << c.arguments << "\n" << shown.out;
    }
    // out still holds the last case's result, TG-33 to TG-33 from the SP*Pro33 JSON, so this check
    // depends on that case staying last in the table.
    EXPECT_TRUE(slurp(spPro).substr(6) == slurp(out).substr(6)) << "tg33 to tg33 changes nothing but the byte count";
    fs::remove(out);

    const std::string multi = std::string(MORVANE_FIXTURES) + "/tg33-multi-init-from-editor.syx";
    // Here size holds the expected exit status and shown is unused: 1 for refused values, 2 for a
    // missing --layout value or an unknown option.
    const Case refused[] = {
        {"build " + sy + " " + out + " --layout tg", 1, "--layout takes sy (SY-22/SY-35) or tg33 (TG-33)", ""},
        {"build " + file("m.json", run("json " + multi).out) + " " + out + " --layout sy", 1,
         "a multi is written in the TG-33 layout only", ""},
        {"build " + sy + " " + out + " --layout", 2, "usage", ""},
        {"build " + sy + " " + out + " --depth 3", 2, "usage", ""},
    };
    for (const Case& c : refused) {
        const ToolRun r = run(c.arguments);
        EXPECT_EQ(static_cast<int>(c.size), r.status) << c.arguments;
        EXPECT_NE(std::string::npos, r.err.find(c.said)) << c.arguments << ": " << r.err;
        EXPECT_FALSE(fs::exists(out)) << c.arguments;
    }
}

TEST_F(SyxCommand, RandomiseIsRepeatableWithASeedAndBlendReachesBothVoices)
{
    const fs::path steel = fs::path(MORVANE_FIXTURES) / "sy22-steel-voice.syx";
    ASSERT_TRUE(fs::exists(steel)) << "missing test data: " << steel;
    const std::string other = (dir / "other.syx").string();
    ASSERT_EQ(0, run("build " + file("o.json", R"({"common": {"name": "Other", "bendRange": 12}})") + " " + other).status);

    const std::string first = (dir / "r1.syx").string(), second = (dir / "r2.syx").string();
    // The same seed with the options in the other order must give the same bytes, so option order
    // does not matter.
    const ToolRun r1 = run("randomise " + steel.string() + " " + first + " --amount 40 --seed 7");
    ASSERT_EQ(0, r1.status) << r1.err;
    ASSERT_EQ(0, run("randomise " + steel.string() + " " + second + " --seed 7 --amount 40").status);
    EXPECT_EQ(slurp(first), slurp(second));
    EXPECT_NE(slurp(first), slurp(steel));
    // Randomise never touches the name.
    const auto name = [&](const std::string& path) {
        const std::string json = run("json " + path).out;
        const std::size_t at = json.find("\"name\"");
        return at == std::string::npos ? std::string() : json.substr(at, 20);
    };
    // Guards against both sides being empty, which would let the next check pass on nothing.
    EXPECT_FALSE(name(steel.string()).empty());
    EXPECT_EQ(name(steel.string()), name(first));

    // The ends of a blend are the two voices.
    const std::string blended = (dir / "b.syx").string();
    ASSERT_EQ(0, run("blend " + steel.string() + " " + other + " " + blended + " --mix 0").status);
    EXPECT_EQ(slurp(steel), slurp(blended));
    ASSERT_EQ(0, run("blend " + steel.string() + " " + other + " " + blended + " --mix 100").status);
    // At mix 100 the result is compared with the second voice through their JSON, not byte for
    // byte.
    EXPECT_EQ(run("json " + other).out, run("json " + blended).out);

    const std::string out = (dir / "out.syx").string();
    struct Case {
        std::string arguments;
        int status;
        const char* message;
    } cases[] = {
        {"randomise " + steel.string() + " " + out + " --amount 0", 1, "from 1 to 100"},
        {"randomise " + steel.string() + " " + out + " --amount 101", 1, "from 1 to 100"},
        {"randomise " + steel.string() + " " + out + " --amount x", 1, "from 1 to 100"},
        {"randomise " + steel.string() + " " + out, 1, "from 1 to 100"},
        {"randomise " + steel.string() + " " + out + " --amount 5 --seed -1", 1, "--seed"},
        {"randomise " + (dir / "missing.syx").string() + " " + out + " --amount 5", 1, "there is no such file"},
        {"blend " + steel.string() + " " + other + " " + out + " --mix 101", 1, "from 0 to 100"},
        {"blend " + steel.string() + " " + (dir / "missing.syx").string() + " " + out + " --mix 5", 1, "there is no such file"},
        {"randomise " + steel.string() + " --amount 5", 2, "usage"},
        {"blend " + steel.string() + " " + out + " --mix 5 --amount 3", 2, "usage"},
    };
    // Each refused run must exit with its status, name the problem and leave out unwritten:
    // --amount is required and runs from 1 to 100, --mix from 0 to 100, a negative seed is
    // refused, and an option of another command is a usage error.
    for (const Case& c : cases) {
        const ToolRun r = run(c.arguments);
        EXPECT_EQ(c.status, r.status) << c.arguments;
        EXPECT_NE(std::string::npos, r.err.find(c.message)) << c.arguments << ": " << r.err;
        EXPECT_FALSE(fs::exists(out)) << c.arguments;
    }
}

TEST_F(SyxCommand, MorphGivesTheCornersAndOnASideTheBlend)
{
    const fs::path steel = fs::path(MORVANE_FIXTURES) / "sy22-steel-voice.syx";
    const fs::path init = fs::path(MORVANE_FIXTURES) / "tg33-init-voice.syx";
    ASSERT_TRUE(fs::exists(steel) && fs::exists(init)) << "missing test data: " << MORVANE_FIXTURES;
    // a is the real SY-22 voice, b a voice built here, c a randomised a and d the TG-33 init
    // voice, so the corners mix both layouts.
    const std::string a = steel.string(), b = (dir / "b.syx").string(), c = (dir / "c.syx").string();
    ASSERT_EQ(0, run("build " + file("b.json", R"({"common": {"name": "Bee", "bendRange": 12}})") + " " + b).status);
    ASSERT_EQ(0, run("randomise " + a + " " + c + " --amount 60 --seed 3").status);
    const std::string d = init.string();
    const std::string corners = a + " " + b + " " + c + " " + d + " ";
    const std::string out = (dir / "m.syx").string(), blended = (dir / "bl.syx").string();

    // Corners and sides; a side's point equals the blend byte for byte.
    struct Point {
        const char* at;
        std::string blend;  // the blend command the point equals
    } points[] = {
        {"0,0", "blend " + a + " " + b + " " + blended + " --mix 0"},
        {"1,1", "blend " + c + " " + d + " " + blended + " --mix 100"},
        {"0.5,0", "blend " + a + " " + b + " " + blended + " --mix 50"},
        {"0.37,1", "blend " + c + " " + d + " " + blended + " --mix 37"},
        {"1,.8", "blend " + b + " " + d + " " + blended + " --mix 80"},
        {"0,0.25", "blend " + a + " " + c + " " + blended + " --mix 25"},
    };
    // The points place a at 0,0, b at 1,0, c at 0,1 and d at 1,1, with the first number the mix
    // along a to b and the second along a to c: 0.5,0 is the 50% blend of a and b, and 1,.8 the
    // 80% blend of b and d.
    for (const Point& p : points) {
        const ToolRun m = run("morph " + corners + out + " --at " + p.at);
        ASSERT_EQ(0, m.status) << p.at << ": " << m.err;
        ASSERT_EQ(0, run(p.blend).status) << p.blend;
        EXPECT_EQ(slurp(out), slurp(blended)) << p.at;
    }
    // Once more at 0,0, compared with the fixture itself rather than with a blend.
    ASSERT_EQ(0, run("morph " + corners + out + " --at 0,0").status);
    EXPECT_EQ(slurp(out), slurp(steel));
    fs::remove(out);

    struct Case {
        std::string arguments;
        int status;
        const char* message;
    } cases[] = {
        {"morph " + corners + out + " --at 1.5,0", 1, "from 0 to 1"},
        {"morph " + corners + out + " --at 0.5", 1, "from 0 to 1"},
        {"morph " + corners + out + " --at -0.1,0.5", 1, "from 0 to 1"},
        {"morph " + corners + out + " --at x,y", 1, "from 0 to 1"},
        {"morph " + corners + out + " --at 0.5,0.5,0", 1, "from 0 to 1"},
        {"morph " + corners + out + " --at nan,0", 1, "from 0 to 1"},
        {"morph " + corners + out, 1, "--at"},
        {"morph " + a + " " + b + " " + (dir / "missing.syx").string() + " " + d + " " + out + " --at 0,0", 1,
         "missing.syx: there is no such file"},
        {"morph " + a + " " + b + " " + c + " " + out + " --at 0,0", 2, "usage"},
    };
    // A point must be two numbers from 0 to 1: one number, three, letters, nan or values outside
    // get status 1, as do a missing --at and a missing corner file named in the message; only
    // three corners is a usage error.
    for (const Case& k : cases) {
        const ToolRun r = run(k.arguments);
        EXPECT_EQ(k.status, r.status) << k.arguments;
        EXPECT_NE(std::string::npos, r.err.find(k.message)) << k.arguments << ": " << r.err;
        EXPECT_FALSE(fs::exists(out)) << k.arguments;
    }
}

TEST_F(SyxCommand, TheRealTg33BankIsShownExtractedAndBuiltAgainByteForByte)
{
    const fs::path fixture = fs::path(MORVANE_FIXTURES) / "tg33-bank-backup.syx";
    const std::string bank = slurp(fixture);
    // The size check also shows the fixture is there, since slurp gives an empty string for a
    // missing file.
    ASSERT_EQ(37631u, bank.size()) << "missing test data: " << MORVANE_FIXTURES;

    const ToolRun show = run("bank show " + fixture.string());
    ASSERT_EQ(0, show.status) << show.err;
    for (const char* line : {"TG-33 bank \"LM  0012VC\", 37631 bytes, 16 blocks\n", "Block 16 (byte 35279): correct",
                             "IA1   1  \"WispaRev\"", "IH8  64  \""})
        EXPECT_NE(std::string::npos, show.out.find(line)) << line << "\n" << show.out;
    // A bank cut short says how much of it the file holds.
    const ToolRun cut = run("bank show " + file("cut.syx", bank.substr(0, 30000)));
    EXPECT_EQ(1, cut.status);
    EXPECT_NE(std::string::npos, cut.out.find("37631 bytes, 16 blocks (the file holds 30000 bytes)")) << cut.out;

    const ToolRun extract = run("bank extract " + fixture.string() + " " + (dir / "voices").string());
    ASSERT_EQ(0, extract.status) << extract.err;
    // Extracted files are named by slot and voice name, each a 605-byte TG-33 voice that show
    // accepts.
    EXPECT_EQ(605u, fs::file_size(dir / "voices" / "IA1-WispaRev.syx"));
    EXPECT_EQ(0, run("show " + (dir / "voices" / "IA1-WispaRev.syx").string()).status);

    const ToolRun build = run("bank build " + (dir / "again.syx").string() + " " + (dir / "voices").string() + "/*.syx");
    ASSERT_EQ(0, build.status) << build.err;
    // The voices extracted and built again give back the real bank byte for byte.
    EXPECT_EQ(bank, slurp(dir / "again.syx"));
}

TEST_F(SyxCommand, AnSyBankNeedsTheMultisOfARealBank)
{
    morvane::VoiceBank made(morvane::DumpLayout::Sy);
    morvane::test::RandomVoice random(11);
    for (int slot = 0; slot < morvane::kBankVoices; ++slot)
        made.putVoice(slot, random.make());
    // The multi block is one repeated byte, at the size kSyBankFormat gives.
    made.setMulti(std::vector<std::uint8_t>(morvane::kSyBankFormat.multiSize, 0x15));
    const std::vector<std::uint8_t> message = made.encode(0);
    const std::string sy = file("sy.syx", std::string(message.begin(), message.end()));

    ASSERT_EQ(0, run("bank extract " + sy + " " + (dir / "sy").string()).status);
    const std::string voices = (dir / "sy").string() + "/*.syx";
    // --multi-from supplies the multis from the SY bank; with them the rebuilt bank equals the
    // encoded message byte for byte.
    const ToolRun again = run("bank build " + (dir / "again.syx").string() + " " + voices + " --multi-from " + sy);
    ASSERT_EQ(0, again.status) << again.err;
    EXPECT_EQ(std::string(message.begin(), message.end()), slurp(dir / "again.syx"));

    // Without the multis it becomes a TG-33 bank, and says so.
    const ToolRun tg = run("bank build " + (dir / "tg.syx").string() + " " + voices);
    ASSERT_EQ(0, tg.status) << tg.err;
    EXPECT_NE(std::string::npos, tg.out.find("TG-33 bank")) << tg.out;
    EXPECT_NE(std::string::npos, tg.out.find("64 voices were converted")) << tg.out;
    // 37631 bytes, the size of the real TG-33 bank in the test above.
    EXPECT_EQ(37631u, fs::file_size(dir / "tg.syx"));

    // Multis only from an SY bank whose multi block is whole; exactly 64 voices.
    std::string damaged = slurp(sy);
    // One bit flipped ten bytes before the end, which the messages expected below place in the
    // multi data.
    damaged[damaged.size() - 10] ^= 0x01;
    const std::string broken = file("broken.syx", damaged);
    struct Case {
        std::string arguments;
        const char* said;
    };
    // IA*.syx matches eight files, and adding IA1*.syx to all of them gives 65, one voice twice;
    // each refusal exits 1 and writes nothing.
    const Case refused[] = {
        {voices + " --multi-from " + (dir / "tg.syx").string(), "no multi data"},
        {voices + " --multi-from " + broken, "multi block is not whole"},
        {(dir / "sy").string() + "/IA*.syx", "give 8 voices"},
        {voices + " " + (dir / "sy").string() + "/IA1*.syx", "give 65 voices"},
    };
    for (const Case& c : refused) {
        const ToolRun r = run("bank build " + (dir / "refused.syx").string() + " " + c.arguments);
        EXPECT_EQ(1, r.status) << c.arguments;
        EXPECT_NE(std::string::npos, r.err.find(c.said)) << r.err;
        EXPECT_FALSE(fs::exists(dir / "refused.syx"));
    }

    const ToolRun show = run("bank show " + broken);
    EXPECT_EQ(1, show.status);
    // show names the damaged block, 17, on standard output, the multi data on standard error, and
    // exits 1.
    EXPECT_NE(std::string::npos, show.out.find("Block 17")) << show.out;
    EXPECT_NE(std::string::npos, show.err.find("the multi data")) << show.err;
}

// Every command reads only regular files and never waits on one. Each is
// given, where it reads a file, a folder, a pipe, a device, a file of the
// kernel's, an unreadable file, a dangling and a looping symbolic link, a
// huge file (sparse) and bytes of no meaning: each is refused with the
// path in its words, nothing is written, the library is left as it was, and
// the thing given is left as it is. (An empty file is an empty library, and
// is refused everywhere else.)
TEST_F(SyxCommand, EveryCommandRefusesWhatIsNoFileOfItsKindAtOnce)
{
    const std::string voice = (dir / "v.syx").string();
    fs::copy_file(std::string(MORVANE_FIXTURES) + "/sy22-steel-voice.syx", voice);
    const std::string library = (dir / "L.SYL").string();
    // The library gets one voice; its bytes are kept to show later that no command changed it.
    ASSERT_EQ(0, run("lib add " + library + " " + voice + " --categories Piano").status);
    const std::string libraryBytes = slurp(library);
    const std::string out = (dir / "out.syx").string();
    const std::string outDir = (dir / "outdir").string();

    fs::create_directory(dir / "folder");
    // Opening a pipe to read waits for a writer, so a command that opened this one would hang;
    // timeout 10 below turns a hang into a status other than 1.
    ASSERT_EQ(0, ::mkfifo((dir / "pipe").c_str(), 0600));
    const std::string unreadable = file("unreadable", "notes\n");
    fs::permissions(unreadable, fs::perms::none);
    fs::create_symlink("nowhere", dir / "dangling");
    fs::create_symlink("loop2", dir / "loop1");
    fs::create_symlink("loop1", dir / "loop2");
    // 3 << 30 is 3221225472 bytes, a file of about 3 GiB made by resize_file without writing its
    // bytes.
    std::filesystem::resize_file(file("huge", ""), std::uintmax_t{3} << 30);
    // Bytes of no meaning, the same in every run, with a System Exclusive
    // start now and then so that the readers look into them.
    std::string noise(4096, '\0');
    std::uint32_t state = 12345;
    for (char& byte : noise) {
        // A fixed start and unsigned arithmetic, which wraps modulo 2^32, give the same 4096 bytes
        // every run; the top byte of each state becomes one noise byte.
        state = state * 1103515245 + 12345;
        byte = static_cast<char>(state >> 24);
    }
    const std::string random = file("random", noise);
    const std::string empty = file("empty", "");

    struct Bad {
        std::string path;
        bool emptyLibrary;   // what an empty file is, as a library
    };
    // Only the empty file counts as a valid library, so commands that read B as a library skip it.
    const std::vector<Bad> kinds{{(dir / "folder").string(), false}, {(dir / "pipe").string(), false},
                                 {"/dev/zero", false},               {"/proc/self/status", false},
                                 {unreadable, false},                {(dir / "dangling").string(), false},
                                 {(dir / "loop1").string(), false},  {(dir / "huge").string(), false},
                                 {random, false},                    {empty, true}};
    // B stands for the path given; where a library is read, L marks it.
    const std::vector<std::pair<std::string, bool>> commands{
        {"json B", false},
        {"show B", false},
        {"build B " + out, false},
        {"randomise B " + out + " --amount 5", false},
        {"blend B " + voice + " " + out + " --mix 5", false},
        {"morph " + voice + " B " + voice + " " + voice + " " + out + " --at 0.5,0.5", false},
        {"lib add " + library + " B --categories Piano", false},
        {"lib import " + library + " B --categories Piano", false},
        {"lib list B", true},
        {"lib add B " + voice + " --categories Piano", true},
        {"lib import B " + voice + " --categories Piano", true},
        {"lib dups B", true},
        {"lib extract B 0 " + out, true},
        {"lib rm B 0", true},
        {"lib rename B 0 Newname", true},
        {"bank show B", false},
        {"bank extract B " + outDir, false},
        {"bank build " + out + " B", false},
    };
    for (const Bad& bad : kinds) {
        // symlink_status looks at a link itself, so the links are compared as links and the
        // looping pair does not make the call fail.
        const fs::file_status before = fs::symlink_status(bad.path);
        const std::uintmax_t sizeBefore = fs::is_regular_file(before) ? fs::file_size(bad.path) : 0;
        for (const auto& [pattern, readsLibrary] : commands) {
            if (readsLibrary && bad.emptyLibrary)
                continue;
            std::string command = pattern;
            command.replace(command.find('B'), 1, bad.path);
            SCOPED_TRACE(command);
            const ToolRun r = morvane::test::runInShell("timeout 10 " + std::string(MORVANE_SYX) + " " + command,
                                                        (dir / "stderr.txt").string());
            EXPECT_EQ(1, r.status) << r.err;
            // Only the first line of standard error is searched, so the first message must name
            // the path.
            EXPECT_NE(std::string::npos, r.err.substr(0, r.err.find('\n')).find(bad.path)) << r.err;
            EXPECT_FALSE(fs::exists(out));
            EXPECT_FALSE(fs::exists(outDir));
            // nowhere is the dangling link's target; anything written through the link would
            // create it.
            EXPECT_FALSE(fs::exists(dir / "nowhere"));
            EXPECT_EQ(libraryBytes, slurp(library));
            EXPECT_EQ(before.type(), fs::symlink_status(bad.path).type());
            if (fs::is_regular_file(before)) {
                EXPECT_EQ(sizeBefore, fs::file_size(bad.path));
            }
            // Cleared after each command, so one failure does not carry into the checks of the
            // next.
            fs::remove(out);
            fs::remove_all(outDir);
        }
    }
    fs::permissions(unreadable, fs::perms::owner_all);
    const std::string bank = std::string(MORVANE_FIXTURES) + "/tg33-bank-backup.syx";
    // Nor is the bank written over a file it is built from.
    const std::string copy = file("copy.syx", slurp(bank));
    // The output path is also the only input: build must refuse, and the copy stays equal to the
    // real bank.
    const ToolRun over = run("bank build " + copy + " " + copy);
    EXPECT_EQ(1, over.status);
    EXPECT_NE(std::string::npos, over.err.find("it is also a file the bank is built from")) << over.err;
    EXPECT_EQ(slurp(bank), slurp(copy));
}

// A multi through the tool: the editor's init multi as JSON, rebuilt byte for
// byte but for its byte count; an edited JSON; values out of range refused.
TEST_F(SyxCommand, MultiJsonAndBuild)
{
    const std::string init = std::string(MORVANE_FIXTURES) + "/tg33-multi-init-from-editor.syx";
    const ToolRun json = run("json " + init);
    ASSERT_EQ(0, json.status) << json.err;
    // The init multi as JSON: a multi object with parts up to part16 and kept bytes that no field
    // explains.
    for (const char* text : {"\"multi\": {", "\"name\": \"Untitled\"", "\"part16\": {", "\"volume\": 127", "\"kept\": {",
                             "\"byte31\": 0"})
        EXPECT_NE(std::string::npos, json.out.find(text)) << text << "\n" << json.out;

    const ToolRun show = run("show " + init);
    ASSERT_EQ(0, show.status) << show.err;
    for (const char* line : {"TG-33 multi, 226 bytes", "\"Untitled\"", "Byte count:     226 (the message holds 218)",
                             "Reverb Hall, balance 0", "32/0 notes", "Part  1:        IA1, volume 127, detune 0"})
        EXPECT_NE(std::string::npos, show.out.find(line)) << line << "\n" << show.out;
    // show lists part 1 alone for this multi.
    EXPECT_EQ(std::string::npos, show.out.find("Part  2"));

    const std::string out = (dir / "m.syx").string();
    const ToolRun build = run("build " + file("m.json", json.out) + " " + out);
    ASSERT_EQ(0, build.status) << build.err;
    std::string expected = slurp(init);
    expected[2] = 0x00;                       // files are written for device 1
    expected[4] = 0x01, expected[5] = 0x5A;   // and with the right count
    EXPECT_EQ(expected, slurp(out));

    const ToolRun edited = run("build " + file("e.json", R"({"multi": {"common": {"name": "Band", "assignMode": 2},
                                                           "part3": {"voice": 63, "detune": -10}}})") + " " + out);
    ASSERT_EQ(0, edited.status) << edited.err;
    const ToolRun back = run("json " + out);
    // Only the fields named change; the four-letter name comes back padded to eight characters.
    for (const char* text : {"\"name\": \"Band    \"", "\"assignMode\": 2", "\"voice\": 63", "\"detune\": -10"})
        EXPECT_NE(std::string::npos, back.out.find(text)) << text << "\n" << back.out;

    const std::string before = slurp(out);
    for (const auto& [bad, says] : std::vector<std::pair<std::string, std::string>>{
             {R"({"multi": {"part3": {"volume": 128}}})", "multi.part3.volume = 128 is outside 0..127"},
             {R"({"multi": {"part17": {}}})", "unknown field multi.part17"},
             {R"({"multi": {"common": {"kept": {"byte2": 200}}}})", "multi.common.kept.byte2 = 200 is outside 0..127"},
             {R"({"multi": {"part1": {"noteShift": 25}}})", "outside -24..24"}}) {
        // Each refusal exits 1 and names the field with its range; after all four, out must still
        // hold the edited multi.
        const ToolRun refused = run("build " + file("bad.json", bad) + " " + out);
        EXPECT_EQ(1, refused.status) << bad;
        EXPECT_NE(std::string::npos, refused.err.find(says)) << refused.err;
    }
    EXPECT_EQ(before, slurp(out));

    // 120 bytes and a closing F7 make 121 bytes, against the 226 a multi message has.
    const ToolRun damaged = run("json " + file("cut.syx", slurp(init).substr(0, 120) + "\xF7"));
    EXPECT_EQ(1, damaged.status);
    EXPECT_NE(std::string::npos, damaged.err.find("121 bytes long, not 226")) << damaged.err;
}

// The real bank saved as 64 single-voice dumps in one file, as other
// librarians export it; the same with another maker's message and a cut dump
// among them; a MIDI file of three voices; a MIDI file whose track runs past
// its end. Every voice is taken, and what is not is named by its place.
TEST_F(SyxCommand, EveryVoiceOfAFileOfManyMessagesIsTaken)
{
    using morvane::test::Bytes;
    // Sixty-four single-voice dumps of the real bank; the cases join them into one file, mix in
    // bad messages, or wrap them in MIDI files.
    const std::vector<Bytes> dumps = morvane::test::realBankVoiceDumps();
    ASSERT_EQ(64u, dumps.size());
    const auto text = [](const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); };
    const auto count = [](const std::string& in, const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = in.find(what); at != std::string::npos; at = in.find(what, at + 1))
            ++n;
        return n;
    };
    std::vector<Bytes> mixed = dumps;
    // A six-byte message of another maker becomes message 2, at byte 605 just after the first
    // 605-byte dump.
    mixed.insert(mixed.begin() + 1, {0xF0, 0x41, 0x10, 0x42, 0x12, 0xF7});
    // A 300-byte cut dump goes in as message 34: 32 whole dumps and the six-byte message lie
    // before it, 32 × 605 + 6 = 19366, the byte the report names.
    mixed.insert(mixed.begin() + 33, Bytes(dumps[0].begin(), dumps[0].begin() + 300));
    const Bytes& a = dumps[0];
    // One track of three System Exclusive events: an F0 event, whose data leaves out the leading
    // F0, and two F7 events carrying whole dumps with their F0, both forms a standard MIDI file
    // can use.
    const Bytes smf = morvane::test::midiFile({morvane::test::joined(
        {morvane::test::sysExEvent(0xF0, Bytes(a.begin() + 1, a.end())), morvane::test::sysExEvent(0xF7, dumps[1]),
         morvane::test::sysExEvent(0xF7, dumps[2])})});
    Bytes damaged = smf;
    // The header chunk takes 14 bytes, so the track chunk starts at byte 14 and its length at 18;
    // a top length byte of 1 claims at least 16777216 bytes.
    damaged[18] = 0x01;  // the track's length, now past the end of the file
    const std::string all = file("all.syx", text(morvane::test::joined(dumps)));
    struct Case {
        std::string file;
        int status;
        std::string added;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {all, 0, "Added 64 voices", {}},
        {file("mixed.syx", text(morvane::test::joined(mixed))), 1, "Added 64 voices",
         {"message 2 at byte 605: another maker's message (0x41)",
          "message 34 at byte 19366: a voice dump cut short (300 of 605 bytes)"}},
        {file("three.mid", text(smf)), 0, "Added 3 voices", {}},
        {file("damaged.mid", text(damaged)), 1, "", {"damaged.mid: a damaged MIDI file: the chunk at byte 14 claims"}},
    };
    for (const Case& c : cases) {
        // import and add must behave alike on every file; the library is removed first so each run
        // starts without one.
        for (const char* verb : {"import", "add"}) {
            const std::string lib = (dir / (std::string(verb) + ".syl")).string();
            fs::remove(lib);
            const ToolRun added = run("lib " + std::string(verb) + " " + lib + " " + c.file + " --categories Pad");
            EXPECT_EQ(c.status, added.status) << verb << " " << c.file << "\n" << added.err;
            // An empty added always matches, so for that case the check below requires the library
            // to be absent or empty.
            EXPECT_EQ(c.added, added.out.substr(0, c.added.size())) << verb << " " << c.file << "\n" << added.out;
            for (const std::string& line : c.said)
                EXPECT_NE(std::string::npos, added.err.find(line)) << verb << " " << c.file << "\n" << added.err;
            if (c.added.empty()) {
                EXPECT_FALSE(fs::exists(lib) && fs::file_size(lib) > 0) << verb << " " << c.file;
            }
        }
    }

    const ToolRun show = run("show " + all);
    ASSERT_EQ(0, show.status) << show.err;
    // Position 0: the summary must be the first line.
    EXPECT_EQ(0u, show.out.find("64 voice dumps in 64 System Exclusive messages\n")) << show.out;
    EXPECT_EQ(64u, count(show.out, "\nVoice "));
    // Voice 64 starts at 63 × 605 = 38115.
    for (const char* line : {"Voice 1, message 1 at byte 0:\nLayout:         TG-33, 605 bytes\nName:           \"WispaRev\"",
                             "Voice 64, message 64 at byte 38115:\n"})
        EXPECT_NE(std::string::npos, show.out.find(line)) << line;
    const ToolRun showMixed = run("show " + (dir / "mixed.syx").string());
    EXPECT_NE(std::string::npos, showMixed.out.find("Message 2 at byte 605: another maker's message (0x41), not a voice"))
        << showMixed.out;

    // json: an array of every voice; bank build: every voice, in order.
    const ToolRun json = run("json " + all);
    ASSERT_EQ(0, json.status) << json.err;
    // For several voices json prints an array, one object with its layout for each.
    EXPECT_EQ('[', json.out.front());
    EXPECT_EQ(64u, count(json.out, "\"layout\""));
    const ToolRun bank = run("bank build " + (dir / "bank.syx").string() + " " + all);
    ASSERT_EQ(0, bank.status) << bank.err;
    // The 64 dumps joined build the real bank backup byte for byte.
    EXPECT_EQ(slurp(fs::path(MORVANE_FIXTURES) / "tg33-bank-backup.syx"), slurp(dir / "bank.syx"));
    const ToolRun refused = run("bank build " + (dir / "bank2.syx").string() + " " + (dir / "mixed.syx").string());
    // bank build refuses the mixed file outright, naming the foreign message, and writes nothing.
    EXPECT_EQ(1, refused.status);
    EXPECT_NE(std::string::npos, refused.err.find("message 2 at byte 605: another maker's message (0x41), not a voice"))
        << refused.err;
    EXPECT_FALSE(fs::exists(dir / "bank2.syx"));
}
