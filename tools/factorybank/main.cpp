// korvane-factorybank: writes the factory bank's preset files. Each sound starts from a fresh
// engine in its start-up state, takes its settings by module and parameter short name, its effect
// chain in the effect grid and its meta texts, and is written by the engine's own preset writer, so
// the files are exactly what the plug-in saves. Reruns give the same bytes.
//
//   korvane-factorybank OUT_FOLDER        (the bank's root: data/Korvane.data/Presets/Korvane)
//   korvane-factorybank --list            (folder/name of every sound)
//   korvane-factorybank --audition FOLDER (each sound played from its text into FOLDER/NAME.wav)
//   korvane-factorybank --quality TABLE [LIMIT]  (each sound's demo notes at "High" and "Good"
//                         quality: a Markdown table of their difference; LIMIT in dB, default -60;
//                         a sound random from note to note by its noise's band levels)
//
// An unknown module, parameter or effect stops the run with one line and exit code 1.
#include "Audition.h"
#include "DemoNotes.h"
#include "FactoryPatch.h"
#include "NoiseBands.h"
#include "QualityDifference.h"

#include "engine/AM_GridCircuit.h"
#include "engineroot/Korvane_AudioMan.h"
#include "engineroot/Korvane_ProductModules.h"
#include "presetfile/AM_ParaManPresetText.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using kbank::FactoryPatch;

namespace {

std::vector<std::string> words(const char* text) {
    std::vector<std::string> out;
    std::istringstream in(text ? text : "");
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

void applySetting(Korvane_AudioMan& engine, const std::string& setting) {
    const std::size_t dot = setting.find('.');
    const std::size_t eq = setting.find('=', dot == std::string::npos ? 0 : dot);
    if (dot == std::string::npos || eq == std::string::npos)
        throw std::runtime_error("a setting must be Module.Param=value, not " + setting);
    const std::string module = setting.substr(0, dot), parameter = setting.substr(dot + 1, eq - dot - 1);
    char* end = nullptr;
    const float value = std::strtof(setting.c_str() + eq + 1, &end);
    if (end == setting.c_str() + eq + 1 || *end != 0) throw std::runtime_error("not a number in " + setting);
    const std::int32_t id = engine.getParameter(module.c_str(), parameter.c_str());
    if (id < 0) throw std::runtime_error("no parameter " + module + "." + parameter);
    engine.setParameterValue(id, value, false);
}

// The grid's first column runs its rows top to bottom: the chain in the order given, the rest off.
void applyEffects(Korvane_AudioMan& engine, const char* chain) {
    AM_GridCircuit* grid = engine.getEffectGrid();
    if (!grid) throw std::runtime_error("the engine has no effect grid");
    const AM_GridStructure& layout = grid->parameterCopy();
    for (std::uint32_t row = 0; row < layout.gridRows; ++row)
        for (std::uint32_t column = 0; column < layout.gridChannels; ++column)
            if (layout.cells[row][column].name[0])
                grid->setCellActive(static_cast<std::int32_t>(row), static_cast<std::int32_t>(column), 0);
    std::int32_t row = 0;
    for (const std::string& effect : words(chain)) {
        const std::int32_t module = engine.findModuleId(effect.c_str());
        if (module < 0) throw std::runtime_error("no effect module " + effect);
        grid->setCell(0, row++, module, 0, 0, 1);
    }
}

void applyMeta(Korvane_AudioMan& engine, const FactoryPatch& patch) {
    AM_ParaManPresetText* text = engine.getPresetText();
    if (!text) throw std::runtime_error("the engine has no preset writer");
    text->setMetaText(AM_MetaField::Bank, kbank::kBankName);
    text->setMetaText(AM_MetaField::Author, kbank::kAuthor);
    text->setMetaText(AM_MetaField::Description, patch.description);
    text->setMetaText(AM_MetaField::Usage, patch.usage);
    text->setMetaText(AM_MetaField::Categories, patch.categories);
    text->setMetaText(AM_MetaField::Features, patch.features);
    text->setMetaText(AM_MetaField::Character, patch.character);
}

std::string presetText(const FactoryPatch& patch) {
    Korvane_AudioMan engine(Korvane_AudioMan::kPluginId, &Korvane_productModules());
    engine.engage();
    for (const std::string& setting : words(patch.settings.c_str()))
        applySetting(engine, setting);
    applyEffects(engine, patch.effects);
    applyMeta(engine, patch);
    engine.setPresetName((std::string(patch.name) + ".vkp").c_str());
    std::int32_t length = 0;
    const char* state = engine.getStateInfo(&length, 0, nullptr);
    if (!state || length <= 0) throw std::runtime_error("the preset writer wrote nothing");
    return std::string(state, static_cast<std::size_t>(length));
}

// Beside the target, then renamed over it: a failed run leaves the older file whole.
void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    const fs::path temporary = path.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) throw std::runtime_error("cannot write " + temporary.string());
    }
    fs::rename(temporary, path);
}

