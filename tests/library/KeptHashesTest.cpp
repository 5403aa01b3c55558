// The hashes kept beside a library (TARGET.hashes) are only a help: whatever
// lies under that name, the commands that use it finish at once with the
// answer a fresh read gives, and nothing is written through it.
#include "Duplicates.h"
#include "LibraryCommands.h"
#include "LibraryFixture.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <sstream>

#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace morvane;
using namespace morvane::test;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// What `work` returns, run in a child process so that a crash or a hang is
// seen and not suffered; or why there is nothing: the signal that ended the
// child, or that it was still running after `limit`.
std::string inChild(std::chrono::milliseconds limit, const std::function<std::string()>& work)
{
    int ends[2];
    if (::pipe(ends) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child < 0)
        return "no fork";
    if (child == 0) {
        ::close(ends[0]);
        const std::string text = work();
        for (std::size_t at = 0; at < text.size();) {
            const ssize_t put = ::write(ends[1], text.data() + at, text.size() - at);
            if (put <= 0)
                ::_exit(3);
            at += static_cast<std::size_t>(put);
        }
        ::_exit(0);
    }
    ::close(ends[1]);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string text;
    bool ended = false;
    while (!ended) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready{ends[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            ::close(ends[0]);
            return "still running after " + std::to_string(limit.count()) + " ms";
        }
        char buffer[4096];
        const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
        if (got > 0)
            text.append(buffer, static_cast<std::size_t>(got));
        ended = got == 0 || (got < 0 && errno != EINTR);
    }
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status))
        return "ended by signal " + std::to_string(WTERMSIG(status));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "exit status " + std::to_string(WEXITSTATUS(status));
    return text;
}

class KeptHashesTest : public LibraryFixture {
protected:
    // Status, standard output and standard error of one morvane-syx lib command.
    static std::string run(const std::vector<std::string>& args)
    {
        std::ostringstream out, err;
        const int status = runLibraryCommand(args, out, err);
        return std::to_string(status) + "\n" + out.str() + err.str();
    }

    // Records 0 and 2 the same voice, 1 another; its hashes kept by a search.
    std::string makeLibrary()
    {
        const std::string lib = pathOf("SOUNDS.SYL");
        violins = write("violins.syx", dumpOf(namedVoice("Violins ", 1)));
        const std::string pad = write("pad.syx", dumpOf(namedVoice("WarmPad ", 2)));
        brass = write("brass.syx", dumpOf(namedVoice("Brassy  ", 3)));
        EXPECT_EQ(0u, run({"add", lib, violins, pad, violins, "--categories", "Pad"}).find("0\n"));
        EXPECT_EQ(0u, run({"dups", lib}).find("0\n"));
        return lib;
    }

    std::string violins, brass;
};

