// The input jacks' shared bookkeeping through one elected boss jack: the cable order and colour texts,
// re-sequencing, removing orphans, handling module moves, and the jack's messages and timer.
#include "patching/AM_View_WireIn.h"

#include "foundation/AM_Log.h"
#include "gui/AM_ViewControlUndo.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_MessagePayload.h"
#include "params/ParameterInfo.h"
#include "patching/AM_View_WireOut.h"
#include "patching/AM_WireKey.h"
#include "patching/AM_WireKeyValueMap.h"
#include "patching/AM_WireLook.h"
#include "patching/AM_WireSequence.h"

#include <cstdlib>
#include <cstring>
#include <string>

// The payload types of the messages between the wires and their boss.
template <> struct AM_PayloadTypeOf<AM_View_WireIn> {
    static constexpr AM_PayloadType value = AM_PayloadType::kWireIn;
};
// kMsgMoved carries a jack, while kMsgFindBoss carries the address of a jack pointer that the
// receiver fills in, so the two need distinct payload types.
template <> struct AM_PayloadTypeOf<AM_View_WireIn*> {
    static constexpr AM_PayloadType value = AM_PayloadType::kWireInSlot;
};

namespace {

// Chained cables follow their upstream jack through the boss; a cycle of links must not recurse for ever.
int gWireSequenceDepth = 0;
constexpr int kMaxWireSequenceDepth = 64;

bool namedAs(const ParameterInfo& p, const char* name) {
    return std::strcmp(p.longName, name) == 0 || std::strcmp(p.shortName, name) == 0;
}

} // namespace

void AM_View_WireIn::receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) {
    switch (kind) {
    case kMsgSetUp:
        setUp();
        break;
    case kMsgCount:
        if (int32_t* count = AM_messagePayload<int32_t>(kind, data);
            count && (index == 99 || (sourceJack && sender == sourceJack)))
            ++*count;
        break;
    // A jack counts as boss as soon as one of the two text ports is connected. The first to answer
    // fills the slot; a later one only logs, so the first answer stands.
    case kMsgFindBoss:
        if (auto** slot = AM_messagePayload<AM_View_WireIn*>(kind, data);
            slot && (ports[kPortSequence].parameter || ports[kPortColourMap].parameter)) {
            if (*slot && *slot != this)
                AM_printMessage("ALERT: Multiple Wirebosses!");
            else
                *slot = this;
        }
        break;
    case kMsgRegister:
        if (auto* b = dynamic_cast<AM_View_WireIn*>(sender)) registerWith(b);
        break;
    case kMsgMoveAll:
        if (sourceJack && sender == sourceJack)
            handleMoveAll(sender, AM_messagePayload<const char>(kind, data));
        break;
    case kMsgMoved:
        if (auto* from = dynamic_cast<AM_View_WireIn*>(sender))
            handleMoved(from, AM_messagePayload<AM_View_WireIn>(kind, data));
        break;
    case kMsgLook:
        readLookPreferences();
        if (AM_wireLook().weight == kWireNatural && setUpDone) startCacheUpdater();
        invalidateCable();
        break;
    case kMsgStopPainter:
        stopCacheUpdater();
        break;
    default:
        break;
    }
    AM_ViewControl::receiveMessage(sender, kind, index, data);
}

void AM_View_WireIn::setUp() {
    if (ports[kPortSequence].parameter) {
        // Counting starts at 1, so the table has an entry even when no jack answers; three answers
        // give four entries. The table must have its size before anyone registers, because
        // registerWith only fills existing entries. The boss registers before it asks the others
        // and so takes the first entry.
        int length = 1;
        sendToHost(kStateIsControl, kMsgCount, 99, &length);
        bossTable.assign(static_cast<std::size_t>(length), BossEntry{});
        registerWith(this);
        sendToHost(kStateIsControl, kMsgRegister, length, this);
    }
    const AM_WireKeyValueMap* map = boss ? boss->colourMap.get() : nullptr;
    if (map && !key.empty() && map->count(key)) {
        applyWireColour(map->get(key).c_str());
    } else {
        colourIndex = AM_nextWireColourIndex();
        setWireColour(AM_findWireColour(viewMan, colourIndex));
    }
    readLookPreferences();
    if (AM_wireLook().weight == kWireNatural && setUpDone) {
        startCacheUpdater();
        invalidateCable();
    }
    // Set, for instance, when forgetJack lost the source while the value still names it. If the
    // search fails the flag stays set, so a later setUp tries again. On success the cable gets its
    // path, and is raised only for a non-zero source.
    if (sourceUnresolved) {
        sourceJack = findSourceJack(sourceValue);
        if (!sourceJack) {
            AM_printMessage("oopsie, still no Wiresource: %s - %s", getName(),
                            wantedSourceName(sourceValue).c_str());
            reSequenceWires();
            return;
        }
        sourceUnresolved = false;
        updateCablePath(true);
        invalidateCable();
        if (sourceValue != 0) setInZLayer(true, false);
    }
    reSequenceWires();
}

