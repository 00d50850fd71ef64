#pragma once
// Two small helpers on path texts.

#include "core/KsString.h"

// The name of the folder that holds the path's last element ("C:\dir\sub\file.txt" gives "sub").
// Separators: "/" when the text has one, else "\", else ":".
KsString containingFolderName(const KsString& path);

// The text without any '/' at its end.
KsString withoutTrailingSlashes(const KsString& path);

// True for exactly one letter A-Z or a-z.
bool isDriveLetter(const KsString& text);
