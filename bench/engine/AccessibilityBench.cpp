// A screen reader's walk over a frame window of 40 push buttons: first child, then next, asking
// each node its name, role, state and location. Once as a client through the IAccessible bridge
// (the window's WM_GETOBJECT, ObjectFromLresult, vtable calls), once asking the accessible objects
// the same questions directly. Both walks must name the same 40 buttons first. Goal: the bridge at
// most 2 times the direct walk.
//
//   engine_accessibility_bench [Google Benchmark flags]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "accessibility/KsAccessibleBridge.h"
#include "accessibility/KsAccessibleFactories.h"
#include "core/KsApplication.h"
#include "oleacc/LresultFromObject.h"
#include "user/User.h"
#include "widgets/KsPushButton.h"
#include "window/KsFrameWindow.h"

namespace {

using Accessible = KsAccessibleInterface;
using Names = std::vector<std::u16string>;

constexpr int kRows = 5;
constexpr int kColumns = 8;
constexpr double kGoal = 2.0;

KsFrameWindow* g_window = nullptr;

void Drain() {
  MSG message {};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

VARIANT Self() {
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  return self;
}

IAccessible* Next(IAccessible* node, LONG direction) {
  VARIANT end;
  IAccessible* next = nullptr;
  if (node->accNavigate(direction, Self(), &end) == S_OK && end.vt == VT_DISPATCH) {
    end.pdispVal->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&next));
  }
  VariantClear(&end);
  return next;
}

// The client's walk; returns the names when asked to keep them.
long WalkThroughTheBridge(Names* names) {
  long sum = 0;
  const LRESULT token = SendMessageW(g_window->winId(), WM_GETOBJECT, 0, OBJID_CLIENT);
  IAccessible* frame = nullptr;
  if (ObjectFromLresult(token, IID_IAccessible, 0, reinterpret_cast<void**>(&frame)) != S_OK) return -1;
  const VARIANT self = Self();
  for (IAccessible* node = Next(frame, NAVDIR_FIRSTCHILD); node != nullptr;) {
    BSTR name = nullptr;
    VARIANT role;
    VARIANT state;
    LONG left = 0, top = 0, width = 0, height = 0;
    node->get_accName(self, &name);
    node->get_accRole(self, &role);
    node->get_accState(self, &state);
    node->accLocation(&left, &top, &width, &height, self);
    if (names != nullptr) names->push_back(winport::BstrText(name));
    sum += SysStringLen(name) + role.lVal + state.lVal + left + top + width + height;
    SysFreeString(name);
    IAccessible* next = Next(node, NAVDIR_NEXT);
    node->Release();
    node = next;
  }
  frame->Release();
  return sum;
}

// The same questions of the accessible objects: next is the parent's child after this one's index.
long WalkTheObjects(Names* names) {
  long sum = 0;
  std::unique_ptr<Accessible> frame = queryAccessibleInterface(g_window);
  std::unique_ptr<Accessible> node;
  frame->navigate(Accessible::Child, 1, &node);
  while (node != nullptr) {
    const KsString name = node->text(Accessible::Name, 0);
    const KsRect rect = node->rect(0);
    if (names != nullptr) names->push_back(std::u16string(name.data(), static_cast<std::size_t>(name.length())));
    sum += name.length() + node->role(0) + node->state(0) + rect.left + rect.top + rect.width() + rect.height();
    std::unique_ptr<Accessible> parent;
    std::unique_ptr<Accessible> next;
    if (node->navigate(Accessible::Ancestor, 1, &parent) == 0) {
      parent->navigate(Accessible::Child, parent->indexOfChild(node.get()) + 1, &next);
    }
    node = std::move(next);
  }
  return sum;
}

void BM_WalkThroughTheBridge(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(WalkThroughTheBridge(nullptr));
}

void BM_WalkTheAccessibleObjects(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(WalkTheObjects(nullptr));
}

BENCHMARK(BM_WalkThroughTheBridge)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_WalkTheAccessibleObjects)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  KsApplication application;
  g_window = new KsFrameWindow();
  g_window->setCenterOnShow(false);
  g_window->setGeometry(50, 50, 8 * 90 + 30, 5 * 40 + 30);
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      auto* button = new KsPushButton(g_window);
      const std::string text = "Button " + std::to_string(row * kColumns + column + 1);
      button->setText(KsString(text.c_str()));
      button->setGeometry(10 + column * 90, 10 + row * 40, 80, 30);
    }
  }
  g_window->show(SW_SHOWNOACTIVATE);
  Drain();

  Names bridged;
  Names direct;
  WalkThroughTheBridge(&bridged);
  WalkTheObjects(&direct);
  if (bridged.size() != kRows * kColumns || bridged != direct) {
    std::printf("the walks differ: %zu names through the bridge, %zu directly\n", bridged.size(), direct.size());
    return 1;
  }

  benchmark::Initialize(&argc, argv);
  ks_bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  reporter.printRatio("walk of 40 widgets, bridge vs objects", "BM_WalkThroughTheBridge", "BM_WalkTheAccessibleObjects",
                      kGoal);
  delete g_window;
  Drain();
  return 0;
}
