// Moving arrays and vectors: the block and its share travel, the source is
// left Empty, and every heap block (elements and share counters) is freed
// exactly once. The global allocation functions count what is allocated and
// freed, so each case states its exact bill.
#include "library/containers/Array.h"
#include "library/containers/Vector.h"
#include "tools/alloc-count/AllocationCounter.h"

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using Array = ZKR::Containers::Array<double, ZKR::Devices::Host, int>;
using Vector = ZKR::Containers::Vector<double, ZKR::Devices::Host, int>;

static_assert(std::is_nothrow_move_constructible_v<Array> &&
              std::is_nothrow_move_assignable_v<Array>);
static_assert(std::is_nothrow_move_constructible_v<Vector> &&
              std::is_nothrow_move_assignable_v<Vector>);
static_assert(!std::is_copy_constructible_v<Array> && !std::is_copy_assignable_v<Array> &&
                  !std::is_copy_constructible_v<Vector> && !std::is_copy_assignable_v<Vector>,
              "two copies of an array would free one block");

// Heap blocks allocated and freed since it was made.
class Bill {
public:
   unsigned long long allocated() const { return AllocationCounter::allocations - allocations; }
   unsigned long long freed() const { return AllocationCounter::releases - releases; }

private:
   unsigned long long allocations = AllocationCounter::allocations;
   unsigned long long releases = AllocationCounter::releases;
};

void fill(Array& array, double first) {
   for (int i = 0; i < array.getSize(); ++i)
      array.getData()[i] = first + i;
}

void expectEmpty(const Array& array) {
   EXPECT_EQ(array.getSize(), 0);
   EXPECT_EQ(array.getData(), nullptr);
   EXPECT_EQ(array.getShareCount(), 0);
}

void expectElements(const Array& array, int size, double first) {
   ASSERT_EQ(array.getSize(), size);
   for (int i = 0; i < size; ++i)
      EXPECT_EQ(array.getData()[i], first + i) << "element " << i;
}

TEST(MoveConstruction, HandsTheBlockOverAndLeavesTheSourceEmpty) {
   Vector source(4);
   fill(source, 1.0);
   const double* block = source.getData();
   Bill bill;
   Vector target(std::move(source));
   EXPECT_EQ(bill.allocated(), 0u);
   EXPECT_EQ(bill.freed(), 0u);
   EXPECT_EQ(target.getData(), block);
   EXPECT_EQ(target.getShareCount(), 1);
   expectElements(target, 4, 1.0);
   expectEmpty(source);
   EXPECT_EQ(target.getTypeVirtual(), Vector::getType());

   Vector empty;
   Vector fromEmpty(std::move(empty));
   expectEmpty(fromEmpty);
   expectEmpty(empty);
}

TEST(MoveConstruction, OfASharedArrayTakesItsPlaceAmongTheUsers) {
   Array owner(3);
   fill(owner, 10.0);
   auto user = std::make_unique<Array>();
   user->bind(owner);
   ASSERT_EQ(owner.getShareCount(), 2);

   Array moved(std::move(*user));
   EXPECT_EQ(owner.getShareCount(), 2) << "the block still has two users";
   EXPECT_EQ(moved.getShareCount(), 2);
   EXPECT_EQ(moved.getData(), owner.getData());
   expectEmpty(*user);

   // The moved-from array is no longer a user: destroying it frees nothing
   // and leaves the count alone.
   Bill bill;
   user.reset();
   EXPECT_EQ(bill.freed(), 1u) << "only the object itself";
   EXPECT_EQ(owner.getShareCount(), 2);

   moved.releaseData();
   EXPECT_EQ(owner.getShareCount(), 1);
   expectElements(owner, 3, 10.0);
   EXPECT_EQ(bill.freed(), 1u) << "the block and the counter stay with the last user";
   owner.releaseData();
   EXPECT_EQ(bill.freed(), 3u) << "block and counter, once each";
}

