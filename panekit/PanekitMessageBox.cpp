/*
 * Shows modal message boxes whose text, title, images and type live in a message-box data object
 * that replaces the base window's data at construction. show records the box in a process-wide
 * list for the length of its modal run and returns the result held in the data.
 * destoryAllMessageBox ends every listed box unanswered. VPMessageBox builds, fills and shows a
 * box on the stack in one call.
 */
#include "PanekitMessageBox.h"

#include <algorithm>
#include <vector>

#include "PanekitMessageBoxData.h"
#include "user/Input.h"

namespace {

// The boxes whose show runs, in the order shown. UI thread only.
std::vector<PanekitMessageBox*>& OpenBoxes() {
  static auto* boxes = new std::vector<PanekitMessageBox*>();  // never destroyed: boxes may run at exit
  return *boxes;
}

// Null when the window's data is not message-box data, which turns the setters into no-ops and
// makes show return -1.
PanekitMessageBoxData* DataOf(PanekitAppWndData* data) { return dynamic_cast<PanekitMessageBoxData*>(data); }

}  // namespace

PanekitMessageBox::PanekitMessageBox() {
  // The data the base constructor made is replaced with message-box data, which is also installed
  // as the window's message filter.
  delete m_data;
  auto* data = new PanekitMessageBoxData(this);
  m_data = data;
  addMessageFilter(data, data);
}

PanekitMessageBox::~PanekitMessageBox() = default;

int PanekitMessageBox::VPMessageBox(HWND owner, const WCHAR* text, const WCHAR* title, int type, unsigned manager) {
  PanekitMessageBox box;
  box.initWindow(manager, nullptr, nullptr);
  box.setMessageBoxTitle(title);
  box.setMessageBoxText(text);
  box.setMessageBoxType(type);
  return box.show(owner);
}

void PanekitMessageBox::setMessageBoxText(const WCHAR* text) {
  if (PanekitMessageBoxData* data = DataOf(m_data)) data->text = text != nullptr ? text : u"";
}

void PanekitMessageBox::setMessageBoxImage(const WCHAR* skin) {
  if (PanekitMessageBoxData* data = DataOf(m_data)) data->image = skin != nullptr ? skin : u"";
}

void PanekitMessageBox::setMessageBoxTitle(const WCHAR* title) {
  if (PanekitMessageBoxData* data = DataOf(m_data)) data->title = title != nullptr ? title : u"";
}

void PanekitMessageBox::setMessageBoxTitleIcon(const WCHAR* skin) {
  if (PanekitMessageBoxData* data = DataOf(m_data)) data->titleIcon = skin != nullptr ? skin : u"";
}

void PanekitMessageBox::setMessageBoxType(int type) {
  if (PanekitMessageBoxData* data = DataOf(m_data)) data->type = type;
}

int PanekitMessageBox::show(HWND owner) {
  PanekitMessageBoxData* data = DataOf(m_data);
  if (data == nullptr) return -1;
  OpenBoxes().push_back(this);
  doModal(owner, _VP_RECT());
  // Focus goes back to the owner once the modal run ends.
  if (owner != nullptr) SetFocus(owner);
  const int result = data->result;
  std::vector<PanekitMessageBox*>& boxes = OpenBoxes();
  // The box is removed by value, so nothing breaks if destoryAllMessageBox already emptied the
  // list.
  boxes.erase(std::remove(boxes.begin(), boxes.end(), this), boxes.end());
  return result;
}

bool PanekitMessageBox::destoryAllMessageBox() {
  // The list is taken and cleared before any box is ended, so the loop walks a copy that each
  // show's own removal cannot change.
  const std::vector<PanekitMessageBox*> boxes = std::move(OpenBoxes());
  OpenBoxes().clear();
  for (PanekitMessageBox* box : boxes) {
    if (PanekitMessageBoxData* data = DataOf(box->m_data)) data->endUnanswered();
  }
  return true;
}
