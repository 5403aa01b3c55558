/*
 * Brings voices from files or from memory into the library, skipping those it already holds.
 * importVoiceFiles reads every file first and gathers each whole voice that has a category,
 * together with its mask. addVoices then holds the library lock while it turns each voice into a
 * stored record and its canonical dump, prepares a DuplicateIndex over the library, sorts each
 * voice as skipped, repeated or added, and appends all the added ones in one write.
 * voicesAlreadyThere runs the same lookup but appends nothing, and summary turns an ImportReport
 * into one paragraph for the user.
 */
#include "LibraryImport.h"

#include "Duplicates.h"
#include "VoiceData.h"
#include "VoiceSource.h"

namespace morvane {

namespace {

// Gives a count with the right noun: 1 gives "1 voice", 3 gives "3 voices".
std::string voices(int n)
{
    return std::to_string(n) + (n == 1 ? " voice" : " voices");
}

} // namespace

// Locks the library, then makes a record and canonical dump for each voice. It looks each dump up
// in a prepared index, so the answer matches what an import would skip.
std::vector<bool> voicesAlreadyThere(VoiceLibrary& library, const std::vector<SourceVoice>& voices,
                                     std::string& error, ReadProgress* progress)
{
    const LibraryLock lock(library);
    if (!lock) {
        error = lock.result().error();
        return {};
    }
    std::vector<VoiceDump> dumps(voices.size());
    VoiceParameters voice;
    VoiceData data(voice);
    LibraryRecord made;
    for (std::size_t n = 0; n < voices.size(); ++n) {
        voice = voices[n].voice;
        // The categories play no part in a voice's sameness.
        if (LibraryResult madeOne = library.makeStoredRecord(1, data, made); !madeOne) {
            error = madeOne.error();
            return {};
        }
        dumps[n] = canonicalDump(made);
    }
    DuplicateIndex index(library);
    // A prepare that succeeded but was cancelled still gives an empty result, with the error text
    // "Cancelled.".
    if (LibraryResult prepared = index.prepare(dumps, progress); !prepared || index.cancelled()) {
        error = prepared ? "Cancelled." : prepared.error();
        return {};
    }
    const int count = library.recordCount();
    std::vector<bool> there(voices.size());
    for (std::size_t n = 0; n < voices.size(); ++n) {
        const DuplicateIndex::Match match = index.find(dumps[n]);
        // Only a match below the record count is a record in the library; a number at or past it
        // would be a pending voice.
        there[n] = match.exact >= 0 && match.exact < count;
    }
    return there;
}

static ImportReport addVoices(VoiceLibrary& library, const std::vector<SourceVoice>& offered,
                              const std::vector<std::uint32_t>& offeredMasks, ImportReport report,
                              ReadProgress* progress = nullptr);

// Reads each file once only to count its voices, so that every voice gets the same mask. It then
// hands over to the masks overload, which reads the files again.
ImportReport importVoiceFiles(VoiceLibrary& library, const std::vector<std::string>& files, std::uint32_t mask,
                              bool keepWhole)
{
    ImportMasks masks;
    for (const std::string& file : files)
        masks.emplace_back(readVoiceSource(file).voices.size(), mask);
    return importVoiceFiles(library, files, masks, keepWhole);
}

ImportReport importVoiceFiles(VoiceLibrary& library, const std::vector<std::string>& files, const ImportMasks& masks,
                              bool keepWhole, ReadProgress* progress)
{
    ImportReport report;
    std::vector<SourceVoice> offered;
    std::vector<std::uint32_t> offeredMasks;
    for (std::size_t f = 0; f < files.size(); ++f) {
        const std::string& file = files[f];
        VoiceSource source = readVoiceSource(file);
        for (const std::string& fault : source.faults)
            report.problems.push_back(file + ": " + fault);
        for (const std::string& message : source.leftOut)
            report.problems.push_back(file + ": " + message);
        report.leftOutMessages += static_cast<int>(source.leftOut.size());
        // A damaged file that is not a bank clears onlyBankFaults, since keepWhole cannot help it.
        // A damaged bank counts its whole voices so that summary can offer them.
        if (!source.faults.empty()) {
            if (!source.bank)
                report.onlyBankFaults = false;
            else
                report.wholeVoicesInDamagedBanks += static_cast<int>(source.voices.size());
            // Refusing does not stop the loop: the remaining files are still read, so that every
            // problem is reported and refused is returned after the loop.
            if (!source.bank || !keepWhole) {
                report.refused = true;
                continue;
            }
            report.wholeVoicesKept = true;
        }
        for (std::size_t v = 0; v < source.voices.size(); ++v) {
            // A voice that has no mask entry gets 0 and is left out. For example, with two masks
            // for a file of three voices, the third is left out.
            const std::uint32_t mask = f < masks.size() && v < masks[f].size() ? masks[f][v] : 0;
            if ((mask & kCategoryBits) == 0) {
                ++report.leftOut;
                continue;
            }
            offered.push_back(source.voices[v]);
            offeredMasks.push_back(mask);
        }
    }
    // offered includes the voices left out for lack of a category, not only those passed on to
    // addVoices.
    report.offered = static_cast<int>(offered.size()) + report.leftOut;
    if (report.refused)
        return report;
    return addVoices(library, offered, offeredMasks, std::move(report), progress);
}

ImportReport importVoices(VoiceLibrary& library, const std::vector<SourceVoice>& voices, std::uint32_t mask,
                          ReadProgress* progress)
{
    ImportReport report;
    report.offered = static_cast<int>(voices.size());
    return addVoices(library, voices, std::vector<std::uint32_t>(voices.size(), mask), std::move(report), progress);
}

static ImportReport addVoices(VoiceLibrary& library, const std::vector<SourceVoice>& offered,
                              const std::vector<std::uint32_t>& offeredMasks, ImportReport report,
                              ReadProgress* progress)
{
    // Held from looking for voices already there to the append: another
    // program's change in between would make the numbers and the skipped
    // voices wrong.
    const LibraryLock lock(library);
    if (!lock) {
        report.refused = true;
        report.error = lock.result().error();
        return report;
    }
    std::vector<LibraryRecord> made(offered.size());
    std::vector<VoiceDump> dumps(offered.size());
    VoiceParameters voice;
    VoiceData data(voice);
    for (std::size_t n = 0; n < offered.size(); ++n) {
        voice = offered[n].voice;
        // One voice that cannot be made into a record refuses the whole import before the index is
        // read.
        if (LibraryResult madeOne = library.makeStoredRecord(offeredMasks[n], data, made[n]); !madeOne) {
            report.refused = true;
            report.error = madeOne.error();
            return report;
        }
        dumps[n] = canonicalDump(made[n]);
    }
    // The library's voices are hashed once and kept beside it; an import
    // reads only what was appended since.
    DuplicateIndex index(library);
    // A failed prepare refuses the import; a cancelled one is caught by stopped just below.
    if (LibraryResult prepared = index.prepare(dumps, progress); !prepared) {
        report.refused = true;
        report.error = prepared.error();
        return report;
    }
    const auto stopped = [&] {
        if (progress == nullptr || !progress->cancel)
            return false;
        report.refused = report.cancelled = true;
        return true;
    };
    if (stopped())
        return report;  // index.cancelled() too
    const int count = library.recordCount();
    std::vector<LibraryRecord> records;
    std::vector<VoiceDump> added;
    for (std::size_t n = 0; n < offered.size(); ++n) {
        const VoiceDump& dump = dumps[n];
        const DuplicateIndex::Match match = index.find(dump);
        // A match below count is already in the library, so the voice is skipped and not added.
        if (match.exact >= 0 && match.exact < count) {
            ++report.exactDuplicates;
            continue;
        }
        // An exact match at or past count can only be a pending voice added earlier in this loop.
        if (match.exact >= 0)
            ++report.repeated;  // the files hold it twice: both are added, as the files have them
        else if (match.nameOnly >= 0)
            ++report.nameOnlyDuplicates;
        // Numbers the pending voice as the record it will become, so later voices of this import
        // find it. For example, with count 10, the third voice added here becomes 12.
        index.addPending(dump, count + static_cast<int>(records.size()));
        records.push_back(made[n]);
        // These dumps go to index.appended after the write, so the kept hashes cover the new
        // records.
        added.push_back(canonicalDump(made[n]));
    }
    if (stopped())
        return report;  // the last moment a cancel leaves the library untouched
    if (!records.empty()) {
        // The records are appended in one write; if it fails, nothing is added and the report is
        // refused.
        if (LibraryResult appended = library.appendRecords(records); !appended) {
            report.refused = true;
            report.error = appended.error();
            return report;
        }
        report.firstRecord = count;
        // Called with the lock still held from the top of this function, as appended requires.
        index.appended(count, added);
    }
    report.added = static_cast<int>(records.size());
    return report;
}

// Checks cancelled before refused, because a cancel also sets refused. The record range comes from
// firstRecord and added: firstRecord 10 and added 3 give "records 10 to 12".
std::string ImportReport::summary(const std::string& libraryPath) const
{
    std::string text;
    if (cancelled)
        return "The import was cancelled. Nothing was added to " + libraryPath + ".";
    if (refused) {
        text = "Nothing was added to " + libraryPath + ".";
        if (!error.empty())
            text += " " + error;
        // Offers the whole voices of damaged banks only when canKeepWhole finds no other reason
        // for the refusal.
        if (canKeepWhole())
            text += " The damaged " + std::string(wholeVoicesInDamagedBanks == 1 ? "bank holds " : "banks hold ")
                    + voices(wholeVoicesInDamagedBanks) + " that are whole; they can be kept on their own.";
        return text;
    }
    if (added == 0)
        text = "No voice was added to " + libraryPath + ".";
    else
        text = "Added " + voices(added) + " to " + libraryPath + " as record"
               + (added == 1 ? " " + std::to_string(firstRecord)
                             : "s " + std::to_string(firstRecord) + " to " + std::to_string(firstRecord + added - 1))
               + ".";
    if (exactDuplicates > 0)
        text += " " + voices(exactDuplicates) + (exactDuplicates == 1 ? " was" : " were")
                + " already there and skipped.";
    if (nameOnlyDuplicates > 0)
        text += " " + voices(nameOnlyDuplicates) + " added " + (nameOnlyDuplicates == 1 ? "differs" : "differ")
                + " only in name from another.";
    if (leftOut > 0)
        text += " " + voices(leftOut) + " without a category " + (leftOut == 1 ? "was" : "were") + " left out.";
    if (repeated > 0)
        text += " " + voices(repeated) + " added " + (repeated == 1 ? "is" : "are")
                + " the same as another voice of the same import.";
    if (wholeVoicesKept)
        text += " Damaged banks gave only their whole voices.";
    if (leftOutMessages > 0)
        text += " " + std::to_string(leftOutMessages)
                + (leftOutMessages == 1 ? " message of the files is not a voice and was"
                                        : " messages of the files are not voices and were")
                + " left out.";
    return text;
}

} // namespace morvane