// Gives this jack a key that no other jack in the boss table holds, then stores both. A clash
// moves the hash on by one until the text is free: if the text for 7 belongs to another jack, 8 is
// tried. The key thus depends on the order of registration as well as on the source port. A jack
// without that port starts from 0.
void AM_View_WireIn::registerWith(AM_View_WireIn* bossJack) {
    boss = bossJack;
    uint32_t h = ports[kPortSource].parameter ? keyHash() : 0;
    for (;;) {
        key = AM_wireKeyText(h);
        bool clash = false;
        for (const BossEntry& e : bossJack->bossTable)
            if (e.jack != this && e.key == key) clash = true;
        if (!clash) break;
        ++h;
    }
    // Entries fill from the front. A jack that registers again reuses its own entry, so its old
    // key is replaced. With no entry to take, the jack keeps its key but findWireInByKey cannot
    // reach it.
    for (BossEntry& e : bossJack->bossTable) {
        if (e.key.empty() || e.jack == this) {
            e.key = key;
            e.jack = this;
            return;
        }
    }
}

// Makes this jack the boss if no other answers. Connecting the two text parameters is what makes
// it one, since kMsgFindBoss is answered by jacks with such a port. If either parameter is missing
// the method gives up and boss stays null.
void AM_View_WireIn::electBoss() {
    AM_printMessage("no wire boss found!!!");
    sendToHost(kStateIsControl, kMsgFindBoss, 0, &boss);
    if (boss) {
        AM_printMessage("ALERT! Wireboss was not propagated!");
        return;
    }
    AM_printMessage("nope, none here");
    AM_View_Interface* vi = getViewInterface();
    const ParameterInfo* sequence = nullptr;
    const ParameterInfo* colours = nullptr;
    const int32_t n = vi ? vi->getNumParameters(false) : 0;
    for (int32_t i = 0; i < n; ++i) {
        const ParameterInfo* p = vi->getParameterInfo(i, false);
        if (!p) continue;
        if (!sequence && namedAs(*p, "WireSequence")) sequence = p;
        if (!colours && namedAs(*p, "WireColorMap")) colours = p;
    }
    if (!sequence || !colours) {
        AM_printMessage("can't find wire parameters...");
        return;
    }
    connectParameterPort(kPortSequence, sequence);
    connectParameterPort(kPortColourMap, colours);
    if (!ports[kPortSequence].parameter || !ports[kPortColourMap].parameter) {
        AM_printMessage("can't find wire parameters...");
        return;
    }
    // The stored texts of the patch, as if the engine had just set them.
    setPortValue(kPortColourMap, vi->getParameterValue(static_cast<int32_t>(colours->ParamID)));
    // Both texts must be in place before setUp runs, because it looks up colours in the map and
    // rebuilds the links from the sequence.
    setPortValue(kPortSequence, vi->getParameterValue(static_cast<int32_t>(sequence->ParamID)));
    // The colour that started the election stays the cable's colour.
    const int wanted = colourIndex;
    setUp();
    if (colourIndex != wanted) applyWireColourIndex(wanted);
    sendToHost(kStateIsControl, kMsgFindBoss, 0, &boss);
    if (boss)
        AM_printMessage("You, %s Wireboss is %s", getName(), boss->getName());
    else
        AM_printMessage("still no boss :-(");
}

// The empty-key test keeps an empty text from matching an unused entry. Null means no such jack,
// which callers must check.
AM_View_WireIn* AM_View_WireIn::findWireInByKey(const std::string& text) const {
    for (const BossEntry& e : bossTable)
        if (!e.key.empty() && e.key == text) return e.jack;
    return nullptr;
}

