// A component for the loader's tests: its class-object entry serves one interface, and it counts
// the objects it has alive.

#include <atomic>

#include "base/ErrorCodes.h"
#include "com/Unknown.h"
#include "support/ComponentProbe.h"

namespace {

std::atomic<int> g_alive {0};

class ProbeObject final : public IUnknown {
 public:
  ProbeObject() { ++g_alive; }
  HRESULT QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++m_count; }
  ULONG Release() override {
    const ULONG left = --m_count;
    if (left == 0) delete this;
    return left;
  }

 private:
  ~ProbeObject() { --g_alive; }
  std::atomic<ULONG> m_count {1};
};

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(const GUID&, REFIID iid, void** object) {
  if (!IsEqualGUID(iid, kProbeInterface)) return E_FAIL;
  *object = static_cast<IUnknown*>(new ProbeObject());
  return S_OK;
}

extern "C" __attribute__((visibility("default"))) int ProbeObjectsAlive() { return g_alive.load(); }
