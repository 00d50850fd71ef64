#pragma once
// Widget types by name, for widget XML: each entry registers one factory while it lives.

#include <QString>

class DuiWidget;
class QGraphicsItem;

class DuiTypeRegister {
 public:
  using Factory = DuiWidget* (*)(QGraphicsItem* parent);

  // Enters (or replaces) the factory of the type name; the destructor takes it out again.
  DuiTypeRegister(const char* typeName, Factory factory);
  ~DuiTypeRegister();
  DuiTypeRegister(const DuiTypeRegister&) = delete;
  DuiTypeRegister& operator=(const DuiTypeRegister&) = delete;

  static bool isRegistered(const QString& typeName);
  // A new widget of the type with that parent item; null for an unknown name.
  static DuiWidget* create(const QString& typeName, QGraphicsItem* parent);

 private:
  QString m_typeName;
  Factory m_factory;
};
