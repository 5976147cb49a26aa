// Fuzzes the NKS file reader: each input is written to a file (libgig reads paths) and read into
// a fresh record. Refusals are exceptions; anything else that escapes is a finding.
#include "presetfile/AM_Exception.h"
#include "presetfile/NKS_Data.h"
#include "presetfile/NKS_File.h"

#include <RIFF.h>
#include <msgpack.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = "/tmp/korvane-fuzz-nks-" + std::to_string(::getpid()) + ".nksf";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    try {
        RIFF::File riff(path);
        NKS_Data record;
        NKS_File nks(&riff, &record);
        nks.read();
        // Touch the state so that a wrong length shows up under the address sanitizer.
        volatile std::uint8_t sum = 0;
        for (std::size_t i = 0; i < record.getPresetDataLength(); ++i)
            sum = sum + record.getPresetData()[i];
    } catch (const AM_Exception&) {
    } catch (const RIFF::Exception&) {
    } catch (const msgpack::type_error&) {
    } catch (const msgpack::unpack_error&) {
    }
    return 0;
}
