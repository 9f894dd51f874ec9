#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "app/toolkit/FileStream.h"
#include "app/toolkit/Rect.h"

class Application;
class Folders;

// The open and save dialogs: the game's own modal boxes drawn with its views, since the game runs full
// screen. Each lists one folder's files of the asked types, sorted by name without case, and has a name
// field, OK and Cancel. Mouse: a click chooses a row, a double click opens it, a click in the bar beside
// the list scrolls it. Keys: up and down move through the list, Tab goes between the name field and the
// list (where a letter jumps to the next name starting with it), Enter is OK and Escape is Cancel. The
// dialogs run their own main-loop passes until they close, then the screen is drawn again.

/// Where the parts of a file dialog stand on a screen of the given size (screen pixels; right and bottom
/// just outside).
struct FileDialogLayout {
    Rect frame;
    Rect list;
    Rect nameField;
    Rect ok;
    Rect cancel;
    /// The scroll bar at the list's right: a click above its middle shows the rows before, below the rows
    /// after.
    Rect scrollBar;
    /// Rows the list shows at once.
    int32_t rows = 0;

    /// The screen rectangle of the list's row i, counted from the first row shown.
    Rect row(int32_t i) const;
    static FileDialogLayout forScreen(int32_t screenWidth, int32_t screenHeight);
};

/// Asks for a file of the subfolder (the program folder when empty) among those of up to four type codes
/// (every file with none) and opens it for reading in mode. Null when cancelled (failed clear), or when the
/// chosen file cannot be opened or decoded, for instance an e-mail turn without a valid block (failed set).
/// A typed name must be a plain name of a file in that folder, with or without its type's extension.
FileStream* openFileWithDialog(Application& app, const Folders& folders, std::string_view subfolder,
                               std::span<const std::string_view> typeCodes, FileStream::Mode mode,
                               bool& failed);

/// Asks for the name of a file to write in the subfolder, proposing proposedName, and gives a stream
/// writing it in mode; the type code's extension is added when the name lacks it. Replacing a file is asked
/// first. A name holding a folder separator or ".." is refused with a beep and the dialog stays. Null when
/// cancelled, or (with a beep) when the file cannot be made.
FileStream* saveFileWithDialog(Application& app, const Folders& folders, std::string_view subfolder,
                               std::string_view typeCode, std::string_view proposedName,
                               FileStream::Mode mode);
