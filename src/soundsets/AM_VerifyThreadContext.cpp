// The verify job's end: each soundset's report written to a log beside it, which is opened when
// something is wrong.
#include "soundsets/AM_VerifyThreadContext.h"

#include "sdk/win32/FileManager.h"
#include "soundsets/AM_ArchiveLog.h"
#include "soundsets/AM_VerifyReport.h"

#include <fstream>
#include <iostream>

namespace fs = std::filesystem;

namespace AM_FileArchive {

fs::path verifyLogPath(const fs::path& soundset) {
    std::string s = soundset.string();
    if (!s.empty() && (s.back() == '/' || s.back() == '\\')) s.pop_back();
    return fs::path(s + kVerifyLogSuffix);
}

void VerifyThreadContext::finish() {
    writeLog(std::cerr);
}

void VerifyThreadContext::writeLog(std::ostream& fallback) {
    for (const VerifyReport& report : reports) {
        const fs::path log = verifyLogPath(report.path);
        std::ofstream out(log, std::ios::out | std::ios::trunc | std::ios::binary);
        if (!out) {
            archiveLog("ERROR: could not write verify log '{}'.", log.string());
            formatVerifyReport(report, fallback);
            continue;
        }
        formatVerifyReport(report, out);
        out.close();
        if (!out) {
            // Half a log is no report: the whole text goes where it can be read.
            archiveLog("ERROR: could not write verify log '{}'.", log.string());
            formatVerifyReport(report, fallback);
            continue;
        }
        if (!report.problems.empty() || verifyOnly) {
            if (const int rc = win32::openWithDefaultProgram(log); rc != 0)
                archiveLog("Warning: could not open verify log '{}' - error {}.", log.string(), rc);
        }
    }
}

} // namespace AM_FileArchive
