// The GUI tests run on the GUI thread of a QApplication that the window system itself makes, as
// in a program: it is made before the first test and never deleted.

#include <gtest/gtest.h>

#include "user/GuiApplication.h"

namespace {

class GuiEnvironment : public testing::Environment {
 public:
  void SetUp() override { ASSERT_NE(winport::EnsureGuiApplication(), nullptr); }
};

const testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new GuiEnvironment);

}  // namespace
