/*
 * Checks how Settings reads its values from a QSettings store, falls back to defaults for anything
 * missing or unreadable, and writes the values back. SettingsStoreTest gives each test one INI
 * file in a fresh temporary folder, filled through store() and handed to Settings, whose
 * constructor reads it. saveSettings() writes the values out, and a second Settings or a plain
 * QSettings opened on the same path then shows what a later run would see. SettingsUserStore,
 * outside Windows, points XDG_CONFIG_HOME at a temporary folder so that a default-constructed
 * Settings keeps its file there, and it restores the variable afterwards. Tests that loop over
 * cases delete the file first, so no case sees an earlier case's values.
 */
#include "Settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <filesystem>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>
#include <string>

namespace morvane {
namespace {

using Values = std::map<std::string, std::string>;

// A settings store in a file of its own, filled with the given values.
class SettingsStoreTest : public ::testing::Test {
protected:
    // The one INI file every test of the fixture uses; the looping tests delete it between cases
    // so values never carry over.
    QString path() const { return dir.filePath(QStringLiteral("store.ini")); }

    // Writes each value as text under its name and syncs before handing the store over, so
    // anything opened later on the same path reads the values from disk; an empty map writes
    // nothing, which is the first-run case.
    std::unique_ptr<QSettings> store(const Values& values = {})
    {
        auto settings = std::make_unique<QSettings>(path(), QSettings::IniFormat);
        for (const auto& [name, text] : values)
            settings->setValue(QString::fromStdString(name), QString::fromStdString(text));
        settings->sync();
        return settings;
    }

    // Settings takes the QSettings through the unique_ptr and reads it in its constructor.
    Settings load(const Values& values) { return Settings(store(values)); }

