// The preference file on arbitrary bytes, read as the editor reads it into its preference view.
// What was read is saved and read again; the second reading gives the first's records and the
// second file the first's lines. (A new record goes to the front of its list, so each save
// writes the lines in the opposite order: order is not compared.)
#include "FuzzFiles.h"
#include "foundation/AM_PreferenceFile.h"
#include "foundation/AM_PreferencesView.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

AM_ProductRecord product() {
    AM_ProductRecord p;
    p.maker = "tavr";
    p.component = "Korvane";
    p.product = "Korvane";
    return p;
}

using Stored = std::tuple<std::string, std::string, std::string, int32_t, int32_t>;

class Recording : public AM_IPreferencesStorage {
public:
    void setPreference(const char* g, const char* n, const char* v, int32_t id, int32_t kind, bool) override {
        stored.emplace_back(g, n, v, id, kind);
    }
    const char* readPreference(const char*, const char*, int32_t) override { return nullptr; }
    void setAuthor(const char*) override {}
    std::vector<Stored> stored;
};

class IntoView : public AM_IPreferencesStorage {
public:
    explicit IntoView(AM_PreferencesView& v) : view(v) {}
    void setPreference(const char* g, const char* n, const char* v, int32_t id, int32_t kind, bool) override {
        view.setPreference(g, n, v, id, kind, product(), false, false);
    }
    const char* readPreference(const char*, const char*, int32_t) override { return nullptr; }
    void setAuthor(const char*) override {}
    AM_PreferencesView& view;
};

std::vector<std::string> lines(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& scratch = kfuzz::ScratchFolder::get();
    scratch.clear();
    const std::string name = AM_Preferences::mainFileName(product());
    scratch.write("in/" + name, data, size);

    AM_PreferencesView view("Prefs");
    IntoView into(view);
    AM_Preferences::setPreferencesFromText(name, scratch.path() / "in", into);
    // The raw text as one preference value, as a COM or file line would hand it over.
    Recording raw;
    const std::string text(reinterpret_cast<const char*>(data), size);
    AM_Preferences::parsePreferenceValue(0, text.c_str(), raw);

    view.setSupportFolder(scratch.path() / "out1");
    std::filesystem::create_directories(scratch.path() / "out1");
    if (!view.savePreferences(product(), "fuzz")) return 0;
    Recording first;
    AM_Preferences::setPreferencesFromText(name, scratch.path() / "out1", first);

    AM_PreferencesView again("Prefs");
    IntoView intoAgain(again);
    AM_Preferences::setPreferencesFromText(name, scratch.path() / "out1", intoAgain);
    again.setSupportFolder(scratch.path() / "out2");
    std::filesystem::create_directories(scratch.path() / "out2");
    if (!again.savePreferences(product(), "fuzz")) std::abort();
    Recording second;
    AM_Preferences::setPreferencesFromText(name, scratch.path() / "out2", second);
    std::sort(first.stored.begin(), first.stored.end());
    std::sort(second.stored.begin(), second.stored.end());
    if (first.stored != second.stored) std::abort();
    if (lines(scratch.path() / "out1" / name) != lines(scratch.path() / "out2" / name)) std::abort();
    return 0;
}
