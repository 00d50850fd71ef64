#pragma once
// Connection points: how a connectable object calls its clients' event sinks. ConnectionPoint is
// the point of one dispatch event interface, kept inside its container and counted with it. Sinks
// get cookies from 1 up, never reused; a sink may unadvise itself or another while it is called.

#include <thread>
#include <vector>

#include "com/Dispatch.h"

struct IEnumConnections;
struct IEnumConnectionPoints;
struct IConnectionPointContainer;

inline constexpr IID IID_IConnectionPoint {0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IConnectionPointContainer {
  0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

// The slot order is part of the interface.
struct IConnectionPoint : IUnknown {
  virtual HRESULT GetConnectionInterface(IID* iid) = 0;
  virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
  virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
  virtual HRESULT Unadvise(DWORD cookie) = 0;
  virtual HRESULT EnumConnections(IEnumConnections** connections) = 0;

 protected:
  ~IConnectionPoint() = default;
};

// The slot order is part of the interface.
struct IConnectionPointContainer : IUnknown {
  virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) = 0;
  virtual HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) = 0;

 protected:
  ~IConnectionPointContainer() = default;
};

namespace winport {

// Lives inside `container` and shares its reference count. Sinks are asked for the point's
// interface, else for IDispatch. Every call must come from the creating thread; others get
// RPC_E_WRONG_THREAD.
class ConnectionPoint final : public IConnectionPoint {
 public:
  ConnectionPoint(IConnectionPointContainer* container, REFIID iid);
  ~ConnectionPoint();
  ConnectionPoint(const ConnectionPoint&) = delete;
  ConnectionPoint& operator=(const ConnectionPoint&) = delete;

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetConnectionInterface(IID* iid) override;
  HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
  HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
  HRESULT Unadvise(DWORD cookie) override;
  HRESULT EnumConnections(IEnumConnections** connections) override;  // E_NOTIMPL

  // Invokes the event on each sink that was advised when the call began and still is at its turn,
  // holding that sink for its own call only. The container is held for the call: the point must
  // not be touched after it returns when the caller does not hold a reference of its own.
  void fire(DISPID id, DISPPARAMS* params);
  // Releases every sink, as the container does when it shuts down.
  void unadviseAll();

 private:
  struct Connection {
    DWORD cookie;
    IDispatch* sink;
  };

  bool onOwnerThread() const { return std::this_thread::get_id() == m_owner; }
  bool isAdvised(DWORD cookie) const;

  IConnectionPointContainer* m_container;
  const IID m_iid;
  const std::thread::id m_owner;
  std::vector<Connection> m_connections;
  DWORD m_nextCookie = 1;
};

}  // namespace winport
