#include "com/ConnectionPoint.h"

#include <algorithm>

namespace winport {

ConnectionPoint::ConnectionPoint(IConnectionPointContainer* container, REFIID iid)
    : m_container(container), m_iid(iid), m_owner(std::this_thread::get_id()) {}

ConnectionPoint::~ConnectionPoint() { unadviseAll(); }

HRESULT ConnectionPoint::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid != IID_IUnknown && iid != IID_IConnectionPoint) {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  *object = static_cast<IConnectionPoint*>(this);
  AddRef();
  return S_OK;
}

ULONG ConnectionPoint::AddRef() { return m_container->AddRef(); }

ULONG ConnectionPoint::Release() { return m_container->Release(); }

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid) {
  if (iid == nullptr) return E_POINTER;
  *iid = m_iid;
  return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
  if (container == nullptr) return E_POINTER;
  if (!onOwnerThread()) return RPC_E_WRONG_THREAD;
  *container = m_container;
  m_container->AddRef();
  return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
  if (sink == nullptr || cookie == nullptr) return E_POINTER;
  if (!onOwnerThread()) return RPC_E_WRONG_THREAD;
  void* found = nullptr;
  if (FAILED(sink->QueryInterface(m_iid, &found)) && FAILED(sink->QueryInterface(IID_IDispatch, &found))) {
    return CONNECT_E_CANNOTCONNECT;
  }
  *cookie = m_nextCookie++;
  m_connections.push_back(Connection {*cookie, static_cast<IDispatch*>(found)});
  return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD cookie) {
  if (!onOwnerThread()) return RPC_E_WRONG_THREAD;
  const auto found = std::find_if(m_connections.begin(), m_connections.end(),
                                  [&](const Connection& c) { return c.cookie == cookie; });
  if (found == m_connections.end()) return CONNECT_E_NOCONNECTION;
  IDispatch* sink = found->sink;
  m_connections.erase(found);
  sink->Release();  // last, as the sink may call back in while it goes
  return S_OK;
}

HRESULT ConnectionPoint::EnumConnections(IEnumConnections** connections) {
  if (connections != nullptr) *connections = nullptr;
  return E_NOTIMPL;
}

bool ConnectionPoint::isAdvised(DWORD cookie) const {
  return std::any_of(m_connections.begin(), m_connections.end(), [&](const Connection& c) { return c.cookie == cookie; });
}

void ConnectionPoint::fire(DISPID id, DISPPARAMS* params) {
  // A sink may drop the last outside reference to the container while it is called: the container
  // lives on until this call is done with the point, and its reference goes last.
  IConnectionPointContainer* const container = m_container;
  container->AddRef();
  // Sinks may unadvise (and so release) themselves or each other while called: a sink is called
  // only while still advised, on a reference of its own, which goes right after its call. No sink
  // is touched once its turn is over: a sink embedded in another object may be freed with that
  // object as soon as control is back in the event loop, which a later sink may run.
  const std::vector<Connection> snapshot = m_connections;
  for (const Connection& connection : snapshot) {
    if (!isAdvised(connection.cookie)) continue;
    IDispatch* const sink = connection.sink;  // the point's reference keeps it while advised
    sink->AddRef();
    sink->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, params, nullptr, nullptr, nullptr);
    sink->Release();
  }
  container->Release();
}

void ConnectionPoint::unadviseAll() {
  std::vector<Connection> connections;
  connections.swap(m_connections);
  for (const Connection& connection : connections) connection.sink->Release();
}

}  // namespace winport
