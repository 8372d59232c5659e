// The screen as files: text (UTF-8, one line per row, every row exactly as
// wide as the screen) and attributes (two hex digits per cell). Used by
// --screen-out/--attrs-out and the machine menu's screenshot.
#pragma once

#include <string>

#include "host/frontend/frame.h"

namespace frontend {

std::string ScreenText(const Frame& f);
// The text as a person copies it: trailing blanks of each row and blank
// rows at the end left out.
std::string TrimmedScreenText(const Frame& f);
std::string AttributeText(const Frame& f);
// Writes `text` to `path`; false when the file cannot be written.
bool WriteTextFile(const std::string& path, const std::string& text);

}  // namespace frontend
