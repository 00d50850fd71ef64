#pragma once
// The base of the widget library's widgets: a graphics widget that can lay its child widgets out
// in a column ("VBox") or a row ("HBox"), one after the other in the order they were made, each at
// its own size, or leave them where they are placed ("Anchor"). Widgets live on the user-interface
// thread.

#include <QGraphicsWidget>

class DuiWidget : public QGraphicsWidget {
  Q_OBJECT

 public:
  enum LayoutType { NoLayout = 0, VBox = 1, HBox = 2, Anchor = 4 };

  explicit DuiWidget(QGraphicsItem* parent = nullptr);
  ~DuiWidget() override;

  using QGraphicsWidget::setLayout;
  void setLayout(LayoutType type);
  LayoutType layoutType() const { return m_layoutType; }

  // The layout type of a name ("VBox", "HBox", "Anchor"); NoLayout for any other.
  static LayoutType layoutTypeOf(const QString& name);

 protected:
  QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

 private:
  // Places the child widgets one after the other; a child that moves or resizes places them again.
  void arrangeChildren();

  LayoutType m_layoutType { NoLayout };
};
