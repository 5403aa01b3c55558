/*
 * Turns the program's arguments into a CommandLine: at most one voice file, an optional library
 * path, or a request for help or the version. The first problem found stops parsing and returns a
 * Refuse action carrying the message to print. Options that QApplication itself understands are
 * passed over, along with any value that belongs to them. The help text and version line the
 * program prints also live here.
 */
#include "CommandLine.h"

#include "Artwork.h"

#include <algorithm>
#include <iterator>

namespace morvane {

namespace {

// Options QApplication itself understands; the program ignores them as it
// always has. The first group takes a value.
constexpr const char* kQtOptionsWithValue[] = {
    "-platform", "-platformpluginpath", "-platformtheme", "-plugin", "-qmljsdebugger", "-style", "-stylesheet",
    "-session", "-display", "-geometry", "-qwindowgeometry", "-qwindowicon", "-qwindowtitle", "-title", "-name",
};
// These flags take no value, so only the flag itself is skipped.
constexpr const char* kQtFlags[] = {"-reverse", "-nograb", "-dograb", "-sync", "-widgetcount"};

bool listed(const QString& option, const auto& table)
{
    // Matches only whole arguments: a joined form such as "-style=x" is not found, so it is
    // refused as an unknown option.
    return std::any_of(std::begin(table), std::end(table),
                       [&option](const char* name) { return option == QLatin1String(name); });
}

CommandLine refuse(const QString& why)
{
    CommandLine line;
    line.action = CommandLine::Action::Refuse;
    // For example, an unknown "-x" gives: morvane: unknown option "-x" (morvane --help lists the
    // options).
    line.refusal = QStringLiteral("morvane: %1 (morvane --help lists the options)").arg(why);
    return line;
}

} // namespace

CommandLine parseCommandLine(const QStringList& arguments)
{
    CommandLine line;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // A lone "-" counts as a file name, and after "--" every argument does, even one that
        // starts with a dash.
        const bool isOption = !optionsEnded && argument.startsWith(QLatin1Char('-')) && argument.size() > 1;
        if (!isOption) {
            // A second file name is refused rather than replacing the first.
            if (!line.voiceFile.isEmpty())
                return refuse(QStringLiteral("one voice file at a time, not \"%1\" too").arg(argument));
            line.voiceFile = argument;
        } else if (argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            // Help and version return at once, so later arguments are not checked; a refusal
            // caused by an earlier argument still wins.
            line.action = CommandLine::Action::Help;
            return line;
        } else if (argument == QLatin1String("--version")) {
            line.action = CommandLine::Action::Version;
            return line;
        } else if (argument == QLatin1String("--library") || argument.startsWith(QLatin1String("--library="))) {
            // "--library=" with nothing after the sign yields an empty path, which the check below
            // refuses.
            const bool joined = argument.contains(QLatin1Char('='));
            if (!joined && i + 1 >= arguments.size())
                return refuse(QStringLiteral("--library needs the path of a library file"));
            // In the separate form, the next argument is always taken as the path, even one that
            // starts with a dash.
            line.libraryPath = joined ? argument.mid(argument.indexOf(QLatin1Char('=')) + 1) : arguments[++i];
            if (line.libraryPath.isEmpty())
                return refuse(QStringLiteral("--library needs the path of a library file"));
        } else if (listed(argument, kQtOptionsWithValue)) {
            // This skips the option's value; if the option is the last argument, the loop simply
            // ends.
            ++i;
        } else if (!listed(argument, kQtFlags)) {
            return refuse(QStringLiteral("unknown option \"%1\"").arg(argument));
        }
    }
    return line;
}

QString commandLineHelp()
{
    return QStringLiteral(
        "Usage: morvane [OPTION]... [FILE.syx]\n"
        "Voice editor and librarian for the SY-22, SY-35 and TG-33.\n"
        "\n"
        "  FILE.syx          load this voice file once the program is up, as \"Load voice\" does\n"
        "  --library PATH    use this voice library file instead of the usual one\n"
        "  --help            print this help and exit\n"
        "  --version         print the version and exit\n"
        "\n"
        "Without --library, the library is the one the settings name; else SOUNDS.SYL\n"
        "in the folder the program starts from, when there is one; else SOUNDS.SYL in\n"
        "$XDG_DATA_HOME/morvane (~/.local/share/morvane), made when missing.\n");
}

QString versionText()
{
    // section(' ', 1) keeps the word after the first space, so "Version 2.2" prints as "morvane
    // 2.2".
    return QStringLiteral("morvane %1\n").arg(QString::fromLatin1(artwork::kVersionText).section(QLatin1Char(' '), 1));
}

} // namespace morvane
