// Default input files of the campaign report, the ones the front end's Analyse window proposes
// for the contour export.
//
// The front end composes a campaign directory as ROOT + water body + "/adv/" + date + "_" +
// station, writes its base data to campaign + "/Grunddaten.txt" and proposes the profile file
// ROOT + water body + "/Geometrie/" + name, where the name follows the station text:
//   Hellbach: by its second character "1", "2", "3" → "Hellbachprof1.txt" .. "Hellbachprof3.txt",
//             anything else "Hellbachprof4.txt";
//   Nebel:    by its first character "1", "2" → "Nebelprof1.txt", "Nebelprof2.txt", anything else
//             "Nebelprof3.txt".
// The report takes the same files by reading these parts back from the campaign path.
#pragma once

#include <cstddef>

#include "status.hpp"

// campaign + "/Grunddaten.txt" into buf. Returns 0, or -1 with a failure when it does not fit.
int default_basedata_path(const char* campaign, char* buf, size_t size, AnalysisStatus* st);

// The profile file proposed for the campaign into buf. Fails (naming what is missing) when the
// campaign path is not of the form .../WATER/adv/DATE_STATION or the water body is neither
// Hellbach nor Nebel.
int default_geometry_path(const char* campaign, char* buf, size_t size, AnalysisStatus* st);
