// Heights of the measuring points of a campaign: the walk over the lamella directories that
// writes one measurement-point file (".mp") per point.
//
// Walk: j = 0..25, k = 0..9, l = 0..9, m = 1..25, each ascending, j outermost. Every point whose
// input file exists gets m + ".mp" in its lamella directory, one line per complete input line:
//   time \t y \t z \t vx \t vy \t vz      ("%f" each: six decimals)
// with y the lamella number and z the height above the bed in cm. z is single precision, 0 at the
// start and carried from point to point and from lamella to lamella: the first point found in a
// lamella needs an absolute height, later points add differences to it.
//
// Two chains:
//   HEIGHTS_SPLIT_FILES  (hoehe)   input m.vel "%f%i%i%f%f%f" (time, two integers, vx, vy, vz);
//                                  height from line 26 of m.ctl, asked when that line does not
//                                  reach its fourth field (or the control file or its line 26
//                                  is missing);
//                                  y = "0.jkl" as a number; time copied from the input line.
//   HEIGHTS_PROBE_FILE   (hoehe2)  input m_Probe_1_(A820).vel "%f%f%f%f%f%f" (vx, vy, vz and three
//                                  correlations); height always asked; y = "j.kl" as a number;
//                                  time counted: 0.02, then +0.04 per written line, summed in
//                                  double and stored back in single precision.
// Lines that do not scan into all six fields, and a last line without line feed, are passed over.
#pragma once

#include <cstdio>
#include <string>

enum HeightsChain { HEIGHTS_SPLIT_FILES, HEIGHTS_PROBE_FILE };

// Outcome of the walk (and of one point).
enum HeightsStatus {
  HEIGHTS_OK = 0,
  HEIGHTS_MP_FAILED = 1,   // an ".mp" file could not be created or written; message given
  HEIGHTS_READ_FAILED = 2, // an input file could not be read to its end; message given
  HEIGHTS_ABORTED = 3,     // the asker gave no height (prompt closed); message given
  HEIGHTS_NO_CAMPAIGN = 4, // the campaign directory is missing or no directory; message given
};

// Asks one height. `prompt` is the full prompt text, `first` tells whether the point is the first
// found in its lamella. On an answer the asker applies it to *z with apply_height_entry and
// returns true; false means no answer (the walk stops).
typedef bool (*HeightAsker)(const char* prompt, bool first, float* z, void* ctx);

// The walk's state, visible to tests.
struct HeightsWalk {
  HeightsChain chain;
  int j, k, l, m;
  int found;  // points found so far in the current lamella
  float z;    // current height above the bed, cm
  int points_written;
};

// Lamella number y of (j, k, l): "0." + j k l (split files) or j "." k l (probe file), parsed.
float lamella_number(HeightsChain chain, int j, int k, int l);

// Prompt text for point (j, k, l, m): the first-point text, or the later-point text showing z.
std::string height_prompt(int j, int k, int l, int m, bool first, float z);

// Applies an entered text: its leading number (0 if none) replaces z for the first point of a
// lamella and is added to z for a later point.
void apply_height_entry(const char* text, bool first, float* z);

// Result of reading line 26 of a control file.
enum ControlHeight {
  CONTROL_HEIGHT_SET,    // fourth field scanned: *z set to it
  CONTROL_HEIGHT_ASK,    // fewer than four fields, or no line 26 / no control file: ask the user
};

// Reads line 26 of control file `path` ("%i%f%s%f%s") and applies the rule above.
ControlHeight control_file_height(const char* path, float* z);

// Writes the ".mp" lines of one input file. `y`, `z` fixed for all lines. Returns the number of
// lines written; *read_error is set when the input could not be read to its end.
int copy_point_lines(HeightsChain chain, FILE* in, FILE* out, float y, float z, bool* read_error);

// Runs the whole walk over `campaign`. Messages of failures go to `messages`.
HeightsStatus walk_heights(const char* campaign, HeightsChain chain, HeightAsker ask, void* ctx,
                           FILE* messages, HeightsWalk* walk);
