// Heights of the measuring points: lamella numbers and prompts, the height from the control
// file, the copy of a point's input lines into its .mp file (time, y, z, vx, vy, vz), and the
// walk over every lamella and point of a campaign.
#include "messpunkt.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "number_text.hpp"
#include "point_files.hpp"

float lamella_number(HeightsChain chain, int j, int k, int l) {
  char text[48];
  if (chain == HEIGHTS_SPLIT_FILES)
    snprintf(text, sizeof text, "0.%d%d%d", j, k, l);
  else
    snprintf(text, sizeof text, "%d.%d%d", j, k, l);
  return parse_leading_number(text);
}

std::string height_prompt(int j, int k, int l, int m, bool first, float z) {
  char text[256];
  if (first)
    snprintf(text, sizeof text,
             "Fuer Messpunkt %i_%i%i  %i.Pkt. muss die Hoehe ueber der Sohle angegeben werden:\n",
             j, k, l, m);
  else
    snprintf(text, sizeof text,
             "Fuer Messpunkt %i_%i%i  %i.Pkt. wird die Differenz zu vorigem Pkt. (%f cm ueber "
             "Sohle) benoetigt:\n",
             j, k, l, m, static_cast<double>(z));
  return std::string(text);
}

void apply_height_entry(const char* text, bool first, float* z) {
  float value = parse_leading_number(text);
  if (first)
    *z = value;
  else
    *z += value;
}

// Reads floats one after the other as sscanf's "%f" x count does; returns how many were read.
static int scan_floats(const char* text, float* const* out, int count) {
  int n = 0;
  while (n < count && (text = scan_float(text, out[n])) != nullptr) n++;
  return n;
}

// "%f%i%i%f%f%f": time, sample number, status, vx, vy, vz; returns how many were read.
static int scan_split_line(const char* p, float* t, int* sample, int* status, float* vx, float* vy,
                           float* vz) {
  if (!(p = scan_float(p, t))) return 0;
  if (!(p = scan_int(p, sample))) return 1;
  if (!(p = scan_int(p, status))) return 2;
  float* const rest[3] = {vx, vy, vz};
  return 3 + scan_floats(p, rest, 3);
}

static bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// "%i%f%s%f%s": probe setting, sampling value, a word (its unit), the distance to the bed, a
// word; returns how many fields were read.
static int scan_control_line(const char* p, int* setting, float* value, float* height) {
  if (!(p = scan_int(p, setting))) return 0;
  if (!(p = scan_float(p, value))) return 1;
  while (is_blank(*p)) p++;
  if (*p == '\0') return 2;
  while (*p != '\0' && !is_blank(*p)) p++;
  if (!(p = scan_float(p, height))) return 3;
  while (is_blank(*p)) p++;
  return *p != '\0' ? 5 : 4;
}

ControlHeight control_file_height(const char* path, float* z) {
  FILE* f = fopen(path, "r");
  if (!f) return CONTROL_HEIGHT_ASK;
  std::string line;
  bool terminated = false;
  int count = 0;
  while (count < 26 && read_text_line(f, &line, &terminated)) count++;
  fclose(f);
  if (count < 26) return CONTROL_HEIGHT_ASK;

  // Line 26: probe setting, sampling value, its unit, the probe's distance to the bed, its unit.
  int setting = 0;
  float value = 0.0f, height = 0.0f;
  int n = scan_control_line(line.c_str(), &setting, &value, &height);
  if (n >= 4) {
    *z = height;
    return CONTROL_HEIGHT_SET;
  }
  // Fewer than four fields (the height field not reached, or a line without any field): the
  // line gives no height, so it is asked; keeping the previous point's height would be silent.
  return CONTROL_HEIGHT_ASK;
}

int copy_point_lines(HeightsChain chain, FILE* in, FILE* out, float y, float z, bool* read_error) {
  std::string line;
  bool terminated = false;
  int written = 0;
  float time = 0.02f;  // counted time of the probe-file chain
  while (read_text_line(in, &line, &terminated)) {
    float t = 0.0f, vx = 0.0f, vy = 0.0f, vz = 0.0f;
    int n;
    if (chain == HEIGHTS_SPLIT_FILES) {
      int sample = 0, status = 0;
      n = scan_split_line(line.c_str(), &t, &sample, &status, &vx, &vy, &vz);
    } else {
      float corx = 0.0f, cory = 0.0f, corz = 0.0f;
      float* const field[6] = {&vx, &vy, &vz, &corx, &cory, &corz};
      n = scan_floats(line.c_str(), field, 6);
      t = time;
    }
    // Header lines, despiker marker lines and a last line without line feed are passed over.
    if (n != 6 || !terminated) continue;
    fprintf(out, "%f\t%f\t%f\t%f\t%f\t%f\n", static_cast<double>(t), static_cast<double>(y),
            static_cast<double>(z), static_cast<double>(vx), static_cast<double>(vy),
            static_cast<double>(vz));
    written++;
    if (chain == HEIGHTS_PROBE_FILE) time = static_cast<float>(static_cast<double>(time) + 0.04);
  }
  *read_error = ferror(in) != 0;
  return written;
}

