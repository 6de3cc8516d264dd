// The window modes as the program starts them: the main window, the script
// editor and reader, the script window, and the unattended build in its
// window. They live in the window library, which the program loads only
// when a display is there, so a console build never loads Qt.
#pragma once

namespace qs {

struct StartUpInput;

/// The window library's file name; it lies beside the executable.
inline constexpr const char* kWindowLibraryName = "quillstack-windows.so";

/// The entry the program looks up in the window library.
inline constexpr const char* kWindowModesEntry = "QuillstackRunWindowModes";

/// Its type: runs the mode the input asks for and returns the exit status.
using WindowModesEntry = int (*)(int argc, char** argv, const StartUpInput& input);

}  // namespace qs
