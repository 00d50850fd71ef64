#pragma once
// Managers: each finds and keeps the layouts and images of skinned windows. Layouts and images are
// looked up in the manager's own folder, then in the folders registered with
// vpdui_add_skin_folder in the order given, and each is parsed or decoded once per manager. A skin
// folder holds layouts/<id>.xml, images/<name>.png and images/images.xml (image strips and nine-grid
// margins). Handles are registry ids, never reused.

extern "C" {

// A new manager over `skinFolder` (null: the registered folders only); 0 when the folder is not a
// folder or GDI+ cannot start on this thread.
unsigned vpdui_mgr_create(const char16_t* skinFolder);
// 1 when the manager was destroyed, 0 for an unknown handle. Windows made with it keep what it
// loaded for them.
int vpdui_mgr_destroy(unsigned manager);
// Registers a skin folder for every manager; 1 when it is registered (a folder given again stays
// where it was), 0 when it is not a folder.
int vpdui_add_skin_folder(const char16_t* folder);
}
