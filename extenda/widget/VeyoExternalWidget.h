#pragma once
// A placeholder that add-on UIs put where another process's native window is to be shown: it
// reports its scene position and size whenever they may have changed (its own moves and resizes,
// and its ancestors' moves), so that the owner of the native window can keep it over the widget.
// Widget XML makes it by the type name "VeyoExternalWidget". User-interface thread.

#include "ExtendaExport.h"
#include "uiforge/DuiTypeRegister.h"
#include "uiforge/DuiWidget.h"

class EXTENDA_EXPORT VeyoExternalWidget : public DuiWidget {
  Q_OBJECT

 public:
  explicit VeyoExternalWidget(QGraphicsItem* parent = nullptr);
  ~VeyoExternalWidget() override;

  // {"x":<scene x>,"y":<scene y>,"cx":<width>,"cy":<height>}, rounded to whole pixels.
  Q_INVOKABLE QString getPos();

  static DuiWidget* dynamicCreateObjectVeyoExternalWidget(QGraphicsItem* parent);
  static const DuiTypeRegister s_registerVeyoExternalWidget;

 signals:
  void globalGeometryChanged(int x, int y, int w, int h);

 protected:
  void resizeEvent(QGraphicsSceneResizeEvent* event) override;
  void moveEvent(QGraphicsSceneMoveEvent* event) override;
  QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

 private:
  void reportGeometry();
};
