#pragma once
// Widget types by name, for widget XML: each entry registers one factory while it lives. A type is
// registered once for the process: when a second entry names a type that is already registered (the
// same class linked into two binaries of one process), the first stays in use and the second only
// waits in line, taking over should the first go (its library unloaded).

#include <QString>

class DuiWidget;
class QGraphicsItem;

class DuiTypeRegister {
 public:
  using Factory = DuiWidget* (*)(QGraphicsItem* parent);

  // Enters the factory of the type name; the destructor takes it out again.
  DuiTypeRegister(const char* typeName, Factory factory);
  ~DuiTypeRegister();
  DuiTypeRegister(const DuiTypeRegister&) = delete;
  DuiTypeRegister& operator=(const DuiTypeRegister&) = delete;

  static bool isRegistered(const QString& typeName);
  // A new widget of the type with that parent item; null for an unknown name.
  static DuiWidget* create(const QString& typeName, QGraphicsItem* parent);

 private:
  QString m_typeName;
};
