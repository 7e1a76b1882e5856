// Result tables of the turbulence analyses: the per-point tables share the layout of the other
// result files (lamella, point, y, z, values); the per-lamella tables start with the lamella
// name and its tape position (m). Column lines and row writers live here so that the analyses
// and the report write the same columns.
#pragma once

#include <cstdio>

#include "point_statistics.hpp"
#include "section_verticals.hpp"

extern const char* const kAxesColumns;
extern const char* const kEpsColumns;
extern const char* const kLogLawColumns;
extern const char* const kDischargeColumns;
extern const char* const kPanelColumns;
extern const char* const kPsdColumns;

constexpr int AXES_VALUES = 16;

// The 16 values of a point in flow axes, in the order of kAxesColumns.
void axes_values(const FlowAxesStats* s, double out[AXES_VALUES]);

// Values of the per-lamella tables, in the order of their column lines (after name and
// position). Return the number of values.
int loglaw_values(const Vertical* v, double* out);
int panel_values(const Vertical* v, double* out);
int discharge_values(const SectionVerticals* sv, double* out);

// Writes "name\tposition" and the values of one per-lamella row; sep is '\t' or ','.
void write_lamella_row(FILE* f, const Vertical* v, const double* values, int n, char sep);
