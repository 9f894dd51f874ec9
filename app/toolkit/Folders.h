#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "app/toolkit/FileStream.h"
#include "app/toolkit/PString.h"
#include "app/toolkit/Streamable.h"

class OrderedPointerList;

/// One file found in a folder listing.
class FileEntry : public Streamable {
public:
    /// Free for the caller; 0 when listed.
    int32_t tag = 0;
    /// The file's name with its extension.
    PString255 name;
    /// Program folder, subfolder and name: what `Folders::openFileEntry` opens.
    PString255 fullPath;

    FileEntry* clone() const override;
    void read(FileStream& stream) override;
    void write(FileStream& stream) const override;
    /// The name to show the player, with or without its extension.
    void displayName(bool withoutExtension, PString& out) const;
};

/// What an open or save dialog offers: one filter of patterns and the extension added to a typed name.
struct FileFilter {
    /// Empty when every file is shown.
    PString31 name;
    /// The patterns ("*.vqa;*.vqe").
    PString63 patterns;
    /// The first type code's extension, without its ".".
    PString15 defaultExtension;
};

/// Battle files: scenarios, saved games and the battle autosave.
inline constexpr std::string_view kBattleFileType = "vqa0";
/// Operation files.
inline constexpr std::string_view kOperationFileType = "vqe0";
/// The data folders made at start, under the program folder.
inline constexpr std::string_view kScenariosFolder = "Scenarios";
inline constexpr std::string_view kSavedGamesFolder = "Saved Games";
inline constexpr std::string_view kMailFolder = "PBEM";
/// At most this many type codes take part in one listing or filter.
inline constexpr size_t kMaxTypeCodes = 4;

/// The filter for up to four type codes (a four-letter code whose first three letters are the extension).
FileFilter buildFileFilter(std::span<const std::string_view> typeCodes);
/// Appends "." and the type code's extension.
void appendTypeExtension(std::string_view typeCode, PString& text);
/// Cuts an extension of up to three letters, then any shorter one left before it ("a.b.cde" gives "a").
void stripExtension(PString& text);
/// Whether a name the player typed names a file inside its folder: not empty, no folder separator, no "..".
bool isPlainFileName(std::string_view name);

/// The name of a sound's file under the program folder: "WAV/" + zeros + number + ".wav".
std::string soundFileName(int number);

/// The game's files and data folders under the program folder. Every opened file comes back as a
/// `FileStream` in the mode the caller asks for, or null.
class Folders {
public:
    /// programFolder is in the game's form, ending in "\".
    explicit Folders(std::string_view programFolder);

    const std::string& programFolder() const { return programFolder_; }
    /// Program folder + subfolder + "\" (the program folder alone for an empty subfolder).
    std::string folderPath(std::string_view subfolder) const;

    /// Opens a listed file for reading in a reading mode; null when it cannot be opened or decoded.
    FileStream* openFileEntry(const FileEntry& entry, FileStream::Mode mode) const;
    /// A file of the program folder (the preferences): an existing one read in mode 0, or one written in
    /// mode 1 that replaces the old file when the stream closes.
    FileStream* openProgramFile(std::string_view name, bool forReading) const;
    /// A stream writing name + the type code's extension (".txt" for mode 8 without a type code) into the
    /// subfolder, in a writing mode; the old file is replaced only when the stream closes. Null for an
    /// empty name, a name that is not plain, or a mode that does not write.
    FileStream* createNamedFile(std::string_view typeCode, std::string_view name, std::string_view subfolder,
                                FileStream::Mode mode) const;
    /// Whether the file is there; asText looks for ".txt" whatever the type code.
    bool fileExists(std::string_view name, std::string_view subfolder, std::string_view typeCode,
                    bool asText) const;
    /// Creates program folder + name when it is missing; true when it exists afterwards.
    bool ensureFolder(std::string_view name) const;
    /// Creates "Scenarios", "Saved Games" and "PBEM".
    void ensureDataFolders() const;
    /// The subfolder's files of the given type codes (all files when none), sorted by name without case;
    /// only names that open as themselves are listed (none holding "\"). The list owns its `FileEntry`
    /// items and the caller owns the list.
    OrderedPointerList* listFolder(std::string_view subfolder,
                                   std::span<const std::string_view> typeCodes) const;

private:
    std::string filePath(std::string_view name, std::string_view subfolder, std::string_view extension) const;

    std::string programFolder_;
};
