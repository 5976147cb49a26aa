// What a preset database tells the objects that show its rows.
#pragma once

namespace AM_Presets {

class Database;

// Every call names the database handle first. Called on the GUI thread.
class DatabaseUpdatesDelegate {
public:
    // state: 0 closed, 1 opening, 2 refresh, 3 scan, 4 wait, 5 rebuild, 6 ready; the third value is always 0.
    virtual void scanStateChanged(Database* owner, int state, int unused) = 0;
    virtual void presetListChanged(Database* owner) = 0;
    virtual void folderContentChanged(Database* owner) = 0;
    virtual void foldersChanged(Database* owner, bool rebuildFileFolders) = 0;
    virtual void tagsChanged(Database* owner) = 0;
    // kind: 1 author, 2 description, 3 usage, 4 name, 7 bank.
    virtual void metaChanged(Database* owner, int kind) = 0;
    virtual void searchesChanged(Database* owner) = 0;
    virtual void searchItemChanged(Database* owner) = 0;
    virtual void databaseClosing(Database* owner) = 0;
    virtual void installFinished(Database* owner) = 0;
    virtual ~DatabaseUpdatesDelegate() = default;
};

} // namespace AM_Presets
