// The wavetable selector ("WavetableSelector On-Off"): shows which wavetable an oscillator uses as
// two text lines, picks another one from a menu of the wavetable folder, steps to the previous or
// next file or folder through four listener ports, reveals the file, unloads it or sends a
// formula. The wavetable is the oscillator's binary parameter on port 0 (a WaveTableReference);
// port 1 is the engine's load progress.
//
// The folder is held in one process-wide WaveTableTree that every selector shares and that a
// refresh (or message 198) replaces. Selectors keep no pointers into it: every operation looks its
// nodes up again by path, and the entries of an open menu carry paths too, so a menu that outlives
// a rebuild still chooses the file it shows.
//
// Threads: editor thread only.
#pragma once

#include "gui/AM_FontControl.h"
#include "script/AM_WavetableRef.h"

#include <deque>
#include <string>

class WaveTableTree;

class AM_View_WavetableSelector : public AM_FontControl {
public:
    static constexpr const char* kTypeName = "WavetableSelector On-Off";
    static constexpr int32_t kMsgRebuildTree = 198;
    // Collections larger than this get the two-part menu.
    static constexpr int32_t kLargeFolderCount = 120, kLargeFileCount = 8000;
    static constexpr int kTextSize = 128;
    // Menu commands: family 5, entry in the high 16 bits; tree entries start at kFirstTreeEntry.
    static constexpr uint32_t kMenuFamily = 5;
    enum : uint32_t {
        kEntryRefresh = 1,
        kEntryReveal = 2,
        kEntryUnload = 3,
        kEntryEnterTerm = 4,
        kFirstTreeEntry = 16
    };
    enum Colour { kBackground, kBorder, kText, kBackgroundHilite, kTextHilite };
    enum ListenerPort { kPrevFolder, kNextFolder, kPrevTable, kNextTable };

    AM_View_WavetableSelector(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 26.0f, 12.0f});
    ~AM_View_WavetableSelector() override;
    const char* getTypeName() const override { return kTypeName; }

    // ---- own operations ----
    // Makes sure the shared tree exists; force rebuilds it.
    void refreshWaveTableTree(bool force);
    // Sends a reference to the file (relative to the wavetable folder) to port 0; only the
    // extensions ".wav", ".WAV", ".tqm" and ".TQM" are taken.
    virtual void selectFile(const char* relativePath);
    // The two display lines from the reference (run by every paint).
    virtual void updateTexts();
    // Steps as the browse buttons do: folder or file, backwards or forwards, wrapping both ways.
    void step(bool folder, bool forward);

    // ---- control operations ----
    void setPortValue(int32_t n, const void* value) override;
    void listenerValueChanged(int n, const void* value) override;
    void onDoubleClick(float x, float y, uint32_t modifiers) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    bool mouseEntered(float x, float y) override;
    void timer() override;
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override;
    void paint(AM_Context& context) override;
    void setVisible(bool visible, uint32_t layerMask, bool withSiblings) override;

    // ---- state ----
    const AM_WavetableRef& getReference() const { return reference; }
    const char* getAbsolutePath() const { return absolutePath; }
    const char* getFileText() const { return fileText; }
    const char* getSourceText() const { return sourceText; }
    float getProgress() const { return progress; }
    bool isBrowsingFolder() const { return browsingFolder; }
    const char* getBrowsedFolderName() const { return browsedFolderName; }
    const AM_WavetableRef& getEditReference() const { return editReference; }

    // The shared tree (null before the first selector needs it) and the large-collection flag.
    static WaveTableTree* getSharedTree();
    static bool isLargeCollection();
    // Deletes the shared tree and clears the flag (the process's end; tests start afresh).
    static void releaseSharedTree();

    // Cuts a text in place by whole UTF-8 characters from its end until fits answers true.
    template <typename Fits> static void shortenToFit(char* text, Fits fits);

private:
    struct MenuEntry {
        std::string relativePath;
        bool folder = false;
        std::string title;
    };
    class MenuBuilder;

    void sendReference(const AM_WavetableRef& ref);
    WaveTableTree* currentNode();
    void chooseEntry(const MenuEntry& entry);
    void revealCurrent();

    AM_WavetableRef reference;
    AM_WavetableRef editReference;
    char absolutePath[512] = {};
    char fileText[kTextSize] = {};
    char sourceText[kTextSize] = {};
    float progress = 0.0f;
    bool browsingFolder = false;
    char browsedFolderPath[512] = {};
    char browsedFolderName[kTextSize] = {};
    // The entries of the menu last built, by index, and its sub-menu titles: the menu shows these
    // texts, never the tree's names, which a rebuild may take away while the menu is open. A deque
    // keeps each text where it is while more are added.
    std::deque<MenuEntry> menuEntries;
    std::deque<std::string> menuTitles;
};

template <typename Fits> void AM_View_WavetableSelector::shortenToFit(char* text, Fits fits) {
    std::size_t n = 0;
    while (text[n])
        ++n;
    while (n > 0 && !fits(text)) {
        // Back over continuation bytes to the lead byte; a stray byte goes alone.
        std::size_t start = n - 1, back = 0;
        while (start > 0 && back < 3 && (static_cast<unsigned char>(text[start]) & 0xC0u) == 0x80u)
            --start, ++back;
        if ((static_cast<unsigned char>(text[start]) & 0xC0u) != 0xC0u) start = n - 1;
        n = start;
        text[n] = '\0';
    }
}
