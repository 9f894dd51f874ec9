/*
 * Lists the regular files of one folder, filtered by extension. listFiles walks the directory
 * entries and drops names by extension first, so only the remaining ones cost a stat call.
 */
#include "platform/FolderListing.h"

#include <dirent.h>
#include <sys/stat.h>

#include "platform/Files.h"

namespace platform {

namespace {

char folded(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether name ends in "." and the extension, letters compared without case.
bool hasExtension(std::string_view name, std::string_view extension) {
    // The size test comes first so that the index cannot wrap below zero: for "a.txt" and "txt"
    // the dot is looked for at 5 - 3 - 1 = 1.
    if (name.size() <= extension.size() || name[name.size() - extension.size() - 1] != '.') {
        return false;
    }
    std::string_view tail = name.substr(name.size() - extension.size());
    for (size_t i = 0; i < extension.size(); ++i) {
        if (folded(tail[i]) != folded(extension[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::vector<std::string> listFiles(std::string_view folder, std::string_view extension) {
    std::vector<std::string> names;
    const std::string native = nativePath(folder);
    // An empty native path means the current folder; prefix then stays empty too, so names resolve
    // against the same place.
    DIR* dir = ::opendir(native.empty() ? "." : native.c_str());
    if (dir == nullptr) {
        return names;
    }
    std::string prefix = native;
    if (!prefix.empty() && prefix.back() != '/') {
        prefix.push_back('/');
    }
    while (const dirent* entry = ::readdir(dir)) {
        std::string_view name(entry->d_name);
        if (!extension.empty() && !hasExtension(name, extension)) {
            continue;
        }
        struct stat info {};
        // stat follows symbolic links, so a link to a regular file is listed.
        if (::stat((prefix + entry->d_name).c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            names.emplace_back(name);
        }
    }
    ::closedir(dir);
    return names;
}

}  // namespace platform
