#pragma once
// Where a template add-on's bytes for the host go.

#include <QByteArray>

struct IAddonReceiver {
  // The order of the operations is part of the interface.
  virtual void receive(uint addonId, const QByteArray& data) = 0;

 protected:
  ~IAddonReceiver() = default;
};