    // Deleted with its contents when the fixture ends, so no store outlives its test.
    QTemporaryDir dir;
};

TEST_F(SettingsStoreTest, FirstRunKeepsTheDefaults)
{
    // An empty store: every field keeps its default, and settingsFound stays false.
    const Settings settings(store());
    EXPECT_FALSE(settings.settingsFound);
    EXPECT_EQ(settings.midiChannel, 0);
    EXPECT_EQ(settings.model, 0);
    EXPECT_EQ(settings.inDevice, 0);
    EXPECT_EQ(settings.outDevice, 0);
    EXPECT_TRUE(settings.autoSend);
    EXPECT_EQ(settings.wireRate, 31250);
}

TEST_F(SettingsStoreTest, OnlyTheChannelDecidesWhetherTheSettingsWereFound)
{
    // Everything is stored except the channel, and then none of it is used: model stays 0 and
    // autoSend stays true although 2 and 0 were stored.
    const Settings settings(store({{"Model", "2"}, {"In device", "3"}, {"Auto send", "0"}}));
    EXPECT_FALSE(settings.settingsFound);
    EXPECT_EQ(settings.model, 0);
    EXPECT_TRUE(settings.autoSend);
}

TEST_F(SettingsStoreTest, StoredSettingsAreFoundWhateverTheCaseOfTheirNames)
{
    // Three spellings of the channel name, each in a fresh file; the other names are mixed in case
    // as well, so every key must be looked up without regard to case.
    for (const char* channelName : {"MIDI channel", "MIDI Channel", "midi CHANNEL"}) {
        SCOPED_TRACE(channelName);
        QFile::remove(path());
        const Settings settings = load(
            {{channelName, "9"}, {"model", "2"}, {"IN DEVICE", "3"}, {"Out device", "12"}, {"Auto Send", "0"}});
        EXPECT_TRUE(settings.settingsFound);
        EXPECT_EQ(settings.midiChannel, 9);
        EXPECT_EQ(settings.model, 2);
        EXPECT_EQ(settings.inDevice, 3);
        EXPECT_EQ(settings.outDevice, 12);
        EXPECT_FALSE(settings.autoSend);
    }
}

TEST_F(SettingsStoreTest, AutoSendIsOffOnlyForALeadingZero)
{
    // Expected results per stored text: "0" and "00" turn auto-send off, while any other text, an
    // empty one included, leaves the default of true, and "000" is treated as unreadable.
    const struct {
        const char* text;
        bool autoSend;
    } cases[] = {{"0", false}, {"00", false}, {"1", true}, {"7", true}, {"x", true}, {"", true},
                 // longer than a stored value can be: unreadable, so the default
                 {"000", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QFile::remove(path());
        // The channel is always stored, because without it the store counts as not found and every
        // value is ignored.
        EXPECT_EQ(load({{"MIDI channel", "0"}, {"Auto send", c.text}}).autoSend, c.autoSend);
    }
}

TEST_F(SettingsStoreTest, NumbersOutsideTheirRangeGiveTheDefault)
{
    // The channel is ORed into the device byte of every message: 16 or more
    // would change the byte's other bits.
    const struct {
        const char* name;
        const char* text;
        // A pointer to the Settings member under test, so one table can cover every int field.
        int Settings::*field;
        int expected;
    } cases[] = {
        {"MIDI channel", "15", &Settings::midiChannel, 15},
        {"MIDI channel", "16", &Settings::midiChannel, 0},
        {"MIDI channel", "99", &Settings::midiChannel, 0},
        {"MIDI channel", "-1", &Settings::midiChannel, 0},
        {"MIDI channel", "7x", &Settings::midiChannel, 7},
        {"MIDI channel", "x7", &Settings::midiChannel, 0},
        {"MIDI channel", "123", &Settings::midiChannel, 0},
        {"Model", "3", &Settings::model, 0},
        {"In device", "-1", &Settings::inDevice, 0},
        {"In device", "-5", &Settings::inDevice, 0},
        {"Out device", "-9", &Settings::outDevice, 0},
        {"Out device", "99", &Settings::outDevice, 99},
        {"Out device", "100", &Settings::outDevice, 0},
        // Missing in older settings files: the MIDI cable's rate.
        {"Unrelated", "1", &Settings::wireRate, 31250},
        {"Wire rate", "0", &Settings::wireRate, 0},
        {"wire RATE", "38400", &Settings::wireRate, 38400},
        {"Wire rate", "1000000", &Settings::wireRate, 1000000},
        {"Wire rate", "", &Settings::wireRate, 31250},
        {"Wire rate", "x", &Settings::wireRate, 31250},
        {"Wire rate", "0x", &Settings::wireRate, 31250},
        {"Wire rate", "-1", &Settings::wireRate, 31250},
        {"Wire rate", "12", &Settings::wireRate, 31250},
        {"Wire rate", "999999999", &Settings::wireRate, 31250},
        {"Test note key", "127", &Settings::testNoteKey, 127},
        {"Test note key", "128", &Settings::testNoteKey, 60},
        {"Test note velocity", "0", &Settings::testNoteVelocity, 100},
        {"Test note length", "250", &Settings::testNoteLength, 250},
        {"Test note length", "20000", &Settings::testNoteLength, 1000},
        {"Test note length", "5x", &Settings::testNoteLength, 1000},
    };
    // Worked examples from the table: channel "7x" reads 7 from its leading digits but "5x" as a
    // test note length gives the default 1000, so trailing text is judged field by field; the out
    // device accepts 99 but not 100.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " = " + c.text);
        QFile::remove(path());
        Values values{{c.name, c.text}};
        // emplace leaves an existing entry alone, so a channel case keeps its own text and every
        // other case gets 3, which keeps settingsFound true.
        values.emplace("MIDI channel", "3");  // kept unless the case sets it
        const Settings settings = load(values);
        EXPECT_TRUE(settings.settingsFound);
        EXPECT_EQ(settings.*c.field, c.expected);
    }
}

TEST_F(SettingsStoreTest, SavingLeavesEachValueOnceAsBareDecimalText)
{
    // 9 and 15 check that both one-digit and two-digit channels are written without padding.
    for (const int channel : {9, 15}) {
        SCOPED_TRACE(channel);
        QFile::remove(path());
        // An earlier store spelt the channel another way and has it twice.
        Settings settings(store({{"MIDI channel", "2"}, {"midi channel", "3"}, {"AUTO SEND", "1"}}));
        settings.midiChannel = channel;
        settings.model = 2;
        settings.inDevice = 1;
        settings.outDevice = 10;
        settings.autoSend = false;
        settings.wireRate = 0;
        // The file must end with exactly six keys: the two old spellings of the channel become one
        // "MIDI Channel", and "AUTO SEND" becomes "Auto send".
        EXPECT_TRUE(settings.saveSettings());

        // Opened as a plain QSettings, so the check sees what the file holds rather than what
        // Settings keeps in memory.
        const QSettings written(path(), QSettings::IniFormat);
        QStringList keys = written.allKeys();
        keys.sort();
        EXPECT_EQ(keys, (QStringList{"Auto send", "In device", "MIDI Channel", "Model", "Out device", "Wire rate"}));
        const QString channelText = written.value("MIDI Channel").toString();
        EXPECT_EQ(channelText, QString::number(channel));
        // For example, 9 is written as "9" (one character) and 15 as "15" (two).
        EXPECT_EQ(channelText.size(), channel < 10 ? 1 : 2);
        EXPECT_EQ(written.value("Model").toString(), "2");
        EXPECT_EQ(written.value("In device").toString(), "1");
        EXPECT_EQ(written.value("Out device").toString(), "10");
        EXPECT_EQ(written.value("Auto send").toString(), "0");
        EXPECT_EQ(written.value("Wire rate").toString(), "0");

        // The next run finds what this one stored.
        const Settings next(std::make_unique<QSettings>(path(), QSettings::IniFormat));
        // A new Settings on the written file stands for the next run of the program.
        EXPECT_TRUE(next.settingsFound);
        EXPECT_EQ(next.midiChannel, channel);
        EXPECT_EQ(next.model, 2);
        EXPECT_EQ(next.outDevice, 10);
        EXPECT_FALSE(next.autoSend);
        EXPECT_EQ(next.wireRate, 0);
    }
}

TEST_F(SettingsStoreTest, TheTestNoteIsStoredOnlyWhenItDiffersFromTheDefault)
{
    {
        Settings settings(store({{"MIDI channel", "0"}}));
        // Only the key and the length change; the velocity keeps kDefaultTestVelocity and so must
        // be absent from the file.
        settings.testNoteKey = 64;
        settings.testNoteLength = 250;
        EXPECT_TRUE(settings.saveSettings());
    }
    Settings next(std::make_unique<QSettings>(path(), QSettings::IniFormat));
    EXPECT_EQ(next.testNoteKey, 64);
    EXPECT_EQ(next.testNoteVelocity, Settings::kDefaultTestVelocity);
    EXPECT_EQ(next.testNoteLength, 250);
    const QSettings written(path(), QSettings::IniFormat);
    EXPECT_FALSE(written.contains("Test note velocity"));

    next.testNoteKey = Settings::kDefaultTestKey;  // back to middle C: the value goes
    EXPECT_TRUE(next.saveSettings());
    const QSettings again(path(), QSettings::IniFormat);
    // Setting the key back to its default removes its entry, while the length, still 250, stays in
    // the file.
    EXPECT_FALSE(again.contains("Test note key"));
    EXPECT_TRUE(again.contains("Test note length"));
}

TEST_F(SettingsStoreTest, DeviceNamesAreStoredBesideThePlaces)
{
    // An older store has places only: no names, and none are written.
    Settings older(store({{"MIDI Channel", "0"}, {"In device", "2"}, {"Out device", "1"}}));
    // Names that were never stored read as empty strings.
    EXPECT_TRUE(older.inDeviceName.isEmpty());
    EXPECT_TRUE(older.outDeviceName.isEmpty());

    // Names with colons, commas, spaces, an equals sign and quotes, which must come back from the
    // INI file unchanged.
    older.inDeviceName = QStringLiteral("morvane-sim-out:out 130:0");
    older.outDeviceName = QStringLiteral("USB MIDI, Port 1 = \"A\"");
    older.saveSettings();
    const Settings next(std::make_unique<QSettings>(path(), QSettings::IniFormat));
    EXPECT_EQ(next.inDevice, 2);
    EXPECT_EQ(next.outDevice, 1);
    EXPECT_EQ(next.inDeviceName, older.inDeviceName);
    EXPECT_EQ(next.outDeviceName, older.outDeviceName);
}

TEST_F(SettingsStoreTest, RecentFilesLastFolderAndWindowPlacesComeBack)
{
    Settings settings(store({{"MIDI Channel", "0"}}));
    // Two more files than the list holds, from v0 to v(kMaxRecentFiles+1), each put at the front,
    // so the oldest ones drop off the end.
    for (int i = 0; i < Settings::kMaxRecentFiles + 2; ++i)
        settings.rememberFile(dir.filePath(QStringLiteral("v%1.syx").arg(i)));
    settings.rememberFile(dir.filePath("v3.syx"));   // again: moves to the front, once
    // A negative x must survive the round trip unchanged.
    settings.windowPlaces.insert("VoiceCommonEdit", QPoint(-20, 300));
    settings.saveSettings();

    const Settings next(std::make_unique<QSettings>(path(), QSettings::IniFormat));
    ASSERT_EQ(next.recentFiles.size(), Settings::kMaxRecentFiles);
    EXPECT_EQ(next.recentFiles.front(), dir.filePath("v3.syx"));
    EXPECT_EQ(next.recentFiles.count(dir.filePath("v3.syx")), 1);
    // After v3 moves to the front, the next entry is v9, the last file of the loop; the loop's
    // bound therefore makes kMaxRecentFiles eight.
    EXPECT_EQ(next.recentFiles[1], dir.filePath("v9.syx"));
    // lastFolder is expected to be the folder of the remembered files, which here is the temporary
    // folder.
    EXPECT_EQ(next.lastFolder, dir.path());
    EXPECT_EQ(next.windowPlaces.value("VoiceCommonEdit"), QPoint(-20, 300));
}

// A stored list longer than the menu, or holding a path no file system
// takes, is cut to what the menu can show.
TEST_F(SettingsStoreTest, RecentFilesAreReadWithinBounds)
{
    {
        auto stored = store({{"MIDI Channel", "0"}});
        // A 100000-character entry and an empty entry come first; both must be dropped when the
        // list is read.
        QStringList list{QString(100000, QLatin1Char('x')), QString(), dir.filePath("first.syx")};
        for (int i = 0; i < 1000; ++i)
            list << dir.filePath(QStringLiteral("v%1.syx").arg(i));
        stored->setValue("Recent files", list);
        // Synced, and the store is closed at the end of the block, before Settings opens the same
        // file.
        stored->sync();
    }
    const Settings settings(std::make_unique<QSettings>(path(), QSettings::IniFormat));
    ASSERT_EQ(settings.recentFiles.size(), Settings::kMaxRecentFiles);
    EXPECT_EQ(settings.recentFiles.front(), dir.filePath("first.syx"));
    // first.syx followed by v0 to v6 makes eight entries, so reading stops once kMaxRecentFiles
    // usable entries are found and the remaining 993 are ignored.
    EXPECT_EQ(settings.recentFiles.back(), dir.filePath("v6.syx"));
}

#ifndef Q_OS_WIN
// The user's configuration folder, a temporary one for the test's length.
class SettingsUserStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        const QByteArray was = qgetenv("XDG_CONFIG_HOME");
        // Whether the variable existed at all (null rather than merely empty) is kept, so TearDown
        // either restores it or unsets it.
        hadConfigHome = !was.isNull();
        configHome = was;
        qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
        // The QVD folder that file() expects to hold the store.
        ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("QVD")));
    }
    void TearDown() override
    {
        if (hadConfigHome)
            qputenv("XDG_CONFIG_HOME", configHome);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }
    // Where a default-constructed Settings is expected to keep its store under the temporary
    // configuration folder.
    QString file() const { return QDir(home.path()).filePath(QStringLiteral("QVD/MORVANE.conf")); }

    QTemporaryDir home;
    bool hadConfigHome = false;
    QByteArray configHome;
};

