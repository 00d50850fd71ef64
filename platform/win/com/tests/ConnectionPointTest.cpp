/*
 * Tests winport::ConnectionPoint through a stack-held Container that exposes one point for
 * kEvents. Advise hands out increasing cookies and keeps a sink reference until Unadvise or until
 * the point goes. fire calls each sink in turn, copes with sinks unadvising during a call, and
 * holds each sink only for its own call. The point shares the container's reference count and
 * refuses calls from a thread other than the test's.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "com/ComRefCount.h"
#include "com/ConnectionPoint.h"
#include "com/DispatchArguments.h"
#include "support/CountingDispatch.h"

namespace {

using com_testing::CountingDispatch;

constexpr IID kEvents {0x34A715A0, 0x6587, 0x11D0, {0x92, 0x4A, 0x00, 0x20, 0xAF, 0xC7, 0xAC, 0x4D}};

// A connectable object with one event point, counted like any COM object.
class Container final : public IConnectionPointContainer {
 public:
  // Only IUnknown and the container interface are answered.
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (iid != IID_IUnknown && iid != IID_IConnectionPointContainer) return E_NOINTERFACE;
    *object = static_cast<IConnectionPointContainer*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return m_count.increment(); }
  // Release never frees anything: the container lives on the stack, and the count exists only so
  // the tests can check references.
  ULONG Release() override { return m_count.decrement(); }
  HRESULT EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
  HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** found) override {
    if (iid != kEvents) return CONNECT_E_NOCONNECTION;
    *found = &point;
    point.AddRef();
    return S_OK;
  }

  ULONG references() const { return m_count.value(); }

  winport::ComRefCount m_count;
  // The point gets the container and the event IID; as the later test shows, references taken on
  // the point land in the container's count.
  winport::ConnectionPoint point {this, kEvents};
};

TEST(ConnectionPoint, CookiesStartAtOneAndAreNeverReused) {
  CountingDispatch first;  // sinks outlive the container that holds them
  CountingDispatch second;
  Container container;
  DWORD cookie = 0;
  ASSERT_EQ(container.point.Advise(&first, &cookie), S_OK);
  // The first cookie handed out is 1.
  EXPECT_EQ(cookie, 1u);
  ASSERT_EQ(container.point.Unadvise(1), S_OK);
  ASSERT_EQ(container.point.Advise(&second, &cookie), S_OK);
  EXPECT_EQ(cookie, 2u);
  // Cookie 1 is not reused after its Unadvise, so unadvising it again finds no connection.
  EXPECT_EQ(container.point.Unadvise(1), CONNECT_E_NOCONNECTION);
  // Cookie 0 is never issued.
  EXPECT_EQ(container.point.Unadvise(0), CONNECT_E_NOCONNECTION);
  // first is back to its own single reference; second still has the point's reference on top of
  // its own.
  EXPECT_EQ(first.references(), 1u);
  EXPECT_EQ(second.references(), 2u);
}

TEST(ConnectionPoint, AsksSinksForItsInterfaceElseForIDispatch) {
  // eventSink answers kEvents, while plainDispatch only answers IDispatch; both are accepted.
  CountingDispatch eventSink(kEvents);
  CountingDispatch plainDispatch;
  Container container;
  DWORD cookie = 0;
  EXPECT_EQ(container.point.Advise(&eventSink, &cookie), S_OK);
  EXPECT_EQ(container.point.Advise(&plainDispatch, &cookie), S_OK);

  struct NotDispatch final : IUnknown {
    HRESULT QueryInterface(REFIID, void** object) override {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    // The counts are fixed, since this object only has to refuse both interfaces.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
  } stranger;
  // A sink offering neither interface cannot connect.
  EXPECT_EQ(container.point.Advise(&stranger, &cookie), CONNECT_E_CANNOTCONNECT);
  EXPECT_EQ(container.point.Advise(nullptr, &cookie), E_POINTER);

  winport::DispatchArguments none;
  container.point.fire(104, none.params());
  // Both kinds of sink are called once with the fired dispid.
  EXPECT_EQ(eventSink.invoked, std::vector<DISPID>({104}));
  EXPECT_EQ(plainDispatch.invoked, std::vector<DISPID>({104}));
}

TEST(ConnectionPoint, ASinkMayUnadviseItselfAndOthersWhileCalled) {
  CountingDispatch first;
  CountingDispatch second;
  CountingDispatch third;
  Container container;
  DWORD cookies[3] = {};
  container.point.Advise(&first, &cookies[0]);
  container.point.Advise(&second, &cookies[1]);
  container.point.Advise(&third, &cookies[2]);
  // The first sink drops itself and the third while it is called; the third is then not called.
  first.onInvoke = [&](DISPID) {
    EXPECT_EQ(container.point.Unadvise(cookies[0]), S_OK);
    EXPECT_EQ(container.point.Unadvise(cookies[2]), S_OK);
    EXPECT_GE(first.references(), 2u);  // still held for the call in progress
  };
  winport::DispatchArguments none;
  container.point.fire(259, none.params());
  // first was called once even though it unadvised itself during that call.
  EXPECT_EQ(first.invoked.size(), 1u);
  EXPECT_EQ(second.invoked.size(), 1u);
  // third was removed before its turn, so it is never called.
  EXPECT_TRUE(third.invoked.empty());
  // first is back to 1 reference: the point's and the call's are both gone.
  EXPECT_EQ(first.references(), 1u);
  EXPECT_EQ(third.references(), 1u);

  // On the second fire only second is still connected.
  container.point.fire(259, none.params());
  EXPECT_EQ(first.invoked.size(), 1u);
  EXPECT_EQ(second.invoked.size(), 2u);
}

// A sink embedded in an object the host frees once control is back in the event loop, which a
// later sink may run: the point holds a sink for its own call only, never past its turn.
TEST(ConnectionPoint, ASinkIsHeldForItsOwnCallOnly) {
  CountingDispatch first;
  CountingDispatch second;
  Container container;
  DWORD cookie = 0;
  container.point.Advise(&first, &cookie);
  container.point.Advise(&second, &cookie);
  ULONG duringOwnCall = 0;
  ULONG duringNextCall = 0;
  first.onInvoke = [&](DISPID) { duringOwnCall = first.references(); };
  second.onInvoke = [&](DISPID) { duringNextCall = first.references(); };
  winport::DispatchArguments none;
  container.point.fire(259, none.params());
  EXPECT_EQ(duringOwnCall, 3u) << "its own count, the point's, the call's";
  EXPECT_EQ(duringNextCall, 2u) << "the call's reference went with its turn";
  // After the fire, first keeps its own reference plus the point's.
  EXPECT_EQ(first.references(), 2u);
}

TEST(ConnectionPoint, SharesTheContainersCountAndReleasesSinksWhenItGoes) {
  CountingDispatch sink;
  {
    Container container;
    IConnectionPoint* point = nullptr;
    ASSERT_EQ(container.FindConnectionPoint(kEvents, &point), S_OK);
    // FindConnectionPoint added one reference to the container's count.
    EXPECT_EQ(container.references(), 2u);
    IConnectionPointContainer* back = nullptr;
    ASSERT_EQ(point->GetConnectionPointContainer(&back), S_OK);
    EXPECT_EQ(back, &container);
    back->Release();
    IID iid {};
    point->GetConnectionInterface(&iid);
    EXPECT_TRUE(iid == kEvents);
    DWORD cookie = 0;
    point->Advise(&sink, &cookie);
    point->Release();
    // Releasing the point brings the container back to 1.
    EXPECT_EQ(container.references(), 1u);
    // The sink is held by the point as well as by itself.
    EXPECT_EQ(sink.references(), 2u);
  }
  // When the container is destroyed at the end of the scope, its point releases the sink.
  EXPECT_EQ(sink.references(), 1u);
}

TEST(ConnectionPoint, RefusesCallsFromAnotherThread) {
  CountingDispatch sink;
  Container container;
  DWORD cookie = 0;
  ASSERT_EQ(container.point.Advise(&sink, &cookie), S_OK);
  // The lambda runs on a separate thread, and get waits for its three results.
  auto fromOtherThread = std::async(std::launch::async, [&] {
    DWORD other = 0;
    IConnectionPointContainer* back = nullptr;
    return std::make_tuple(container.point.Advise(&sink, &other), container.point.Unadvise(cookie),
                           container.point.GetConnectionPointContainer(&back));
  }).get();
  EXPECT_EQ(std::get<0>(fromOtherThread), RPC_E_WRONG_THREAD);
  EXPECT_EQ(std::get<1>(fromOtherThread), RPC_E_WRONG_THREAD);
  EXPECT_EQ(std::get<2>(fromOtherThread), RPC_E_WRONG_THREAD);
  // The refused Unadvise left the connection in place, so the owning thread can still remove it.
  EXPECT_EQ(container.point.Unadvise(cookie), S_OK);
}

}  // namespace
