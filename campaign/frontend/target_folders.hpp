// Folders of the analysis targets. A target is a path prefix to which an analysis program
// appends its extensions ("…/Turbulenzintensitaet/230101_I1" gives "….std"), so the folder it
// needs is the part before the last "/". Folders that lie under the evaluation root are made
// before the program starts; elsewhere (the campaign directory, a path the user typed) the front
// end creates nothing.
//
// Whether a path lies under the root is decided on the text alone: both are made absolute
// against the working directory and reduced ("//" and "." dropped, ".." taking away the
// component before it), so "root/../elsewhere" does not count as under the root. Symbolic links
// are not followed.
#pragma once

#include <string>
#include <vector>

// `path` made absolute against the working directory and reduced as described above, without a
// trailing "/" (the root directory is "/").
std::string reduced_path(const std::string& path);

// True when `path` is `root` itself or lies below it.
bool path_lies_under(const std::string& path, const std::string& root);

// The folder of a target: its text up to the last "/" ("" when it has none; "/" for "/x").
std::string target_folder(const std::string& target);

// Creates each of `folders` that lies under `root` and is missing, with its parents. Returns 0,
// or -1 with the folder that could not be made in *failed and the reason in *err_no.
int make_folders_under(const std::string& root, const std::vector<std::string>& folders,
                       std::string* failed, int* err_no);