// One point (j, k, l, m) of the walk; HEIGHTS_OK also when the point does not exist.
static HeightsStatus process_point(const std::string& lamella_dir, HeightAsker ask, void* ctx,
                                   FILE* messages, HeightsWalk* w) {
  const char* input_suffix = w->chain == HEIGHTS_SPLIT_FILES ? ".vel" : "_Probe_1_(A820).vel";
  std::string in_path = point_file(lamella_dir, w->m, input_suffix);
  FILE* in = fopen(in_path.c_str(), "r");
  if (!in) {
    if (errno != ENOENT && errno != ENOTDIR)
      fprintf(messages, "Datei %s kann nicht gelesen werden: %s\n", in_path.c_str(),
              strerror(errno));
    return HEIGHTS_OK;
  }
  struct stat st;
  if (fstat(fileno(in), &st) != 0 || !S_ISREG(st.st_mode)) {
    fprintf(messages, "Datei %s ist keine Datei und wird uebergangen\n", in_path.c_str());
    fclose(in);
    return HEIGHTS_OK;
  }
  w->found++;
  bool first = w->found == 1;

  std::string mp_path = point_file(lamella_dir, w->m, ".mp");
  ReplacementFile mp;
  int e = begin_replacement(mp_path, &mp);
  if (e != 0) {
    fprintf(messages, "Datei %s kann nicht angelegt werden: %s\n", mp_path.c_str(), strerror(e));
    fclose(in);
    return HEIGHTS_MP_FAILED;
  }
  float y = lamella_number(w->chain, w->j, w->k, w->l);

  bool asked = w->chain == HEIGHTS_PROBE_FILE;
  if (w->chain == HEIGHTS_SPLIT_FILES) {
    std::string ctl_path = point_file(lamella_dir, w->m, ".ctl");
    asked = control_file_height(ctl_path.c_str(), &w->z) == CONTROL_HEIGHT_ASK;
  }
  if (asked) {
    std::string prompt = height_prompt(w->j, w->k, w->l, w->m, first, w->z);
    if (!ask(prompt.c_str(), first, &w->z, ctx)) {
      fprintf(messages,
              "Keine Hoehe fuer Messpunkt %i_%i%i  %i.Pkt. angegeben, Abbruch; %s bleibt "
              "unveraendert\n",
              w->j, w->k, w->l, w->m, mp_path.c_str());
      abandon_replacement(&mp);
      fclose(in);
      return HEIGHTS_ABORTED;
    }
  }

  bool read_error = false;
  copy_point_lines(w->chain, in, mp.out, y, w->z, &read_error);
  fclose(in);
  if (read_error) {
    fprintf(messages, "Datei %s kann nicht gelesen werden; %s bleibt unveraendert\n",
            in_path.c_str(), mp_path.c_str());
    abandon_replacement(&mp);
    return HEIGHTS_READ_FAILED;
  }
  e = commit_replacement(&mp);
  if (e != 0) {
    fprintf(messages, "Datei %s kann nicht geschrieben werden: %s\n", mp_path.c_str(),
            strerror(e));
    return HEIGHTS_MP_FAILED;
  }
  w->points_written++;
  return HEIGHTS_OK;
}

HeightsStatus walk_heights(const char* campaign, HeightsChain chain, HeightAsker ask, void* ctx,
                           FILE* messages, HeightsWalk* w) {
  w->chain = chain;
  w->j = w->k = w->l = w->m = 0;
  w->found = 0;
  w->z = 0.0f;
  w->points_written = 0;
  if (!campaign_directory_usable(campaign, messages)) return HEIGHTS_NO_CAMPAIGN;
  for (w->j = 0; w->j <= 25; w->j++)
    for (w->k = 0; w->k <= 9; w->k++)
      for (w->l = 0; w->l <= 9; w->l++) {
        w->found = 0;
        std::string dir = lamella_directory(campaign, w->j, w->k, w->l);
        struct stat st;
        if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;  // no such lamella
        for (w->m = 1; w->m <= 25; w->m++) {
          HeightsStatus s = process_point(dir, ask, ctx, messages, w);
          if (s != HEIGHTS_OK) return s;
        }
      }
  return HEIGHTS_OK;
}
