#pragma once
// One running add-on: its identity and folder, and what the manager and the host call on any
// add-on. KsAddon::create is the only factory; the script add-on is the one kind there is.
// User-interface thread.

#include "ExtendaExport.h"

#include <QObject>
#include <QString>

#include <memory>

class IAddonReceiver;
class KsAddonPrivate;

class EXTENDA_EXPORT KsAddon : public QObject {
 public:
  enum Type {
    BuildIn = 0,
    Ordinary = 1,
    OrdinaryUnlisted = 2,  // ordinary, and kept out of the table of loaded add-ons
  };

  KsAddon(const QString& id, QObject* parent);
  ~KsAddon() override;

  // The order of these virtual operations is part of the interface.
  virtual bool start() = 0;
  virtual bool stop() = 0;
  virtual void setProVersion(int proVersion) = 0;
  virtual void setTemplate(bool isTemplate) = 0;
  virtual bool send(const char* data, uint length) = 0;
  virtual void setReceiver(IAddonReceiver* receiver) = 0;
  virtual void _setBuildIn(bool builtIn);

  void setAddonId(const QString& id);
  QString addonId() const;
  void setAddonName(const QString& name);
  QString addonName() const;
  void setAddonPath(const QString& path);
  QString addonPath() const;
  void setAddonType(quint32 type);
  quint32 addonType() const;
  void setVersion(quint32 version);
  quint32 version() const;
  bool isBuildIn() const;
  void setBuildIn(bool builtIn) { _setBuildIn(builtIn); }
  KsAddonPrivate* d_func() const { return d.get(); }

  // Deletes the add-on. One whose script is running (it called the code that removes it) is
  // stopped where it is and deleted once control is back in the event loop.
  void release();
  // Whether release() was called on it (it may still be waiting for its deletion).
  bool isReleased() const { return m_released; }

  // Masks every floating-point exception of the calling thread, so that script arithmetic never traps.
  static void CloseFloatException();

  // A started-not-yet add-on with its scripts evaluated, or null. Only script add-ons (type word's
  // low three bits 1) are made; the folder holds the package named by the decimal id.
  static KsAddon* create(uint type, QString id, uint version, const QString& name, QObject* parent, const QString& path,
                         KsAddon::Type kind);

 private:
  std::unique_ptr<KsAddonPrivate> d;
  bool m_released { false };
};
