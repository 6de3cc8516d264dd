// Opening a file or folder with the desktop's own program for it.
#pragma once

#include <string>

namespace qs {

/// Opens the file or folder with the desktop's program for it. The path may
/// be written as scripts and the settings file write paths ("\", another
/// case, drive letters): the desktop gets the host path it stands for, and
/// a relative one is taken from the current folder.
void OpenWithDesktop(const std::string& path);

}  // namespace qs