// Move assignment into every state of the target, and from every state of
// the source: what the target lets go of first, and what it ends up with.
TEST(MoveAssignment, ReleasesTheTargetsOwnBlockFirstByTheRulesOfReleasing) {
   enum class State { Empty, Owning, SharedWithOther, SharedLastUser };
   const struct {
      const char* what;
      State target;
      unsigned long long freed; // by the assignment itself
      int otherCountAfterwards; // users of the block the target shared, 0 if none
   } cases[] = {
       {"Empty target", State::Empty, 0, 0},
       {"Owning target frees its block", State::Owning, 1, 0},
       {"Shared target gives up its share, the other user keeps the block", State::SharedWithOther,
        0, 1},
       {"last user of a shared block frees block and counter", State::SharedLastUser, 2, 0},
   };
   for (const auto& c : cases) {
      for (bool sharedSource : {false, true}) {
         SCOPED_TRACE(std::string(c.what) + (sharedSource ? ", shared source" : ", owning source"));
         Array other(2);
         fill(other, 50.0);
         Array target;
         if (c.target == State::Owning) {
            target.setSize(5);
         } else if (c.target != State::Empty) {
            target.bind(other);
            if (c.target == State::SharedLastUser)
               other.releaseData();
         }
         Array source(6);
         fill(source, 100.0);
         Array sourcePartner;
         if (sharedSource)
            sourcePartner.bind(source);
         const double* block = source.getData();

         Bill bill;
         target = std::move(source);
         EXPECT_EQ(bill.allocated(), 0u);
         EXPECT_EQ(bill.freed(), c.freed);
         EXPECT_EQ(target.getData(), block);
         expectElements(target, 6, 100.0);
         expectEmpty(source);
         EXPECT_EQ(target.getShareCount(), sharedSource ? 2 : 1);
         if (c.otherCountAfterwards != 0) {
            EXPECT_EQ(other.getShareCount(), c.otherCountAfterwards);
            expectElements(other, 2, 50.0);
         }
         if (sharedSource) {
            EXPECT_EQ(sourcePartner.getData(), block);
            sourcePartner.releaseData();
            EXPECT_EQ(target.getShareCount(), 1);
         }
      }
   }
}

TEST(MoveAssignment, OfAnArrayToItselfChangesNothing) {
   Vector vector(3);
   fill(vector, 7.0);
   const double* block = vector.getData();
   Vector& same = vector;
   Bill bill;
   vector = std::move(same);
   EXPECT_EQ(bill.freed(), 0u);
   EXPECT_EQ(vector.getData(), block);
   expectElements(vector, 3, 7.0);
}

TEST(MoveAssignment, BetweenTwoUsersOfOneBlockLeavesOneUser) {
   Array owner(2);
   fill(owner, 1.0);
   Array user;
   user.bind(owner);
   Bill bill;
   owner = std::move(user);
   EXPECT_EQ(bill.freed(), 0u) << "the block still has a user";
   EXPECT_EQ(owner.getShareCount(), 1);
   expectElements(owner, 2, 1.0);
   expectEmpty(user);
   owner.reset();
   EXPECT_EQ(bill.freed(), 2u);
}

// Two locals and a choice between them at run time, so that the return
// really moves (no copy elision can apply).
Vector ramp(int size, double first, bool backwards) {
   Vector up(size), down(size);
   for (int i = 0; i < size; ++i) {
      up.getData()[i] = first + i;
      down.getData()[i] = first + (size - 1 - i);
   }
   if (backwards)
      return down;
   return up;
}

TEST(Moves, AVectorCanBeReturnedFromAFunction) {
   Bill bill;
   {
      Vector made = ramp(1000, 3.0, false);
      expectElements(made, 1000, 3.0);
      Vector reversed = ramp(4, 0.0, true);
      EXPECT_EQ(reversed.getData()[0], 3.0);
      EXPECT_EQ(reversed.getData()[3], 0.0);
      EXPECT_EQ(bill.allocated(), 4u) << "two blocks per call, one of them returned";
      EXPECT_EQ(bill.freed(), 2u);
   }
   EXPECT_EQ(bill.freed(), 4u);
}

TEST(Moves, VectorsLiveInAStandardVectorThatGrows) {
   Bill bill;
   {
      std::vector<Vector> vectors;
      std::vector<const double*> blocks;
      for (int k = 0; k < 100; ++k) {
         vectors.push_back(ramp(k + 1, k * 1000.0, false));
         blocks.push_back(vectors.back().getData());
      }
      // The reallocations of the standard vector moved the elements, with
      // their blocks; nothing was copied.
      for (int k = 0; k < 100; ++k) {
         EXPECT_EQ(vectors[k].getData(), blocks[k]);
         expectElements(vectors[k], k + 1, k * 1000.0);
      }
      vectors.erase(vectors.begin());
      EXPECT_EQ(vectors.front().getData(), blocks[1]);
      expectElements(vectors.front(), 2, 1000.0);
      vectors.emplace_back(8);
      EXPECT_EQ(vectors.back().getSize(), 8);
   }
   EXPECT_EQ(bill.allocated(), bill.freed()) << "every block freed, each once";
}

} // namespace