// The sound's demo notes rendered with its text at the given quality (0 "Good", 1 "High") and the
// extra settings given.
std::vector<float> demoRender(const FactoryPatch& patch, int quality, const std::string& extra = "") {
    FactoryPatch at = patch;
    at.settings += " " + extra + " PhsIV.Qly=" + std::to_string(quality);
    std::vector<float> out;
    std::string error;
    if (!kbank::renderNotes(presetText(at), kbank::demoNotes(patch), kbank::kDemoSeconds, out, error))
        throw std::runtime_error(std::string(patch.name) + ": " + error);
    return out;
}

constexpr double kNoiseMarginDb = 0.5; // beyond the noise's own spread, well under a level step heard
constexpr int kNoiseDraws = 16;        // renders joined per side: band levels averaged over 16 draws

// The demo notes rendered again and again, end to end: every render draws on from the noise
// generators' state, so a new draw of the noise each time.
std::vector<float> draws(const FactoryPatch& patch, int quality) {
    std::vector<float> out;
    for (int i = 0; i < kNoiseDraws; ++i) {
        const std::vector<float> one = demoRender(patch, quality);
        out.insert(out.end(), one.begin(), one.end());
    }
    return out;
}

// Of a sound random from note to note (two "High" renders differ above the limit), the band levels
// of its "Good" draws against those of its "High" draws, within the spread of two sets of "High"
// draws, and its part without the noise by the magnitude comparison.
struct RandomVerdict {
    kbank::NoiseComparison noise;
    kbank::QualityDifference repeating; // the part without noise
    bool repeatingSilent = false;       // nothing is left without the noise
    bool repeatingRandom = false;       // what is left is random too
    bool passes = false;
};

RandomVerdict randomVerdict(const FactoryPatch& patch, double limitDb) {
    RandomVerdict v;
    const std::vector<float> high = draws(patch, 1), secondHigh = draws(patch, 1), good = draws(patch, 0);
    v.noise = kbank::compareNoise(high, secondHigh, good, kNoiseMarginDb, limitDb);
    const std::string without = kbank::withoutNoise(patch);
    if (without.empty()) return v; // no known way to take the noise out: stays "High"
    const std::vector<float> quietHigh = demoRender(patch, 1, without);
    v.repeatingSilent = std::all_of(quietHigh.begin(), quietHigh.end(), [](float x) { return x == 0.0f; });
    // Still random without it (a resonant ladder rings on its own input noise): the band levels
    // of the whole judge that too.
    v.repeatingRandom =
        kbank::qualityDifference(quietHigh, demoRender(patch, 1, without)).worstBandDb > limitDb;
    v.repeating = kbank::qualityDifference(quietHigh, demoRender(patch, 0, without));
    v.passes =
        v.noise.passes && (v.repeatingSilent || v.repeatingRandom || v.repeating.worstBandDb <= limitDb);
    return v;
}