TEST_F(SettingsUserStore, LivesUnderTheOrganisationAndApplicationNames)
{
    {
        // Default-constructed: the store is found without any path from the test.
        Settings settings;
        EXPECT_FALSE(settings.settingsFound);
        settings.midiChannel = 4;
        EXPECT_TRUE(settings.saveSettings());
        EXPECT_EQ(settings.storeLocation(), file());
    }
    ASSERT_TRUE(QFile::exists(file()));
    // A second default Settings, as on the next start, reads back the saved channel.
    const Settings again;
    EXPECT_TRUE(again.settingsFound);
    EXPECT_EQ(again.midiChannel, 4);
}

// What stands where the settings file belongs and is no file of settings is
// neither read (a pipe would keep the program from starting) nor written:
// the defaults are used, and the thing is left as it is.
TEST_F(SettingsUserStore, WhatIsNoSettingsFileIsLeftAlone)
{
    // Each maker puts something other than a settings file at the store's path: a folder, a named
    // pipe, a symlink to /dev/zero, or a file resized to 3 GiB (3 << 30 bytes) without writing any
    // of its bytes.
    const auto folder = [](const QString& path) { return QDir().mkdir(path); };
    const auto pipe = [](const QString& path) { return ::mkfifo(path.toLocal8Bit().constData(), 0600) == 0; };
    const auto device = [](const QString& path) { return ::symlink("/dev/zero", path.toLocal8Bit().constData()) == 0; };
    const auto huge = [](const QString& path) {
        QFile out(path);
        return out.open(QIODevice::WriteOnly) && out.resize(qint64{3} << 30);
    };
    for (const auto& [kind, make] : std::vector<std::pair<const char*, std::function<bool(const QString&)>>>{
             {"folder", folder}, {"pipe", pipe}, {"device", device}, {"huge file", huge}}) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(make(file()));
        // Recorded before Settings runs, so the checks afterwards can show that nothing about the
        // thing changed.
        const QFileInfo before(file());
        {
            Settings settings;
            EXPECT_FALSE(settings.settingsFound);
            // refusedStore names the path that was turned down.
            EXPECT_EQ(settings.refusedStore(), file());
            settings.midiChannel = 4;
            // The changed channel must not be written, and saveSettings reports the failure.
            EXPECT_FALSE(settings.saveSettings());
        }
        const QFileInfo after(file());
        EXPECT_EQ(after.isDir(), before.isDir());
        EXPECT_EQ(after.isSymLink(), before.isSymLink());
        EXPECT_EQ(after.size(), before.size());
        EXPECT_EQ(after.lastModified(), before.lastModified());
        // remove_all also clears the folder case; the count must be above zero so that the next
        // kind starts from an empty path.
        ASSERT_GT(std::filesystem::remove_all(file().toStdString()), 0U);
    }
}
#endif

