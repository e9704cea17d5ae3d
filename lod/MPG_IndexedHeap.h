#ifndef MPG_INDEXEDHEAP_H
#define MPG_INDEXEDHEAP_H

#include <vector>

// A min-heap of float keys whose entries keep a stable item id while they move, so that an
// entry can be taken out of the middle by its id. Ids are recycled: the id parked in slot
// _count (the first free slot) is the next one handed out. Equal keys pop smallest id first.
class MPG_IndexedHeap {
public:
    typedef bool (*KeyCompare)(float a, float b);

    // capacity > 0 makes that many ids up front (keys 0, id i in slot i), so that pushes up
    // to that count never allocate.
    MPG_IndexedHeap(KeyCompare less, KeyCompare equal, int capacity);

    // The id of the new entry.
    int push(float key);
    // The id of the entry with the smallest key, taken out; -1 when empty.
    int pop();
    // The id that pop would return now, left in place; -1 when empty.
    int peek() const { return _count > 0 ? _slots[0].item : -1; }
    // Takes the entry out; nothing for an id that is out of range or not queued.
    void remove(int id);
    // The number of ids ever made (not the number queued).
    int size() const { return _nSlots; }
    // The number of queued entries.
    int getNumberOfQueued() const { return _count; }
    // True when id is in range and queued.
    bool isQueued(int id) const;
    // The key of a queued id (no check).
    float getKey(int id) const { return _slots[_slotOfItem_VEC[id]].key; }

private:
    // Children per node. Pops and ties depend only on the (key, id) order and the free ids only
    // on the order of removals, so the shape of the tree changes nothing outside the heap; a
    // wider node makes the sift-downs, which dominate, shallower.
    enum { e_Arity = 4 };
    void swapSlots(int a, int b);
    // The sifts take the key order as a template argument, so that the plain float order
    // (the simplifier's) is inlined instead of called through the pointers.
    template <class Before> void siftUp(int b, Before before);
    // Returns the slot where the entry ends.
    template <class Before> int siftDown(int a, Before before);
    void siftUp(int b);
    int siftDown(int a);
    void removeAt(int s);

    KeyCompare _less;
    KeyCompare _equal;
    int _count;
    bool _plainOrder; // _less and _equal are _smpFloatLess and _smpFloatEqual
    // A slot's key and item side by side: a sift reads both of each child it compares.
    struct Slot {
        float key;
        int item;
    };
    // Grows the slots to hold at least n, keeping the contents.
    void reserveSlots(int n);
    // The slots live inside _slotStore_VEC at _slots, placed so that every node's children share
    // one half cache line and every node's grandchildren fill two whole lines.
    std::vector<Slot> _slotStore_VEC;
    Slot* _slots;
    int _nSlots;
    int _slotCapacity;
    std::vector<int> _slotOfItem_VEC;
};

namespace smp {
// The simplifier's key callbacks: a < b and a == b.
bool _smpFloatLess(float a, float b);
bool _smpFloatEqual(float a, float b);
} // namespace smp

#endif
