/*
 * Wraps one loaded plug-in's entry table for the service: each method calls the matching entry
 * with the instance handle and skips any entry the plug-in left NULL, and InitDui also needs the
 * description to say the plug-in has a display.
 */
#include "modhost/PluginInstance.h"

namespace modhost {

PluginInstance::PluginInstance(const PluginEntryPoints& entries, HostFunctions* host,
                               const PluginDescription* description, void* handler)
    : entries_(entries), host_(host), description_(description) {
  // Size and padding are set by the host, whatever the plug-in's own table carried in them.
  entries_.size = kPluginEntryPointsSize;
  entries_.padding = 0;
  instance_.pdata = nullptr;
  // ndata carries the role's handler, which HostCall1 and HostCall2 read back to answer the
  // plug-in.
  instance_.ndata = handler;
}

void PluginInstance::Start() {
  if (entries_.start) entries_.start(&instance_, host_);
}

void PluginInstance::Stop() {
  if (entries_.stop) entries_.stop(&instance_);
}

void PluginInstance::InitDui(int value) {
  if (description_->hasDisplay && entries_.initDui) entries_.initDui(&instance_, value);
}

void PluginInstance::SetIntValue(int key, int value) {
  // Each plug-in gets its own copy, so one that writes through the pointer cannot change what the
  // next one sees.
  int copy = value;
  if (entries_.setIntValue) entries_.setIntValue(&instance_, key, &copy);
}

void PluginInstance::OnEvent(int eventId, unsigned wparam, unsigned lparam) {
  if (!entries_.onEvent) return;
  PluginEventArgs args {};
  // Only the low 16 bits of the id reach the plug-in: 0x12345 arrives as 0x2345.
  args.eventId = static_cast<std::uint16_t>(eventId & 0xFFFF);
  args.wparam = wparam;
  args.lparam = lparam;
  entries_.onEvent(&instance_, &args);
}

}  // namespace modhost
