// The tests of skinned windows run on the GUI thread of the QApplication that the window system
// makes, as in a program: made before the first test and kept for the process.

#include <gtest/gtest.h>

#include "user/GuiApplication.h"

namespace {

class GuiEnvironment : public testing::Environment {
 public:
  void SetUp() override { ASSERT_NE(winport::EnsureGuiApplication(), nullptr); }
};

const testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new GuiEnvironment);

}  // namespace
