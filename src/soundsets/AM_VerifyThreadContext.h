// The context of a verify job (and of the pack that follows a passed verification): the running
// product's names and the module folder table in, one report per soundset out. When the job is done,
// finish writes each report to a log beside its soundset and opens the log when something is wrong.
#pragma once

#include "soundsets/AM_ArchiveThreadContext.h"
#include "soundsets/AM_FileArchive.h"
#include "soundsets/AM_ModuleFolderTable.h"

#include <iosfwd>

namespace AM_FileArchive {

inline constexpr const char* kVerifyLogSuffix = ".tavr-soundset-log.txt";

class VerifyThreadContext : public PackThreadContext {
public:
    // GUI thread, after the job thread was joined.
    void finish() override;

    // Writes every report to its log file (truncated); a log that cannot be written goes to fallback
    // instead. A log is opened for the user when its report has problems or verifyOnly is set.
    void writeLog(std::ostream& fallback);

    std::string maker, product, subProduct;
    std::vector<VerifyReport> reports; // one per soundset, in input order; written by the job thread
    // 1: verification is the whole job (it finishes the job itself and every log is shown); 0 when a
    // pack follows a passed verification.
    std::int32_t verifyOnly = 1;
    // Module preset folders of the running product; none: no folder below "Modules" is known.
    std::shared_ptr<const ModuleFolderTable> moduleFolders;
};

// The log of a soundset: one trailing separator removed, ".tavr-soundset-log.txt" appended to the
// last element ("Sets/Pads/" -> "Sets/Pads.tavr-soundset-log.txt").
std::filesystem::path verifyLogPath(const std::filesystem::path& soundset);

} // namespace AM_FileArchive