// One Markdown row per sound: the quality its file holds, the difference of "Good" from "High" and
// where it is largest, that of two "High" renders, for a random sound its noise's band levels and
// its part without noise, and the quality the measurement chooses.
std::string qualityTable(double limitDb) {
    std::ostringstream table;
    table << "| preset | demo top key | stored quality | worst third-octave band, dB | at Hz | "
             "whole band, dB | two High draws, dB | noise bands: worst excess, dB | at Hz | "
             "without noise, dB | choice |\n|---|---|---|---|---|---|---|---|---|---|---|\n"
          << std::fixed << std::setprecision(1);
    for (const FactoryPatch& patch : kbank::factoryPatches()) {
        if (kbank::topKey(patch) < 0)
            throw std::runtime_error(std::string(patch.name) + " has no demo notes");
        const bool stored = patch.settings.find("PhsIV.Qly=0") == std::string::npos; // "High" by default
        const std::vector<float> high = demoRender(patch, 1), good = demoRender(patch, 0),
                                 secondHigh = demoRender(patch, 1);
        const kbank::QualityDifference d = kbank::qualityDifference(high, good);
        const kbank::QualityDifference draws = kbank::qualityDifference(high, secondHigh);
        table << "| " << patch.folder << "/" << patch.name << " | " << kbank::topKey(patch) << " | "
              << (stored ? "High" : "Good") << " | " << d.worstBandDb << " | " << std::setprecision(0)
              << d.worstBandHz << std::setprecision(1) << " | " << d.totalDb << " | " << draws.worstBandDb
              << " | ";
        bool good2x = d.worstBandDb <= limitDb;
        if (draws.worstBandDb > limitDb) {
            const RandomVerdict v = randomVerdict(patch, limitDb);
            table << std::setprecision(2) << v.noise.worstExcessDb << " (" << v.noise.differenceDb
                  << " against " << v.noise.spreadDb << ") | " << std::setprecision(0) << v.noise.worstHz
                  << std::setprecision(1) << " | ";
            if (v.repeatingSilent)
                table << "silent";
            else if (v.repeatingRandom)
                table << "random";
            else
                table << v.repeating.worstBandDb;
            good2x = v.passes;
        } else {
            table << "- | - | -";
        }
        table << " | " << (good2x ? "Good" : "High") << " |\n";
    }
    return table.str();
}

} // namespace

int main(int argc, char** argv) {
    const bool audition = argc == 3 && std::string(argv[1]) == "--audition";
    const bool quality = (argc == 3 || argc == 4) && std::string(argv[1]) == "--quality";
    const bool option = std::string(argv[argc > 1 ? 1 : 0]).rfind("--", 0) == 0;
    if ((argc != 2 && !audition && !quality) || (argc == 2 && option && std::string(argv[1]) != "--list")) {
        std::cerr << "usage: korvane-factorybank OUT_FOLDER | --list | --audition FOLDER"
                     " | --quality TABLE [LIMIT_DB]\n";
        return 1;
    }
    if (quality) {
        char* end = nullptr;
        const double limit = argc == 4 ? std::strtod(argv[3], &end) : -60.0;
        if (argc == 4 && (end == argv[3] || *end != 0)) {
            std::cerr << "korvane-factorybank: not a level in dB: " << argv[3] << "\n";
            return 1;
        }
        try { // a table of its own: the preset reader prints to standard output
            writeFile(fs::absolute(argv[2]), qualityTable(limit));
        } catch (const std::exception& e) {
            std::cerr << "korvane-factorybank: " << e.what() << "\n";
            return 1;
        }
        return 0;
    }
    const std::string target = argv[argc - 1];
    try {
        if (audition) { // the start-up sound first, to compare with
            fs::create_directories(target);
            Korvane_AudioMan engine(Korvane_AudioMan::kPluginId, &Korvane_productModules());
            engine.engage();
            std::int32_t length = 0;
            const char* state = engine.getStateInfo(&length, 0, nullptr);
            std::string error;
            if (!state || !kbank::audition(std::string(state, static_cast<std::size_t>(length)),
                                           fs::path(target) / "Start-up.wav", error))
                throw std::runtime_error("the start-up sound: " + error);
        }
        for (const FactoryPatch& patch : kbank::factoryPatches()) {
            const fs::path relative = fs::path(patch.folder) / (std::string(patch.name) + ".vkp");
            if (target == "--list") {
                std::cout << relative.string() << "\n";
                continue;
            }
            if (audition) {
                fs::create_directories(target);
                std::string error;
                if (!kbank::audition(presetText(patch), fs::path(target) / (std::string(patch.name) + ".wav"),
                                     error))
                    throw std::runtime_error(std::string(patch.name) + ": " + error);
                continue;
            }
            writeFile(fs::path(target) / relative, presetText(patch));
            std::cout << relative.string() << "\n";
        }
    } catch (const std::exception& e) {
        std::cerr << "korvane-factorybank: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
