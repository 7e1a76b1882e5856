// Base data of a measurement campaign and the files the front end writes into the campaign
// directory. Plain routines without window types, so they can be tested on their own.
//
// Campaign directory   = <base path> <water body> "/adv/" <date> "_" <station>
// Geometry file        = <measurement_root> <water body> "/Geometrie" <profile file>
// Point-means path     = <campaign directory> "/Punktmittel"
// Analysis proposals   = <evaluation_root> <water body> "/Auswertung" <sub-path> <date> "_" <station>
// Report folder        = <evaluation_root> <water body> "/Auswertung/Bericht/" <date> "_" <station>
//
// Grunddaten.txt holds one line "%s\t%f\t%f\t%f\t%f\t%f\n": campaign directory, dz_Wsp, dy_VP,
// dy_L, dy_R, dz_oMP. SPIKOdaten.txt holds one line "%s\t%i\t%i\n": lamella text, point number,
// component code. Numbers are always written with "." as decimal point.
#pragma once

#include <string>

#include "settings.hpp"

enum WaterBody { WATER_HELLBACH = 0, WATER_NEBEL = 1 };

// Path proposals of the analysis window, in the order of the sub-path table below.
enum {
  PROPOSAL_STANDARDABWEICHUNG = 0,  // "/Turbulenzintensitaet/"
  PROPOSAL_ZEITMASSSTAB,            // "/Zeitskale/"
  PROPOSAL_SCHUBSPANNUNG,           // "/Schubspannung_xyz/"
  PROPOSAL_SCHUBSPANNUNGORTHO,      // "/Schubspannung_xr/"
  PROPOSAL_LAENGENSKALE,            // "/Laengenskale/"
  NPROPOSALS
};

// Sub-path of each proposal (indexed by PROPOSAL_*).
extern const char* const proposal_subpath[NPROPOSALS];

// The texts of the base-data window at the moment the user presses "Eingabe".
struct BaseEntryTexts {
  WaterBody water;
  std::string base_path;  // entry_Basispfad
  std::string date;       // entry_Messdatum
  std::string station;    // entry_StatID
  std::string dz_Wsp;     // entry_dz_Wsp
  std::string dy_VP;      // entry_dy_VP
  std::string dy_L;       // entry_dy_L
  std::string dy_R;       // entry_dy_R
  std::string dz_oMP;     // entry_dz_oMP
};

// Front-end state, one instance for the lifetime of the program. Everything but the despiking
// request exists only once have_base_data is set by the first base-data entry.
struct FrontendState {
  bool have_base_data;
  std::string campaign_dir;
  std::string date;
  std::string station;
  float dz_Wsp, dy_YP, dy_L, dy_R, dz_oMP;
  std::string geometry_file;
  std::string point_means_path;
  std::string proposals[NPROPOSALS];
  std::string report_dir;  // folder of the campaign report, beside the analysis results
  // Texts of the three despiking entries at the last start of the despiker.
  std::string spiko_lamella, spiko_point, spiko_component;
};

// Resets `st` to the state before any base-data entry.
void reset_frontend_state(FrontendState* st);

// "Hellbach" or "Nebel".
const char* water_body_name(WaterBody water);

// Profile file of a station, with leading "/": Nebel by the first station character
// ('1', '2', else profile 3), Hellbach by the second ('1', '2', '3', else profile 4).
// A station text too short for the deciding character takes the last profile.
const char* profile_file_name(WaterBody water, const std::string& station);

// Leading decimal number of `text` (leading blanks skipped), 0 when there is none.
float survey_value(const std::string& text);

// Leading decimal integer of `text` (leading blanks and a sign allowed), 0 when there is none;
// values beyond the int range are clamped to it.
int point_number(const std::string& text);

// Velocity component code: first character 'u' gives 1, 'v' gives 2, anything else (also an
// empty text) 3.
int component_code(const std::string& text);

// Base-data entry: composes the campaign directory, the geometry file path, the point-means path,
// the proposals and the report folder from `in` and the settings, parses the survey values and sets
// have_base_data. Writes no file.
void enter_base_data(FrontendState* st, const BaseEntryTexts& in, const CampaignSettings& set);

// The line of Grunddaten.txt for `st`, newline included.
std::string base_data_record(const FrontendState& st);

// The line of SPIKOdaten.txt, newline included.
std::string despiking_request_record(const std::string& lamella, int point, int component);

// campaign directory + "/Grunddaten.txt" and + "/SPIKOdaten.txt".
std::string base_data_path(const FrontendState& st);
std::string despiking_request_path(const FrontendState& st);

// Creates or replaces `path` with `content`. Returns 0 on success; on failure returns -1,
// stores errno in *err_no and leaves no directory created.
int write_text_file(const std::string& path, const std::string& content, int* err_no);
