// Base data of a campaign as the front end keeps it: the values read from the entries, the
// campaign directory and the paths derived from it, and the one-line records of Grunddaten.txt
// and SPIKOdaten.txt with the file writer that puts them into the campaign directory.
#include "basedata.hpp"

#include <glib.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

const char* const proposal_subpath[NPROPOSALS] = {
    "/Turbulenzintensitaet/", "/Zeitskale/", "/Schubspannung_xyz/", "/Schubspannung_xr/",
    "/Laengenskale/",
};

void reset_frontend_state(FrontendState* st) { *st = FrontendState{}; }

const char* water_body_name(WaterBody water) {
  return water == WATER_NEBEL ? "Nebel" : "Hellbach";
}

const char* profile_file_name(WaterBody water, const std::string& station) {
  if (water == WATER_NEBEL) {
    char c = station.empty() ? '\0' : station[0];
    if (c == '1') return "/Nebelprof1.txt";
    if (c == '2') return "/Nebelprof2.txt";
    return "/Nebelprof3.txt";
  }
  char c = station.size() < 2 ? '\0' : station[1];
  if (c == '1') return "/Hellbachprof1.txt";
  if (c == '2') return "/Hellbachprof2.txt";
  if (c == '3') return "/Hellbachprof3.txt";
  return "/Hellbachprof4.txt";
}

float survey_value(const std::string& text) {
  // g_ascii_strtod reads "." whatever the locale; it stops at the first character that cannot
  // continue the number and gives 0 when nothing could be read.
  return static_cast<float>(g_ascii_strtod(text.c_str(), nullptr));
}

int point_number(const std::string& text) {
  errno = 0;
  long v = std::strtol(text.c_str(), nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

int component_code(const std::string& text) {
  if (text.empty()) return 3;
  if (text[0] == 'u') return 1;
  if (text[0] == 'v') return 2;
  return 3;
}

void enter_base_data(FrontendState* st, const BaseEntryTexts& in, const CampaignSettings& set) {
  const std::string water = water_body_name(in.water);
  st->campaign_dir = in.base_path + water + "/adv/" + in.date + "_" + in.station;
  st->date = in.date;
  st->station = in.station;
  st->dz_Wsp = survey_value(in.dz_Wsp);
  st->dy_YP = survey_value(in.dy_VP);
  st->dy_L = survey_value(in.dy_L);
  st->dy_R = survey_value(in.dy_R);
  st->dz_oMP = survey_value(in.dz_oMP);
  st->point_means_path = st->campaign_dir + "/Punktmittel";
  for (int i = 0; i < NPROPOSALS; i++)
    st->proposals[i] = set.evaluation_root + water + "/Auswertung" + proposal_subpath[i] + in.date +
                       "_" + in.station;
  st->report_dir =
      set.evaluation_root + water + "/Auswertung/Bericht/" + in.date + "_" + in.station;
  st->geometry_file =
      set.measurement_root + water + "/Geometrie" + profile_file_name(in.water, in.station);
  st->have_base_data = true;
}

// "%f" of a float promoted to double, with "." as decimal point in any locale.
static std::string fixed6(float x) {
  char buf[G_ASCII_DTOSTR_BUF_SIZE + 320];
  g_ascii_formatd(buf, sizeof buf, "%f", static_cast<double>(x));
  return buf;
}

std::string base_data_record(const FrontendState& st) {
  return st.campaign_dir + "\t" + fixed6(st.dz_Wsp) + "\t" + fixed6(st.dy_YP) + "\t" +
         fixed6(st.dy_L) + "\t" + fixed6(st.dy_R) + "\t" + fixed6(st.dz_oMP) + "\n";
}

std::string despiking_request_record(const std::string& lamella, int point, int component) {
  return lamella + "\t" + std::to_string(point) + "\t" + std::to_string(component) + "\n";
}

std::string base_data_path(const FrontendState& st) { return st.campaign_dir + "/Grunddaten.txt"; }

std::string despiking_request_path(const FrontendState& st) {
  return st.campaign_dir + "/SPIKOdaten.txt";
}

int write_text_file(const std::string& path, const std::string& content, int* err_no) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) {
    *err_no = errno;
    return -1;
  }
  size_t n = std::fwrite(content.data(), 1, content.size(), f);
  int write_errno = (n == content.size()) ? 0 : errno;
  if (std::fclose(f) != 0 && write_errno == 0) write_errno = errno;
  if (n != content.size() || write_errno != 0) {
    *err_no = write_errno ? write_errno : EIO;
    return -1;
  }
  return 0;
}
