// Ring lists: nodes from the heap, heads in place, a count kept in the head.
#include "projection/RingList.h"

#include <cstdlib>

#include "projection/KeySort.h"

namespace {

// Fills in the node's own links first, then its neighbours', so that at->next is read before it is
// overwritten. The head pointer and the count are left to the callers.
void LinkAfter(RingNode* node, RingNode* at)
{
    node->prev = at;
    node->next = at->next;
    at->next->prev = node;
    at->next = node;
}

// Closes the gap, then turns the node into a ring of one, so its stale links never lead back into
// the list. The head pointer and the count are left untouched.
void Detach(RingNode* node)
{
    node->prev->next = node->next;
    node->next->prev = node->prev;
    node->next = node;
    node->prev = node;
}

}  // namespace

// Leaves the plane, point, span fields, visited, added, the segment bytes and the list links as
// they were. A new node gets zeros there from calloc.
void RingNodeReset(RingNode* node)
{
    node->id = kNewNodeId;
    node->isHead = 0;
    node->useCount = 0;
    node->key = 0.0f;
    node->linkA = nullptr;
    node->linkB = nullptr;
    node->marked = 0;
    node->deleted = 0;
    for (RingNode*& link : node->seedLinks)
        link = nullptr;
    for (RingNode*& link : node->neighbours)
        link = nullptr;
}

// An empty list is a head whose next and prev name itself. isHead makes RingNext and RingPrev step
// over it and makes RingUnlink and RingDelete refuse it.
void RingInitHead(RingNode* head)
{
    RingNodeReset(head);
    head->id = -1;
    head->isHead = 1;
    head->count = 0;
    head->next = head;
    head->prev = head;
    head->head = head;
}

// The head comes from at->head, so at may be a node or the head. That head's count grows by one.
RingNode* RingNewAfter(RingNode* at)
{
    // Zeroed, so that the fields each client sets for itself start defined.
    RingNode* node = static_cast<RingNode*>(std::calloc(1, sizeof(RingNode)));
    if (!node)
        return nullptr;
    RingNodeReset(node);
    LinkAfter(node, at);
    node->head = at->head;
    node->head->count++;
    return node;
}

RingNode* RingNewPoint(Vec3 point, RingNode* at, int32_t id)
{
    RingNode* node = RingNewAfter(at);
    if (node) {
        node->point = point;
        node->id = id;
    }
    return node;
}

// The node must not be in a list. Otherwise its old neighbours keep pointing at it and the old
// head keeps counting it.
void RingInsertAfter(RingNode* node, RingNode* at)
{
    LinkAfter(node, at);
    node->head = at->head;
    node->head->count++;
}

// node->head still names the former head afterwards. The node is not freed.
void RingUnlink(RingNode* node)
{
    if (!node || node->isHead)
        return;
    node->head->count--;
    Detach(node);
}

// The node must have come from RingNewAfter or RingNewPoint, since it is passed to free.
void RingDelete(RingNode* node)
{
    if (!node || node->isHead)
        return;
    RingUnlink(node);
    node->deleted = 1;
    std::free(node);
}

void RingMoveToFront(RingNode* node)
{
    RingNode* head = node->head;
    RingUnlink(node);
    RingInsertAfter(node, head);
}

// head->prev is read after the unlink, so moving the last node leaves it last. For example, A, B,
// C with A moved gives B, C, A.
void RingMoveToBack(RingNode* node)
{
    RingNode* head = node->head;
    RingUnlink(node);
    RingInsertAfter(node, head->prev);
}

// With adoptHead clear, target's ring and count hold the node, but its head still names former.
// RingCount and RingUnlink through the node then act on former.
void RingMoveToList(RingNode* node, RingNode* at, bool adoptHead)
{
    RingNode* target = at->head;
    if (node->head == target)
        return;
    RingNode* former = node->head;
    RingUnlink(node);
    LinkAfter(node, target);
    target->count++;
    node->head = adoptHead ? target : former;
}

// Keeps a's order after b's last node. For example, a with 2 nodes and b with 3 leave b at 5 and a
// at 0. With adoptHead clear, the moved nodes keep naming headA.
void RingSpliceInto(RingNode* a, RingNode* b, bool adoptHead)
{
    RingNode* headA = a->head;
    RingNode* headB = b->head;
    if (headA->next == headA)
        return;
    if (adoptHead) {
        for (RingNode* n = headA->next; n != headA; n = n->next)
            n->head = headB;
    }
    RingNode* first = headA->next;
    RingNode* last = headA->prev;
    RingNode* tail = headB->prev;
    tail->next = first;
    first->prev = tail;
    last->next = headB;
    headB->prev = last;
    headB->count += headA->count;
    headA->next = headA;
    headA->prev = headA;
    headA->count = 0;
}

// Gives -1 for a null node or a record whose head was never set.
int32_t RingCount(const RingNode* any)
{
    if (!any || !any->head)
        return -1;
    return any->head->count;
}

bool RingIsEmpty(const RingNode* any)
{
    return any->head->next == any->head;
}

RingNode* RingFirst(const RingNode* any)
{
    return any->head->next;
}

// Wraps from the last node to the first; in a one-node list the node is its own successor.
RingNode* RingNext(const RingNode* node)
{
    RingNode* next = node->next;
    return next->isHead ? next->next : next;
}

RingNode* RingPrev(const RingNode* node)
{
    RingNode* prev = node->prev;
    return prev->isHead ? prev->prev : prev;
}

// Copies at most count nodes into an array, sorts it by key, then moves each to the back in sorted
// order. For example, keys 3, 1, 2 end as 1, 2, 3.
void RingSortByKey(RingNode* any)
{
    RingNode* head = any->head;
    const int32_t count = head->count;
    if (head->next == head || count < 1)
        return;
    RingNode** nodes = static_cast<RingNode**>(std::malloc(sizeof(RingNode*) * size_t(count)));
    if (!nodes)
        return;
    int32_t n = 0;
    for (RingNode* node = head->next; node != head && n < count; node = node->next)
        nodes[n++] = node;
    QuickSortByKey(nodes, 0, n - 1, [](const RingNode* node) { return node->key; });
    for (int32_t i = 0; i < n; ++i)
        RingMoveToBack(nodes[i]);
    std::free(nodes);
}

// Deletes the front node until the head names itself; each RingDelete lowers the count by one.
// Heads with a count below 1 are left as they are.
void RingFreeAll(RingNode* head)
{
    if (!head || !head->isHead || head->count < 1)
        return;
    while (head->next != head)
        RingDelete(head->next);
}