TEST_F(KeptHashesTest, ADamagedOrStrangeKeptFileCostsOnlyTime)
{
    const auto putCount = [](const std::string& hashes, std::uint32_t count) {
        std::fstream file(hashes, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(12);
        file.write(reinterpret_cast<const char*>(&count), sizeof count);
    };
    struct Damage {
        const char* what;
        std::function<void(const std::string& hashes, const std::string& elsewhere)> make;
    };
    const Damage damages[] = {
        {"a count larger than the file holds", [&](const std::string& h, const std::string&) { putCount(h, 1000); }},
        {"a count of 0x04000000", [&](const std::string& h, const std::string&) { putCount(h, 0x04000000); }},
        {"a byte of the header flipped",
         [](const std::string& h, const std::string&) {
             std::fstream file(h, std::ios::in | std::ios::out | std::ios::binary);
             file.seekg(32);
             const char byte = static_cast<char>(file.get() ^ 0x01);
             file.seekp(32);
             file.put(byte);
         }},
        {"cut off inside its header", [](const std::string& h, const std::string&) { fs::resize_file(h, 40); }},
        {"a pipe",
         [](const std::string& h, const std::string&) {
             fs::remove(h);
             ASSERT_EQ(0, ::mkfifo(h.c_str(), 0644));
         }},
        {"a folder",
         [](const std::string& h, const std::string&) {
             fs::remove(h);
             fs::create_directory(h);
         }},
        {"a link to /dev/zero",
         [](const std::string& h, const std::string&) {
             fs::remove(h);
             fs::create_symlink("/dev/zero", h);
         }},
        {"a link to a copy of the right hashes",
         [](const std::string& h, const std::string& elsewhere) {
             fs::rename(h, elsewhere);
             fs::create_symlink(elsewhere, h);
         }},
    };
    // Each command, and a search after it: the answers of a library with
    // no hashes kept.
    struct Command {
        const char* what;
        std::function<std::vector<std::string>(const std::string& lib)> args;
        std::function<std::string(const std::string& lib)> expected;
    };
    const std::string sameVoice = "The same voice (1 group)\n  0 \"Violins \", 2 \"Violins \"\n"
                                  "The same but for the name (0 groups)\n";
    const Command commands[] = {
        {"import",
         [&](const std::string& lib) {
             return std::vector<std::string>{"import", lib, violins, brass, "--categories", "Pad"};
         },
         [&](const std::string& lib) {
             return "0\nAdded 1 voice to " + lib + " as record 3. 1 voice was already there and skipped.\n0\n"
                    + sameVoice;
         }},
        {"dups", [](const std::string& lib) { return std::vector<std::string>{"dups", lib}; },
         [&](const std::string&) { return "0\n" + sameVoice + "0\n" + sameVoice; }},
        {"rm", [](const std::string& lib) { return std::vector<std::string>{"rm", lib, "1"}; },
         [](const std::string& lib) {
             return "0\nRemoved 1 voice from " + lib
                    + "\n0\nThe same voice (1 group)\n  0 \"Violins \", 1 \"Violins \"\n"
                      "The same but for the name (0 groups)\n";
         }},
        {"rename", [](const std::string& lib) { return std::vector<std::string>{"rename", lib, "2", "Other"}; },
         [](const std::string&) {
             return std::string("0\n0\nThe same voice (0 groups)\nThe same but for the name (1 group)\n"
                                "  0 \"Violins \", 2 \"Other   \"\n");
         }},
    };
    for (const Damage& damage : damages) {
        for (const Command& command : commands) {
            SCOPED_TRACE(std::string(damage.what) + ", " + command.what);
            fs::remove_all(dir);
            fs::create_directories(dir);
            const std::string lib = makeLibrary();
            const std::string hashes = DuplicateIndex::hashesPath(lib);
            ASSERT_TRUE(fs::is_regular_file(hashes));
            const std::string elsewhere = pathOf("elsewhere");
            fs::copy_file(hashes, elsewhere);
            damage.make(hashes, elsewhere);
            const Bytes before = read(elsewhere);

            // A reader that believed the large count took 9 s and 1 GB,
            // and one that opened the pipe waited for ever.
            EXPECT_EQ(command.expected(lib), inChild(1000ms, [&] {
                std::string answers = run(command.args(lib));
                return answers + run({"dups", lib});
            }));
            EXPECT_EQ(before, read(elsewhere)) << "nothing is written through a link";
        }
    }
}

// Kept hashes that pass every check and still lie (record 1 given the hashes
// of the voice about to be imported) cost no voice: a match is confirmed
// against the record itself.
TEST_F(KeptHashesTest, HashesThatLieMakeNoVoiceAlreadyThere)
{
    const std::string lib = makeLibrary();
    const std::string other = pathOf("OTHER.SYL");
    ASSERT_EQ("0\n", run({"add", other, brass, "--categories", "Pad"}).substr(0, 2));
    ASSERT_EQ("0\n", run({"dups", other}).substr(0, 2));
    const std::optional<KeptFile> brassHashes = readKeptHashes(DuplicateIndex::hashesPath(other), 1);
    std::optional<KeptFile> kept = readKeptHashes(DuplicateIndex::hashesPath(lib), 3);
    ASSERT_TRUE(brassHashes && kept);
    kept->hashes[1] = brassHashes->hashes[0];
    write("SOUNDS.SYL.hashes", keptHashesBytes(kept->stamp, kept->hashes));
    ASSERT_TRUE(readKeptHashes(DuplicateIndex::hashesPath(lib), 3));

    EXPECT_EQ("0\nAdded 1 voice to " + lib + " as record 3.\n", run({"import", lib, brass, "--categories", "Pad"}));
    EXPECT_EQ("0\nThe same voice (1 group)\n  0 \"Violins \", 2 \"Violins \"\nThe same but for the name (0 groups)\n",
              run({"dups", lib}));
}

// What a search keeps is read back as it was written, and only within the
// number of records asked for.
TEST_F(KeptHashesTest, KeptHashesReadBackAsWritten)
{
    const std::string lib = makeLibrary();
    const std::string hashes = DuplicateIndex::hashesPath(lib);
    struct stat status {};
    ASSERT_EQ(0, ::stat(lib.c_str(), &status));

    const std::optional<KeptFile> kept = readKeptHashes(hashes, 3);
    ASSERT_TRUE(kept);
    EXPECT_EQ(static_cast<std::uint64_t>(status.st_ino), kept->stamp.inode);
    EXPECT_EQ(static_cast<std::uint64_t>(status.st_size), kept->stamp.size);
    EXPECT_EQ(static_cast<std::int64_t>(status.st_mtim.tv_nsec), kept->stamp.nanoseconds);
    ASSERT_EQ(3u, kept->hashes.size());
    EXPECT_EQ(kept->hashes[0].exact, kept->hashes[2].exact);
    EXPECT_NE(kept->hashes[0].exact, kept->hashes[1].exact);
    EXPECT_EQ(read(hashes), keptHashesBytes(kept->stamp, kept->hashes));

    EXPECT_FALSE(readKeptHashes(hashes, 2)) << "more records than the library holds";
    EXPECT_FALSE(readKeptHashes(pathOf("none"), 3));
}

} // namespace