// The start-up action, the category filter's way of matching and the main
// window's size are kept only when they differ from the defaults; an
// unknown stored value reads as the default.
TEST_F(SettingsStoreTest, TheStartActionFilterMatchAndWindowSizeAreKeptWhenNotTheDefault)
{
    {
        Settings settings(store({{"MIDI channel", "0"}}));
        EXPECT_EQ(settings.startAction, Settings::StartAction::FetchVoice);
        EXPECT_FALSE(settings.filterAny);
        EXPECT_TRUE(settings.saveSettings());
    }
    const QSettings defaults(path(), QSettings::IniFormat);
    // Default values leave no entry at all.
    EXPECT_FALSE(defaults.contains("At start-up"));
    EXPECT_FALSE(defaults.contains("Filter any category"));
    EXPECT_FALSE(defaults.contains("Main window size"));
    {
        Settings settings(std::make_unique<QSettings>(path(), QSettings::IniFormat));
        settings.startAction = Settings::StartAction::Nothing;
        settings.filterAny = true;
        settings.mainWindowSize = QSize(640, 700);
        EXPECT_TRUE(settings.saveSettings());
    }
    const Settings next(std::make_unique<QSettings>(path(), QSettings::IniFormat));
    EXPECT_EQ(next.startAction, Settings::StartAction::Nothing);
    EXPECT_TRUE(next.filterAny);
    EXPECT_EQ(next.mainWindowSize, QSize(640, 700));
    // Bad sizes: a single number, a zero width, a non-number, a width of 99999 and a negative
    // width; each must read as an invalid QSize.
    for (const char* bad : {"640", "0,700", "640,x", "99999,700", "-5,700"}) {
        QFile::remove(path());
        const Settings read(store({{"MIDI channel", "0"}, {"Main window size", bad}}));
        EXPECT_FALSE(read.mainWindowSize.isValid()) << bad;
    }
    // None of 3, x or -1 names a start action, so each reads as FetchVoice.
    for (const char* bad : {"3", "x", "-1"}) {
        QFile::remove(path());
        const Settings read(store({{"MIDI channel", "0"}, {"At start-up", bad}}));
        EXPECT_EQ(read.startAction, Settings::StartAction::FetchVoice) << bad;
    }
}

} // namespace
} // namespace morvane

namespace morvane {
namespace {

TEST_F(SettingsStoreTest, AStoreThatCannotBeWrittenIsNoticed)
{
    // An ordinary file stands at path(), so inner.ini would need a folder inside a file.
    QFile blocker(path());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Its folder would have to be made inside a file: that fails for anyone.
    Settings settings(std::make_unique<QSettings>(path() + QStringLiteral("/inner.ini"), QSettings::IniFormat));
    EXPECT_FALSE(settings.saveSettings());
    // storeLocation still reports the path that was asked for, even though nothing could be
    // written there.
    EXPECT_EQ(path() + QStringLiteral("/inner.ini"), settings.storeLocation());
}

} // namespace
} // namespace morvane

