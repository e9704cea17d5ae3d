#ifndef MPG_INDEXEDHEAP_H
#define MPG_INDEXEDHEAP_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// A min-heap of float keys whose entries keep a stable item id while they move, so that an
// entry can be taken out of the middle by its id. Ids are recycled: the most recently freed id
// is the next one handed out, and when none is free, the lowest id never handed out. Equal keys
// pop smallest id first.
class MPG_IndexedHeap {
public:
    typedef bool (*KeyCompare)(float a, float b);

    // capacity > 0 makes that many ids up front.
    MPG_IndexedHeap(KeyCompare less, KeyCompare equal, int capacity);

    // The id of the new entry.
    int push(float key);
    // The id of the entry with the smallest key, taken out; -1 when empty.
    int pop();
    // The id that pop would return now, left in place; -1 when empty.
    int peek();
    // A value the caller keeps per id (-1 until set); it stays when the id is freed.
    int payload(int id) const { return _ids_VEC[id].payload; }
    void setPayload(int id, int value) { _ids_VEC[id].payload = value; }
    // Starts fetching what isQueued, payload, remove and replace read for id (any int).
    void prefetch(int id) const {
        if (id >= 0 && id < _nIds) __builtin_prefetch(_ids_VEC.data() + id);
    }
    // For fetching ahead: the id that would be popped after the one peek returns, when nothing
    // changes in between; -1 when there is none. Call after peek.
    int peekSecond() const;
    // The same as remove for each of the n removed ids, in order, then ids[j] = push(keys[j])
    // for the m keys, in order; an entry whose id is handed out again keeps its place in the
    // tree and only moves for its new key. For the few edges around one collapse: the removed
    // ids are compared with each other.
    void replace(const int* removed, int n, const float* keys, int m, int* ids);
    // Takes the entry out; nothing for an id that is out of range or not queued.
    void remove(int id);
    // The number of ids ever made (not the number queued).
    int size() const { return _nIds; }
    // The number of queued entries.
    int getNumberOfQueued() const { return _count + _runLive; }
    // True when id is in range and queued.
    bool isQueued(int id) const { return id >= 0 && id < _nIds && _ids_VEC[id].where != k_notQueued; }
    // The key of a queued id (no check); -0 reads as +0 and every NaN as one NaN.
    float getKey(int id) const {
        const int w = _ids_VEC[id].where;
        return wordKey(w >= 0 ? _slots[w] : _run_VEC[runIndex(w)]);
    }

    // An entry is one word that sorts as (key, id) does under the plain float order: the key's
    // bits turned to an unsigned order above the id. -0 is stored as +0, which it equals, and
    // every NaN as one value above +infinity, so that the order is total.
    static uint64_t entryWord(float key, int id) {
        uint32_t bits;
        std::memcpy(&bits, &key, sizeof bits);
        if (key == 0.0f) bits = 0;
        else if (key != key) bits = 0x7FFFFFFFu;
        bits = (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
        return static_cast<uint64_t>(bits) << 32 | static_cast<uint32_t>(id);
    }
    static float wordKey(uint64_t word) {
        uint32_t bits = static_cast<uint32_t>(word >> 32);
        bits = (bits & 0x80000000u) != 0 ? bits & 0x7FFFFFFFu : ~bits;
        float key;
        std::memcpy(&key, &bits, sizeof key);
        return key;
    }
    static int wordItem(uint64_t word) { return static_cast<int>(static_cast<uint32_t>(word)); }

private:
    // Children per node of the tree. Pops and ties depend only on the (key, id) order and the
    // free ids only on the order of removals, so the shape of the tree changes nothing outside
    // the heap; a wider node makes the sift-downs, which dominate, shallower.
    enum { e_Arity = 4 };
    // _ids_VEC[id].where: the tree slot of a queued id (>= 0), k_notQueued, or its place in the run.
    static constexpr int k_notQueued = -1;
    static int runIndex(int where) { return -2 - where; }
    static int runWhere(int index) { return -2 - index; }
    // A hole in the run: id bits all ones.
    static bool isHole(uint64_t word) { return static_cast<uint32_t>(word) == 0xFFFFFFFFu; }

    // The pushes made before anything is popped or removed (a whole level's edges at once) go
    // to the run: sorted once, popped from its head, removed by leaving a hole. Everything
    // pushed later goes to the tree. A pop takes the smaller of the run's head and the root.
    // Only the plain float order uses a run; other orders keep everything in the tree.
    void sealRun();
    void sortRun();
    bool runHeadFirst();
    int takeId();
    void freeId(int id);

    // The sifts take the order as a template argument, so that the plain order (one word
    // comparison, the simplifier's) is inlined instead of called through the pointers.
    template <class Before> void siftUp(int b, Before before);
    // Returns the slot where the entry ends.
    template <class Before> int siftDown(int a, Before before);
    void siftUp(int b);
    int siftDown(int a);
    // Takes the tree entry in slot s out and frees its id.
    void removeAt(int s);
    // A new tree entry for an id already taken; the callers make room first.
    void insert(float key, int id);
    // Takes the queued entry of id out and frees the id.
    void removeQueued(int id);
    // Grows the slots to hold at least n, keeping the contents.
    void reserveSlots(int n);

    KeyCompare _less;
    KeyCompare _equal;
    bool _plainOrder; // _less and _equal are _smpFloatLess and _smpFloatEqual
    int _nIds;
    int _nextFresh;              // ids below it have been handed out at least once
    std::vector<int> _free_VEC;  // freed ids, the most recent last
    // Per id: where it is queued, and the caller's value for it (kept side by side: the caller
    // looks up the value of an id whenever the heap has just looked up where it is).
    struct IdRecord {
        int where;
        int payload;
    };
    std::vector<IdRecord> _ids_VEC;
    std::vector<int> _replaced_VEC; // scratch of replace
    // The run: sorted once sealed.
    std::vector<uint64_t> _run_VEC;
    int _runHead;
    int _runLive;
    bool _runOpen;
    // The tree lives inside _slotStore_VEC at _slots, placed so that every node's children share
    // one half cache line and every node's grandchildren fill two whole lines.
    std::vector<uint64_t> _slotStore_VEC;
    uint64_t* _slots;
    int _count;
    int _slotCapacity;
};

namespace smp {
// The simplifier's key callbacks: a < b and a == b.
bool _smpFloatLess(float a, float b);
bool _smpFloatEqual(float a, float b);
} // namespace smp

#endif
