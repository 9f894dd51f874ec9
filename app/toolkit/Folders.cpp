/*
 * Joins the program folder, a subfolder and a name into paths and hands them to `FileStream` or
 * the platform calls. `listFolder` puts whole paths into its `FileEntry` items, and
 * `openFileEntry` later opens such a path unchanged. Typed names go another way: `isPlainFileName`
 * checks them, then `filePath` builds the path for `createNamedFile` or `fileExists`. Filters,
 * listings and saves cut a type code to its extension with the same helper, so they agree on it.
 */
#include "app/toolkit/Folders.h"

#include <algorithm>
#include <vector>

#include "app/toolkit/FileStream.h"
#include "app/toolkit/PointerList.h"
#include "platform/Files.h"
#include "platform/FolderListing.h"

namespace {

constexpr std::string_view kTextExtension = "txt";
constexpr std::string_view kFilterName = "Scenario";
constexpr size_t kExtensionLength = 3;

// "vqa0" gives "vqa"; a shorter code comes back whole and an empty one empty. The result is a view
// into the caller's text and must not outlive it.
std::string_view extensionOf(std::string_view typeCode) {
    return typeCode.substr(0, kExtensionLength);
}

std::span<const std::string_view> firstTypeCodes(std::span<const std::string_view> typeCodes) {
    return typeCodes.first(std::min(typeCodes.size(), kMaxTypeCodes));
}

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

}  // namespace

// Copies field by field, so a field added to the type has to be added here, in `read` and in
// `write`.
FileEntry* FileEntry::clone() const {
    auto* copy = new FileEntry;
    copy->tag = tag;
    copy->name = name;
    copy->fullPath = fullPath;
    return copy;
}

// The order must match `write`. Nothing is checked here: after a short file the fields are not to
// be trusted, and the caller learns of it from the stream's `ok`.
void FileEntry::read(FileStream& stream) {
    tag = stream.readInt32();
    name.read(stream);
    fullPath.read(stream);
}

void FileEntry::write(FileStream& stream) const {
    stream.writeInt32(tag);
    name.write(stream);
    fullPath.write(stream);
}

void FileEntry::displayName(bool withoutExtension, PString& out) const {
    out = name;
    if (withoutExtension) {
        stripExtension(out);
    }
}

FileFilter buildFileFilter(std::span<const std::string_view> typeCodes) {
    FileFilter filter;
    typeCodes = firstTypeCodes(typeCodes);
    if (typeCodes.empty()) {
        return filter;
    }
    filter.name.assign(kFilterName);
    // "vqa0" and "vqe0" give "*.vqa;*.vqe". Four codes with three-letter extensions take 4 x 5 + 3
    // = 23 characters, so a larger `kMaxTypeCodes` must still fit in `patterns`.
    for (size_t i = 0; i < typeCodes.size(); ++i) {
        if (i > 0) {
            filter.patterns.appendChar(';');
        }
        filter.patterns.appendChar('*');
        appendTypeExtension(typeCodes[i], filter.patterns);
    }
    filter.defaultExtension.assign(extensionOf(typeCodes[0]));
    return filter;
}

void appendTypeExtension(std::string_view typeCode, PString& text) {
    text.appendChar('.');
    std::string_view extension = extensionOf(typeCode);
    for (char c : extension) {
        text.appendChar(c);
    }
}

void stripExtension(PString& text) {
    // Tries the longest extension first and goes on after a cut. With "a.b.cde", i = 3 finds the
    // "." and leaves "a.b", i = 2 finds "a", and i = 1 finds the next "." and leaves "a". The
    // length test keeps `charFromEnd` inside a text shorter than four characters.
    for (int32_t i = 3; i >= 0; --i) {
        if (text.length() > i && text.charFromEnd(i) == '.') {
            text.dropLast(i + 1);
        }
    }
}

bool isPlainFileName(std::string_view name) {
    // Two dots in a row are refused anywhere, so "a..b" fails too, while "a.b" passes.
    if (name.empty() || name == "." || name.find("..") != std::string_view::npos) {
        return false;
    }
    for (char c : name) {
        // Both separators count, whichever the platform uses. A zero character would end the path
        // early wherever it is passed on as a C string.
        if (isSeparator(c) || c == '\0') {
            return false;
        }
    }
    return true;
}

Folders::Folders(std::string_view programFolder) : programFolder_(programFolder) {}