// Brings the texts in line with the links after a jack changed. First the jacks chained to it
// follow, which can lead back into this method. Then the sequence is rebuilt from the table rather
// than edited, so stale pairs vanish. Last, during a mouse gesture, chains that have lost their
// source are cut off.
void AM_View_WireIn::writeWireSequence(AM_View_WireIn* changed) {
    if (gWireSequenceDepth >= kMaxWireSequenceDepth) {
        AM_printMessage("wire chain too deep at %s", changed ? changed->getName() : "-");
        return;
    }
    ++gWireSequenceDepth;
    for (std::size_t i = 0; i < bossTable.size(); ++i) {
        AM_View_WireIn* j = bossTable[i].jack;
        if (j && changed && j != changed && j->upstreamJack == changed)
            j->receiveMessage(changed, kMsgMoved, 0, changed);
    }
    --gWireSequenceDepth;
    bool any = false;
    for (const BossEntry& e : bossTable)
        any = any || e.jack;
    // Without this test a table with no jacks would overwrite the stored text with an empty one.
    if (!any || !haveSequenceText) return;
    sequenceText.clear();
    colourMapText.clear();
    for (const BossEntry& e : bossTable) {
        if (!e.jack || !e.jack->upstreamJack) continue;
        AM_appendWireSequenceEntry(sequenceText, sequenceCapacity, e.key, e.jack->upstreamJack->key);
        if (colourMap) colourMap->set(e.key, std::to_string(e.jack->colourIndex));
    }
    AM_printMessage("%s", sequenceText.c_str());
    // The copy outlasts whatever the sends do to sequenceText, and the member is set from it again
    // at the end.
    const std::string sequence = sequenceText;
    AM_wireGesture().writingTexts = true;
    if (colourMap) rewriteColourMap();
    sendPortValue(kPortSequence, sequence.c_str());
    AM_wireGesture().writingTexts = false;
    AM_ViewControl::setPortValue(kPortSequence, sequence.c_str());
    sequenceText = sequence;
    if (AM_wireGesture().active) removeOrphanWires();
}

void AM_View_WireIn::rewriteColourMap() {
    if (!colourMap || !haveColourMapText) return;
    // The encoded text may use one less than the capacity: 500 gives 499, and a capacity of 0
    // stays 0.
    colourMapText = colourMap->encode(colourMapCapacity > 0 ? colourMapCapacity - 1 : 0);
    const std::string text = colourMapText;
    // The previous flag is restored, not cleared: writeWireSequence calls this with the flag set
    // and still has the sequence to send.
    const bool writing = AM_wireGesture().writingTexts;
    AM_wireGesture().writingTexts = true;
    sendPortValue(kPortColourMap, text.c_str());
    AM_wireGesture().writingTexts = writing;
    colourMapText = text;
}

// Rebuilds the links from the stored text. The old links are dropped first, so that one absent
// from the text does not survive; then each pair is linked again through the keys. On a jack with
// an empty table nothing happens.
void AM_View_WireIn::reSequenceWires() {
    const bool natural = AM_wireLook().weight == kWireNatural;
    for (const BossEntry& e : bossTable) {
        AM_View_WireIn* j = e.jack;
        if (!j) continue;
        if (colourMap && colourMap->count(e.key)) j->applyWireColour(colourMap->get(e.key).c_str());
        j->setUpDone = true;
        if (j->upstreamJack) {
            j->invalidateCable();
            j->upstreamJack = nullptr;
            j->updateCablePath(true);
            if (natural && setUpDone) j->startCacheUpdater();
            j->invalidateCable();
        }
    }
    for (const auto& [chained, upstream] : AM_parseWireSequence(sequenceText)) {
        AM_View_WireIn* s = findWireInByKey(chained);
        AM_View_WireIn* u = findWireInByKey(upstream);
        // Skips pairs with an unknown key, a jack linked to itself, and jacks set to different
        // sources. A pair of jacks with values 3 and 5 makes no link, as chained cables share one
        // source.
        if (!s || !u || s == u || s->sourceValue != u->sourceValue) continue;
        s->upstreamJack = u;
        s->updateCablePath(true);
        s->invalidateCable();
        if (natural && s->setUpDone) s->startCacheUpdater();
    }
    for (const BossEntry& e : bossTable)
        if (e.jack && (!colourMap || !colourMap->count(e.key)))
            e.jack->applyWireColourIndex(e.jack->colourIndex);
}

void AM_View_WireIn::storeWireColour(AM_View_WireIn* jack) {
    if (!colourMap || !jack) return;
    for (const BossEntry& e : bossTable) {
        AM_View_WireIn* j = e.jack;
        if (!j || j == jack || j->upstreamJack != jack) continue;
        colourMap->set(e.key, std::to_string(jack->colourIndex));
        j->colourIndex = AM_currentWireColourIndex();
        j->setWireColour(AM_findWireColour(viewMan, j->colourIndex));
    }
    colourMap->set(jack->key, std::to_string(jack->colourIndex));
    rewriteColourMap();
}

void AM_View_WireIn::notifyBossAboutWireColourRemoval(AM_View_WireIn* jack) {
    AM_printMessage("AM_View_WireIn::notifyBossAboutWireColourRemoval");
    if (!colourMap || !jack) return;
    colourMap->remove(jack->key);
    rewriteColourMap();
}

