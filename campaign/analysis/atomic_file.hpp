// Output files replaced atomically: the text goes to a temporary file in the directory of the
// target, which is flushed to the disk and then renamed over the target, so a reader sees the
// old file or the whole new one, never a part.
#pragma once

#include <cstdio>

#include "mp_series.hpp"
#include "status.hpp"

struct AtomicFile {
  FILE* f;
  char path[MAXPATH];  // the target
  char temp[MAXPATH];  // the temporary file beside it
};

// Opens a temporary file beside path for writing. Returns 0, or -1 with a failure.
int atomic_open(const char* path, AtomicFile* a, AnalysisStatus* st);

// Flushes, syncs and renames the temporary file over the target. On a failure the temporary
// file is removed and the target left as it was. Returns 0, or -1 with a failure.
int atomic_commit(AtomicFile* a, AnalysisStatus* st);

// Drops the temporary file (after a failure of the caller).
void atomic_abandon(AtomicFile* a);

// Writes text[0..size-1] to path atomically.
int atomic_write_text(const char* path, const char* text, size_t size, AnalysisStatus* st);
