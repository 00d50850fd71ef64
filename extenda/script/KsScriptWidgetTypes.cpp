/*
 * Publishes one global constructor for each widget class, and registers each class's pointer type
 * as a native object type. A constructor needs a first argument that names the parent, but that
 * argument may resolve to no widget. A parent the add-on may not build into is refused, logged and
 * thrown through KsScriptWrap. The new widget is recorded as made by the add-on with
 * AutoOwnership. AnimationWidget has its own constructor, which requires a real parent and places
 * the widget at an offset.
 */
#include "script/KsScriptTypes.h"

#include "KsAddonLog.h"
#include "uiforge/DuiAnimationWidget.h"
#include "uiforge/DuiCheckBox.h"
#include "uiforge/DuiComboBox.h"
#include "uiforge/DuiFrameItemEx.h"
#include "uiforge/DuiHtmlLabelWidget.h"
#include "uiforge/DuiLineEdit.h"
#include "uiforge/DuiProgressBar.h"
#include "uiforge/DuiPushButton.h"
#include "uiforge/DuiRadioButton.h"
#include "uiforge/DuiScrollWidget.h"
#include "uiforge/DuiSeparateLine.h"
#include "uiforge/DuiWebImageWidget.h"

#include <QScriptContext>
#include <QScriptEngine>

namespace {

QScriptValue syntaxError(QScriptContext* context, const char* text) {
  return context->throwError(QScriptContext::SyntaxError, QString::fromLatin1(text));
}

template <class Widget>
Widget* makeWidget(DuiWidget* parent) {
  return new Widget(parent);
}

template <>
DuiPushButton* makeWidget<DuiPushButton>(DuiWidget* parent) {
  // Push buttons are made with DuiPushButton::kButtonFrameType; every other class takes only the
  // parent.
  return new DuiPushButton(parent, DuiPushButton::kButtonFrameType);
}

// A widget made by a script belongs to the engine only while it has no parent: a widget inside
// another lives as long as that one does, referenced or not.
QScriptValue scriptMade(QScriptEngine* engine, QObject* widget) {
  return KsScriptWrap::scriptObject(engine, widget, QScriptEngine::AutoOwnership);
}

template <class Widget>
QScriptValue constructWidget(QScriptContext* context, QScriptEngine* engine) {
  // A first argument is required, but it need not be a widget: null or any non-widget value yields
  // a widget with no parent, made without the BuildInto check.
  if (context->argumentCount() == 0) return syntaxError(context, "no enough argument.");
  if (!context->isCalledAsConstructor()) return syntaxError(context, "should use new operator.");
  auto* parent = qobject_cast<DuiWidget*>(KsScriptWrap::objectOf(context->argument(0)));
  // Only a real parent is checked. A refusal is logged and thrown as a TypeError, and no widget is
  // made.
  if (parent && !KsScriptWrap::mayUse(engine, parent, KsScriptWrap::Use::BuildInto)) {
    return KsScriptWrap::refuseBuildingInto(context, parent);
  }
  Widget* widget = makeWidget<Widget>(parent);
  if (parent) widget->setParent(parent);
  if (context->argumentCount() > 1) {
    // An optional second argument names a layout. A name that layoutTypeOf does not know is
    // logged, and the widget is still returned, without a layout.
    const QString name = context->argument(1).toString();
    const DuiWidget::LayoutType layout = DuiWidget::layoutTypeOf(name);
    if (layout == DuiWidget::NoLayout) {
      ADDON_LOG(1, QStringLiteral("unknown layout ") + name + QStringLiteral(", widget made without one"));
    } else {
      widget->setLayout(layout);
    }
  }
  return scriptMade(engine, widget);
}

QScriptValue constructAnimationWidget(QScriptContext* context, QScriptEngine* engine) {
  if (context->argumentCount() == 0) return syntaxError(context, "no enough argument.");
  if (!context->isCalledAsConstructor()) return syntaxError(context, "should use new operator.");
  auto* parent = qobject_cast<DuiWidget*>(KsScriptWrap::objectOf(context->argument(0)));
  // Unlike the other widgets, an animation widget needs a parent: a missing or non-widget first
  // argument throws a SyntaxError.
  if (parent == nullptr) return syntaxError(context, "parent is NULL.");
  if (!KsScriptWrap::mayUse(engine, parent, KsScriptWrap::Use::BuildInto)) {
    return KsScriptWrap::refuseBuildingInto(context, parent);
  }
  // The second argument is converted as a Point. It becomes the widget's position in the parent's
  // own coordinates.
  const QPoint offset = qscriptvalue_cast<QPoint>(context->argument(1));
  // An item of the parent's, at the parent's scene position plus the offset: whatever clips the
  // parent (the panel an add-on fills) clips it too, and it stacks among the parent's items only.
  auto* widget = new DuiAnimationWidget(parent);
  widget->setParent(parent);
  widget->setPos(offset);
  return scriptMade(engine, widget);
}

template <class Widget>
void installWidget(QScriptEngine* engine, const char* name, QScriptEngine::FunctionSignature constructor) {
  // Registers the pointer type before publishing the constructor, so the widget returned and any
  // signal carrying this class convert as native.
  registerNativeObjectType<Widget>(engine);
  setScriptGlobal(engine, name, engine->newFunction(constructor));
}

template <class Widget>
void installWidget(QScriptEngine* engine, const char* name) {
  // The default constructor for a widget class is constructWidget of that class.
  installWidget<Widget>(engine, name, constructWidget<Widget>);
}

}  // namespace

void initScriptWidgetTypes(QScriptEngine* engine) {
  installWidget<DuiPushButton>(engine, "PushButton");
  installWidget<DuiLabelWidget>(engine, "LabelWidget");
  installWidget<DuiWidget>(engine, "Widget");
  installWidget<DuiCheckBox>(engine, "CheckBox");
  installWidget<DuiComboBox>(engine, "ComboBox");
  installWidget<DuiImageWidget>(engine, "ImageWidget");
  installWidget<DuiLineEdit>(engine, "LineEdit");
  installWidget<DuiProgressBar>(engine, "ProgessBar");
  installWidget<DuiRadioButton>(engine, "RadioButton");
  installWidget<DuiWebImageWidget>(engine, "WebImageWidget");
  installWidget<DuiScrollWidget>(engine, "ScrollWidget");
  installWidget<DuiFrameItem>(engine, "FrameItem");
  installWidget<DuiFrameItemEx>(engine, "FrameItemEx");
  // The only widget class given its own constructor.
  installWidget<DuiAnimationWidget>(engine, "AnimationWidget", constructAnimationWidget);
  installWidget<DuiSeparateLine>(engine, "SeparateLine");
  installWidget<DuiHtmlLabelWidget>(engine, "HtmlLabelWidget");
}
