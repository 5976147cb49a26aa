// ".tun" files: sections found by their exact headers, lines read with the framework's line
// reader and scanner.
#include "voices/AM_TuningFile.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_STD_Scan.h"
#include "foundation/AM_TextReader.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int kTunKeys = 128;
constexpr std::size_t kTunLineBytes = 256;

const char* tunSkipBlanks(const char* p) {
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}

// Reads the value behind the line's first '='; the number of values read (0 or 1).
int tunReadValue(const char* line, float& value) {
    const char* equals = std::strchr(line, '=');
    if (equals == nullptr) return 0;
    const char* p = tunSkipBlanks(equals + 1);
    const char* digits = *p == '-' ? p + 1 : p;
    if (*digits < '0' || *digits > '9') return 0;
    AM_STD::scanDouble(p, &value);
    // A value of hundreds of digits overflows: no usable number either.
    return std::isfinite(value) ? 1 : 0;
}

} // namespace

void AM_readTuningSection(float* table, const char* text) {
    if (table == nullptr || text == nullptr) return;
    AM_TextReader reader(text, false);
    char line[kTunLineBytes];
    while (reader.readLine(line, sizeof line) > 0) {
        const char* p = tunSkipBlanks(line);
        if (*p == ';') continue;
        if (*p == '[') break;
        int key = -1;
        AM_STD::SScanf(p, "note %d", &key);
        if (key < 0 || key >= kTunKeys) continue;
        float cents = 0.0f;
        const int found = tunReadValue(p, cents);
        if (found == 1)
            table[key] = cents / 100.0f;
        else
            AM_printMessage("bad line! found vars: %d", found);
    }
}

float* AM_readTuningFile(float* table, const char* text) {
    if (table == nullptr) return table;
    for (int k = 0; k < kTunKeys; ++k)
        table[k] = static_cast<float>(k);
    if (text == nullptr) return table;
    if (const char* section = std::strstr(text, "[Tuning]"))
        AM_readTuningSection(table, section + std::strlen("[Tuning]"));
    if (const char* exact = std::strstr(text, "[Exact Tuning]"))
        AM_readTuningSection(table, exact + std::strlen("[Exact Tuning]"));
    return table;
}