// A jack is an orphan when its links lead to no jack that is plugged into a source itself. With B
// on A, C on B, and D and E on each other, a plugged-in A clears B and C from the list; D and E
// remain and are cut off.
void AM_View_WireIn::removeOrphanWires() {
    AM_WireKeyValueMap chains(500);
    for (const BossEntry& e : bossTable)
        if (e.jack && e.jack->upstreamJack) chains.set(e.key, e.jack->upstreamJack->key);
    for (const BossEntry& e : bossTable)
        if (e.jack && e.jack->sourceJack && !e.jack->upstreamJack) chains.removeChainsOf(e.key);
    const std::vector<std::string> orphans = chains.keys();
    if (orphans.empty()) return;
    AM_printMessage("orphan wires:\n");
    AM_UndoObject* first = nullptr;
    for (const std::string& k : orphans) {
        AM_printMessage("will remove orphan wire: %s\n", k.c_str());
        AM_View_WireIn* j = findWireInByKey(k);
        if (!j) continue;
        if (j->ports[kPortSource].parameter && viewMan) {
            // The record is made before writeSource sets the value to 0. Later records become
            // children of the first, so only the first is handed over.
            auto* record = new AM_ViewControl_ParameterUndoPort(viewMan, kPortSource, j);
            if (!first)
                first = record;
            else
                first->AM_Tree::addChild(record);
        }
        j->upstreamJack = nullptr;
        j->sourceJack = nullptr;
        j->writeSource(0, false);
        j->applyWireColour(nullptr);
    }
    // One undo step restores every orphan.
    if (first) viewMan->addPendingUndo(first);
}

void AM_View_WireIn::handleMoveAll(AM_Object*, const char* newName) {
    if (newName) {
        readProperty("WireUp!", 0, newName);
        if (sourceJack) sourceJack->setWireColour(AM_findWireColour(viewMan, colourIndex));
        return;
    }
    disconnect(true);
}

// Runs in each jack that hears of a moved cable end. The jack it was dropped on takes over the
// sender's upstream link, jacks chained to the sender switch to the new jack, and others return.
// If B hangs on A and D on B, moving B's end to C gives C on A and D on C.
void AM_View_WireIn::handleMoved(AM_View_WireIn* sender, AM_View_WireIn* moved) {
    if (moved == this) {
        // If the sender hung on this jack, taking over its link would chain the jack to itself.
        upstreamJack = sender->upstreamJack == this ? nullptr : sender->upstreamJack;
        if (upstreamJack && upstreamJack->sourceValue != sourceValue)
            AM_printMessage("Proxy error? %s %d <-> %s %d", getName(), sourceValue, upstreamJack->getName(),
                            upstreamJack->sourceValue);
        updateCablePath(true);
        invalidateCable();
        return;
    }
    if (!upstreamJack || sender != upstreamJack) return;
    AM_printMessage("from %s", upstreamJack->getName());
    upstreamJack = moved;
    if (moved) AM_printMessage("to %s", moved->getName());
    if (moved && moved->sourceValue != sourceValue)
        AM_printMessage("Proxy error!?! %s %d <-> %s %d", getName(), sourceValue, moved->getName(),
                        moved->sourceValue);
    // The source follows from the new upstream jack. Without one, as after a drop on nothing, this
    // jack is disconnected too.
    AM_View_WireOut* source = moved ? moved->sourceJack : nullptr;
    if (source) {
        readProperty("WireUp!", 0, source->getName());
        return;
    }
    disconnect(true);
}

// Carries out a resequence that was put off, then asks for a redraw of cables whose cached image
// is valid but not yet painted. Only jacks in this jack's own table are visited.
void AM_View_WireIn::timer() {
    if (resequencePending) {
        resequencePending = false;
        reSequenceWires();
    }
    if (AM_wireLook().weight != kWireNatural || !viewMan) return;
    for (const BossEntry& e : bossTable) {
        AM_View_WireIn* j = e.jack;
        if (!j || !j->sourceJack || !j->setUpDone || j->pressed) continue;
        if (!j->isVisible(true) || !j->sourceJack->isVisible(true)) continue;
        bool due = false;
        {
            // The lock covers only the reading of the flags and is released before redrawArea, so
            // the view is not called while the cache is locked.
            std::lock_guard<std::mutex> lock(j->cache.mutex);
            due = j->cache.valid && !j->cache.painted && !j->cache.pending;
        }
        if (due) viewMan->redrawArea(j->cableBounds());
    }
}
