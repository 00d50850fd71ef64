/*
 * Registers the radio button for widget XML. Its click hook unchecks every other radio button
 * under the same parent item, then checks itself.
 */
#include "uiforge/DuiRadioButton.h"

#include "uiforge/DuiTypeRegister.h"

namespace {
const DuiTypeRegister kRegister("DuiRadioButton", [](QGraphicsItem* parent) -> DuiWidget* { return new DuiRadioButton(parent); });
}

DuiRadioButton::DuiRadioButton(QGraphicsItem* parent) : DuiCheckBox(parent) {}

void DuiRadioButton::onClick() {
  if (QGraphicsItem* parent = parentItem()) {
    for (QGraphicsItem* sibling : parent->childItems()) {
      auto* radio = dynamic_cast<DuiRadioButton*>(sibling);
      if (radio && radio != this) radio->setChecked(false);
    }
  }
  // Runs even without a parent, so a lone radio button is still checked.
  setChecked(true);
}
