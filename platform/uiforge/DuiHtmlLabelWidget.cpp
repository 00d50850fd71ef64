/*
 * Registers the HTML label under its type name for widget XML. It paints the inherited text as
 * rich text, wrapped to the widget's width.
 */
#include "uiforge/DuiHtmlLabelWidget.h"

#include "uiforge/DuiTypeRegister.h"

#include <QPainter>
#include <QTextDocument>

namespace {
const DuiTypeRegister kRegister("DuiHtmlLabelWidget", [](QGraphicsItem* parent) -> DuiWidget* { return new DuiHtmlLabelWidget(parent); });
}

DuiHtmlLabelWidget::DuiHtmlLabelWidget(QGraphicsItem* parent) : DuiLabelWidget(parent) {}

void DuiHtmlLabelWidget::paint(QPainter* painter, const QStyleOptionGraphicsItem* /*option*/, QWidget* /*widget*/) {
  QTextDocument document;
  document.setHtml(text());
  // Without a text width the document would lay the text out on unwrapped lines instead of fitting
  // the widget.
  document.setTextWidth(size().width());
  document.drawContents(painter, rect());
}