std::string Folders::folderPath(std::string_view subfolder) const {
    std::string path = programFolder_;
    if (!subfolder.empty()) {
        path += subfolder;
        path += '\\';
    }
    return path;
}

std::string Folders::filePath(std::string_view name, std::string_view subfolder,
                              std::string_view extension) const {
    std::string path = folderPath(subfolder) + std::string(name);
    if (!extension.empty()) {
        path += '.';
        path += extension;
    }
    return path;
}

FileStream* Folders::openFileEntry(const FileEntry& entry, FileStream::Mode mode) const {
    return FileStream::openForReading(entry.fullPath.view(), mode);
}

FileStream* Folders::openProgramFile(std::string_view name, bool forReading) const {
    const std::string path = programFolder_ + std::string(name);
    return forReading ? FileStream::openForReading(path, FileStream::kReadPlain)
                      : FileStream::createForWriting(path, FileStream::kWritePlain);
}

FileStream* Folders::createNamedFile(std::string_view typeCode, std::string_view name,
                                     std::string_view subfolder, FileStream::Mode mode) const {
    if (!isPlainFileName(name)) {
        return nullptr;
    }
    std::string_view extension = extensionOf(typeCode);
    // Only an empty type code gives way to "txt"; a mail file with a type code keeps that code's
    // extension. To look for the "txt" form, `fileExists` needs `asText`.
    if (typeCode.empty() && mode == FileStream::kWriteMail) {
        extension = kTextExtension;
    }
    return FileStream::createForWriting(filePath(name, subfolder, extension), mode);
}

bool Folders::fileExists(std::string_view name, std::string_view subfolder, std::string_view typeCode,
                         bool asText) const {
    if (!isPlainFileName(name)) {
        return false;
    }
    std::string_view extension = asText ? kTextExtension : extensionOf(typeCode);
    return platform::fileExists(filePath(name, subfolder, extension));
}

bool Folders::ensureFolder(std::string_view name) const {
    const std::string path = programFolder_ + std::string(name);
    // An existing folder counts as success without a call to create it, so repeated calls are
    // harmless.
    return platform::folderExists(path) || platform::createFolder(path);
}

void Folders::ensureDataFolders() const {
    // The results are dropped on purpose of the loop going on: one folder that cannot be made does
    // not stop the others.
    for (std::string_view folder : {kScenariosFolder, kSavedGamesFolder, kMailFolder}) {
        ensureFolder(folder);
    }
}

OrderedPointerList* Folders::listFolder(std::string_view subfolder,
                                        std::span<const std::string_view> typeCodes) const {
    auto* list = new OrderedPointerList;
    const std::string folder = folderPath(subfolder);
    std::vector<std::string_view> extensions;
    for (std::string_view typeCode : firstTypeCodes(typeCodes)) {
        extensions.push_back(extensionOf(typeCode));
    }
    if (extensions.empty()) {
        // One empty extension makes the loop below run once, for a listing of all files; with an
        // empty vector the result would be an empty list.
        extensions.push_back({});
    }
    for (std::string_view extension : extensions) {
        for (const std::string& name : platform::listFiles(folder, extension)) {
            // A path too long for the entry would open some other file, and a "\" in a name would read as
            // a folder: such a file is not offered, as it would not open as itself.
            if (folder.size() + name.size() > FileStream::kMaxPathLength || name.find('\\') != std::string::npos) {
                continue;
            }
            auto* entry = new FileEntry;
            entry->name.assign(name);
            entry->fullPath.assign(folder + name);
            list->append(entry);
        }
    }
    list->sort([](Streamable* a, Streamable* b) {
        // The casts hold because this method has put nothing but `FileEntry` items into the list.
        return static_cast<FileEntry*>(a)->name.compare(static_cast<FileEntry*>(b)->name, false);
    });
    return list;
}

std::string soundFileName(int number) {
    // The number is first cut to 16 bits, so 70000 becomes 4464 and gives "WAV/00004464.wav".
    int value = static_cast<int16_t>(number);
    // From 100 up, zeros and digits make eight characters: 128 gives "00000128" and 12345 gives
    // "00012345". Smaller numbers still get five zeros, so 7 gives the shorter "000007".
    const char* zeros = value >= 10000 ? "000" : value >= 1000 ? "0000" : "00000";
    return std::string("WAV/") + zeros + std::to_string(value) + ".wav";
}
