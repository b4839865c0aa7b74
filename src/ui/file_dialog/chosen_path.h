// The path rules of the open and save dialogs: typed paths, the default extension and what must exist.
#pragma once

#include <string>

// The folder or file a typed text names: "~" and "~/..." start at HOME, a relative text at the folder.
// The result is lexically normal and has no trailing separator (except "/").
std::string resolveTypedPath(const std::string& folder, const std::string& typed);
// The folder holding this one; "/" for "/".
std::string parentFolder(const std::string& folder);
// The path with "." + extension appended when its file name has no extension ("name." counts as one).
std::string withDefaultExtension(const std::string& path, const std::string& extension);
bool isFolder(const std::string& path);
bool pathExists(const std::string& path);

enum class PathCheck { Ok, IsFolder, FileMissing, FolderMissing, NameMissing };
// Open: the file must exist (and not be a folder) in a folder that exists.
PathCheck checkOpenPath(const std::string& path);
// Save: the folder must exist and the name must not be a folder; an existing file is Ok (the caller asks).
PathCheck checkSavePath(const std::string& path);
