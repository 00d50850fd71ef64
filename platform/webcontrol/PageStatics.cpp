/*
 * Builds a page and a prompt dialog, and winId() gives the dialog its native window without
 * showing it.
 */
#include "PageStatics.h"

#include "ScriptDialog.h"
#include "WebPage.h"

namespace webcontrol {

void MakePageStatics() {
  const WebPage page;
  ScriptDialog dialog(ScriptDialog::Kind::Prompt, QString(), QString());
  dialog.winId();
}

}  // namespace webcontrol
