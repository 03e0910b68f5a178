// Ring lists: counts kept in the head, walks that step over it, moves, splices and the sort.
#include <gtest/gtest.h>

#include <vector>

#include "projection/RingList.h"

namespace {

std::vector<int32_t> Ids(RingNode* head)
{
    std::vector<int32_t> ids;
    for (RingNode* n = RingFirst(head); !n->isHead; n = n->next)
        ids.push_back(n->id);
    return ids;
}

RingNode* Push(RingNode* head, int32_t id)
{
    return RingNewPoint(Vec3{0.0, 0.0, 0.0}, head->prev, id);
}

TEST(RingListTest, AnEmptyListAndASingleNode)
{
    RingNode head;
    RingInitHead(&head);
    EXPECT_EQ(RingCount(&head), 0);
    EXPECT_EQ(RingCount(nullptr), -1);
    EXPECT_TRUE(RingIsEmpty(&head));
    EXPECT_EQ(RingFirst(&head), &head);
    RingNode* only = Push(&head, 7);
    EXPECT_EQ(RingNext(only), only);
    EXPECT_EQ(RingPrev(only), only);
    EXPECT_EQ(RingCount(only), 1);
    EXPECT_EQ(only->head, &head);
    RingDelete(&head);  // a head is never deleted
    EXPECT_EQ(RingCount(&head), 1);
    RingFreeAll(&head);
    EXPECT_TRUE(RingIsEmpty(&head));
    head.count = 0;
    RingFreeAll(&head);  // says no nodes: nothing to do
}

TEST(RingListTest, MovesAndSplices)
{
    RingNode a;
    RingNode b;
    RingInitHead(&a);
    RingInitHead(&b);
    for (int32_t i = 1; i <= 3; ++i)
        Push(&a, i);
    RingNode* four = Push(&b, 4);
    RingMoveToBack(RingFirst(&a));
    EXPECT_EQ(Ids(&a), (std::vector<int32_t>{2, 3, 1}));
    RingMoveToFront(a.prev);
    EXPECT_EQ(Ids(&a), (std::vector<int32_t>{1, 2, 3}));

    // Moved without taking the new head: walked and counted with b, yet it names a.
    RingNode* two = a.next->next;
    RingMoveToList(two, &b, false);
    EXPECT_EQ(Ids(&b), (std::vector<int32_t>{2, 4}));
    EXPECT_EQ(RingCount(&b), 2);
    EXPECT_EQ(RingFirst(two), a.next);
    // Spliced home without a new head, the node and its list agree again.
    RingSpliceInto(&b, &a, false);
    EXPECT_EQ(Ids(&a), (std::vector<int32_t>{1, 3, 2, 4}));
    EXPECT_EQ(RingCount(&a), 4);
    EXPECT_EQ(RingCount(&b), 0);
    EXPECT_EQ(two->head, &a);
    EXPECT_EQ(four->head, &b);
    RingSpliceInto(&b, &a, true);  // from an empty list: nothing changes
    EXPECT_EQ(RingCount(&a), 4);
    four->head = &a;
    RingFreeAll(&a);
    EXPECT_EQ(RingCount(&a), 0);
}

TEST(RingListTest, SortByKey)
{
    RingNode head;
    RingInitHead(&head);
    const float keys[] = {3.0f, -1.0f, 2.0f, 2.0f, 99999.0f, -99999.0f, 0.5f};
    for (int32_t i = 0; i < 7; ++i)
        Push(&head, i)->key = keys[i];
    RingSortByKey(&head);
    std::vector<float> sorted;
    for (RingNode* n = RingFirst(&head); !n->isHead; n = n->next)
        sorted.push_back(n->key);
    EXPECT_EQ(sorted, (std::vector<float>{-99999.0f, -1.0f, 0.5f, 2.0f, 2.0f, 3.0f, 99999.0f}));
    EXPECT_EQ(RingCount(&head), 7);
    for (RingNode* n = RingFirst(&head); !n->isHead; n = n->next)
        n->key = 1.0f;
    RingSortByKey(&head);
    EXPECT_EQ(RingCount(&head), 7);
    RingFreeAll(&head);
}

}  // namespace
