// The remembered interface casts give what dynamic_cast gives, for classes met for the
// first time and again, with virtual and repeated interfaces, for objects seen through
// different interfaces, and for more classes than a thread remembers at once.
#include "calibration-core/InterfaceCast.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <memory>
#include <vector>

namespace {

using mivo::calibration::interfaceCast;
using mivo::calibration::interfacePointerCast;

struct Root {
    virtual ~Root() = default;
    int root = 1;
};
struct Left : virtual Root {
    int left = 2;
};
struct Right : virtual Root {
    int right = 3;
};
struct Other {
    virtual ~Other() = default;
    int other = 4;
};
struct Diamond : Left, Right {
    int diamond = 5;
};
struct Wider : Other, Diamond {
    int wider = 6;
};
struct OnlyLeft : Left {};
// Left twice, once through each path: casts to Left are ambiguous and fail.
struct LeftAgain : Left {};
struct Twice : LeftAgain, Diamond {};
template <int N>
struct Many : Right {
    int many = N;
};

template <class To, class From>
void expectSameAsDynamicCast(From* object) {
    // Twice, so that the second comes from what the first remembered.
    for (int pass = 0; pass < 2; ++pass)
        EXPECT_EQ(dynamic_cast<To*>(object), interfaceCast<To>(object));
}

template <class From>
void expectEveryCast(From* object) {
    expectSameAsDynamicCast<Root>(object);
    expectSameAsDynamicCast<Left>(object);
    expectSameAsDynamicCast<Right>(object);
    expectSameAsDynamicCast<Other>(object);
    expectSameAsDynamicCast<Diamond>(object);
    expectSameAsDynamicCast<const Right>(static_cast<const From*>(object));
}

TEST(InterfaceCast, GivesWhatDynamicCastGivesForEveryClassAndInterface) {
    Diamond diamond;
    Wider wider;
    OnlyLeft onlyLeft;
    Twice twice;
    Many<1> m1;
    Many<2> m2;
    Many<3> m3;
    Many<4> m4;
    Many<5> m5;
    Many<6> m6;
    Many<7> m7;
    Many<8> m8;
    Many<9> m9;
    const std::vector<Root*> objects = {&diamond, &wider, &onlyLeft, static_cast<Left*>(static_cast<LeftAgain*>(&twice)),
                                        &m1, &m2, &m3, &m4, &m5, &m6, &m7, &m8, &m9};
    // Every class more than once, in turns, so that what a thread remembers is also
    // replaced before it is asked again.
    for (int round = 0; round < 3; ++round)
        for (Root* object : objects) {
            SCOPED_TRACE(typeid(*object).name());
            expectEveryCast(object);
            if (Right* right = dynamic_cast<Right*>(object))
                expectEveryCast(right);
        }
    Root* none = nullptr;
    EXPECT_EQ(nullptr, interfaceCast<Left>(none));
}

TEST(InterfaceCast, SharedPointersShareOwnershipAndEmptyStaysEmpty) {
    const boost::shared_ptr<Root> wider = boost::make_shared<Wider>();
    const boost::shared_ptr<Other> other = interfacePointerCast<Other>(wider);
    ASSERT_TRUE(other);
    EXPECT_EQ(4, other->other);
    EXPECT_EQ(2, wider.use_count());
    EXPECT_EQ(dynamic_cast<Other*>(wider.get()), other.get());
    EXPECT_FALSE(interfacePointerCast<Other>(boost::shared_ptr<Root>(boost::make_shared<OnlyLeft>())));
    EXPECT_FALSE(interfacePointerCast<Other>(boost::shared_ptr<Root>()));
}

} // namespace
