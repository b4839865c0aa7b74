/*
 * Resolves typed paths and tests them for the open and save dialogs. All work goes through
 * std::filesystem: names are resolved lexically, and existence is tested with error_code
 * overloads, so a filesystem error counts as false instead of throwing. checkOpenPath and
 * checkSavePath combine isFolder, pathExists and parentFolder into one PathCheck verdict.
 */
#include "ui/file_dialog/chosen_path.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string withoutTrailingSeparator(fs::path path) {
    std::string text = path.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

}  // namespace

std::string resolveTypedPath(const std::string& folder, const std::string& typed) {
    std::string text = typed;
    const char* home = std::getenv("HOME");
    // Only "~" or a text starting with "~/" is expanded, and only when HOME is set and non-empty;
    // "~name" stays literal.
    if (home != nullptr && *home != '\0' && (text == "~" || text.rfind("~/", 0) == 0)) {
        text = std::string(home) + text.substr(1);
    }
    const fs::path path(text);
    // A relative text is joined to the folder and then normalised: folder "/home/x" with "../y"
    // gives "/home/y".
    return withoutTrailingSeparator(path.is_absolute() ? path : fs::path(folder) / path);
}

std::string parentFolder(const std::string& folder) {
    const fs::path parent = fs::path(folder).parent_path();
    // A bare relative name such as "a" has an empty parent, which falls back to "/".
    return parent.empty() ? std::string("/") : withoutTrailingSeparator(parent);
}

std::string withDefaultExtension(const std::string& path, const std::string& extension) {
    if (extension.empty() || !fs::path(path).extension().empty()) return path;
    return path + "." + extension;
}

bool isFolder(const std::string& path) {
    std::error_code error;
    return fs::is_directory(fs::path(path), error);
}

bool pathExists(const std::string& path) {
    std::error_code error;
    return fs::exists(fs::path(path), error);
}

PathCheck checkOpenPath(const std::string& path) {
    if (isFolder(path)) return PathCheck::IsFolder;
    if (pathExists(path)) return PathCheck::Ok;
    // For a missing path, the verdict is FileMissing when its parent folder exists and
    // FolderMissing otherwise.
    return isFolder(parentFolder(path)) ? PathCheck::FileMissing : PathCheck::FolderMissing;
}

PathCheck checkSavePath(const std::string& path) {
    // A trailing '/' or an empty file name means no name was given; for example "/tmp/" gives
    // NameMissing.
    if (path.empty() || path.back() == '/' || fs::path(path).filename().empty())
        return PathCheck::NameMissing;
    if (isFolder(path)) return PathCheck::IsFolder;
    return isFolder(parentFolder(path)) ? PathCheck::Ok : PathCheck::FolderMissing;
}
