// Reads numbers pasted as text into a data graph (lines of comma-separated decimals) into a data row.
#include "editors/AM_DataGraphPaste.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_STD_Scan.h"

#include <algorithm>
#include <string>

// Splits the text into lines and each line into comma cells, gathers what scans as a number into
// one flat list, and notes in hint how many numbers share a line. The list is rescaled only when
// hint ends as 1, then copied into out as a single row. With fewer than three numbers out stays
// untouched, though numbers and hint have already been overwritten.
bool AM_DataGraphPaste::parse(std::string_view text, AM_DataGraphSet& out) {
    numbers.clear();
    hint = 0;
    bool overflowLogged = false;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string line(text.substr(start, end - start));
        start = end + 1;
        // Blank lines (a lone CR of CRLF text included) hold nothing; a one-digit line is a number.
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        AM_printMessage("Line: %s", line.c_str());
        int inLine = 0;
        std::size_t cellStart = 0;
        while (cellStart <= line.size()) {
            std::size_t comma = line.find(',', cellStart);
            if (comma == std::string::npos) comma = line.size();
            std::string cell = line.substr(cellStart, comma - cellStart);
            cellStart = comma + 1;
            const std::size_t first = cell.find_first_not_of(" \t\r");
            cell = first == std::string::npos ? std::string() : cell.substr(first);
            AM_printMessage("trimmed left: '%s'", cell.c_str());
            float v = 0.0f;
            // A cell that is empty or does not scan is skipped without ending the line, so "1,,2"
            // still counts as two numbers.
            if (!cell.empty() && AM_STD::scanDouble(cell.c_str(), &v) > 0) {
                if (static_cast<int>(numbers.size()) < kMaxNumbers) {
                    numbers.push_back(v);
                    AM_printMessage("found %f", v);
                } else if (!overflowLogged) {
                    AM_printMessage("pasted data holds more than %d numbers; the rest is ignored",
                                    kMaxNumbers);
                    overflowLogged = true;
                }
                ++inLine;
                // Three in a line overrides an earlier 2, and because pairs only set an unset
                // hint, later pairs cannot bring the 2 back.
                if (inLine == 3) {
                    AM_printMessage("too many numbers in a row, setting domension to 1");
                    hint = 1;
                }
            } else {
                AM_printMessage("nothing though...");
            }
            if (inLine == 2 && hint == 0) {
                AM_printMessage("two numbers in a row, setting domension to 2");
                hint = 2;
            }
        }
    }
    if (numbers.size() < 3) return false;
    if (hint == 0) hint = 1;
    if (hint == 1) {
        const auto [lo, hi] = std::minmax_element(numbers.begin(), numbers.end());
        // Copied by value because lo and hi point into numbers, which the loop overwrites: 10, 20,
        // 30 becomes 0, 0.5, 1. Equal values stay as they are, which avoids dividing by zero.
        const float mn = *lo, mx = *hi;
        if (mx > mn)
            for (float& v : numbers)
                v = (v - mn) / (mx - mn);
    }
    out = AM_DataGraphSet::create(static_cast<int>(numbers.size()));
    out.values = numbers;
    return true;
}
