// NKS preset files (".nksf", ".nksfx"): a RIFF container of form "NIKS" with the chunks NISI,
// NICA and PLID (a version word, then a MessagePack map) and PCHK (a version word, then the
// plug-in state bytes). libgig's RIFF module handles the container; this class the NKS layer.
//
// The caller opens or creates the RIFF::File, owns it and the NKS_Data, and destroys them after
// the NKS_File. Every failure is an exception (AM_Exception family, msgpack-c's errors,
// RIFF::Exception); nothing is logged here.
#pragma once

#include <cstdint>
#include <string>

namespace RIFF {
class File;
}
class NKS_Data;

class NKS_File {
public:
    // FormatException "Not a NKS file" for another form type; NullPointerException without a file
    // or a record. All four versions start at 1.
    NKS_File(RIFF::File* file, NKS_Data* data);
    virtual ~NKS_File();
    NKS_File(const NKS_File&) = delete;
    NKS_File& operator=(const NKS_File&) = delete;

    // Prepares a file for writing: adds each of NISI, NICA, PLID, PCHK (data size 1) it lacks.
    static void checkForm(RIFF::File* file);

    // Reads the four chunks into the record, keeping each chunk's version.
    void read();
    // Serialises the record into the four chunks and saves the file under path (UTF-8). The file
    // is saved beside path and renamed over it, so a failure leaves an existing file untouched.
    // Afterwards the RIFF::File is the saved file.
    void write(const std::string& path);

    // Controller pages are optional: a record without pages is written with an empty page list
    // under "ni8", and such a chunk reads as no pages. Off: a chunk without pages is refused with
    // "no pages!" both ways.
    void setControllerPagesOptional(bool optional) { pagesOptional = optional; }

    std::uint32_t getSoundInfoVersion() const { return soundInfoVersion; }
    std::uint32_t getControllerAssignmentVersion() const { return controllerAssignmentVersion; }
    std::uint32_t getPluginInfoVersion() const { return pluginInfoVersion; }
    std::uint32_t getPresetDataVersion() const { return presetDataVersion; }

private:
    void checkLayoutOnce();

    RIFF::File* file;
    NKS_Data* data;
    std::uint32_t soundInfoVersion = 1;
    std::uint32_t controllerAssignmentVersion = 1;
    std::uint32_t pluginInfoVersion = 1;
    std::uint32_t presetDataVersion = 1;
    bool layoutChecked = false;
    bool pagesOptional = false;
};
