#include <gtest/gtest.h>

#include "tests/ui/UiTestSupport.h"

namespace {

// The window's tests see none of the serial devices of the machine they run on, only those a
// test reports: the port list's order and its first entry do not depend on the machine.
class NoSystemDevices : public ::testing::Environment {
  public:
    void SetUp() override { reportNoSerialDevices(); }
};

[[maybe_unused]] const auto* const registered =
    ::testing::AddGlobalTestEnvironment(new NoSystemDevices);

}  // namespace
