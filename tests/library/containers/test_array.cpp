/*
 * Checks who owns the memory block of an Array or Vector as it is sized, shared with bind(),
 * released and destroyed, mostly by comparing size, data pointer and share count. Sharing is
 * counted: each bound array adds one, and the block goes with its last user. Freeing itself is not
 * visible to the expectations, so a double or missing free needs a run under ASan to show. The
 * remaining tests fix the type name strings and try out the device register.
 */
#include "library/containers/Array.h"
#include "library/containers/Vector.h"
#include "library/devices/MIC.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>

namespace {

using Array = ZKR::Containers::Array<double, ZKR::Devices::Host, int>;
using Vector = ZKR::Containers::Vector<double, ZKR::Devices::Host, int>;

void fill(Array& array, double value) {
   for (int i = 0; i < array.getSize(); ++i)
      array.getData()[i] = value;
}

// Empty means all three at once: the share count is 0, not 1, because there is no block to count
// users of.
void expectEmpty(const Array& array) {
   EXPECT_EQ(array.getSize(), 0);
   EXPECT_EQ(array.getData(), nullptr);
   EXPECT_EQ(array.getShareCount(), 0);
}

static_assert(!std::is_copy_constructible_v<Array> && !std::is_copy_assignable_v<Array>,
              "two copies of an array would free one block");
static_assert(!std::is_copy_constructible_v<Vector> && !std::is_copy_assignable_v<Vector>);

TEST(Array, DefaultConstructedIsEmptyAndReleasesNothing) {
   Array array;
   Vector vector;
   expectEmpty(array);
   expectEmpty(vector);
   // Releasing what was never allocated must be harmless and leave the same empty state, through
   // releaseData() as well as reset().
   array.releaseData();
   vector.reset();
   expectEmpty(array);
   expectEmpty(vector);
}

TEST(Array, SizedConstructionOwnsABlock) {
   Vector vector(10);
   EXPECT_EQ(vector.getSize(), 10);
   EXPECT_NE(vector.getData(), nullptr);
   EXPECT_EQ(vector.getShareCount(), 1);
   // A negative size is accepted and treated like zero, without an exception.
   for (int size : {0, -3}) {
      Vector none(size);
      expectEmpty(none);
   }
}

TEST(Array, SetSizeToTheOwnSizeKeepsBlockAndContents) {
   Array array(10);
   fill(array, 7.0);
   // The unchanged address shows that no new block was taken; the values show that the old one was
   // not cleared either.
   const double* before = array.getData();
   array.setSize(10);
   EXPECT_EQ(array.getData(), before);
   for (int i = 0; i < 10; ++i)
      EXPECT_EQ(array.getData()[i], 7.0);
}

TEST(Array, SetSizeToAnotherSizeGivesAFreshBlock) {
   Array array(10);
   array.setSize(100);
   EXPECT_EQ(array.getSize(), 100);
   // Fatal on purpose, since fill() would otherwise write through a null pointer.
   ASSERT_NE(array.getData(), nullptr);
   fill(array, 1.0); // all 100 elements are there to be written
}

TEST(Array, SetSizeToZeroOrNegativeEmpties) {
   for (int size : {0, -3}) {
      Array array(10);
      array.setSize(size);
      expectEmpty(array);
      // The second call meets an array that is already empty and must not release anything again.
      array.setSize(size);
      expectEmpty(array);
   }
}

TEST(Array, ReleaseOfASharedBlockLowersTheCounterAndTheLastUserFreesIt) {
   // Held by a pointer so that the owner can be destroyed before its users. The count goes from 1
   // to 2 with user, back to 1, to 2 with third, and to 1 once the owner is gone.
   auto owner = std::make_unique<Array>(4);
   fill(*owner, 2.5);
   Array user;
   user.bind(*owner);
   EXPECT_EQ(owner->getShareCount(), 2);
   EXPECT_EQ(user.getShareCount(), 2);
   EXPECT_EQ(user.getData(), owner->getData());

   user.releaseData();
   expectEmpty(user);
   EXPECT_EQ(owner->getShareCount(), 1);
   EXPECT_EQ(owner->getData()[3], 2.5); // still there for the other user

   // A third user, then the owner goes first: the block outlives it.
   Array third;
   third.bind(*owner);
   owner.reset();
   EXPECT_EQ(third.getShareCount(), 1);
   EXPECT_EQ(third.getData()[0], 2.5);
   third.reset(); // the last user frees block and counter (checked under ASan)
   expectEmpty(third);
}

TEST(Array, SetSizeOnASharedArrayGivesUpTheShareAndTakesAFreshBlock) {
   Array owner(3);
   fill(owner, 9.0);
   Array user;
   user.bind(owner);
   // The size is the one user already has, yet the block is not kept as it is for a sole user:
   // sharing it would let the fill below change the owner's values.
   user.setSize(3);
   EXPECT_EQ(owner.getShareCount(), 1);
   EXPECT_EQ(user.getShareCount(), 1);
   EXPECT_NE(user.getData(), owner.getData());
   fill(user, 1.0);
   EXPECT_EQ(owner.getData()[2], 9.0);
}

TEST(Array, BindingToAnEmptyArrayLeavesBothEmpty) {
   Array empty;
   // Starts with a block of its own, so that bind() has something to give up even though it gets
   // nothing in return.
   Array user(5);
   user.bind(empty);
   expectEmpty(user);
   expectEmpty(empty);
   // Binding to itself is tried on an empty array only.
   user.bind(user);
   expectEmpty(user);
}

TEST(Array, DestructionThroughTheRootClassFreesTheBlockOnce) {
   // Deleting a Vector through a pointer to Object relies on a virtual destructor in the root
   // class.
   std::unique_ptr<ZKR::Object> object = std::make_unique<Vector>(16);
   EXPECT_EQ(object->getTypeVirtual(), "Containers::Vector< double, Devices::Host, int >");
   object.reset(); // a double or missing free shows up under ASan
}

TEST(TypeNames, AreExactlyTheDocumentedStrings) {
   const std::string arrayName = "Containers::Array< double, Devices::Host, int >";
   const std::string vectorName = "Containers::Vector< double, Devices::Host, int >";
   // The lengths guard the expected strings themselves, where a lost or added space is easily
   // overlooked.
   EXPECT_EQ(arrayName.size(), 47u);
   EXPECT_EQ(vectorName.size(), 48u);
   EXPECT_EQ(Array::getType(), arrayName);
   EXPECT_EQ(Vector::getType(), vectorName);

   const ZKR::Object object;
   Array array;
   Vector vector;
   const struct {
      const ZKR::Object& object;
      std::string name;
   } cases[] = {{object, "Object"}, {array, arrayName}, {vector, vectorName}};
   for (const auto& c : cases) {
      EXPECT_EQ(c.object.getTypeVirtual(), c.name);
      EXPECT_EQ(c.object.getSerializationTypeVirtual(), c.name);
   }
   // Seen through a reference to its base, the object must still report its own type, not the
   // static type of the reference.
   const Array& vectorAsArray = vector;
   EXPECT_EQ(vectorAsArray.getTypeVirtual(), vectorName);
}

TEST(TypeNames, EveryCallReturnsAnIndependentString) {
   std::string first = Vector::getType();
   first[0] = 'X';
   EXPECT_EQ(Vector::getType()[0], 'C');
}

TEST(DeviceRegister, IsEmptyAndUsable) {
   auto& reg = ZKR::Devices::MIC::smartPointersRegister;
   EXPECT_TRUE(reg.empty());
   int x = 0;
   reg.insert(1, &x);
   EXPECT_EQ(reg.count(1), 1u);
   // The register is static and outlives this test, so the entry is taken out again.
   reg.remove(1, &x);
   EXPECT_TRUE(reg.empty());
}

} // namespace
