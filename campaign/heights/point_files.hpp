// File routines shared by the heights programs and the height correction table: the lamella
// directory names of a campaign, the text-line reader, the decimal parse of entry texts, and the
// safe replacement of a point file through a temporary file in the same directory.
//
// No window toolkit types here; everything is usable and testable on its own.
#pragma once

#include <cstdio>
#include <string>

// Lamella directory of indices (j, k, l): campaign + "/" + j + "_" + k + l, decimal numbers
// without leading zeros, for example "/data/c/12_05".
std::string lamella_directory(const char* campaign, int j, int k, int l);

// Whether `campaign` names a directory. When it does not (missing, not a directory, not
// searchable), one line naming it and the reason is written on `messages` and false returned.
bool campaign_directory_usable(const char* campaign, FILE* messages);

// Point file m + suffix in a lamella directory, for example ".../3_17/2.mp".
std::string point_file(const std::string& lamella_dir, int m, const char* suffix);

// Reads the next text line of `f` into `line`, without its line feed, whatever its length.
// `terminated` tells whether the line ended with a line feed; a last line without one is
// reported with terminated = false. Returns false when nothing was left to read (end of file or
// read error; tell them apart with ferror).
bool read_text_line(FILE* f, std::string* line, bool* terminated);

// The leading decimal number of `text` in single precision (leading blanks allowed); 0 when the
// text does not start with a number. Parsed with "." as decimal point whatever the locale.
float parse_leading_number(const char* text);

// A replacement file under construction: written at a unique temporary path created exclusively
// in the directory of `target`, then renamed over `target`. Until the rename the target is
// untouched, so a crash, a full disk or an abort never leaves a half-written file behind.
struct ReplacementFile {
  std::string target;
  std::string temp_path;
  FILE* out;
};

// Creates the temporary file beside `target` (name ".<target name>.XXXXXX"). Its permissions are
// those of an existing target, else 0666 less the umask. A directory at the target's path is
// refused (EISDIR) and an existing target that may not be written too (EACCES), as opening it
// for writing would be. Returns 0, or the errno of the failure (out is then NULL and nothing
// was created).
int begin_replacement(const std::string& target, ReplacementFile* r);

// Flushes and closes the temporary file and renames it over the target. Returns 0, or the errno
// of the failing step; on failure the temporary file is removed and the target is unchanged.
int commit_replacement(ReplacementFile* r);

// Closes and removes the temporary file; the target stays as it was.
void abandon_replacement(ReplacementFile* r);
