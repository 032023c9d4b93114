#include <gtest/gtest.h>

#include "app/instance_rule.h"

namespace {

// A normal start beside an elevated first instance cannot open its mutex at all: that is
// another instance too, not a licence to run a second installer into the same folder.
TEST(InstanceRule, ExistingOrUnopenableMutexMeansAnotherInstance) {
    const struct {
        bool created;
        uint32_t error;
        bool another;
    } cases[] = {
        {true, 0, false},    // first instance
        {true, 183, true},   // ERROR_ALREADY_EXISTS
        {false, 5, true},    // ERROR_ACCESS_DENIED: made by an elevated instance
        {false, 1450, false},  // no resources: better to run than to vanish
    };
    for (const auto& c : cases) EXPECT_EQ(anotherInstanceRuns(c.created, c.error), c.another) << c.error;
}

}  // namespace
